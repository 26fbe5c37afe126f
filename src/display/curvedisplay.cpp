/*
 * Builds the panels and overlays of the central screen area and refreshes them from the global
 * data pool. The constructor creates the panels hidden; drawCurveValues then appends one sample to
 * each curve per tick, rewrites changed measure values and polls the settings for view, pressure
 * line, CO2 unit and overlays. A view change goes through setCurves, which keeps curveSlots and
 * the grid layout in step. Night mode and muting arrive through parameter signals instead.
 */
#include "curvedisplay.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/datenreduzieren.h"
#include "control/pressurecontainer.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/atomdisplayunit.h"
#include "display/co2curve.h"
#include "display/flowcurve.h"
#include "display/graphicsutilities.h"
#include "display/manometer.h"
#include "display/pressurecurve.h"
#include "platform/compat.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

using Set = EinstellParameterSet;

const QString MEASURE_FIELDS_PATH
    = QStringLiteral("/MainApplication/DisplayUnitSection/Measurefields");
const QString MUTE_PICTURE = QStringLiteral(":/Resources/alarm_mute_permanent");
const QString INHALATION_PICTURE = QStringLiteral(":/Resources/inhalation");
const QString INHALATION_NIGHT_PICTURE = QStringLiteral(":/Resources/inhalation-night");

constexpr int MUTE_X = 130;
// Below this audio volume the alarms are muted for good.
constexpr int MUTE_VOLUME = 50;
// The measure fields stand in one row at these x positions.
constexpr int MEASURE_FIELD_X[CurveDisplay::MEASURE_FIELD_COUNT] = {3, 136, 269, 402};

constexpr int DAY_BACKGROUND = 0; // white
constexpr int NIGHT_BACKGROUND = 1; // black
constexpr int TRIGGER_WINDOW_SHADE = 16; // light grey

// The panels of each CURVE_VIEW, rows 0 to 2.
constexpr CurveDisplay::CURVE CURVE_VIEWS[][CurveDisplay::ROW_COUNT] = {
    {CurveDisplay::PRESSURE_CURVE, CurveDisplay::FLOW_CURVE, CurveDisplay::NULL_CURVE},
    {CurveDisplay::PRESSURE_CURVE, CurveDisplay::CO2_CURVE, CurveDisplay::NULL_CURVE},
    {CurveDisplay::PRESSURE_CURVE, CurveDisplay::FLOW_CURVE, CurveDisplay::CO2_CURVE},
    {CurveDisplay::PRESSURE_CURVE, CurveDisplay::FLOW_CURVE, CurveDisplay::MEASURE_FIELDS},
    {CurveDisplay::PRESSURE_CURVE, CurveDisplay::CO2_CURVE, CurveDisplay::MEASURE_FIELDS},
};
// Valid views are 0 to 4, so NO_CURVE_VIEW (5) is the first number outside the table.
constexpr int CURVE_VIEW_COUNT = int(std::size(CURVE_VIEWS));

IntegerEinstellParameter *parameterOf(int id)
{
    if (!VASSERT(global::datenpool))
        return nullptr;
    IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    VASSERT(parameter);
    return parameter;
}

// A missing pool or parameter reads as 0, which for CURVE_VIEW means the first row of the table.
int parameterValue(int id)
{
    const IntegerEinstellParameter *parameter = parameterOf(id);
    return parameter ? parameter->value() : 0;
}

bool isValidCurve(int curve)
{
    return curve >= CurveDisplay::NULL_CURVE && curve <= CurveDisplay::MEASURE_FIELDS;
}

// Measured values below 0 are shown as "--".
QString measuredValueText(int value)
{
    return value < 0 ? QStringLiteral("--") : QString::number(value);
}

// Whether the text is what measuredValueText gives for the value; makes no string.
bool showsValue(const QString &text, int value)
{
    if (value < 0)
        return text == QLatin1String("--");
    // A non-negative 32-bit int has at most 10 digits, so 16 characters suffice; to_chars writes
    // no terminating zero, hence the end pointer.
    char digits[16];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return text == QLatin1String(digits, end);
}

} // namespace

CurveDisplay::CurveDisplay(QWidget *parent)
    : QWidget(parent)
{
    // setCurves reads the slots before it writes them, so they need a defined value from the
    // start.
    curveSlots.fill(NULL_CURVE);

    // Child widgets stack in creation order: the gauge, the picture and the mute symbol come after
    // the panels and so lie above them.
    pressureCurve = new PressureCurve(this);
    flowCurve = new FlowCurve(this);
    co2Curve = new CO2Curve(this);
    gridLayout = new QGridLayout(this);
    measureFields = new AtomDisplayUnit(MEASURE_FIELDS_PATH, this,
                                        Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    manometer = new Manometer(this);
    inhalationLabel = new QLabel(this);
    muteLabel = new QLabel(this);
    setFixedSize(WIDTH, HEIGHT);
    // The night colour reaches the margins between the panels too.
    setAutoFillBackground(true);

    manometer->setGeometry(0, 0, WIDTH, HEIGHT);
    inhalationLabel->setGeometry(0, 0, WIDTH, HEIGHT);
    inhalationLabel->setAlignment(Qt::AlignCenter);
    inhalationLabel->setAutoFillBackground(true);
    inhalationLabel->hide();

    // Without an explicit hide Qt would show the curves together with this widget, before
    // setCurves has put them into rows.
    pressureCurve->hide();
    flowCurve->hide();
    co2Curve->hide();
    // Taking over the unit here keeps the first tick from seeing a change and clearing the curves.
    co2UnitShown = parameterValue(Set::CO2_UNIT);
    co2Curve->setUnit(co2UnitShown);

    gridLayout->setVerticalSpacing(2);
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setContentsMargins(2, 1, 0, 5);

    measureFields->hide();
    for (int id = 0; id < MEASURE_FIELD_COUNT; ++id) {
        AtomDisplayUnit *field = measureFields->getAtomDisplayUnitByID(id);
        if (field)
            field->move(MEASURE_FIELD_X[id], 0);
    }

    const QPixmap mute(MUTE_PICTURE);
    VASSERT(!mute.isNull());
    muteLabel->setPixmap(mute);
    muteLabel->resize(mute.size());
    muteLabel->move(MUTE_X, 0);
    muteLabel->raise();
    muteLabel->hide();

    IntegerEinstellParameter *nightMode = parameterOf(Set::NIGHT_MODE);
    IntegerEinstellParameter *audioVolume = parameterOf(Set::AUDIO_VOLUME);
    if (nightMode)
        VASSERT(connect(nightMode, &IntegerEinstellParameter::parameterChanged, this,
                        &CurveDisplay::updateNachtModus, Qt::DirectConnection));
    if (audioVolume)
        VASSERT(connect(audioVolume, &IntegerEinstellParameter::parameterChanged, this,
                        &CurveDisplay::updateMuted, Qt::DirectConnection));
    manometer->hide();
    // The signals report changes only, so the starting state is applied by hand. The curves, the
    // gauge and the picture label must exist by now, as updateNachtModus uses them. Without a
    // volume parameter the value 0 shows the mute symbol.
    updateNachtModus(Set::NIGHT_MODE, nightMode ? nightMode->value() : 0);
    updateMuted(Set::AUDIO_VOLUME, audioVolume ? audioVolume->value() : 0);
}

CurveDisplay::~CurveDisplay() = default;

// Null stands for an empty row as well as for an unknown value; setCurves tells them apart by
// testing for NULL_CURVE first.
QWidget *CurveDisplay::panelOf(CURVE curve) const
{
    switch (curve) {
    case PRESSURE_CURVE:
        return pressureCurve;
    case FLOW_CURVE:
        return flowCurve;
    case CO2_CURVE:
        return co2Curve;
    case MEASURE_FIELDS:
        return measureFields;
    default:
        return nullptr;
    }
}

CurveDisplay::CURVE CurveDisplay::getCurve(int row) const
{
    if (row < 0 || row >= ROW_COUNT)
        return NULL_CURVE;
    return curveSlots[std::size_t(row)];
}

AtomDisplayUnit *CurveDisplay::getMeasureValueLabel(int fieldId) const
{
    AtomDisplayUnit *field = measureFields->getAtomDisplayUnitByID(fieldId);
    return field ? field->getDisplayValueItem() : nullptr;
}

// Checks the whole combination before touching the old rows. An empty row may only be followed by
// empty ones: pressure, none, CO2 is refused, while pressure, none, none is accepted.
void CurveDisplay::setCurves(CURVE curve1, CURVE curve2, CURVE curve3)
{
    // A wrong combination leaves the panels as they are rather than one panel in two rows.
    if (!VASSERT(curve1 != NULL_CURVE) || !VASSERT(curve2 != curve1) || !VASSERT(curve3 != curve1)
        || !VASSERT(curve3 != curve2 || curve3 == NULL_CURVE))
        return;
    if (curve2 == NULL_CURVE && !VASSERT(curve3 == NULL_CURVE))
        return;

    for (CURVE &slot : curveSlots) {
        if (!isValidCurve(slot))
            VLOG_ERROR("invalid curve");
        if (QWidget *panel = panelOf(slot)) {
            // A hidden panel still belongs to the grid layout, so both steps are needed to free
            // its row.
            panel->hide();
            gridLayout->removeWidget(panel);
        }
        slot = NULL_CURVE;
    }

    const CURVE curves[ROW_COUNT] = {curve1, curve2, curve3};
    for (int row = 0; row < ROW_COUNT; ++row) {
        const CURVE curve = curves[row];
        if (curve == NULL_CURVE)
            break;
        QWidget *panel = panelOf(curve);
        // An unknown value ends the filling; the rows placed before it stay shown.
        if (!panel) {
            VLOG_ERROR("invalid curve");
            break;
        }
        curveSlots[std::size_t(row)] = curve;
        gridLayout->addWidget(panel, row, 0);
        panel->show();
    }
}

void CurveDisplay::updateVisibleCurves()
{
    const int curveView = parameterValue(Set::CURVE_VIEW);
    if (curveView == curveViewShown)
        return;
    if (curveView >= 0 && curveView < CURVE_VIEW_COUNT) {
        const CURVE *rows = CURVE_VIEWS[curveView];
        setCurves(rows[0], rows[1], rows[2]);
    } else {
        VLOG_ERROR("invalid curveView requested");
    }
    // Stored even for an invalid number, so that the error is logged once per change and not on
    // each tick; the panels stay as they were.
    curveViewShown = curveView;
}

void CurveDisplay::updatePressureLine()
{
    // The line is hidden while PRAEOXY is above 0, but its value is kept current for when it
    // returns.
    pressureCurve->setLine1Visible(parameterValue(Set::PRAEOXY) <= 0);
    pressureCurve->setLine1Value(parameterValue(Set::PMAX));
}

// Samples already drawn are in the old unit and cannot share an axis with new ones, so a change of
// unit empties the curves.
void CurveDisplay::updateCO2Unit()
{
    const int unit = parameterValue(Set::CO2_UNIT);
    if (unit == co2UnitShown)
        return;
    co2UnitShown = unit;
    co2Curve->setUnit(unit);
    clearCurves();
}

void CurveDisplay::clearCurves()
{
    pressureCurve->clear();
    flowCurve->clear();
    co2Curve->clear();
}

void CurveDisplay::setMeasureFieldValue(int fieldId, int value)
{
    AtomDisplayUnit *label = getMeasureValueLabel(fieldId);
    if (!label)
        return;
    // Every curve tick: the text is made only when the value shown differs.
    if (showsValue(label->text(), value))
        return;
    label->setText(measuredValueText(value));
}

// Needs the pool and its reduction, which drawCurveValues has checked before the call.
void CurveDisplay::updateMeasureFields()
{
    const DatenReduzieren *reduction = global::datenpool->getDatenReduzieren();
    // The statistics are kept in 0.01 mbar.
    const PressureContainer::StatResult &result = reduction->getPressureContainer().getResult();
    setMeasureFieldValue(MEAN_FIELD, roundToInt(result.mean / 100.0f));
    // A peak of 2500 is shown as 25; a result of -300 becomes -3 and is shown as "--".
    setMeasureFieldValue(PEAK_FIELD, roundToInt(result.peak / 100.0f));
    setMeasureFieldValue(PLATEAU_FIELD, roundToInt(result.plateau / 100.0f));
    // A negative leak (more out than in) is no leak.
    setMeasureFieldValue(LEAK_FIELD, std::max(reduction->getLeakStatistics().leakPercent, 0));
}

void CurveDisplay::drawCurveValues()
{
    if (!VASSERT(global::datenpool))
        return;
    DatenPool *pool = global::datenpool;
    DatenReduzieren *reduction = pool->getDatenReduzieren();
    if (!VASSERT(reduction))
        return;

    // Stays 0 for an unknown unit, so the CO2 curve still gets a sample on this tick.
    float co2 = 0.0f;
    const int co2Unit = parameterValue(Set::CO2_UNIT);
    switch (co2Unit) {
    case 0:
        co2 = reduction->getCo2mmHg();
        break;
    case 1:
        co2 = reduction->getCo2Percent();
        break;
    case 2:
        co2 = reduction->getCo2kPa();
        break;
    default:
        VLOG_ERROR("unknown CO2Unit=%d", co2Unit);
        break;
    }

    // Shades the trigger window at the end of each expiration.
    QColor pressureColor;
    // The window is measured back from 100: with a window of 20, progress 81 leaves 19 and is
    // shaded, while 80 leaves 20 and is not. Outside it pressureColor stays invalid, which means
    // no shading.
    if (pool->isAdjustable(Set::TRIGGER_WINDOW)
        && 100 - reduction->getExpirationProgress() < pool->getEffectiveTriggerWindow())
        pressureColor = GraphicsUtilities::getColorByID(TRIGGER_WINDOW_SHADE);
    const bool marker = reduction->getTriggerMarker() > 0;

    // Each curve gets one sample per tick whether it is shown or not, so a curve brought in by a
    // view change already has its history.
    pressureCurve->appendScaledValue(reduction->getPressure(), pressureColor, marker);
    flowCurve->appendScaledValue(reduction->getFlow());
    co2Curve->appendValue(co2);

    updateMeasureFields();

    // The settings are applied after the samples, so a change of CO2 unit also clears what this
    // tick has just added.
    updateVisibleCurves();
    updatePressureLine();
    updateCO2Unit();

    // The label fills the whole area with its own background and so covers the panels in this
    // mode.
    inhalationLabel->setVisible(parameterValue(Set::B_MODE) == Modus::INHALATION);

    // The needle is updated while the gauge is hidden too, so it is current when the gauge
    // appears.
    manometer->updateNeedle();
    manometer->setVisible(parameterValue(Set::Manometer_ON_OFF) != 0);
}

// The id is there only to match the signal; any non-zero value means night.
void CurveDisplay::updateNachtModus(int id, int value)
{
    Q_UNUSED(id);
    const bool night = value != 0;
    const QColor background
        = GraphicsUtilities::getColorByID(night ? NIGHT_BACKGROUND : DAY_BACKGROUND);
    pressureCurve->setBackgroundColor(background);
    flowCurve->setBackgroundColor(background);
    co2Curve->setBackgroundColor(background);
    pressureCurve->setCurveColor(GraphicsUtilities::getColorByID(night ? 4 : 5));
    flowCurve->setCurveColor(GraphicsUtilities::getColorByID(night ? 6 : 7));
    // The curves redraw themselves on their next paint.
    pressureCurve->update();
    flowCurve->update();
    co2Curve->update();

    inhalationLabel->setPixmap(QPixmap(night ? INHALATION_NIGHT_PICTURE : INHALATION_PICTURE));
    manometer->drawDial();
    setWidgetColors(this, QColor(), background);
}

// Volume 49 shows the symbol, 50 hides it.
void CurveDisplay::updateMuted(int id, int value)
{
    Q_UNUSED(id);
    muteLabel->setVisible(value < MUTE_VOLUME);
}
