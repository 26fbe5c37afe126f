/*
 * Lets the user start two pneumatic tests from a menu and stop them with Enter. A test runs
 * synchronously inside keyPressEvent, which is entered again for keys arriving meanwhile. The two
 * calls meet in testRunning: the run methods set it and pass its address to CXCUtils, and the
 * nested key call clears it to end the test.
 */
#include "cpagetestspneumatic.h"

#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagemaintests.h"
#include "servicemode/cxcutils.h"

CPageTestsPneumatic::CPageTestsPneumatic(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

void CPageTestsPneumatic::enterAction()
{
    CStandardPage::enterAction();
    testRunning = NO_TEST;
    showOwnTitle(QStringLiteral("Pneumatic"));
    leftLabels[ROW_SELF_TEST]->setPlainText(QStringLiteral("Pneumatic selftest"));
    leftLabels[ROW_BLEED_TIME]->setPlainText(QStringLiteral("Test bleed time of mixing chamber"));
    rightLabels[ROW_SELF_TEST]->setPlainText(QStringLiteral("start"));
    rightLabels[ROW_BLEED_TIME]->setPlainText(QStringLiteral("start"));
    rightLabels[ROW_BACK]->setPlainText(QStringLiteral("BACK"));
    leftRowCount = 2;
    rightRowCount = 3;
    cursorRow = ROW_BACK;
    setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
    setSoftkeyLegend(LEGEND_USUAL);
    startKeyRepeat(true);
    showRows();
}

int CPageTestsPneumatic::keyPressEvent(int key)
{
    // Reached while a test runs (keys are disabled then): the test sees this at its next pass.
    if (testRunning != NO_TEST && isEnterKey(key))
        testRunning = NO_TEST;
    // The Enter that stops a test ends here, so it does not start the selected test once more.
    if (!keyEventsEnabled)
        return pageId;

    if (isEnterKey(key)) {
        if (cursorRow == ROW_BACK) {
            cursorRow = 0;
            return CPageMainTests::PAGE_ID;
        }
        if (cursorRow == ROW_SELF_TEST)
            runSelfTest();
        else if (cursorRow == ROW_BLEED_TIME)
            runBleedTimeTest();
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    }
    return pageId;
}

QString CPageTestsPneumatic::selfTestResultText(int result)
{
    if (result == 0)
        return QStringLiteral("PASSED");
    // Tested before the upper half is taken: -20 is 0xFFFFFFEC, whose upper half reads as -1 and
    // would show as ERROR 1.
    if (result == SELF_TEST_ABORTED)
        return QStringLiteral("aborted");
    // The error number stands negated in the upper 16 bits.
    const int upper = int(qint16(quint16(quint32(result) >> 16)));
    // A result of -327680 is 0xFFFB0000; its upper half 0xFFFB is -5 as a qint16, which gives
    // ERROR 5.
    return QStringLiteral("ERROR %1").arg(-upper);
}

void CPageTestsPneumatic::runSelfTest()
{
    startKeyRepeat(false);
    rightLabels[ROW_SELF_TEST]->setPlainText(QStringLiteral("Press to stop"));
    testRunning = SELF_TEST;
    hintLabel->show();
    const int result = CXCUtils::executeXcSelftest(hintLabel, &testRunning);
    // Cleared also when the test ended by itself, so that getTestRunning reports no test.
    testRunning = NO_TEST;
    rightLabels[ROW_SELF_TEST]->setPlainText(selfTestResultText(result));
    hintLabel->hide();
    startKeyRepeat(true);
}

void CPageTestsPneumatic::runBleedTimeTest()
{
    startKeyRepeat(false);
    rightLabels[ROW_BLEED_TIME]->setPlainText(QStringLiteral("Press to stop"));
    testRunning = BLEED_TIME_TEST;
    hintLabel->setText(QStringLiteral("Initializing"));
    hintLabel->show();
    CXCUtils::measureBleedTime(hintLabel, &testRunning, nullptr, nullptr);
    testRunning = NO_TEST;
    // Unlike the self test, this one leaves no result in its row, which offers the start again.
    rightLabels[ROW_BLEED_TIME]->setPlainText(QStringLiteral("start"));
    hintLabel->hide();
    startKeyRepeat(true);
}
