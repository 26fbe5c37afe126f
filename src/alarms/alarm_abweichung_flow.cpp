/*
 * Ties one alarm to a single bit of the controller records: the test given to followRecords() is
 * true for a record with FLAG_FLOW_DEVIATION set.
 */
#include "alarm_abweichung_flow.h"

Alarm_Abweichung_Flow::Alarm_Abweichung_Flow(AlarmManager *manager, AlarmSharedData **xcData,
                                             Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Abweichung_Flow"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Abweichung_Flow::update()
{
    followRecords(
        [](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_FLOW_DEVIATION) != 0; });
}
