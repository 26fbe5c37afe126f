/*
 * Raises the low end-tidal CO2 alarm by handing followLimit a test for valid readings under
 * ETCO2_LOW while ventilating.
 */
#include "alarm_co2_etco2_tief.h"

#include "datapool/einstellparameterset.h"

Alarm_CO2_etCO2_Tief::Alarm_CO2_etCO2_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                           Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_etCO2_Tief"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_etCO2_Tief::update()
{
    if (!co2Monitored()) {
        deactivate();
        return;
    }
    // Without new records the pre-oxygenation guard does not run.
    if (!hasNewRecords())
        return;
    // Same scaling as for the high limit: 300 gives 3.0 vol %, so 2.9 counts towards the alarm and
    // exactly 3.0 does not.
    const float limit = float(setting(EinstellParameterSet::ETCO2_LOW)) / 100;
    followLimit(count, XC_EDGES, [limit](const AlarmSharedData &r) {
        return isVentilating(r.phase) && r.co2.valid && limit > r.co2.etco2Percent;
    });
}
