// The axis numbers of the curves in the compiled-in font, with no font of the host: every
// number the curves draw fits its box, so no digit and no minus sign is cut off.
#include "app/globals.h"
#include "display/co2curve.h"
#include "display/flowcurve.h"
#include "display/fontcollection.h"
#include "display/pressurecurve.h"
#include "support/curvefixture.h"
#include "support/fontfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>
#include <QPainter>
#include <memory>

namespace {

constexpr int AXIS_FONT = 9;
using namespace curvetest;

// The boxes the curve draws the numbers in.
const QSize X_BOX(20, 20);
const QSize Y_BOX(35, 20);
const int X_ALIGN = Qt::AlignRight | Qt::AlignTop;
const int Y_ALIGN = Qt::AlignRight | Qt::AlignVCenter;

const QColor BLACK(0, 0, 0);
const QColor DARK_BLUE(0, 0, 128);

// The numbers of an axis from low to high: from the multiple of the distance next to low in
// the direction of 0, shown divided by the extra scale.
QStringList axisNumbers(int low, int high, int distance, int extraScale)
{
    QStringList numbers;
    for (int v = low - low % distance; v <= high; v += distance) {
        numbers.append(extraScale == 1 ? QString::number(v)
                                       : QString::asprintf("%.0f", double(v) / extraScale + 1e-10));
    }
    return numbers;
}

QStringList yNumbers(const Curve &curve)
{
    const Curve::VScale &s = curve.getVScale();
    return axisNumbers(s.bottom, s.top, s.numDistance, s.extraScale);
}

QStringList xNumbers(const Curve &curve)
{
    const Curve::HScale &s = curve.getHScale();
    return axisNumbers(s.left, s.right, s.numDistance, 1);
}

// The text drawn without clipping into a box in the middle of a larger picture; the
// rectangle of its ink relative to the box, or an empty one.
QRect inkAroundBox(const QFont &font, const QString &text, const QSize &box, int alignment)
{
    const int margin = 40;
    QImage image(box + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    image.fill(BLACK);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(DARK_BLUE);
        painter.drawText(QRect(QPoint(margin, margin), box), alignment | Qt::TextDontClip, text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) != BLACK)
                ink |= QRect(x - margin, y - margin, 1, 1);
        }
    }
    return ink;
}

// A flow curve with one value that selects the scale.
std::unique_ptr<FlowCurve> flowCurve(float value)
{
    auto curve = std::make_unique<FlowCurve>();
    curve->resize(W, H);
    curve->appendScaledValue(value);
    return curve;
}

} // namespace

class TestCurveAxisNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void numbersFitTheirBoxes_data();
    void numbersFitTheirBoxes();
    void widestFlowScaleShowsWholeNumbers();

private:
    std::unique_ptr<FontFixture> fixture;
    TestIoManager *io = nullptr;
    FontCollection *fonts = nullptr;
};

void TestCurveAxisNumbers::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
    fixture = std::make_unique<FontFixture>();
    io = &fixture->io;
    fonts = &fixture->fonts;
}

void TestCurveAxisNumbers::cleanupTestCase()
{
    fixture.reset();
}

void TestCurveAxisNumbers::numbersFitTheirBoxes_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("alignment");

    // Each flow scale is selected by a value at its limit.
    const float flowValues[] = {25.0f, 50.0f, 75.0f, 100.0f, 200.0f};
    for (int i = 0; i < 5; ++i) {
        const auto curve = flowCurve(flowValues[i]);
        QTest::addRow("flow scale %d", i + 1) << yNumbers(*curve) << Y_BOX << Y_ALIGN;
    }
    {
        PressureCurve curve;
        curve.resize(W, H);
        QTest::newRow("pressure scale 1") << yNumbers(curve) << Y_BOX << Y_ALIGN;
        curve.setLine1Value(40);
        curve.appendScaledValue(0.0f);
        QTest::newRow("pressure scale 2") << yNumbers(curve) << Y_BOX << Y_ALIGN;
        QTest::newRow("time axis") << xNumbers(curve) << X_BOX << X_ALIGN;
    }
    CO2Curve co2;
    co2.resize(W, H);
    QTest::newRow("CO2 before a unit") << yNumbers(co2) << Y_BOX << Y_ALIGN;
    const char *units[] = {"mmHg", "vol%", "kPa"};
    for (int unit = 0; unit < 3; ++unit) {
        co2.setUnit(unit);
        QTest::addRow("CO2 %s", units[unit]) << yNumbers(co2) << Y_BOX << Y_ALIGN;
    }
}

void TestCurveAxisNumbers::numbersFitTheirBoxes()
{
    QFETCH(QStringList, numbers);
    QFETCH(QSize, box);
    QFETCH(int, alignment);

    QVERIFY(numbers.size() >= 3);
    const QFont font = fonts->getFont(AXIS_FONT);
    const QRect boxRect(QPoint(0, 0), box);
    for (const QString &number : numbers) {
        const QRect ink = inkAroundBox(font, number, box, alignment);
        const QString message
            = QStringLiteral("\"%1\": ink x %2..%3, y %4..%5, advance %6, box %7 x %8")
                  .arg(number)
                  .arg(ink.left())
                  .arg(ink.right())
                  .arg(ink.top())
                  .arg(ink.bottom())
                  .arg(fonts->getFontMetrics(AXIS_FONT).horizontalAdvance(number))
                  .arg(box.width())
                  .arg(box.height());
        QVERIFY2(!ink.isEmpty(), qPrintable(message));
        QVERIFY2(boxRect.contains(ink), qPrintable(message));
    }
}

// The curve itself, with samples, on the scale with the longest numbers: each number of the
// vertical axis is drawn as it looks unclipped, minus sign included.
void TestCurveAxisNumbers::widestFlowScaleShowsWholeNumbers()
{
    FlowCurve curve;
    curve.resize(W, H);
    for (int i = 0; i < 300; ++i)
        curve.appendScaledValue(float((i * 37) % 420 - 200));
    const Curve::VScale &scale = curve.getVScale();
    QCOMPARE(scale.bottom, -2500);
    QCOMPARE(scale.top, 2500);
    const QImage image = curve.grab().toImage();

    const QFont font = fonts->getFont(AXIS_FONT);
    auto drawnAlone = [&](const QRect &box, const QString &text) {
        QImage alone(image.size(), image.format());
        alone.fill(BLACK);
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(DARK_BLUE);
        painter.drawText(box, Y_ALIGN | Qt::TextDontClip, text);
        return alone;
    };
    auto sameBox = [&](const QImage &alone, const QRect &box) {
        // The rows of the digits only: the boxes of neighbouring numbers overlap.
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (image.pixel(x, y) != alone.pixel(x, y))
                    return false;
            }
        }
        return true;
    };

    const QStringList numbers = yNumbers(curve);
    QCOMPARE(numbers, QStringList({"-200", "-100", "0", "100", "200"}));
    for (int i = 0; i < numbers.size(); ++i) {
        // Bottom lies at row H - 20, top at row 20.
        const int value = -2000 + i * scale.numDistance;
        const int y = (H - 20)
            - qRound(float(value - scale.bottom) / float(scale.top - scale.bottom) * (H - 40));
        const QRect box(QPoint(0, y - 10), QPoint(34, y + 9));
        QVERIFY2(sameBox(drawnAlone(box, numbers.at(i)), box), qPrintable(numbers.at(i)));
        if (numbers.at(i).startsWith(QLatin1Char('-'))) {
            QVERIFY2(!sameBox(drawnAlone(box, numbers.at(i).mid(1)), box),
                     qPrintable(numbers.at(i)));
        }
    }
}

CORVANA_TEST_MAIN_ISOLATED_FONTS(TestCurveAxisNumbers)

#include "tst_curveaxisnumbers.moc"
