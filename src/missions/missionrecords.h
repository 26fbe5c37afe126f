#pragma once

#include "missions/datacontainer.h"

#include <QMutex>
#include <array>
#include <atomic>
#include <vector>

// The entries of one mission in memory, one list of payloads per type. The writer or reader
// thread adds to the lists under `mutex`; other threads take the mutex to read them while
// the thread may still add. Once `complete` is set by a read-only file, its lists no longer
// change.
struct MissionRecords
{
    using TrendPayload = std::array<quint8, DataContainer::TREND_LENGTH>;
    using SettingsPayload = std::array<quint8, DataContainer::SETTINGS_LENGTH>;
    using AlarmPayload = std::array<quint8, DataContainer::ALARM_LENGTH>;

    // Adds the payload of a valid entry to the list of its type.
    void add(const DataContainer &entry);

    std::vector<TrendPayload> trend;
    std::vector<SettingsPayload> settings;
    std::vector<AlarmPayload> alarms;
    // The mission file has been read.
    std::atomic<bool> complete {false};
    mutable QMutex mutex;
};
