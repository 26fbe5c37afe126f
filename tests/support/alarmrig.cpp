/*
 * Lets a test play the sensor side of the alarm manager by hand. Records are made on the heap,
 * queued in the sensor FIFO and followed by one manager update, after which alarms are looked up
 * by class name. Clock, sensors and manager are set up in that order, and the last two are taken
 * down in reverse.
 */
#include "alarmrig.h"

#include "alarms/alarm_basic.h"
#include "alarms/alarmlist.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"

QDateTime AlarmRig::pinnedNow()
{
    return QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6));
}

AlarmRig::AlarmRig()
    : io(device.io)
{
    io.setWallDateTime(pinnedNow());
    // A service state: the sensor side gets no simulation, the test is the only producer.
    io.createSensors(SensorInterface::Service::SERVICE_IDLE);
    manager = std::make_unique<AlarmManager>();
}

AlarmRig::~AlarmRig()
{
    // Reset by hand because members are destroyed only after this body, when the sensors would
    // already be gone.
    manager.reset();
    io.deleteSensors();
}

AlarmSharedData *AlarmRig::record(quint16 flags)
{
    auto *r = new AlarmSharedData();
    r->phase = PHASE_EXPIRATION;
    r->alarmFlags = flags;
    return r;
}

std::vector<AlarmSharedData *>
AlarmRig::records(int n, const std::function<void(int, AlarmSharedData &)> &set)
{
    std::vector<AlarmSharedData *> chain;
    for (int i = 0; i < n; ++i) {
        chain.push_back(record());
        // An empty function tests false, so the default argument leaves the records as record()
        // made them.
        if (set)
            set(i, *chain.back());
    }
    return chain;
}

void AlarmRig::cycle(const std::vector<AlarmSharedData *> &chain)
{
    SensorInterface *sensors = io.getSensors();
    // All records go in before the single update, so three records make one cycle, not three.
    for (AlarmSharedData *r : chain)
        sensors->getAlarmFifo().put(r);
    manager->updateAlarms();
}

IAlarm_Basic *AlarmRig::alarm(const QString &className) const
{
    // Entries that are not an Alarm_Basic are skipped; without a match the result is null.
    for (IAlarm_Basic *a : manager->getAlarmList()->getAlarms()) {
        const auto *basic = dynamic_cast<const Alarm_Basic *>(a);
        if (basic && basic->getRepositoryPath() == Alarm_Basic::keyPrefix + className)
            return a;
    }
    return nullptr;
}

bool AlarmRig::isActive(const QString &className) const
{
    // An unknown class name also reads as inactive.
    const IAlarm_Basic *a = alarm(className);
    return a && a->isActive();
}

void AlarmRig::setSetting(int id, int value)
{
    device.datenpool->getEPByID(unsigned(id))->setValue(value);
}

int AlarmRig::setting(int id) const
{
    return device.datenpool->getEPByID(unsigned(id))->value();
}
