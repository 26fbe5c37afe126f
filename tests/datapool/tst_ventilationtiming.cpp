/*
 * Checks the free functions that convert between Ti in milliseconds, breaths per minute and the
 * I:E ratio, using tables of inputs and expected results. Each _data slot fills the rows, and Qt
 * Test then runs the slot of the same name once per row, with init() before it and cleanup() after
 * it. A ratio is held as Ti divided by the rest of the cycle, so 1:2.0 is 0.5 and 2.0:1 is 2.
 * Out-of-range input is checked through the log lines that the row's own TestIoManager recorded.
 */
#include "datapool/ventilationtiming.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <memory>

class TestVentilationTiming : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundIeRatio_data();
    void roundIeRatio();
    void calculateIeRatio_data();
    void calculateIeRatio();
    void stepIeRatio_data();
    void stepIeRatio();
    void calculateNewTi_data();
    void calculateNewTi();
    void calculateNewTiOutOfRangeIsFatal_data();
    void calculateNewTiOutOfRangeIsFatal();
    void ensureOneSecondTe_data();
    void ensureOneSecondTe();
    void adaptTiToFrequency_data();
    void adaptTiToFrequency();
    void stepTi_data();
    void stepTi();
    void ieRatioText_data();
    void ieRatioText();
    void minuteVolume();

private:
    // Replaced for every row, so a count of log lines covers that row alone.
    std::unique_ptr<TestIoManager> io;
};

void TestVentilationTiming::init()
{
    io = std::make_unique<TestIoManager>();
}

void TestVentilationTiming::cleanup()
{
    // Destroyed here and not by the assignment in init(), which would build the next manager while
    // the old one still exists.
    io.reset();
}

void TestVentilationTiming::roundIeRatio_data()
{
    QTest::addColumn<float>("ratio");
    QTest::addColumn<float>("expected");
    // Below 1 the figure after the colon is rounded, not the ratio: 1 / 0.5882 = 1.7001 becomes
    // 1.7. In the same way 0.9 gives 1.11, so 1:1.1, although 0.9 already has one decimal.
    QTest::newRow("1:1.7 from 0.5882") << 0.5882f << 1.0f / 1.7f;
    QTest::newRow("1:2.0 from 0.5002") << 0.5002f << 0.5f;
    QTest::newRow("1:1.1 from 0.9") << 0.9f << 1.0f / 1.1f;
    QTest::newRow("1:1 stays") << 1.0f << 1.0f;
    QTest::newRow("2.04 to 2.0") << 2.04f << 2.0f;
    QTest::newRow("2.05 to 2.1") << 2.05f << 2.1f;
}

void TestVentilationTiming::roundIeRatio()
{
    QFETCH(float, ratio);
    QFETCH(float, expected);
    // The leading :: is needed because the slot has the same name and would hide the function.
    // QCOMPARE compares floats with a small relative tolerance.
    QCOMPARE(::roundIeRatio(ratio), expected);
}

void TestVentilationTiming::calculateIeRatio_data()
{
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<float>("expected");
    // The cycle at 12/min is 60000 / 12 = 5000 ms, so 1852 leaves 3148 and 3148 / 1852 = 1.6998
    // rounds to 1:1.7.
    QTest::newRow("1852 at 12: 1:1.7") << 1852 << 12 << true << 1.0f / 1.7f;
    QTest::newRow("1667 at 12: 1:2.0") << 1667 << 12 << true << 0.5f;
    QTest::newRow("2500 at 12: 1:1") << 2500 << 12 << true << 1.0f;
    QTest::newRow("3333 at 12: 2.0:1") << 3333 << 12 << true << 2.0f;
    QTest::newRow("500 at 12 limited to 1:4") << 500 << 12 << true << 0.25f;
    QTest::newRow("500 at 12 unlimited: 1:9.0") << 500 << 12 << false << 1.0f / 9.0f;
    QTest::newRow("4500 at 12 limited to 4:1") << 4500 << 12 << true << 4.0f;
    QTest::newRow("4500 at 12 unlimited: 9.0:1") << 4500 << 12 << false << 9.0f;
    // At 60/min the cycle is 1000 ms, so nothing is left to divide by here, and in the next row
    // the rest is negative (1000 - 5000). Both must still give a finite, positive ratio.
    QTest::newRow("Ti of the whole cycle: limited to 4:1") << 1000 << 60 << true << 4.0f;
    QTest::newRow("Ti beyond the cycle: finite") << 5000 << 60 << false << 99.0f;
}

void TestVentilationTiming::calculateIeRatio()
{
    QFETCH(int, ti);
    QFETCH(int, frequency);
    QFETCH(bool, limit);
    QFETCH(float, expected);
    QCOMPARE(::calculateIeRatio(ti, frequency, limit), expected);
}

void TestVentilationTiming::stepIeRatio_data()
{
    QTest::addColumn<float>("ratio");
    QTest::addColumn<float>("delta");
    QTest::addColumn<float>("expected");
    // A step moves the displayed figure by 0.1, not the ratio itself: 0.5 is 1:2.0, and -0.1 leads
    // to 1:2.1 = 0.476, not to 0.4. The sign gives the direction, negative toward 1:4.
    QTest::newRow("1:2.0 toward 1:4") << 0.5f << -0.1f << 1.0f / 2.1f;
    QTest::newRow("1:2.0 toward 4:1") << 0.5f << 0.1f << 1.0f / 1.9f;
    QTest::newRow("1:1.1 to 1:1") << 1.0f / 1.1f << 0.1f << 1.0f;
    QTest::newRow("1:1 to 1:1.1") << 1.0f << -0.1f << 1.0f / 1.1f;
    QTest::newRow("1:1 to 1.1:1") << 1.0f << 0.1f << 1.1f;
    // At either end of the range a further step outward changes nothing.
    QTest::newRow("1:4 stays") << 0.25f << -0.1f << 0.25f;
    QTest::newRow("4:1 stays") << 4.0f << 0.1f << 4.0f;
}

void TestVentilationTiming::stepIeRatio()
{
    QFETCH(float, ratio);
    QFETCH(float, delta);
    QFETCH(float, expected);
    QCOMPARE(::stepIeRatio(ratio, delta), expected);
}

void TestVentilationTiming::calculateNewTi_data()
{
    QTest::addColumn<unsigned>("frequency");
    QTest::addColumn<float>("ratio");
    QTest::addColumn<unsigned>("expected");
    // Ti is cycle * ratio / (1 + ratio), rounded to the nearest millisecond: 5000 * 0.5 / 1.5 =
    // 1666.7 gives 1667.
    QTest::newRow("12/min 1:2.0") << 12u << 0.5f << 1667u;
    QTest::newRow("20/min 1:2.0") << 20u << 0.5f << 1000u;
    QTest::newRow("12/min 1:2.1") << 12u << 1.0f / 2.1f << 1613u;
    QTest::newRow("12/min 1:1.7") << 12u << 1.0f / 1.7f << 1852u;
    QTest::newRow("6/min 4:1") << 6u << 4.0f << 8000u;
    QTest::newRow("60/min 1:4") << 60u << 0.25f << 200u;
}

void TestVentilationTiming::calculateNewTi()
{
    QFETCH(unsigned, frequency);
    QFETCH(float, ratio);
    QFETCH(unsigned, expected);
    QCOMPARE(::calculateNewTi(frequency, ratio), expected);
    // The rows reach the ends of the accepted range, 6 and 60/min and 1:4 and 4:1, and none of
    // them may be reported as fatal.
    QCOMPARE(io->countLines("", LOG_LEVEL_FATAL), 0);
}

void TestVentilationTiming::calculateNewTiOutOfRangeIsFatal_data()
{
    QTest::addColumn<unsigned>("frequency");
    QTest::addColumn<float>("ratio");
    QTest::addColumn<unsigned>("expected");
    QTest::addColumn<QString>("message");
    // A result is still returned next to the report. Rates 5 and 61 and ratio 5 go through the
    // usual formula, for example 60000 / 61 / 3 = 327.9, so 328. Rate 0 has no cycle length and
    // gives 200.
    QTest::newRow("rate 0") << 0u << 0.5f << 200u << "frequency=0 out of range";
    QTest::newRow("rate 5") << 5u << 0.5f << 4000u << "frequency=5 out of range";
    QTest::newRow("rate 61") << 61u << 0.5f << 328u << "frequency=61 out of range";
    QTest::newRow("ratio 5") << 12u << 5.0f << 4167u << "ie_ratio=5.000000 out of range";
}

void TestVentilationTiming::calculateNewTiOutOfRangeIsFatal()
{
    QFETCH(unsigned, frequency);
    QFETCH(float, ratio);
    QFETCH(unsigned, expected);
    QFETCH(QString, message);
    QCOMPARE(::calculateNewTi(frequency, ratio), expected);
    QCOMPARE(io->countLines(message, LOG_LEVEL_FATAL), 1);
    QVERIFY(io->hasFailure());
}

void TestVentilationTiming::ensureOneSecondTe_data()
{
    QTest::addColumn<int>("ti");
    QTest::addColumn<unsigned>("frequency");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");
    // The cap is the cycle less 1000 ms: 60000 / 4 - 1000 = 14000.
    QTest::newRow("4/min leaves 6000") << 6000 << 4u << 6000 << false;
    QTest::newRow("4/min caps at 14000") << 15000 << 4u << 14000 << false;
    QTest::newRow("1/min caps at 59000") << 60000 << 1u << 59000 << false;
    QTest::newRow("5/min caps at 11000") << 12000 << 5u << 11000 << false;
    QTest::newRow("negative counts as 0") << -500 << 4u << 0 << false;
    // An unsupported rate is logged as an error and Ti comes back unchanged.
    QTest::newRow("rate 6 out of range") << 9000 << 6u << 9000 << true;
    QTest::newRow("rate 0 out of range") << 9000 << 0u << 9000 << true;
}

void TestVentilationTiming::ensureOneSecondTe()
{
    QFETCH(int, ti);
    QFETCH(unsigned, frequency);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    QCOMPARE(::ensureOneSecondTe(ti, frequency), expected);
    QCOMPARE(io->countLines(QStringLiteral("frequency = %1 out of range").arg(frequency),
                            LOG_LEVEL_ERROR),
             logged ? 1 : 0);
}

void TestVentilationTiming::adaptTiToFrequency_data()
{
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("expected");
    // The ratio is carried over, not Ti: 1667 at 12/min is 1:2.0, and 60000 / 14 / 3 = 1428.6
    // gives 1429. Rounding the ratio to one decimal is what lets the next row return to exactly
    // 1667.
    QTest::newRow("12 to 14 keeps 1:2.0") << 1667 << 12 << 14 << 1429;
    QTest::newRow("14 to 12 keeps 1:2.0") << 1429 << 14 << 12 << 1667;
    // Needs its own case: going through the rounded ratio 1:3.1 would turn 1234 into 1220.
    QTest::newRow("same rate") << 1234 << 12 << 12 << 1234;
    // Below 6/min Ti is kept in whole seconds and the ratio is not preserved.
    QTest::newRow("6 down to 5 rounds to seconds") << 3333 << 6 << 5 << 3000;
    QTest::newRow("6 down to 5 rounds half up") << 3500 << 6 << 5 << 4000;
    QTest::newRow("4 up to 5 keeps 1 s of Te") << 14000 << 4 << 5 << 11000;
    // From 6/min on, the ratio limits apply again: a 10000 ms cycle allows 2000 (1:4) to 8000
    // (4:1).
    QTest::newRow("5 up to 6 from a short Ti raised to 2000") << 1000 << 5 << 6 << 2000;
    QTest::newRow("5 up to 6 from a long Ti lowered to 8000") << 11000 << 5 << 6 << 8000;
    // The change passes through 6/min: 4000 of 10000 is 1:1.5, and 60000 / 7 / 2.5 = 3428.6 gives
    // 3429.
    QTest::newRow("3 up to 7 keeps the ratio met at 6") << 4000 << 3 << 7 << 3429;
}

void TestVentilationTiming::adaptTiToFrequency()
{
    QFETCH(int, ti);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, expected);
    QCOMPARE(::adaptTiToFrequency(ti, from, to), expected);
    QCOMPARE(io->countLines("", LOG_LEVEL_FATAL), 0);
}

void TestVentilationTiming::stepTi_data()
{
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    // Here up raises the figure after the colon and so shortens Ti: 5000 / 3.1 = 1612.9. At rate 4
    // below, up lengthens Ti by 1000 ms.
    QTest::newRow("12/min up: 1:2.0 to 1:2.1") << 1667 << 12 << true << 1613;
    QTest::newRow("12/min down: 1:2.0 to 1:1.9") << 1667 << 12 << false << 1724;
    QTest::newRow("12/min at 1:4 up stays") << 1000 << 12 << true << 1000;
    QTest::newRow("rate 4 from 5000 up") << 5000 << 4 << true << 6000;
    QTest::newRow("rate 4 from 14000 up stays") << 14000 << 4 << true << 14000;
    QTest::newRow("rate 4 from 6000 down") << 6000 << 4 << false << 5000;
    QTest::newRow("rate 4 from 1000 down stays") << 1000 << 4 << false << 1000;
    QTest::newRow("rate 4 from 500 down goes to 1000, not up") << 500 << 4 << false << 1000;
    // No step can be computed without a cycle, so -1 is returned, with no fatal report.
    QTest::newRow("rate 0") << 1000 << 0 << true << -1;
}

void TestVentilationTiming::stepTi()
{
    QFETCH(int, ti);
    QFETCH(int, frequency);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QCOMPARE(::stepTi(ti, frequency, up), expected);
    QCOMPARE(io->countLines("", LOG_LEVEL_FATAL), 0);
}

void TestVentilationTiming::ieRatioText_data()
{
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QString>("expected");
    // An even split is written 1:1 without decimals; other ratios carry one decimal on the larger
    // side.
    QTest::newRow("1000 at 20") << 1000 << 20 << "1:2.0";
    QTest::newRow("1500 at 20") << 1500 << 20 << "1:1";
    QTest::newRow("2000 at 20") << 2000 << 20 << "2.0:1";
    QTest::newRow("1852 at 12") << 1852 << 12 << "1:1.7";
    QTest::newRow("500 at 12, not limited") << 500 << 12 << "1:9.0";
    QTest::newRow("rate 0") << 1000 << 0 << "---";
    QTest::newRow("rate 0, other Ti") << 59000 << 0 << "---";
}

void TestVentilationTiming::ieRatioText()
{
    QFETCH(int, ti);
    QFETCH(int, frequency);
    QFETCH(QString, expected);
    QCOMPARE(getIeRatioText(ti, frequency), expected);
}

void TestVentilationTiming::minuteVolume()
{
    // 600 * 12 = 7200, divided by 1000.
    QCOMPARE(calculateMinuteVolume(600, 12), 7.2f);
    QCOMPARE(calculateMinuteVolume(0, 12), 0.0f);
}

CORVANA_TEST_MAIN(TestVentilationTiming)
#include "tst_ventilationtiming.moc"
