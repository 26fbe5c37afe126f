/*
 * The low supply pressure alarm overrides only update() and keeps no data of its own.
 */
#pragma once

#include "alarms/alarmcondition.h"

// Gas supply pressure too low.
class Alarm_Mechanik_Eingangsdruck_Tief : public AlarmCondition
{
public:
    Alarm_Mechanik_Eingangsdruck_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                      Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
};
