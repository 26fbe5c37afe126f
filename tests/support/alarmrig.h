#pragma once

#include "alarms/alarmmanager.h"
#include "control/link/alarmshareddata.h"
#include "support/testdevice.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class IAlarm_Basic;

// A device with a sensor side (no simulation) and an alarm manager. A test builds alarm
// records, hands them to the manager as one cycle's chain and reads the alarms.
class AlarmRig
{
public:
    // The wall time the rig pins on the test platform: the date of every log entry.
    static QDateTime pinnedNow();
    static constexpr const char *PINNED_NOW_TEXT = "2021.02.03-04:05:06";

    AlarmRig();
    ~AlarmRig();

    AlarmRig(const AlarmRig &) = delete;
    AlarmRig &operator=(const AlarmRig &) = delete;

    // A record as the sensor side makes it: untouched, ventilating (expiration).
    static AlarmSharedData *record(quint16 flags = 0);
    // n records, each changed by the function with its index.
    static std::vector<AlarmSharedData *>
    records(int n, const std::function<void(int, AlarmSharedData &)> &set = {});

    // Queues the records as the sensor side would and runs one alarm cycle.
    void cycle(const std::vector<AlarmSharedData *> &chain);
    void cycle(AlarmSharedData *single) { cycle(std::vector<AlarmSharedData *> {single}); }
    // A cycle without new records.
    void idleCycle() { manager->updateAlarms(); }

    // The alarm of that class name.
    IAlarm_Basic *alarm(const QString &className) const;
    bool isActive(const QString &className) const;
    void setSetting(int id, int value);
    int setting(int id) const;

    TestDevice device;
    TestIoManager &io;
    std::unique_ptr<AlarmManager> manager;
};
