#pragma once

#include "app/errormessages.h"
#include "control/link/alarm_misc_data.h"
#include "control/link/nonblockingfifo.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

class AlarmList;
class AlarmSharedData;
class IAlarm_Basic;

// The alarm system: the 33 alarms, the alarm list, the alarm records of the current cycle
// and the power record. Evaluates the alarms once per alarm tick, writes the alarm log when
// the active alarms changed, and builds the lines of the error and alarm logs.
class AlarmManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_ALARMS = 40;
    static constexpr int ALARM_COUNT = 33;
    static constexpr unsigned MISC_FIFO_SIZE = 10;
    // Settings written into every log entry.
    static constexpr int LOG_SETTING_COUNT = 19;

    AlarmManager();
    ~AlarmManager() override;

    AlarmManager(const AlarmManager &) = delete;
    AlarmManager &operator=(const AlarmManager &) = delete;

    // One alarm cycle.
    void updateAlarms();
    // Standby: every alarm cleared, the device failure and the power flags forgotten.
    void reset();

    bool isDeviceFailure() const { return deviceFailure; }
    // Set by the device-failure alarms.
    void setDeviceFailure() { deviceFailure = true; }

    // Each queues a power record and evaluates at once when the flag changed.
    void setFlagAkkuDischarging(bool on);
    void setFlagNoAkku(bool on);
    void setFlagAkkuLow(bool on);
    void setFlagNoAkkuCharging(bool on);

    // Alarm limits around the measured values; percent is 10, 20 or 30.
    void autosetAlarmLimits(unsigned percent);

    // One error-log line for the pair.
    void postErrorMessage(const ErrorMessages::ErrorPair &pair);

    // Date (the platform's wall clock), uptime, for an error entry number and text, and the
    // settings, each followed by a tab. Works without the data pool (empty setting fields)
    // and on any thread.
    static QString assembleStaticLogEntry(bool errorEntry, const ErrorMessages::ErrorPair &pair);

    AlarmList *getAlarmList() const { return alarmList.get(); }
    // In construction order; null outside 0 to ALARM_COUNT - 1.
    IAlarm_Basic *getAlarm(int index) const;

    // The active alarms changed; the controller reads and clears it.
    bool isAlarmChanged() const { return alarmChanged; }
    bool takeAlarmChanged();

signals:
    void onAlarmChanged();

private:
    bool fetchAlarmData();
    // Copies the power flags into a new record, queues it and evaluates.
    void setMiscFlag(bool Alarm_Misc_Data::*flag, bool on);
    QString assembleLogHeader(bool errorLog) const;
    QString assembleLogEntry(bool errorEntry, const ErrorMessages::ErrorPair &pair) const;

    std::unique_ptr<AlarmList> alarmList;
    std::array<std::unique_ptr<IAlarm_Basic>, MAX_ALARMS> alarms;
    bool deviceFailure = false;
    NonBlockingFifo<Alarm_Misc_Data> miscFifo;
    // Head of the records' chain and the power record; the alarms hold these slots' addresses.
    AlarmSharedData *xcData = nullptr;
    Alarm_Misc_Data *miscData = nullptr;
    // The manager's image of the power flags, from which new records are copied.
    Alarm_Misc_Data miscState;
    bool alarmChanged = false;
};
