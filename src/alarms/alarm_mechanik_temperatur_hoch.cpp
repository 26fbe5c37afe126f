/*
 * Drives the high device temperature alarm by handing followRecords a test of
 * FLAG_TEMPERATURE_HIGH; no temperature value is compared here.
 */
#include "alarm_mechanik_temperatur_hoch.h"

Alarm_Mechanik_Temperatur_Hoch::Alarm_Mechanik_Temperatur_Hoch(AlarmManager *manager,
                                                               AlarmSharedData **xcData,
                                                               Alarm_Misc_Data **miscData,
                                                               AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_Temperatur_Hoch"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_Temperatur_Hoch::update()
{
    // The critical flag is not looked at: a record carrying only that one does not meet this
    // condition.
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_TEMPERATURE_HIGH) != 0; });
}
