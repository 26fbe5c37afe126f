/*
 * The low device temperature alarm overrides only update() and keeps no data of its own.
 */
#pragma once

#include "alarms/alarmcondition.h"

// Device temperature low.
class Alarm_Mechanik_Temperatur_Tief : public AlarmCondition
{
public:
    Alarm_Mechanik_Temperatur_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                   Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
