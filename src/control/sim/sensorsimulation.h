#pragma once

#include "control/link/nonblockingfifo.h"
#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcstatusdata.h"
#include "control/sim/breathsimulationmodel.h"
#include "control/sim/sytavenfilter.h"
#include "datapool/xc_modul_data_bp.h"

#include <QObject>
#include <QTimer>
#include <functional>

class AlarmSharedData;
class SensorData;
class XCCmdManager;
class XcCommandAck;

// Stands in for the XC controller board and its sensors: every 10 ms it answers the pending
// command, advances the breath model and puts one sensor record and one alarm record into
// the sensor interface's queues.
class SensorSimulation : public QObject
{
    Q_OBJECT

public:
    static constexpr int CYCLE_MS = 10;
    static constexpr int FUNCTION_CHECK_CYCLES = 500;
    // The CO2 block stays invalid for this many cycles after ventilation started.
    static constexpr quint32 CO2_WARM_UP_CYCLES = 12;
    // Header byte, the 13 bytes of the flow-sensor frame and a trailing zero.
    static constexpr int FRAME_BUFFER_SIZE = 15;
    static constexpr quint8 FRAME_HEADER = 0xAA;

    using SettingsReader = std::function<XC_MODUL_DATA_BP()>;

    SensorSimulation(NonBlockingFifo<SensorData> &sensorFifo,
                     NonBlockingFifo<AlarmSharedData> &alarmFifo, XCCmdManager &cmdManager);
    ~SensorSimulation() override;

    // Replaces the data pool as the source of the settings record.
    void setSettingsReader(SettingsReader reader) { settingsReader = std::move(reader); }
    bool isTimerActive() const { return simTimer.isActive(); }

    // Header byte 0xAA, then the frame: flow x 128, vte, vti, te and ti in ms (16 bits each,
    // high byte first, saturating), the status byte and two zero bytes.
    static void encodeFrame(const SyTavenData &data, unsigned char (&frame)[FRAME_BUFFER_SIZE]);

public slots:
    void step();

private:
    void calcXcData();
    void buildFlowSensorData();
    void buildCo2Data();
    XC_MODUL_DATA_BP readSettings() const;

    NonBlockingFifo<SensorData> &sensorFifo;
    NonBlockingFifo<AlarmSharedData> &alarmFifo;
    QTimer simTimer;
    XCCmdManager &cmdManager;
    XcStatusData status;
    SyTavenData syTaven;
    SyTavenFilter filter;
    XcMeasuredData co2;
    qint32 functionCheckCycles = 0;
    XcCommandAck *pendingAck = nullptr;
    quint8 lastCommand = 0;
    bool lastStatusInspiration = false;
    bool lastFlowInspiration = false;
    bool ventilating = false;

    XC_MODUL_DATA_BP settings;
    SettingsReader settingsReader;
};
