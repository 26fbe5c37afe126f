#pragma once

#include "alarms/alarmcondition.h"

// Breath rate above its limit (FSP_HIGH) for four flow-sensor breath edges in a row; off during
// pre-oxygenation.
class Alarm_Flow_AF_Hoch : public AlarmCondition
{
public:
    // Breath edges in a row with the condition present, at most COUNT_MAX.
    int getCount() const { return count; }

    Alarm_Flow_AF_Hoch(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                       AlarmList &alarmList);

    void update() override;

private:
    int count = 0;
};
