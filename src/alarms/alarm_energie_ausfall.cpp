/*
 * Drives the energy failure alarm from the energyFailure flag in the misc data.
 */
#include "alarm_energie_ausfall.h"

Alarm_Energie_Ausfall::Alarm_Energie_Ausfall(AlarmManager *manager, AlarmSharedData **xcData,
                                             Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Energie_Ausfall"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Energie_Ausfall::update()
{
    // Alarm_Geraet_Ausfall reads the same flag and ignores XC error codes while it is set.
    followMisc([](const Alarm_Misc_Data &m) { return m.energyFailure; });
}
