/*
 * Tests how CurveAutoScaler picks one scale out of a list of nested ones: the first that holds the
 * values still in its window and, while the line is active, the value of the line too. The usual
 * path is to build a scaler with a window length, add scales from narrow to wide, feed values and
 * compare the active index. A TestIoManager beside the scaler records failed assertions, so a test
 * can count them and carry on after one; a count of 0 shows that legal input trips none.
 */
#include "app/logging.h"
#include "display/curveautoscaler.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

// QTest keeps the cells of a data table by metatype, so the columns of type CurveScale need this.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CurveScale)

namespace {

// The two leading zeros are minCount and maxCount, which addScaling requires to be 0; rows that
// break this rule spell out the whole aggregate instead.
CurveScale scale(int min, int max, int bottom, int top)
{
    return {0, 0, min, max, bottom, top, 1, 1};
}

// The condition must match the source text of the assertion in the scaler character for character,
// so rewording a condition there means changing it here too.
QString assertion(const char *condition)
{
    return QStringLiteral("Assertion \"%1\" failed.").arg(QLatin1String(condition));
}

} // namespace

class TestCurveAutoScaler : public QObject
{
    Q_OBJECT

private slots:
    void choosesNarrowestScaleHoldingTheWindow_data();
    void choosesNarrowestScaleHoldingTheWindow();
    void outlierCountsUntilItLeavesTheWindow();
    void lineValueSelectsScaleOnlyWhileActive();
    void resetForgetsTheWindow();
    void addScalingRejectsScalesNotStrictlyWider_data();
    void addScalingRejectsScalesNotStrictlyWider();
    void emptyScalerFailsTheRangeAssertion();

private:
    // Three nested scales: [-10, 10], [-20, 20], [-30, 30].
    static void addThreeScales(CurveAutoScaler &scaler);
};

void TestCurveAutoScaler::addThreeScales(CurveAutoScaler &scaler)
{
    scaler.addScaling(scale(-10, 10, -12, 12));
    scaler.addScaling(scale(-20, 20, -22, 22));
    scaler.addScaling(scale(-30, 30, -32, 32));
}

void TestCurveAutoScaler::choosesNarrowestScaleHoldingTheWindow_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("expected");

    // Both limits belong to a scale: -10 and 10 stay in the first, while 11 needs the second and
    // -21 the third. A value that fits nowhere, such as 500, falls back to the last scale.
    QTest::newRow("all inside the first") << QList<int> {5, -10, 10, 0} << 0;
    QTest::newRow("edges count as inside") << QList<int> {-20, 20} << 1;
    QTest::newRow("one above the first") << QList<int> {0, 11, 0} << 1;
    QTest::newRow("one below the second") << QList<int> {-21, 0} << 2;
    QTest::newRow("outside every scale takes the last") << QList<int> {0, 500} << 2;
    QTest::newRow("far below every scale") << QList<int> {-500} << 2;
}

void TestCurveAutoScaler::choosesNarrowestScaleHoldingTheWindow()
{
    QFETCH(QList<int>, values);
    QFETCH(int, expected);

    TestIoManager io;
    // A window of 8 is longer than any row of values, so none drops out before the check, and with
    // the line switched off the values alone decide.
    CurveAutoScaler scaler(8);
    scaler.setLineActive(false);
    addThreeScales(scaler);
    for (int v : values)
        scaler.addValue(v);

    QCOMPARE(scaler.getActiveIndex(), expected);
    // Each scale reaches 10 further down than the one before: index 0 gives -12, index 1 gives -22
    // and index 2 gives -32.
    QCOMPARE(scaler.getActiveScaling().BOTTOM, -12 - 10 * expected);
    QCOMPARE(io.countLines(QStringLiteral("Assertion")), 0);
}

void TestCurveAutoScaler::outlierCountsUntilItLeavesTheWindow()
{
    TestIoManager io;
    CurveAutoScaler scaler(5);
    addThreeScales(scaler);

    // 25 lies above 20 and needs the third scale; -15 alone would need only the second.
    scaler.addValue(25);
    QCOMPARE(scaler.getActiveIndex(), 2);
    scaler.addValue(-15);
    // Four more values push the 25 out, the -15 is still in the window.
    for (int i = 0; i < 3; ++i) {
        scaler.addValue(0);
        QCOMPARE(scaler.getActiveIndex(), 2);
    }
    scaler.addValue(0);
    QCOMPARE(scaler.getActiveIndex(), 1);
    scaler.addValue(0);
    QCOMPARE(scaler.getActiveIndex(), 0);
    // Many rounds of the ring keep the counters consistent.
    for (int i = 0; i < 23; ++i)
        scaler.addValue(i % 3 == 0 ? 15 : 3);
    // The last five of the 23 values are 15, 3, 3, 15, 3 (i = 18 to 22). A 15 is still in the
    // window, so the second scale is due.
    QCOMPARE(scaler.getActiveIndex(), 1);
    for (int i = 0; i < 5; ++i)
        scaler.addValue(3);
    QCOMPARE(scaler.getActiveIndex(), 0);
    QCOMPARE(io.countLines(QStringLiteral("Assertion")), 0);
}

void TestCurveAutoScaler::lineValueSelectsScaleOnlyWhileActive()
{
    TestIoManager io;
    CurveAutoScaler scaler(5);
    addThreeScales(scaler);

    scaler.setLineValue(15);
    scaler.addValue(0);
    QCOMPARE(scaler.getActiveIndex(), 1);
    scaler.setLineValue(-25);
    scaler.addValue(0);
    QCOMPARE(scaler.getActiveIndex(), 2);
    scaler.setLineActive(false);
    scaler.addValue(0);
    QCOMPARE(scaler.getActiveIndex(), 0);
    scaler.setLineActive(true);
    // The line still holds -25 from before; 10 replaces it before the next value and, as a limit
    // of the first scale, still counts as inside.
    scaler.setLineValue(10);
    scaler.addValue(0);
    QCOMPARE(scaler.getActiveIndex(), 0);
}

void TestCurveAutoScaler::resetForgetsTheWindow()
{
    TestIoManager io;
    CurveAutoScaler scaler(5);
    scaler.setLineActive(false);
    addThreeScales(scaler);
    scaler.addValue(25);
    scaler.addValue(-25);
    QCOMPARE(scaler.getActiveIndex(), 2);

    scaler.reset();
    // Checked before any new value arrives: reset itself must bring the index back.
    QCOMPARE(scaler.getActiveIndex(), 0);
    // The outliers were dropped with their counts: passing over their old places
    // neither counts them out again nor keeps a wide scale.
    for (int i = 0; i < 12; ++i) {
        scaler.addValue(1);
        QCOMPARE(scaler.getActiveIndex(), 0);
    }
    QCOMPARE(io.countLines(QStringLiteral("Assertion")), 0);
}

void TestCurveAutoScaler::addScalingRejectsScalesNotStrictlyWider_data()
{
    QTest::addColumn<CurveScale>("previous");
    QTest::addColumn<CurveScale>("second");
    QTest::addColumn<QString>("failed");

    // Each row breaks a single rule and keeps the others, because the test expects exactly one
    // assertion in total.
    QTest::newRow("min counter not 0") << CurveScale {} << CurveScale {1, 0, -20, 20, -22, 22, 1, 1}
                                       << assertion("cScale.minCount == 0");
    QTest::newRow("max counter not 0") << CurveScale {} << CurveScale {0, 2, -20, 20, -22, 22, 1, 1}
                                       << assertion("cScale.maxCount == 0");
    QTest::newRow("empty value range") << CurveScale {} << CurveScale {0, 0, 20, 20, -22, 22, 1, 1}
                                       << assertion("cScale.MIN < cScale.MAX");
    QTest::newRow("empty axis") << CurveScale {} << CurveScale {0, 0, -20, 20, 22, 22, 1, 1}
                                << assertion("cScale.BOTTOM < cScale.TOP");
    // The previous scale starts at 5 so that a MIN of 1 still widens it and only the rule about 0
    // fails. That first scale itself is accepted with a MIN above 0.
    QTest::newRow("min above 0") << scale(5, 10, -12, 12) << CurveScale {0, 0, 1, 20, -22, 22, 1, 1}
                                 << assertion("cScale.MIN <= 0");
    QTest::newRow("min narrower") << scale(-10, 10, -12, 12)
                                  << CurveScale {0, 0, -5, 20, -22, 22, 1, 1}
                                  << assertion("cScale.MIN <= last.MIN");
    QTest::newRow("max narrower") << scale(-10, 10, -12, 12)
                                  << CurveScale {0, 0, -20, 5, -22, 22, 1, 1}
                                  << assertion("cScale.MAX >= last.MAX");
    // Equal limits pass both "not narrower" rules, so it takes the combined condition to reject a
    // scale that widens neither side.
    QTest::newRow("same range") << scale(-10, 10, -12, 12)
                                << CurveScale {0, 0, -10, 10, -22, 22, 1, 1}
                                << assertion("cScale.MIN < last.MIN || cScale.MAX > last.MAX");
    QTest::newRow("bottom narrower")
        << scale(-10, 10, -12, 12) << CurveScale {0, 0, -20, 20, -5, 22, 1, 1}
        << assertion("cScale.BOTTOM <= last.BOTTOM");
    QTest::newRow("top narrower") << scale(-10, 10, -12, 12)
                                  << CurveScale {0, 0, -20, 20, -22, 5, 1, 1}
                                  << assertion("cScale.TOP >= last.TOP");
    QTest::newRow("same axis") << scale(-10, 10, -12, 12)
                               << CurveScale {0, 0, -20, 20, -12, 12, 1, 1}
                               << assertion("cScale.BOTTOM < last.BOTTOM || cScale.TOP > last.TOP");
}

void TestCurveAutoScaler::addScalingRejectsScalesNotStrictlyWider()
{
    QFETCH(CurveScale, previous);
    QFETCH(CurveScale, second);
    QFETCH(QString, failed);

    TestIoManager io;
    CurveAutoScaler scaler(4);
    // A previous scale with an empty range stands for none.
    if (previous.MIN < previous.MAX)
        scaler.addScaling(previous);
    // Shows that the previous scale was accepted, so the assertion counted below comes from the
    // second one.
    QCOMPARE(io.countLines(QStringLiteral("Assertion")), 0);
    scaler.addScaling(second);
    QCOMPARE(io.countLines(failed, LOG_LEVEL_FATAL), 1);
    QCOMPARE(io.countLines(QStringLiteral("Assertion")), 1);
    QVERIFY(io.hasFailure());
}

void TestCurveAutoScaler::emptyScalerFailsTheRangeAssertion()
{
    TestIoManager io;
    CurveAutoScaler scaler(4);

    // Index 0 of no scales is out of range.
    const CurveScale &active = scaler.getActiveScaling();
    QCOMPARE(io.countLines(assertion("activeScaling < (int)scales.size()"), LOG_LEVEL_FATAL), 1);
    // Even after the failed assertion the reference can be read; it yields a scale whose axis is
    // empty.
    QVERIFY(!(active.BOTTOM < active.TOP));

    scaler.addValue(3);
    QCOMPARE(io.countLines(assertion("scales.size() > 0"), LOG_LEVEL_FATAL), 1);
}

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included at the end, after the
// class.
CORVANA_TEST_MAIN(TestCurveAutoScaler)
#include "tst_curveautoscaler.moc"
