/*
 * Feeds followRecords() a test that is true for a record with FLAG_PRESSURE_LIMIT_HIGH set.
 */
#include "alarm_beatmung_druckgrenze_hoch.h"

Alarm_Beatmung_Druckgrenze_Hoch::Alarm_Beatmung_Druckgrenze_Hoch(AlarmManager *manager,
                                                                 AlarmSharedData **xcData,
                                                                 Alarm_Misc_Data **miscData,
                                                                 AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Beatmung_Druckgrenze_Hoch"), manager, xcData, miscData,
                     alarmList)
{
    // The base constructor has read the definition by now, so the check sees the final text and
    // priority.
    debug_consistencyCheck();
}

void Alarm_Beatmung_Druckgrenze_Hoch::update()
{
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_PRESSURE_LIMIT_HIGH) != 0; });
}
