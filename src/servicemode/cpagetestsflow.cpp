/*
 * Shows eight flow sensor values and steps a flow setpoint with keys 5 and 6. The shared
 * flowSetpoint splits the page into two modes: at 0 timerAction reads the channels and fills the
 * rows, above 0 it leaves the rows alone and writes the setpoint into a softkey legend. Key
 * presses reach doFlowControl, which changes the setpoint, starts or stops the regulation through
 * CXCUtils and passes the setpoint to the data pool. leaveAction stops it by the same way, with a
 * step of 0.
 */
#include "cpagetestsflow.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "servicemode/cdoublelabel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// The legend above encoder 2, which shows the setpoint while the flow is regulated.
constexpr int LEGEND_ENCODER2 = 5;

struct ValueRow
{
    const char *name;
    int channel;
    const char *unit;
    // -1: shown as an integer in a column of 2 decimals.
    int decimals;
};

constexpr int INTEGER = -1;
constexpr int COLUMN_DECIMALS = 2;

// The index is the label's row on the screen, while the channel is the index into what
// readChannels delivers, so rows can be reordered here without regard to the channel numbers.
const ValueRow ROWS[CPageTestsFlow::VALUE_ROWS] = {
    {"Internal Flow", CXCUtils::CH_INTERNAL_FLOW, "l/min", 2},
    {"SyTaven  Flow", CXCUtils::CH_FLOW, "l/min", 2},
    {"SyTaven  Vte", CXCUtils::CH_VTE, "ml", INTEGER},
    {"SyTaven  Vti", CXCUtils::CH_VTI, "ml", INTEGER},
    {"SyTaven  Te", CXCUtils::CH_TE, "s", 2},
    {"SyTaven  Ti", CXCUtils::CH_TI, "s", 2},
    {"SyTaven  MVe", CXCUtils::CH_MVE, "l/min", 2},
    {"SyTaven  AF", CXCUtils::CH_AF, "1/min", 2},
};

// Null without a data pool; both uses in doFlowControl test the result before they touch it.
IntegerEinstellParameter *parameter(int id)
{
    return global::datenpool ? global::datenpool->getEPByID(id) : nullptr;
}

} // namespace

CPageTestsFlow::CPageTestsFlow(QWidget *parent, int id, CStandardView *view)
    : CSensorTestPage(parent, id, view)
{
}

void CPageTestsFlow::enterAction()
{
    CSensorTestPage::enterAction();
    showTitle(QStringLiteral("Flow Sensors"));
    for (int i = 0; i < VALUE_ROWS; ++i) {
        leftLabels[i]->setPlainText(QString::fromUtf8(ROWS[i].name));
        rightLabels[i]->setPlainText(QStringLiteral("-"));
    }
    rightLabels[BACK_ROW]->setPlainText(QStringLiteral("BACK"));
    leftRowCount = VALUE_ROWS;
    rightRowCount = VALUE_ROWS + 1;
    // No key moves the cursor: it stands on BACK, which Enter takes from every row.
    cursorRow = BACK_ROW;
    setItemHighlight(BACK_ROW, CLabel::STYLE_SELECTED);
    hintLabel->setGeometry(HINT_GEOMETRY);
    hintLabel->setText(QString());
    hintLabel->show();
    setSoftkeyLegend(LEGEND_VALVE_PAGE);
    showRows();
}

void CPageTestsFlow::timerAction()
{
    // The controller sends no test data while it regulates the flow.
    if (flowSetpoint > 0) {
        showValveCurrents(false);
        softkeyLabels[LEGEND_ENCODER2]->setText(QString::asprintf("Flow %d l/min", flowSetpoint));
        return;
    }

    float channels[CXCUtils::SENSOR_CHANNELS];
    readChannels(channels);
    for (int i = 0; i < VALUE_ROWS; ++i) {
        const ValueRow &row = ROWS[i];
        const float value = channels[row.channel];
        if (row.decimals == INTEGER) {
            // Rounded to the nearest integer, not cut: 499.6 ml shows as 500.
            rightLabels[i]->setIntValue(int(std::lround(value)), QString::fromUtf8(row.unit),
                                        COLUMN_DECIMALS);
        } else {
            rightLabels[i]->setFloatValue(value, QString::fromUtf8(row.unit), row.decimals);
        }
    }
    // Only the newest record tells whether the flow sensor's data are valid now.
    hintLabel->setText(channels[CXCUtils::CH_FLOW_VALID] == 0.0f
                           ? QStringLiteral("Sytaven data invalid!")
                           : QString());
    showValveCurrents(true);
}

int CPageTestsFlow::keyPressEvent(int key)
{
    if (!keyEventsEnabled)
        return pageId;
    if (handleValveKey(key))
        return pageId;
    if (key == Qt::Key_5)
        doFlowControl(-1);
    else if (key == Qt::Key_6)
        doFlowControl(1);
    else if (isEnterKey(key))
        return BACK_PAGE;
    return pageId;
}

void CPageTestsFlow::leaveAction()
{
    // A running regulation ends with the page.
    doFlowControl(0);
    CSensorTestPage::leaveAction();
}

// From 0, a step of 1 starts the regulation; a further step to 2 takes neither branch and just
// passes the new value on; the step from 1 to 0 stops it. Both branches refresh the page and
// process events before the controller call, so the new mode is on the screen when that call
// begins.
void CPageTestsFlow::doFlowControl(int delta)
{
    if (flowControlRunning)
        return;
    // Stays set until the data pool is updated, so a key press that processEvents delivers
    // meanwhile is dropped instead of changing the setpoint halfway.
    flowControlRunning = true;

    IntegerEinstellParameter *flow = parameter(EinstellParameterSet::PRAEOXY);
    // The setpoint never runs past what the flow setting can take.
    const int upper = flow ? flow->upperLimit() : 0;
    // Without the parameter, or with a negative limit, the upper bound is 0: std::clamp needs an
    // upper bound not below the lower one, and the setpoint then stays at 0, so no regulation
    // starts.
    flowSetpoint = std::clamp(flowSetpoint + delta, 0, std::max(upper, 0));
    const bool regulating = CXCUtils::getSensorsInState(SensorService::FLOW_REGULATION);

    if (flowSetpoint == 0 || delta == 0) {
        // A delta of 0 leaves the clamped setpoint as it was, say 7, so it is cleared here;
        // timerAction then takes its measuring branch again.
        flowSetpoint = 0;
        if (regulating) {
            VLOG_INFO("stopping flow reg");
            timerAction();
            QCoreApplication::processEvents();
            CXCUtils::stopRegulation();
        }
    } else if (flowSetpoint == 1 && delta == 1 && !regulating) {
        VLOG_INFO("starting flow reg");
        if (IntegerEinstellParameter *mode = parameter(EinstellParameterSet::B_MODE))
            mode->setValue(Modus::INHALATION);
        timerAction();
        QCoreApplication::processEvents();
        CXCUtils::resetXC(SensorService::FLOW_REGULATION);
    }

    if (flow)
        flow->setValue(flowSetpoint);
    if (global::datenpool)
        global::datenpool->updateXcModulData();
    flowControlRunning = false;
}
