/*
 * Switches the flow sensor failure alarm by the last record of the list alone.
 */
#include "alarm_flow_ausfall.h"

Alarm_Flow_Ausfall::Alarm_Flow_Ausfall(AlarmManager *manager, AlarmSharedData **xcData,
                                       Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Flow_Ausfall"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Flow_Ausfall::update()
{
    if (!hasNewRecords())
        return;
    // The walk reads through the list head, hence the check for new records before it.
    const AlarmSharedData *newest = records();
    while (newest->next)
        newest = newest->next;
    if (!newest->syTaven.sensorFailure) {
        deactivate();
        return;
    }
    // Without this test the fault would be logged again on each update while the failure lasts.
    if (!isActive()) {
        activate();
        postError(FLOW_MODULE_FAULT);
    }
}
