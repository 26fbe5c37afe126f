/*
 * Checks how pressure samples are gathered breath by breath and turned into mean, peak and
 * plateau. A container ignores samples until the first endBreath(); after that add() collects,
 * markExpiration() notes where the expiration starts, and the next endBreath() closes the breath
 * and updates the result. The cases feed simple number series whose statistics can be worked out
 * by hand. Errors are read from the platform's log, which init() empties before each case.
 */
#include "control/pressurecontainer.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

class TestPressureContainer : public QObject
{
    Q_OBJECT

private slots:
    void init() { platform.clearRecords(); }
    void collectsFromTheFirstCompleteBreath();
    void breathStatistics_data();
    void breathStatistics();
    void emptyBreathIsNotCounted();
    void averagesOverTheLastBreaths();
    void overlongBreathIsClosed();
    void resetWaitsForTheNextBreath();

private:
    // A started container holding one breath of `count` samples 0, 10, 20, ...; the
    // expiration is marked before the sample with each index of `marks`.
    static void fill(PressureContainer &container, int count, const QList<int> &marks);
    // Records what the containers log; the cases compare its lines with the expected errors.
    TestIoManager platform;
};

void TestPressureContainer::fill(PressureContainer &container, int count, const QList<int> &marks)
{
    for (int i = 0; i < count; ++i) {
        if (marks.contains(i))
            container.markExpiration();
        container.add(i * 10);
    }
    // An index equal to count lies behind the last sample, where the loop no longer reaches it.
    if (marks.contains(count))
        container.markExpiration();
}

void TestPressureContainer::collectsFromTheFirstCompleteBreath()
{
    PressureContainer container;
    QVERIFY(container.isWaitingForFirstBreath());
    // While waiting, add() returns false and stores nothing, so a breath already under way is not
    // counted as a whole one.
    QVERIFY(!container.add(1000));
    container.markExpiration();
    QCOMPARE(container.sampleCount(), 0);

    container.endBreath(); // the first breath begins
    QVERIFY(!container.isWaitingForFirstBreath());
    // This first call only opens a breath: there is nothing to close, so the history stays empty
    // and no error is logged.
    QCOMPARE(container.historySize(), 0);
    QVERIFY(platform.lines.isEmpty());
    QVERIFY(container.add(1000));
    QCOMPARE(container.sampleCount(), 1);
}

void TestPressureContainer::breathStatistics_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<float>("mean");
    QTest::addColumn<float>("peak");
    QTest::addColumn<float>("plateau");
    QTest::addColumn<QString>("logged");

    // The samples run from 0 to 290, so the mean is 145. The peak of 270 is the average of the
    // last five, 250 to 290, and not the maximum. The plateau averages samples 10 to 19, which are
    // 100 to 190: 145.
    QTest::newRow("plateau from the ten samples before the expiration")
        << 30 << QList<int> {20} << 145.0f << 270.0f << 145.0f << QString();
    QTest::newRow("expiration at the end")
        << 30 << QList<int> {30} << 145.0f << 270.0f << 245.0f << QString();
    // Ten samples are just enough: 0 to 90 average 45.
    QTest::newRow("expiration after exactly ten samples")
        << 12 << QList<int> {10} << 55.0f << 90.0f << 45.0f << QString();
    // The mark at 15 gives samples 5 to 14, 50 to 140, and so 95; the one at 25 would have given
    // 195.
    QTest::newRow("only the first mark counts")
        << 30 << QList<int> {15, 25} << 145.0f << 270.0f << 95.0f << QString();
    // The mark at 0 is ignored and does not use up the first place, so the one at 20 still counts.
    QTest::newRow("a mark at 0 is no mark")
        << 30 << QList<int> {0, 20} << 145.0f << 270.0f << 145.0f << QString();
    // With fewer than ten samples before the mark the plateau stays 0 and an error is logged,
    // while mean and peak remain valid.
    QTest::newRow("expiration too early")
        << 30 << QList<int> {5} << 145.0f << 270.0f << 0.0f
        << QStringLiteral("\"ERROR: could not calc pPlat. exPos 5, size 30\"");
    // Position -1 in the message stands for a breath without a mark.
    QTest::newRow("no expiration")
        << 30 << QList<int> {} << 145.0f << 270.0f << 0.0f
        << QStringLiteral("\"ERROR: could not calc pPlat. exPos -1, size 30\"");
    QTest::newRow("fewer than five samples have no peak")
        << 4 << QList<int> {} << 15.0f << 0.0f << 0.0f
        << QStringLiteral("\"ERROR: could not calc pPlat. exPos -1, size 4\"");
}

void TestPressureContainer::breathStatistics()
{
    QFETCH(int, count);
    QFETCH(QList<int>, marks);
    QFETCH(float, mean);
    QFETCH(float, peak);
    QFETCH(float, plateau);
    QFETCH(QString, logged);

    PressureContainer container;
    // The first call opens the breath, the second closes it and computes the result.
    container.endBreath();
    fill(container, count, marks);
    container.endBreath();

    QCOMPARE(container.historySize(), 1);
    QCOMPARE(container.sampleCount(), 0);
    QCOMPARE(container.getResult().mean, mean);
    QCOMPARE(container.getResult().peak, peak);
    QCOMPARE(container.getResult().plateau, plateau);
    if (logged.isEmpty()) {
        QVERIFY(platform.lines.isEmpty());
    } else {
        QCOMPARE(platform.lines.size(), 1);
        QCOMPARE(platform.lines.first().level, int(LOG_LEVEL_ERROR));
        QCOMPARE(platform.lines.first().text, logged);
    }
}

void TestPressureContainer::emptyBreathIsNotCounted()
{
    PressureContainer container;
    container.endBreath();
    fill(container, 30, {20});
    container.endBreath();
    // A copy of the result, to show that closing an empty breath logs an error but changes neither
    // result nor history.
    const PressureContainer::StatResult before = container.getResult();

    container.endBreath();
    QCOMPARE(platform.countLines(QStringLiteral("\"emtpy pressure container!\""), LOG_LEVEL_ERROR),
             1);
    QCOMPARE(container.historySize(), 1);
    QCOMPARE(container.getResult().mean, before.mean);
    QCOMPARE(container.getResult().plateau, before.plateau);
}

void TestPressureContainer::averagesOverTheLastBreaths()
{
    PressureContainer container;
    container.endBreath();
    // Breath k: 20 samples of k x 100 with the expiration after 15; its peak is k x 100 too.
    auto breath = [&container](int k) {
        for (int i = 0; i < 20; ++i) {
            // With the mark at 15 the plateau has its ten samples, 5 to 14, so no breath logs an
            // error.
            if (i == 15)
                container.markExpiration();
            container.add(k * 100);
        }
        container.endBreath();
    };
    for (int k = 1; k <= 8; ++k)
        breath(k);
    QCOMPARE(container.historySize(), 8);
    // The mean of 100 to 800.
    QCOMPARE(container.getResult().mean, 450.0f);

    breath(9); // averages nine, then keeps the newest eight
    // 100 to 900 average 500; trimming to eight before averaging would have given 550. The peak is
    // not averaged, it is 900.
    QCOMPARE(container.getResult().mean, 500.0f);
    QCOMPARE(container.getResult().plateau, 500.0f);
    QCOMPARE(container.getResult().peak, 900.0f);
    QCOMPARE(container.historySize(), 8);

    breath(10); // breaths 2 to 10
    // Breath 1 was dropped after the previous result, so 200 to 1000 average 600.
    QCOMPARE(container.getResult().mean, 600.0f);
    QCOMPARE(container.getResult().peak, 1000.0f);
    QCOMPARE(container.historySize(), 8);
    QVERIFY(platform.lines.isEmpty());
}

void TestPressureContainer::overlongBreathIsClosed()
{
    PressureContainer container;
    container.endBreath();
    // Fills the breath to its limit exactly; it is still open afterwards, with the history empty.
    for (int i = 0; i < PressureContainer::MAX_SAMPLES; ++i)
        QVERIFY(container.add(500));
    QCOMPARE(container.sampleCount(), 6100);
    QCOMPARE(container.historySize(), 0);

    QVERIFY(container.add(9999)); // closes the breath and is dropped
    QCOMPARE(container.sampleCount(), 0);
    QCOMPARE(container.historySize(), 1);
    // The mean stays at 500 because the sample of 9999 went into neither the closed breath nor the
    // next one.
    QCOMPARE(container.getResult().mean, 500.0f);
    QCOMPARE(container.getResult().peak, 500.0f);
}

void TestPressureContainer::resetWaitsForTheNextBreath()
{
    PressureContainer container;
    container.endBreath();
    fill(container, 30, {20});
    container.endBreath();
    // Leaves a breath half filled, so reset() has both open samples and a finished breath to
    // discard.
    fill(container, 10, {});
    QCOMPARE(container.historySize(), 1);

    container.reset();
    QVERIFY(container.isWaitingForFirstBreath());
    QCOMPARE(container.historySize(), 0);
    QCOMPARE(container.sampleCount(), 0);
    QCOMPARE(container.getResult().mean, 0.0f);
    QCOMPARE(container.getResult().peak, 0.0f);
    QCOMPARE(container.getResult().plateau, 0.0f);
    // After a reset samples are refused again until the next endBreath().
    QVERIFY(!container.add(100));
}

CORVANA_TEST_MAIN(TestPressureContainer)
#include "tst_pressurecontainer.moc"
