#pragma once

#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcstatusdata.h"
#include "control/link/xctestdata.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <array>
#include <deque>

class SensorInterface;
class TestIoManager;

// Stands in for the XC board behind the real sensor interface, answering as a test scripts
// it, where the program has the sensor simulation. It serves the interface the platform
// object holds at each cycle; start the link with the data pool's simulation flag clear, so
// that no simulation answers as well.
//
// Each cycle() is one 10-ms board cycle: the board takes the command due from the mailbox,
// answers a command it has not seen before as scripted (a command that is sent again, with
// the same five bytes, is the same command), and puts one sensor record and one alarm record
// with its status.
//
// In the service states it also behaves as the service mode expects of the board: it keeps a
// 64-word calibration memory (EEPROM) behind the commands 0x51 and 0x52, attaches test data
// to every sensor record, reports its service state and result value through the interface,
// goes into its boot loader on the bootstrap command 0x5B and leaves it, on the next interface
// the platform creates, once XC_RUN was written on the boot loader's serial line.
class XcResponder
{
public:
    static constexpr int CYCLE_MS = 10;
    static constexpr int EEPROM_BYTES = 128;
    static constexpr const char *BOOT_LOADER_PORT = "/dev/ttySA0";

    // The board starts with ventilation stopped (phase 11).
    XcResponder();
    ~XcResponder();

    XcResponder(const XcResponder &) = delete;
    XcResponder &operator=(const XcResponder &) = delete;

    // The next command taken over is acknowledged; `answer` fills the acknowledgement's
    // answer bytes from byte 2 on (in place of what the board would answer itself).
    void queueAcknowledgement(const QByteArray &answer = QByteArray());
    // The next command taken over is acknowledged in the mailbox, but its record echoes
    // `echoed` instead of the command's code (a spoiled echo byte).
    void queueWrongEcho(quint8 echoed);
    // The next command taken over gets no acknowledgement: the board stays silent about it.
    void queueMissingAnswer();
    // How a command without a queued answer is answered: acknowledged (the default, as a
    // healthy board does) or not at all.
    void setAcknowledgeUnscripted(bool acknowledge) { acknowledgeUnscripted = acknowledge; }

    // The status block of a coming cycle. Each cycle takes the next queued status; the last
    // one stays, as the board keeps reporting its state.
    void queueStatus(const XcStatusData &status);
    void queueStatus(quint8 phase, quint16 alarmFlags = 0, quint8 errorNumber = 0);
    // The flow-sensor and CO2 blocks of every following record.
    void setSyTaven(const SyTavenData &data) { syTaven = data; }
    void setCo2(const XcMeasuredData &data) { co2 = data; }

    // Runs board cycles; false, with nothing done, when there is no sensor interface.
    bool cycle(int count = 1);

    // The commands taken over, in order; neither the idle command nor resends.
    const QList<quint8> &commands() const { return taken; }
    // The same with their parameter bytes: five bytes each.
    const QList<QByteArray> &commandBytes() const { return takenBytes; }
    const XcStatusData &currentStatus() const { return status; }

    // --- Service states ---

    // Serves the service mode on `io` (the platform published as global::ioManager): the board
    // runs while the XC utilities sleep, one cycle every 10 ms with the platform clock
    // advanced by the time slept, and its boot loader listens on BOOT_LOADER_PORT, which this
    // adds to the platform. The destructor ends it.
    void serveServiceMode(TestIoManager &io);
    // What the boot loader answers on each opening of its line; it is written as soon as the
    // line is open, before the system asks. Empty: silent. The default is the acknowledgement
    // of XC_CONNECT followed by CR LF.
    void setBootLoaderAnswer(const QByteArray &answer) { bootAnswer = answer; }
    // Everything the system wrote on the boot loader's line so far.
    QByteArray bootLoaderTraffic();
    bool inBootLoader() const { return bootLoader; }
    // What the XC utilities' sleeps do once serveServiceMode was called: the boot loader
    // answers, the platform clock advances by ms and the board runs a cycle for every 10 ms.
    // A test that hands in its own sleep handler calls this from it.
    void runFor(int ms);
    // The XC utilities' sleeps since serveServiceMode: how many and how long in all.
    int sleeps() const { return sleepCount; }
    int sleptMs() const { return sleptTotal; }

    // What the board reports (state, result value) on the next interface created after this
    // call, one report a cycle; the last one stays. Without reports a board started in service
    // idle or self test reports state 10 with result 0 at once, one started in the GA test
    // reports 4 once the GA time has passed, and any other keeps the state it was started in.
    // The self test's follow-up command (0x34) ends the reports: the board then reports state
    // 10 with the result value it reported last.
    void queueServiceReport(int state, int error);
    // Whether the GA test triggers (the default) or never does.
    void setGaTriggers(bool triggers) { gaTriggers = triggers; }

    // The test data of a coming record in a service state: each record takes the next queued
    // one, the last one stays. The board stamps its packet counter (a count of the records
    // with test data it sent, from 1).
    void queueTestData(const XcTestData &data);

    // The calibration memory: word w is the low byte at 2w and the high byte at 2w + 1.
    quint16 eepromWord(int word) const;
    void setEepromWord(int word, quint16 value);
    // Fails every EEPROM write from now on (acknowledged, but nothing stored).
    void setEepromWriteProtected(bool on) { eepromWriteProtected = on; }

private:
    using Command = std::array<quint8, 5>;

    struct ScriptedAnswer
    {
        bool acknowledge = true;
        QByteArray answer;
        int echo = -1; // -1: the command's own code
    };
    struct ServiceReport
    {
        int state;
        int error;
    };

    void cycleOnce(SensorInterface &sensors);
    // A new interface appeared: the board's application starts on it.
    void startApplication(SensorInterface &sensors);
    void reportService(SensorInterface &sensors);
    // The board's own answer bytes to a command (EEPROM).
    QByteArray execute(const Command &command);
    void serveBootLoader();
    void collectTraffic();
    int generation() const;

    std::deque<ScriptedAnswer> answers;
    bool acknowledgeUnscripted = true;
    std::deque<XcStatusData> statuses;
    XcStatusData status;
    SyTavenData syTaven;
    XcMeasuredData co2;
    // The interface served last (its address and the platform's count of interfaces then)
    // and the command it sent in the last cycle.
    const SensorInterface *served = nullptr;
    int servedGeneration = -1;
    Command lastCommand {};
    QList<quint8> taken;
    QList<QByteArray> takenBytes;

    TestIoManager *io = nullptr;
    QByteArray bootAnswer;
    QByteArray traffic;
    // Traffic written since the board went into its boot loader.
    int bootLoaderTrafficStart = 0;
    int bootLoaderOpens = 0;
    bool bootLoader = false;
    int pendingMs = 0;
    int sleepCount = 0;
    int sleptTotal = 0;

    std::deque<ServiceReport> queuedReports;
    // The queued reports are for the first interface beyond this count.
    int reportsAfterGeneration = 0;
    std::deque<ServiceReport> activeReports;
    bool gaTriggers = true;
    int gaElapsedMs = 0;

    std::deque<XcTestData> testData;
    XcTestData currentTestData;
    quint16 packetCounter = 0;
    quint8 eeprom[EEPROM_BYTES] = {};
    bool eepromWriteProtected = false;
};
