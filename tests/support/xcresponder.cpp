/*
 * Plays the board's side of the sensor interface for tests, one cycle at a time. A cycle takes the
 * pending command, matches it with a scripted answer or the default, updates the service state,
 * and puts an alarm record and a sensor record into the interface's queues. In service mode the
 * sleep handler drives everything: each sleep advances the platform clock, serves the boot
 * loader's serial line and then runs the cycles that fit. A change of interface restarts the
 * simulated application, which resets the state kept per interface.
 */
#include "xcresponder.h"

#include "app/globals.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccmdmanager.h"
#include "control/link/xccommandack.h"
#include "platform/iomanager.h"
#include "servicemode/cxcutils.h"
#include "servicemode/xcbaseutils.h"
#include "support/testiomanager.h"

namespace {

constexpr quint8 CMD_EEPROM_WRITE = 0x51;
constexpr quint8 CMD_EEPROM_READ = 0x52;
constexpr quint8 CMD_BOOTSTRAP = 0x5B;
constexpr quint8 CMD_SELFTEST_FOLLOW_UP = 0x34;

QString bootLoaderPort()
{
    return QString::fromLatin1(XcResponder::BOOT_LOADER_PORT);
}

} // namespace

XcResponder::XcResponder()
    : bootAnswer(QByteArray(XCBaseutils::CONNECT_ACK) + "\r\n")
{
    status.phase = PHASE_STOPPED;
}

XcResponder::~XcResponder()
{
    // The handler captures this object, so it must not outlive it; without serveServiceMode none
    // was installed here.
    if (io)
        CXCUtils::setSleepHandler({});
}

void XcResponder::queueAcknowledgement(const QByteArray &answer)
{
    answers.push_back({true, answer, -1});
}

void XcResponder::queueWrongEcho(quint8 echoed)
{
    answers.push_back({true, QByteArray(), echoed});
}

void XcResponder::queueMissingAnswer()
{
    answers.push_back({false, QByteArray(), -1});
}

void XcResponder::queueStatus(const XcStatusData &next)
{
    statuses.push_back(next);
}

void XcResponder::queueStatus(quint8 phase, quint16 alarmFlags, quint8 errorNumber)
{
    // Starts from the last queued status, or the current one, so fields not passed in carry over.
    XcStatusData next = statuses.empty() ? status : statuses.back();
    next.phase = phase;
    next.alarmFlags = alarmFlags;
    next.xcErrorNumber = errorNumber;
    statuses.push_back(next);
}

bool XcResponder::cycle(int count)
{
    for (int i = 0; i < count; ++i) {
        SensorInterface *sensors = global::ioManager ? global::ioManager->getSensors() : nullptr;
        if (!sensors)
            return false;
        cycleOnce(*sensors);
    }
    return true;
}

int XcResponder::generation() const
{
    // With any other platform the count stays 0, and only the address reveals a new interface.
    const auto *platform = dynamic_cast<const TestIoManager *>(global::ioManager);
    return platform ? platform->sensorGeneration() : 0;
}

void XcResponder::cycleOnce(SensorInterface &sensors)
{
    const int currentGeneration = generation();
    // A new interface may be allocated at the old address, so the address alone would not show the
    // change.
    if (&sensors != served || currentGeneration != servedGeneration) {
        if (bootLoader) {
            // The boot loader starts the application only when told to run.
            collectTraffic();
            // Searches only the traffic since the boot loader was entered, so an earlier run
            // command does not count. Returning before the served interface is updated makes the
            // next cycle check again.
            if (!traffic.mid(bootLoaderTrafficStart).contains(XCBaseutils::XC_RUN))
                return;
            bootLoader = false;
        }
        served = &sensors;
        servedGeneration = currentGeneration;
        // Lets the first command on the new interface count as new even if it equals the last one
        // on the old.
        lastCommand = Command {};
        startApplication(sensors);
    } else if (bootLoader) {
        // Silent on the link while in the boot loader.
        return;
    }

    Command command {};
    quint8 params[4] = {};
    sensors.getCmdManager().getCommandToSend(command[0], params);
    std::copy(std::begin(params), std::end(params), command.begin() + 1);

    XcCommandAck *ack = nullptr;
    bool enterBootLoader = false;
    // The idle command is remembered too, so the same five bytes sent again after an idle cycle
    // count as a new command.
    if (command[0] != XCCmdManager::CMD_IDLE && command != lastCommand) {
        taken.append(command[0]);
        takenBytes.append(
            QByteArray(reinterpret_cast<const char *>(command.data()), int(command.size())));
        ScriptedAnswer scripted {acknowledgeUnscripted, QByteArray(), -1};
        if (!answers.empty()) {
            scripted = answers.front();
            answers.pop_front();
        }
        if (scripted.acknowledge) {
            // Runs even when a scripted answer replaces the result, so an EEPROM write still takes
            // effect; an unacknowledged command is not executed.
            const QByteArray own = execute(command);
            const QByteArray answer = scripted.answer.isEmpty() ? own : scripted.answer;
            sensors.getCmdManager().acknowledgeCommand(command[0]);
            ack = new XcCommandAck(scripted.echo < 0 ? command[0] : quint8(scripted.echo));
            const int room = XcCommandAck::SIZE - XcCommandAck::ANSWER_OFFSET;
            for (int b = 0; b < answer.size() && b < room; ++b)
                ack->bytes[XcCommandAck::ANSWER_OFFSET + b] = quint8(answer[b]);
            enterBootLoader = command[0] == CMD_BOOTSTRAP;
            if (command[0] == CMD_SELFTEST_FOLLOW_UP) {
                activeReports.clear();
                activeReports.push_back({SensorService::SERVICE_RUNNING, sensors.getError()});
            }
        }
    }
    lastCommand = command;

    // Comes before the state is tested below, so test data already follows the state reported in
    // this cycle.
    reportService(sensors);

    if (!statuses.empty()) {
        status = statuses.front();
        statuses.pop_front();
    }
    auto *record = new SensorData(syTaven, co2, status, ack);
    if (sensors.getState() != SensorService::OFF) {
        if (!testData.empty()) {
            currentTestData = testData.front();
            testData.pop_front();
        }
        auto *data = new XcTestData(currentTestData);
        data->setWord(XcTestData::PACKET_COUNTER, ++packetCounter);
        record->xcDataPruef = data;
    }
    sensors.getAlarmFifo().put(new AlarmSharedData(syTaven, co2, status));
    sensors.getSensorFifo().put(record);

    // Entered only after the record with the acknowledgement is queued. Collecting first puts the
    // start mark behind everything written so far.
    if (enterBootLoader) {
        collectTraffic();
        bootLoader = true;
        bootLoaderTrafficStart = int(traffic.size());
    }
}

void XcResponder::startApplication(SensorInterface &sensors)
{
    gaElapsedMs = 0;
    activeReports.clear();
    // Reports stay queued until an interface newer than the one present at queueing starts.
    if (!queuedReports.empty() && generation() > reportsAfterGeneration) {
        activeReports.swap(queuedReports);
        return;
    }
    const int requested = int(sensors.getState());
    if (requested == SensorService::SERVICE_IDLE || requested == SensorService::SELF_TEST)
        activeReports.push_back({SensorService::SERVICE_RUNNING, 0});
}

void XcResponder::reportService(SensorInterface &sensors)
{
    // Once the list is empty the interface simply keeps the last state and error set.
    if (!activeReports.empty()) {
        const ServiceReport report = activeReports.front();
        activeReports.pop_front();
        sensors.setState(SensorService::State(report.state));
        sensors.setError(report.error);
        return;
    }
    if (gaTriggers && sensors.getState() == SensorService::GA_TEST) {
        const int gaTime = sensors.getGaTime();
        // A negative time never triggers. With 25 ms the sum runs 10, 20, 30, so the third cycle
        // triggers.
        if (gaTime >= 0) {
            gaElapsedMs += CYCLE_MS;
            if (gaElapsedMs >= gaTime)
                sensors.setState(SensorService::GA_TRIGGERED);
        }
    }
}

QByteArray XcResponder::execute(const Command &command)
{
    // A write takes this as a byte address, a read as a word address: writing to 5 changes the
    // high byte of word 2, which a read of address 2 returns.
    const int address = command[3] << 8 | command[4];
    switch (command[0]) {
    case CMD_EEPROM_WRITE:
        if (address < EEPROM_BYTES && !eepromWriteProtected)
            eeprom[address] = command[2];
        return QByteArray();
    case CMD_EEPROM_READ: {
        // The word, most significant byte first.
        const quint16 word = eepromWord(address);
        // Memory holds the low byte first, the answer the high byte: stored 34 12 is sent as 12
        // 34.
        const char answer[2] = {char(word >> 8), char(word & 0xFF)};
        return QByteArray(answer, 2);
    }
    default:
        return QByteArray();
    }
}

quint16 XcResponder::eepromWord(int word) const
{
    // Word 63 uses bytes 126 and 127 and is the last valid one; beyond it a read gives 0xFFFF.
    if (word < 0 || 2 * word + 1 >= EEPROM_BYTES)
        return 0xFFFF;
    return quint16(eeprom[2 * word] | eeprom[2 * word + 1] << 8);
}

void XcResponder::setEepromWord(int word, quint16 value)
{
    if (word < 0 || 2 * word + 1 >= EEPROM_BYTES)
        return;
    eeprom[2 * word] = quint8(value & 0xFF);
    eeprom[2 * word + 1] = quint8(value >> 8);
}

void XcResponder::queueServiceReport(int state, int error)
{
    // Taken only for the first report of a batch, so all of them go to the same interface.
    if (queuedReports.empty())
        reportsAfterGeneration = generation();
    queuedReports.push_back({state, error});
}

void XcResponder::queueTestData(const XcTestData &data)
{
    testData.push_back(data);
}

void XcResponder::serveServiceMode(TestIoManager &platform)
{
    io = &platform;
    io->addSerialPort(bootLoaderPort());
    // Openings before this call get no answer.
    bootLoaderOpens = io->serialOpenCount(bootLoaderPort());
    CXCUtils::setSleepHandler([this](int ms) { runFor(ms); });
}

void XcResponder::runFor(int ms)
{
    ++sleepCount;
    sleptTotal += ms;
    if (io)
        io->advanceMs(ms);
    serveBootLoader();
    // Carries the remainder over: sleeps of 4, 4 and 4 ms run one cycle at the third and leave 2
    // ms.
    pendingMs += ms;
    const int cycles = pendingMs / CYCLE_MS;
    pendingMs %= CYCLE_MS;
    cycle(cycles);
}

void XcResponder::serveBootLoader()
{
    if (!io)
        return;
    collectTraffic();
    const int opens = io->serialOpenCount(bootLoaderPort());
    // Answers once per change of the count, even if the line was opened several times since the
    // last look.
    if (opens != bootLoaderOpens) {
        bootLoaderOpens = opens;
        if (!bootAnswer.isEmpty())
            io->peerWrite(bootLoaderPort(), bootAnswer);
    }
}

void XcResponder::collectTraffic()
{
    if (io)
        traffic += io->peerRead(bootLoaderPort());
}

QByteArray XcResponder::bootLoaderTraffic()
{
    collectTraffic();
    return traffic;
}
