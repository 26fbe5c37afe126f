/*
 * Gives the alarm classes their check for fresh records, their access to settings and their route
 * to the error log. The two checks look only at the untouched mark of the current record, and a
 * missing record counts as nothing new. Settings are looked up in the data pool at each call, so a
 * change takes effect at the next evaluation.
 */
#include "alarmcondition.h"

#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"

AlarmCondition::AlarmCondition(const QString &key, AlarmManager *manager, AlarmSharedData **xcData,
                               Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : Alarm_Basic(key, manager, xcData, miscData, alarmList)
{
}

bool AlarmCondition::hasNewRecords() const
{
    const AlarmSharedData *head = records();
    return head && head->untouched;
}

bool AlarmCondition::hasNewMiscData() const
{
    const Alarm_Misc_Data *data = misc();
    return data && data->untouched;
}

// A missing setting reads the same as one set to 0, so without the data pool co2Monitored() and
// preOxygenation() both return false.
int AlarmCondition::setting(int id)
{
    if (!global::datenpool)
        return 0;
    const IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    return parameter ? parameter->value() : 0;
}

bool AlarmCondition::co2Monitored()
{
    return setting(EinstellParameterSet::CO2Module) != 0
        && setting(EinstellParameterSet::CO2_PUMP_ON) != 0;
}

bool AlarmCondition::preOxygenation()
{
    return setting(EinstellParameterSet::PRAEOXY) != 0;
}

void AlarmCondition::postError(int number) const
{
    postError(ErrorMessages::translateError(number));
}

void AlarmCondition::postError(const ErrorMessages::ErrorPair &pair) const
{
    if (VASSERT(alarmManager))
        alarmManager->postErrorMessage(pair);
}
