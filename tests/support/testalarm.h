#pragma once

#include "alarms/alarm_basic.h"

// An alarm of the definition (named by its element) whose condition the test sets; update()
// follows it. Exposes the protected operations of the base to the tests.
class TestAlarm : public Alarm_Basic
{
public:
    TestAlarm(const QString &key, AlarmList &list, AlarmSharedData **xcData = nullptr,
              Alarm_Misc_Data **miscData = nullptr);

    void update() override;
    void setCondition(bool present) { condition = present; }
    // Sets the condition and switches at once, as an update() would.
    void switchOn()
    {
        condition = true;
        activate();
    }
    void switchOff()
    {
        condition = false;
        deactivate();
    }
    int updateCount() const { return updates; }

    using Alarm_Basic::activate;
    using Alarm_Basic::deactivate;
    using Alarm_Basic::debug_consistencyCheck;
    using Alarm_Basic::fillFromRepository;

private:
    bool condition = false;
    int updates = 0;
};
