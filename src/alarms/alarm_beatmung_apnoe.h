#pragma once

#include "alarms/alarmcondition.h"

// Apnoea reported by the XC controller while ventilating: starts backup ventilation and stays on
// while it runs. After the user ended backup ventilation it stays silent until a whole apnoea time
// has passed.
class Alarm_Beatmung_Apnoe : public AlarmCondition
{
public:
    Alarm_Beatmung_Apnoe(AlarmManager *manager, AlarmSharedData **xcData,
                         Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;

private:
    void restartApnoeTimer();
    // Milliseconds since the last restart; a stopwatch never started counts as long past.
    qint64 apnoeTimerElapsed() const;

    // Monotonic start of the stopwatch (platform clock, ms); -1 before its first start.
    qint64 apnoeTimerStart = -1;
};
