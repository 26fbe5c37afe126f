/*
 * The high device temperature alarm overrides only update() and keeps no data of its own.
 */
#pragma once

#include "alarms/alarmcondition.h"

// Device temperature high.
class Alarm_Mechanik_Temperatur_Hoch : public AlarmCondition
{
public:
    Alarm_Mechanik_Temperatur_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                   Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
