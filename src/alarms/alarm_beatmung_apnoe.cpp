/*
 * Turns apnoea records into backup ventilation and derives the alarm from both. Each update() with
 * new records scans them first, then lets the backup handler's active state and finally its
 * blocked state override the result. The stopwatch restarts on each such update while backup is
 * active, so it measures the time since backup was last seen running.
 */
#include "alarm_beatmung_apnoe.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "platform/iomanager.h"

#include <limits>

namespace {

qint64 monotonicNow()
{
    return global::ioManager ? global::ioManager->getMonotonicMs() : 0;
}

} // namespace

Alarm_Beatmung_Apnoe::Alarm_Beatmung_Apnoe(AlarmManager *manager, AlarmSharedData **xcData,
                                           Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Beatmung_Apnoe"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Beatmung_Apnoe::update()
{
    if (!hasNewRecords())
        return;
    const qint64 apnoeMs = qint64(setting(EinstellParameterSet::APNOE_TIME)) * 1000;
    BackupModeHandler *const backup
        = global::datenpool ? &global::datenpool->getBackupModeHandler() : nullptr;
    bool result = false;
    for (const AlarmSharedData *r = records(); r; r = r->next) {
        if (isVentilating(r->phase) && (r->alarmFlags & FLAG_APNOEA) != 0) {
            if (backup)
                backup->setActive(true);
            result = true;
        }
    }
    if (backup && backup->isActive()) {
        restartApnoeTimer();
        result = true;
    }
    // Tested last so that a block wins over a fresh apnoea record. With APNOE_TIME at 20,
    // acknowledge(false) is called from 20000 ms on.
    if (backup && backup->isBlocked()) {
        result = false;
        if (apnoeTimerElapsed() >= apnoeMs)
            backup->acknowledge(false);
    }
    switchTo(result);
}

void Alarm_Beatmung_Apnoe::restartApnoeTimer()
{
    apnoeTimerStart = monotonicNow();
}

qint64 Alarm_Beatmung_Apnoe::apnoeTimerElapsed() const
{
    if (apnoeTimerStart < 0)
        return std::numeric_limits<qint64>::max();
    return monotonicNow() - apnoeTimerStart;
}
