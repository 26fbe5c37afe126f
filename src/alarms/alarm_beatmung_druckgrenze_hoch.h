/*
 * Declares a condition that adds only its own update(); registration and reading the definition
 * happen in the base constructor.
 */
#pragma once

#include "alarms/alarmcondition.h"

// Airway pressure above its limit.
class Alarm_Beatmung_Druckgrenze_Hoch : public AlarmCondition
{
public:
    Alarm_Beatmung_Druckgrenze_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                    Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
