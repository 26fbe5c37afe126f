#pragma once

#include "control/link/alarmshareddata.h"
#include "control/link/nonblockingfifo.h"
#include "control/link/sensordata.h"
#include "control/link/xccmdmanager.h"
#include "platform/sensorservice.h"

#include <QMutex>

class SensorSimulation;

// The link to the XC controller: the command mailbox and the two record queues between the
// board side and the GUI thread, created and deleted by the platform layer.
class SensorInterface
{
public:
    // The board's operating state.
    using Service = SensorService;

    // Records of each kind kept without a consumer: 1.5 s of 10-ms cycles.
    static constexpr unsigned QUEUE_SIZE = 150;

    explicit SensorInterface(Service::State state);
    virtual ~SensorInterface();

    SensorInterface(const SensorInterface &) = delete;
    SensorInterface &operator=(const SensorInterface &) = delete;

    // Stops the board link.
    virtual void stop(bool keepSensors);
    // A one-shot command to the CO2 module; true on success.
    virtual bool executeCO2Command();
    virtual int stopCO2Pump();
    virtual int startCO2Pump();

    XCCmdManager &getCmdManager() { return cmdManager; }
    NonBlockingFifo<SensorData> &getSensorFifo() { return sensorFifo; }
    NonBlockingFifo<AlarmSharedData> &getAlarmFifo() { return alarmFifo; }
    // The attached sensor simulation, null when there is none.
    SensorSimulation *getSimulation() const { return simulation; }

    Service::State getState();
    void setState(Service::State newState);
    int getError();
    void setGaTime(int ms);
    // The board side's half: it reports its result value and reads the GA test's duration.
    void setError(int value);
    int getGaTime();

private:
    XCCmdManager cmdManager;
    NonBlockingFifo<SensorData> sensorFifo;
    NonBlockingFifo<AlarmSharedData> alarmFifo;
    // Owned; only in the normal state of the simulated device.
    SensorSimulation *simulation = nullptr;
    QMutex mutex;
    Service::State state;
    int error = -1; // -1 = none
    int gaTime = -1; // ms, -1 = none
};

// The alarm records that arrived since the last call, oldest first; null when there are
// none or no sensor interface exists.
AlarmSharedData *fetchAlarmSharedData();
