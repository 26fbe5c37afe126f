/*
 * Follows the co2Failure flag record by record, so the last record of a batch decides the final
 * state. Starting from off, a batch of failure, clear, failure switches on twice and posts
 * CO2_MODULE_FAULT twice.
 */
#include "alarm_co2_ausfall.h"

#include "datapool/einstellparameterset.h"

Alarm_CO2_Ausfall::Alarm_CO2_Ausfall(AlarmManager *manager, AlarmSharedData **xcData,
                                     Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_Ausfall"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_Ausfall::update()
{
    if (setting(EinstellParameterSet::CO2Module) == 0)
        return;
    if (!hasNewRecords())
        return;
    for (const AlarmSharedData *r = records(); r; r = r->next) {
        if (!r->co2.co2Failure) {
            deactivate();
        } else if (!isActive()) {
            activate();
            postError(CO2_MODULE_FAULT);
        }
    }
}
