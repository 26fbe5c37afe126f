/*
 * Feeds a flow-sensor filter with hand-made 10-ms records and checks what it makes of them:
 * corrected volumes, breathing rate, minute volume and the marking of missing breaths. record()
 * and helper() build the two inputs of a call, and breath() plays a whole breath while moving the
 * test clock, which the filter's apnoea timer depends on. The filter keeps a history between
 * calls, so each test builds its own filter and the order of the records matters. A change of the
 * inspiration bit is what ends a phase.
 */
#include "app/logging.h"
#include "control/sim/sytavenfilter.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

namespace {

// A valid flow-sensor record as the sensor sends it every 10 ms.
SyTavenData record(bool inspiration, float ti, int vti, float te, int vte)
{
    SyTavenData data;
    data.valid = true;
    data.status = inspiration ? SyTavenData::STATUS_INSPIRATION : 0;
    data.ti = ti;
    data.vti = vti;
    data.te = te;
    data.vte = vte;
    return data;
}

// The default of 1050 hPa gives a correction factor of 0.98375. Tests that want round numbers pass
// 1013 and feed 492 ml, which the filter turns into 500.
SyTavenHelperData helper(float ambient = 1050.0f, int af = 20, bool apnoea = false)
{
    SyTavenHelperData h;
    h.ambientPressure = ambient;
    h.af = af;
    h.apnoea = apnoea;
    return h;
}

} // namespace

class TestSyTavenFilter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void apnoeaTimeout_data();
    void apnoeaTimeout();
    void negativeRateIsAnAssertionFailure();
    void apnoeaFlagMeansNoBreathData();
    void ambientCorrection_data();
    void ambientCorrection();
    void fiveBreathsGiveRateAndMinuteVolume();
    void volumesAreTheLatestPlausibleOnes();
    void invalidRecordRestartsTheHistory();
    void afterResetNoValuesUntilThreeInspirations();
    void implausibleBreathsAreCutAt200Records();

private:
    // Feeds one breath as 10-ms records: inspiration then expiration.
    SyTavenData breath(SyTavenFilter &filter, float ti, int vti, float te, int vte,
                       const SyTavenHelperData &h);

    // Owns the test clock and the log. It is created before a test builds its filter and deleted
    // after that local filter has gone.
    TestIoManager *io = nullptr;
};

void TestSyTavenFilter::init()
{
    io = new TestIoManager;
}

void TestSyTavenFilter::cleanup()
{
    delete io;
    io = nullptr;
}

// Sends ti x 100 inspiration records and te x 100 expiration records: 1 s and 2 s give 100 and
// 200. The returned result is that of the last expiration record, so this expiration is still
// open; it is completed by the first record of the next breath.
SyTavenData TestSyTavenFilter::breath(SyTavenFilter &filter, float ti, int vti, float te, int vte,
                                      const SyTavenHelperData &h)
{
    SyTavenData result;
    // The sensor reports the times and volumes of the phases that ended last.
    for (int i = 0; i < int(ti * 100); ++i) {
        result = filter.filter(record(true, ti, vti, te, vte), h);
        io->advanceMs(10);
    }
    for (int i = 0; i < int(te * 100); ++i) {
        result = filter.filter(record(false, ti, vti, te, vte), h);
        io->advanceMs(10);
    }
    return result;
}

void TestSyTavenFilter::apnoeaTimeout_data()
{
    QTest::addColumn<int>("af");
    QTest::addColumn<int>("timeout");

    // The time-out is two breaths at the set rate, 120000 ms divided by the rate and held at
    // 61000. Rate 12 gives 10000, rate 7 gives 17142 with the remainder dropped, and rate 1 would
    // give 120000 but is capped. Rate 0 takes the cap without a division.
    QTest::newRow("rate 0") << 0 << 61000;
    QTest::newRow("rate 1: capped") << 1 << 61000;
    QTest::newRow("rate 2") << 2 << 60000;
    QTest::newRow("rate 12") << 12 << 10000;
    QTest::newRow("rate 7: integer division") << 7 << 17142;
}

void TestSyTavenFilter::apnoeaTimeout()
{
    QFETCH(int, af);
    QFETCH(int, timeout);

    SyTavenFilter filter;
    // The same record is sent again and again, so no phase change restarts the timer and only the
    // clock decides.
    const SyTavenData phase = record(true, 1.0f, 500, 2.0f, 500);
    QVERIFY(!filter.filter(phase, helper(1013, af)).noBreathData);
    // Exactly at the time-out the breath data is still there, with 500 ml corrected to 508; one
    // millisecond later it is gone and the volumes are 0.
    io->advanceMs(timeout);
    SyTavenData result = filter.filter(phase, helper(1013, af));
    QVERIFY(!result.noBreathData);
    QCOMPARE(result.vte, 508);
    io->advanceMs(1);
    result = filter.filter(phase, helper(1013, af));
    QVERIFY(result.noBreathData);
    QCOMPARE(result.vte, 0);
    QCOMPARE(result.vti, 0);
    QCOMPARE(result.mve, 0.0f);
    // A phase change restarts the timer.
    result = filter.filter(record(false, 1.0f, 500, 2.0f, 500), helper(1013, af));
    QVERIFY(!result.noBreathData);
}

void TestSyTavenFilter::negativeRateIsAnAssertionFailure()
{
    SyTavenFilter filter;
    // The negative rate is reported once through the log and the filter goes on working; the same
    // rate at a later call is used below to look at the time-out.
    filter.filter(record(true, 1.0f, 500, 2.0f, 500), helper(1013, -3));
    QCOMPARE(io->countLines("Assertion \"AF>=0\" failed.", LOG_LEVEL_FATAL), 1);
    // The timer falls back to the longest time-out instead of a negative one.
    io->advanceMs(61000);
    QVERIFY(!filter.filter(record(true, 1.0f, 500, 2.0f, 500), helper(1013, -3)).noBreathData);
    QCOMPARE(io->countLines("msecs > 0"), 0);
}

void TestSyTavenFilter::apnoeaFlagMeansNoBreathData()
{
    SyTavenFilter filter;
    // Five breaths first, so that there is a rate and a minute volume that the flag can be seen to
    // suppress.
    for (int i = 0; i < 5; ++i)
        breath(filter, 1.0f, 492, 2.0f, 492, helper(1013));
    const SyTavenData result
        = filter.filter(record(true, 1.0f, 492, 2.0f, 492), helper(1013, 20, true));
    QVERIFY(result.noBreathData);
    QCOMPARE(result.mve, 0.0f);
    QCOMPARE(result.vte, 0);
    QCOMPARE(result.vti, 0);
    // The rate stays.
    QCOMPARE(result.af, 20.0f);
}

void TestSyTavenFilter::ambientCorrection_data()
{
    QTest::addColumn<float>("ambient");
    QTest::addColumn<int>("vti");
    QTest::addColumn<int>("vte");
    QTest::addColumn<int>("correctedVti");
    QTest::addColumn<int>("correctedVte");

    // Factor 1.9025 - 0.000875 x ambient.
    QTest::newRow("1050 hPa: 0.98375") << 1050.0f << 500 << 500 << 492 << 492;
    QTest::newRow("1013 hPa: 1.016125") << 1013.0f << 500 << 500 << 508 << 508;
    // 500 ml x 1.016125 is 508.06 and becomes 508. With the limits row the corrected 5080 and 3556
    // ml are held at 5000 for Vti and 3500 for Vte.
    QTest::newRow("1013 hPa, limits") << 1013.0f << 5000 << 3500 << 5000 << 3500;
    QTest::newRow("700 hPa: 1.2900") << 700.0f << 100 << 1000 << 129 << 1290;
    // At 2200 hPa the factor is 1.9025 - 1.925 = -0.0225. The volumes are held at 0 instead of
    // turning negative.
    QTest::newRow("factor below 0") << 2200.0f << 500 << 500 << 0 << 0;
}

void TestSyTavenFilter::ambientCorrection()
{
    QFETCH(float, ambient);
    QFETCH(int, vti);
    QFETCH(int, vte);
    QFETCH(int, correctedVti);
    QFETCH(int, correctedVte);

    SyTavenFilter filter;
    const SyTavenData result = filter.filter(record(true, 1.0f, vti, 2.0f, vte), helper(ambient));
    QCOMPARE(result.vti, correctedVti);
    QCOMPARE(result.vte, correctedVte);
}

void TestSyTavenFilter::fiveBreathsGiveRateAndMinuteVolume()
{
    SyTavenFilter filter;
    // 492 ml at 1013 hPa is 500 ml corrected.
    const SyTavenHelperData h = helper(1013.0f, 20);
    SyTavenData result;
    // The expiration of the newest breath is still open after breath(), so a sixth breath is fed
    // to have five complete ones.
    for (int i = 0; i < 6; ++i)
        result = breath(filter, 1.0f, 492, 2.0f, 492, h);
    // Five breaths: T = 5 x (1 + 2) s, V = 5 x 500 ml.
    QCOMPARE(result.af, 20.0f);
    // Five breaths bring 2500 ml in 15 s, which is 10 l in a minute.
    QCOMPARE(result.mve, 10.0f);
    QCOMPARE(result.vte, 500);
    QCOMPARE(result.vti, 500);
    QVERIFY(!result.noBreathData);
    // One record per phase of the five breaths evaluated plus the newest, nothing more.
    QVERIFY(filter.recordCount() <= 12);

    // Five slower breaths (Te 5 s) replace the old ones completely: 60 / 6 s.
    for (int i = 0; i < 5; ++i)
        result = breath(filter, 1.0f, 492, 5.0f, 492, h);
    // The five breaths now bring 2500 ml in 30 s, so both values halve. An old breath left in the
    // evaluation would pull them up.
    QCOMPARE(result.af, 10.0f);
    QCOMPARE(result.mve, 5.0f);
}

void TestSyTavenFilter::volumesAreTheLatestPlausibleOnes()
{
    SyTavenFilter filter;
    const SyTavenHelperData h = helper(1013.0f, 20);
    breath(filter, 1.0f, 492, 2.0f, 492, h);
    breath(filter, 1.0f, 492, 2.0f, 492, h);
    // A phase too short to count: the last plausible volumes stay.
    SyTavenData result = filter.filter(record(true, 1.0f, 492, 0.04f, 300), h);
    QCOMPARE(result.vte, 500);
    // A Vti of 3 ml is passed over in the same way as the Te of 0.04 s, and the last plausible 500
    // ml stays.
    result = filter.filter(record(false, 1.0f, 3, 0.04f, 300), h);
    QCOMPARE(result.vti, 500);
    // Minute volume and rate from the complete breaths before them.
    QCOMPARE(result.af, 20.0f);
}

void TestSyTavenFilter::invalidRecordRestartsTheHistory()
{
    SyTavenFilter filter;
    const SyTavenHelperData h = helper(1013.0f, 20);
    for (int i = 0; i < 3; ++i)
        breath(filter, 1.0f, 492, 2.0f, 492, h);

    // The invalid record carries otherwise normal values, so only the valid flag can be what
    // empties the history.
    SyTavenData invalid = record(true, 1.0f, 492, 2.0f, 492);
    invalid.valid = false;
    const SyTavenData passed = filter.filter(invalid, h);
    QCOMPARE(filter.recordCount(), 0);
    // Returned unchanged: not corrected, not evaluated.
    QCOMPARE(passed.vte, 492);
    // record() does not set af, so -1 is what the record came in with.
    QCOMPARE(passed.af, -1.0f);

    // A new history: Ti 1.5 s and Te 1.5 s give 20 /min only from the new breaths.
    SyTavenData result = breath(filter, 1.5f, 492, 1.5f, 492, h);
    // The earlier breaths had a Ti of 1 s and a Te of 2 s, which is also 3 s in all. What shows
    // the restart is the record count of 0 above.
    result = breath(filter, 1.5f, 492, 1.5f, 492, h);
    QCOMPARE(result.af, 20.0f);
    QCOMPARE(result.mve, 10.0f);
}

void TestSyTavenFilter::afterResetNoValuesUntilThreeInspirations()
{
    SyTavenFilter filter;
    filter.reset();
    const SyTavenHelperData h = helper(1013.0f, 15);
    // Breaths of 4 s: 15 /min. The third complete inspiration ends inside the third breath.
    SyTavenData result = breath(filter, 1.0f, 492, 3.0f, 492, h);
    QCOMPARE(result.af, -1.0f);
    QCOMPARE(result.mve, -1.0f);
    result = breath(filter, 1.0f, 492, 3.0f, 492, h);
    QCOMPARE(result.af, -1.0f);
    // The third inspiration has 99 records and is still open. The first expiration record after it
    // completes it, and with that the rate and the minute volume appear: 15 x 0.5 l = 7.5.
    for (int i = 0; i < 99; ++i)
        result = filter.filter(record(true, 1.0f, 492, 3.0f, 492), h);
    QCOMPARE(result.af, -1.0f);
    result = filter.filter(record(false, 1.0f, 492, 3.0f, 492), h);
    QCOMPARE(result.af, 15.0f);
    QCOMPARE(result.mve, 7.5f);
}

void TestSyTavenFilter::implausibleBreathsAreCutAt200Records()
{
    SyTavenFilter filter;
    const SyTavenHelperData h = helper(1013.0f, 20);
    // Each record flips the phase and has zero times and volumes, so none can be merged or
    // evaluated and the history grows by one each time. The 201st record triggers the cut back to
    // 200 and its log line.
    for (int i = 0; i < 200; ++i)
        filter.filter(record(i % 2 == 0, 0.0f, 0, 0.0f, 0), h);
    QCOMPARE(filter.recordCount(), 200);
    QCOMPARE(io->countLines("shrinking list!", LOG_LEVEL_ERROR), 0);
    filter.filter(record(true, 0.0f, 0, 0.0f, 0), h);
    QCOMPARE(io->countLines("shrinking list!", LOG_LEVEL_ERROR), 1);
    QCOMPARE(filter.recordCount(), 200);
}

CORVANA_TEST_MAIN(TestSyTavenFilter)
#include "tst_sytavenfilter.moc"
