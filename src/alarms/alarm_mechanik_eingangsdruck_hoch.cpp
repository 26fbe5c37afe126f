/*
 * Drives the high supply pressure alarm by handing followRecords a test of
 * FLAG_SUPPLY_PRESSURE_HIGH; no pressure value or limit is handled here.
 */
#include "alarm_mechanik_eingangsdruck_hoch.h"

Alarm_Mechanik_Eingangsdruck_Hoch::Alarm_Mechanik_Eingangsdruck_Hoch(AlarmManager *manager,
                                                                     AlarmSharedData **xcData,
                                                                     Alarm_Misc_Data **miscData,
                                                                     AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_Eingangsdruck_Hoch"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_Eingangsdruck_Hoch::update()
{
    // The mask picks this flag out of alarmFlags, so other flags in the same record do not matter.
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_SUPPLY_PRESSURE_HIGH) != 0; });
}
