/*
 * Drives the flow sensor alarm from the records' sensorAlarm flag.
 */
#include "alarm_flow_alarm.h"

#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"

Alarm_Flow_Alarm::Alarm_Flow_Alarm(AlarmManager *manager, AlarmSharedData **xcData,
                                   Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Flow_Alarm"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Flow_Alarm::update()
{
    // Read once per update, so the same mode applies to each record the test is given.
    const bool inhalation = setting(EinstellParameterSet::B_MODE) == Modus::INHALATION;
    followRecords([inhalation](const AlarmSharedData &r) {
        // A sensor failure has its own alarm, Alarm_Flow_Ausfall, so a record reporting one does
        // not count here.
        return r.syTaven.sensorAlarm && !r.syTaven.sensorFailure && !inhalation;
    });
}
