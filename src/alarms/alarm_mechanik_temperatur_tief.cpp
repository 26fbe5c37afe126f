/*
 * Drives the low device temperature alarm by handing followRecords a test of FLAG_TEMPERATURE_LOW
 * in each record it is given.
 */
#include "alarm_mechanik_temperatur_tief.h"

Alarm_Mechanik_Temperatur_Tief::Alarm_Mechanik_Temperatur_Tief(AlarmManager *manager,
                                                               AlarmSharedData **xcData,
                                                               Alarm_Misc_Data **miscData,
                                                               AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_Temperatur_Tief"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_Temperatur_Tief::update()
{
    // This is the device's own flag; the CO2 module reports its temperature through
    // co2Temperature, which Alarm_CO2_Temperatur follows.
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_TEMPERATURE_LOW) != 0; });
}
