#include "control/datenreduzieren.h"
#include "datapool/einstellparameterset.h"
#include "display/manometer.h"
#include "support/isolatedfonts.h"
#include "support/scripteddatapath.h"
#include "support/testmain.h"

#include <QImage>
#include <cmath>
#include <memory>

namespace {

using Set = EinstellParameterSet;

const QColor WHITE(255, 255, 255);
const QColor BLACK(0, 0, 0);
const QColor DARK_GREEN(0, 128, 0);
const QColor RED(255, 0, 0);

// The gauge covers the curve display; its centre is (270, 190).
constexpr int W = 540;
constexpr int H = 380;

// The pixel at that pressure's angle (3 degrees per mbar, clockwise from 12 o'clock), inside
// the dial at a radius clear of the centre and of the "mbar" text.
QColor colorAt(const QImage &image, float mbar, int radius = 100)
{
    const double angle = double(mbar) * 3.0 * M_PI / 180.0;
    const int x = W / 2 + int(std::lround(std::sin(angle) * radius));
    const int y = H / 2 - int(std::lround(std::cos(angle) * radius));
    return QColor(image.pixel(x, y));
}

} // namespace

class TestManometer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sectorAndNeedles_data();
    void sectorAndNeedles();
    void smallChangesDrawNothing();
    void peakNeedleStartsAnewWithEachInspiration();
    void earlierNeedlesLeaveNoTrace();
    void switchedOffGaugeHidesItself();
    void dialFollowsNightMode();
    void hiddenGaugeDrawsTheDialOnceShown();

private:
    QImage picture() { return gauge->grab().toImage(); }
    // One curve tick: the board's pressure reaches the reduction, the gauge follows it.
    void tick(float mbar, bool inspirationStart = false);

    std::unique_ptr<ScriptedDataPath> path;
    std::unique_ptr<Manometer> gauge;
};

void TestManometer::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestManometer::init()
{
    path = std::make_unique<ScriptedDataPath>();
    QVERIFY(path->set(Set::Manometer_ON_OFF, 1));
    QVERIFY(path->set(Set::PMAX, 60));
    gauge = std::make_unique<Manometer>();
    gauge->resize(W, H);
    gauge->show();
    QVERIFY(gauge->isVisible());
}

void TestManometer::cleanup()
{
    gauge.reset();
    QCOMPARE(path->device.io.countLines(QStringLiteral("Assertion")), 0);
    QVERIFY(!path->device.io.hasFailure());
    path.reset();
}

void TestManometer::tick(float mbar, bool inspirationStart)
{
    path->tick(mbar, 1, inspirationStart);
    gauge->updateNeedle();
}

void TestManometer::sectorAndNeedles_data()
{
    QTest::addColumn<float>("pressure");
    QTest::addColumn<float>("shown");

    QTest::newRow("40 mbar") << 40.0f << 40.0f;
    QTest::newRow("100 mbar at the end of the dial") << 100.0f << 80.0f;
    QTest::newRow("-30 mbar at the start of the dial") << -30.0f << -20.0f;
}

void TestManometer::sectorAndNeedles()
{
    QFETCH(float, pressure);
    QFETCH(float, shown);
    // At an inspiration start the peak needle jumps to the pressure.
    tick(pressure, true);
    QCOMPARE(gauge->getLastPressure(), shown);
    QCOMPARE(gauge->getLastPeak(), shown);
    QCOMPARE(gauge->getLastPmax(), 60);

    // The sector runs from 12 o'clock to the shown pressure, clockwise for positive
    // pressures; beyond it lies the background.
    const QImage image = picture();
    const float direction = shown > 0 ? 1.0f : -1.0f;
    QCOMPARE(colorAt(image, shown / 2), DARK_GREEN);
    QCOMPARE(colorAt(image, shown - direction * 5 / 3), DARK_GREEN);
    QCOMPARE(colorAt(image, shown + direction * 5 / 3), WHITE);
    QCOMPARE(colorAt(image, -direction * 5 / 3), WHITE);
    // The peak needle reaches beyond the sector's radius, the PMAX needle points at 60 mbar.
    QCOMPARE(colorAt(image, shown, 135), DARK_GREEN);
    QCOMPARE(colorAt(image, shown, 80), DARK_GREEN);
    QCOMPARE(colorAt(image, 60.0f, 120), RED);
}

void TestManometer::smallChangesDrawNothing()
{
    tick(20.0f);
    QCOMPARE(gauge->getLastPressure(), 20.0f);
    const QImage at20 = picture();

    tick(20.2f);
    QCOMPARE(gauge->getLastPressure(), 20.0f);
    QCOMPARE(gauge->getLastPeak(), 20.0f);
    QCOMPARE(picture(), at20);

    // Small steps add up against the pressure last drawn.
    tick(20.4f);
    QCOMPARE(gauge->getLastPressure(), 20.4f);
    QCOMPARE(gauge->getLastPeak(), 20.4f);

    // A new PMAX is drawn even at a steady pressure.
    QVERIFY(path->set(Set::PMAX, 50));
    tick(20.4f);
    QCOMPARE(gauge->getLastPmax(), 50);
    QCOMPARE(colorAt(picture(), 50.0f, 120), RED);
    QCOMPARE(colorAt(picture(), 60.0f, 120), WHITE);
}

void TestManometer::peakNeedleStartsAnewWithEachInspiration()
{
    const QList<QPair<float, bool>> breaths = {
        {10.0f, true}, {30.0f, false}, {15.0f, false},
        {12.0f, true}, {25.0f, false}, {20.0f, false},
    };
    const QList<float> peaks = {10.0f, 30.0f, 30.0f, 12.0f, 25.0f, 25.0f};
    for (int i = 0; i < breaths.size(); ++i) {
        tick(breaths[i].first, breaths[i].second);
        QCOMPARE(gauge->getLastPeak(), peaks[i]);
        QCOMPARE(gauge->getLastPressure(), breaths[i].first);
        // The gauge is the flag's reader that clears it.
        QVERIFY(!path->reduction->getPressurePhase());
    }
    // The peak needle stands at 25 mbar while the sector shows 20.
    const QImage image = picture();
    QCOMPARE(colorAt(image, 22.5f, 60), WHITE);
    QCOMPARE(colorAt(image, 25.0f, 60), DARK_GREEN);
}

void TestManometer::earlierNeedlesLeaveNoTrace()
{
    // A breath up to 50 mbar, then a new one at 5 mbar: sector and peak needle at 15 degrees.
    tick(0.0f, true);
    for (int mbar = 1; mbar <= 50; ++mbar)
        tick(float(mbar));
    tick(5.0f, true);
    QCOMPARE(gauge->getLastPeak(), 5.0f);

    const QImage image = picture();
    int remnants = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Away from the centre, where the needle's width spans every angle.
            const double radius = std::hypot(x - W / 2, H / 2 - y);
            const double degrees = std::atan2(x - W / 2, H / 2 - y) * 180.0 / M_PI;
            if (radius > 40.0 && degrees > 25.0 && degrees < 170.0
                && QColor(image.pixel(x, y)) == DARK_GREEN)
                ++remnants;
        }
    }
    QCOMPARE(remnants, 0);
}

void TestManometer::switchedOffGaugeHidesItself()
{
    tick(20.0f);
    QVERIFY(path->set(Set::Manometer_ON_OFF, 0));
    path->tick(25.0f, 1, true);
    gauge->updateNeedle();
    QVERIFY(gauge->isHidden());
    QVERIFY(!path->reduction->getPressurePhase());
    QCOMPARE(gauge->getLastPressure(), 20.0f);

    // While hidden it does no work.
    path->tick(30.0f, 1, true);
    gauge->updateNeedle();
    QVERIFY(path->reduction->getPressurePhase());
}

void TestManometer::dialFollowsNightMode()
{
    tick(40.0f);
    QCOMPARE(QColor(picture().pixel(2, 2)), WHITE);

    QVERIFY(path->set(Set::NIGHT_MODE, 1));
    gauge->drawDial();
    QImage image = picture();
    QCOMPARE(QColor(image.pixel(2, 2)), BLACK);
    // The needles come back at once on the new dial, though the pressure stayed.
    tick(40.0f);
    image = picture();
    QCOMPARE(colorAt(image, 20.0f), DARK_GREEN);
    QCOMPARE(colorAt(image, 45.0f), BLACK);
    // The night dial's scale is light grey, the day dial's black.
    bool nightScale = false;
    for (int x = 0; x < W && !nightScale; ++x)
        nightScale = QColor(image.pixel(x, H / 2)).red() > 150;
    QVERIFY(nightScale);
}

void TestManometer::hiddenGaugeDrawsTheDialOnceShown()
{
    tick(40.0f);
    gauge->hide();
    // The night mode changes while nobody sees the gauge.
    QVERIFY(path->set(Set::NIGHT_MODE, 1));
    gauge->drawDial();

    gauge->show();
    tick(40.0f);
    const QImage image = picture();
    QCOMPARE(QColor(image.pixel(2, 2)), BLACK);
    QCOMPARE(colorAt(image, 20.0f), DARK_GREEN);
    QCOMPARE(colorAt(image, 45.0f), BLACK);
}

CORVANA_TEST_MAIN(TestManometer)
#include "tst_manometer.moc"
