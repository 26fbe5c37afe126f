/*
 * Feeds followRecords() a test that is true for a record with FLAG_PRESSURE_LIMIT_LOW set.
 */
#include "alarm_beatmung_druckgrenze_tief.h"

Alarm_Beatmung_Druckgrenze_Tief::Alarm_Beatmung_Druckgrenze_Tief(AlarmManager *manager,
                                                                 AlarmSharedData **xcData,
                                                                 Alarm_Misc_Data **miscData,
                                                                 AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Beatmung_Druckgrenze_Tief"), manager, xcData, miscData,
                     alarmList)
{
    // Has to come after the base constructor, which replaces the placeholder text and the zero
    // priority this check rejects.
    debug_consistencyCheck();
}

void Alarm_Beatmung_Druckgrenze_Tief::update()
{
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_PRESSURE_LIMIT_LOW) != 0; });
}
