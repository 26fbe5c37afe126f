/*
 * An alarm whose update() counts the call, then activates or deactivates the base according to a
 * flag.
 */
#include "testalarm.h"

TestAlarm::TestAlarm(const QString &key, AlarmList &list, AlarmSharedData **xcData,
                     Alarm_Misc_Data **miscData)
    : Alarm_Basic(key, nullptr, xcData, miscData, list)
{
}

void TestAlarm::update()
{
    ++updates;
    if (condition)
        activate();
    else
        deactivate();
}
