/*
 * Feeds followRecords() a test that looks at FLAG_PEEP_HIGH alone, so other flags set in the same
 * record do not affect this alarm.
 */
#include "alarm_beatmung_peep_hoch.h"

Alarm_Beatmung_Peep_Hoch::Alarm_Beatmung_Peep_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                                   Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Beatmung_Peep_Hoch"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Beatmung_Peep_Hoch::update()
{
    followRecords([](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_PEEP_HIGH) != 0; });
}
