/*
 * The missing battery alarm adds no state of its own to what it inherits from AlarmCondition.
 */
#pragma once

#include "alarms/alarmcondition.h"

// No battery present.
class Alarm_Energie_kein_Akku : public AlarmCondition
{
public:
    Alarm_Energie_kein_Akku(AlarmManager *manager, AlarmSharedData **xcData,
                            Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
