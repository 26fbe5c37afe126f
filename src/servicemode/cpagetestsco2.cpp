/*
 * Runs the CO2 pump while the page is open, shows two measured channels, and offers a zero
 * calibration and a switch for the module parameter. enterAction starts the pump and leaveAction
 * stops it, so the two calls have to stay paired. timerAction refreshes the two value rows, which
 * the cursor skips; keyPressEvent acts on the other three. The sensor interface and the parameter
 * are fetched anew for each use and checked for null.
 */
#include "cpagetestsco2.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "platform/iomanager.h"
#include "servicemode/cdoublelabel.h"

namespace {

// Rows 0 and 1 only show values.
const char ENABLED_ROWS[CPageTestsCO2::ROWS] = {0, 0, 1, 1, 1};

SensorInterface *currentSensors()
{
    return global::ioManager ? global::ioManager->getSensors() : nullptr;
}

IntegerEinstellParameter *moduleParameter()
{
    return global::datenpool ? global::datenpool->getEPByID(EinstellParameterSet::CO2Module)
                             : nullptr;
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

CPageTestsCO2::CPageTestsCO2(QWidget *parent, int id, CStandardView *view)
    : CSensorTestPage(parent, id, view)
{
}

void CPageTestsCO2::enterAction()
{
    if (SensorInterface *sensors = currentSensors())
        sensors->startCO2Pump();
    CSensorTestPage::enterAction();
    showTitle(QStringLiteral("CO\u2082 Sensor"));
    leftLabels[ROW_MEASUREMENT]->setPlainText(QStringLiteral("CO\u2082 Measurement"));
    leftLabels[ROW_PRESSURE]->setPlainText(QStringLiteral("CO\u2082 Pressure"));
    leftLabels[ROW_ZERO_CALIBRATION]->setPlainText(QStringLiteral("CO\u2082 Zero Calibration"));
    leftLabels[ROW_MODULE_INSTALLED]->setPlainText(QStringLiteral("CO\u2082-Module installed"));
    rightLabels[ROW_MEASUREMENT]->setPlainText(QStringLiteral("-"));
    rightLabels[ROW_PRESSURE]->setPlainText(QStringLiteral("-"));
    rightLabels[ROW_ZERO_CALIBRATION]->setPlainText(QStringLiteral("start"));
    const IntegerEinstellParameter *module = moduleParameter();
    // Only the value 1 counts as installed; another value or a missing parameter shows "no".
    rightLabels[ROW_MODULE_INSTALLED]->setPlainText(yesNo(module && module->value() == 1));
    rightLabels[BACK_ROW]->setPlainText(QStringLiteral("BACK"));
    // Four left labels against five right ones, as BACK has no left text.
    leftRowCount = ROW_MODULE_INSTALLED + 1;
    rightRowCount = ROWS;
    zeroCalibrationDone = false;
    startKeyRepeat(true);
    cursorRow = BACK_ROW;
    setItemHighlight(BACK_ROW, CLabel::STYLE_SELECTED);
    setSoftkeyLegend(LEGEND_USUAL);
    showRows();
}

void CPageTestsCO2::timerAction()
{
    float channels[CXCUtils::SENSOR_CHANNELS];
    readChannels(channels);
    rightLabels[ROW_MEASUREMENT]->setFloatValue(channels[CXCUtils::CH_CO2], QStringLiteral("vol%"),
                                                1);
    rightLabels[ROW_PRESSURE]->setFloatValue(channels[CXCUtils::CH_CO2_PRESSURE],
                                             QStringLiteral("hPa"), 1);
}

int CPageTestsCO2::keyPressEvent(int key)
{
    if (!keyEventsEnabled)
        return pageId;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // ENABLED_ROWS limits the selection to rows 2 to 4.
        moveSelection(key, ENABLED_ROWS, rightRowCount);
    } else if (isEnterKey(key)) {
        switch (cursorRow) {
        case BACK_ROW:
            return BACK_PAGE;
        case ROW_MODULE_INSTALLED:
            toggleModuleInstalled();
            break;
        case ROW_ZERO_CALIBRATION:
            zeroCalibration();
            break;
        default:
            break;
        }
    }
    return pageId;
}

void CPageTestsCO2::zeroCalibration()
{
    // The module is ready only once the controller runs its service mode.
    SensorInterface *sensors = CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING);
    // Null means there is no interface in that state: no command is sent and the row keeps its
    // text.
    if (!sensors)
        return;
    // Keys are off while the command runs and come back on after failure as well as success, since
    // no path returns in between.
    startKeyRepeat(false);
    if (sensors->executeCO2Command())
        zeroCalibrationDone = true;
    // Tests the flag, not the last result: after one success the row stays at "executed" for the
    // rest of the visit, even if a repeat fails.
    if (zeroCalibrationDone)
        rightLabels[ROW_ZERO_CALIBRATION]->setPlainText(QStringLiteral("executed"));
    startKeyRepeat(true);
}

void CPageTestsCO2::toggleModuleInstalled()
{
    IntegerEinstellParameter *module = moduleParameter();
    if (!module)
        return;
    // A value other than 1 turns into 1, and 1 turns into 0, so only 0 or 1 is written here.
    const bool installed = module->value() != 1;
    module->setValue(installed ? 1 : 0);
    const QString text = yesNo(installed);
    rightLabels[ROW_MODULE_INSTALLED]->setPlainText(text);
    VLOG_INFO("User set CO2modulePresent to '%s'.", qPrintable(text));
}

void CPageTestsCO2::leaveAction()
{
    if (SensorInterface *sensors = currentSensors())
        sensors->stopCO2Pump();
    CSensorTestPage::leaveAction();
    // The first row the cursor may stand on; enterAction moves it to BACK on the next visit.
    cursorRow = ROW_ZERO_CALIBRATION;
    zeroCalibrationDone = false;
    clearRows();
}
