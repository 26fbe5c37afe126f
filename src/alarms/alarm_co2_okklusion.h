#pragma once

#include "alarms/alarmcondition.h"

// CO2 sample line occluded. Off while the CO2 module or its pump is off.
class Alarm_CO2_Okklusion : public AlarmCondition
{
public:
    Alarm_CO2_Okklusion(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                        AlarmList &alarmList);

    void update() override;
};
