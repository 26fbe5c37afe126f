/*
 * Exercises a flow curve through its public interface and through the pixels it paints. Values go
 * in with appendScaledValue, the resulting vertical scale is read back with vScale, and colours
 * are checked in an image grabbed from the widget. One font fixture lives for the whole run, while
 * each test builds its own curve and resizes it to W by H, which the fixed pixel positions rely
 * on. The log records are emptied before each test and searched for assertions after it, so a
 * failed assertion inside the curve also fails the test.
 */
#include "app/globals.h"
#include "display/flowcurve.h"
#include "display/fontcollection.h"
#include "support/curvefixture.h"
#include "support/fontfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>
#include <memory>

namespace {

using namespace curvetest;

// The vertical scale in tenths of l/min: bottom, top, tick and number distance.
const QList<int> SCALE_1 = {-500, 300, 100, 200, 10};
const QList<int> SCALE_2 = {-1100, 600, 250, 500, 10};
const QList<int> SCALE_3 = {-1600, 850, 400, 800, 10};
const QList<int> SCALE_4 = {-2200, 1200, 500, 1000, 10};
const QList<int> SCALE_5 = {-2500, 2500, 1000, 1000, 10};

// Values that fit the first scale.
void appendInRange(FlowCurve &curve, int count)
{
    // Starts with -45 and alternates with 25. Both are the outermost whole values that keep the
    // first scale, so a limit that is off by one shows up in the tests that use this filler.
    for (int i = 0; i < count; ++i)
        curve.appendScaledValue(i % 2 ? 25.0f : -45.0f);
}

} // namespace

class TestFlowCurve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void setUp();
    void oneValueSwitchesUpUntilItLeavesTheWindow_data();
    void oneValueSwitchesUpUntilItLeavesTheWindow();
    void clearReturnsToTheFirstScale();
    void shadingAndMarkerReachTheColumn();

private:
    // Owns the objects that io and fonts point into, so both pointers are valid only between
    // initTestCase and cleanupTestCase.
    std::unique_ptr<FontFixture> fixture;
    TestIoManager *io = nullptr;
    FontCollection *fonts = nullptr;
};

void TestFlowCurve::initTestCase()
{
    fixture = std::make_unique<FontFixture>();
    io = &fixture->io;
    fonts = &fixture->fonts;
}

void TestFlowCurve::cleanupTestCase()
{
    fixture.reset();
}

void TestFlowCurve::init()
{
    // Qt Test calls this before each data row too, so the count in cleanup covers just the row
    // that has run.
    io->clearRecords();
}

void TestFlowCurve::cleanup()
{
    QCOMPARE(io->countLines(QStringLiteral("Assertion")), 0);
}

void TestFlowCurve::setUp()
{
    // Despite the name this is an ordinary test: Qt Test gives a special role to init and
    // initTestCase, not to setUp.
    FlowCurve curve;
    curve.resize(W, H);
    QCOMPARE(curve.getTitle(), QStringLiteral("Flow (l/min)"));
    QCOMPARE(vScale(curve), SCALE_1);
    QCOMPARE(curve.getHScale().left, 0);
    QCOMPARE(curve.getHScale().right, 12);
    QCOMPARE(curve.getHScale().tickDistance, 2);
    QCOMPARE(curve.getHScale().numDistance, 2);

    // Dark blue on black; 12 s over 480 columns puts the 2-s ticks 80 columns apart.
    const QImage image = curve.grab().toImage();
    QCOMPARE(QColor(image.pixel(300, 21)), QColor(0, 0, 0));
    QCOMPARE(QColor(image.pixel(300, H - 19)), QColor(0, 0, 128));
    // The plot starts at column 45, so the first ticks lie at 45 + 80 = 125 and 45 + 160 = 205.
    // Column 165 is halfway between them and must stay black.
    QCOMPARE(QColor(image.pixel(125, H - 16)), QColor(0, 0, 128));
    QCOMPARE(QColor(image.pixel(205, H - 16)), QColor(0, 0, 128));
    QCOMPARE(QColor(image.pixel(165, H - 16)), QColor(0, 0, 0));
}

void TestFlowCurve::oneValueSwitchesUpUntilItLeavesTheWindow_data()
{
    // QFETCH looks columns up by name and exact type, so the rows need the f suffix; a double
    // would not match.
    QTest::addColumn<float>("value");
    QTest::addColumn<QList<int>>("scale");

    // A scale is left before its drawn edge. The first one reaches from -50 to 30, yet 25 and -45
    // still fit while 26 and -46 do not.
    QTest::newRow("26 leaves scale 1") << 26.0f << SCALE_2;
    QTest::newRow("25.5 rounds to 26") << 25.5f << SCALE_2;
    QTest::newRow("25.4 rounds to 25 and fits") << 25.4f << SCALE_1;
    QTest::newRow("-46 below scale 1") << -46.0f << SCALE_2;
    // A single value can skip scales: 51 goes from the first straight to the third.
    QTest::newRow("51 needs scale 3") << 51.0f << SCALE_3;
    QTest::newRow("-151 needs scale 4") << -151.0f << SCALE_4;
    QTest::newRow("100 fits scale 4") << 100.0f << SCALE_4;
    QTest::newRow("101 needs scale 5") << 101.0f << SCALE_5;
    QTest::newRow("-201 beyond every scale takes the last") << -201.0f << SCALE_5;
    QTest::newRow("far above every scale") << 900.0f << SCALE_5;
}

void TestFlowCurve::oneValueSwitchesUpUntilItLeavesTheWindow()
{
    QFETCH(float, value);
    QFETCH(QList<int>, scale);

    FlowCurve curve;
    curve.resize(W, H);
    appendInRange(curve, 100);
    QCOMPARE(vScale(curve), SCALE_1);

    curve.appendScaledValue(value);
    QCOMPARE(vScale(curve), scale);
    // After 479 more values the large one is the oldest still in the window, so it must still hold
    // the scale up.
    appendInRange(curve, Curve::SAMPLE_COUNT - 1);
    QCOMPARE(vScale(curve), scale);
    // The 480th value after it pushes it out of the window.
    appendInRange(curve, 1);
    QCOMPARE(vScale(curve), SCALE_1);
}

void TestFlowCurve::clearReturnsToTheFirstScale()
{
    FlowCurve curve;
    curve.resize(W, H);
    appendInRange(curve, 10);
    // 60 is the top edge of the second scale, but it is past that scale's limit, as 51 is, so the
    // third is chosen.
    curve.appendScaledValue(60.0f);
    QCOMPARE(vScale(curve), SCALE_3);

    curve.clear();
    QCOMPARE(vScale(curve), SCALE_1);
    QCOMPARE(curve.getWritePos(), 0);
    // Refilling the whole window shows that the 60 from before clear no longer takes part in
    // choosing the scale.
    appendInRange(curve, Curve::SAMPLE_COUNT);
    QCOMPARE(vScale(curve), SCALE_1);
}

void TestFlowCurve::shadingAndMarkerReachTheColumn()
{
    const QColor grey(192, 192, 192);
    FlowCurve curve;
    curve.resize(W, H);
    // Ten values fill columns 45 to 54, so the shaded one with the marker lands in column 55 and
    // the plain one after it in 56.
    for (int i = 0; i < 10; ++i)
        curve.appendScaledValue(10.0f);
    curve.appendScaledValue(10.0f, grey, true);
    curve.appendScaledValue(10.0f);
    const QImage image = curve.grab().toImage();

    QCOMPARE(QColor(image.pixel(55, 21)), grey);
    QCOMPARE(QColor(image.pixel(56, 21)), QColor(0, 0, 0));
    // The marker's hook is black on black; it replaces the shading at the column's foot.
    QCOMPARE(QColor(image.pixel(55, H - 22)), QColor(0, 0, 0));
    QCOMPARE(QColor(image.pixel(55, H - 26)), grey);
}

CORVANA_TEST_MAIN(TestFlowCurve)
#include "tst_flowcurve.moc"
