#pragma once

#include "alarms/alarmcondition.h"
#include "control/link/countdown.h"

// Shows the switch to battery operation for 10 s; it comes back only after the device ran on mains
// again.
class Alarm_Energie_Akkubetrieb : public AlarmCondition
{
public:
    // How long the switch to battery is shown.
    static constexpr qint64 SHOW_MS = 10000;

    Alarm_Energie_Akkubetrieb(AlarmManager *manager, AlarmSharedData **xcData,
                              Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;

private:
    CountDown batteryCountDown;
    bool batteryShown = false;
};
