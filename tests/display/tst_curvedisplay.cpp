/*
 * Runs a CurveDisplay against a scripted data path and checks which panels, texts, pictures and
 * colours it shows. A test changes settings with path->set, feeds records with path->tick and
 * calls drawCurveValues, which applies the current CURVE_VIEW and CO2 unit and draws the new
 * values; then it reads the state of the widgets or single pixels of a grabbed picture. The path
 * is built before the display and outlives it. Mute symbol and night colours are checked straight
 * after the setting changes, with no draw in between.
 */
#include "control/datenreduzieren.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/atomdisplayunit.h"
#include "display/co2curve.h"
#include "display/curvedisplay.h"
#include "display/flowcurve.h"
#include "display/manometer.h"
#include "display/pressurecurve.h"
#include "support/curvefixture.h"
#include "support/isolatedfonts.h"
#include "support/scripteddatapath.h"
#include "support/testmain.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <memory>

namespace {

using Set = EinstellParameterSet;
using Rows = QList<int>;

const QColor WHITE(255, 255, 255);
const QColor BLACK(0, 0, 0);
const QColor LIGHT_GREY(192, 192, 192);

// Rows 0 to 2 of each CURVE_VIEW.
const QList<Rows> VIEWS = {{1, 2, 0}, {1, 3, 0}, {1, 2, 3}, {1, 2, 4}, {1, 3, 4}};

} // namespace

// Each test gets a fresh path and display from init. The helpers split the work: drawTicks and
// breath feed data, verifyPanels checks the layout, and shot takes the pictures.
class TestCurveDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void panelsByCurveView_data();
    void panelsByCurveView();
    void invalidCurveViewKeepsThePanels();
    void wrongPanelCombinations_data();
    void wrongPanelCombinations();
    void invalidPanelEndsTheRows();
    void co2UnitChangeRetitlesAndClears();
    void measureFields_data();
    void measureFields();
    void pressureLineFollowsPreoxygenation();
    void triggerWindowAndMarker_data();
    void triggerWindowAndMarker();
    void muteSymbol_data();
    void muteSymbol();
    void inhalationPicture();
    void gaugeFollowsItsSetting();
    void nightColours();

private:
    Rows rows() const;
    // The widget as shown, once the panels have their places.
    QImage shot(QWidget *widget);
    QWidget *panel(int curve) const;
    // Checks that exactly the panels of the rows are shown, top to bottom.
    void verifyPanels(const Rows &expected);
    void drawTicks(int count);
    // One breath through the board: inspiration samples, then expiration samples, closed by
    // the next inspiration start; the flow sensor reports vti and vte.
    void breath(const QList<float> &inspiration, const QList<float> &expiration, int vti, int vte);

    std::unique_ptr<ScriptedDataPath> path;
    std::unique_ptr<CurveDisplay> display;
};

void TestCurveDisplay::initTestCase()
{
    // Registering a font gives a negative id on failure, which stops the run before any text is
    // laid out.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestCurveDisplay::init()
{
    // The path must exist, with its settings made, before the display is constructed: the
    // constructor already uses CO2_UNIT for the curve title, and a volume of 80 keeps the mute
    // symbol hidden.
    path = std::make_unique<ScriptedDataPath>();
    QVERIFY(path->set(Set::CO2_UNIT, 0));
    QVERIFY(path->set(Set::CURVE_VIEW, 0));
    QVERIFY(path->set(Set::AUDIO_VOLUME, 80));
    display = std::make_unique<CurveDisplay>();
    display->show();
}

void TestCurveDisplay::cleanup()
{
    // The display goes first, while the path it draws from still exists. The assertions are
    // counted before the path is reset, because the records belong to its device; this also
    // catches assertions raised while the display is destroyed.
    display.reset();
    QCOMPARE(path->device.io.countLines(QStringLiteral("Assertion")), 0);
    path.reset();
}

Rows TestCurveDisplay::rows() const
{
    return {display->getCurve(0), display->getCurve(1), display->getCurve(2)};
}

QImage TestCurveDisplay::shot(QWidget *widget)
{
    // Activating the layout and delivering the posted events settles pending size changes; without
    // them the picture could show the old geometry.
    display->layout()->activate();
    QCoreApplication::sendPostedEvents();
    return widget->grab().toImage();
}

QWidget *TestCurveDisplay::panel(int curve) const
{
    // Returns null for NULL_CURVE and for any number that is not a panel, so callers have to stop
    // at an empty row first.
    switch (curve) {
    case CurveDisplay::PRESSURE_CURVE:
        return display->getPressureCurve();
    case CurveDisplay::FLOW_CURVE:
        return display->getFlowCurve();
    case CurveDisplay::CO2_CURVE:
        return display->getCO2Curve();
    case CurveDisplay::MEASURE_FIELDS:
        return display->getMeasureFields();
    default:
        return nullptr;
    }
}

void TestCurveDisplay::verifyPanels(const Rows &expected)
{
    QCOMPARE(rows(), expected);
    display->layout()->activate();
    // Starting at -1 lets the first panel stand at y = 0; after that each panel must lie strictly
    // below the one before it.
    int top = -1;
    for (int curve : expected) {
        if (curve == CurveDisplay::NULL_CURVE)
            break;
        QWidget *shown = panel(curve);
        QVERIFY(shown->isVisible());
        QVERIFY2(shown->y() > top, qPrintable(QStringLiteral("panel %1").arg(curve)));
        top = shown->y();
        QCOMPARE(shown->x(), 2);
    }
    // Relies on the panel constants being consecutive from PRESSURE_CURVE to MEASURE_FIELDS. A new
    // panel outside that range would not be checked for being hidden.
    for (int curve = CurveDisplay::PRESSURE_CURVE; curve <= CurveDisplay::MEASURE_FIELDS; ++curve) {
        if (!expected.contains(curve))
            QVERIFY2(panel(curve)->isHidden(), qPrintable(QStringLiteral("panel %1").arg(curve)));
    }
}

void TestCurveDisplay::drawTicks(int count)
{
    // One draw follows each tick, so the write position of a cleared curve moves on by one per
    // round: 10 ticks leave it at 10.
    for (int i = 0; i < count; ++i) {
        path->tick(5.0f);
        display->drawCurveValues();
    }
}

// The inspiration must not be empty, since its first value is also sent with the start tick. With
// 20 + 20 samples a call therefore makes 41 ticks: the start, 20 of inspiration and 20 of
// expiration. The start flag is set for that first tick only, the expiration flag for the last
// inspiration sample only, and the sensor data is handed over again after every change, ahead of
// the tick it belongs to.
void TestCurveDisplay::breath(const QList<float> &inspiration, const QList<float> &expiration,
                              int vti, int vte)
{
    SyTavenData flowSensor;
    flowSensor.valid = true;
    flowSensor.vti = vti;
    flowSensor.vte = vte;
    flowSensor.inspirationStart = true;
    path->setFlowSensor(flowSensor);
    path->tick(inspiration.first(), 1, true);
    flowSensor.inspirationStart = false;
    path->setFlowSensor(flowSensor);
    for (int i = 0; i < inspiration.size(); ++i) {
        const bool last = i == inspiration.size() - 1;
        flowSensor.expirationStart = last;
        path->setFlowSensor(flowSensor);
        path->tick(inspiration[i], 1, false, last);
    }
    flowSensor.expirationStart = false;
    path->setFlowSensor(flowSensor);
    for (float pressure : expiration)
        path->tick(pressure, 0);
}

void TestCurveDisplay::construction()
{
    QCOMPARE(display->size(), QSize(540, 380));
    // Nothing is shown before the first tick applies CURVE_VIEW.
    QCOMPARE(display->getCurveViewShown(), int(CurveDisplay::NO_CURVE_VIEW));
    QCOMPARE(rows(), Rows({0, 0, 0}));
    QVERIFY(display->getPressureCurve()->isHidden());
    QVERIFY(display->getMeasureFields()->isHidden());
    QVERIFY(display->getManometer()->isHidden());
    // The gauge and the inhalation picture span the whole display, so either one covers the curves
    // when it is shown.
    QCOMPARE(display->getManometer()->geometry(), QRect(0, 0, 540, 380));
    QVERIFY(display->getInhalationLabel()->isHidden());
    QCOMPARE(display->getInhalationLabel()->geometry(), QRect(0, 0, 540, 380));
    QCOMPARE(display->getCO2Curve()->getTitle(), QStringLiteral("CO2 (mmHg)"));
    QCOMPARE(display->getCO2UnitShown(), 0);

    // The mute symbol at its natural size, hidden at a volume of 80.
    QLabel *mute = display->getMuteLabel();
    QVERIFY(!mute->pixmap().isNull());
    QCOMPARE(mute->geometry(), QRect(130, 0, 31, 31));
    QVERIFY(mute->isHidden());

    // The measure fields stand in one row with their names, units and "--".
    const int xs[] = {3, 136, 269, 402};
    const char *const names[] = {"pPeak", "pPlat", "pMean", "Vleak"};
    const char *const units[] = {"mbar", "mbar", "mbar", "% Vti"};
    for (int id = 0; id < CurveDisplay::MEASURE_FIELD_COUNT; ++id) {
        AtomDisplayUnit *field = display->getMeasureFields()->getAtomDisplayUnitByID(id);
        QVERIFY(field);
        QCOMPARE(field->geometry(), QRect(xs[id], 0, 129, 88));
        QCOMPARE(field->getAtomDisplayUnitByID(0)->text(), QLatin1String(names[id]));
        QCOMPARE(field->getAtomDisplayUnitByID(1)->text(), QLatin1String(units[id]));
        QCOMPARE(display->getMeasureValueLabel(id)->text(), QStringLiteral("--"));
    }

    // The first draw applies CURVE_VIEW even though no record has been ticked yet.
    display->drawCurveValues();
    QCOMPARE(display->getCurveViewShown(), 0);
    verifyPanels({1, 2, 0});
    QVERIFY(!path->device.io.hasFailure());
}

void TestCurveDisplay::panelsByCurveView_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // All 20 ordered pairs of different views, because the panels left over from the old view must
    // be hidden whichever view comes next.
    for (int to = 0; to < VIEWS.size(); ++to) {
        for (int from = 0; from < VIEWS.size(); ++from) {
            if (from != to)
                QTest::addRow("%d to %d", from, to) << from << to;
        }
    }
}

void TestCurveDisplay::panelsByCurveView()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QVERIFY(path->set(Set::CURVE_VIEW, from));
    display->drawCurveValues();
    verifyPanels(VIEWS[from]);
    QVERIFY(path->set(Set::CURVE_VIEW, to));
    display->drawCurveValues();
    QCOMPARE(display->getCurveViewShown(), to);
    verifyPanels(VIEWS[to]);
    QVERIFY(!path->device.io.hasFailure());
    // The searched text has no closing quote, so it finds both the message for an invalid panel
    // and the one for an invalid curveView.
    QCOMPARE(path->device.io.countLines(QStringLiteral("\"invalid curve")), 0);
}

void TestCurveDisplay::invalidCurveViewKeepsThePanels()
{
    QVERIFY(path->set(Set::CURVE_VIEW, 3));
    display->drawCurveValues();
    verifyPanels({1, 2, 4});

    IntegerEinstellParameter *curveView = path->device.datenpool->getEPByID(Set::CURVE_VIEW);
    // There are views 0 to 4 only. Raising the limit lets the setting take 7, so that the display
    // has to deal with it.
    curveView->setUpperLimit(10);
    QVERIFY(path->set(Set::CURVE_VIEW, 7));
    drawTicks(3);
    // One message for three draws: the display remembers 7 as the view shown, and an unchanged
    // view is not applied again.
    QCOMPARE(path->device.io.countLines(QStringLiteral("\"invalid curveView requested\""),
                                        LOG_LEVEL_ERROR),
             1);
    QCOMPARE(display->getCurveViewShown(), 7);
    verifyPanels({1, 2, 4});

    QVERIFY(path->set(Set::CURVE_VIEW, 1));
    display->drawCurveValues();
    verifyPanels({1, 3, 0});
    QVERIFY(!path->device.io.hasFailure());
}

void TestCurveDisplay::wrongPanelCombinations_data()
{
    QTest::addColumn<int>("curve1");
    QTest::addColumn<int>("curve2");
    QTest::addColumn<int>("curve3");
    QTest::addColumn<QString>("assertion");

    QTest::newRow("no first panel") << 0 << 2 << 0 << "curve1 != NULL_CURVE";
    QTest::newRow("first twice") << 1 << 1 << 0 << "curve2 != curve1";
    QTest::newRow("first again in row 2") << 1 << 2 << 1 << "curve3 != curve1";
    // Rows 1 and 2 may be equal only when both are empty, as in a display with a single panel;
    // hence the second half of the condition.
    QTest::newRow("second twice") << 1 << 3 << 3 << "curve3 != curve2 || curve3 == NULL_CURVE";
    QTest::newRow("gap in row 1") << 1 << 0 << 2 << "curve3 == NULL_CURVE";
}

void TestCurveDisplay::wrongPanelCombinations()
{
    QFETCH(int, curve1);
    QFETCH(int, curve2);
    QFETCH(int, curve3);
    QFETCH(QString, assertion);
    display->drawCurveValues();
    verifyPanels({1, 2, 0});

    display->setCurves(CurveDisplay::CURVE(curve1), CurveDisplay::CURVE(curve2),
                       CurveDisplay::CURVE(curve3));
    // The quote before the condition matters: "curve3 == NULL_CURVE" is also the end of the longer
    // condition in the "second twice" row, and must not match that one.
    QCOMPARE(path->device.io.countLines(QStringLiteral("Assertion \"%1\" failed").arg(assertion),
                                        LOG_LEVEL_FATAL),
             1);
    QVERIFY(path->device.io.hasFailure());
    // The panels stay as they were.
    verifyPanels({1, 2, 0});
    // The assertion was wanted here; without clearing the records, the check for 0 assertions in
    // cleanup would fail.
    path->device.io.clearRecords();
}

void TestCurveDisplay::invalidPanelEndsTheRows()
{
    // 7 is neither empty nor a duplicate, so it passes the assertions and is reported as an error
    // instead. Nothing is drawn before the check, because the first draw would apply CURVE_VIEW
    // and replace these rows.
    display->setCurves(CurveDisplay::FLOW_CURVE, CurveDisplay::CURVE(7), CurveDisplay::NULL_CURVE);
    QCOMPARE(path->device.io.countLines(QStringLiteral("\"invalid curve\""), LOG_LEVEL_ERROR), 1);
    verifyPanels({2, 0, 0});
    QVERIFY(!path->device.io.hasFailure());
}

void TestCurveDisplay::co2UnitChangeRetitlesAndClears()
{
    QVERIFY(path->set(Set::CURVE_VIEW, 2));
    drawTicks(10);
    QCOMPARE(display->getPressureCurve()->getWritePos(), 10);
    QCOMPARE(display->getCO2Curve()->getTitle(), QStringLiteral("CO2 (mmHg)"));
    QCOMPARE(curvetest::vScale(*display->getCO2Curve()), QList<int>({0, 800, 200, 200, 10}));

    QVERIFY(path->set(Set::CO2_UNIT, 2));
    // Drawn without a new tick, so the write positions below show the clearing alone. A new unit
    // clears the pressure and flow curves together with the CO2 curve, which keeps the three in
    // step.
    display->drawCurveValues();
    QCOMPARE(display->getCO2UnitShown(), 2);
    QCOMPARE(display->getCO2Curve()->getTitle(), QStringLiteral("CO2 (kPa)"));
    QCOMPARE(curvetest::vScale(*display->getCO2Curve()), QList<int>({0, 100, 20, 20, 10}));
    QCOMPARE(display->getPressureCurve()->getWritePos(), 0);
    QCOMPARE(display->getFlowCurve()->getWritePos(), 0);
    QCOMPARE(display->getCO2Curve()->getWritePos(), 0);

    // An unchanged unit clears nothing.
    drawTicks(3);
    QCOMPARE(display->getCO2Curve()->getWritePos(), 3);
}

void TestCurveDisplay::measureFields_data()
{
    QTest::addColumn<QList<float>>("inspiration");
    QTest::addColumn<QList<float>>("expiration");
    QTest::addColumn<int>("vti");
    QTest::addColumn<int>("vte");
    QTest::addColumn<QStringList>("texts"); // peak, plateau, mean, leak

    QList<float> inspiration;
    // Half the inspiration is at 35 and half at 25, so that peak and plateau differ and a mix-up
    // of the two fields would show.
    for (int i = 0; i < 20; ++i)
        inspiration.append(i < 10 ? 35.0f : 25.0f);
    const QList<float> expiration(20, 10.0f);
    // Mean: (10 x 35 + 10 x 25 + 20 x 10 + 35 at the next inspiration start) / 41 = 20.4.
    QTest::newRow("10 % leak") << inspiration << expiration << 500 << 450
                               << QStringList {"35", "25", "20", "10"};
    // The leak is (500 - 515) / 500 = -3 %; a negative leak is shown as 0, whereas a negative
    // pressure is shown as "--".
    QTest::newRow("leak of -3 % shows 0")
        << inspiration << expiration << 500 << 515 << QStringList {"35", "25", "20", "0"};
    QTest::newRow("pressures below 0 show --") << QList<float>(20, -2.0f) << QList<float>(20, -2.0f)
                                               << 500 << 500 << QStringList {"--", "--", "--", "0"};
}

void TestCurveDisplay::measureFields()
{
    QFETCH(QList<float>, inspiration);
    QFETCH(QList<float>, expiration);
    QFETCH(int, vti);
    QFETCH(int, vte);
    QFETCH(QStringList, texts);

    QVERIFY(path->set(Set::CURVE_VIEW, 3));
    // The start tick of this breath still counts to the one before, and the start tick of the next
    // breath counts to this one. That is how the mean in the data gets its 41 samples. Both
    // breaths carry the same data, so it makes no difference if a field is already updated during
    // the second.
    breath(inspiration, expiration, vti, vte);
    // The next inspiration start closes the breath.
    breath(inspiration, expiration, vti, vte);
    display->drawCurveValues();
    for (int id = 0; id < CurveDisplay::MEASURE_FIELD_COUNT; ++id)
        QCOMPARE(display->getMeasureValueLabel(id)->text(), texts[id]);
    QVERIFY(display->getMeasureValueLabel(0)->isVisible());
}

void TestCurveDisplay::pressureLineFollowsPreoxygenation()
{
    QVERIFY(path->set(Set::PMAX, 40));
    QVERIFY(path->set(Set::PRAEOXY, 0));
    drawTicks(2);
    PressureCurve *curve = display->getPressureCurve();
    // The PMAX line at 40 mbar needs the wider scale.
    QCOMPARE(curvetest::vScale(*curve), QList<int>({-50, 650, 100, 200, 10}));
    QImage image = shot(curve);
    const int h = image.height();
    // The scale holds tenths of a mbar: 40 mbar is 400, which lies 450 above the bottom of -50 in
    // a range of 700. The plot keeps 20 rows free at the top and bottom. In a picture 180 rows
    // high the line would be 90 rows above row 160, at row 70.
    const int lineRow = (h - 1) - qRound(450.0 / 700.0 * (h - 40)) - 19;
    QCOMPARE(QColor(image.pixel(300, lineRow)), QColor(128, 0, 0));

    QVERIFY(path->set(Set::PRAEOXY, 5));
    drawTicks(2);
    QCOMPARE(curvetest::vScale(*curve), QList<int>({-50, 350, 50, 100, 10}));
    // Looks at the row where the line was on the wider scale; white means that the old line has
    // been wiped as well.
    QCOMPARE(QColor(shot(curve).pixel(300, lineRow)), WHITE);
}

void TestCurveDisplay::triggerWindowAndMarker_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expirationRecords");
    QTest::addColumn<quint8>("phase");
    QTest::addColumn<bool>("shaded");
    QTest::addColumn<bool>("marked");

    // FREQ 12 and TI 1700 leave Te 3300 ms; the window of 100 % is limited to 82 %, so the
    // shading starts once 19 % of Te (63 records of 10 ms) have passed.
    QTest::newRow("early expiration") << Modus::APCV << 10 << quint8(0) << false << false;
    QTest::newRow("in the trigger window") << Modus::APCV << 63 << quint8(0) << true << false;
    QTest::newRow("window not adjustable") << Modus::PCV << 63 << quint8(0) << false << false;
    QTest::newRow("patient trigger") << Modus::APCV << 10 << quint8(4) << false << true;
}

void TestCurveDisplay::triggerWindowAndMarker()
{
    QFETCH(int, mode);
    QFETCH(int, expirationRecords);
    QFETCH(quint8, phase);
    QFETCH(bool, shaded);
    QFETCH(bool, marked);

    QVERIFY(path->set(Set::B_MODE, mode));
    QVERIFY(path->set(Set::FREQ, 12));
    QVERIFY(path->set(Set::TI, 1700));
    QVERIFY(path->set(Set::TRIGGER_WINDOW, 100));
    QCOMPARE(path->device.datenpool->getEffectiveTriggerWindow(), 82);
    display->drawCurveValues();

    // One inspiration record, then expirationRecords further ones, the last of which carries the
    // phase under test: for 63 that is 62 with phase 0 and one more.
    path->tick(5.0f, 1);
    for (int i = 1; i < expirationRecords; ++i)
        path->tick(5.0f, 0);
    path->tick(5.0f, phase);
    // Read before the draw, which moves the write position on; this is the column the newest value
    // is about to get.
    const int column = Curve::FIRST_COLUMN + display->getPressureCurve()->getWritePos();
    display->drawCurveValues();

    const QImage image = shot(display->getPressureCurve());
    const int h = image.height();
    // Row 25 lies just inside the top of the plot, far from the trace at 5 mbar, so only the
    // shading can colour it. The marker is looked for near the bottom, two columns left of the
    // value.
    QCOMPARE(QColor(image.pixel(column, 25)), shaded ? LIGHT_GREY : WHITE);
    QCOMPARE(QColor(image.pixel(column - 2, h - 21)), marked ? BLACK : WHITE);
}

void TestCurveDisplay::muteSymbol_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("shown");
    QTest::newRow("49") << 49 << true;
    // 50 is the first volume without the symbol. The setting alone switches it, with no tick or
    // draw.
    QTest::newRow("50") << 50 << false;
    QTest::newRow("0") << 0 << true;
}

void TestCurveDisplay::muteSymbol()
{
    QFETCH(int, volume);
    QFETCH(bool, shown);
    QVERIFY(path->set(Set::AUDIO_VOLUME, volume));
    QCOMPARE(display->getMuteLabel()->isVisible(), shown);
}

void TestCurveDisplay::inhalationPicture()
{
    drawTicks(1);
    QVERIFY(display->getInhalationLabel()->isHidden());
    QVERIFY(path->set(Set::B_MODE, Modus::INHALATION));
    drawTicks(1);
    QLabel *label = display->getInhalationLabel();
    QVERIFY(label->isVisible());
    QCOMPARE(label->pixmap().toImage(), QPixmap(":/Resources/inhalation.png").toImage());
    // It covers the curves.
    QCOMPARE(shot(display.get()), shot(label));

    QVERIFY(path->set(Set::NIGHT_MODE, 1));
    // The picture is exchanged as soon as NIGHT_MODE changes, while it is on show and without
    // another tick.
    QCOMPARE(label->pixmap().toImage(), QPixmap(":/Resources/inhalation-night.png").toImage());
    QVERIFY(path->set(Set::B_MODE, Modus::PCV));
    drawTicks(1);
    QVERIFY(label->isHidden());
}

void TestCurveDisplay::gaugeFollowsItsSetting()
{
    QVERIFY(path->set(Set::PMAX, 40));
    drawTicks(1);
    QVERIFY(display->getManometer()->isHidden());

    QVERIFY(path->set(Set::Manometer_ON_OFF, 1));
    drawTicks(2);
    Manometer *gauge = display->getManometer();
    QVERIFY(gauge->isVisible());
    QCOMPARE(gauge->getLastPressure(), 5.0f);
    QCOMPARE(gauge->getLastPmax(), 40);
    // The gauge covers the curves: its sector at 5 mbar (15 degrees) and its white dial.
    const QImage image = shot(display.get());
    // The dial is centred at (270, 190), half of 540 x 380. The first point lies about 7 degrees
    // right of vertical, in the middle of the 15-degree sector; the second lies 45 degrees to the
    // left, where the sector does not reach.
    QCOMPARE(QColor(image.pixel(270 + 8, 190 - 61)), QColor(0, 128, 0));
    QCOMPARE(QColor(image.pixel(270 - 60, 190 - 60)), WHITE);

    QVERIFY(path->set(Set::Manometer_ON_OFF, 0));
    drawTicks(1);
    QVERIFY(gauge->isHidden());
}

void TestCurveDisplay::nightColours()
{
    // View 2 has the pressure, flow and CO2 curves together, so all three have their places when
    // they are grabbed.
    QVERIFY(path->set(Set::CURVE_VIEW, 2));
    drawTicks(1);
    const auto colours = [this](QWidget *curve) {
        const QImage image = shot(curve);
        // Background above the plot and the x axis.
        return QList<QColor> {QColor(image.pixel(300, 5)),
                              QColor(image.pixel(300, image.height() - 19))};
    };
    QCOMPARE(colours(display->getPressureCurve()), QList<QColor>({WHITE, QColor(0, 128, 0)}));
    QCOMPARE(colours(display->getFlowCurve()), QList<QColor>({WHITE, QColor(0, 0, 128)}));
    QCOMPARE(colours(display->getCO2Curve()), QList<QColor>({WHITE, QColor(128, 0, 128)}));
    // The panels start at x = 2, so column 0 shows the background of the display itself.
    QCOMPARE(QColor(shot(display.get()).pixel(0, 100)), WHITE);

    QVERIFY(path->set(Set::NIGHT_MODE, 1));
    QCOMPARE(colours(display->getPressureCurve()), QList<QColor>({BLACK, QColor(0, 255, 0)}));
    QCOMPARE(colours(display->getFlowCurve()), QList<QColor>({BLACK, QColor(0, 0, 255)}));
    // Unlike the pressure and flow curves, the CO2 curve keeps its axis colour at night; only its
    // background changes.
    QCOMPARE(colours(display->getCO2Curve()), QList<QColor>({BLACK, QColor(128, 0, 128)}));
    QCOMPARE(QColor(shot(display.get()).pixel(0, 100)), BLACK);
    // The gauge is hidden here but can still be grabbed; the point near its corner shows the
    // background outside the dial.
    QCOMPARE(QColor(display->getManometer()->grab().toImage().pixel(2, 2)), BLACK);

    // Going back to day colours checks that the switch works in both directions on the same
    // widgets.
    QVERIFY(path->set(Set::NIGHT_MODE, 0));
    QCOMPARE(colours(display->getPressureCurve()), QList<QColor>({WHITE, QColor(0, 128, 0)}));
}

CORVANA_TEST_MAIN(TestCurveDisplay)
#include "tst_curvedisplay.moc"
