#pragma once

#include "alarms/alarmcondition.h"

// The delivered tidal volume is not constant.
class Alarm_Volume_inconstant : public AlarmCondition
{
public:
    Alarm_Volume_inconstant(AlarmManager *manager, AlarmSharedData **xcData,
                            Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
