#pragma once

#include "missions/datacontainer.h"

#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

// The entries of one mission in memory, one list of payloads per type. The writer or reader
// thread adds to the lists while other threads read them: the lists are reached only through
// read(), which holds the mutex, so no reader can forget it. Once `complete` is set by a
// read-only file, its lists no longer change.
class MissionRecords
{
public:
    using TrendPayload = std::array<quint8, DataContainer::TREND_LENGTH>;
    using SettingsPayload = std::array<quint8, DataContainer::SETTINGS_LENGTH>;
    using AlarmPayload = std::array<quint8, DataContainer::ALARM_LENGTH>;

    struct Lists
    {
        std::vector<TrendPayload> trend;
        std::vector<SettingsPayload> settings;
        std::vector<AlarmPayload> alarms;

        size_t size() const { return trend.size() + settings.size() + alarms.size(); }
    };

    // Adds the payload of a valid entry to the list of its type.
    void add(const DataContainer &entry);

    // Runs `reader` on the lists under the mutex and returns what it returns; the lists must
    // not be kept beyond the call.
    template<typename Reader> auto read(Reader &&reader) const
    {
        QMutexLocker lock(&mutex);
        return std::forward<Reader>(reader)(std::as_const(lists));
    }
    // A copy of the lists as they are now.
    Lists copy() const
    {
        return read([](const Lists &current) { return current; });
    }

    // The mission file has been read.
    std::atomic<bool> complete {false};

private:
    Lists lists;
    mutable QMutex mutex;
};
