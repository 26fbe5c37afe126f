/*
 * Compares each record's co2iPercent with the set limit while ventilating, and switches the alarm
 * off when CO2 is not monitored.
 */
#include "alarm_co2_co2i.h"

#include "datapool/einstellparameterset.h"

Alarm_CO2_CO2i::Alarm_CO2_CO2i(AlarmManager *manager, AlarmSharedData **xcData,
                               Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_CO2i"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_CO2i::update()
{
    if (!co2Monitored()) {
        deactivate();
        return;
    }
    // A setting of 50 gives 0.5; the comparison is strict, so exactly 0.5 does not count.
    const float limit = float(setting(EinstellParameterSet::CO2I_HIGH)) / 100;
    followLimit(count, XC_EDGES, [limit](const AlarmSharedData &r) {
        return isVentilating(r.phase) && r.co2.valid && r.co2.co2iPercent > limit;
    });
}
