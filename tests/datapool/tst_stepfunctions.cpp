/*
 * Checks the rules that turn a value and a direction into the next value on a grid, and the
 * functions that pick a rule. The first tables cover the plain grid arithmetic and then each rule
 * at the edges of its bands, where the step size changes. The CO2 rule takes its step from the
 * global co2StepFactor, so a unit has to be set before it is called, and cleanup restores the
 * factor after every row. The last tables check which rule belongs to a mode or a parameter id,
 * with a null pointer standing for steps of 1.
 */
#include "datapool/stepfunctions.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

// Lets the function pointer type be stored in a QVariant, which QFETCH needs; it has to stand at
// global scope, before the first column of this type.
Q_DECLARE_METATYPE(StepFunction)

class TestStepFunctions : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void stepToGrid_data();
    void stepToGrid();
    void rules_data();
    void rules();
    void co2InEveryUnit_data();
    void co2InEveryUnit();
    void unknownCo2UnitFallsBackToVolPercent();
    void praeoxyRuleFollowsMode_data();
    void praeoxyRuleFollowsMode();
    void assignment_data();
    void assignment();
};

void TestStepFunctions::cleanup()
{
    // The factor is global and survives a test, so it goes back to 10.0, the value for vol%,
    // before the next row runs.
    co2StepFactor = 10.0f;
}

void TestStepFunctions::stepToGrid_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    // Up gives the next multiple above the value: 23 / 5 is 4 in whole numbers, and (4 + 1) * 5 is
    // 25. A value already on the grid moves a full step, so 25 becomes 30.
    QTest::newRow("23 up to 25") << 5 << 23 << true << 25;
    QTest::newRow("25 up to 30") << 5 << 25 << true << 30;
    // Down fits (value - 1) / step * step: 22 / 5 is 4, giving 20, and for 25 it is 24 / 5, again
    // 4 and 20.
    QTest::newRow("23 down to 20") << 5 << 23 << false << 20;
    QTest::newRow("25 down to 20") << 5 << 25 << false << 20;
    // Integer division rounds toward zero: (0 - 1) / 5 is 0, so 0 stays where it is when stepped
    // down.
    QTest::newRow("0 down: remainder truncated toward zero") << 5 << 0 << false << 0;
    // With the same arithmetic -8 / 5 is -1, so the result is -5, which lies above the start.
    // Negative values don't follow the direction.
    QTest::newRow("-7 down") << 5 << -7 << false << -5;
    QTest::newRow("step 10 from 95 up") << 10 << 95 << true << 100;
    // 99 / 100 is 0, so the last step down ends at 0.
    QTest::newRow("step 100 from 100 down") << 100 << 100 << false << 0;
}

void TestStepFunctions::stepToGrid()
{
    QFETCH(int, step);
    QFETCH(int, value);
    QFETCH(bool, up);
    QFETCH(int, expected);
    // The test slot has the same name and would hide the function, so the global scope has to be
    // named.
    QCOMPARE(::stepToGrid(step, value, up), expected);
}

void TestStepFunctions::rules_data()
{
    QTest::addColumn<StepFunction>("rule");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");

    // The explicit conversion is needed because the type streamed into a row must match the type
    // of its column.
    QTest::newRow("step5 12 up") << StepFunction(step5) << 12 << true << 15;
    QTest::newRow("step5 15 down") << StepFunction(step5) << 15 << false << 10;
    QTest::newRow("step10 70 up") << StepFunction(step10) << 70 << true << 80;
    QTest::newRow("step10 75 down") << StepFunction(step10) << 75 << false << 70;
    QTest::newRow("step100 100 up") << StepFunction(step100) << 100 << true << 200;
    QTest::newRow("step100 150 down") << StepFunction(step100) << 150 << false << 100;

    // stepVt: unchanged up to 20, 2 to 50, 5 to 150, 25 to 300, 50 above.
    QTest::newRow("Vt 19 up unchanged") << StepFunction(stepVt) << 19 << true << 19;
    // 20 is still unchanged on the way down but already steps on the way up, as the next row
    // shows.
    QTest::newRow("Vt 20 down unchanged") << StepFunction(stepVt) << 20 << false << 20;
    QTest::newRow("Vt 20 up step 2") << StepFunction(stepVt) << 20 << true << 22;
    QTest::newRow("Vt 21 down step 2") << StepFunction(stepVt) << 21 << false << 20;
    // 49 / 2 is 24, so the next multiple is 50, exactly the edge of the band.
    QTest::newRow("Vt 49 up step 2") << StepFunction(stepVt) << 49 << true << 50;
    // An edge takes the step of the band it is moving into: 50 goes down by 2 to 48, but up by 5
    // to 55.
    QTest::newRow("Vt 50 down step 2") << StepFunction(stepVt) << 50 << false << 48;
    QTest::newRow("Vt 50 up step 5") << StepFunction(stepVt) << 50 << true << 55;
    QTest::newRow("Vt 51 down step 5") << StepFunction(stepVt) << 51 << false << 50;
    QTest::newRow("Vt 149 up step 5") << StepFunction(stepVt) << 149 << true << 150;
    QTest::newRow("Vt 150 down step 5") << StepFunction(stepVt) << 150 << false << 145;
    QTest::newRow("Vt 150 up step 25") << StepFunction(stepVt) << 150 << true << 175;
    // One above the edge still uses the larger step: 150 / 25 is 6, which gives 150.
    QTest::newRow("Vt 151 down step 25") << StepFunction(stepVt) << 151 << false << 150;
    QTest::newRow("Vt 300 down step 25") << StepFunction(stepVt) << 300 << false << 275;
    QTest::newRow("Vt 300 up step 50") << StepFunction(stepVt) << 300 << true << 350;
    // 300 / 50 is 6, so 301 drops to 300 and not to the multiple of 25 below it.
    QTest::newRow("Vt 301 down step 50") << StepFunction(stepVt) << 301 << false << 300;
    QTest::newRow("Vt 2000 down step 50") << StepFunction(stepVt) << 2000 << false << 1950;

    // stepVtHigh: unchanged below 20, 2 to 50, 5 to 150, 10 to 300, 20 to 1000, 50 above.
    QTest::newRow("VtHigh 18 up unchanged") << StepFunction(stepVtHigh) << 18 << true << 18;
    QTest::newRow("VtHigh 19 down unchanged") << StepFunction(stepVtHigh) << 19 << false << 19;
    // The lower limit depends on the direction: 19 steps up to 20, while the same value is left
    // alone on the way down.
    QTest::newRow("VtHigh 19 up step 2") << StepFunction(stepVtHigh) << 19 << true << 20;
    QTest::newRow("VtHigh 20 down step 2") << StepFunction(stepVtHigh) << 20 << false << 18;
    QTest::newRow("VtHigh 50 down step 2") << StepFunction(stepVtHigh) << 50 << false << 48;
    QTest::newRow("VtHigh 50 up step 5") << StepFunction(stepVtHigh) << 50 << true << 55;
    QTest::newRow("VtHigh 150 down step 5") << StepFunction(stepVtHigh) << 150 << false << 145;
    QTest::newRow("VtHigh 150 up step 10") << StepFunction(stepVtHigh) << 150 << true << 160;
    QTest::newRow("VtHigh 300 down step 10") << StepFunction(stepVtHigh) << 300 << false << 290;
    QTest::newRow("VtHigh 300 up step 20") << StepFunction(stepVtHigh) << 300 << true << 320;
    // 999 / 20 is 49, and 49 * 20 gives 980. The edge itself belongs to the finer band when going
    // down.
    QTest::newRow("VtHigh 1000 down step 20") << StepFunction(stepVtHigh) << 1000 << false << 980;
    QTest::newRow("VtHigh 1000 up step 50") << StepFunction(stepVtHigh) << 1000 << true << 1050;
    // 1000 / 50 is 20, so a value just above the edge lands on 1000.
    QTest::newRow("VtHigh 1001 down step 50") << StepFunction(stepVtHigh) << 1001 << false << 1000;

    // stepVtLow: unchanged below 4, 2 to 50, 5 to 150, 10 to 300, 20 to 1000, 50 above.
    QTest::newRow("VtLow 2 up unchanged") << StepFunction(stepVtLow) << 2 << true << 2;
    QTest::newRow("VtLow 3 down unchanged") << StepFunction(stepVtLow) << 3 << false << 3;
    QTest::newRow("VtLow 3 up step 2") << StepFunction(stepVtLow) << 3 << true << 4;
    // 3 / 2 is 1, so 4 goes to 2. The value 2 is then below the limit and no longer changes.
    QTest::newRow("VtLow 4 down step 2") << StepFunction(stepVtLow) << 4 << false << 2;
    // From 50 on, the results equal those of stepVtHigh; the two rules differ in where stepping
    // begins.
    QTest::newRow("VtLow 50 down step 2") << StepFunction(stepVtLow) << 50 << false << 48;
    QTest::newRow("VtLow 50 up step 5") << StepFunction(stepVtLow) << 50 << true << 55;
    QTest::newRow("VtLow 150 down step 5") << StepFunction(stepVtLow) << 150 << false << 145;
    QTest::newRow("VtLow 150 up step 10") << StepFunction(stepVtLow) << 150 << true << 160;
    QTest::newRow("VtLow 300 down step 10") << StepFunction(stepVtLow) << 300 << false << 290;
    QTest::newRow("VtLow 300 up step 20") << StepFunction(stepVtLow) << 300 << true << 320;
    QTest::newRow("VtLow 1000 down step 20") << StepFunction(stepVtLow) << 1000 << false << 980;
    QTest::newRow("VtLow 1000 up step 50") << StepFunction(stepVtLow) << 1000 << true << 1050;
    QTest::newRow("VtLow 1001 down step 50") << StepFunction(stepVtLow) << 1001 << false << 1000;

    // stepMvHigh: unchanged up to 1000, 100 to 10000, 500 to 30000, 1000 above.
    QTest::newRow("MvHigh 999 up unchanged") << StepFunction(stepMvHigh) << 999 << true << 999;
    QTest::newRow("MvHigh 1000 down unchanged")
        << StepFunction(stepMvHigh) << 1000 << false << 1000;
    // 1000 / 100 is 10, and one more step makes 1100; on the way down the same value is still
    // unchanged.
    QTest::newRow("MvHigh 1000 up step 100") << StepFunction(stepMvHigh) << 1000 << true << 1100;
    QTest::newRow("MvHigh 1001 down step 100") << StepFunction(stepMvHigh) << 1001 << false << 1000;
    // 9999 / 100 is 99, so the edge goes down by the finer step to 9900, while the next row leaves
    // it by 500.
    QTest::newRow("MvHigh 10000 down step 100")
        << StepFunction(stepMvHigh) << 10000 << false << 9900;
    QTest::newRow("MvHigh 10000 up step 500") << StepFunction(stepMvHigh) << 10000 << true << 10500;
    // 29999 / 500 is 59, which gives 29500.
    QTest::newRow("MvHigh 30000 down step 500")
        << StepFunction(stepMvHigh) << 30000 << false << 29500;
    QTest::newRow("MvHigh 30000 up step 1000")
        << StepFunction(stepMvHigh) << 30000 << true << 31000;
    QTest::newRow("MvHigh 30001 down step 1000")
        << StepFunction(stepMvHigh) << 30001 << false << 30000;

    // stepMvLow: unchanged up to 100, 100 to 10000, 500 to 30000, 1000 above.
    QTest::newRow("MvLow 99 up unchanged") << StepFunction(stepMvLow) << 99 << true << 99;
    QTest::newRow("MvLow 100 down unchanged") << StepFunction(stepMvLow) << 100 << false << 100;
    // Stepping starts at 100 instead of 1000 here; from 10000 on, the results match those of
    // stepMvHigh.
    QTest::newRow("MvLow 100 up step 100") << StepFunction(stepMvLow) << 100 << true << 200;
    QTest::newRow("MvLow 101 down step 100") << StepFunction(stepMvLow) << 101 << false << 100;
    QTest::newRow("MvLow 10000 down step 100") << StepFunction(stepMvLow) << 10000 << false << 9900;
    QTest::newRow("MvLow 10000 up step 500") << StepFunction(stepMvLow) << 10000 << true << 10500;
    QTest::newRow("MvLow 30000 down step 500")
        << StepFunction(stepMvLow) << 30000 << false << 29500;
    QTest::newRow("MvLow 30000 up step 1000") << StepFunction(stepMvLow) << 30000 << true << 31000;
    QTest::newRow("MvLow 30001 down step 1000")
        << StepFunction(stepMvLow) << 30001 << false << 30000;

    // The oxygen-flow rules of the two oxygen modes.
    QTest::newRow("Preoxygenation 0 up")
        << StepFunction(stepPraeoxyPreoxygenation) << 0 << true << 5;
    // The result is held between 5 and 25: one step down from 5 would be 0, so 5 is kept.
    QTest::newRow("Preoxygenation 5 down stays 5")
        << StepFunction(stepPraeoxyPreoxygenation) << 5 << false << 5;
    QTest::newRow("Preoxygenation 12 up")
        << StepFunction(stepPraeoxyPreoxygenation) << 12 << true << 15;
    // One step up would be 30, above the upper bound.
    QTest::newRow("Preoxygenation 25 up stays 25")
        << StepFunction(stepPraeoxyPreoxygenation) << 25 << true << 25;
    QTest::newRow("Inhalation 10 up stays 10")
        << StepFunction(stepPraeoxyInhalation) << 10 << true << 10;
    QTest::newRow("Inhalation 1 down stays 1")
        << StepFunction(stepPraeoxyInhalation) << 1 << false << 1;
    QTest::newRow("Inhalation 0 up") << StepFunction(stepPraeoxyInhalation) << 0 << true << 1;
    QTest::newRow("Inhalation 5 down") << StepFunction(stepPraeoxyInhalation) << 5 << false << 4;
    // A value beyond the range is pulled back to the upper bound of 10 instead of going down to
    // 19. Inside the range of 1 to 10 this rule steps by 1.
    QTest::newRow("Inhalation 20 down") << StepFunction(stepPraeoxyInhalation) << 20 << false << 10;
}

void TestStepFunctions::rules()
{
    QFETCH(StepFunction, rule);
    QFETCH(int, value);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QCOMPARE(rule(value, up), expected);
}

void TestStepFunctions::co2InEveryUnit_data()
{
    QTest::addColumn<int>("co2Unit");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    // 600 / 13.161143 is about 45.6 and snaps to step 46. Step 47 is 618.6, rounded to 619, and
    // step 45 is 592.3, rounded to 592.
    QTest::newRow("mmHg") << 0 << 13.161143f << 600 << 619 << 592;
    QTest::newRow("vol%") << 1 << 10.0f << 600 << 610 << 590;
    // 600 / 9.871668 is about 60.8, so it snaps to 61; steps 62 and 60 give 612 and 592.
    QTest::newRow("kPa") << 2 << 9.871668f << 600 << 612 << 592;
    // Off the grid the value first snaps to the nearest display step.
    QTest::newRow("mmHg at 0") << 0 << 13.161143f << 0 << 13 << -13;
    // 990 / 13.161143 is about 75.2 and snaps down to 75, so up is step 76, or 1000, and down is
    // step 74, or 974.
    QTest::newRow("mmHg at 990") << 0 << 13.161143f << 990 << 1000 << 974;
    // About 26.6 steps snap up to 27; steps 28 and 26 are 276.4 and 256.7, rounded to 276 and 257.
    QTest::newRow("kPa at 263") << 2 << 9.871668f << 263 << 276 << 257;
}

void TestStepFunctions::co2InEveryUnit()
{
    QFETCH(int, co2Unit);
    QFETCH(float, factor);
    QFETCH(int, value);
    QFETCH(int, up);
    QFETCH(int, down);
    TestIoManager io;
    // Must come before stepCo2, which receives no unit and reads the global factor.
    setCo2StepFactorForUnit(co2Unit);
    QCOMPARE(co2StepFactor, factor);
    QCOMPARE(stepCo2(value, true), up);
    QCOMPARE(stepCo2(value, false), down);
    // The three known units are accepted without a message.
    QCOMPARE(io.lines.size(), 0);
}

void TestStepFunctions::unknownCo2UnitFallsBackToVolPercent()
{
    TestIoManager io;
    // Moves the factor away from 10.0 first; otherwise the check below would pass even if the
    // unknown unit changed nothing.
    setCo2StepFactorForUnit(0);
    setCo2StepFactorForUnit(3);
    QCOMPARE(co2StepFactor, 10.0f);
    // Exactly one message, so unit 0 contributed none.
    QCOMPARE(io.countLines(QStringLiteral("\"unknown co2unit\""), 3), 1);
}

void TestStepFunctions::praeoxyRuleFollowsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<StepFunction>("rule");
    QTest::newRow("PREOXYGENATION") << 12 << StepFunction(stepPraeoxyPreoxygenation);
    QTest::newRow("INHALATION") << 13 << StepFunction(stepPraeoxyInhalation);
    // A null pointer is a regular answer, so callers have to test for it before calling the rule.
    QTest::newRow("IPPV steps by 1") << 2 << StepFunction(nullptr);
    QTest::newRow("no mode") << 0 << StepFunction(nullptr);
}

void TestStepFunctions::praeoxyRuleFollowsMode()
{
    QFETCH(int, mode);
    QFETCH(StepFunction, rule);
    QVERIFY(praeoxyStepFunctionForMode(mode) == rule);
}

void TestStepFunctions::assignment_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<StepFunction>("rule");
    // The ids are written as plain numbers on purpose of the check: renumbering a parameter would
    // make its row fail.
    QTest::newRow("VT") << 2 << StepFunction(stepVt);
    QTest::newRow("BACKUP_VT") << 47 << StepFunction(stepVt);
    QTest::newRow("VT_HIGH") << 14 << StepFunction(stepVtHigh);
    QTest::newRow("VT_LOW") << 15 << StepFunction(stepVtLow);
    QTest::newRow("MV_HIGH") << 16 << StepFunction(stepMvHigh);
    QTest::newRow("MV_LOW") << 17 << StepFunction(stepMvLow);
    // The three CO2 limits share one rule, so a change of unit alters the steps of all of them.
    QTest::newRow("ETCO2_HIGH") << 20 << StepFunction(stepCo2);
    QTest::newRow("ETCO2_LOW") << 21 << StepFunction(stepCo2);
    QTest::newRow("CO2I_HIGH") << 22 << StepFunction(stepCo2);
    QTest::newRow("TRIGGER_EXSP") << 8 << StepFunction(step5);
    QTest::newRow("PLATEAU_TIME_PERCENT") << 53 << StepFunction(step5);
    QTest::newRow("AUTO_ALARM_LIMITS") << 30 << StepFunction(step5);
    QTest::newRow("BodyHeight") << 60 << StepFunction(step5);
    QTest::newRow("TRIGGER_WINDOW") << 56 << StepFunction(step5);
    QTest::newRow("O2") << 9 << StepFunction(step10);
    QTest::newRow("BRIGHTNESS") << 32 << StepFunction(step10);
    QTest::newRow("BRIGHTNESS_NIGHT") << 41 << StepFunction(step10);
    QTest::newRow("AUDIO_VOLUME") << 33 << StepFunction(step10);
    QTest::newRow("AlarmLED") << 65 << StepFunction(step100);
    QTest::newRow("TI steps by 1") << 29 << StepFunction(nullptr);
    // The rule for this parameter depends on the mode and comes from praeoxyStepFunctionForMode,
    // so null here doesn't mean steps of 1.
    QTest::newRow("PRAEOXY has no fixed rule") << 23 << StepFunction(nullptr);
    // Id 0 is a valid parameter, not a marker for "none".
    QTest::newRow("PEEP steps by 1") << 0 << StepFunction(nullptr);
}

void TestStepFunctions::assignment()
{
    QFETCH(int, id);
    QFETCH(StepFunction, rule);
    // Compares the function pointers themselves, so another rule with the same results would not
    // pass.
    QVERIFY(stepFunctionForParameter(id) == rule);
}

CORVANA_TEST_MAIN(TestStepFunctions)
#include "tst_stepfunctions.moc"
