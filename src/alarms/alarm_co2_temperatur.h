#pragma once

#include "alarms/alarmcondition.h"

// CO2 module below its temperature range. Off while the CO2 module or its pump is off.
class Alarm_CO2_Temperatur : public AlarmCondition
{
public:
    Alarm_CO2_Temperatur(AlarmManager *manager, AlarmSharedData **xcData,
                         Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
