#pragma once

#include "alarms/alarmcondition.h"

// Leak on the patient side: the expired volume below 60 % of the inspired one for four flow-sensor
// breath edges in a row; off during non-invasive ventilation and pre-oxygenation.
class Alarm_Mechanik_Leckage : public AlarmCondition
{
public:
    // Breath edges in a row with the condition present, at most COUNT_MAX.
    int getCount() const { return count; }
    // Share of the inspired volume that the expired volume must reach.
    static constexpr float LEAK_SHARE = 0.6f;

    Alarm_Mechanik_Leckage(AlarmManager *manager, AlarmSharedData **xcData,
                           Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;

private:
    int count = 0;
};
