#pragma once

#include "alarms/alarmcondition.h"

// Expired minute volume below its limit (MV_LOW, ml/min) for four flow-sensor breath edges in a
// row, or no breath data from the flow sensor; not during an apnoea, off during pre-oxygenation.
class Alarm_Flow_MVe_Tief : public AlarmCondition
{
public:
    // Breath edges in a row with the condition present, at most COUNT_MAX.
    int getCount() const { return count; }
    bool isNoBreath() const { return noBreathFlag; }

    Alarm_Flow_MVe_Tief(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                        AlarmList &alarmList);

    void update() override;

private:
    int count = 0;
    bool noBreathFlag = false;
};
