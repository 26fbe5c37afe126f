/*
 * Reduces the record chains queued by the sensor side to one set of current values per batch and
 * runs the command handshake with the board. startXC() creates the sensor object and requests the
 * version; fetchNewData() then takes each chain, averages or picks its values and deletes it.
 * Acknowledgements arrive inside those same records, so waiting for one means fetching data
 * meanwhile. One command at a time is outstanding, held in waitForCmdAcknowledge.
 */
#include "datenreduzieren.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccommandack.h"
#include "datapool/datenpool.h"
#include "platform/compat.h"
#include "platform/iomanager.h"

namespace {

constexpr int WAIT_ROUND_MS = 10;

} // namespace

// The result turns negative when vte exceeds vti: vti 500 with vte 450 gives 10, with vte 550 it
// gives -10.
int leakPercentOf(int vti, int vte)
{
    if (vti == 0)
        return 0;
    return roundToInt(float(vti - vte) * 100.0f / float(vti));
}

void DatenReduzieren::LeakStatistics::clear()
{
    percentages.clear();
    vte = 0;
    vti = 0;
    leakPercent = 0;
}

void DatenReduzieren::LeakStatistics::update()
{
    // Zero is also what clear() leaves behind, so a breath with only one of its volumes noted adds
    // nothing.
    if (vte == 0 || vti == 0)
        return;
    percentages.push_back(leakPercentOf(vti, vte));
    int sum = 0;
    for (int percent : percentages)
        sum += percent;
    leakPercent = roundToInt(float(sum) / float(percentages.size()));
    if (percentages.size() > size_t(MAX_BREATHS))
        percentages.pop_front();
}

DatenReduzieren::DatenReduzieren()
{
    phase = PHASE_UNKNOWN;
    faultNumbers.clear();
    leakStatistics.clear();
    pressureContainer.reset();
    versionKnown = false;
    init();
}

DatenReduzieren::~DatenReduzieren()
{
    // Cleared first so that stopXC() does not log an outstanding command during teardown.
    waitForCmdAcknowledge = 0;
    stopXC(false);
}

void DatenReduzieren::init()
{
    dataReceived = false;
    waitForCmdAcknowledge = 0;
    lastFaultNumber = 0;
    versionBytes.fill(0);
    setNoCo2();
    pressure = 0.0f;
    flow = 0.0f;
    vte = -1;
    vti = -1;
    af = -1.0f;
    mve = -1.0f;
    ventilationSeen = false;
    pressurePhase = false;
    o2Concentration = 0;
    breathHalf = 0;
    // Old records of a previous link are dropped.
    fetchNewData();
}

void DatenReduzieren::startXC()
{
    if (!VASSERT(global::ioManager))
        return;
    if (global::ioManager->getSensors()) {
        VLOG(LOG_LEVEL_FATAL, "thread already running, will not start it again");
        fatalError();
        return;
    }
    dataReceived = false;
    leakStatistics.clear();
    pressureContainer.reset();
    ventilationSeen = false;
    versionKnown = false;
    using SI = SensorInterface;
    // The sensor object must exist before the version request, because sendCommand() looks it up
    // and treats a missing one as fatal.
    VASSERT(global::ioManager->createSensors(SI::Service::OFF));
    if (!readPool().simulationFlag)
        sendCommand(XCCmdManager::CMD_VERSION_REQUEST, 1, 1, 1, 1);
}

// With keepSensors the sensor object and an outstanding command both stay; otherwise the object is
// deleted and the wait ends with it, since its queue held the only way for the answer to arrive.
void DatenReduzieren::stopXC(bool keepSensors)
{
    SensorInterface *sensors = currentSensors();
    if (!sensors)
        return;
    sensors->stop(keepSensors);
    if (!keepSensors) {
        global::ioManager->deleteSensors();
        if (waitForCmdAcknowledge)
            VLOG_ERROR("there is an outstanding command");
        waitForCmdAcknowledge = 0;
    }
}

void DatenReduzieren::sendCommand(quint8 command, quint8 param1, quint8 param2, quint8 param3,
                                  quint8 param4)
{
    // A pending command gets up to 20 rounds of 10 ms, 200 ms in all, to be acknowledged before a
    // second one counts as fatal.
    if (waitForCmdAcknowledge && !waitForAcknowledge(SEND_WAIT_ROUNDS)) {
        VLOG(LOG_LEVEL_FATAL,
             "can't send a second command when the acknowledge for the first one is outstanding "
             "(%d)",
             int(command));
        fatalError();
        return;
    }
    SensorInterface *sensors = currentSensors();
    if (!sensors) {
        VLOG(LOG_LEVEL_FATAL, "can't send a command because thread not running");
        fatalError();
        return;
    }
    waitForCmdAcknowledge = command;
    sensors->getCmdManager().addCommand(command, param1, param2, param3, param4);
}

bool DatenReduzieren::waitForAcknowledge(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        if (!waitForCmdAcknowledge)
            return true;
        if (sleepHandler)
            sleepHandler(WAIT_ROUND_MS);
        else
            corvana::usleep(unsigned(WAIT_ROUND_MS) * 1000u);
        // The acknowledgement travels in the sensor records, so the wait depends on this fetch to
        // clear the flag.
        fetchNewData();
    }
    // An acknowledgement fetched in the last round counts too.
    return !waitForCmdAcknowledge;
}

int DatenReduzieren::startCO2Pump()
{
    SensorInterface *sensors = currentSensors();
    return sensors ? sensors->startCO2Pump() : 0;
}

void DatenReduzieren::stopCO2Pump()
{
    if (SensorInterface *sensors = currentSensors())
        sensors->stopCO2Pump();
}

OverallVersion DatenReduzieren::getOverallVersion()
{
    const bool simulation = readPool().simulationFlag;
    if (!versionKnown) {
        // A pending version request gets up to 150 rounds, 1.5 s, to be answered. Without an
        // answer the real device reports a default OverallVersion, while the simulated one goes on
        // with what versionBytes holds.
        if (waitForCmdAcknowledge == XCCmdManager::CMD_VERSION_REQUEST && !simulation
            && currentSensors())
            waitForAcknowledge(VERSION_WAIT_ROUNDS);
        if (!versionKnown && !simulation)
            return OverallVersion();
    }
    // High byte first: bytes 1 and 44 give 1 * 256 + 44 = 300.
    const int revision = versionBytes[5] * 256 + versionBytes[6];
    return OverallVersion::getOverallVersion(QString::number(revision), simulation);
}

int DatenReduzieren::getExpirationProgress()
{
    if (expirationCount == 0)
        return 0;
    const PoolValues pool = readPool();
    if (pool.freq <= 0)
        return 100;
    // Expected expiration time in ms; none left (Te <= 0) counts as over.
    const int te = 60000 / pool.freq - pool.ti;
    if (te <= 0)
        return 100;
    // Each counted record stands for 10 ms, so this is count * 10 * 100 / te. With freq 12 and ti
    // 1700, te is 5000 - 1700 = 3300 and 165 records give 50. The result is not capped and passes
    // 100 when the expiration outlasts te.
    return expirationCount * 1000 / te;
}

int DatenReduzieren::countFaultNumbers(const std::vector<int> &numbers) const
{
    int count = 0;
    for (int number : numbers) {
        for (int seen : faultNumbers) {
            if (seen == number) {
                ++count;
                // A number counts once however often it was recorded, but one repeated in the
                // argument counts each time.
                break;
            }
        }
    }
    return count;
}

void DatenReduzieren::clearFaultNumbers()
{
    lastFaultNumber = 0;
    faultNumbers.clear();
}

bool DatenReduzieren::fetchNewData()
{
    SensorInterface *sensors = currentSensors();
    if (!sensors)
        return false;
    // From here the chain belongs to this method, which must delete its head on the way out.
    SensorData *chain = sensors->getSensorFifo().takeAll();
    if (!chain)
        return false;

    float co2PercentSum = 0.0f;
    float co2mmHgSum = 0.0f;
    float co2kPaSum = 0.0f;
    int co2Count = 0;
    float pressureSum = 0.0f;
    int recordCount = 0;
    float flowSum = 0.0f;
    int flowCount = 0;
    bool triggerSeen = false;
    dataReceived = true;

    const SensorData *last = chain;
    for (SensorData *data = chain; data; data = data->next) {
        last = data;

        if (data->co2.valid) {
            co2PercentSum += data->co2.co2Percent;
            co2mmHgSum += data->co2.co2mmHg;
            co2kPaSum += data->co2.co2kPa;
            ++co2Count;
            co2iPercent = data->co2.co2iPercent;
            co2immHg = data->co2.co2immHg;
            co2ikPa = data->co2.co2ikPa;
            etco2Percent = data->co2.etco2Percent;
            etco2mmHg = data->co2.etco2mmHg;
            etco2kPa = data->co2.etco2kPa;
        }

        pressureSum += data->pressure;
        pressureContainer.add(int(data->pressure * 100.0f));
        ++recordCount;

        const SyTavenData &sensor = data->syTaven;
        if (sensor.valid) {
            flowSum += sensor.flow;
            ++flowCount;
            vte = sensor.vte;
            vti = sensor.vti;
            af = sensor.af;
            mve = sensor.mve;
            // A leak value pairs the vti noted at an expiration start with the vte noted at the
            // following inspiration start, so update() runs only there, after both are in place.
            if (sensor.expirationStart) {
                breathHalf = 0;
                leakStatistics.noteVti(sensor.vti);
            }
            if (sensor.inspirationStart) {
                breathHalf = 1;
                leakStatistics.noteVte(sensor.vte);
                leakStatistics.update();
            }
        } else {
            // One invalid record discards all leak percentages gathered so far, together with a
            // half-noted breath.
            leakStatistics.clear();
        }

        if (data->inspirationStart) {
            pressurePhase = true;
            pressureContainer.endBreath();
        }
        if (data->expirationStart) {
            pressurePhase = false;
            pressureContainer.markExpiration();
        }

        VASSERT(data->xcDataPruef == 0);

        if (data->cmdAck) {
            VASSERT(waitForCmdAcknowledge);
            waitForCmdAcknowledge = 0;
            if (data->cmdAck->command() == XCCmdManager::CMD_VERSION_REQUEST) {
                for (int i = 0; i < VERSION_BYTE_COUNT; ++i)
                    versionBytes[size_t(i)] = data->cmdAck->bytes[XcCommandAck::ANSWER_OFFSET + i];
                versionKnown = true;
            }
        }

        const int fault = data->xcErrorNumber;
        // Only changes are recorded: the sequence 5, 5, 0, 5 appends 5 twice, as the 0 in between
        // resets the comparison. Once the list is full, new numbers only update lastFaultNumber.
        if (fault != 0 && fault != lastFaultNumber
            && faultNumbers.size() < size_t(MAX_FAULT_NUMBERS))
            faultNumbers.push_back(fault);
        lastFaultNumber = fault;

        // Compares with the previous record's phase, so it must run before phase is overwritten
        // below.
        if (!isVentilating(phase) && isVentilating(data->phase))
            ventilationSeen = true;
        phase = data->phase;
        if (isInspiration(phase))
            expirationCount = 0;
        else if (isExpiration(phase))
            ++expirationCount;
        if (isPatientTrigger(phase))
            triggerSeen = true;
    }

    // Works per batch, not per record: the first batch with a patient trigger gives 1, those with
    // a trigger directly after it give -1, and a batch without one returns to 0.
    if (!triggerSeen)
        triggerMarker = 0;
    else
        triggerMarker = triggerMarker != 0 ? -1 : 1;

    // Until ventilation has started, whatever the loop gathered for leak and pressure is thrown
    // away again.
    if (!ventilationSeen) {
        leakStatistics.clear();
        pressureContainer.reset();
    }

    // Means over no valid record keep their "no value" instead of 0 / 0.
    if (co2Count == 0) {
        setNoCo2();
    } else {
        co2Percent = co2PercentSum / float(co2Count);
        co2mmHg = co2mmHgSum / float(co2Count);
        co2kPa = co2kPaSum / float(co2Count);
    }
    if (flowCount == 0) {
        vte = -1;
        vti = -1;
        af = -1.0f;
        mve = -1.0f;
        flow = 0.0f;
    } else {
        flow = flowSum / float(flowCount);
    }
    // The early return on an empty chain keeps recordCount at 1 or more here.
    pressure = pressureSum / float(recordCount);
    o2Concentration = last->o2Concentration;

    // last points into the chain, so the delete must follow its final use.
    delete chain;
    return true;
}

DatenReduzieren::PoolValues DatenReduzieren::readPool() const
{
    if (poolReader)
        return poolReader();
    PoolValues values;
    const DatenPool *pool = global::datenpool;
    if (!pool)
        return values;
    values.simulationFlag = pool->saveXmlToo;
    if (const IntegerEinstellParameter *freq = pool->getEPByID(EinstellParameterSet::FREQ))
        values.freq = freq->value();
    if (const IntegerEinstellParameter *ti = pool->getEPByID(EinstellParameterSet::TI))
        values.ti = ti->value();
    return values;
}

SensorInterface *DatenReduzieren::currentSensors()
{
    return global::ioManager ? global::ioManager->getSensors() : nullptr;
}

void DatenReduzieren::setNoCo2()
{
    co2Percent = NO_CO2_PERCENT;
    co2mmHg = NO_CO2_MMHG;
    co2kPa = NO_CO2_KPA;
    co2iPercent = NO_CO2_PERCENT;
    co2immHg = NO_CO2_MMHG;
    co2ikPa = NO_CO2_KPA;
    etco2Percent = NO_CO2_PERCENT;
    etco2mmHg = NO_CO2_MMHG;
    etco2kPa = NO_CO2_KPA;
}
