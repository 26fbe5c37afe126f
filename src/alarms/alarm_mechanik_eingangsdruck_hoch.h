/*
 * The high supply pressure alarm overrides only update() and keeps no data of its own.
 */
#pragma once

#include "alarms/alarmcondition.h"

// Gas supply pressure too high.
class Alarm_Mechanik_Eingangsdruck_Hoch : public AlarmCondition
{
public:
    Alarm_Mechanik_Eingangsdruck_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                      Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
