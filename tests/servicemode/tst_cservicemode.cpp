/*
 * Exercises the CServiceMode shell as a whole widget: synthetic key events, hand-fired timers and
 * emitted platform commands go in, and page indices, header labels, unlock flags, saved files and
 * the counters of the test device are read back. A fresh TestDevice is built before each test and
 * torn down after it, and a test that needs a shell creates its own on top of that device.
 * CXCUtils::busyFlag and the sleep handler are static state that outlives a device, so init and
 * cleanup reset them. Tests run in the order in which their slots are declared, which matters for
 * the one that ends the application.
 */
#include "app/globals.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagepresetedit.h"
#include "servicemode/cpagetestsdisplay.h"
#include "servicemode/cpagetestsfinal.h"
#include "servicemode/cpageventilationmodes.h"
#include "servicemode/cplainpage.h"
#include "servicemode/csensortestpage.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"
#include "support/testbluetoothadapter.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Delivers one half of a key stroke straight to the widget, independent of focus and window
// system. sendEvent is synchronous, so the event can live on the stack and the shell has reacted
// by the time this returns.
void sendKey(QWidget *widget, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Press and release are both needed for a full stroke: the shell changes page on the press but
// refreshes the menu title only on the release.
void click(QWidget *widget, int key)
{
    sendKey(widget, QEvent::KeyPress, key);
    sendKey(widget, QEvent::KeyRelease, key);
}

// A single-shot timer running out.
bool fire(QTimer *timer)
{
    // Stopping first means that a timer found active afterwards was restarted by its own handler,
    // which is how the shutdown tests tell waiting on from being finished.
    timer->stop();
    return QMetaObject::invokeMethod(timer, "timeout");
}

// Finds a timer by object name among the descendants of the owner. The result is null when the
// name does not match, so callers verify it before use.
QTimer *timerNamed(QObject *owner, const char *name)
{
    return owner->findChild<QTimer *>(QLatin1String(name));
}

// Header field 0 holds the page title, field 1 the page number or a test page's own title, and
// field 2, read here, the menu name.
QString title(const CServiceMode &shell)
{
    return shell.view()->headerLabels[2]->text();
}

// The path comes from global::ioManager, so that pointer has to be set before this is called.
QString triggerFile()
{
    return global::ioManager->getUsbPath() + QStringLiteral("/BootFTest.29f");
}

// Both halves of the store must exist. Tests check that this is false before the action and true
// after it, so that the files are known to come from the save under test.
bool storeSaved()
{
    return QFile::exists(TestFiles::dataFile("Datenpool.xml"))
        && QFile::exists(TestFiles::dataFile("Datenpool.dat"));
}

} // namespace

// Qt Test calls init and cleanup around each test function, and around each row where a slot with
// the suffix _data supplies rows. The class has Q_OBJECT inside a .cpp file, so the .moc include
// at the end of the file is required.
class TestServiceMode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startPage_data();
    void startPage();
    void construction();
    void everyPageHasItsTitle();
    void testPageKeepsItsTitleInEditMode_data();
    void testPageKeepsItsTitleInEditMode();
    void pageCycle_data();
    void pageCycle();
    void enterOpensEditModeAndBackLeavesIt();
    void subPageBackOpensItsParentInEditMode();
    void titleFollowsTheUnlockOnKeyRelease();
    void refreshTimerFollowsThePage();
    void finalTestTrigger_data();
    void finalTestTrigger();
    void triggerIsNotLookedForOnceAnotherPageWasShown();
    void backspaceWhileLockedDoesNothing();
    void platformCommand_data();
    void platformCommand();
    void commandWaitsForTheRunningOperation();
    void commandWaitIsBudgeted();
    void destructorStopsTheSensorsAndSaves();
    void saveServiceDataClearsTheOxygenFlow();
    void screenshotKeys();
    // Last: after QCoreApplication::exit every later event loop of the thread ends at once.
    void backspaceWhenUnlockedSavesAndExits();

private:
    // Lives from init to cleanup. The shells are local to the test functions and are therefore
    // destroyed first, while the device their destructors use still exists.
    std::unique_ptr<TestDevice> device;
};

void TestServiceMode::init()
{
    CXCUtils::busyFlag = 0;
    device = std::make_unique<TestDevice>();
    // The unanswered XC commands of the version page wait on the platform clock, not in real
    // time.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
    // As when the device is switched on.
    device->datenpool->savingEnabled = true;
    // A failed check returns from a test early and skips its own removal of the trigger file.
    // Removing it here keeps such a leftover from opening the final test page in the next test.
    QFile::remove(triggerFile());
}

void TestServiceMode::cleanup()
{
    // The handler reaches the device through this, so it is taken out before the device is
    // destroyed.
    CXCUtils::setSleepHandler({});
    device.reset();
    CXCUtils::busyFlag = 0;
}

// The menu title depends on the service flag alone: with nothing unlocked it still reads OPERATOR
// MENU. Page numbers on screen count from one, so page index 3 is shown as Page 4.
void TestServiceMode::startPage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("operatorMenu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pageNumber");
    QTest::newRow("password page") << QStringList {"--sm"} << 0 << false << false << "OPERATOR MENU"
                                   << "Scroll:   Page 1";
    QTest::newRow("software update")
        << QStringList {"--sm", "--update"} << 3 << false << true << "OPERATOR MENU"
        << "Scroll:   Page 4";
    // The final test page shows its own title where the page number stands.
    QTest::newRow("final test") << QStringList {"--sm", "--finaltest"} << 10 << true << true
                                << "SERVICE MENU"
                                << "Final Test Procedure";
    // This row also leaves out --sm, which the parser does not need in order to pick a start page.
    QTest::newRow("final test wins over update")
        << QStringList {"--update", "--finaltest"} << 10 << true << true << "SERVICE MENU"
        << "Final Test Procedure";
}

void TestServiceMode::startPage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, page);
    QFETCH(bool, service);
    QFETCH(bool, operatorMenu);
    QFETCH(QString, title);
    QFETCH(QString, pageNumber);

    CServiceMode shell(nullptr, StartOptions::parse(arguments));
    QCOMPARE(shell.getStartPage(), page);
    QCOMPARE(shell.getCurrentPage(), page);
    QCOMPARE(shell.serviceUnlocked, service);
    QCOMPARE(shell.operatorUnlocked, operatorMenu);
    // The global qualifier is needed because the fetched local variable title hides the helper
    // function of the same name.
    QCOMPARE(::title(shell), title);
    QCOMPARE(shell.view()->headerLabels[1]->text(), pageNumber);
    // Choosing a start page by argument only shows it; the shell is still in scroll mode until
    // Enter is pressed.
    QVERIFY(!shell.page(page)->isEditMode());
    QVERIFY(!shell.page(page)->isHidden());
}

void TestServiceMode::construction()
{
    TestBluetoothAdapter bluetooth;
    device->io.btAdapter = &bluetooth;
    CServiceMode shell(nullptr, StartOptions());

    QCOMPARE(CServiceMode::instance, &shell);
    QVERIFY(shell.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(shell.size(), QSize(800, 480));
    QVERIFY(shell.isVisible());
    QCOMPARE(shell.view()->parentWidget(), &shell);
    QCOMPARE(shell.view()->size(), QSize(800, 480));
    QCOMPARE(device->io.startLoggingCount, 1);
    // Constructing the shell takes the adapter out of standby with exactly one call. The platform
    // command tests count on this leading false in their expected lists.
    QCOMPARE(bluetooth.standbyCalls, QList<bool>({false}));
    QCOMPARE(device->io.alarmLed, QList<bool>({false}));
    SensorInterface *sensors = device->io.getSensors();
    QVERIFY(sensors);
    QCOMPARE(sensors->getState(), SensorInterface::Service::SERVICE_IDLE);

    QTimer *poll = timerNamed(&shell, "checkFinalTimer");
    QVERIFY(poll && poll->isActive());
    QCOMPARE(poll->interval(), 1000);
    // The shutdown poll is single-shot and idle until a command has to wait for a running
    // operation; the refresh timer below is idle because the password page does not use it.
    QTimer *shutdownPoll = timerNamed(&shell, "shutdownPollTimer");
    QVERIFY(shutdownPoll && shutdownPoll->isSingleShot() && !shutdownPoll->isActive());
    QTimer *update = timerNamed(&shell, "updateTimer");
    QVERIFY(update && !update->isActive());

    for (int index = 0; index < CServiceMode::PAGE_COUNT; ++index) {
        CAtomPage *page = shell.page(index);
        // Index 4 is a permanent gap in the page numbers. Code that walks the pages has to expect
        // null there, and the scroll order steps from 3 to 5.
        QCOMPARE(page == nullptr, index == 4);
        if (!page)
            continue;
        QCOMPARE(page->getPageId(), index);
        QCOMPARE(page->parentWidget(), &shell);
        QCOMPARE(page->size(), QSize(800, 480));
        QCOMPARE(page->isHidden(), index != 0);
    }
    // Indices outside the table give null instead of reading past it. The last preset page is 28,
    // so 29 is the first index beyond the end.
    QVERIFY(!shell.page(-1));
    QVERIFY(!shell.page(29));
    // The adapter is a local of this function while the device lives on until cleanup, so the
    // device must let go of the pointer before the function ends.
    device->io.btAdapter = nullptr;
}

void TestServiceMode::everyPageHasItsTitle()
{
    CServiceMode shell(nullptr, StartOptions());
    // The pages show their titles when they become current.
    const std::pair<int, const char *> builtPages[] = {
        {0, "Password Page"}, {2, "File Import/Export"},  {3, "Software Update"},
        {5, "User Settings"}, {6, "Version Information"}, {7, "Battery Info"},
        {8, "Module Tests"},  {9, "Serial Numbers"},
    };
    // All pages write to the same header labels. Each one is entered, checked and left before the
    // next is entered, so a text that is found belongs to the page just entered.
    for (const auto &[index, text] : builtPages) {
        QVERIFY(!dynamic_cast<CPlainPage *>(shell.page(index)));
        QVERIFY(dynamic_cast<CStandardPage *>(shell.page(index)));
        shell.page(index)->enterAction();
        QCOMPARE(shell.view()->headerLabels[0]->text(), QString::fromUtf8(text));
        shell.page(index)->leaveAction();
    }
    // Test pages opened from "Module Tests" show their own title where the page number stands.
    const std::pair<int, const char *> testPages[] = {
        {10, "Final Test Procedure"},
        {11, "Speaker and Buzzer"},
        {13, "Temperature and Gas Props"},
        {14, "Flow Sensors"},
        {15, "CO\u2082 Sensor"},
        {16, "Pressure Sensors"},
        {17, "Bluetooth"},
        {18, "Pneumatic"},
    };
    for (const auto &[index, text] : testPages) {
        QVERIFY(!dynamic_cast<CPlainPage *>(shell.page(index)));
        QVERIFY(dynamic_cast<CStandardPage *>(shell.page(index)));
        shell.page(index)->enterAction();
        QCOMPARE(shell.view()->headerLabels[1]->text(), QString::fromUtf8(text));
        shell.page(index)->leaveAction();
    }
    QVERIFY(dynamic_cast<CPageTestsFinal *>(shell.page(10)));
    // The display test draws itself over the whole screen.
    QVERIFY(dynamic_cast<CPageTestsDisplay *>(shell.page(12)));
    QVERIFY(dynamic_cast<CPageVentilationModes *>(shell.page(1)));
    // The preset pages in the order of the modes: IPPV, BILEVEL, CPAP + ASB, aPCV, PCV, SIMV,
    // S-IPPV, PRVC, inhalation, pre-oxygenation; the two oxygen modes have no alarm limits.
    const int modes[] = {2, 4, 5, 11, 6, 7, 8, 9, 13, 12};
    // Preset pages start at index 19. For i = 3 the page is 22 and its mode 11; for i = 8 and i =
    // 9, pages 27 and 28, the modes are 13 and 12 and the alarm limits must be absent.
    for (int i = 0; i < 10; ++i) {
        auto *page = dynamic_cast<CPagePresetEdit *>(shell.page(19 + i));
        QVERIFY(page);
        QCOMPARE(page->getVMode(), modes[i]);
        QCOMPARE(page->getHasAlarmLimits(), i < 8);
    }
}

// The row is the number of Down presses in the Module Tests list, and the page index is that
// number plus 10: row 4 opens page 14. Row 2 is left out because the display test covers the
// header with its own drawing.
void TestServiceMode::testPageKeepsItsTitleInEditMode_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("buzzer") << 1 << 11 << "Speaker and Buzzer";
    QTest::newRow("ambient") << 3 << 13 << "Temperature and Gas Props";
    QTest::newRow("flow") << 4 << 14 << "Flow Sensors";
    QTest::newRow("co2") << 5 << 15 << QStringLiteral("CO\u2082 Sensor");
    QTest::newRow("pressure") << 6 << 16 << "Pressure Sensors";
    QTest::newRow("bluetooth") << 7 << 17 << "Bluetooth";
    QTest::newRow("pneumatic") << 8 << 18 << "Pneumatic";
}

// Opened from "Module Tests", a test page enters edit mode at once; its title stays in the
// page-number field, and "Module Tests" in the left one.
void TestServiceMode::testPageKeepsItsTitleInEditMode()
{
    QFETCH(int, row);
    QFETCH(int, index);
    QFETCH(QString, text);
    CServiceMode shell(nullptr, StartOptions::parse({"--finaltest"}));
    // The first Enter puts the final test page into edit mode with BACK selected, and the second
    // one follows BACK to its parent, page 8. That page is then already in edit mode, so Down
    // moves through its list instead of scrolling to another page.
    click(&shell, Qt::Key_Return);
    click(&shell, Qt::Key_Return);
    QCOMPARE(shell.getCurrentPage(), 8);
    QCOMPARE(shell.view()->headerLabels[1]->text(), QStringLiteral("Page 9"));
    for (int i = 0; i < row; ++i)
        click(&shell, Qt::Key_Down);
    click(&shell, Qt::Key_Return);
    QCOMPARE(shell.getCurrentPage(), index);
    QVERIFY(shell.page(index)->isEditMode());
    QCOMPARE(shell.view()->headerLabels[0]->text(), QStringLiteral("Module Tests"));
    QCOMPARE(shell.view()->headerLabels[1]->text(), text);
    // Style 0 is how the page-number field looks in edit mode; in scroll mode it is 1.
    QCOMPARE(shell.view()->headerLabels[1]->style(), 0);
}

// Each row gives the keys and the page expected after each of them, so both lists need the same
// length. With the service menu open the cycle is 0, 1, 2, 3, 5, 6, 7, 8, 9; with only the
// operator menu it is 0, 1, 2, 3, 5.
void TestServiceMode::pageCycle_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("pages");
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    const QStringList finalTest {"--finaltest"};
    const QStringList update {"--update"};
    QTest::newRow("service menu, up from the final test")
        << finalTest << QList<int> {up} << QList<int> {9};
    // The final test page is not part of the cycle. Down from it goes to page 1 and Up goes to
    // page 9, and once left it is not reached again by scrolling: ten steps run past 9 to 0 and on
    // to 1.
    QTest::newRow("service menu, down through every page")
        << finalTest << QList<int>(10, down) << QList<int> {1, 2, 3, 5, 6, 7, 8, 9, 0, 1};
    QTest::newRow("service menu, up through every page")
        << finalTest << QList<int>(10, up) << QList<int> {9, 8, 7, 6, 5, 3, 2, 1, 0, 9};
    QTest::newRow("operator menu, down")
        << update << QList<int> {down, down, down} << QList<int> {5, 0, 1};
    QTest::newRow("operator menu, up")
        << update << QList<int> {down, up, up, up, up, up} << QList<int> {5, 3, 2, 1, 0, 5};
    // Key_M scrolls like Up and Key_Tab like Down: from page 3 the three strokes give 2, 3 and 5.
    QTest::newRow("soft keys SK0 and SK1 scroll")
        << update << QList<int> {int(Qt::Key_M), int(Qt::Key_Tab), int(Qt::Key_Tab)}
        << QList<int> {2, 3, 5};
    QTest::newRow("soft keys stay themselves on the final test page")
        << finalTest << QList<int> {int(Qt::Key_M), int(Qt::Key_Tab)} << QList<int> {10, 10};
    // While nothing is unlocked the shell stays on the password page for scrolling and soft keys
    // alike, and Backspace must not start the exit.
    QTest::newRow("nothing unlocked")
        << QStringList()
        << QList<int> {up, down, int(Qt::Key_M), int(Qt::Key_Tab), int(Qt::Key_Backspace)}
        << QList<int> {0, 0, 0, 0, 0};
}

void TestServiceMode::pageCycle()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, pages);

    CServiceMode shell(nullptr, StartOptions::parse(arguments));
    for (int i = 0; i < keys.size(); ++i) {
        const int previous = shell.getCurrentPage();
        click(&shell, keys[i]);
        const int current = shell.getCurrentPage();
        QCOMPARE(current, pages[i]);
        QVERIFY(!shell.page(current)->isEditMode());
        QVERIFY(!shell.page(current)->isHidden());
        // The header is compared only after a real page change. A stroke that leaves the final
        // test page in place keeps that page's own title in the field, which would not match the
        // scroll text.
        if (previous != current) {
            QVERIFY(shell.page(previous)->isHidden());
            QCOMPARE(shell.view()->headerLabels[1]->text(),
                     QStringLiteral("Scroll:   Page %1").arg(current + 1));
        }
    }
    // The Backspace in the locked row would leave this line in the log if it had started the exit.
    QCOMPARE(device->io.countLines(QStringLiteral("exiting servicemode")), 0);
}

void TestServiceMode::enterOpensEditModeAndBackLeavesIt()
{
    CServiceMode shell(nullptr, StartOptions::parse({"--update"}));
    CAtomPage *page = shell.page(3);
    CLabel *number = shell.view()->headerLabels[1];

    // Key_N works as Enter here, just as Key_Return does further down.
    click(&shell, Qt::Key_N);
    QVERIFY(page->isEditMode());
    QCOMPARE(number->text(), QStringLiteral("Page 4"));
    QCOMPARE(number->style(), 0);
    // The first right-hand label is highlighted when edit mode opens; it is the BACK entry. The
    // Return below relies on BACK being selected again after the Down and M strokes in between.
    QCOMPARE(shell.view()->rightLabels[0]->style(), 1);
    // In edit mode Up and Down belong to the page.
    click(&shell, Qt::Key_Down);
    click(&shell, Qt::Key_M);
    QCOMPARE(shell.getCurrentPage(), 3);
    QVERIFY(page->isEditMode());

    // Enter on BACK returns to scroll mode.
    click(&shell, Qt::Key_Return);
    QCOMPARE(shell.getCurrentPage(), 3);
    QVERIFY(!page->isEditMode());
    QCOMPARE(number->text(), QStringLiteral("Scroll:   Page 4"));
    QCOMPARE(number->style(), 1);
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 5);
}

// BACK on a sub page behaves differently from BACK on a menu page. Page 3 only drops to its own
// scroll mode, whereas page 10 is hidden and its parent, page 8, opens ready for use in edit mode.
void TestServiceMode::subPageBackOpensItsParentInEditMode()
{
    CServiceMode shell(nullptr, StartOptions::parse({"--finaltest"}));
    click(&shell, Qt::Key_Return);
    QVERIFY(shell.page(10)->isEditMode());
    click(&shell, Qt::Key_Return);
    QCOMPARE(shell.getCurrentPage(), 8);
    QVERIFY(shell.page(8)->isEditMode());
    QVERIFY(!shell.page(10)->isEditMode());
    QVERIFY(shell.page(10)->isHidden());
    QCOMPARE(shell.view()->headerLabels[0]->text(), QStringLiteral("Module Tests"));
    QCOMPARE(shell.view()->headerLabels[1]->text(), QStringLiteral("Page 9"));
}

// Unlocking alone repaints nothing. The press already scrolls with the new rights, from page 0 to
// 1, but the title keeps its old text until the release arrives.
void TestServiceMode::titleFollowsTheUnlockOnKeyRelease()
{
    CServiceMode shell(nullptr, StartOptions());
    QCOMPARE(title(shell), QStringLiteral("OPERATOR MENU"));
    CServiceMode::instance->operatorUnlocked = true;
    CServiceMode::instance->serviceUnlocked = true;
    sendKey(&shell, QEvent::KeyPress, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 1);
    QCOMPARE(title(shell), QStringLiteral("OPERATOR MENU"));
    sendKey(&shell, QEvent::KeyRelease, Qt::Key_Down);
    QCOMPARE(title(shell), QStringLiteral("SERVICE MENU"));
}

void TestServiceMode::refreshTimerFollowsThePage()
{
    CServiceMode shell(nullptr, StartOptions::parse({"--finaltest"}));
    QTimer *update = timerNamed(&shell, "updateTimer");
    QVERIFY(update);
    // Two Up strokes lead from page 10 over 9 to 8, a page without refresh, which shows that the
    // timer is off before the battery page turns it on.
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Up);
    QCOMPARE(shell.getCurrentPage(), 8);
    QVERIFY(!update->isActive());
    // The battery page refreshes every two seconds.
    click(&shell, Qt::Key_Up);
    QCOMPARE(shell.getCurrentPage(), 7);
    QVERIFY(update->isActive());
    QCOMPARE(update->interval(), 2000);
    // Entering edit mode must not stop the refresh. The second Return takes BACK to scroll mode,
    // without which the following Up would belong to the page and not change it.
    click(&shell, Qt::Key_Return);
    QVERIFY(update->isActive());
    click(&shell, Qt::Key_Return);
    click(&shell, Qt::Key_Up);
    QCOMPARE(shell.getCurrentPage(), 6);
    QVERIFY(!update->isActive());
}

// The expected mount calls are a mount (true) followed by an unmount (false). The stick is
// released whether or not the file was found, but after a failed mount there is nothing to release
// and only the true is recorded.
void TestServiceMode::finalTestTrigger_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("mounts");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<bool>>("mountCalls");
    QTest::newRow("trigger file on the stick") << true << true << 10 << QList<bool> {true, false};
    QTest::newRow("no trigger file") << false << true << 0 << QList<bool> {true, false};
    QTest::newRow("stick does not mount") << true << false << 0 << QList<bool> {true};
}

void TestServiceMode::finalTestTrigger()
{
    QFETCH(bool, file);
    QFETCH(bool, mounts);
    QFETCH(int, page);
    QFETCH(QList<bool>, mountCalls);

    // An empty file is enough: it is the presence of the file that triggers the page, not its
    // content.
    if (file)
        QVERIFY(TestFiles::writeFile(triggerFile(), QByteArray()));
    device->io.setMountUsbResult(mounts);
    CServiceMode shell(nullptr, StartOptions());
    QTimer *poll = timerNamed(&shell, "checkFinalTimer");
    QVERIFY(poll);
    // The poll runs every second.
    QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));

    QCOMPARE(shell.getCurrentPage(), page);
    QCOMPARE(device->io.usbMounts, mountCalls);
    const bool opened = page == 10;
    // The timeout is invoked here without stopping the timer first, so an inactive poll means the
    // handler stopped it. It goes on polling after a miss, so a stick plugged in later is still
    // found.
    QCOMPARE(poll->isActive(), !opened);
    QCOMPARE(shell.serviceUnlocked, opened);
    QCOMPARE(shell.operatorUnlocked, opened);
    // Unlike the --finaltest argument, the trigger opens the page directly in edit mode. The
    // header therefore reads Page 11, and a single Return on BACK is enough to reach page 8.
    QCOMPARE(shell.page(page)->isEditMode(), opened);
    QVERIFY(!shell.page(page)->isHidden());
    if (opened) {
        QVERIFY(shell.page(0)->isHidden());
        QCOMPARE(shell.view()->headerLabels[1]->text(), QStringLiteral("Page 11"));
        // Both menus are open from there.
        click(&shell, Qt::Key_Return);
        QCOMPARE(shell.getCurrentPage(), 8);
        QCOMPARE(title(shell), QStringLiteral("SERVICE MENU"));
    }
    QFile::remove(triggerFile());
}

void TestServiceMode::triggerIsNotLookedForOnceAnotherPageWasShown()
{
    CServiceMode shell(nullptr, StartOptions());
    QTimer *poll = timerNamed(&shell, "checkFinalTimer");
    QVERIFY(poll);
    // Without an unlocked menu the Down stroke would be ignored and the shell would never leave
    // the password page.
    shell.operatorUnlocked = true;
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 1);
    QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
    // A poll that finds another page current stops for good and does not touch the USB stick.
    // Returning to page 0 does not start it again.
    QVERIFY(!poll->isActive());
    QVERIFY(device->io.usbMounts.isEmpty());

    // Back on the password page, a trigger file found later opens nothing.
    click(&shell, Qt::Key_Up);
    QCOMPARE(shell.getCurrentPage(), 0);
    QVERIFY(TestFiles::writeFile(triggerFile(), QByteArray()));
    QVERIFY(!poll->isActive());
    QTest::qWait(50);
    QCOMPARE(shell.getCurrentPage(), 0);
    QVERIFY(!shell.serviceUnlocked);
    QFile::remove(triggerFile());
}

void TestServiceMode::backspaceWhenUnlockedSavesAndExits()
{
    XcResponder board;
    board.serveServiceMode(device->io);
    CServiceMode shell(nullptr, StartOptions::parse({"--update"}));
    QVERIFY(board.cycle());
    IntegerEinstellParameter *flow = device->datenpool->getEPByID(EinstellParameterSet::PRAEOXY);
    QVERIFY(flow);
    // Any value other than zero will do; the save on exit has to bring it back to 0, which is
    // checked after the loop.
    flow->setValue(15);
    QVERIFY(!storeSaved());

    QEventLoop loop;
    // The stroke is sent from inside the running loop because an application exit only ends loops
    // that have already started. The exit gives code 0, while the guard timer ends the loop with
    // 42, so a missing exit fails the comparison instead of hanging.
    QTimer::singleShot(0, &shell, [&shell] { click(&shell, Qt::Key_Backspace); });
    QTimer::singleShot(900, &loop, [&loop] { loop.exit(42); });
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(device->io.countLines(QStringLiteral("\"resetting XC and exiting servicemode.\""), 1),
             1);
    // The controller was restarted into service idle through its boot loader.
    QCOMPARE(board.commands(), QList<quint8> {0x5B});
    QCOMPARE(board.bootLoaderTraffic(), QByteArray(":0102001000ED\r\n:00080010E8\r\n"));
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 8}));
    QVERIFY(storeSaved());
    QCOMPARE(flow->value(), 0);
    QCOMPARE(device->io.stopLoggingCount, 1);
}

void TestServiceMode::backspaceWhileLockedDoesNothing()
{
    CServiceMode shell(nullptr, StartOptions());
    // Puts the password page into edit mode first, so that Backspace is tried there and not only
    // in scroll mode.
    click(&shell, Qt::Key_Return);
    QEventLoop loop;
    QTimer::singleShot(0, &shell, [&shell] { click(&shell, Qt::Key_Backspace); });
    QTimer::singleShot(100, &loop, [&loop] { loop.exit(42); });
    // Here 42 is the good result: the loop ran until its own guard timer and nothing asked the
    // application to exit.
    QCOMPARE(loop.exec(), 42);
    QCOMPARE(device->io.countLines(QStringLiteral("exiting servicemode")), 0);
    QVERIFY(!storeSaved());
    QCOMPARE(device->io.stopLoggingCount, 0);
}

// Only command 1 switches the power off, marks the device inactive and sends Bluetooth to standby.
// In the other rows the Bluetooth list holds just the false from the construction of the shell,
// and command 3 is logged by name yet changes none of these.
void TestServiceMode::platformCommand_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("powerOff");
    QTest::addColumn<QList<bool>>("deviceActive");
    QTest::addColumn<QList<bool>>("bluetoothStandby");
    QTest::newRow("standby") << 1 << "Got command from socketserver: GOTO_STANDBY" << 1
                             << QList<bool> {false} << QList<bool> {false, true};
    QTest::newRow("emergency standby")
        << 3 << "Got command from socketserver: EMERGENCY_GOTO_STANDBY_COMMAND" << 0
        << QList<bool>() << QList<bool> {false};
    QTest::newRow("recover from standby") << 2 << "Got unhandled command from socketserver: 2" << 0
                                          << QList<bool>() << QList<bool> {false};
    QTest::newRow("no command") << 0 << "Got unhandled command from socketserver: 0" << 0
                                << QList<bool>() << QList<bool> {false};
}

void TestServiceMode::platformCommand()
{
    QFETCH(int, command);
    QFETCH(QString, line);
    QFETCH(int, powerOff);
    QFETCH(QList<bool>, deviceActive);
    QFETCH(QList<bool>, bluetoothStandby);

    TestBluetoothAdapter bluetooth;
    device->io.btAdapter = &bluetooth;
    CServiceMode shell(nullptr, StartOptions());
    device->io.emitCommand(IoManager::Command(command));

    // The log holds the message in double quotes, so they are added here to match the full line.
    QCOMPARE(device->io.countLines(QLatin1Char('"') + line + QLatin1Char('"'), 1), 1);
    QCOMPARE(device->io.powerOffCount, powerOff);
    QCOMPARE(device->io.deviceActive, deviceActive);
    QCOMPARE(bluetooth.standbyCalls, bluetoothStandby);
    // The data are saved whatever the command.
    QVERIFY(storeSaved());
    QCOMPARE(device->io.stopLoggingCount, 1);
    device->io.btAdapter = nullptr;
}

// Follows the busy flag through its values: 1 while an operation runs, -1 once it has been asked
// to stop, and 0 when it has ended. The operation sets the 0 itself; the shell only requests the
// stop and looks again every 50 ms.
void TestServiceMode::commandWaitsForTheRunningOperation()
{
    CServiceMode shell(nullptr, StartOptions());
    QTimer *poll = timerNamed(&shell, "shutdownPollTimer");
    QVERIFY(poll);
    CXCUtils::busyFlag = 1;
    device->io.emitCommand(IoManager::GOTO_STANDBY);

    // The operation is asked to stop; the command waits.
    QCOMPARE(CXCUtils::busyFlag, -1);
    QVERIFY(poll->isActive());
    QCOMPARE(poll->interval(), 50);
    QCOMPARE(device->io.powerOffCount, 0);
    QVERIFY(!storeSaved());

    // Still stopping at the next poll.
    QVERIFY(fire(poll));
    QCOMPARE(device->io.powerOffCount, 0);
    // The operation has ended.
    CXCUtils::busyFlag = 0;
    QVERIFY(fire(poll));
    QCOMPARE(device->io.powerOffCount, 1);
    QVERIFY(storeSaved());
    // The command came once and was polled for twice, yet it is logged once, because logging
    // belongs to handling the command and not to waiting for it.
    QCOMPARE(device->io.countLines(QStringLiteral("GOTO_STANDBY")), 1);
}

void TestServiceMode::commandWaitIsBudgeted()
{
    CServiceMode shell(nullptr, StartOptions());
    QTimer *poll = timerNamed(&shell, "shutdownPollTimer");
    QVERIFY(poll);
    // An operation that never stops.
    CXCUtils::busyFlag = 1;
    device->io.emitCommand(IoManager::GOTO_STANDBY);
    // Emitting the command is itself the first turn, so the count starts at 1 and nineteen fired
    // polls bring it to 20. The limit of 100 ends the loop if the power is never switched off.
    int waits = 1;
    while (device->io.powerOffCount == 0 && waits < 100) {
        QVERIFY(poll->isActive());
        QVERIFY(fire(poll));
        ++waits;
    }
    // 50 ms a step, 1000 ms in all: the 20th turn handles the command.
    QCOMPARE(waits, 20);
    QCOMPARE(device->io.powerOffCount, 1);
    QVERIFY(!poll->isActive());

    // The budget is not refilled: a later command is handled at once.
    CXCUtils::busyFlag = 1;
    device->io.emitCommand(IoManager::GOTO_STANDBY);
    QCOMPARE(device->io.powerOffCount, 2);
    QVERIFY(!poll->isActive());
}

void TestServiceMode::destructorStopsTheSensorsAndSaves()
{
    // Held by pointer so that the shell can be destroyed in the middle of the test and its effects
    // checked while the device is still there.
    auto shell = std::make_unique<CServiceMode>(nullptr, StartOptions());
    QVERIFY(device->io.getSensors());
    QVERIFY(!storeSaved());
    shell.reset();
    QVERIFY(!device->io.getSensors());
    QVERIFY(storeSaved());
    QVERIFY(!CServiceMode::instance);
    // The shell is gone: a later platform command reaches nothing.
    device->io.emitCommand(IoManager::GOTO_STANDBY);
    QCOMPARE(device->io.powerOffCount, 0);
}

// HK1 alone takes no picture; held HK0 arms the worker (mute LED on), and HK1 then takes one
// picture of the service screen (mute LED off again).
void TestServiceMode::screenshotKeys()
{
    QDir folder(device->io.getDataPath() + QStringLiteral("/screenshots"));
    // Pictures from an earlier run would be counted below, so the folder is emptied first.
    folder.removeRecursively();
    auto shell = std::make_unique<CServiceMode>(nullptr, StartOptions());
    shell->resize(800, 480);
    click(shell.get(), Qt::Key_F2);
    QVERIFY(device->io.muteLed.isEmpty());

    // Only the press is sent, since HK0 (F4) has to stay down while HK1 (F2) is clicked. The
    // matching release follows after the picture has been taken.
    sendKey(shell.get(), QEvent::KeyPress, Qt::Key_F4);
    QCOMPARE(device->io.muteLed, QList<bool>({true}));
    click(shell.get(), Qt::Key_F2);
    QCOMPARE(device->io.muteLed, QList<bool>({true, false}));
    sendKey(shell.get(), QEvent::KeyRelease, Qt::Key_F4);
    // The destructor waits for the picture being written.
    shell.reset();
    const QStringList pictures = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(QImage(folder.filePath(pictures.first())).size(), QSize(800, 480));
}

// Calls the save function directly, without a shell. The uptime base counts seconds and the clock
// milliseconds: 500 plus 7000 ms gives 507, and the clock is stopped so that the banked time is
// not counted again.
void TestServiceMode::saveServiceDataClearsTheOxygenFlow()
{
    IntegerEinstellParameter *flow = device->datenpool->getEPByID(EinstellParameterSet::PRAEOXY);
    QVERIFY(flow);
    flow->setValue(30);
    device->io.setUptimeBase(500);
    device->io.startClock();
    device->io.advanceMs(7000);
    saveServiceData();
    QCOMPARE(flow->value(), 0);
    QVERIFY(storeSaved());
    QCOMPARE(device->io.stopLoggingCount, 1);
    // The running uptime is banked.
    QVERIFY(!device->io.isClockRunning());
    QCOMPARE(device->io.getUptimeBase(), 507u);
}

int main(int argc, char **argv)
{
    // Constructed before the QApplication and, as a local, destroyed after it, so the environment
    // spans the whole life of the application.
    TestEnvironment environment;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestServiceMode tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cservicemode.moc"
