#include "sensorinterface.h"

#include "app/globals.h"
#include "control/sim/sensorsimulation.h"
#include "datapool/datenpool.h"
#include "platform/iomanager.h"

namespace {

// The data pool's simulation flag (saveXmlToo); clear without a data pool.
bool simulationFlagSet()
{
    return global::datenpool && global::datenpool->saveXmlToo;
}

} // namespace

SensorInterface::SensorInterface(Service::State state)
    : sensorFifo(QUEUE_SIZE)
    , alarmFifo(QUEUE_SIZE)
    , state(state)
{
    // Service states get no simulation, so their commands stay unanswered.
    if (state == Service::OFF && simulationFlagSet())
        simulation = new SensorSimulation(sensorFifo, alarmFifo, cmdManager);
}

SensorInterface::~SensorInterface()
{
    // The simulation (and with it its timer) goes first, then the members in reverse
    // order: mutex, alarm queue, sensor queue, command manager.
    delete simulation;
    simulation = nullptr;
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

void SensorInterface::setError(int value)
{
    QMutexLocker locker(&mutex);
    error = value;
}

int SensorInterface::getGaTime()
{
    QMutexLocker locker(&mutex);
    return gaTime;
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
