/*
 * Drives the critical device temperature alarm from FLAG_TEMPERATURE_CRITICAL in the records,
 * without a threshold of its own.
 */
#include "alarm_mechanik_temperatur_kritisch.h"

Alarm_Mechanik_Temperatur_Kritisch::Alarm_Mechanik_Temperatur_Kritisch(AlarmManager *manager,
                                                                       AlarmSharedData **xcData,
                                                                       Alarm_Misc_Data **miscData,
                                                                       AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_Temperatur_Kritisch"), manager, xcData,
                     miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_Temperatur_Kritisch::update()
{
    // Independent of FLAG_TEMPERATURE_HIGH: a record with both flags set meets this condition and
    // that of Alarm_Mechanik_Temperatur_Hoch.
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_TEMPERATURE_CRITICAL) != 0; });
}
