#pragma once

#include "alarms/alarmcondition.h"

// Leak in the CO2 sample line (check the filter). Off while the CO2 module or its pump is off.
class Alarm_CO2_Leckage : public AlarmCondition
{
public:
    Alarm_CO2_Leckage(AlarmManager *manager, AlarmSharedData **xcData, Alarm_Misc_Data **miscData,
                      AlarmList &alarmList);

    void update() override;
};
