/*
 * Latches a device fault from two sources, deviceError in the misc data and FLAG_DEVICE_FAULT in
 * the records; update() itself has no path that deactivates.
 */
#include "alarm_geraet_stoerung.h"

#include "alarms/alarmmanager.h"
#include "app/logging.h"

Alarm_Geraet_Stoerung::Alarm_Geraet_Stoerung(AlarmManager *manager, AlarmSharedData **xcData,
                                             Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Geraet_Stoerung"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Geraet_Stoerung::update()
{
    const Alarm_Misc_Data *const m = misc();
    // Comes before the check for new records, so a platform fault is noticed without any.
    if (m && m->untouched && m->deviceError && !isActive())
        activate();
    if (!hasNewRecords())
        return;
    for (const AlarmSharedData *r = records(); r; r = r->next) {
        // Once the alarm is on, further fault records are skipped, which keeps a lasting fault
        // from being logged repeatedly.
        if ((r->alarmFlags & FLAG_DEVICE_FAULT) == 0 || isActive())
            continue;
        activate();
        postError(r->xcErrorNumber);
        if (VASSERT(alarmManager))
            alarmManager->setDeviceFailure();
    }
}
