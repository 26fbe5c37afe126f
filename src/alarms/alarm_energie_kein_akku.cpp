/*
 * Drives the missing battery alarm by handing followMisc the noAkku flag as its condition; no XC
 * record or setting takes part here.
 */
#include "alarm_energie_kein_akku.h"

Alarm_Energie_kein_Akku::Alarm_Energie_kein_Akku(AlarmManager *manager, AlarmSharedData **xcData,
                                                 Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Energie_kein_Akku"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Energie_kein_Akku::update()
{
    followMisc([](const Alarm_Misc_Data &m) { return m.noAkku; });
}
