/*
 * Shows one timed notice per battery spell: update() starts a countdown on discharge, and
 * batteryShown then blocks a repeat until discharging ends.
 */
#include "alarm_energie_akkubetrieb.h"

Alarm_Energie_Akkubetrieb::Alarm_Energie_Akkubetrieb(AlarmManager *manager,
                                                     AlarmSharedData **xcData,
                                                     Alarm_Misc_Data **miscData,
                                                     AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Energie_Akkubetrieb"), manager, xcData, miscData,
                     alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Energie_Akkubetrieb::update()
{
    const Alarm_Misc_Data *const m = misc();
    if (m && m->untouched) {
        if (m->akkuDischarging) {
            // isActive() keeps the countdown from restarting each cycle; batteryShown keeps the
            // notice from returning after it ran out.
            if (!isActive() && !batteryShown) {
                batteryCountDown.start(SHOW_MS);
                activate();
            }
        } else {
            deactivate();
            batteryCountDown.invalidate();
            batteryShown = false;
        }
    }
    // Outside the block above, so the notice also ends when the misc data is null or not
    // untouched.
    if (batteryCountDown.expired()) {
        batteryShown = true;
        deactivate();
    }
}
