// The GUI side of the XC link as the controller drives it: the data pool's DatenReduzieren
// and the alarm manager over the real sensor interface, with a scripted XC board behind it.
#include "alarms/alarm_geraet_stoerung.h"
#include "alarms/alarmmanager.h"
#include "control/datenreduzieren.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccmdmanager.h"
#include "datapool/datenpool.h"
#include "support/testdevice.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <algorithm>
#include <memory>

namespace {

// Board cycles of 10 ms between two curve ticks of 25 ms, rounded up.
constexpr int CYCLES_PER_TICK = 3;
// Sends of an unanswered command until the handshake gives up.
constexpr int SENDS_BEFORE_FAILURE = 10;

const QByteArray VERSION_ANSWER = QByteArray::fromHex("01020304051234");

} // namespace

class TestXcLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startAsksTheBoardForItsVersion();
    void commandAcknowledged_data();
    void commandAcknowledged();
    void missingAcknowledgementTakesTheFatalPath();
    void errorNumberDuringTheFunctionCheckIsCounted();
    void errorNumberReachesTheAlarmManager();

private:
    // The controller's curve tick: the board runs meanwhile, then the reduction takes the
    // new records.
    bool tick();
    // Starts the link and lets the board answer the version request.
    void startLink();

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<XcResponder> board;
    DatenReduzieren *reduction = nullptr;
};

void TestXcLink::init()
{
    device = std::make_unique<TestDevice>();
    // The scripted board answers instead of the simulation.
    device->datenpool->saveXmlToo = false;
    board = std::make_unique<XcResponder>();
    reduction = device->datenpool->getDatenReduzieren();
    QVERIFY(reduction);
}

void TestXcLink::cleanup()
{
    if (reduction)
        reduction->stopXC(false);
    board.reset();
    device.reset();
}

bool TestXcLink::tick()
{
    board->cycle(CYCLES_PER_TICK);
    return reduction->fetchNewData();
}

void TestXcLink::startLink()
{
    board->queueAcknowledgement(VERSION_ANSWER);
    reduction->startXC();
    QVERIFY(tick());
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
}

void TestXcLink::startAsksTheBoardForItsVersion()
{
    QVERIFY(!board->cycle()); // no link yet
    startLink();
    QCOMPARE(board->commands(), QList<quint8> {XCCmdManager::CMD_VERSION_REQUEST});
    QVERIFY(reduction->isVersionKnown());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reduction->getVersionBytes().data()),
                        int(reduction->getVersionBytes().size())),
             VERSION_ANSWER);
    QVERIFY(reduction->isDataReceived());
    QCOMPARE(reduction->getPhase(), quint8(PHASE_STOPPED));
    QVERIFY(device->io.errorLog.isEmpty());
}

void TestXcLink::commandAcknowledged_data()
{
    QTest::addColumn<quint8>("command");
    QTest::addColumn<quint8>("phase");

    QTest::newRow("start ventilation")
        << XCCmdManager::CMD_START_VENTILATION << quint8(PHASE_MANDATORY_INSPIRATION);
    QTest::newRow("start function check")
        << XCCmdManager::CMD_START_FUNCTION_CHECK << quint8(PHASE_FUNCTION_CHECK);
    QTest::newRow("stop function check")
        << XCCmdManager::CMD_STOP_FUNCTION_CHECK << quint8(PHASE_STOPPED);
}

void TestXcLink::commandAcknowledged()
{
    QFETCH(quint8, command);
    QFETCH(quint8, phase);

    startLink();
    reduction->sendCommand(command, 0, 0, 0, 0);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), command);
    board->queueAcknowledgement();
    board->queueStatus(phase);
    QVERIFY(tick());

    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    QCOMPARE(reduction->getPhase(), phase);
    QCOMPARE(board->commands(), (QList<quint8> {XCCmdManager::CMD_VERSION_REQUEST, command}));
    QVERIFY(device->io.errorLog.isEmpty());
    QVERIFY(!device->io.hasFailure());
}

void TestXcLink::missingAcknowledgementTakesTheFatalPath()
{
    startLink();
    board->queueMissingAnswer();
    reduction->sendCommand(XCCmdManager::CMD_START_VENTILATION, 0, 0, 0, 0);

    // The command is sent every cycle; the tenth send without an answer gives up.
    QVERIFY(board->cycle(SENDS_BEFORE_FAILURE - 1));
    reduction->fetchNewData();
    QVERIFY(!device->io.hasFailure());
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), XCCmdManager::CMD_START_VENTILATION);

    QVERIFY(board->cycle());
    QCOMPARE(
        device->io.countLines(
            QStringLiteral("\"The XC did not acknowledge the last command in the allowed time.\""),
            LOG_LEVEL_FATAL),
        1);
    QVERIFY(device->io.hasFailure());
    QCOMPARE(device->io.errorLog.size(), 1);
    QCOMPARE(device->io.errorNumberAt(0), 256);

    // From then on the board is told to stop, and nothing else.
    QVERIFY(board->cycle(5));
    QCOMPARE(board->commands(),
             (QList<quint8> {XCCmdManager::CMD_VERSION_REQUEST, XCCmdManager::CMD_START_VENTILATION,
                             XCCmdManager::CMD_STOP}));
    QCOMPARE(board->commands().count(XCCmdManager::CMD_START_VENTILATION), 1);
}

void TestXcLink::errorNumberDuringTheFunctionCheckIsCounted()
{
    startLink();
    reduction->sendCommand(XCCmdManager::CMD_START_FUNCTION_CHECK, 0, 0, 0, 0);
    board->queueStatus(PHASE_FUNCTION_CHECK);
    board->queueStatus(PHASE_FUNCTION_CHECK, 0, 31);
    board->queueStatus(PHASE_FUNCTION_CHECK, 0, 0);
    board->queueStatus(PHASE_FUNCTION_CHECK, 0, 45);
    QVERIFY(tick());
    QVERIFY(tick());

    QCOMPARE(reduction->getPhase(), quint8(PHASE_FUNCTION_CHECK));
    QCOMPARE(reduction->getFaultNumbers(), (std::vector<int> {31, 45}));
    QCOMPARE(reduction->countFaultNumbers({31, 32, 33}), 1);
    QCOMPARE(reduction->countFaultNumbers({44, 45, 31}), 2);
}

void TestXcLink::errorNumberReachesTheAlarmManager()
{
    AlarmManager alarms;
    startLink();
    reduction->sendCommand(XCCmdManager::CMD_START_VENTILATION, 0, 0, 0, 0);
    board->queueStatus(PHASE_MANDATORY_INSPIRATION);
    board->queueStatus(PHASE_EXPIRATION, FLAG_DEVICE_FAULT, 4);
    QVERIFY(tick());
    alarms.updateAlarms(); // the alarm tick

    QCOMPARE(reduction->getLastFaultNumber(), 4);
    const IAlarm_Basic *fault = nullptr;
    for (int i = 0; i < AlarmManager::ALARM_COUNT; ++i) {
        if (dynamic_cast<const Alarm_Geraet_Stoerung *>(alarms.getAlarm(i)))
            fault = alarms.getAlarm(i);
    }
    QVERIFY(fault);
    QVERIFY(fault->isActive());
    QVERIFY(alarms.isDeviceFailure());
    // The device fault logs the board's number, the status logging its negative.
    QList<int> logged;
    for (int i = 0; i < device->io.errorLog.size(); ++i)
        logged.append(device->io.errorNumberAt(i));
    std::sort(logged.begin(), logged.end());
    QCOMPARE(logged, (QList<int> {-4, 4}));
}

CORVANA_TEST_MAIN(TestXcLink)
#include "tst_xclink.moc"
