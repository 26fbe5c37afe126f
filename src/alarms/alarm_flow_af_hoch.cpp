/*
 * Raises the high breath rate alarm through followLimit, which gets the counter, the flow-sensor
 * edges and a test built on the current setting.
 */
#include "alarm_flow_af_hoch.h"

#include "datapool/einstellparameterset.h"

Alarm_Flow_AF_Hoch::Alarm_Flow_AF_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                       Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Flow_AF_Hoch"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Flow_AF_Hoch::update()
{
    const float limit = float(setting(EinstellParameterSet::FSP_HIGH));
    // The limit is used unscaled: with 30 set, a rate of 31 counts and 30 does not.
    followLimit(count, FLOW_EDGES, [limit](const AlarmSharedData &r) {
        return isVentilating(r.phase) && r.syTaven.valid && r.syTaven.af >= 0
            && r.syTaven.af > limit;
    });
}
