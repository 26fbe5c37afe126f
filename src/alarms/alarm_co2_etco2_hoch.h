#pragma once

#include "alarms/alarmcondition.h"

// End-tidal CO2 above its limit (ETCO2_HIGH, hundredths of a vol %) for four breath edges in a row.
class Alarm_CO2_etCO2_Hoch : public AlarmCondition
{
public:
    // Breath edges in a row with the condition present, at most COUNT_MAX.
    int getCount() const { return count; }

    Alarm_CO2_etCO2_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                         Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;

private:
    int count = 0;
};
