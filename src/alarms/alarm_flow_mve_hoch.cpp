/*
 * Raises the high expired minute volume alarm by handing followLimit a per-record test against
 * MV_HIGH.
 */
#include "alarm_flow_mve_hoch.h"

#include "datapool/einstellparameterset.h"

Alarm_Flow_MVe_Hoch::Alarm_Flow_MVe_Hoch(AlarmManager *manager, AlarmSharedData **xcData,
                                         Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Flow_MVe_Hoch"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Flow_MVe_Hoch::update()
{
    // The setting is in thousandths of the unit of mve: 12000 gives 12.0, so 12.5 counts and 12.0
    // does not.
    const float limit = float(setting(EinstellParameterSet::MV_HIGH)) / 1000;
    followLimit(count, FLOW_EDGES, [limit](const AlarmSharedData &r) {
        return isVentilating(r.phase) && r.syTaven.valid && r.syTaven.mve >= 0
            && r.syTaven.mve > limit;
    });
}
