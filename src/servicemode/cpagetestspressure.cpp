/*
 * Shows six pressures and runs the calibrations of four of the sensors, the atmospheric one
 * against a value the user enters. Keys take one of three ways: with keyEventsEnabled set they go
 * to navigate, with it cleared and an entry open to editAtmosphericTarget, and otherwise, as
 * during a calibration, they are dropped. timerAction keeps the last channels in averagedSensors,
 * from which the entry takes its starting value and against which it checks the result. The
 * calibrations and the memory reset go through calibrate, which holds the keys and the refresh.
 */
#include "cpagetestspressure.h"

#include "platform/compat.h"
#include "servicemode/cdoublelabel.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString UNIT = QStringLiteral("hPa");
// The pressure column carries one decimal; integers line up with it.
constexpr int COLUMN_DECIMALS = 1;

// Rows 0 and 1 only show values.
const char ENABLED_ROWS[CPageTestsPressure::RIGHT_ROWS] = {0, 0, 1, 1, 1, 1, 1, 1};

// Sensor numbers of the calibrations (their averaged channel); the reset of the calibration
// memory has none.
constexpr int SENSOR_PATIENT = CXCUtils::CH_PATIENT_PRESSURE;
constexpr int SENSOR_PEEP = CXCUtils::CH_PEEP_PRESSURE;
constexpr int SENSOR_DEVICE = CXCUtils::CH_DEVICE_PRESSURE;
constexpr int SENSOR_ATMOSPHERIC = CXCUtils::CH_ATMOSPHERIC_PRESSURE;
constexpr int RESET_EEPROM = -1;
// Zero calibrations compare against this actual value.
constexpr int ZERO = 0;

// Input and valve pressure below their measuring range read as "< range"; 0 and 1 stand for
// a sensor that sees nothing, a negative value for a fault (-1).
constexpr int INPUT_RANGE = 2000;
constexpr int VALVE_RANGE = 800;
constexpr int RANGE_FLOOR = 2;

// With a range of 2000, a value of 1500 shows as "< 2000", while 2000 and above show as the
// number. 0 and 1 are shown as they are, and -7 becomes -1, so a fault has one appearance.
void showRanged(CDoubleLabel *label, float value, int range)
{
    const int rounded = roundToInt(value);
    if (rounded >= RANGE_FLOOR && rounded < range)
        label->setTextValue(QStringLiteral("< %1").arg(range), UNIT, COLUMN_DECIMALS);
    else
        label->setIntValue(std::max(rounded, -1), UNIT, COLUMN_DECIMALS);
}

// The display, the start of the entry and the check at its end use this same rounding, so they
// compare whole hPa with whole hPa.
int roundedPressure(float value)
{
    return std::max(roundToInt(value), -1);
}

} // namespace

// rowNames and rowHints are indexed by row number; the empty hints belong to the two display rows
// and BACK.
CPageTestsPressure::CPageTestsPressure(QWidget *parent, int id, CStandardView *view)
    : CSensorTestPage(parent, id, view)
    , rowNames {QStringLiteral("Pressure Input"),   QStringLiteral("Pressure Valve"),
                QStringLiteral("Pressure PEEP"),    QStringLiteral("Pressure Device"),
                QStringLiteral("Pressure Patient"), QStringLiteral("Pressure Atmospheric"),
                QStringLiteral("Initialize eeprom")}
    , rowHints {QString(),
                QString(),
                QStringLiteral("Press encoder to start zero calibration\nfor PEEP sensor!"),
                QStringLiteral("Press encoder to start zero calibration\nfor device pressure "
                               "sensor!"),
                QStringLiteral("Press encoder to start zero calibration\nfor patient pressure "
                               "sensor!"),
                QStringLiteral("Press encoder to enter calibration pressure\nfor atmospheric "
                               "pressure sensor!"),
                QStringLiteral("Attention!\nResets all adjustable offsets, use with care!"),
                QString()}
{
    // Until the first refresh every channel holds -1, the fault value, so an entry opened before
    // it would start there.
    std::fill(std::begin(averagedSensors), std::end(averagedSensors), -1.0f);
}

void CPageTestsPressure::enterAction()
{
    CSensorTestPage::enterAction();
    showTitle(QStringLiteral("Pressure Sensors"));
    atmosphericEntry = false;
    calibrationRunning = false;
    for (int i = 0; i < LEFT_ROWS; ++i)
        leftLabels[i]->setPlainText(rowNames[i]);
    // Writes a 0 into all eight rows; the texts for the reset and BACK must follow, as they
    // replace it in their rows.
    for (int i = 0; i < RIGHT_ROWS; ++i)
        rightLabels[i]->setIntValue(0, UNIT, COLUMN_DECIMALS);
    rightLabels[ROW_RESET_EEPROM]->setTextValue(QStringLiteral("start"), QString(),
                                                COLUMN_DECIMALS);
    rightLabels[BACK_ROW]->setTextValue(QStringLiteral("BACK"), QString(), COLUMN_DECIMALS);
    leftRowCount = LEFT_ROWS;
    rightRowCount = RIGHT_ROWS;
    setSoftkeyLegend(LEGEND_PRESSURE_PAGE);
    for (int i = 0; i < RIGHT_ROWS; ++i)
        setItemHighlight(i, CLabel::STYLE_NORMAL);
    cursorRow = BACK_ROW;
    setItemHighlight(BACK_ROW, CLabel::STYLE_SELECTED);
    startKeyRepeat(true);
    hintLabel->setGeometry(HINT_GEOMETRY);
    // Needs cursorRow set before: the hint is looked up by it, and BACK has an empty one.
    showHint();
    hintLabel->show();
    showRows();
}

void CPageTestsPressure::timerAction()
{
    // The calibration averages the records itself; the screen keeps its last values.
    if (calibrationRunning)
        return;
    // Runs during an entry too, so the check on Enter uses the newest measurement although the row
    // keeps the target.
    readChannels(averagedSensors);
    showRanged(rightLabels[ROW_INPUT], averagedSensors[CXCUtils::CH_INPUT_PRESSURE], INPUT_RANGE);
    showRanged(rightLabels[ROW_VALVE], averagedSensors[CXCUtils::CH_VALVE_PRESSURE], VALVE_RANGE);
    rightLabels[ROW_PEEP]->setFloatValue(averagedSensors[CXCUtils::CH_PEEP_PRESSURE], UNIT, 1);
    rightLabels[ROW_DEVICE]->setFloatValue(averagedSensors[CXCUtils::CH_DEVICE_PRESSURE], UNIT, 1);
    rightLabels[ROW_PATIENT]->setFloatValue(averagedSensors[CXCUtils::CH_PATIENT_PRESSURE], UNIT,
                                            1);
    // The target being entered stays in its row.
    if (!atmosphericEntry) {
        rightLabels[ROW_ATMOSPHERIC]->setIntValue(
            roundedPressure(averagedSensors[CXCUtils::CH_ATMOSPHERIC_PRESSURE]), UNIT,
            COLUMN_DECIMALS);
    }
    showValveCurrents(true);
}

int CPageTestsPressure::keyPressEvent(int key)
{
    if (keyEventsEnabled)
        return navigate(key);
    if (atmosphericEntry)
        editAtmosphericTarget(key);
    return pageId;
}

int CPageTestsPressure::navigate(int key)
{
    if (handleValveKey(key))
        return pageId;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key, ENABLED_ROWS, rightRowCount);
        showHint();
        return pageId;
    }
    if (!isEnterKey(key))
        return pageId;
    switch (cursorRow) {
    case ROW_PEEP:
        calibrate(SENSOR_PEEP, ZERO);
        break;
    case ROW_DEVICE:
        calibrate(SENSOR_DEVICE, ZERO);
        break;
    case ROW_PATIENT:
        calibrate(SENSOR_PATIENT, ZERO);
        break;
    case ROW_ATMOSPHERIC:
        startAtmosphericEntry();
        break;
    case ROW_RESET_EEPROM:
        calibrate(RESET_EEPROM, ZERO);
        break;
    case BACK_ROW:
        return BACK_PAGE;
    default:
        break;
    }
    return pageId;
}

void CPageTestsPressure::startAtmosphericEntry()
{
    setItemHighlight(ROW_ATMOSPHERIC, CLabel::STYLE_PASSED);
    atmosphericTarget = roundedPressure(averagedSensors[CXCUtils::CH_ATMOSPHERIC_PRESSURE]);
    hintLabel->setText(
        QStringLiteral("Please edit target value with push-encoder!\nPress OK when ready!"));
    hintLabel->show();
    atmosphericEntry = true;
    // A key guard still running from an earlier action must not end the entry.
    keyEventKillTimer.stop();
    // With the keys disabled, keyPressEvent passes them to editAtmosphericTarget.
    startKeyRepeat(false);
}

void CPageTestsPressure::editAtmosphericTarget(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Up lowers the target: from 1013, one Up gives 1012 and one Down 1014.
        atmosphericTarget += key == Qt::Key_Up ? -1 : 1;
        rightLabels[ROW_ATMOSPHERIC]->setIntValue(atmosphericTarget, UNIT, COLUMN_DECIMALS);
        return;
    }
    if (!isEnterKey(key))
        return;
    hintLabel->setText(QString());
    // Ended before the calibration runs: it processes events, and a second Enter must not
    // start it again.
    atmosphericEntry = false;
    // An unchanged target starts no calibration: a measured 1013.4 rounds to 1013 and equals a
    // target of 1013.
    if (atmosphericTarget != roundedPressure(averagedSensors[CXCUtils::CH_ATMOSPHERIC_PRESSURE])) {
        calibrate(SENSOR_ATMOSPHERIC, atmosphericTarget);
    }
    setItemHighlight(ROW_ATMOSPHERIC, CLabel::STYLE_SELECTED);
    // calibrate enables the keys itself, but it is skipped for an unchanged target, and the keys
    // would then stay disabled.
    startKeyRepeat(true);
}

void CPageTestsPressure::calibrate(int sensor, int actual)
{
    startKeyRepeat(false);
    // Set before events are processed, so that a refresh arriving with them returns at once.
    calibrationRunning = true;
    hintLabel->setText(QStringLiteral("Calibration in progress, please wait..."));
    // Lets the text be painted before the call below, which returns only with the outcome.
    QCoreApplication::processEvents();
    // The reset ignores the actual value; RESET_EEPROM is negative and so matches no channel
    // index.
    const bool ok = sensor == RESET_EEPROM ? CXCUtils::resetEeprom()
                                           : CXCUtils::calibrateSensor(sensor, actual, false);
    hintLabel->setText(ok ? QStringLiteral("Calibration done.")
                          : QStringLiteral("Calibration error!"));
    startKeyRepeat(true);
    calibrationRunning = false;
}

// Replaces the outcome text of a calibration at the next cursor move; a cursorRow outside the
// eight rows gives an empty hint.
void CPageTestsPressure::showHint()
{
    hintLabel->setText(cursorRow >= 0 && cursorRow < RIGHT_ROWS ? rowHints[cursorRow] : QString());
}
