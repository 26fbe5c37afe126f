/*
 * Declares a condition without state of its own; update() works from the records reached through
 * the base class.
 */
#pragma once

#include "alarms/alarmcondition.h"

// Airway pressure below its limit.
class Alarm_Beatmung_Druckgrenze_Tief : public AlarmCondition
{
public:
    Alarm_Beatmung_Druckgrenze_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                    Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
