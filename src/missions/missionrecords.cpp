#include "missionrecords.h"

#include <QMutexLocker>
#include <algorithm>

namespace {

template<typename Payload> void append(std::vector<Payload> &list, const DataContainer &entry)
{
    Payload payload;
    std::copy_n(entry.payload, payload.size(), payload.begin());
    list.push_back(payload);
}

} // namespace

void MissionRecords::add(const DataContainer &entry)
{
    QMutexLocker lock(&mutex);
    switch (entry.type) {
    case DataContainer::TREND:
        append(trend, entry);
        break;
    case DataContainer::SETTINGS:
        append(settings, entry);
        break;
    case DataContainer::ALARMS:
        append(alarms, entry);
        break;
    default:
        break;
    }
}
