#pragma once

#include "alarms/alarmcondition.h"

// The flow sensor reports an alarm (check the sensor); not during inhalation.
class Alarm_Flow_Alarm : public AlarmCondition
{
public:
    Alarm_Flow_Alarm(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                     AlarmList &alarmList);

    void update() override;
};
