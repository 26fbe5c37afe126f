/*
 * Checks the Bluetooth test page by calling its key handler directly and reading the labels and
 * the cursor row. The page has two rows, "start" on 0 and BACK on 1, and edit mode begins on BACK.
 * The value returned for a key decides where the user goes: PAGE_ID stays, 8 leads to the module
 * tests menu. Starting the test arms a guard that drops keys until its timer handler runs, which
 * the tests call by hand.
 */
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagetestsbt.h"
#include "servicemode/cstandardview.h"
#include "support/testmain.h"

namespace {

constexpr int PAGE_ID = 17;

// The Bluetooth page on the shared view, opened from the module tests page.
struct Screen
{
    Screen()
        : view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
        page.enterAction();
        page.enterEditMode();
    }

    int key(int k) { return page.keyPressEvent(k); }

    QWidget shell;
    CStandardView view;
    CPageTestsBt page;
};

} // namespace

class TestPageTestsBt : public QObject
{
    Q_OBJECT

private slots:
    void rows();
    void communicationTest();
    void backReturnsToTheMenu();
    void keysWaitForTheGuard();
};

void TestPageTestsBt::rows()
{
    QWidget shell;
    CStandardView view(&shell);
    CPageTestsBt page(&shell, PAGE_ID, &view);
    // Without enterEditMode() the title must already be in place, so it belongs to opening the
    // page and not to editing.
    page.enterAction();
    // Its own title where the page number stands, the menu's title kept.
    view.headerLabels[0]->setText(QStringLiteral("Module Tests"));
    QCOMPARE(view.headerLabels[1]->text(), QStringLiteral("Bluetooth"));
    QCOMPARE(view.headerLabels[1]->style(), 0);
    QCOMPARE(view.headerLabels[0]->text(), QStringLiteral("Module Tests"));

    Screen screen;
    QCOMPARE(screen.view.leftLabels[0]->text(), QStringLiteral("Bluetooth communication test"));
    QCOMPARE(screen.view.rightLabels[0]->text(), QStringLiteral("start"));
    QCOMPARE(screen.view.rightLabels[1]->text(), QStringLiteral("BACK"));
    QVERIFY(screen.view.leftLabels[1]->isHidden());
    QVERIFY(screen.view.rightLabels[2]->isHidden());
    QCOMPARE(screen.page.getCursorRow(), 1);
    QCOMPARE(screen.view.rightLabels[1]->style(), 1);
    QCOMPARE(screen.view.rightLabels[0]->style(), 0);
}

void TestPageTestsBt::communicationTest()
{
    Screen screen;
    screen.key(Qt::Key_Up);
    // Starting the test does not leave the page, and the row keeps its "start" text.
    QCOMPARE(screen.key(Qt::Key_Return), PAGE_ID);
    QCOMPARE(screen.view.rightLabels[0]->text(), QStringLiteral("start"));
    QVERIFY(!screen.view.hintLabel->isHidden());
    // Keys that follow within the guard are dropped.
    QVERIFY(!screen.page.areKeyEventsEnabled());
    screen.key(Qt::Key_Down);
    QCOMPARE(screen.page.getCursorRow(), 0);
    // Stands in for the guard time running out, so the test need not wait; the same Down key then
    // moves from row 0 to 1.
    screen.page.keyEventKillTimerExpired();
    screen.key(Qt::Key_Down);
    QCOMPARE(screen.page.getCursorRow(), 1);
}

void TestPageTestsBt::backReturnsToTheMenu()
{
    Screen screen;
    QCOMPARE(screen.key(Qt::Key_N), 8);
    // Leaving also moves the cursor off BACK to the first row.
    QCOMPARE(screen.page.getCursorRow(), 0);
}

void TestPageTestsBt::keysWaitForTheGuard()
{
    Screen screen;
    screen.page.startKeyRepeat(false);
    // The cursor is on BACK, so an accepted key would return 8. PAGE_ID and the unmoved cursor
    // show that it was dropped.
    QCOMPARE(screen.key(Qt::Key_N), PAGE_ID);
    QCOMPARE(screen.page.getCursorRow(), 1);
}

CORVANA_TEST_MAIN(TestPageTestsBt)

#include "tst_cpagetestsbt.moc"
