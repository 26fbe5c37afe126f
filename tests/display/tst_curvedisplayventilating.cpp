// The curve display fed by the simulated device while it ventilates: the simulation answers
// the link, the data reduction takes its records every 25 ms and the display draws them, as
// the controller's curve tick does.
#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/sensorinterface.h"
#include "control/sim/breathsimulationmodel.h"
#include "control/sim/sensorsimulation.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/atomdisplayunit.h"
#include "display/curvedisplay.h"
#include "display/fontcollection.h"
#include "display/manometer.h"
#include "display/pressurecurve.h"
#include "platform/randomgenerator.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QDir>
#include <QImage>
#include <QLayout>
#include <algorithm>
#include <memory>

namespace {

using Set = EinstellParameterSet;

constexpr int TICK_MS = 25;
const QColor WHITE(255, 255, 255);
const QColor BLACK(0, 0, 0);
const QColor DARK_GREEN(0, 128, 0);

// The highest row of a column in the pressure curve's colour; -1 when there is none.
int topOfColumn(const QImage &image, int x)
{
    for (int y = 20; y < image.height() - 20; ++y) {
        if (QColor(image.pixel(x, y)) == DARK_GREEN)
            return y;
    }
    return -1;
}

} // namespace

class TestCurveDisplayVentilating : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void curvesFollowTheBreathsAndTheGaugeIsDrawn();

private:
    void set(int id, int value);
    // Simulated milliseconds: the board every 10 ms, the curve tick every 25 ms.
    void run(int ms);
    QImage shot();
    // Kept for a look when CORVANA_TEST_OUTPUT_DIR names a folder.
    void keep(const QImage &image, const QString &name);

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    std::unique_ptr<BreathSimulationModel> model;
    std::unique_ptr<CurveDisplay> display;
    DatenReduzieren *reduction = nullptr;
    SensorSimulation *simulation = nullptr;
    qint64 elapsedMs = 0;
};

void TestCurveDisplayVentilating::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestCurveDisplayVentilating::init()
{
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    global::fonts = fonts.get();
    model = std::make_unique<BreathSimulationModel>();
    model->setDefaults();
    model->reset();
    RandomGenerator::instance()->seed(1);
    global::simulation = model.get();

    // Pressure-controlled adult: PINSP 20, PEEP 5, 12 /min, TI 1.7 s, all three curves.
    set(Set::B_MODE, Modus::PCV);
    set(Set::PMAX, 40);
    set(Set::PINSP, 20);
    set(Set::PEEP, 5);
    set(Set::FREQ, 12);
    set(Set::TI, 1700);
    set(Set::TRIGGER_ON_OFF, 0);
    set(Set::CURVE_VIEW, 2);
    set(Set::CO2_UNIT, 0);
    device->datenpool->updateXcModulData();

    reduction = device->datenpool->getDatenReduzieren();
    reduction->startXC();
    QVERIFY(device->io.getSensors());
    simulation = device->io.getSensors()->getSimulation();
    QVERIFY(simulation);
    device->io.startClock();
    elapsedMs = 0;

    display = std::make_unique<CurveDisplay>();
    display->show();
    // Start ventilation, as the controller does when it leaves the start menu.
    reduction->sendCommand(0x33, 0, 0, 0, 0);
}

void TestCurveDisplayVentilating::cleanup()
{
    display.reset();
    if (reduction)
        reduction->stopXC(false);
    reduction = nullptr;
    simulation = nullptr;
    QCOMPARE(device->io.countLines(QStringLiteral("Assertion")), 0);
    QVERIFY(!device->io.hasFailure());
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
    global::simulation = nullptr;
    model.reset();
}

void TestCurveDisplayVentilating::set(int id, int value)
{
    IntegerEinstellParameter *parameter = device->datenpool->getEPByID(unsigned(id));
    QVERIFY(parameter);
    parameter->setValue(value);
    QCOMPARE(parameter->value(), value);
}

void TestCurveDisplayVentilating::run(int ms)
{
    const qint64 end = elapsedMs + ms;
    while (elapsedMs < end) {
        simulation->step();
        const qint64 before = elapsedMs;
        elapsedMs += SensorSimulation::CYCLE_MS;
        device->io.advanceMs(SensorSimulation::CYCLE_MS);
        if (elapsedMs / TICK_MS != before / TICK_MS) {
            reduction->fetchNewData();
            display->drawCurveValues();
        }
    }
}

QImage TestCurveDisplayVentilating::shot()
{
    display->layout()->activate();
    QCoreApplication::sendPostedEvents();
    return display->grab().toImage();
}

void TestCurveDisplayVentilating::keep(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("CORVANA_TEST_OUTPUT_DIR");
    if (!folder.isEmpty())
        QVERIFY(image.save(QDir(folder).filePath(name)));
}

void TestCurveDisplayVentilating::curvesFollowTheBreathsAndTheGaugeIsDrawn()
{
    run(3000);
    QVERIFY(reduction->isVentilationSeen());
    PressureCurve *pressure = display->getPressureCurve();
    QCOMPARE(pressure->getWritePos(), 120);
    const QImage first = shot();
    keep(first, QStringLiteral("curvedisplay-3s.png"));

    // The pressure curve stands between PEEP and PINSP, above the zero line that the columns
    // not yet written show.
    const QImage pressureImage = pressure->grab().toImage();
    const int zeroRow = topOfColumn(pressureImage, Curve::FIRST_COLUMN + 300);
    QVERIFY(zeroRow > 0);
    int highest = pressureImage.height();
    int lowest = 0;
    // The first columns were drawn before the first breath began.
    for (int i = 5; i < 115; ++i) {
        const int top = topOfColumn(pressureImage, Curve::FIRST_COLUMN + i);
        QVERIFY2(top >= 0, qPrintable(QStringLiteral("column %1").arg(i)));
        highest = std::min(highest, top);
        lowest = std::max(lowest, top);
    }
    const QString rows = QStringLiteral("%1..%2, zero %3").arg(highest).arg(lowest).arg(zeroRow);
    QVERIFY2(lowest < zeroRow, qPrintable(rows));
    QVERIFY2(lowest - highest >= 12, qPrintable(rows));

    // Two seconds later the curves have moved on.
    run(2000);
    QCOMPARE(pressure->getWritePos(), 200);
    const QImage second = shot();
    keep(second, QStringLiteral("curvedisplay-5s.png"));
    QVERIFY(first != second);
    const QImage later = pressure->grab().toImage();
    QVERIFY(topOfColumn(later, Curve::FIRST_COLUMN + 160) < zeroRow);

    // The gauge, switched on, covers the curves with its dial and the pressure.
    set(Set::Manometer_ON_OFF, 1);
    run(1000);
    Manometer *gauge = display->getManometer();
    QVERIFY(gauge->isVisible());
    const QImage withGauge = shot();
    keep(withGauge, QStringLiteral("curvedisplay-gauge.png"));
    QCOMPARE(gauge->getLastPmax(), 40);
    QVERIFY(gauge->getLastPressure() >= 4.0f);
    int white = 0;
    int green = 0;
    int black = 0;
    for (int y = 0; y < withGauge.height(); ++y) {
        for (int x = 0; x < withGauge.width(); ++x) {
            const QColor colour(withGauge.pixel(x, y));
            white += colour == WHITE;
            green += colour == DARK_GREEN;
            black += colour == BLACK;
        }
    }
    const int pixels = withGauge.width() * withGauge.height();
    QVERIFY2(white > pixels / 2, qPrintable(QString::number(white)));
    QVERIFY2(black < pixels / 20, qPrintable(QString::number(black)));
    QVERIFY2(green > 500, qPrintable(QString::number(green)));
    // 12 o'clock just inside the dial belongs to the pressure sector.
    QCOMPARE(QColor(withGauge.pixel(272, 190 - 120)), DARK_GREEN);

    // Gauge off, measure fields below pressure and flow: the breaths' statistics.
    set(Set::Manometer_ON_OFF, 0);
    set(Set::CURVE_VIEW, 3);
    run(1000);
    QVERIFY(gauge->isHidden());
    keep(shot(), QStringLiteral("curvedisplay-measurefields.png"));
    bool ok = false;
    const int peak = display->getMeasureValueLabel(CurveDisplay::PEAK_FIELD)->text().toInt(&ok);
    QVERIFY(ok);
    QVERIFY2(peak >= 15 && peak <= 20, qPrintable(QString::number(peak)));
    const int mean = display->getMeasureValueLabel(CurveDisplay::MEAN_FIELD)->text().toInt(&ok);
    QVERIFY(ok);
    QVERIFY2(mean > 5 && mean < peak, qPrintable(QString::number(mean)));
}

CORVANA_TEST_MAIN(TestCurveDisplayVentilating)
#include "tst_curvedisplayventilating.moc"
