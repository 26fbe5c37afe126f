#pragma once

#include "ialarm_basic.h"

#include <QString>

class AlarmList;
class AlarmManager;
class AlarmSharedData;
class Alarm_Misc_Data;

// Base of every alarm condition. Text, log name, priority and limit parameter come from
// the alarm's element below "/MainApplication/AlarmSection/", named by its class name.
// Only activate() and deactivate() change the active flag, and both tell the alarm list.
class Alarm_Basic : public IAlarm_Basic
{
public:
    // Key prefix of the alarm elements in the definition.
    static const QString keyPrefix;
    // The text of an alarm whose definition supplied none.
    static const QString defaultName;

    // key: the element name, which is the derived class's name. Registers with the list
    // and reads the definition; a definition error takes the fatal path and leaves the
    // defaults for whatever was missing.
    Alarm_Basic(const QString &key, AlarmManager *manager, AlarmSharedData **xcData,
                Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void updateLanguage() override;
    void reset() override;

    // The alarm's full key in the definition.
    QString getRepositoryPath() const;

protected:
    // True when priority, text and log name were all read.
    bool fillFromRepository(const QString &key);
    // Asserts a valid priority, a text from the definition and filled record slots.
    void debug_consistencyCheck() const;

    void activate();
    void deactivate();

    AlarmList &alarmList;
    QString repositoryKey;
    AlarmManager *alarmManager;
    AlarmSharedData **xcData;
    Alarm_Misc_Data **miscData;
};
