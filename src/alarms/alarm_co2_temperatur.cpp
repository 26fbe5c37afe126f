/*
 * Drives the CO2 module temperature alarm from the records' co2Temperature flag.
 */
#include "alarm_co2_temperatur.h"

Alarm_CO2_Temperatur::Alarm_CO2_Temperatur(AlarmManager *manager, AlarmSharedData **xcData,
                                           Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_Temperatur"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_Temperatur::update()
{
    // While CO2 is unmonitored the records are not looked at, whatever their flag says.
    if (!co2Monitored()) {
        deactivate();
        return;
    }
    followRecords([](const AlarmSharedData &r) { return r.co2.co2Temperature; });
}
