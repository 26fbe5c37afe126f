/*
 * Each timer tick runs step(), which fetches a command, updates the status block through the
 * breath model and queues the results. The status, flow and CO2 blocks are members and keep their
 * contents from one cycle to the next; the last two are rebuilt only after a start command has
 * arrived. Flow values pass through a byte frame and the breath filter before they are queued, so
 * they carry the rounding and limits of that encoding.
 */
#include "sensorsimulation.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensordata.h"
#include "control/link/xccmdmanager.h"
#include "control/link/xccommandack.h"
#include "control/link/xcphase.h"
#include "datapool/datenpool.h"
#include "platform/compat.h"
#include "platform/iomanager.h"

#include <QtEndian>
#include <cstring>
#include <type_traits>

// The constructor clears this block with memset, which is defined only for trivially copyable
// types; adding a member such as a QString stops the build here.
static_assert(std::is_trivially_copyable<SyTavenData>::value, "the flow-sensor block is zeroed");
static_assert(std::is_trivially_copyable<XcMeasuredData>::value, "the CO2 block is zeroed");

namespace {

constexpr quint8 XC_AUX_VALUE = 20;
constexpr int GAS_TYPE_AIR = 1;
constexpr int GAS_TYPE_CONCENTRATOR = 2;
constexpr int AIR_O2 = 21;
constexpr int CONCENTRATOR_MAX_O2 = 93;

// The platform clock in ms, as the histories keep it.
qint32 clockMs()
{
    return global::ioManager ? qint32(global::ioManager->getElapsedMs()) : 0;
}

// Times and volumes travel as unsigned 16-bit words: out-of-range values saturate.
quint16 saturate16(int value)
{
    // 70000 becomes 65535 and -5 becomes 0; a bare cast would turn 70000 into 4464.
    return quint16(qBound(0, value, 65535));
}

} // namespace

// The queues and the command manager are held by reference and must outlive this object. The timer
// is already running when the constructor returns.
SensorSimulation::SensorSimulation(NonBlockingFifo<SensorData> &sensorFifo,
                                   NonBlockingFifo<AlarmSharedData> &alarmFifo,
                                   XCCmdManager &cmdManager)
    : sensorFifo(sensorFifo)
    , alarmFifo(alarmFifo)
    , cmdManager(cmdManager)
{
    status.phase = PHASE_STOPPED;
    std::memset(static_cast<void *>(&syTaven), 0, sizeof syTaven);
    std::memset(static_cast<void *>(&co2), 0, sizeof co2);

    if (!connect(&simTimer, &QTimer::timeout, this, &SensorSimulation::step,
                 Qt::DirectConnection)) {
        logging::assertionFailed(
            Q_FUNC_INFO, __LINE__,
            "connect(&simTimer, \"2\"\"timeout()\", this, \"1\"\"step()\", Qt::DirectConnection)");
    }
    // Every tick counts as 10 ms however late it comes, so the coarse default timer would distort
    // simulated times.
    simTimer.setTimerType(Qt::PreciseTimer);
    simTimer.start(CYCLE_MS);
}

SensorSimulation::~SensorSimulation()
{
    simTimer.stop();
    delete pendingAck;
}

// An injected reader takes precedence over the data pool; with neither, a default record keeps the
// cycle going.
XC_MODUL_DATA_BP SensorSimulation::readSettings() const
{
    if (settingsReader)
        return settingsReader();
    if (global::datenpool)
        return global::datenpool->getXcModulData();
    return XC_MODUL_DATA_BP();
}

void SensorSimulation::step()
{
    // Has to run first: the flow block below needs this cycle's phase, alarm flags, ambient
    // pressure and settings.
    calcXcData();
    if (ventilating) {
        buildFlowSensorData();
        buildCo2Data();
    }
    AlarmSharedData *alarmRecord = new AlarmSharedData(syTaven, co2, status);
    SensorData *sensorRecord = new SensorData(syTaven, co2, status, pendingAck);
    // The acknowledgement travels with the sensor record only. Clearing the pointer keeps the next
    // command and the destructor from deleting it here.
    pendingAck = nullptr;
    // Because of this reset the comparison in calcXcData means "not 0", so the same command in two
    // successive cycles is acknowledged twice.
    lastCommand = 0;
    alarmFifo.put(alarmRecord);
    sensorFifo.put(sensorRecord);
}

void SensorSimulation::calcXcData()
{
    quint8 command = 0;
    quint8 params[4] = {};
    cmdManager.getCommandToSend(command, params);

    if (command != lastCommand) {
        lastCommand = command;
        cmdManager.acknowledgeCommand(command);
        delete pendingAck;
        // Created before the switch, since the version request writes its answer into it.
        pendingAck = new XcCommandAck(command);
        VASSERT(pendingAck->checksumOk());
    }

    // The function check counts its cycles from the one after the command: 500 cycles of
    // phase 10, then phase 11 five seconds after the command.
    if (status.phase == PHASE_FUNCTION_CHECK && functionCheckCycles > 0
        && --functionCheckCycles == 0) {
        VLOG_INFO("funktionskontrolle done");
        status.phase = PHASE_STOPPED;
        status.xcErrorNumber = 0;
    }

    BreathSimulationModel *model = global::simulation;
    switch (command) {
    case XCCmdManager::CMD_IDLE:
        break;
    case XCCmdManager::CMD_STOP:
        // Ends all later cycles, but this one runs on, so its acknowledgement is still queued.
        // Only the constructor starts the timer.
        simTimer.stop();
        break;
    case XCCmdManager::CMD_START_VENTILATION:
        VLOG_INFO("starte Beatmung");
        if (model)
            model->setRunning(true);
        status.phase = PHASE_MANDATORY_INSPIRATION;
        ventilating = true;
        break;
    case XCCmdManager::CMD_START_FUNCTION_CHECK:
        VLOG_INFO("starte funktionskontrolle");
        if (model)
            model->setRunning(false);
        status.phase = PHASE_FUNCTION_CHECK;
        functionCheckCycles = FUNCTION_CHECK_CYCLES;
        break;
    case XCCmdManager::CMD_STOP_FUNCTION_CHECK:
        VLOG_INFO("stoppe funktionskontrolle");
        status.phase = PHASE_STOPPED;
        functionCheckCycles = 0;
        break;
    case XCCmdManager::CMD_VERSION_REQUEST:
        VLOG_INFO("simulating hard- and softwareversions");
        // Bytes 2 to 30 receive the values 1 to 29.
        for (int i = 2; pendingAck && i <= 30; ++i)
            pendingAck->bytes[i] = quint8(i - 1);
        break;
    default:
        VLOG_INFO("ignoring command %u", unsigned(command));
        break;
    }

    // Kept in a member because buildFlowSensorData later takes the breath rate from the same
    // record.
    settings = readSettings();
    if (model) {
        model->takeSettings(settings);
        model->cycle(status);
    }

    status.xcAuxValue = XC_AUX_VALUE;
    // A setting of 100 is reported as 21 with air and as 93 with the concentrator; with other gas
    // types it passes unchanged.
    int o2 = settings.o2;
    if (settings.gasType == GAS_TYPE_AIR)
        o2 = AIR_O2;
    else if (settings.gasType == GAS_TYPE_CONCENTRATOR)
        o2 = qMin(o2, CONCENTRATOR_MAX_O2);
    status.o2Concentration = quint8(o2);
    // Adding in unsigned arithmetic avoids signed overflow: 32767 is followed by -32768.
    status.cycleCount = qint16(quint16(status.cycleCount) + 1u);

    // Both flags last one cycle. Leaving inspiration for a phase that is no expiration either sets
    // neither.
    status.inspirationStart = false;
    status.expirationStart = false;
    const bool inspiration = isInspiration(status.phase);
    if (inspiration != lastStatusInspiration) {
        lastStatusInspiration = inspiration;
        if (inspiration)
            status.inspirationStart = true;
        else if (isExpiration(status.phase))
            status.expirationStart = true;
    }

    if (global::datenpool)
        global::datenpool->getPairList(DatenPool::PRESSURE_HISTORY)
            .append(clockMs(), qint32(status.pressure));
}

void SensorSimulation::encodeFrame(const SyTavenData &data,
                                   unsigned char (&frame)[FRAME_BUFFER_SIZE])
{
    // Bytes 12 to 14 are not written below, so they get their zeros here.
    std::memset(frame, 0, sizeof frame);
    frame[0] = FRAME_HEADER;
    // A flow of 1.5 becomes 192, sent as 00 C0. Without the bound, a flow of 256 would wrap to a
    // negative number.
    const int rawFlow = qBound(-32768, roundToInt(data.flow * 128.0f), 32767);
    qToBigEndian<qint16>(qint16(rawFlow), frame + 1);
    qToBigEndian<quint16>(saturate16(data.vte), frame + 3);
    qToBigEndian<quint16>(saturate16(data.vti), frame + 5);
    // 4.0 s becomes 4000, sent as 0F A0; times above 65.535 s are sent as 65535.
    qToBigEndian<quint16>(saturate16(roundToInt(data.te * 1000.0f)), frame + 7);
    qToBigEndian<quint16>(saturate16(roundToInt(data.ti * 1000.0f)), frame + 9);
    frame[11] = data.status;
}

void SensorSimulation::buildFlowSensorData()
{
    // Repeated in each cycle outside ventilation, so evaluation starts from an empty history once
    // breathing begins.
    if (!isVentilating(status.phase))
        filter.reset();

    if (global::simulation)
        global::simulation->fillSyTaven(syTaven);

    unsigned char frame[FRAME_BUFFER_SIZE];
    encodeFrame(syTaven, frame);

    SyTavenHelperData helper;
    helper.apnoea = (status.alarmFlags & FLAG_APNOEA) != 0;
    helper.ambientPressure = float(status.ambientPressure);
    helper.af = settings.freq;
    // The offset skips the header byte, which is not part of the sensor data.
    syTaven = filter.filter(SyTavenData(frame + 1), helper);

    // Derived from the flow record's own bit and remembered apart from the status block's phase,
    // so the two pairs of flags are independent.
    syTaven.expirationStart = false;
    syTaven.inspirationStart = false;
    const bool inspiration = (syTaven.status & SyTavenData::STATUS_INSPIRATION) != 0;
    if (inspiration != lastFlowInspiration) {
        lastFlowInspiration = inspiration;
        if (inspiration)
            syTaven.inspirationStart = true;
        else
            syTaven.expirationStart = true;
    }

    if (global::datenpool) {
        // The history takes 32-bit integers, so the float's bit pattern is stored, not a rounded
        // flow: 1.0 is kept as 1065353216. Readers must copy the bits back into a float.
        qint32 flowBits;
        static_assert(sizeof flowBits == sizeof syTaven.flow, "the flow is kept as its bits");
        std::memcpy(&flowBits, &syTaven.flow, sizeof flowBits);
        global::datenpool->getPairList(DatenPool::FLOW_HISTORY).append(clockMs(), flowBits);
    }
}

void SensorSimulation::buildCo2Data()
{
    // The reserved field serves as the warm-up counter: the first 12 calls raise it from 0 to 12,
    // and the 13th is the first to fetch CO2 values.
    if (co2.reserved >= CO2_WARM_UP_CYCLES) {
        if (global::simulation)
            global::simulation->fillCo2(co2);
    } else {
        ++co2.reserved;
    }
}
