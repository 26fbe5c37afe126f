#pragma once

#include "alarms/alarmcondition.h"

// CO2 module failure; logged when it switches on. Left as it is while no CO2 module is fitted.
class Alarm_CO2_Ausfall : public AlarmCondition
{
public:
    // Error-log number of the switch-on.
    static constexpr int CO2_MODULE_FAULT = -310;

    Alarm_CO2_Ausfall(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                      AlarmList &alarmList);

    void update() override;
};
