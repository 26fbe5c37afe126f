/*
 * Tests the curve widget by feeding it samples, grabbing its picture and comparing single pixels
 * with rows and columns worked out beforehand. The picture comes about in two ways: samples drawn
 * one by one into an already painted picture, and a full redraw from the stored samples; several
 * tests check that both agree. Sample column n lies at x = 45 + n, and the scale's top and bottom
 * lie on rows 20 and 105. The font and logging fixture is shared by the whole run, while the log
 * records are cleared before each test and checked for assertions after it.
 */
#include "app/globals.h"
#include "app/logging.h"
#include "display/curve.h"
#include "display/fontcollection.h"
#include "support/curvefixture.h"
#include "support/fontfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <memory>

namespace {

using namespace curvetest;

// Rows of the default vertical scale -10..90 at this height.
constexpr int Y_TOP = 20;
// The scale covers 85 rows for 100 units, and the distance above row 105 is rounded with halves
// going up. Value 40 is 50 units above -10: 50 * 0.85 = 42.5, rounded to 43, gives row 62.
constexpr int Y_40 = 62;
// 35 units above the bottom: 29.75 rounds to 30, so row 75.
constexpr int Y_25 = 75;
// 10 units above the bottom: 8.5 rounds to 9, so row 96.
constexpr int Y_0 = 96;
constexpr int Y_BOTTOM = 105;

const QColor WHITE(255, 255, 255);
const QColor DARK_RED(128, 0, 0);
const QColor DARK_BLUE(0, 0, 128);
const QColor DARK_GREEN(0, 128, 0);

// Building the QColor from the raw pixel value drops the alpha part, so the result compares equal
// to the opaque constants above whatever format the image has.
QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Grabbing renders the widget even if it has no window on screen. It is also a paint for the
// curve: a call before samples are added makes them go into an existing picture, whereas without
// it the first paint draws everything from the stored samples.
QImage snapshot(Curve &curve)
{
    return curve.grab().toImage();
}

// The value is in scale units, ten times what appendValue() takes: sample(40) and
// appendValue(4.04f) both end on row 62. The default colour is an invalid QColor, which leaves the
// column unshaded.
Curve::Sample sample(int value, const QColor &color = QColor(), bool marker = false)
{
    Curve::Sample s;
    s.value = value;
    s.color = color;
    s.marker = marker;
    return s;
}

// Records the regions of the paint events a widget receives.
class PaintRecorder : public QObject
{
public:
    // Union of the regions of the paint events seen so far; it is not reset, so a recorder should
    // be installed just before the step to be measured.
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false passes the event on, so the widget still paints as usual while being
        // watched.
        return false;
    }
};

} // namespace

// Qt Test calls the private slots by name. A slot ending in _data fills the table for the slot of
// the same name without the ending, which then runs once per row, with init() and cleanup() around
// each run.
class TestCurve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void columnRunsFromValueToBaseLine_data();
    void columnRunsFromValueToBaseLine();
    void gapRunsAheadOfNewestSample_data();
    void gapRunsAheadOfNewestSample();
    void axesAndTicks();
    void axisNumbers_data();
    void axisNumbers();
    void markerHook_data();
    void markerHook();
    void shadingFillsTheColumn();
    void limitLinesCrossTheGap();
    void limitLineOutsideTheScaleIsNotDrawn();
    void hidingALineRedrawsWithoutIt();
    void invalidVerticalScaleIsRejected_data();
    void invalidVerticalScaleIsRejected();
    void invalidHorizontalScaleIsRejected_data();
    void invalidHorizontalScaleIsRejected();
    void scaleChangeRedrawsEveryColumn();
    void colourChangeRedrawsEveryColumn();
    void clearEmptiesThePlot();
    void hiddenCurveShowsItsSamplesOnceShown();
    void sweptPictureEqualsAFullRedraw_data();
    void sweptPictureEqualsAFullRedraw();
    void sampleRepaintsANarrowStrip_data();
    void sampleRepaintsANarrowStrip();

private:
    // Owns the objects behind the two raw pointers below, which are valid only between
    // initTestCase() and cleanupTestCase().
    std::unique_ptr<FontFixture> fixture;
    TestIoManager *io = nullptr;
    FontCollection *fonts = nullptr;
};

void TestCurve::initTestCase()
{
    fixture = std::make_unique<FontFixture>();
    io = &fixture->io;
    fonts = &fixture->fonts;
}

void TestCurve::init()
{
    io->clearRecords();
}

// Runs after every data row and fails a test in which the curve logged an assertion nobody
// expected.
void TestCurve::cleanup()
{
    // Tests that expect an assertion check and clear it themselves.
    QCOMPARE(io->countLines(QStringLiteral("Assertion")), 0);
}

void TestCurve::cleanupTestCase()
{
    // The curves are locals of the test functions, so none is left when the fixture goes.
    fixture.reset();
}

void TestCurve::columnRunsFromValueToBaseLine_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("firstInk");
    QTest::addColumn<int>("lastInk");

    QTest::newRow("top of the scale") << 9.0f << -10 << Y_TOP << Y_0;
    QTest::newRow("above the scale is clamped") << 50.0f << -10 << Y_TOP << Y_0;
    QTest::newRow("tenths rounded") << 4.04f << -10 << Y_40 << Y_0;
    // -0.45 is -4.5 units and becomes -5, which is 5 units above the bottom: 4.25 rounds to 4, so
    // row 101. Rounding to -4 would end the column on row 100.
    QTest::newRow("negative half rounds away from 0") << -0.45f << -10 << Y_0 << 101;
    QTest::newRow("below the scale is clamped") << -30.0f << -10 << Y_0 << Y_BOTTOM;
    QTest::newRow("zero is a stroke on the base line") << 0.04f << -10 << Y_0 << Y_0;
    // Scale 20..120: 70 on row 62, the base line is the bottom.
    QTest::newRow("base line at a bottom above 0") << 7.0f << 20 << Y_40 << Y_BOTTOM;
}

void TestCurve::columnRunsFromValueToBaseLine()
{
    QFETCH(float, value);
    QFETCH(int, bottom);
    QFETCH(int, firstInk);
    QFETCH(int, lastInk);

    // Drawn sample by sample into a shown picture, and by a full redraw.
    for (bool fullRedraw : {false, true}) {
        // A new curve for each pass, so that the second one has no picture yet and its only paint
        // draws all stored samples.
        Curve curve;
        curve.resize(W, H);
        curve.setVScale(bottom, bottom + 100, 10, 20, 1);
        if (!fullRedraw)
            snapshot(curve);
        // Ten filler values take columns 0 to 9, so the value under test lands in column 10, at x
        // = 45 + 10 = 55.
        for (int i = 0; i < 10; ++i)
            curve.appendValue(2.5f);
        curve.appendValue(value);
        const QImage image = snapshot(curve);

        const int x = 55;
        for (int y = Y_TOP; y <= Y_BOTTOM; ++y) {
            // Every row of the plot is checked, so a column that is too long fails as well as one
            // that is too short.
            const bool ink = y >= firstInk && y <= lastInk;
            QCOMPARE(pixel(image, x, y), ink ? DARK_RED : WHITE);
        }
        // Nothing below the x axis.
        for (int y = H - 18; y < H - 14; ++y)
            QCOMPARE(pixel(image, x, y), WHITE);
    }
}

void TestCurve::gapRunsAheadOfNewestSample_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("fullRedraw");
    QTest::addColumn<int>("newest");
    QTest::addColumn<int>("firstBlank");
    QTest::addColumn<int>("blankCount");

    // One sample in column 0 leaves columns 1 to 4 blank. The check for older samples behind the
    // gap is skipped, as the first round is not complete.
    QTest::newRow("first sample") << 1 << false << 0 << 1 << 4;
    QTest::newRow("second round") << 600 << false << 119 << 120 << 4;
    QTest::newRow("last column, gap beyond the plot") << 959 << false << 478 << 479 << 1;
    // After 960 samples the write position is back at 0, but column 0 is blanked only with the
    // next sample. With a blank count of 0 the test instead expects the old ink still in column 0.
    QTest::newRow("wrapped, next sample not yet drawn") << 960 << false << 479 << 0 << 0;
    QTest::newRow("first column overwritten") << 961 << false << 0 << 1 << 4;
    // 600 samples are one round of 480 plus 120, so the newest is in column 119. A full redraw
    // leaves columns 120 to 124 empty, one more than the sweep does.
    QTest::newRow("full redraw blanks 5 columns") << 600 << true << 119 << 120 << 5;
}

void TestCurve::gapRunsAheadOfNewestSample()
{
    QFETCH(int, count);
    QFETCH(bool, fullRedraw);
    QFETCH(int, newest);
    QFETCH(int, firstBlank);
    QFETCH(int, blankCount);

    Curve curve;
    curve.resize(W, H);
    snapshot(curve);
    for (int i = 0; i < count; ++i)
        curve.addSample(sample(50));
    QCOMPARE(curve.getWritePos(), count % Curve::SAMPLE_COUNT);
    // The colour change forces the full redraw, and the new colour proves that the ink comes from
    // it and not from the earlier picture.
    if (fullRedraw)
        curve.setCurveColor(DARK_GREEN);
    const QColor ink = fullRedraw ? DARK_GREEN : DARK_RED;
    const QImage image = snapshot(curve);

    QCOMPARE(pixel(image, 45 + newest, Y_25), ink);
    for (int i = firstBlank; i < firstBlank + blankCount; ++i) {
        for (int y = Y_TOP; y <= Y_BOTTOM - 1; ++y)
            QCOMPARE(pixel(image, 45 + i, y), WHITE);
    }
    // Behind the gap the oldest samples of the previous round remain.
    const int oldest = (firstBlank + blankCount) % Curve::SAMPLE_COUNT;
    if (count >= Curve::SAMPLE_COUNT && oldest != newest)
        QCOMPARE(pixel(image, 45 + oldest, Y_25), ink);
}

void TestCurve::axesAndTicks()
{
    Curve curve;
    curve.resize(W, H);
    const QImage image = snapshot(curve);

    // x axis row and y axis column.
    for (int x = 45; x <= 525; ++x)
        QCOMPARE(pixel(image, x, H - 19), DARK_RED);
    for (int y = Y_TOP; y <= H - 20; ++y)
        QCOMPARE(pixel(image, 43, y), DARK_RED);
    // The zero line, since the scale reaches below 0.
    QCOMPARE(pixel(image, 300, Y_0), DARK_RED);
    // The zero line is a single row high; column 300 holds no sample here, so nothing else could
    // colour the row above it.
    QCOMPARE(pixel(image, 300, Y_0 - 1), WHITE);

    // Horizontal 0..100 over 480 columns, ticks every 10: at 45, 93, 141, ...
    for (int x : {45, 93, 141, 285, 525})
        QCOMPARE(pixel(image, x, H - 16), DARK_RED);
    // 92 and 94 enclose the tick at 93 and show that it is one pixel wide; 69 is halfway between
    // two ticks.
    for (int x : {69, 92, 94, 284, 286})
        QCOMPARE(pixel(image, x, H - 16), WHITE);
    // Vertical ticks every 10 from -10: rows 105, 96, 88, 79, ...
    for (int y : {Y_BOTTOM, Y_0, 88, 79, Y_40, Y_TOP})
        QCOMPARE(pixel(image, 40, y), DARK_RED);
    for (int y : {84, 92})
        QCOMPARE(pixel(image, 40, y), WHITE);
}

void TestCurve::axisNumbers_data()
{
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("numDistance");
    QTest::addColumn<int>("extraScale");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wrongText");

    QTest::newRow("whole units") << -10 << 90 << 20 << 1 << Y_40 << "40"
                                 << "4";
    // The number is the scale value divided by the extra scale: -200 / 10 = -20. Its row is 300
    // units above -500: 300 * 85 / 800 = 31.9, rounded to 32, and 105 - 32 = 73.
    QTest::newRow("tenths shown as units") << -500 << 300 << 200 << 10 << 73 << "-20"
                                           << "-200";
    // -12.5 lies just above the half and prints as "-12".
    QTest::newRow("negative halves toward 0") << -375 << 125 << 125 << 10 << Y_40 << "-12"
                                              << "-13";
}

void TestCurve::axisNumbers()
{
    QFETCH(int, bottom);
    QFETCH(int, top);
    QFETCH(int, numDistance);
    QFETCH(int, extraScale);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, wrongText);

    Curve curve;
    curve.resize(W, H);
    // The number distance is passed as tick distance too, so every tick has a number.
    curve.setVScale(bottom, top, numDistance, numDistance, extraScale);
    const QImage image = snapshot(curve);

    // The same text drawn alone into the number's box.
    auto reference = [&](const QString &t) {
        // The reference takes over the format of the grabbed image, because the raw pixel values
        // are compared below.
        QImage ref(W, H, image.format());
        ref.fill(WHITE);
        QPainter painter(&ref);
        painter.setPen(DARK_RED);
        painter.setFont(fonts->getFont(9));
        painter.drawText(QRect(QPoint(0, row - 10), QPoint(34, row + 9)),
                         Qt::AlignRight | Qt::AlignVCenter, t);
        return ref;
    };
    auto sameBox = [&](const QImage &ref) {
        // The compared area is a little lower than the text box, 17 rows around the number's row,
        // and ends at x = 34, left of the ticks and the axis.
        for (int y = row - 8; y <= row + 8; ++y) {
            for (int x = 0; x <= 34; ++x) {
                if (image.pixel(x, y) != ref.pixel(x, y))
                    return false;
            }
        }
        return true;
    };
    QVERIFY(sameBox(reference(text)));
    // The counter-check shows that the comparison can tell the two texts apart; without it an area
    // without any text difference would pass unnoticed.
    QVERIFY(!sameBox(reference(wrongText)));
}

void TestCurve::markerHook_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("corner");

    QTest::newRow("column 10") << 10 << 55;
    QTest::newRow("column 4") << 4 << 49;
    // Column 2 lies at x = 47 and column 3 at x = 48, yet both hooks have their corner at 45, the
    // left edge of the plot. From the rows here, column 4 is the first one with the corner at its
    // own x.
    QTest::newRow("first columns hook at 45") << 2 << 45;
    QTest::newRow("column 3 hooks at 45") << 3 << 45;
}

void TestCurve::markerHook()
{
    QFETCH(int, index);
    QFETCH(int, corner);

    Curve curve;
    curve.resize(W, H);
    for (int i = 0; i < index; ++i)
        curve.addSample(sample(40));
    curve.addSample(sample(40, QColor(), true));
    curve.addSample(sample(40));
    // This is the first paint, so the hook is drawn from the stored sample. With the corner at 45
    // the pixel two to the left is x = 43, where the hook has to cover the y axis.
    const QImage image = snapshot(curve);

    const QColor black(0, 0, 0);
    // Horizontal stroke along row H - 21, vertical one up to row H - 24.
    QCOMPARE(pixel(image, corner - 2, H - 21), black);
    QCOMPARE(pixel(image, corner, H - 21), black);
    QCOMPARE(pixel(image, corner, H - 24), black);
    QCOMPARE(pixel(image, corner, H - 26), WHITE);
    // The sample without marker after it has none.
    QCOMPARE(pixel(image, 45 + index + 2, H - 21), WHITE);
}

void TestCurve::shadingFillsTheColumn()
{
    const QColor grey(192, 192, 192);
    Curve curve;
    curve.resize(W, H);
    curve.addSample(sample(40, grey));
    curve.addSample(sample(40));
    const QImage image = snapshot(curve);

    // Shading spans the whole scale, above the value as well as below the base line, while the
    // value's column is drawn over it. The neighbouring sample has no colour and stays white.
    QCOMPARE(pixel(image, 45, Y_TOP), grey);
    QCOMPARE(pixel(image, 45, Y_40 - 1), grey);
    QCOMPARE(pixel(image, 45, Y_40), DARK_RED);
    QCOMPARE(pixel(image, 45, Y_BOTTOM), grey);
    QCOMPARE(pixel(image, 46, Y_TOP), WHITE);
}

void TestCurve::limitLinesCrossTheGap()
{
    Curve curve;
    curve.resize(W, H);
    // The picture must exist before the lines are switched on, so that their appearance in the
    // next one does not come from a first paint.
    snapshot(curve);
    curve.setLine1Value(40);
    curve.setLine2Value(25);
    curve.setLine1Visible(true);
    curve.setLine2Visible(true);
    // Drawn at once, without a full redraw.
    QImage image = snapshot(curve);
    QCOMPARE(pixel(image, 300, Y_40), DARK_BLUE);
    QCOMPARE(pixel(image, 300, Y_25), DARK_GREEN);

    // Value 10 reaches only up to row 88, so the columns stay clear of both lines. The gap after
    // the twelfth sample covers x = 57 to 60, which the loop below includes.
    for (int i = 0; i < 12; ++i)
        curve.addSample(sample(10));
    image = snapshot(curve);
    for (int x = 45; x <= 525; ++x) {
        QCOMPARE(pixel(image, x, Y_40), DARK_BLUE);
        QCOMPARE(pixel(image, x, Y_40 - 1), DARK_BLUE);
        QCOMPARE(pixel(image, x, Y_25), DARK_GREEN);
    }
    QCOMPARE(pixel(image, 300, Y_40 + 1), WHITE);
}

void TestCurve::limitLineOutsideTheScaleIsNotDrawn()
{
    Curve curve;
    curve.resize(W, H);
    curve.setLine1Visible(true);
    // 95 and -11 lie just outside -10..90. Sample values beyond the scale are clamped to its edge,
    // whereas a limit line there must not show up at all.
    curve.setLine1Value(95);
    curve.setLine2Visible(true);
    curve.setLine2Value(-11);
    const QImage image = snapshot(curve);
    for (int y = 0; y < H; ++y) {
        QVERIFY(pixel(image, 300, y) != DARK_BLUE);
        QVERIFY(pixel(image, 300, y) != DARK_GREEN);
    }
}

void TestCurve::hidingALineRedrawsWithoutIt()
{
    Curve curve;
    curve.resize(W, H);
    curve.setLine1Visible(true);
    curve.setLine1Value(40);
    // The line has to be in the picture first, otherwise the check after hiding it would prove
    // nothing.
    QCOMPARE(pixel(snapshot(curve), 300, Y_40), DARK_BLUE);
    curve.setLine1Visible(false);
    QCOMPARE(pixel(snapshot(curve), 300, Y_40), WHITE);
}

void TestCurve::invalidVerticalScaleIsRejected_data()
{
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("tickDistance");
    QTest::addColumn<int>("numDistance");
    QTest::addColumn<int>("extraScale");
    QTest::addColumn<QString>("failed");

    // Each row breaks exactly one condition, because the test expects a single assertion line
    // naming it.
    QTest::newRow("bottom equal to top") << 30 << 30 << 10 << 20 << 1 << "bottom < top";
    QTest::newRow("bottom above top") << 50 << 30 << 10 << 20 << 1 << "bottom < top";
    QTest::newRow("top at 0") << -30 << 0 << 10 << 20 << 1 << "top > 0";
    QTest::newRow("no tick distance") << -10 << 90 << 0 << 20 << 1 << "tickDistance > 0";
    QTest::newRow("negative number distance") << -10 << 90 << 10 << -20 << 1 << "numDistance > 0";
    QTest::newRow("no extra scale") << -10 << 90 << 10 << 20 << 0 << "extraScale > 0";
}

void TestCurve::invalidVerticalScaleIsRejected()
{
    QFETCH(int, bottom);
    QFETCH(int, top);
    QFETCH(int, tickDistance);
    QFETCH(int, numDistance);
    QFETCH(int, extraScale);
    QFETCH(QString, failed);

    Curve curve;
    curve.resize(W, H);
    // A valid scale other than the default -10..90, so that keeping the old scale can be told from
    // falling back to the default.
    curve.setVScale(-20, 80, 10, 20, 1);
    curve.addSample(sample(40));
    const QImage before = snapshot(curve);

    curve.setVScale(bottom, top, tickDistance, numDistance, extraScale);
    QCOMPARE(
        io->countLines(QStringLiteral("Assertion \"%1\" failed.").arg(failed), LOG_LEVEL_FATAL), 1);
    QCOMPARE(io->countLines(QStringLiteral("Assertion")), 1);
    const Curve::VScale &scale = curve.getVScale();
    QCOMPARE(scale.bottom, -20);
    QCOMPARE(scale.top, 80);
    QCOMPARE(scale.tickDistance, 10);
    QCOMPARE(scale.numDistance, 20);
    QCOMPARE(scale.extraScale, 1);
    QCOMPARE(snapshot(curve), before);
    // The expected assertion has to be cleared here, or cleanup() would count it as an error.
    io->clearRecords();
}

void TestCurve::invalidHorizontalScaleIsRejected_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("tickDistance");
    QTest::addColumn<int>("numDistance");
    QTest::addColumn<QString>("failed");

    QTest::newRow("empty range") << 12 << 12 << 2 << 2 << "left < right";
    QTest::newRow("no tick distance") << 0 << 12 << 0 << 2 << "tickDistance > 0";
    QTest::newRow("no number distance") << 0 << 12 << 2 << 0 << "numDistance > 0";
}

void TestCurve::invalidHorizontalScaleIsRejected()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, tickDistance);
    QFETCH(int, numDistance);
    QFETCH(QString, failed);

    Curve curve;
    curve.resize(W, H);
    curve.setHScale(0, 12, 2, 2);
    curve.setHScale(left, right, tickDistance, numDistance);
    QCOMPARE(
        io->countLines(QStringLiteral("Assertion \"%1\" failed.").arg(failed), LOG_LEVEL_FATAL), 1);
    const Curve::HScale &scale = curve.getHScale();
    QCOMPARE(scale.left, 0);
    QCOMPARE(scale.right, 12);
    QCOMPARE(scale.tickDistance, 2);
    QCOMPARE(scale.numDistance, 2);
    // Drawing the axes with the kept scale ends.
    const QImage image = snapshot(curve);
    // The kept scale 0..12 has a tick every 2 units: 480 * 2 / 12 = 80 columns, so the second tick
    // is at 45 + 80 = 125.
    QCOMPARE(pixel(image, 125, H - 16), DARK_RED);
    io->clearRecords();
}

void TestCurve::scaleChangeRedrawsEveryColumn()
{
    Curve curve;
    curve.resize(W, H);
    // Fills every column and goes on for 10 samples, which puts the gap at x = 55 to 59.
    for (int i = 0; i < Curve::SAMPLE_COUNT + 10; ++i)
        curve.addSample(sample(40));
    QCOMPARE(pixel(snapshot(curve), 245, Y_40), DARK_RED);

    // -10..190: 40 lies on row 84 and 0 on row 101.
    curve.setVScale(-10, 190, 10, 20, 1);
    const QImage image = snapshot(curve);
    // First column, last column before the gap, one in the middle and the last of the plot; none
    // of them is in the gap.
    for (int x : {45, 54, 245, 524}) {
        QCOMPARE(pixel(image, x, 83), WHITE);
        QCOMPARE(pixel(image, x, 84), DARK_RED);
        QCOMPARE(pixel(image, x, 101), DARK_RED);
        QCOMPARE(pixel(image, x, 102), WHITE);
    }
}

void TestCurve::hiddenCurveShowsItsSamplesOnceShown()
{
    // One curve hidden by its owner while samples arrive, one shown all along.
    Curve hidden;
    Curve shown;
    for (Curve *curve : {&hidden, &shown}) {
        curve->resize(W, H);
        snapshot(*curve);
    }
    hidden.hide();
    for (int i = 0; i < 100; ++i) {
        // The step from 40 to 25 and the marker at sample 60 make the columns differ, so a shifted
        // or incomplete picture would be noticed.
        const Curve::Sample s = sample(i < 50 ? 40 : 25, QColor(), i == 60);
        hidden.addSample(s);
        shown.addSample(s);
    }
    QCOMPARE(hidden.getWritePos(), 100);

    hidden.show();
    const QImage fromHidden = snapshot(hidden);
    const QImage fromShown = snapshot(shown);
    // Only the 100 written columns are compared, since the width of the gap behind them depends on
    // how the picture was drawn.
    for (int x = 45; x < 45 + 100; ++x) {
        for (int y = 0; y < H; ++y)
            QCOMPARE(pixel(fromHidden, x, y), pixel(fromShown, x, y));
    }
    // The gap stands at the same place.
    for (int x = 145; x < 149; ++x)
        QCOMPARE(pixel(fromHidden, x, Y_0), WHITE);
    // Column 99 holds the newest sample, of value 25, and directly precedes the gap. In the gap
    // the row of the zero line is checked, because outside it that row is coloured even without
    // samples.
    QCOMPARE(pixel(fromHidden, 144, Y_25), DARK_RED);
}

void TestCurve::sweptPictureEqualsAFullRedraw_data()
{
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("shading");
    QTest::addColumn<int>("count");

    // 530, 700 and 1000 samples leave the write position at 50, 220 and 40, so the gap never wraps
    // around the right edge.
    QTest::newRow("plain, one sweep and a bit") << false << false << 530;
    QTest::newRow("limit lines") << true << false << 700;
    QTest::newRow("limit lines, shading and markers") << true << true << 1000;
}

// New samples are drawn column by column; a full redraw paints the same picture from the
// stored samples. Only the gap may differ (swept, the limit lines cross it), and right of the
// last column, where the sweeping gap has blanked the axis line's end.
void TestCurve::sweptPictureEqualsAFullRedraw()
{
    QFETCH(bool, lines);
    QFETCH(bool, shading);
    QFETCH(int, count);

    Curve curve;
    curve.resize(W, H);
    curve.setLine1Value(40);
    curve.setLine2Value(-5);
    curve.setLine1Visible(lines);
    curve.setLine2Visible(lines);
    // Creates the picture that the following samples are drawn into; without it the first grab
    // would itself be a full redraw and the test would compare two of the same kind.
    snapshot(curve);
    // The fixed seed gives the same samples in every run, so a differing pixel can be reproduced.
    QRandomGenerator random(4711);
    for (int i = 0; i < count; ++i) {
        // Values below, inside and above the scale -10..90, zeros now and then.
        const int value = random.bounded(5) == 0 ? 0 : random.bounded(-200, 1200);
        const QColor shade = shading && random.bounded(3) == 0 ? QColor(200, 200, 200) : QColor();
        curve.addSample(sample(value, shade, shading && random.bounded(20) == 0));
    }
    const QImage swept = snapshot(curve);

    // A colour change and back leaves a full redraw for the next paint.
    curve.setBackgroundColor(Qt::black);
    curve.setBackgroundColor(WHITE);
    const QImage redrawn = snapshot(curve);

    const int gapLeft = 45 + curve.getWritePos();
    for (int x = 0; x < 45 + Curve::SAMPLE_COUNT; ++x) {
        // Skips 5 columns, the wider gap of the full redraw; the sweep blanks only 4 of them.
        if (x >= gapLeft && x < gapLeft + 5)
            continue;
        for (int y = 0; y < H; ++y) {
            if (swept.pixel(x, y) != redrawn.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
    }
}

void TestCurve::colourChangeRedrawsEveryColumn()
{
    const QColor black(0, 0, 0);
    Curve curve;
    curve.resize(W, H);
    for (int i = 0; i < 100; ++i)
        curve.addSample(sample(40));
    snapshot(curve);
    curve.setBackgroundColor(black);
    curve.setCurveColor(DARK_GREEN);
    const QImage image = snapshot(curve);
    for (int x : {45, 100, 144}) {
        QCOMPARE(pixel(image, x, Y_TOP), black);
        QCOMPARE(pixel(image, x, Y_40), DARK_GREEN);
    }
    // Axes take the curve colour, and the background colour also fills the area outside the plot,
    // as the corner pixel below shows.
    QCOMPARE(pixel(image, 300, H - 19), DARK_GREEN);
    QCOMPARE(pixel(image, 1, 1), black);
}

void TestCurve::clearEmptiesThePlot()
{
    Curve curve;
    curve.resize(W, H);
    for (int i = 0; i < 100; ++i)
        curve.addSample(sample(40));
    snapshot(curve);
    curve.clear();
    QCOMPARE(curve.getWritePos(), 0);
    QImage image = snapshot(curve);
    // x = 100 is column 55, which had a sample before clear(). The axes must survive while the
    // column goes.
    QCOMPARE(pixel(image, 100, Y_40), WHITE);
    QCOMPARE(pixel(image, 300, H - 19), DARK_RED);
    QCOMPARE(pixel(image, 43, Y_40), DARK_RED);

    // The values were set to 0: a later full redraw draws no old column either.
    curve.setCurveColor(DARK_GREEN);
    image = snapshot(curve);
    QCOMPARE(pixel(image, 100, Y_40), WHITE);
    // A stored 0 is drawn as a stroke on the zero line only, so this row takes the new colour
    // while row 62 stays white.
    QCOMPARE(pixel(image, 100, Y_0), DARK_GREEN);
}

void TestCurve::sampleRepaintsANarrowStrip_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QRegion>("expected");

    // A strip is 10 columns wide: 5 to the left of the new sample, its own and the 4 of the gap.
    // It never starts left of 45, so column 0 begins there instead of at 40.
    QTest::newRow("first column") << 0 << QRegion(45, 0, 10, H);
    QTest::newRow("column 5 keeps off the axis") << 5 << QRegion(45, 0, 10, H);
    QTest::newRow("column 6") << 6 << QRegion(46, 0, 10, H);
    // 45 + 200 - 5 = 240.
    QTest::newRow("column 200") << 200 << QRegion(240, 0, 10, H);
    // Column 479 is at x = 524, so the strip starts at 519. The write position wraps to 0, and the
    // first 5 columns of the plot are repainted too.
    QTest::newRow("last column with the wrap")
        << 479 << (QRegion(519, 0, 10, H) + QRegion(45, 0, 5, H));
}

void TestCurve::sampleRepaintsANarrowStrip()
{
    QFETCH(int, before);
    QFETCH(QRegion, expected);

    Curve curve;
    curve.resize(W, H);
    curve.show();
    // Paint events reach a window only once it is exposed, so without this wait the recorder could
    // stay empty.
    QVERIFY(QTest::qWaitForWindowExposed(&curve));
    for (int i = 0; i < before; ++i)
        curve.addSample(sample(40));
    // Works off the paints still pending from showing the window and from the samples above, so
    // that the recorder sees just those of the one sample that follows.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // Declared after the curve and therefore destroyed before it; QObject removes the event filter
    // by itself then.
    PaintRecorder recorder;
    curve.installEventFilter(&recorder);
    curve.addSample(sample(40));
    QCoreApplication::processEvents();
    QCOMPARE(recorder.painted, expected);
}

// The moc output has to be included below, as a class with Q_OBJECT is defined in this .cpp and
// not in a header.
CORVANA_TEST_MAIN(TestCurve)
#include "tst_curve.moc"
