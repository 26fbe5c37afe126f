/*
 * Drives the leak alarm from the records' co2Leakage flag.
 */
#include "alarm_co2_leckage.h"

Alarm_CO2_Leckage::Alarm_CO2_Leckage(AlarmManager *manager, AlarmSharedData **xcData,
                                     Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_Leckage"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_Leckage::update()
{
    // This guard comes first, so a leak flag cannot raise the alarm while CO2 is unmonitored.
    if (!co2Monitored()) {
        deactivate();
        return;
    }
    followRecords([](const AlarmSharedData &r) { return r.co2.co2Leakage; });
}
