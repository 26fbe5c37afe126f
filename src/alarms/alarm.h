#pragma once

#include <QString>

// Base of the alarm family: text, log name, priority, limit parameter and the active flag.
// The alarm list's stand-in for "no alarm" is a plain Alarm with its defaults.
class Alarm
{
public:
    // A higher value is more urgent; 0 is the no-alarm object or an unread definition.
    enum Priority {
        PRIO_LOW = 1,
        PRIO_MEDIUM = 2,
        PRIO_HIGH = 3,
        PRIO_HIGH_PLUS = 4,
        PRIO_HIGH_PLUS_PLUS = 5,
    };

    Alarm();
    virtual ~Alarm();

    // Copies text, priority, state and log name; the limit parameter stays.
    virtual Alarm &operator=(const Alarm &other);

    virtual QString getLabel() const;
    virtual QString getLogName() const;
    virtual bool isActive() const;
    virtual int getPriority() const;

    // Id of the setting parameter holding this alarm's limit, -1 when none.
    int getLimitEP() const { return limitEP; }

protected:
    bool active;
    QString displayName;
    QString logName;
    int priority;
    int limitEP;
};
