/*
 * Checks how valve setpoints in mA become commands to the controller board. setValve() stores a
 * target in tenths of a mA and starts a delay timer; when the timer runs out, changed targets go
 * to the simulated board, which records the commands. init() builds the I/O manager, the board and
 * the sensors before each test or row, and runTimer() stands in for the delay.
 */
#include "control/link/sensorinterface.h"
#include "servicemode/cxcutils.h"
#include "servicemode/valvehandler.h"
#include "support/testiomanager.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <cmath>
#include <limits>

namespace {

// Builds the five bytes expected at the board: command, target with the high byte first, two zero
// bytes. Target 10000 is 0x2710, so command 0x02 gives 02 27 10 00 00.
QByteArray valveCommand(int command, int target)
{
    const char bytes[5] = {char(command), char(target >> 8), char(target & 0xFF), 0, 0};
    return QByteArray(bytes, 5);
}

} // namespace

class TestValveHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void targetInTenthsOfMilliampere_data();
    void targetInTenthsOfMilliampere();
    void quickChangesAreSentOnceAfterTheDelay();
    void onlyChangedValvesAreSent();
    void withoutControllerNothingIsSent();

private:
    bool runTimer(ValveHandler &handler);

    std::unique_ptr<TestIoManager> io;
    std::unique_ptr<XcResponder> board;
};

void TestValveHandler::init()
{
    io = std::make_unique<TestIoManager>();
    board = std::make_unique<XcResponder>();
    board->serveServiceMode(*io);
    io->createSensors(SensorService::SERVICE_IDLE);
    QVERIFY(board->cycle());
}

void TestValveHandler::cleanup()
{
    board.reset();
    io->deleteSensors();
    io.reset();
}

// Ends the delay without waiting for it. It returns false when the timer is missing or not
// running, so a QVERIFY on it also proves that setValve() started the delay.
bool TestValveHandler::runTimer(ValveHandler &handler)
{
    auto *timer = handler.findChild<QTimer *>(QStringLiteral("valveDelayTimer"));
    if (!timer || !timer->isActive())
        return false;
    // The single-shot timer runs out.
    timer->stop();
    return QMetaObject::invokeMethod(timer, "timeout");
}

void TestValveHandler::targetInTenthsOfMilliampere_data()
{
    QTest::addColumn<float>("mA");
    QTest::addColumn<int>("target");
    QTest::newRow("whole") << 250.0f << 2500;
    // 12.34 mA is 123.4 tenths and becomes 123; 12.35 mA in the next row is 123.5 and becomes 124.
    QTest::newRow("rounded down") << 12.34f << 123;
    QTest::newRow("rounded up") << 12.35f << 124;
    QTest::newRow("above the limit") << 1200.0f << 10000;
    QTest::newRow("below 0") << -5.0f << 0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
}

void TestValveHandler::targetInTenthsOfMilliampere()
{
    QFETCH(float, mA);
    QFETCH(int, target);
    ValveHandler handler;
    handler.setValve(1, mA);
    QCOMPARE(handler.target(1), target);
    QCOMPARE(handler.target(0), 0);
}

void TestValveHandler::quickChangesAreSentOnceAfterTheDelay()
{
    ValveHandler &handler = *ValveHandler::instance();
    QCOMPARE(ValveHandler::instance(), &handler);
    CXCUtils::setValve(0, 500.0f);
    // Replaces the 500 mA before they are sent; 1200 mA is cut to 1000 mA, a target of 10000.
    CXCUtils::setValve(0, 1200.0f);
    QVERIFY(handler.timer().isSingleShot());
    QCOMPARE(handler.timer().interval(), 400);
    // Nothing before the delay has passed.
    QVERIFY(board->cycle(5));
    QVERIFY(board->commands().isEmpty());

    QVERIFY(runTimer(handler));
    // 1000 mA at most, in the upper 16 bits: 0x27100000.
    QCOMPARE(board->commandBytes(), QList<QByteArray> {valveCommand(0x02, 0x2710)});
    QCOMPARE(handler.sent(0), 10000);
}

void TestValveHandler::onlyChangedValvesAreSent()
{
    ValveHandler handler;
    handler.setValve(1, 12.3f);
    QVERIFY(runTimer(handler));
    QCOMPARE(board->commandBytes(), QList<QByteArray> {valveCommand(0x03, 123)});

    // The same setpoint again sends nothing; a new bypass setpoint only the bypass.
    handler.setValve(1, 12.3f);
    handler.setValve(0, 0.5f);
    QVERIFY(runTimer(handler));
    // The list still holds the command of the first run, so just the bypass command 0x02 is new:
    // 0.5 mA is target 5.
    QCOMPARE(board->commandBytes(),
             (QList<QByteArray> {valveCommand(0x03, 123), valveCommand(0x02, 5)}));
    QCOMPARE(handler.sent(0), 5);
    QCOMPARE(handler.sent(1), 123);
}

void TestValveHandler::withoutControllerNothingIsSent()
{
    // cleanup() deletes the sensors once more, so deleteSensors() has to accept a second call.
    io->deleteSensors();
    ValveHandler handler;
    handler.setValve(0, 100.0f);
    QVERIFY(runTimer(handler));
    QVERIFY(board->commands().isEmpty());
    QCOMPARE(board->sleeps(), 0);
}

CORVANA_TEST_MAIN(TestValveHandler)
#include "tst_valvehandler.moc"
