/*
 * Drives the low oxygen alarm from FLAG_O2_LOW in the records, masked by the NIV setting.
 */
#include "alarm_mechanik_o2_tief.h"

#include "datapool/einstellparameterset.h"

Alarm_Mechanik_O2_Tief::Alarm_Mechanik_O2_Tief(AlarmManager *manager, AlarmSharedData **xcData,
                                               Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Mechanik_O2_Tief"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Mechanik_O2_Tief::update()
{
    // Captured by value, so one update judges its records by the same NIV state.
    const bool niv = setting(EinstellParameterSet::NIV) != 0;
    followRecords(
        [niv](const AlarmSharedData &r) { return (r.alarmFlags & FLAG_O2_LOW) != 0 && !niv; });
}
