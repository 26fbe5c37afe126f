/*
 * Drives the alarm for undeliverable oxygen from FLAG_O2_HIGH in the records.
 */
#include "alarm_mechanik_o2_hoch.h"

Alarm_Mechanik_O2_Hoch::Alarm_Mechanik_O2_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                               Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_O2_Hoch"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_O2_Hoch::update()
{
    // The flag alone decides; no set or measured concentration is compared here.
    followRecords([](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_O2_HIGH) != 0; });
}
