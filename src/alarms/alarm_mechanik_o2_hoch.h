#pragma once

#include "alarms/alarmcondition.h"

// The set oxygen concentration cannot be delivered.
class Alarm_Mechanik_O2_Hoch : public AlarmCondition
{
public:
    Alarm_Mechanik_O2_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                           Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
