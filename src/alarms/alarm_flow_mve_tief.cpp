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
    if (setting(EinstellParameterSet::PRAEOXY) != 0) {
        deactivate();
        count = 0;
        noBreathFlag = false;
        return;
    }
    const float limit = float(setting(EinstellParameterSet::MV_LOW)) / 1000;
    if (!countEdges(count, FLOW_EDGES, [this, limit](const AlarmSharedData &r) {
            const bool apnoea = (r.alarmFlags & FLAG_APNOEA) != 0;
            noBreathFlag = r.syTaven.noBreathData && !apnoea;
            return isVentilating(r.phase) && r.syTaven.valid && r.syTaven.mve >= 0 && !apnoea
                && limit > r.syTaven.mve;
        }))
        return;
    switchTo(count >= COUNT_ON || noBreathFlag);
}
