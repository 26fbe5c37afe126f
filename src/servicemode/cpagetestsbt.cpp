/*
 * Offers a test row and a BACK row, with the cursor on BACK at entry. Enter on the test row runs
 * the test as a plain call inside keyPressEvent, so the handler returns only after the test has,
 * with the row text set back to "start".
 */
#include "cpagetestsbt.h"

#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagemaintests.h"

CPageTestsBt::CPageTestsBt(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

void CPageTestsBt::enterAction()
{
    CStandardPage::enterAction();
    showOwnTitle(QStringLiteral("Bluetooth"));
    leftLabels[ROW_TEST]->setPlainText(QStringLiteral("Bluetooth communication test"));
    rightLabels[ROW_TEST]->setPlainText(QStringLiteral("start"));
    rightLabels[ROW_BACK]->setPlainText(QStringLiteral("BACK"));
    // Only the test row has a left label; BACK stands on the right alone.
    leftRowCount = 1;
    rightRowCount = 2;
    cursorRow = ROW_BACK;
    setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
    startKeyRepeat(true);
    setSoftkeyLegend(LEGEND_USUAL);
    showRows();
}

int CPageTestsBt::keyPressEvent(int key)
{
    if (!keyEventsEnabled)
        return pageId;
    if (isEnterKey(key)) {
        if (cursorRow == ROW_BACK) {
            cursorRow = 0;
            return CPageMainTests::PAGE_ID;
        }
        if (cursorRow == ROW_TEST) {
            // Key events stay off until the call returns; a key handled in between is dropped by
            // the check at the top.
            startKeyRepeat(false);
            rightLabels[ROW_TEST]->setPlainText(QStringLiteral("testing..."));
            hintLabel->show();
            runCommunicationTest();
            rightLabels[ROW_TEST]->setPlainText(QStringLiteral("start"));
            startKeyRepeat(true);
        }
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    }
    return pageId;
}

void CPageTestsBt::runCommunicationTest() { }
