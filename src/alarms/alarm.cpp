/*
 * Holds an alarm's plain values and hands them out through virtual getters; here only construction
 * and assignment set the active flag, and switching it at run time is left to derived classes.
 */
#include "alarm.h"

Alarm::Alarm()
    : active(false)
    , displayName(QStringLiteral("Uninitialisierter Alarm!"))
    , logName(QStringLiteral("unnamedAlarm!"))
    , priority(0)
    , limitEP(-1)
{
}

Alarm::~Alarm() = default;

Alarm &Alarm::operator=(const Alarm &other)
{
    if (this != &other) {
        displayName = other.displayName;
        priority = other.priority;
        active = other.active;
        logName = other.logName;
    }
    return *this;
}

QString Alarm::getLabel() const
{
    return displayName;
}

QString Alarm::getLogName() const
{
    return logName;
}

bool Alarm::isActive() const
{
    return active;
}

int Alarm::getPriority() const
{
    return priority;
}
