/*
 * Lists the module tests and turns the cursor row into the number of the page to open. ROW_TEXTS
 * and TEST_PAGES are read with the same row index, so a test added, removed or moved in one needs
 * the same change in the other.
 */
#include "cpagemaintests.h"

#include "servicemode/cdoublelabel.h"

namespace {

const char *const ROW_TEXTS[CPageMainTests::TEST_ROWS] = {
    "Connect to test bench via USB",
    "Speaker and Buzzer",
    "Display and LEDs",
    "Temperature and Gas Properties",
    "Flow Sensors",
    "CO\u2082 Sensor",
    "Pressure Sensors",
    "Bluetooth Module",
    "Pneumatic tests",
};

} // namespace

CPageMainTests::CPageMainTests(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

void CPageMainTests::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("Module Tests"));
    for (int row = 0; row < TEST_ROWS; ++row) {
        leftLabels[row]->setPlainText(QString::fromUtf8(ROW_TEXTS[row]));
        rightLabels[row]->setPlainText(QStringLiteral("enter"));
    }
    // BACK takes the right row after the last test, so rows 0 to 8 are tests and row 9 is BACK.
    rightLabels[TEST_ROWS]->setPlainText(QStringLiteral("BACK"));
    leftRowCount = TEST_ROWS;
    rightRowCount = TEST_ROWS + 1;
    setSoftkeyLegend(LEGEND_USUAL);
    showRows();
}

int CPageMainTests::keyPressEvent(int key)
{
    if (!keyEventsEnabled)
        return pageId;
    if (isEnterKey(key)) {
        if (isBackSelected())
            return -1;
        // Row 2, for example, returns TEST_PAGES[2], page 12.
        if (cursorRow >= 0 && cursorRow < TEST_ROWS)
            return TEST_PAGES[cursorRow];
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    }
    return pageId;
}
