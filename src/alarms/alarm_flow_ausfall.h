#pragma once

#include "alarms/alarmcondition.h"

// Flow sensor failure, taken from the newest record of the cycle; logged when it switches on.
class Alarm_Flow_Ausfall : public AlarmCondition
{
public:
    // Error-log number of the switch-on.
    static constexpr int FLOW_MODULE_FAULT = -311;

    Alarm_Flow_Ausfall(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                       AlarmList &alarmList);

    void update() override;
};
