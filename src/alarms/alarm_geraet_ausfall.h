#pragma once

#include "alarms/alarmcondition.h"

// Communication failure of the XC controller: logs the error, stops the device through the fatal
// path and stays on until the device is switched off.
class Alarm_Geraet_Ausfall : public AlarmCondition
{
public:
    // Error-log number of a code is ERROR_BASE + code; the XC watchdog's code also logs the
    // XC controller's own error number.
    static constexpr int ERROR_BASE = 260;
    static constexpr int WATCHDOG_CODE = 13;

    Alarm_Geraet_Ausfall(AlarmManager *manager, AlarmSharedData **xcData,
                         Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
    // Once on, the alarm stays on until the device is switched off.
    void reset() override;
};
