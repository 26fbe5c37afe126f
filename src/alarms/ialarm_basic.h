#pragma once

#include "alarm.h"

// The alarm as the alarm list keeps it: evaluated once per alarm cycle, re-read after a
// language change and cleared on standby.
class IAlarm_Basic : public Alarm
{
public:
    // Evaluates the condition once per alarm cycle.
    virtual void update() = 0;
    // Re-reads the text in the active language.
    virtual void updateLanguage() = 0;
    // Clears the alarm.
    virtual void reset() = 0;
};
