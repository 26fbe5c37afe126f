#include "sensorinterface.h"

#include "app/globals.h"
#include "platform/iomanager.h"

SensorInterface::SensorInterface(Service::State state)
    : sensorFifo(QUEUE_SIZE)
    , alarmFifo(QUEUE_SIZE)
    , state(state)
{
    // The sensor simulation is attached here once SensorSimulation exists: in the state OFF
    // while the data pool's simulation flag is set, on sensorFifo, alarmFifo and cmdManager.
    // Service states get none, so their commands stay unanswered.
}

SensorInterface::~SensorInterface()
{
    // The simulation (and with it its timer) goes first, once SensorSimulation exists;
    // then the members in reverse order: mutex, alarm queue, sensor queue, command manager.
}

void SensorInterface::stop(bool) { }

bool SensorInterface::executeCO2Command()
{
    return true;
}

int SensorInterface::stopCO2Pump()
{
    return 1;
}

int SensorInterface::startCO2Pump()
{
    return 1;
}

SensorInterface::Service::State SensorInterface::getState()
{
    QMutexLocker locker(&mutex);
    return state;
}

void SensorInterface::setState(Service::State newState)
{
    QMutexLocker locker(&mutex);
    state = newState;
}

int SensorInterface::getError()
{
    QMutexLocker locker(&mutex);
    return error;
}

void SensorInterface::setGaTime(int ms)
{
    QMutexLocker locker(&mutex);
    gaTime = ms;
}

AlarmSharedData *fetchAlarmSharedData()
{
    if (!global::ioManager)
        return nullptr;
    SensorInterface *sensors = global::ioManager->getSensors();
    if (!sensors)
        return nullptr;
    return sensors->getAlarmFifo().takeAll();
}
