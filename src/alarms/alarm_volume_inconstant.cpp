/*
 * Keeps the alarm in step with the FLAG_VOLUME_INCONSTANT bit: an update walks the new records in
 * chain order, and without new records the state stays.
 */
#include "alarm_volume_inconstant.h"

Alarm_Volume_inconstant::Alarm_Volume_inconstant(AlarmManager *manager, AlarmSharedData **xcData,
                                                 Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Volume_inconstant"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Volume_inconstant::update()
{
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_VOLUME_INCONSTANT) != 0; });
}
