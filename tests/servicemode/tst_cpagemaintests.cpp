/*
 * Checks the menu page that leads to the single test pages, first alone and then inside the whole
 * shell. The isolated cases build a Screen, send key codes straight to the page and read the
 * answer from the returned page number and the labels of the shared view. The last case clicks
 * through a CServiceMode instead, so that page switching, edit mode and the return to the menu are
 * covered too. A TestDevice is made before and dropped after each case.
 */
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagemaintests.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QKeyEvent>

#include <memory>

namespace {

// The module tests page on the shared view, current and in edit mode.
struct Screen
{
    // Members are built in the order they are declared, so shell and view exist before the page
    // takes their addresses.
    Screen()
        : view(&shell)
        , page(&shell, CPageMainTests::PAGE_ID, &view)
    {
        page.enterAction();
        page.enterEditMode();
    }

    // The result is where the key leads: PAGE_ID to stay, another page number to open that page,
    // -1 to leave edit mode.
    int key(int k) { return page.keyPressEvent(k); }

    QWidget shell;
    CStandardView view;
    CPageMainTests page;
};

} // namespace

class TestPageMainTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void enterOpensTheRowsPage_data();
    void enterOpensTheRowsPage();
    void keysWaitForTheGuard();
    void testPagesOpenInEditModeAndReturn_data();
    void testPagesOpenInEditModeAndReturn();

private:
    std::unique_ptr<TestDevice> device;
};

void TestPageMainTests::init()
{
    // The sleep handler reaches through device, so the device has to exist before a wait can call
    // it.
    device = std::make_unique<TestDevice>();
    // Nothing answers the XC commands; their waits run on the platform clock.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
}

void TestPageMainTests::cleanup()
{
    // Taken out first, since the handler would otherwise go through a device that is already gone.
    CXCUtils::setSleepHandler({});
    device.reset();
}

void TestPageMainTests::rows()
{
    Screen screen;
    QCOMPARE(screen.view.headerLabels[0]->text(), QStringLiteral("Module Tests"));
    const QStringList names = {"Connect to test bench via USB",
                               "Speaker and Buzzer",
                               "Display and LEDs",
                               "Temperature and Gas Properties",
                               "Flow Sensors",
                               QString::fromUtf8("CO\u2082 Sensor"),
                               "Pressure Sensors",
                               "Bluetooth Module",
                               "Pneumatic tests"};
    for (int row = 0; row < CStandardView::ROW_COUNT; ++row) {
        // Nine rows have a name on the left; BACK in row 9 has only its right label, so the two
        // limits differ by one.
        QCOMPARE(screen.view.leftLabels[row]->isHidden(), row >= 9);
        QCOMPARE(screen.view.rightLabels[row]->isHidden(), row >= 10);
        if (row < 9) {
            QCOMPARE(screen.view.leftLabels[row]->text(), names[row]);
            QCOMPARE(screen.view.rightLabels[row]->text(), QStringLiteral("enter"));
        }
    }
    QCOMPARE(screen.view.rightLabels[9]->text(), QStringLiteral("BACK"));
    QCOMPARE(screen.view.rightLabels[0]->style(), 1);
    QCOMPARE(screen.view.softkeyLabels[7]->text(), QStringLiteral("UP  ENTER  DOWN"));
}

void TestPageMainTests::enterOpensTheRowsPage_data()
{
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("page");
    const int pages[] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int row = 0; row < 9; ++row)
        QTest::addRow("row %d", row) << row << pages[row];
    // BACK leaves edit mode.
    QTest::newRow("BACK") << 9 << -1;
    // Down from BACK wraps to the first row.
    QTest::newRow("wrapped to the first row") << 10 << 10;
}

void TestPageMainTests::enterOpensTheRowsPage()
{
    QFETCH(int, downs);
    QFETCH(int, page);
    Screen screen;
    // A Down only moves the cursor, so the page must name itself each time. Ten of them go from
    // row 0 to BACK at 9 and on to row 0, where Enter gives page 10.
    for (int i = 0; i < downs; ++i)
        QCOMPARE(screen.key(Qt::Key_Down), CPageMainTests::PAGE_ID);
    QCOMPARE(screen.key(Qt::Key_N), page);
}

void TestPageMainTests::keysWaitForTheGuard()
{
    Screen screen;
    // Switches the guard on by hand; until keyEventKillTimerExpired() ends it, keys move nothing
    // and Enter answers with the page's own number.
    screen.page.startKeyRepeat(false);
    screen.key(Qt::Key_Up);
    QCOMPARE(screen.page.getCursorRow(), 0);
    QCOMPARE(screen.key(Qt::Key_Return), CPageMainTests::PAGE_ID);
    screen.page.keyEventKillTimerExpired();
    // Up from the first row stands on BACK.
    screen.key(Qt::Key_Up);
    QCOMPARE(screen.page.getCursorRow(), 9);
    QCOMPARE(screen.key(Qt::Key_Return), -1);
}

void TestPageMainTests::testPagesOpenInEditModeAndReturn_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("page");
    QTest::newRow("speaker and buzzer") << 1 << 11;
    QTest::newRow("display and LEDs") << 2 << 12;
    QTest::newRow("Bluetooth") << 7 << 17;
    QTest::newRow("pneumatic") << 8 << 18;
}

void TestPageMainTests::testPagesOpenInEditModeAndReturn()
{
    QFETCH(int, row);
    QFETCH(int, page);
    CServiceMode shell(nullptr, StartOptions());
    shell.operatorUnlocked = true;
    shell.serviceUnlocked = true;
    // The first Up leads from start page 0 to page 9, the second to page 8.
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Up);
    QCOMPARE(shell.getCurrentPage(), 8);
    click(&shell, Qt::Key_N);
    QVERIFY(shell.page(8)->isEditMode());
    for (int i = 0; i < row; ++i)
        click(&shell, Qt::Key_Down);
    click(&shell, Qt::Key_N);
    QCOMPARE(shell.getCurrentPage(), page);
    QVERIFY(shell.page(page)->isEditMode());
    QVERIFY(!shell.page(page)->isHidden());
    QVERIFY(shell.page(8)->isHidden());

    // Every test page starts with the cursor on BACK (the display page takes any Enter).
    click(&shell, Qt::Key_N);
    QCOMPARE(shell.getCurrentPage(), 8);
    QVERIFY(shell.page(8)->isEditMode());
    QVERIFY(shell.page(page)->isHidden());
    QCOMPARE(shell.view()->headerLabels[0]->text(), QStringLiteral("Module Tests"));
    // The menu's cursor starts on its first row again.
    QCOMPARE(shell.view()->rightLabels[0]->style(), 1);

    // Its BACK row returns to scroll mode.
    click(&shell, Qt::Key_Up);
    // Up from the first row wrapped to BACK, so this Enter ends edit mode and the next Down turns
    // pages again, from 8 to 9.
    click(&shell, Qt::Key_N);
    QVERIFY(!shell.page(8)->isEditMode());
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 9);
}

CORVANA_TEST_MAIN(TestPageMainTests)

#include "tst_cpagemaintests.moc"
