/*
 * Drives a countdown with the settable clock of a test I/O manager and compares its running,
 * expired and remaining answers. The manager is a local of the slots that need it, not a member,
 * because the last slot requires that global::ioManager is null. Where a manager is used, it is
 * created before the countdown starts.
 */
#include "app/logging.h"
#include "control/link/countdown.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

class TestCountDown : public QObject
{
    Q_OBJECT

private slots:
    void runningCountDown_data();
    void runningCountDown();
    void neverStartedIsNeitherRunningNorExpired();
    void invalidateStopsWithoutExpiring();
    void restartMeasuresFromTheNewStart();
    void nonPositiveDurationIsAnAssertionFailure();
    void withoutPlatformTimeStandsStill();
};

void TestCountDown::runningCountDown_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("advance");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<qint64>("remaining");

    QTest::newRow("at once") << qint64(20000) << qint64(0) << false << qint64(20000);
    QTest::newRow("half way") << qint64(20000) << qint64(7500) << false << qint64(12500);
    // Expiry is strict: at exactly 20000 ms nothing remains, yet the countdown has not expired. It
    // takes 20001 ms, as in the next row.
    QTest::newRow("exactly the duration") << qint64(20000) << qint64(20000) << false << qint64(0);
    QTest::newRow("one ms more") << qint64(20000) << qint64(20001) << true << qint64(0);
    QTest::newRow("after 25 s") << qint64(20000) << qint64(25000) << true << qint64(0);
    QTest::newRow("3 s rotation just over") << qint64(3000) << qint64(3001) << true << qint64(0);
}

void TestCountDown::runningCountDown()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, advance);
    QFETCH(bool, expired);
    QFETCH(qint64, remaining);

    TestIoManager io;
    // Starting from a clock that is not zero shows that the countdown measures a difference: 20000
    // ms from here ends at 123456 + 20000 = 143456.
    io.setMonotonicMs(123456);
    CountDown countDown;
    countDown.start(duration);
    io.advanceMs(advance);
    // Running stays true in the expired rows too; expiry alone does not stop a countdown.
    QVERIFY(countDown.isRunning());
    QCOMPARE(countDown.expired(), expired);
    QCOMPARE(countDown.remaining(), remaining);
}

void TestCountDown::neverStartedIsNeitherRunningNorExpired()
{
    TestIoManager io;
    CountDown countDown;
    io.advanceMs(100000);
    QVERIFY(!countDown.isRunning());
    QVERIFY(!countDown.expired());
    QCOMPARE(countDown.remaining(), qint64(0));
}

void TestCountDown::invalidateStopsWithoutExpiring()
{
    TestIoManager io;
    CountDown countDown;
    countDown.start(10000);
    io.advanceMs(4000);
    countDown.invalidate();
    QVERIFY(!countDown.isRunning());
    QCOMPARE(countDown.remaining(), qint64(0));
    // The clock is now 24000 ms past the start, well beyond the 10000 ms asked for, so an expiry
    // left over from the start would show here.
    io.advanceMs(20000);
    QVERIFY(!countDown.expired());
}

void TestCountDown::restartMeasuresFromTheNewStart()
{
    TestIoManager io;
    CountDown countDown;
    countDown.start(3000);
    io.advanceMs(3500);
    QVERIFY(countDown.expired());
    countDown.start(3000);
    QVERIFY(!countDown.expired());
    io.advanceMs(1000);
    // 3000 - 1000 leaves 2000. Measured from the first start, 4500 ms would have passed and
    // nothing would remain.
    QCOMPARE(countDown.remaining(), qint64(2000));
}

void TestCountDown::nonPositiveDurationIsAnAssertionFailure()
{
    TestIoManager io;
    CountDown countDown;
    countDown.start(0);
    // Under the test manager the failed assertion is logged as one fatal line and the program goes
    // on, so the test can count it.
    QCOMPARE(io.countLines("Assertion \"msecs > 0\" failed.", LOG_LEVEL_FATAL), 1);
    QVERIFY(io.hasFailure());
}

void TestCountDown::withoutPlatformTimeStandsStill()
{
    QVERIFY(global::ioManager == nullptr);
    CountDown countDown;
    countDown.start(1);
    // Five real milliseconds exceed the duration of 1 ms, yet without a manager no time passes for
    // the countdown and the full 1 ms remains.
    QTest::qWait(5);
    QVERIFY(countDown.isRunning());
    QVERIFY(!countDown.expired());
    QCOMPARE(countDown.remaining(), qint64(1));
}

CORVANA_TEST_MAIN(TestCountDown)
#include "tst_countdown.moc"
