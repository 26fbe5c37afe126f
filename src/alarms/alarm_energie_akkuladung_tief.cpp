/*
 * Drives the low battery alarm from the misc data alone, without the XC records.
 */
#include "alarm_energie_akkuladung_tief.h"

Alarm_Energie_Akkuladung_Tief::Alarm_Energie_Akkuladung_Tief(AlarmManager *manager,
                                                             AlarmSharedData **xcData,
                                                             Alarm_Misc_Data **miscData,
                                                             AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Energie_Akkuladung_Tief"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Energie_Akkuladung_Tief::update()
{
    // Both flags must be set: a low battery that is not discharging does not meet the condition.
    followMisc([](const Alarm_Misc_Data &m) { return m.akkuLow && m.akkuDischarging; });
}
