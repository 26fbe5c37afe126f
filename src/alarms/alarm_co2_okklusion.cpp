/*
 * Drives the occlusion alarm from the records' co2Occlusion flag.
 */
#include "alarm_co2_okklusion.h"

Alarm_CO2_Okklusion::Alarm_CO2_Okklusion(AlarmManager *manager, AlarmSharedData **xcData,
                                         Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_Okklusion"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_Okklusion::update()
{
    // Returning after deactivate() keeps a flag that is still set from switching the alarm
    // straight back on.
    if (!co2Monitored()) {
        deactivate();
        return;
    }
    followRecords([](const AlarmSharedData &r) { return r.co2.co2Occlusion; });
}
