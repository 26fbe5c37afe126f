/*
 * Raises the high end-tidal CO2 alarm by handing followLimit the breath-edge counter and a test
 * against a limit read anew on each update.
 */
#include "alarm_co2_etco2_hoch.h"

#include "datapool/einstellparameterset.h"

Alarm_CO2_etCO2_Hoch::Alarm_CO2_etCO2_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                           Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_etCO2_Hoch"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_etCO2_Hoch::update()
{
    if (!co2Monitored()) {
        deactivate();
        return;
    }
    // Without new records the pre-oxygenation guard does not run.
    if (!hasNewRecords())
        return;
    // Hundredths of a vol % become vol %: 650 gives 6.5, so a valid 6.6 counts and exactly 6.5
    // does not.
    const float limit = float(setting(EinstellParameterSet::ETCO2_HIGH)) / 100;
    followLimit(count, XC_EDGES, [limit](const AlarmSharedData &r) {
        return isVentilating(r.phase) && r.co2.valid && r.co2.etco2Percent > limit;
    });
}
