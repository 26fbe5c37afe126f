#pragma once

#include "alarms/alarmcondition.h"

// Battery almost empty while running on it.
class Alarm_Energie_Akkuladung_Tief : public AlarmCondition
{
public:
    Alarm_Energie_Akkuladung_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                  Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
