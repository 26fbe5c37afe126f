#pragma once

#include "alarms/alarmcondition.h"

// Oxygen concentration low; not raised during non-invasive ventilation.
class Alarm_Mechanik_O2_Tief : public AlarmCondition
{
public:
    Alarm_Mechanik_O2_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                           Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
