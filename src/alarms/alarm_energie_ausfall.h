#pragma once

#include "alarms/alarmcondition.h"

// Energy failure reported by the platform.
class Alarm_Energie_Ausfall : public AlarmCondition
{
public:
    Alarm_Energie_Ausfall(AlarmManager *manager, AlarmSharedData **xcData,
                          Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
