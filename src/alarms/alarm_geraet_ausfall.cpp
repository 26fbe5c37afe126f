/*
 * Turns an XC communication error into a fatal stop: update() activates the alarm, logs the error
 * and calls the I/O manager.
 */
#include "alarm_geraet_ausfall.h"

#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"

Alarm_Geraet_Ausfall::Alarm_Geraet_Ausfall(AlarmManager *manager, AlarmSharedData **xcData,
                                           Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Geraet_Ausfall"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Geraet_Ausfall::update()
{
    // Stands before the early return so that the device failure is set again on each update, even
    // without new records.
    if (isActive() && VASSERT(alarmManager))
        alarmManager->setDeviceFailure();
    if (!hasNewRecords())
        return;
    const Alarm_Misc_Data *const m = misc();
    const bool energyFailure = m && m->energyFailure;
    for (const AlarmSharedData *r = records(); r; r = r->next) {
        // Null misc data counts as no energy failure, so error codes are then acted on.
        if (r->xcErrorCode == 0 || energyFailure)
            continue;
        activate();
        VLOG_ERROR("got xc communication error, switching off!");
        if (r->xcErrorCode == WATCHDOG_CODE)
            postError(r->xcErrorNumber);
        // Code 5 is logged as 265; the watchdog's code 13 logs xcErrorNumber first, then 273.
        postError(ERROR_BASE + r->xcErrorCode);
        if (global::ioManager)
            global::ioManager->fatal(256);
    }
}

void Alarm_Geraet_Ausfall::reset() { }
