/*
 * Raises the low expired minute volume alarm from two sources: the edge counter given to
 * followLimit and noBreathFlag, which the test sets as a side effect.
 */
#include "alarm_flow_mve_tief.h"

#include "datapool/einstellparameterset.h"

Alarm_Flow_MVe_Tief::Alarm_Flow_MVe_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                         Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Flow_MVe_Tief"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Flow_MVe_Tief::update()
{
    // Drops a flag left over from before pre-oxygenation, so that it does not reach followLimit
    // below.
    if (preOxygenation())
        noBreathFlag = false;
    const float limit = float(setting(EinstellParameterSet::MV_LOW)) / 1000;
    followLimit(
        count, FLOW_EDGES,
        [this, limit](const AlarmSharedData &r) {
            const bool apnoea = (r.alarmFlags & FLAG_APNOEA) != 0;
            // Overwritten for each record tested, so the last one decides; an apnoea suppresses
            // both the flag and the limit test.
            noBreathFlag = r.syTaven.noBreathData && !apnoea;
            return isVentilating(r.phase) && r.syTaven.valid && r.syTaven.mve >= 0 && !apnoea
                && limit > r.syTaven.mve;
        },
        &noBreathFlag);
}
