/*
 * Runs the service-mode work on the XC controller: commands with their acknowledgement, restarts,
 * the calibration memory, averaged sensor values and the self-test, GA and bleed-time tests.
 * Commands and measurements share the record queue of the current SensorInterface; sendCommand
 * clears it and getAverageSensors drains it, so each discards records the other might wait for.
 * resetXC and stopRegulation replace that interface, and handlers run by processEvents may do so
 * too, so a pointer to it must be fetched again afterwards. The tests restart the controller in
 * the state they need, poll the new interface and then wait for SERVICE_RUNNING or return.
 */
#include "cxcutils.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccommandack.h"
#include "control/link/xctestdata.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/ventilationtiming.h"
#include "platform/compat.h"
#include "platform/iomanager.h"
#include "servicemode/valvehandler.h"
#include "servicemode/xcbaseutils.h"

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// 1 while the self-test, the bleed-time test or the writes of a calibration run, and 0 after them.
// Both test loops stop when they find -1 here.
int CXCUtils::busyFlag = 0;
// The result of the last averaging. A call without a running service state fills it with -1, while
// a call that times out leaves the older values.
float CXCUtils::averagedSensors[CXCUtils::SENSOR_CHANNELS] = {};

namespace {

using Set = EinstellParameterSet;

constexpr const char *XC_SERIAL_PORT = "/dev/ttySA0";
constexpr int XC_SERIAL_BAUD = 460800;

// sendCommand: the first wait, then passes over the sensor queue.
constexpr int ACK_FIRST_WAIT_MS = 50;
// With an empty queue a command fails after about 50 + 30 * 10 = 350 ms. A pass that finds an
// unrelated record does not sleep, so a busy queue uses up the passes sooner.
constexpr int ACK_PASSES = 30;
constexpr int ACK_EMPTY_WAIT_MS = 10;
constexpr int BOOTSTRAP_RETRY_WAIT_MS = 50;
constexpr int BOOT_LOADER_WAIT_MS = 50;
constexpr int STATE_CHECKS = 20;
constexpr int STATE_CHECK_WAIT_MS = 100;
constexpr int AVERAGE_WAIT_MS = 10;
constexpr int STOP_WAIT_MS = 100;

constexpr int SELFTEST_PASSES = 150;
constexpr int SELFTEST_WAIT_MS = 100;
constexpr int SELFTEST_RUNNING_WAIT_MS = 50;
constexpr int GA_WAIT_MS = 20;
constexpr int GA_EXTRA_PASSES = 5;
constexpr int BLEED_WAIT_MS = 20;
// Bleed times of the first cycles are not counted for the maximum.
constexpr int BLEED_FIRST_COUNTED_CYCLE = 4;
constexpr int CALIBRATION_SAMPLES = 20;
constexpr int COMPARED_WORDS_FIRST = 1;
constexpr int COMPARED_WORDS_LAST = 15;

// The bleed-time test's settings besides VT, which it keeps.
constexpr int BLEED_PATIENT = 0;
constexpr int BLEED_NIV = 0;
constexpr int BLEED_MODE = 6; // PCV
constexpr int BLEED_PMAX = 20;
constexpr int BLEED_PINSP = 20;
constexpr int BLEED_PEEP = 0;
constexpr unsigned BLEED_FREQ = 20;
constexpr float BLEED_IE_RATIO = 0.5f;
constexpr int BLEED_O2 = 100;

CXCUtils::SleepHandler &sleepHandler()
{
    static CXCUtils::SleepHandler handler;
    return handler;
}

SensorInterface *currentSensors()
{
    return global::ioManager ? global::ioManager->getSensors() : nullptr;
}

// The production-offset word and the gain (offset counts per unit of the channel) of a
// calibratable sensor.
struct Calibration
{
    int sensor;
    // The word of the production offset; the user offset of the same sensor lies
    // USER_OFFSET_DISTANCE words higher.
    int word;
    float gain;
};

constexpr Calibration CALIBRATIONS[] = {
    {0, 2, 0.0257130228f}, {1, 4, 0.0061249123f}, {2, 3, 0.036529582f},
    {5, 7, 0.244125724f},  {9, 8, 0.855383217f},
};

const Calibration *calibrationOf(int sensor)
{
    for (const Calibration &c : CALIBRATIONS) {
        if (c.sensor == sensor)
            return &c;
    }
    return nullptr;
}

// Commits a change of the calibration memory: 0x55 with 0, then with 1. Both are sent.
bool commitEeprom()
{
    const bool first = CXCUtils::sendCommand(CXCUtils::CMD_EEPROM_COMMIT, 0);
    const bool second = CXCUtils::sendCommand(CXCUtils::CMD_EEPROM_COMMIT, 1);
    return first && second;
}

// Sums of the channels over the records taken; "last" channels come from the newest.
class SensorAverager
{
public:
    SensorAverager() { std::fill(std::begin(sums), std::end(sums), 0.0f); }

    void add(const SensorData &record)
    {
        ++count;
        if (const XcTestData *t = record.xcDataPruef) {
            // Raw values are scaled to the unit of the channel as they are summed: a raw patient
            // pressure of 1234 adds 12.34.
            sums[CXCUtils::CH_PATIENT_PRESSURE] += float(t->patientPressure()) / 100.0f;
            sums[CXCUtils::CH_PEEP_PRESSURE] += float(t->peepPressure()) / 100.0f;
            sums[CXCUtils::CH_DEVICE_PRESSURE] += float(t->devicePressure()) / 100.0f;
            sums[CXCUtils::CH_INPUT_PRESSURE] += float(t->inputPressure());
            sums[CXCUtils::CH_VALVE_PRESSURE] += float(t->valvePressure());
            sums[CXCUtils::CH_ATMOSPHERIC_PRESSURE] += float(t->atmosphericPressure());
            sums[CXCUtils::CH_BYPASS_CURRENT] += float(t->bypassCurrent()) / 10.0f;
            sums[CXCUtils::CH_INJECTOR_CURRENT] += float(t->injectorCurrent()) / 10.0f;
            sums[CXCUtils::CH_MOLAR_MASS] += float(t->molarMass()) / 1000.0f;
            sums[CXCUtils::CH_DEVICE_TEMPERATURE] += float(t->deviceTemperature());
            sums[CXCUtils::CH_GAS_TEMPERATURE] += float(t->gasTemperature()) / 10.0f;
            sums[CXCUtils::CH_GAS_TEMPERATURE_2] += float(t->gasTemperature2()) / 10.0f;
            sums[CXCUtils::CH_O2_CONCENTRATION] += float(t->o2Concentration());
            sums[CXCUtils::CH_INTERNAL_FLOW] += float(t->internalFlow()) / 10.0f;
            // The supply channels have to stay consecutive and in rail order from CH_SUPPLY_3V3
            // on, since the rail number is added to it.
            for (int rail = 0; rail < XcTestData::SUPPLY_RAILS; ++rail)
                sums[CXCUtils::CH_SUPPLY_3V3 + rail] += float(t->supplyVoltage(rail)) / 1000.0f;
            // The last status code other than 0 is kept, so an error in an earlier record survives
            // a newest record that reports 0.
            if (t->statusCode() != 0)
                errorNumber = t->statusCode();
        }
        // Once one record's flow block is not valid the flow mean is not a number.
        sums[CXCUtils::CH_FLOW]
            += record.syTaven.valid ? record.syTaven.flow : std::numeric_limits<float>::quiet_NaN();
        // Divided by all records, the valid ones only summed.
        if (record.co2.valid) {
            sums[CXCUtils::CH_CO2] += record.co2.co2Percent;
            sums[CXCUtils::CH_CO2_PRESSURE] += float(record.co2.co2Pressure);
        }
    }

    // Every channel into out (SENSOR_CHANNELS floats); newest is the last record added.
    void finish(const SensorData &newest, float *out) const
    {
        // At least one record must have been added, or this divides by 0. The loop has to come
        // first: it also writes the channels that are taken from the newest record below, and
        // would overwrite them if it ran later.
        for (int channel = 0; channel < CXCUtils::SENSOR_CHANNELS; ++channel)
            out[channel] = sums[channel] / float(count);

        const SyTavenData &flow = newest.syTaven;
        out[CXCUtils::CH_VTE] = float(flow.vte);
        out[CXCUtils::CH_VTI] = float(flow.vti);
        out[CXCUtils::CH_TE] = flow.te;
        out[CXCUtils::CH_TI] = flow.ti;
        out[CXCUtils::CH_MVE] = flow.mve;
        out[CXCUtils::CH_AF] = flow.af;
        out[CXCUtils::CH_FLOW_VALID] = flow.valid ? 1.0f : 0.0f;
        out[CXCUtils::CH_ETCO2] = newest.co2.etco2Percent;
        out[CXCUtils::CH_ERROR_NUMBER] = float(errorNumber);
        out[CXCUtils::CH_PACKET_COUNTER]
            = newest.xcDataPruef ? float(newest.xcDataPruef->packetCounter()) : 0.0f;
        out[CXCUtils::CH_FLOW_EXTRA] = float(flow.extra);
        // The mask keeps the upper three bits in their place: 0xB5 becomes 0xA0, which is 160.
        out[CXCUtils::CH_FLOW_STATUS] = float(flow.status & 0xE0);
        out[CXCUtils::CH_CO2_AUX1] = float(newest.co2.co2Aux1);
        out[CXCUtils::CH_CO2_AUX2] = float(newest.co2.co2Aux2);
        // The newest record decides: if its CO2 block is not valid both channels are -1, even when
        // earlier records had valid values.
        if (!newest.co2.valid) {
            out[CXCUtils::CH_CO2] = -1.0f;
            out[CXCUtils::CH_CO2_PRESSURE] = -1.0f;
        }
    }

    int records() const { return count; }

private:
    float sums[CXCUtils::SENSOR_CHANNELS];
    int count = 0;
    int errorNumber = 0;
};

// Gives 0 when there is no data pool or no such parameter, which a caller cannot tell from a
// stored 0.
int parameterValue(int id)
{
    IntegerEinstellParameter *p = global::datenpool ? global::datenpool->getEPByID(id) : nullptr;
    return p ? p->value() : 0;
}

void setParameterValue(int id, int value)
{
    if (IntegerEinstellParameter *p
        = global::datenpool ? global::datenpool->getEPByID(id) : nullptr) {
        p->setValue(value);
    }
}

// The upper 16 bits of a value, as a signed number.
int upperHalf(int value)
{
    // The shift is done unsigned and the sign taken from the 16-bit result: -131077 is 0xFFFDFFFB,
    // its upper half 0xFFFD, and the result -3.
    return int(qint16(quint16(quint32(value) >> 16)));
}

} // namespace

void CXCUtils::setSleepHandler(SleepHandler handler)
{
    sleepHandler() = std::move(handler);
}

void CXCUtils::sleepMs(int ms)
{
    // A negative value must not get further: converted to unsigned it would become a very long
    // sleep.
    if (ms <= 0)
        return;
    // An empty handler means the real sleep, so setting an empty one brings that back.
    if (sleepHandler())
        sleepHandler()(ms);
    else
        corvana::usleep(unsigned(ms) * 1000u);
}

// Sends one command with arg as four parameter bytes, highest first, and waits for its
// acknowledgement. If reply is given it receives n bytes of the answer; when the result is false
// it is left as it was. Records that were queued before the acknowledgement are lost to other
// readers.
bool CXCUtils::sendCommand(int cmd, unsigned arg, unsigned char *reply, int n)
{
    SensorInterface *sensors = currentSensors();
    if (!sensors)
        return false;

    // Only answers to this command are to be seen.
    sensors->getSensorFifo().clear();
    if (!sensors->getCmdManager().addCommand(quint8(cmd), quint8(arg >> 24), quint8(arg >> 16),
                                             quint8(arg >> 8), quint8(arg)))
        return false;

    // No events are processed while waiting, so the interface stays as it is.
    sleepMs(ACK_FIRST_WAIT_MS);
    SensorData *answer = nullptr;
    for (int pass = 0; pass < ACK_PASSES; ++pass) {
        SensorData *record = sensors->getSensorFifo().get();
        if (!record) {
            sleepMs(ACK_EMPTY_WAIT_MS);
            continue;
        }
        // The first acknowledgement ends the search, even one for another command; the check below
        // then makes the call fail.
        if (record->cmdAck) {
            answer = record;
            break;
        }
        delete record;
    }
    if (!answer) {
        VLOG_ERROR("XC did not ack command");
        return false;
    }

    const XcCommandAck &ack = *answer->cmdAck;
    bool ok = true;
    if (ack.command() != quint8(cmd)) {
        VLOG_ERROR("xc acked wrong command %d, expected: %d!", int(ack.command()), cmd);
        ok = false;
    } else if (reply) {
        const int room = XcCommandAck::SIZE - XcCommandAck::ANSWER_OFFSET;
        VASSERT(n <= room);
        // At most room bytes are copied, even if the assertion lets an n that is too large go on;
        // the rest of reply then keeps its old content.
        for (int i = 0; i < std::min(n, room); ++i)
            reply[i] = ack.bytes[XcCommandAck::ANSWER_OFFSET + i];
    }
    // ack refers into this record, so it can be deleted only after the copy.
    delete answer;
    return ok;
}

// Restarts the controller through its boot loader and creates a new interface in the given state.
// The old interface is taken down before the serial port is opened here, and the new one is
// created after the port is closed again. If the port cannot be opened, no new interface is
// created, so callers have to check for one. The function does not wait for the state to be
// reached.
void CXCUtils::resetXC(SensorService::State state)
{
    if (currentSensors()) {
        VLOG_INFO("sending bootstrap command to xc");
        if (!sendCommand(CMD_BOOTSTRAP, 0)) {
            sleepMs(BOOTSTRAP_RETRY_WAIT_MS);
            if (!sendCommand(CMD_BOOTSTRAP, 0)) {
                // The controller may be in its boot loader already.
                VLOG(LOG_LEVEL_FATAL, "Could not send bootstrap command, continuing anyway");
                fatalError();
            }
        }
    } else {
        VLOG_INFO("xc offline, assuming running Basissoftware");
    }

    stopSensors();

    const int fd = openXcSerialPort();
    if (fd < 0) {
        VLOG_ERROR("Could not open com port.");
        return;
    }
    sleepMs(BOOT_LOADER_WAIT_MS);
    // A failed connect or run is only logged: the port still has to be closed and the interface
    // created again.
    if (!XCBaseutils::sendCommand(fd, XCBaseutils::XC_CONNECT))
        VLOG_ERROR("XC_CONNECT failed.");
    if (!XCBaseutils::sendCommand(fd, XCBaseutils::XC_RUN))
        VLOG_ERROR("XC_RUN failed.");
    // ioManager is not null here, because openXcSerialPort returns -1 without one.
    global::ioManager->closeFd(fd);
    global::ioManager->createSensors(state);
}

SensorInterface *CXCUtils::getSensorsInState(int state)
{
    SensorInterface *sensors = currentSensors();
    return sensors && int(sensors->getState()) == state ? sensors : nullptr;
}

// Checks 20 times with 100 ms between the checks and none after the last, so it gives up after
// about 1.9 seconds. It processes no events meanwhile.
bool CXCUtils::waitForState(int state)
{
    for (int check = 0; check < STATE_CHECKS; ++check) {
        if (getSensorsInState(state))
            return true;
        if (check + 1 < STATE_CHECKS)
            sleepMs(STATE_CHECK_WAIT_MS);
    }
    return false;
}

// Returns the word as 0 to 65535, or -1 if the command failed, so a negative result can only mean
// an error. The first answer byte is the high one: 1 and 144 give 400.
int CXCUtils::readEeprom(int word)
{
    unsigned char answer[4] = {};
    if (!sendCommand(CMD_EEPROM_READ, unsigned(word), answer, 4)) {
        VLOG_ERROR("read failed");
        return -1;
    }
    return answer[0] * 256 + answer[1];
}

bool CXCUtils::writeEeprom(int word, int value, bool verify)
{
    // One byte a command: the data byte in the second, the byte address in the last two
    // parameter bytes; the low byte lies at the lower address.
    const unsigned address = 2u * unsigned(word);
    // Writing 400 (0x0190) to word 6 sends 0x0090000C for the low byte at address 12, then
    // 0x0001000D for the high byte at address 13.
    if (!sendCommand(CMD_EEPROM_WRITE, (unsigned(value) & 0xFFu) << 16 | address))
        return false;
    const bool ok
        = sendCommand(CMD_EEPROM_WRITE, (unsigned(value) >> 8 & 0xFFu) << 16 | (address + 1));
    // Only 16 bits are stored, so a value above 65535 fails here: 65536 is written as 0 and read
    // back as 0.
    if (verify && readEeprom(word) != value) {
        VLOG_ERROR("verify failed");
        return false;
    }
    return ok;
}

bool CXCUtils::resetEeprom()
{
    bool ok = true;
    for (int word = 0; word < EEPROM_WORDS; ++word) {
        // The write stands to the left of &&, so one failed word does not stop the others from
        // being cleared.
        ok = writeEeprom(word, 0, true) && ok;
        // A verified write takes three commands, each with a first wait of 50 ms. As sendCommand
        // processes no events, the user interface gets its turn here, once per word.
        QCoreApplication::processEvents();
    }
    // The factory contents of the words that are not 0.
    static constexpr std::pair<int, int> FACTORY_WORDS[] = {{6, 400}, {5, 413}, {14, 0}, {13, 0}};
    for (const auto &[word, value] : FACTORY_WORDS)
        ok = writeEeprom(word, value, true) && ok;
    // The commit comes first in the expression, so it is sent even after a failed write.
    return commitEeprom() && ok;
}

// A negative date only reads: the stored word comes back, or -1 if the read failed. Otherwise the
// new date is written and committed, and the old one is returned if every step succeeded. If only
// the first read fails, the result is -1 although the new date has been stored.
int CXCUtils::setProductionDate(int date)
{
    const int old = readEeprom(WORD_PRODUCTION_DATE);
    VLOG_INFO("date is %d olddate %x", date, old);
    if (date < 0)
        return old;
    const bool written = writeEeprom(WORD_PRODUCTION_DATE, date, true);
    const bool committed = commitEeprom();
    return written && committed && old >= 0 ? old : -1;
}

// Works out the offset that brings the averaged channel to the actual value, stores it, commits it
// and then checks the memory. Each failure before the first write leaves the memory unchanged.
// With resetUserOffset the result goes into the production word and the user word becomes 0;
// without it only the user word changes.
bool CXCUtils::calibrateSensor(int sensor, int actual, bool resetUserOffset)
{
    // Nothing can be calibrated while the controller is not ready: that is a failure.
    SensorInterface *sensors = getSensorsInState(SensorService::SERVICE_RUNNING);
    if (!sensors)
        return false;
    // The CO2 sensor is left to the interface: actual and resetUserOffset are not used, and no
    // word is read or written here.
    if (sensor == SENSOR_CO2)
        return sensors->executeCO2Command();

    const Calibration *calibration = calibrationOf(sensor);
    if (!calibration) {
        VLOG_ERROR("wrong sensor!");
        return false;
    }
    const int productionWord = calibration->word;
    const int userWord = productionWord + USER_OFFSET_DISTANCE;

    // Index = word number; the user-offset word may lie above the compared range.
    int kept[COMPARED_WORDS_LAST + USER_OFFSET_DISTANCE + 2] = {};
    bool readOk = true;
    for (int word = COMPARED_WORDS_FIRST; word <= COMPARED_WORDS_LAST; ++word) {
        kept[word] = readEeprom(word);
        readOk = kept[word] >= 0 && readOk;
    }
    kept[userWord] = readEeprom(userWord);
    // An offset computed from a failed read would spoil the calibration memory.
    if (!readOk || kept[userWord] < 0)
        return false;

    VLOG_INFO("going to calibrate sensor %d", sensor);
    const int userOffset = kept[userWord];
    const int productionOffset = kept[productionWord];
    // A user offset other than 0 takes the place of the production offset; 0 means that none is
    // set. The measurement was made with this offset, so the correction has to start from it.
    const int offsetInUse = userOffset != 0 ? userOffset : productionOffset;

    // Failed averages are not a measurement: nothing is written from them.
    float channels[SENSOR_CHANNELS];
    // The queue is flushed, so only records that arrive from now on count for the measurement.
    if (!getAverageSensors(CALIBRATION_SAMPLES, channels, true))
        return false;
    const float measured = channels[sensor];
    VLOG_INFO("measured %f, actual %d, user offset %d, production offset %d", double(measured),
              actual, userOffset, productionOffset);

    // Dividing by gain turns the deviation into offset counts. For sensor 0, a reading 1.0 too
    // high is 1.0 / 0.0257130228 = 38.89 counts; with 400 in use the sum is 438.89, and adding 0.5
    // and cutting the fraction gives 439.
    const float shifted = (measured - float(actual)) / calibration->gain + float(offsetInUse);
    const double rounded = std::trunc(double(shifted) + 0.5);
    // The range is written as a negated condition so that a NaN is refused too: both comparisons
    // are false for it.
    if (!(rounded >= 0.0 && rounded <= 65535.0)) {
        // Converting a NaN or a number beyond the int range would be undefined, so the message
        // shows -1 for those.
        VLOG_ERROR("offset %d out of range for uint16 type.",
                   std::isfinite(rounded) && std::fabs(rounded) < 2147483647.0 ? int(rounded) : -1);
        return false;
    }
    const int newOffset = int(rounded);

    VLOG_INFO("writing new offset %d to eprom.", newOffset);
    busyFlag = 1;
    bool ok;
    if (resetUserOffset) {
        ok = writeEeprom(productionWord, newOffset, true);
        ok = writeEeprom(userWord, 0, true) && ok;
        kept[productionWord] = newOffset;
        kept[userWord] = 0;
    } else {
        ok = writeEeprom(userWord, newOffset, true);
        kept[userWord] = newOffset;
    }
    ok = commitEeprom() && ok;
    busyFlag = 0;

    // The whole range is read again after the commit, so a change to a neighbouring word is
    // noticed as well. A failed read gives -1, which matches no kept value, since those are all 0
    // or more.
    for (int word = COMPARED_WORDS_FIRST; word <= COMPARED_WORDS_LAST; ++word) {
        const int value = readEeprom(word);
        if (value != kept[word]) {
            VLOG_ERROR("eeprom error offset %d: expected %d, actual %d", word, kept[word], value);
            ok = false;
        }
    }
    return ok;
}

// Averages the newest n queued records into out, which must hold SENSOR_CHANNELS floats. If the
// interface is not in SERVICE_RUNNING or n is below 1, out is filled with -1; if too few records
// arrive, out is not written at all. Callers therefore have to check the result before they use
// the values.
bool CXCUtils::getAverageSensors(int n, float *out, bool flush)
{
    if (!VASSERT(out))
        return false;
    SensorInterface *sensors = getSensorsInState(SensorService::SERVICE_RUNNING);
    if (!sensors || n < 1) {
        std::fill(std::begin(averagedSensors), std::end(averagedSensors), -1.0f);
        std::copy(std::begin(averagedSensors), std::end(averagedSensors), out);
        return false;
    }

    NonBlockingFifo<SensorData> &fifo = sensors->getSensorFifo();
    if (flush)
        fifo.clear();
    // No events are processed while waiting, so the interface stays as it is.
    bool enough = false;
    // There are n + 3 waits of 10 ms at most, so 20 records have about 230 ms to arrive; a slower
    // source makes the call fail.
    for (int check = 0; check < n + 3; ++check) {
        if (fifo.size() >= unsigned(n)) {
            enough = true;
            break;
        }
        sleepMs(AVERAGE_WAIT_MS);
    }
    if (!enough) {
        VLOG_ERROR("cannot get enough sensor data!");
        return false;
    }

    // The oldest records leave the queue first, so the surplus removed here is the oldest part.
    while (fifo.size() > unsigned(n))
        delete fifo.get();

    SensorAverager averager;
    SensorData *newest = nullptr;
    // get hands the record over, so it has to be deleted here. Each one is kept until its
    // successor arrives, which leaves the last for finish. Records that arrive during the loop are
    // averaged too.
    while (SensorData *record = fifo.get()) {
        averager.add(*record);
        delete newest;
        newest = record;
    }
    // The queue may have been emptied by someone else meanwhile: then there is nothing.
    if (!newest) {
        VLOG_ERROR("cannot get enough sensor data!");
        return false;
    }
    averager.finish(*newest, averagedSensors);
    delete newest;
    std::copy(std::begin(averagedSensors), std::end(averagedSensors), out);
    return true;
}

float CXCUtils::getAverageSensor(int channel, int n, bool flush)
{
    float channels[SENSOR_CHANNELS];
    if (!VASSERT(channel >= 0 && channel < SENSOR_CHANNELS))
        return -1.0f;
    if (!getAverageSensors(n, channels, flush))
        return -1.0f;
    return channels[channel];
}

// Restarts the controller in SELF_TEST and polls it for up to 150 passes, about 15 seconds, until
// it reports SERVICE_RUNNING. A 0 in *running or a busyFlag of -1 ends the test early; handlers
// run by processEvents can set either. The result is the last error value read, or -1 if there was
// none.
int CXCUtils::executeXcSelftest(QLabel *label, int *running)
{
    busyFlag = 1;
    resetXC(SensorService::SELF_TEST);
    int result = -1;
    for (int pass = 0; pass < SELFTEST_PASSES; ++pass) {
        QCoreApplication::processEvents();
        if ((running && *running == 0) || busyFlag == -1)
            break;
        // The label shows the value of the previous pass with its sign turned; the first pass
        // shows 1, because result starts at -1.
        if (label)
            label->setText(QStringLiteral("XC state is %1").arg(-result));
        sleepMs(SELFTEST_WAIT_MS);
        // Fetched anew each pass: handlers run meanwhile may replace the interface.
        SensorInterface *sensors = currentSensors();
        if (!sensors)
            break;
        result = sensors->getError();
        if (sensors->getState() == SensorService::SERVICE_RUNNING) {
            VLOG_INFO("servicemode is running");
            sleepMs(SELFTEST_RUNNING_WAIT_MS);
            break;
        }
    }

    // A test that timed out or was stopped leaves the interface in another state; it is then set
    // to SERVICE_IDLE and the follow-up command is sent, before the wait below.
    if (SensorInterface *sensors = currentSensors()) {
        if (sensors->getState() != SensorService::SERVICE_RUNNING) {
            sensors->setState(SensorService::SERVICE_IDLE);
            sendCommand(CMD_SELFTEST_FOLLOW_UP, 0);
        }
    }
    busyFlag = 0;
    waitForState(SensorService::SERVICE_RUNNING);
    return result;
}

int CXCUtils::doGaXc(int ms)
{
    resetXC(SensorService::GA_TEST);
    SensorInterface *sensors = currentSensors();
    if (!sensors)
        return 0;
    // The time has to be set after resetXC, on the interface created there; the earlier one is
    // gone.
    sensors->setGaTime(ms);
    // The extra passes allow 100 ms beyond the requested time: 100 ms gives 100 / 20 + 5 = 10
    // passes, or about 200 ms.
    const int passes = ms / GA_WAIT_MS + GA_EXTRA_PASSES;
    for (int pass = 0; pass < passes; ++pass) {
        QCoreApplication::processEvents();
        sleepMs(GA_WAIT_MS);
        // Fetched anew each pass: handlers run meanwhile may replace the interface.
        sensors = currentSensors();
        if (sensors && sensors->getState() == SensorService::GA_TRIGGERED) {
            VLOG_INFO("ga triggered!");
            return 1;
        }
    }
    return 0;
}

// Runs the bleed-time test with substitute ventilation settings and puts the saved ones back
// afterwards. The loop has no time limit: it ends when *running becomes 0, busyFlag becomes -1 or
// the interface is gone. The results are delivered through lastValue and maxBleedMs, which are
// updated on each pass and may be null; the return value is 0 in every case.
int CXCUtils::measureBleedTime(QLabel *label, int *running, int *lastValue, int *maxBleedMs)
{
    busyFlag = 1;
    resetXC(SensorService::BLEED_TIME_TEST);
    // Zeroed because saving leaves it untouched when there is no data pool; the two apply calls
    // then change nothing either.
    VentSettings saved {};
    saveVentilationSettings(&saved);

    VentSettings substitute = saved;
    substitute.patient = BLEED_PATIENT;
    substitute.niv = BLEED_NIV;
    substitute.mode = BLEED_MODE;
    substitute.pmax = BLEED_PMAX;
    substitute.pinsp = BLEED_PINSP;
    substitute.peep = BLEED_PEEP;
    substitute.freq = int(BLEED_FREQ);
    substitute.ti = int(calculateNewTi(BLEED_FREQ, BLEED_IE_RATIO));
    substitute.o2 = BLEED_O2;
    applyVentilationSettings(&substitute);

    int maximum = 0;
    for (;;) {
        QCoreApplication::processEvents();
        // Fetched anew each pass: handlers run meanwhile may replace the interface.
        SensorInterface *sensors = currentSensors();
        if ((running && *running == 0) || busyFlag == -1 || !sensors)
            break;
        const int value = sensors->getError();
        if (value < 0) {
            // A negative value carries a state and an error. For -131077 the negated lower half is
            // 5 and the upper half is -3, shown as state 5, error 3. A plain -5 has the upper half
            // -1, which comes from the sign alone and is shown as error 0.
            const int upper = upperHalf(value);
            if (label) {
                label->setText(QStringLiteral("Initializing (XC state is %1, error %2) ...")
                                   .arg((-qint64(value)) & 0xFFFF)
                                   .arg(upper == -1 ? 0 : -upper));
            }
        } else {
            // A value of 0 or more holds the cycle in the lower 16 bits and the milliseconds in
            // the upper: 0x00FA0005 is cycle 5 with 250 ms.
            const int cycle = value & 0xFFFF;
            const int bleedMs = int(quint32(value) >> 16);
            if (bleedMs > maximum && cycle >= BLEED_FIRST_COUNTED_CYCLE)
                maximum = bleedMs;
            if (label) {
                label->setText(QStringLiteral("Bleed time of mixing chamber (cycle %1): %2ms max: "
                                              "%3ms")
                                   .arg(cycle)
                                   .arg(bleedMs)
                                   .arg(maximum));
            }
        }
        if (lastValue)
            *lastValue = value;
        if (maxBleedMs)
            *maxBleedMs = maximum;
        sleepMs(BLEED_WAIT_MS);
    }

    // Regulation is stopped before the saved settings return, so the test does not go on with
    // them.
    stopRegulation();
    applyVentilationSettings(&saved);
    busyFlag = 0;
    waitForState(SensorService::SERVICE_RUNNING);
    return 0;
}

// Returns -1 and leaves settings untouched if there is no data pool or no target.
int CXCUtils::saveVentilationSettings(VentSettings *settings)
{
    if (!settings || !global::datenpool)
        return -1;
    settings->patient = parameterValue(Set::PATIENT);
    settings->niv = parameterValue(Set::NIV) != 0 ? 1 : 0;
    settings->mode = parameterValue(Set::B_MODE);
    settings->vt = parameterValue(Set::VT);
    settings->pmax = parameterValue(Set::PMAX);
    settings->pinsp = parameterValue(Set::PINSP);
    settings->peep = parameterValue(Set::PEEP);
    settings->freq = parameterValue(Set::FREQ);
    settings->ti = parameterValue(Set::TI);
    settings->o2 = parameterValue(Set::O2);
    return 0;
}

int CXCUtils::applyVentilationSettings(const VentSettings *settings)
{
    if (!settings || !global::datenpool)
        return -1;
    setParameterValue(Set::PATIENT, settings->patient);
    setParameterValue(Set::NIV, settings->niv);
    setParameterValue(Set::B_MODE, settings->mode);
    setParameterValue(Set::VT, settings->vt);
    setParameterValue(Set::PMAX, settings->pmax);
    setParameterValue(Set::PINSP, settings->pinsp);
    setParameterValue(Set::PEEP, settings->peep);
    setParameterValue(Set::FREQ, settings->freq);
    setParameterValue(Set::TI, settings->ti);
    setParameterValue(Set::O2, settings->o2);
    // Called once, after all ten values are set, so that this update sees the complete set.
    global::datenpool->updateXcModulData();
    return 0;
}

// Stops the controller, takes the interface down and creates an idle one, then restarts the
// controller. The new interface is needed for that restart, because resetXC sends the bootstrap
// command only if there is one.
void CXCUtils::stopRegulation()
{
    IoManager *io = global::ioManager;
    if (!io)
        return;
    if (SensorInterface *sensors = io->getSensors()) {
        // The command is queued without waiting for an acknowledgement; the pause gives it time to
        // go out before the interface stops.
        sensors->getCmdManager().addCommand(CMD_STOP, 0, 0, 0, 0);
        sleepMs(STOP_WAIT_MS);
        sensors->stop(false);
        io->deleteSensors();
    }
    io->createSensors(SensorService::SERVICE_IDLE);
    waitForState(SensorService::SERVICE_RUNNING);
    resetXC(SensorService::SERVICE_IDLE);
    waitForState(SensorService::SERVICE_RUNNING);
}

void CXCUtils::setValve(int valve, float mA)
{
    ValveHandler::instance()->setValve(valve, mA);
}

void stopSensors()
{
    if (!global::ioManager)
        return;
    if (SensorInterface *sensors = global::ioManager->getSensors()) {
        sensors->stop(false);
        global::ioManager->deleteSensors();
    }
}

// Returns a negative number on failure. Otherwise the caller has to give the descriptor back
// through IoManager::closeFd, as resetXC does.
int openXcSerialPort()
{
    if (!global::ioManager)
        return -1;
    return global::ioManager->openFd(XC_SERIAL_PORT, XC_SERIAL_BAUD);
}
