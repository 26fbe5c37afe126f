/*
 * Raises the patient-side leak alarm after a run of breath edges with too little expired volume,
 * counted by countEdges and compared with COUNT_ON here.
 */
#include "alarm_mechanik_leckage.h"

#include "datapool/einstellparameterset.h"

Alarm_Mechanik_Leckage::Alarm_Mechanik_Leckage(AlarmManager *manager, AlarmSharedData **xcData,
                                               Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_Leckage"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_Leckage::update()
{
    if (setting(EinstellParameterSet::NIV) != 0) {
        deactivate();
        // Zeroed so that breaths from before non-invasive ventilation do not count towards a later
        // alarm.
        count = 0;
        return;
    }
    if (setting(EinstellParameterSet::PRAEOXY) != 0) {
        deactivate();
        count = 0;
        return;
    }
    // With 500 inspired, 290 expired counts as a leak and 310 does not. When countEdges returns
    // false, the alarm keeps its state.
    if (!countEdges(count, FLOW_EDGES, [](const AlarmSharedData &r) {
            return isVentilating(r.phase) && r.syTaven.valid
                && LEAK_SHARE * float(r.syTaven.vti) > float(r.syTaven.vte);
        }))
        return;
    switchTo(count >= COUNT_ON);
}
