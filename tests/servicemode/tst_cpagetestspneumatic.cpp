// The pneumatic tests page against the scripted XC board, which runs while the XC utilities
// sleep.
#include "control/link/sensorinterface.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagetestspneumatic.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QKeyEvent>
#include <QTimer>

#include <memory>

namespace {

// Drives the page with synthetic keys and compares label texts, cursor row, key return values and
// the commands the scripted board received. A test run happens inside one key call: the page
// sleeps through CXCUtils, and the installed sleep handler advances the board or device clock and
// records what the page shows meanwhile. A test with a board therefore queues its reports and
// installs the handler before the key that starts the run. The device, board, sleep handler and
// busy flag outlive a single test body, so init and cleanup reset them.
constexpr int PAGE_ID = 18;

// The pneumatic page on the shared view, opened from the module tests page.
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
    void moveTo(int row)
    {
        // The cursor starts on row 2, so rows 0 and 1 are reached by wrapping past the end. The
        // loop does not end if the row does not exist or keys are guarded.
        while (page.getCursorRow() != row)
            key(Qt::Key_Down);
    }
    // The key guard after a test runs out.
    void settle() { page.keyEventKillTimerExpired(); }
    QString right(int row) const { return view.rightLabels[row]->text(); }

    // Built in this order and destroyed in reverse: page is given the addresses of shell and view,
    // so it must come last.
    QWidget shell;
    CStandardView view;
    CPageTestsPneumatic page;
};

} // namespace

// Qt Test calls init and cleanup around every test, and again for each row that a _data slot
// supplies.
class TestPageTestsPneumatic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void resultText_data();
    void resultText();
    void selfTest_data();
    void selfTest();
    void selfTestOnTheDesktop();
    void enterStopsTheSelfTest();
    void bleedTimeProgress();
    void backReturnsToTheMenu();

private:
    // The controller in its service mode behind the scripted board.
    void startBoard();

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<XcResponder> board;
};

void TestPageTestsPneumatic::init()
{
    CXCUtils::busyFlag = 0;
    device = std::make_unique<TestDevice>();
}

void TestPageTestsPneumatic::cleanup()
{
    // The board was attached to device->io, so it goes before the device.
    board.reset();
    // The handlers capture locals of the test by reference, and a failed check leaves the test
    // early. Clearing here keeps a later sleep from calling into locals that are gone.
    CXCUtils::setSleepHandler({});
    stopSensors();
    device.reset();
    CXCUtils::busyFlag = 0;
}

void TestPageTestsPneumatic::startBoard()
{
    board = std::make_unique<XcResponder>();
    // Attached before the sensors are created, so that the new interface meets the scripted board;
    // the cycle then gives it a first exchange.
    board->serveServiceMode(device->io);
    device->io.createSensors(SensorService::SERVICE_IDLE);
    QVERIFY(board->cycle());
}

void TestPageTestsPneumatic::rows()
{
    Screen screen;
    QCOMPARE(screen.view.leftLabels[0]->text(), QStringLiteral("Pneumatic selftest"));
    QCOMPARE(screen.view.leftLabels[1]->text(),
             QStringLiteral("Test bleed time of mixing chamber"));
    QCOMPARE(screen.right(0), QStringLiteral("start"));
    QCOMPARE(screen.right(1), QStringLiteral("start"));
    QCOMPARE(screen.right(2), QStringLiteral("BACK"));
    // The shell is not shown, so isVisible() would be false for any label; isHidden() still tells
    // the label's own state.
    QVERIFY(screen.view.leftLabels[2]->isHidden());
    QVERIFY(screen.view.rightLabels[3]->isHidden());
    QCOMPARE(screen.page.getCursorRow(), 2);
    QCOMPARE(screen.view.rightLabels[2]->style(), 1);
    QCOMPARE(screen.page.getTestRunning(), 0);
}

void TestPageTestsPneumatic::resultText_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("passed") << 0 << "PASSED";
    // Has to be recognised as a whole value: -20 is 0xFFFFFFEC, whose upper half is -1 and would
    // read as ERROR 1.
    QTest::newRow("aborted") << -20 << "aborted";
    // The error number stands negated in the upper half.
    QTest::newRow("error 5") << int(0xFFFB0002u) << "ERROR 5";
    // -1 is 0xFFFFFFFF, so the upper half is -1, negated to 1.
    QTest::newRow("no controller") << -1 << "ERROR 1";
    QTest::newRow("upper half clear") << 7 << "ERROR 0";
    // The upper half is -32768; its negation does not fit 16 bits, so the sum needs a wider type.
    QTest::newRow("largest error") << int(0x80000000u) << "ERROR 32768";
}

void TestPageTestsPneumatic::resultText()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(CPageTestsPneumatic::selfTestResultText(result), text);
}

void TestPageTestsPneumatic::selfTest_data()
{
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QString>("text");
    // A board restarted into the self test reports its service mode with result 0.
    QTest::newRow("passed") << QList<int>() << "PASSED";
    QTest::newRow("aborted") << QList<int> {-20} << "aborted";
    QTest::newRow("error") << QList<int> {int(0xFFFB0002u)} << "ERROR 5";
}

void TestPageTestsPneumatic::selfTest()
{
    QFETCH(QList<int>, reports);
    QFETCH(QString, text);
    startBoard();
    // With SERVICE_RUNNING the run ends by itself, unlike the SELF_TEST report in
    // enterStopsTheSelfTest.
    for (int report : reports)
        board->queueServiceReport(SensorService::SERVICE_RUNNING, report);
    Screen screen;
    QStringList during;
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        // Only the first sleep is recorded, while the test is still under way.
        if (during.isEmpty()) {
            during << screen.right(0) << QString::number(screen.page.getTestRunning())
                   << (screen.view.hintLabel->isHidden() ? "hidden" : "shown");
        }
    });

    screen.moveTo(0);
    // Returns once the run is over; PAGE_ID means the page stays open.
    QCOMPARE(screen.key(Qt::Key_N), PAGE_ID);
    QCOMPARE(during, (QStringList {"Press to stop", "2", "shown"}));
    QCOMPARE(screen.right(0), text);
    QCOMPARE(board->commands().first(), quint8(0x5B));
    // Entry 0 comes from startBoard, entry 1 from the page's restart. mid() yields an empty list
    // if there was no restart, so the comparison fails instead of reading out of range.
    QCOMPARE(device->io.createdSensorStates.mid(1, 1), QList<int> {1});
    QVERIFY(screen.view.hintLabel->isHidden());
    QCOMPARE(screen.page.getTestRunning(), 0);
    QCOMPARE(CXCUtils::busyFlag, 0);
    // Keys come back after the guard.
    QVERIFY(!screen.page.areKeyEventsEnabled());
    screen.settle();
    screen.key(Qt::Key_Down);
    QCOMPARE(screen.page.getCursorRow(), 1);
}

void TestPageTestsPneumatic::selfTestOnTheDesktop()
{
    // Nothing answers and the boot loader's line does not open.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
    Screen screen;
    screen.moveTo(0);
    screen.key(Qt::Key_Return);
    QCOMPARE(screen.right(0), QStringLiteral("ERROR 1"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"Could not open com port.\""), 3), 1);
    // The hint shows the result negated, -1 as 1, and keeps its text after it is hidden.
    QCOMPARE(screen.view.hintLabel->text(), QStringLiteral("XC state is 1"));
    QVERIFY(screen.view.hintLabel->isHidden());
}

// Through the shell: the Enter that arrives while the self test processes events stops it,
// and the row shows the result that the controller reported last.
void TestPageTestsPneumatic::enterStopsTheSelfTest()
{
    board = std::make_unique<XcResponder>();
    board->serveServiceMode(device->io);
    CServiceMode shell(nullptr, StartOptions());
    QVERIFY(board->cycle());
    // Set directly, so the key path below needs no unlocking step.
    shell.operatorUnlocked = true;
    shell.serviceUnlocked = true;
    // Two menu levels, each opened by two Ups and Enter; the page check below fails if the menu
    // rows move.
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_N);
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_N);
    QCOMPARE(shell.getCurrentPage(), PAGE_ID);
    auto *page = static_cast<CPageTestsPneumatic *>(shell.page(PAGE_ID));
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Up);
    QCOMPARE(page->getCursorRow(), 0);

    // A self test that never ends by itself.
    board->queueServiceReport(SensorService::SELF_TEST, int(0xFFFD0001u));
    int waits = 0;
    QString hint;
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        // Other sleep lengths, such as those of the restart, are not counted.
        if (ms == 100 && ++waits == 3) {
            hint = shell.view()->hintLabel->text();
            // Up and Down are dropped while it runs; Enter stops it.
            QTimer::singleShot(0, &shell, [&shell] {
                click(&shell, Qt::Key_Down);
                click(&shell, Qt::Key_N);
            });
        }
    });
    click(&shell, Qt::Key_N);

    // No further 100 ms wait followed the Enter.
    QCOMPARE(waits, 3);
    QCOMPARE(hint, QStringLiteral("XC state is 196607"));
    QCOMPARE(shell.view()->rightLabels[0]->text(), QStringLiteral("ERROR 3"));
    // Not in its service mode when stopped: back to idle by the follow-up command.
    QCOMPARE(board->commands(), (QList<quint8> {0x5B, 0x34}));
    QCOMPARE(shell.getCurrentPage(), PAGE_ID);
    QCOMPARE(page->getCursorRow(), 0);
    QVERIFY(page->isEditMode());
    QCOMPARE(CXCUtils::busyFlag, 0);
}

void TestPageTestsPneumatic::bleedTimeProgress()
{
    startBoard();
    // Non-negative reports carry the cycle in the lower half and the milliseconds in the upper: 1
    // | 500 << 16 is cycle 1 with 500 ms. The negative one is -6, shown negated as state 6. The
    // 500 ms of cycle 1 stay out of the maximum, which is 300 from cycle 4 and is kept when cycle
    // 5 brings 250.
    const int reports[] = {int(0xFFFFFFFAu), 1 | 500 << 16, 4 | 300 << 16, 5 | 250 << 16};
    for (int report : reports) {
        board->queueServiceReport(SensorService::BLEED_TIME_TEST, report);
        board->queueServiceReport(SensorService::BLEED_TIME_TEST, report);
    }
    Screen screen;
    QStringList texts;
    QString rowWhileRunning;
    int waits = 0;
    CXCUtils::setSleepHandler([&](int ms) {
        // The first sleep is the restart's, before the first pass.
        if (texts.isEmpty()) {
            texts.append(screen.view.hintLabel->text());
            rowWhileRunning = screen.right(1);
        }
        board->runFor(ms);
        if (ms != 20)
            return;
        // Read before the page handles the next report, so the text belongs to the report taken
        // before this sleep.
        texts.append(screen.view.hintLabel->text());
        if (++waits == 5)
            screen.key(Qt::Key_N);
    });
    screen.moveTo(1);
    QCOMPARE(screen.key(Qt::Key_N), PAGE_ID);

    QCOMPARE(rowWhileRunning, QStringLiteral("Press to stop"));
    QCOMPARE(texts,
             (QStringList {"Initializing",
                           // What the new interface holds before the board's first report.
                           "Initializing (XC state is 1, error 0) ...",
                           "Initializing (XC state is 6, error 0) ...",
                           "Bleed time of mixing chamber (cycle 1): 500ms max: 0ms",
                           "Bleed time of mixing chamber (cycle 4): 300ms max: 300ms",
                           "Bleed time of mixing chamber (cycle 5): 250ms max: 300ms"}));
    QCOMPARE(waits, 5);
    QCOMPARE(screen.right(1), QStringLiteral("start"));
    QVERIFY(screen.view.hintLabel->isHidden());
    QCOMPARE(screen.page.getTestRunning(), 0);
    QCOMPARE(CXCUtils::busyFlag, 0);
}

void TestPageTestsPneumatic::backReturnsToTheMenu()
{
    Screen screen;
    // The cursor starts on BACK, so Enter returns page 8, and leaving puts the cursor on row 0.
    QCOMPARE(screen.key(Qt::Key_N), 8);
    QCOMPARE(screen.page.getCursorRow(), 0);
    // While keys are guarded, Enter does nothing.
    Screen guarded;
    guarded.page.startKeyRepeat(false);
    QCOMPARE(guarded.key(Qt::Key_N), PAGE_ID);
}

// The moc include after this is needed because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing at link time.
CORVANA_TEST_MAIN(TestPageTestsPneumatic)

#include "tst_cpagetestspneumatic.moc"
