#pragma once

#include "alarms/alarmcondition.h"

// The set tidal volume cannot be delivered (flow deviation reported by the XC controller).
class Alarm_Abweichung_Flow : public AlarmCondition
{
public:
    Alarm_Abweichung_Flow(AlarmManager *manager, AlarmSharedData **xcData,
                          Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
