/*
 * Declares a condition whose constructor expects both record slots to be filled already, because
 * it asserts them.
 */
#pragma once

#include "alarms/alarmcondition.h"

// PEEP too high.
class Alarm_Beatmung_Peep_Hoch : public AlarmCondition
{
public:
    Alarm_Beatmung_Peep_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                             Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
