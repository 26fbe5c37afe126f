/*
 * Gives the service pages a common set of rows, headers and key legends. The labels belong to the
 * view and are shared, so what one page writes stays until it is cleared or overwritten. A page
 * sets its row counts and legend and then calls showRows; from there moveSelection moves the
 * cursor through the right column, and leaveEditMode puts cursor, styles and header back for
 * scrolling. Key locking and valve control are offered here too, for pages that run tests.
 */
#include "cstandardpage.h"

#include "app/logging.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cxcutils.h"

#include <algorithm>

// Setpoints in mA, shared by all pages, so that a page opened later goes on from the values set on
// an earlier one.
int CStandardPage::bypassCurrent = 0;
int CStandardPage::injectorCurrent = 0;

namespace {

// Legend label positions.
constexpr int LEGEND_ENCODER0 = 3;
constexpr int LEGEND_ENCODER1 = 4;
constexpr int LEGEND_ENCODER2 = 5;
constexpr int LEGEND_ENCODER4 = 7;
constexpr int LEGEND_SK2 = 8;
constexpr int LEGEND_SK1 = 9;
constexpr int LEGEND_SK0 = 10;

void setLegend(CLabel *label, bool on, const QString &text)
{
    label->setText(on ? text : QString());
    label->setStyle(on ? CLabel::STYLE_SELECTED : CLabel::STYLE_NORMAL);
}

} // namespace

CStandardPage::CStandardPage(QWidget *parent, int id, CStandardView *view)
    : CAtomPage(parent, id)
{
    // Only the pointers are copied; the labels stay with the view.
    std::copy(std::begin(view->softkeyLabels), std::end(view->softkeyLabels),
              std::begin(softkeyLabels));
    std::copy(std::begin(view->headerLabels), std::end(view->headerLabels),
              std::begin(headerLabels));
    std::copy(std::begin(view->leftLabels), std::end(view->leftLabels), std::begin(leftLabels));
    std::copy(std::begin(view->rightLabels), std::end(view->rightLabels), std::begin(rightLabels));
    hintLabel = view->hintLabel;

    keyEventKillTimer.setObjectName(QStringLiteral("keyEventKillTimer"));
    keyEventKillTimer.setSingleShot(true);
    // Has no slot: controlValve only asks whether it is still running.
    valveRepeatTimer.setObjectName(QStringLiteral("valveRepeatTimer"));
    valveRepeatTimer.setSingleShot(true);
    VASSERT(connect(&keyEventKillTimer, &QTimer::timeout, this,
                    &CStandardPage::keyEventKillTimerExpired));
}

bool CStandardPage::consumeFirstEnter()
{
    // CServiceMode asks this when ENTER has just switched the page to edit mode; true keeps that
    // ENTER from the page.
    return true;
}

bool CStandardPage::isTopLevelPage() const
{
    switch (pageId) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
        return true;
    default:
        return false;
    }
}

void CStandardPage::moveSelection(int key, const char *enabledMask, int maskLength)
{
    // Also keeps the modulo below from dividing by zero.
    if (rightRowCount <= 0)
        return;
    setItemHighlight(cursorRow, CLabel::STYLE_NORMAL);

    int step = 0;
    // One row up, wrapping round: with 4 rows, Up from row 0 gives (0 + 3) % 4 = 3.
    if (key == Qt::Key_Up)
        step = rightRowCount - 1;
    else if (key == Qt::Key_Down)
        step = 1;
    if (step != 0) {
        const bool masked = enabledMask && maskLength > 0;
        int steps = 0;
        // Passes over rows whose mask byte is 0: with {1, 0, 1} and 3 rows, Down from 0 lands on
        // 2. At most maskLength steps are made, so a mask of zeros cannot loop forever, and a row
        // beyond the mask counts as enabled.
        do {
            cursorRow = (cursorRow + step) % rightRowCount;
            ++steps;
        } while (masked && steps < maskLength && cursorRow < maskLength
                 && enabledMask[cursorRow] == 0);
    }

    setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
}

void CStandardPage::setSoftkeyLegend(int flags)
{
    const bool up = flags & LEGEND_UP;
    const bool down = flags & LEGEND_DOWN;
    const bool enter = flags & LEGEND_ENTER;
    setLegend(softkeyLabels[LEGEND_SK0], up, QStringLiteral("UP"));
    setLegend(softkeyLabels[LEGEND_SK2], enter, QStringLiteral("ENTER"));
    setLegend(softkeyLabels[LEGEND_SK1], down, QStringLiteral("DOWN"));

    QString encoderLegend;
    if (up)
        encoderLegend += QStringLiteral("UP ");
    if (enter)
        encoderLegend += QStringLiteral(" ENTER ");
    if (down)
        encoderLegend += QStringLiteral(" DOWN");
    setLegend(softkeyLabels[LEGEND_ENCODER4], !encoderLegend.isEmpty(), encoderLegend);

    if (flags & LEGEND_VALVES) {
        softkeyLabels[LEGEND_ENCODER0]->setStyle(CLabel::STYLE_SELECTED);
        softkeyLabels[LEGEND_ENCODER1]->setStyle(CLabel::STYLE_SELECTED);
        // This label names no key here; it shows the measured valve currents.
        softkeyLabels[LEGEND_ENCODER2]->setStyle(CLabel::STYLE_NORMAL);
        // Writes both setpoint legends and hands the unchanged setpoint on.
        controlValve(BYPASS_VALVE, -2);
        showValveCurrents(true);
    } else {
        setLegend(softkeyLabels[LEGEND_ENCODER0], false, QString());
        setLegend(softkeyLabels[LEGEND_ENCODER1], false, QString());
    }
}

void CStandardPage::startKeyRepeat(bool on)
{
    if (on) {
        // Keys are not let in at once: keyEventKillTimerExpired sets the flag after KEY_GUARD_MS.
        // Switching off locks them immediately. The lock works only in pages that test
        // keyEventsEnabled, as CPlainPage does.
        keyEventKillTimer.start(KEY_GUARD_MS);
    } else {
        // A guard still pending from before would let keys in while a test runs.
        keyEventKillTimer.stop();
        keyEventsEnabled = false;
    }
}

void CStandardPage::keyEventKillTimerExpired()
{
    keyEventsEnabled = true;
}

void CStandardPage::showRows()
{
    for (CLabel *label : softkeyLabels)
        label->show();
    for (CLabel *label : headerLabels)
        label->show();
    // The row counts have to be set before this call; with 0 and 1, as in CPlainPage, only the
    // first right row is visible.
    for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
        leftLabels[i]->setVisible(i < leftRowCount);
        rightLabels[i]->setVisible(i < rightRowCount);
    }
}

void CStandardPage::clearRows()
{
    // Only the styles are reset; the row texts stay as they are.
    for (CDoubleLabel *label : rightLabels)
        label->setStyle(CLabel::STYLE_NORMAL);
    for (int i : {LEGEND_ENCODER0, LEGEND_ENCODER1, LEGEND_ENCODER2})
        setLegend(softkeyLabels[i], false, QString());
    showValveCurrents(false);
}

void CStandardPage::showValveCurrents(bool on)
{
    if (!on) {
        softkeyLabels[LEGEND_ENCODER2]->setText(QString());
        return;
    }
    // Without a ready controller every channel reads -1, which is shown as it is.
    float channels[CXCUtils::SENSOR_CHANNELS];
    CXCUtils::getAverageSensors(VALVE_CURRENT_RECORDS, channels, false);
    softkeyLabels[LEGEND_ENCODER2]->setText(QString::asprintf(
        "Bypass:\t%.1f mA\nInjector:\t%.1f mA", double(channels[CXCUtils::CH_BYPASS_CURRENT]),
        double(channels[CXCUtils::CH_INJECTOR_CURRENT])));
}

void CStandardPage::controlValve(t_Valves valve, int direction)
{
    int *current = nullptr;
    if (valve == BYPASS_VALVE)
        current = &bypassCurrent;
    else if (valve == INJECTOR_VALVE)
        current = &injectorCurrent;
    else {
        VLOG_ERROR("invalid valve %d specified", int(valve));
        return;
    }

    // A call within VALVE_REPEAT_MS of the last one takes the coarse step, so quick turning moves
    // faster. The timer has to be read before it is restarted, or every step would be coarse.
    const int step = valveRepeatTimer.isActive() ? VALVE_COARSE_STEP_MA : VALVE_FINE_STEP_MA;
    valveRepeatTimer.start(VALVE_REPEAT_MS);
    // 1 lowers, 0 raises and -1 sets 0 mA; any other value, such as the -2 of setSoftkeyLegend,
    // keeps the setpoint. The clamp then holds it within 0 to VALVE_MAX_MA, so lowering from 0
    // stays at 0.
    if (direction == 1)
        *current -= step;
    else if (direction == 0)
        *current += step;
    else if (direction == -1)
        *current = 0;
    *current = std::clamp(*current, 0, VALVE_MAX_MA);

    // Sent only when it changed, once a quick series of steps has stood still.
    CXCUtils::setValve(valve == BYPASS_VALVE ? 0 : 1, float(*current));

    softkeyLabels[LEGEND_ENCODER0]->setText(
        QStringLiteral("Bypass Valve:\n%1 mA").arg(bypassCurrent));
    softkeyLabels[LEGEND_ENCODER1]->setText(
        QStringLiteral("Injector Valve:\n%1 mA").arg(injectorCurrent));
}

bool CStandardPage::isBackSelected()
{
    return isTopLevelPage() && cursorRow == rightRowCount - 1;
}

void CStandardPage::leaveAction()
{
    leaveEditMode();
    // The hint label is shared, so a page that moved it must not leave it displaced for the next
    // one.
    hintLabel->setGeometry(CStandardView::HINT_GEOMETRY);
    hintLabel->setText(QString());
    hintLabel->hide();
}

void CStandardPage::setItemHighlight(int row, int style)
{
    // Styles other than selected and passed count as normal, and a row outside the column is
    // ignored.
    if (style != CLabel::STYLE_SELECTED && style != CLabel::STYLE_PASSED)
        style = CLabel::STYLE_NORMAL;
    if (row >= 0 && row < CStandardView::ROW_COUNT)
        rightLabels[row]->setStyle(style);
}

void CStandardPage::showOwnTitle(const QString &title)
{
    // Kept so that showPageNumber can bring the title back when scrolling ends.
    ownTitle = title;
    headerLabels[1]->setText(title);
    headerLabels[1]->setStyle(CLabel::STYLE_NORMAL);
}

void CStandardPage::showPageNumber(bool scrolling)
{
    if (!scrolling && !ownTitle.isEmpty()) {
        showOwnTitle(ownTitle);
        return;
    }
    // Page ids count from 0 and the display from 1: id 8 reads "Scroll:   Page 9" while scrolling.
    const QString number = QStringLiteral("Page %1").arg(pageId + 1);
    headerLabels[1]->setText(scrolling ? QStringLiteral("Scroll:   ") + number : number);
    headerLabels[1]->setStyle(scrolling ? CLabel::STYLE_SELECTED : CLabel::STYLE_NORMAL);
}

bool CStandardPage::enterEditMode()
{
    editMode = true;
    setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
    // Lifts a lock that startKeyRepeat(false) may have left behind.
    keyEventsEnabled = true;
    showPageNumber(false);
    return true;
}

void CStandardPage::leaveEditMode()
{
    editMode = false;
    clearRows();
    // clearRows has already reset every right row, so the cursor can move without clearing its old
    // highlight.
    cursorRow = 0;
    showPageNumber(true);
    hide();
}
