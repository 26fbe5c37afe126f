/*
 * Drives the low supply pressure alarm from FLAG_SUPPLY_PRESSURE_LOW in the records; the pressure
 * itself is not read here.
 */
#include "alarm_mechanik_eingangsdruck_tief.h"

Alarm_Mechanik_Eingangsdruck_Tief::Alarm_Mechanik_Eingangsdruck_Tief(AlarmManager *manager,
                                                                     AlarmSharedData **xcData,
                                                                     Alarm_Misc_Data **miscData,
                                                                     AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_Eingangsdruck_Tief"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_Eingangsdruck_Tief::update()
{
    // Only the low flag is tested. The high flag belongs to Alarm_Mechanik_Eingangsdruck_Hoch and
    // has no influence on this result.
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_SUPPLY_PRESSURE_LOW) != 0; });
}
