/*
 * Checks how a pressure curve picks its vertical scale and draws its limit line. Values are
 * appended to a fresh PressureCurve, then the tests read the scale back or grab the widget and
 * compare single pixels. The larger of the shown line and the values decides between two scales,
 * and the choice is checked after a value is appended or the curve is cleared. A shared font
 * fixture lives from initTestCase() to cleanupTestCase().
 */
#include "app/globals.h"
#include "display/fontcollection.h"
#include "display/pressurecurve.h"
#include "support/curvefixture.h"
#include "support/fontfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>
#include <memory>

namespace {

using namespace curvetest;

const QColor DARK_RED(128, 0, 0);

// The first two entries are the axis ends in tenths of a mbar: -50 and 350 mean -5 to 35 mbar.
const QList<int> SCALE_1 = {-50, 350, 50, 100, 10};
const QList<int> SCALE_2 = {-50, 650, 100, 200, 10};

} // namespace

class TestPressureCurve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void setUp();
    void limitLineSelectsTheScale_data();
    void limitLineSelectsTheScale();
    void limitLineIsDrawnAtItsValue();
    void clearReturnsToTheFirstScale();

private:
    std::unique_ptr<FontFixture> fixture;
    TestIoManager *io = nullptr;
    FontCollection *fonts = nullptr;
};

void TestPressureCurve::initTestCase()
{
    fixture = std::make_unique<FontFixture>();
    io = &fixture->io;
    fonts = &fixture->fonts;
}

void TestPressureCurve::cleanupTestCase()
{
    // io points into the fixture, so it must not be used after this; cleanup() has already run for
    // the last test by then.
    fixture.reset();
}

void TestPressureCurve::init()
{
    io->clearRecords();
}

void TestPressureCurve::cleanup()
{
    // init() emptied the records, so an assertion counted here was logged by the test that just
    // ran.
    QCOMPARE(io->countLines(QStringLiteral("Assertion")), 0);
}

void TestPressureCurve::setUp()
{
    PressureCurve curve;
    curve.resize(W, H);
    QCOMPARE(curve.getTitle(), QStringLiteral("p (mbar)"));
    QCOMPARE(vScale(curve), SCALE_1);
    QCOMPARE(curve.getHScale().right, 12);

    // Dark green on black, the limit line shown at 0 mbar in dark red (row 94).
    const QImage image = curve.grab().toImage();
    QCOMPARE(QColor(image.pixel(300, 21)), QColor(0, 0, 0));
    QCOMPARE(QColor(image.pixel(300, H - 19)), QColor(0, 128, 0));
    QCOMPARE(QColor(image.pixel(300, 94)), DARK_RED);
}

void TestPressureCurve::limitLineSelectsTheScale_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QList<float>>("pressures");
    QTest::addColumn<QList<int>>("scale");

    const QList<float> low = {5.0f, 29.6f, 12.0f};
    // The values peak at 29.6 and would fit the first scale, so only the shown line can widen it.
    // The rows at 30, 30.5 and 31 pin the limit: 30 still fits, anything above it widens.
    QTest::newRow("line at 40 widens") << 40 << true << low << SCALE_2;
    QTest::newRow("hidden line at 40 does not") << 40 << false << low << SCALE_1;
    QTest::newRow("line at 30 fits scale 1") << 30 << true << low << SCALE_1;
    QTest::newRow("line at 31 widens") << 31 << true << low << SCALE_2;
    QTest::newRow("line beyond every scale keeps the last") << 70 << true << low << SCALE_2;
    QTest::newRow("pressure 30.5 widens") << 20 << true << QList<float> {30.5f, 3.0f} << SCALE_2;
    QTest::newRow("negative pressures never widen")
        << 20 << true << QList<float> {-300.0f, -40.0f} << SCALE_1;
}

void TestPressureCurve::limitLineSelectsTheScale()
{
    QFETCH(int, line);
    QFETCH(bool, shown);
    QFETCH(QList<float>, pressures);
    QFETCH(QList<int>, scale);

    PressureCurve curve;
    curve.resize(W, H);
    curve.setLine1Value(line);
    curve.setLine1Visible(shown);
    for (float p : pressures)
        curve.appendScaledValue(p);
    QCOMPARE(vScale(curve), scale);

    // Hiding the line lets the next value return to the scale of the values alone.
    curve.setLine1Visible(false);
    curve.appendScaledValue(1.0f);
    // Only the first pressure is looked at, so a row whose values widen the scale must put such a
    // value first, as {30.5, 3.0} does.
    QCOMPARE(vScale(curve), pressures.first() > 30 ? SCALE_2 : SCALE_1);
}

void TestPressureCurve::limitLineIsDrawnAtItsValue()
{
    PressureCurve curve;
    curve.resize(W, H);
    curve.setLine1Value(20);
    curve.appendScaledValue(5.0f);
    // 20 mbar in -5..35 lies on row 52.
    QImage image = curve.grab().toImage();
    // The line spans the plot although only one value was appended. It covers rows 51 and 52, and
    // row 53 is black again. With 0 mbar on row 94, 20 mbar lies 42 rows higher, or 2.1 rows per
    // mbar.
    for (int x : {45, 300, 525}) {
        QCOMPARE(QColor(image.pixel(x, 52)), DARK_RED);
        QCOMPARE(QColor(image.pixel(x, 51)), DARK_RED);
    }
    QCOMPARE(QColor(image.pixel(300, 53)), QColor(0, 0, 0));

    curve.setLine1Visible(false);
    image = curve.grab().toImage();
    QCOMPARE(QColor(image.pixel(300, 52)), QColor(0, 0, 0));
}

void TestPressureCurve::clearReturnsToTheFirstScale()
{
    PressureCurve curve;
    curve.resize(W, H);
    curve.appendScaledValue(45.0f);
    QCOMPARE(vScale(curve), SCALE_2);
    curve.clear();
    QCOMPARE(vScale(curve), SCALE_1);
    curve.appendScaledValue(10.0f);
    QCOMPARE(vScale(curve), SCALE_1);
}

CORVANA_TEST_MAIN(TestPressureCurve)
#include "tst_pressurecurve.moc"
