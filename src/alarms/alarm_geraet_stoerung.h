#pragma once

#include "alarms/alarmcondition.h"

// Device fault reported by the XC controller or the platform; logs the fault number and marks the
// device failed. Only reset() switches it off.
class Alarm_Geraet_Stoerung : public AlarmCondition
{
public:
    Alarm_Geraet_Stoerung(AlarmManager *manager, AlarmSharedData **xcData,
                          Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
