#include "alarm_co2_okklusion.h"

#include "datapool/einstellparameterset.h"

Alarm_CO2_Okklusion::Alarm_CO2_Okklusion(AlarmManager *manager, AlarmSharedData **xcData,
                                         Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_CO2_Okklusion"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_CO2_Okklusion::update()
{
    if (setting(EinstellParameterSet::CO2Module) == 0
        || setting(EinstellParameterSet::CO2_PUMP_ON) == 0) {
        deactivate();
        return;
    }
    followRecords([](const AlarmSharedData &r) { return r.co2.co2Occlusion; });
}
