/*
 * Sorts incoming entries by type into the payload lists, holding the mutex for the whole append so
 * that read() meets no half-grown list.
 */
#include "missionrecords.h"

#include <QMutexLocker>
#include <algorithm>

namespace {

template<typename Payload> void append(std::vector<Payload> &list, const DataContainer &entry)
{
    Payload payload;
    // The list's array type sets the count, not the entry.
    std::copy_n(entry.payload, payload.size(), payload.begin());
    list.push_back(payload);
}

} // namespace

void MissionRecords::add(const DataContainer &entry)
{
    QMutexLocker lock(&mutex);
    switch (entry.type) {
    case DataContainer::TREND:
        append(lists.trend, entry);
        break;
    case DataContainer::SETTINGS:
        append(lists.settings, entry);
        break;
    case DataContainer::ALARMS:
        append(lists.alarms, entry);
        break;
    // Other types are dropped silently.
    default:
        break;
    }
}
