/*
 * Exercises the service mode pages, from the bare page through the standard page to the plain one,
 * by calling them directly and reading back the labels of the shared view. A test builds a shell
 * widget, a view and a page, puts the page into a chosen state, calls one or a few methods and
 * compares cursor, label texts, styles and returned page ids. The two valve setpoints are static
 * and outlive a page, so they are zeroed before each test. Timers are stopped or fired by hand
 * where possible, which keeps the tests independent of real time. One test also runs the valve
 * path down to the bytes that the simulated controller board receives.
 */
#include "control/link/sensorinterface.h"
#include "control/link/xctestdata.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cplainpage.h"
#include "servicemode/cstandardpage.h"
#include "servicemode/valvehandler.h"
#include "support/testiomanager.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

namespace {

// A standard page whose rows and valve control a test can reach.
class Page : public CStandardPage
{
public:
    using CStandardPage::CStandardPage;
    // Sets the counts alone. No label is shown, hidden or restyled here, so a test that looks at
    // visibility must call showRows() afterwards.
    void setRows(int left, int right)
    {
        leftRowCount = left;
        rightRowCount = right;
    }
    // Writes the row without touching a highlight. Tests that compare styles after a move have to
    // mark the start row themselves.
    void setCursor(int row) { cursorRow = row; }
    void stepValve(t_Valves valve, int direction) { controlValve(valve, direction); }
    QTimer &repeatTimer() { return valveRepeatTimer; }
    QTimer &guardTimer() { return keyEventKillTimer; }
};

// The shell stand-in: the shared view and one page on it.
struct Screen
{
    // Page id 2 is the default, which the header shows as "Page 3". The members are built in the
    // order of their declaration: the view needs the shell, and the page needs both. They are
    // destroyed in reverse, so the shell goes last; reordering them would hand out pointers to
    // objects not yet built.
    explicit Screen(int id = 2)
        : view(&shell)
        , page(&shell, id, &view)
    {
    }
    QWidget shell;
    CStandardView view;
    Page page;
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the matching _data slot. As the class sits in a source file, its Q_OBJECT code comes in through
// the moc include at the end.
class TestStandardPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void atomPageDefaults_data();
    void atomPageDefaults();
    void moveSelection_data();
    void moveSelection();
    void withoutRowsKeysChangeNothing();
    void softkeyLegend_data();
    void softkeyLegend();
    void valveLegendBit();
    void quickValveStepsAreCoarse();
    void valveSetpointStaysWithinLimits_data();
    void valveSetpointStaysWithinLimits();
    void invalidValveIsLogged();
    void valvesGoThroughTheController();
    void pageNumber();
    void editModeRoundTrip();
    void leaveActionPutsTheHintBack();
    void keyGuard();
    void keysDroppedWhileAGuardWasPending();
    void highlightStyles();
    void backRowOfTopLevelPages_data();
    void backRowOfTopLevelPages();
    void showRowsShowsTheCountedRows();
    void plainPageShowsItsTitle_data();
    void plainPageShowsItsTitle();
    void plainPageBackRow_data();
    void plainPageBackRow();
};

// Qt Test calls this before each test function and again before each data row, so a setpoint left
// by one row cannot shift the start value of the next.
void TestStandardPage::init()
{
    CStandardPage::bypassCurrent = 0;
    CStandardPage::injectorCurrent = 0;
}

void TestStandardPage::atomPageDefaults_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("interval");
    QTest::newRow("password") << 0 << -1;
    QTest::newRow("battery") << 7 << 2000;
    QTest::newRow("module tests") << 8 << -1;
    QTest::newRow("display test") << 12 << 2000;
    QTest::newRow("flow sensors") << 14 << -1;
    QTest::newRow("CO2 sensor") << 15 << 2000;
    QTest::newRow("preset") << 28 << -1;
}

void TestStandardPage::atomPageDefaults()
{
    QFETCH(int, id);
    QFETCH(int, interval);
    QWidget shell;
    CAtomPage page(&shell, id);
    QCOMPARE(page.getPageId(), id);
    QVERIFY(page.isHidden());
    QCOMPARE(page.size(), QSize(800, 480));
    QCOMPARE(page.getUpdateInterval(), interval);
    QVERIFY(!page.isBackSelected());
    // The return value is the id of the page to go to, so getting its own id back means that the
    // key had no effect.
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), id);
    page.enterAction();
    QVERIFY(!page.isHidden());
    QVERIFY(!page.isEditMode());
    QVERIFY(page.enterEditMode());
    QVERIFY(page.isEditMode());
    page.leaveEditMode();
    QVERIFY(!page.isEditMode());
    page.leaveAction();
    QVERIFY(page.isHidden());
}

void TestStandardPage::moveSelection_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    const QByteArray none;
    QTest::newRow("down") << 5 << none << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("up") << 5 << none << 3 << int(Qt::Key_Up) << 2;
    QTest::newRow("down wraps") << 5 << none << 4 << int(Qt::Key_Down) << 0;
    QTest::newRow("up wraps") << 5 << none << 0 << int(Qt::Key_Up) << 4;
    QTest::newRow("other key") << 5 << none << 2 << int(Qt::Key_N) << 2;
    QTest::newRow("one row") << 1 << none << 0 << int(Qt::Key_Down) << 0;
    // The length is passed because the mask holds zero bytes; without it the array would end after
    // the first byte. Rows 0, 3 and 4 can be selected: down from 0 skips 1 and 2 and lands on 3,
    // and up from 3 lands on 0.
    const QByteArray holes("\1\0\0\1\1", 5);
    QTest::newRow("mask down over disabled") << 5 << holes << 0 << int(Qt::Key_Down) << 3;
    QTest::newRow("mask up over disabled") << 5 << holes << 3 << int(Qt::Key_Up) << 0;
    // Rows 3 and 4 are disabled, so down from 2 runs past the end and wraps to 0.
    QTest::newRow("mask down wraps over disabled")
        << 5 << QByteArray("\1\1\1\0\0", 5) << 2 << int(Qt::Key_Down) << 0;
    // With no selectable row the search has to end by itself and leave the cursor at 1. A loop
    // that waited for an enabled row would hang here.
    QTest::newRow("mask all disabled stops after its length")
        << 3 << QByteArray("\0\0\0", 3) << 1 << int(Qt::Key_Down) << 1;
}

void TestStandardPage::moveSelection()
{
    QFETCH(int, rows);
    QFETCH(QByteArray, mask);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    Screen screen;
    screen.page.setRows(0, rows);
    screen.page.setCursor(start);
    // Marks the start row so that the move has something to take away. The loop below expects the
    // selected style on the target row and the normal style on the others, including the start row
    // if the cursor left it.
    screen.page.setItemHighlight(start, CLabel::STYLE_SELECTED);
    // An empty mask is passed as a null pointer with length 0, which stands for a page without
    // disabled rows.
    screen.page.moveSelection(key, mask.isEmpty() ? nullptr : mask.constData(), int(mask.size()));
    QCOMPARE(screen.page.getCursorRow(), expected);
    for (int row = 0; row < rows; ++row) {
        QCOMPARE(screen.view.rightLabels[row]->style(),
                 row == expected ? int(CLabel::STYLE_SELECTED) : int(CLabel::STYLE_NORMAL));
    }
}

void TestStandardPage::withoutRowsKeysChangeNothing()
{
    // No row count is set here. The passed mark on row 0 would be lost if a key press restyled the
    // row even though the cursor cannot move.
    Screen screen;
    screen.page.setItemHighlight(0, CLabel::STYLE_PASSED);
    for (int key : {int(Qt::Key_Up), int(Qt::Key_Down)})
        screen.page.moveSelection(key);
    QCOMPARE(screen.page.getCursorRow(), 0);
    QCOMPARE(screen.view.rightLabels[0]->style(), int(CLabel::STYLE_PASSED));
}

void TestStandardPage::softkeyLegend_data()
{
    // Bit 1 stands for UP, 2 for DOWN and 4 for ENTER, so 5 gives UP and ENTER. The encoder text
    // is joined from "UP ", " ENTER " and " DOWN", which explains the double spaces, the trailing
    // space for 5 and the leading space for 2.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("up"); // beside SK0
    QTest::addColumn<QString>("down"); // beside SK1
    QTest::addColumn<QString>("enter"); // beside SK2
    QTest::addColumn<QString>("encoder"); // above encoder 4
    QTest::newRow("usual") << 7 << "UP"
                           << "DOWN"
                           << "ENTER"
                           << "UP  ENTER  DOWN";
    QTest::newRow("up and enter") << 5 << "UP"
                                  << ""
                                  << "ENTER"
                                  << "UP  ENTER ";
    QTest::newRow("up and down") << 3 << "UP"
                                 << "DOWN"
                                 << ""
                                 << "UP  DOWN";
    QTest::newRow("down") << 2 << ""
                          << "DOWN"
                          << ""
                          << " DOWN";
    QTest::newRow("none") << 0 << ""
                          << ""
                          << ""
                          << "";
    // 16 + 7 is 23; the low three bits are the same as in the usual case, and so is the result.
    QTest::newRow("bit 16 has no effect") << 16 + 7 << "UP"
                                          << "DOWN"
                                          << "ENTER"
                                          << "UP  ENTER  DOWN";
}

void TestStandardPage::softkeyLegend()
{
    QFETCH(int, flags);
    QFETCH(QString, up);
    QFETCH(QString, down);
    QFETCH(QString, enter);
    QFETCH(QString, encoder);

    Screen screen;
    // Start from the opposite so that every label must be written.
    screen.page.setSoftkeyLegend(~flags & 7);
    screen.page.setSoftkeyLegend(flags);
    // The labels are numbered against the softkeys: 10 is beside SK0, 9 beside SK1 and 8 beside
    // SK2. Index 7 is the combined encoder text.
    const std::pair<int, QString> expected[] = {{10, up}, {9, down}, {8, enter}, {7, encoder}};
    for (const auto &[index, text] : expected) {
        CLabel *label = screen.view.softkeyLabels[index];
        QCOMPARE(label->text(), text);
        // A label with text carries style 1, and an emptied one must drop back to 0 so that no
        // coloured blank stays behind.
        QCOMPARE(label->style(), text.isEmpty() ? 0 : 1);
    }
    // Labels 3 and 4 belong to the valve bit, 8, which none of the data rows sets.
    QVERIFY(screen.view.softkeyLabels[3]->text().isEmpty());
    QVERIFY(screen.view.softkeyLabels[4]->text().isEmpty());
}

void TestStandardPage::valveLegendBit()
{
    Screen screen;
    CStandardPage::bypassCurrent = 120;
    CStandardPage::injectorCurrent = 45;
    // 15 is the usual 7 plus the valve bit 8. That bit adds the two setpoints in labels 3 and 4
    // and the measured currents in label 5.
    screen.page.setSoftkeyLegend(15);
    QCOMPARE(screen.view.softkeyLabels[3]->text(), QStringLiteral("Bypass Valve:\n120 mA"));
    QCOMPARE(screen.view.softkeyLabels[4]->text(), QStringLiteral("Injector Valve:\n45 mA"));
    QCOMPARE(screen.view.softkeyLabels[3]->style(), 1);
    QCOMPARE(screen.view.softkeyLabels[4]->style(), 1);
    QCOMPARE(screen.view.softkeyLabels[5]->style(), 0);
    // No controller in its service mode: the currents read -1.
    QCOMPARE(screen.view.softkeyLabels[5]->text(),
             QStringLiteral("Bypass:\t-1.0 mA\nInjector:\t-1.0 mA"));
    // Writing the legends leaves both setpoints as they were.
    QCOMPARE(CStandardPage::bypassCurrent, 120);
    QCOMPARE(CStandardPage::injectorCurrent, 45);

    // Without bit 8 the valve labels must be emptied and lose their style, otherwise setpoints
    // would stay on a page that has no valve control.
    screen.page.setSoftkeyLegend(7);
    QVERIFY(screen.view.softkeyLabels[3]->text().isEmpty());
    QVERIFY(screen.view.softkeyLabels[4]->text().isEmpty());
    QCOMPARE(screen.view.softkeyLabels[3]->style(), 0);
    QCOMPARE(screen.view.softkeyLabels[4]->style(), 0);
}

// Direction 0 steps up and 1 steps down. A step is 1 mA while the repeat timer is idle and 10 mA
// while it runs, and the step itself starts the timer, so 0 goes to 1 and then to 11.
void TestStandardPage::quickValveStepsAreCoarse()
{
    Screen screen;
    QTimer &timer = screen.page.repeatTimer();
    QVERIFY(timer.isSingleShot());

    screen.page.stepValve(CStandardPage::BYPASS_VALVE, 0);
    QCOMPARE(CStandardPage::bypassCurrent, 1);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 20);
    // The next step within 20 ms is coarse.
    screen.page.stepValve(CStandardPage::BYPASS_VALVE, 0);
    QCOMPARE(CStandardPage::bypassCurrent, 11);
    // A step after the window has passed is fine again.
    timer.stop();
    screen.page.stepValve(CStandardPage::BYPASS_VALVE, 0);
    QCOMPARE(CStandardPage::bypassCurrent, 12);
    timer.stop();
    // The first step is fine and gives 1. The second finds the timer running and goes down by 10,
    // and -9 is raised to 0. The bypass setpoint keeps its 12.
    screen.page.stepValve(CStandardPage::INJECTOR_VALVE, 0);
    screen.page.stepValve(CStandardPage::INJECTOR_VALVE, 1);
    QCOMPARE(CStandardPage::injectorCurrent, 0);
    QCOMPARE(CStandardPage::bypassCurrent, 12);
    // The texts come from the steps themselves; the softkey legend was not set in this test.
    QCOMPARE(screen.view.softkeyLabels[3]->text(), QStringLiteral("Bypass Valve:\n12 mA"));
    QCOMPARE(screen.view.softkeyLabels[4]->text(), QStringLiteral("Injector Valve:\n0 mA"));
}

void TestStandardPage::valveSetpointStaysWithinLimits_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("quick");
    QTest::addColumn<int>("expected");
    QTest::newRow("fine down") << 500 << 1 << false << 499;
    QTest::newRow("coarse down") << 500 << 1 << true << 490;
    QTest::newRow("coarse down below 0") << 5 << 1 << true << 0;
    QTest::newRow("fine down at 0") << 0 << 1 << false << 0;
    QTest::newRow("coarse up above 1000") << 995 << 0 << true << 1000;
    QTest::newRow("fine up at 1000") << 1000 << 0 << false << 1000;
    // Direction -1 closes the valve in one go, whatever the step size: 730 becomes 0, not 720.
    QTest::newRow("to zero") << 730 << -1 << true << 0;
    QTest::newRow("other direction keeps it") << 730 << 7 << true << 730;
    // Direction 5 changes nothing by itself, yet 1200 ends at 1000. The limit is applied on every
    // call, not just after a step.
    QTest::newRow("stored above the limit is clamped") << 1200 << 5 << false << 1000;
}

void TestStandardPage::valveSetpointStaysWithinLimits()
{
    QFETCH(int, start);
    QFETCH(int, direction);
    QFETCH(bool, quick);
    QFETCH(int, expected);

    Screen screen;
    CStandardPage::injectorCurrent = start;
    // A running timer stands for an earlier step. No events are processed before the step below,
    // so the timer still counts as active even if the 20 ms have passed.
    if (quick)
        screen.page.repeatTimer().start(20);
    screen.page.stepValve(CStandardPage::INJECTOR_VALVE, direction);
    QCOMPARE(CStandardPage::injectorCurrent, expected);
    // Stepping one valve must not reach the setpoint of the other, which init() left at 0.
    QCOMPARE(CStandardPage::bypassCurrent, 0);
}

void TestStandardPage::invalidValveIsLogged()
{
    TestIoManager io;
    Screen screen;
    CStandardPage::bypassCurrent = 7;
    // The cast makes a valve number outside the known ones. The call must log it once and leave
    // both setpoints and the legend alone; the 7 would show a wrong write to the bypass.
    screen.page.stepValve(CStandardPage::t_Valves(4), 0);
    QCOMPARE(io.countLines(QStringLiteral("\"invalid valve 4 specified\""), 3), 1);
    QCOMPARE(CStandardPage::bypassCurrent, 7);
    QCOMPARE(CStandardPage::injectorCurrent, 0);
    QVERIFY(screen.view.softkeyLabels[3]->text().isEmpty());
}

void TestStandardPage::valvesGoThroughTheController()
{
    TestIoManager io;
    // Setpoints of the tests before are taken as sent, so only this test's changes go out.
    ValveHandler::instance()->execSetValves();
    XcResponder board;
    // The order matters: the board has to answer in service mode before the sensors are created,
    // and the test data must be queued before the cycle that delivers it.
    board.serveServiceMode(io);
    io.createSensors(SensorService::SERVICE_IDLE);
    XcTestData measured;
    // The words count tenths of a milliampere: 125 is shown as 12.5 mA and 30 as 3.0 mA.
    measured.setWord(XcTestData::BYPASS_CURRENT, 125);
    measured.setWord(XcTestData::INJECTOR_CURRENT, 30);
    board.queueTestData(measured);
    QVERIFY(board.cycle());

    Screen screen;
    screen.page.stepValve(CStandardPage::BYPASS_VALVE, 0);
    screen.page.stepValve(CStandardPage::BYPASS_VALVE, 0);
    ValveHandler *valves = ValveHandler::instance();
    // The two steps give 1 and then 11 mA, and the handler holds that in tenths, hence 110. It
    // takes the target at once but holds the command back, so the board has seen nothing yet.
    QCOMPARE(valves->target(0), 110);
    QVERIFY(board.commands().isEmpty());

    // The legend with the valve bit shows the currents the controller measures.
    screen.page.setSoftkeyLegend(15);
    QCOMPARE(screen.view.softkeyLabels[5]->text(),
             QStringLiteral("Bypass:\t12.5 mA\nInjector:\t3.0 mA"));

    // Sent once the steps have stood still: 11 mA in the upper half of the argument.
    auto *delay = valves->findChild<QTimer *>(QStringLiteral("valveDelayTimer"));
    // The timer is private to the handler and is found by its object name, so renaming it there
    // breaks this test.
    QVERIFY(delay && delay->isActive());
    // Stopping the timer first keeps it from firing a second time. The signal is then raised by
    // name, which spares the test the real delay.
    delay->stop();
    QVERIFY(QMetaObject::invokeMethod(delay, "timeout"));
    // 0x6E is 110, the bypass target in tenths of a milliampere. The last two bytes are the
    // injector target, still 0.
    QCOMPARE(board.commandBytes(), QList<QByteArray> {QByteArray("\x02\x00\x6E\x00\x00", 5)});
    io.deleteSensors();
}

void TestStandardPage::pageNumber()
{
    // Ids count from 0 and the header counts from 1, so id 8 reads "Page 9". The "Scroll:" prefix
    // and style 1 go together and mark that the encoder turns pages.
    Screen screen(8);
    CLabel *number = screen.view.headerLabels[1];
    screen.page.showPageNumber(true);
    QCOMPARE(number->text(), QStringLiteral("Scroll:   Page 9"));
    QCOMPARE(number->style(), 1);
    screen.page.showPageNumber(false);
    QCOMPARE(number->text(), QStringLiteral("Page 9"));
    QCOMPARE(number->style(), 0);
}

void TestStandardPage::editModeRoundTrip()
{
    Screen screen;
    screen.page.setRows(2, 4);
    screen.page.setCursor(2);
    screen.page.enterAction();
    QVERIFY(screen.page.enterEditMode());
    QVERIFY(screen.page.isEditMode());
    QVERIFY(screen.page.areKeyEventsEnabled());
    // Entering edit mode marks the cursor row, here row 2 of the right column, and takes the
    // "Scroll:" prefix off the header.
    QCOMPARE(screen.view.rightLabels[2]->style(), 1);
    QCOMPARE(screen.view.headerLabels[1]->text(), QStringLiteral("Page 3"));

    // Leaves traces on purpose: a mark on a row away from the cursor and the three valve legends.
    // Leaving edit mode must clear them, because the next page draws on the same labels.
    screen.page.setItemHighlight(1, CLabel::STYLE_PASSED);
    screen.page.setSoftkeyLegend(15);
    screen.page.leaveEditMode();
    QVERIFY(!screen.page.isEditMode());
    QVERIFY(screen.page.isHidden());
    // The cursor returns to the first row, so the page does not reopen on row 2.
    QCOMPARE(screen.page.getCursorRow(), 0);
    for (CDoubleLabel *row : screen.view.rightLabels)
        QCOMPARE(row->style(), 0);
    for (int legend : {3, 4, 5}) {
        QVERIFY(screen.view.softkeyLabels[legend]->text().isEmpty());
        QCOMPARE(screen.view.softkeyLabels[legend]->style(), 0);
    }
    QCOMPARE(screen.view.headerLabels[1]->text(), QStringLiteral("Scroll:   Page 3"));
}

void TestStandardPage::leaveActionPutsTheHintBack()
{
    Screen screen;
    CLabel *hint = screen.view.hintLabel;
    // Position and height differ from the resting place at y 340 instead of 230 and 60 high
    // instead of 120, so the comparison below proves that the geometry was put back.
    hint->setGeometry(85, 340, 625, 60);
    hint->setText(QStringLiteral("Repeat password"));
    hint->show();
    screen.page.enterAction();
    screen.page.enterEditMode();
    // Called while edit mode is still on. Leaving the page must end that mode too, as well as
    // empty, hide and move back the hint.
    screen.page.leaveAction();
    QCOMPARE(hint->geometry(), QRect(85, 230, 625, 120));
    QVERIFY(hint->text().isEmpty());
    QVERIFY(hint->isHidden());
    QVERIFY(!screen.page.isEditMode());
    QVERIFY(screen.page.isHidden());
}

void TestStandardPage::keyGuard()
{
    Screen screen;
    QVERIFY(!screen.page.areKeyEventsEnabled());
    screen.page.enterEditMode();
    // Switching off works at once, whereas switching on merely starts the guard timer, and keys
    // count again when it expires. Outside edit mode they are off from the start.
    screen.page.startKeyRepeat(false);
    QVERIFY(!screen.page.areKeyEventsEnabled());
    screen.page.startKeyRepeat(true);
    // Keys stay dropped until the guard expires.
    QVERIFY(!screen.page.areKeyEventsEnabled());
    QTimer &guard = screen.page.guardTimer();
    QVERIFY(guard.isActive());
    QVERIFY(guard.isSingleShot());
    QCOMPARE(guard.interval(), 20);
    QVERIFY(QMetaObject::invokeMethod(&guard, "timeout"));
    QVERIFY(screen.page.areKeyEventsEnabled());
}

void TestStandardPage::keysDroppedWhileAGuardWasPending()
{
    // A test started right after the page was shown: the guard of the showing must not let
    // keys in while the test runs.
    Screen screen;
    screen.page.enterEditMode();
    screen.page.startKeyRepeat(true);
    // Switching off must also stop the guard started one line above. Otherwise its timeout would
    // enable the keys again.
    screen.page.startKeyRepeat(false);
    QVERIFY(!screen.page.guardTimer().isActive());
    // Twice the guard time plus 10 ms, with events being processed, is long enough for a guard
    // that was left running to fire.
    QTest::qWait(2 * CStandardPage::KEY_GUARD_MS + 10);
    QVERIFY(!screen.page.areKeyEventsEnabled());
}

void TestStandardPage::highlightStyles()
{
    Screen screen;
    // Pairs of requested and resulting style. Styles 1 and 2 are taken as they are; 0 and the
    // other values, negative ones included, end as 0.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}, {5, 0}, {-1, 0}};
    for (const auto &[style, shown] : cases) {
        screen.view.rightLabels[4]->setStyle(CLabel::STYLE_HINT);
        screen.page.setItemHighlight(4, style);
        QCOMPARE(screen.view.rightLabels[4]->style(), shown);
    }
    // Rows outside the grid are ignored.
    screen.page.setItemHighlight(12, 1);
    screen.page.setItemHighlight(-1, 1);
}

void TestStandardPage::backRowOfTopLevelPages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("topLevel");
    QTest::addColumn<bool>("back");
    // The tests use four rows, so row 3 is the last one. On a top level page that row is BACK, and
    // row 2 is not.
    for (int id : {0, 1, 2, 3, 5, 6, 8, 9}) {
        QTest::addRow("page %d on BACK", id) << id << 3 << true << true;
        QTest::addRow("page %d above BACK", id) << id << 2 << true << false;
    }
    // On these pages the last row is an ordinary one, so the cursor position alone must not report
    // BACK.
    for (int id : {7, 10, 11, 18, 19, 28})
        QTest::addRow("page %d on its last row", id) << id << 3 << false << false;
}

void TestStandardPage::backRowOfTopLevelPages()
{
    QFETCH(int, id);
    QFETCH(int, cursor);
    QFETCH(bool, topLevel);
    QFETCH(bool, back);
    Screen screen(id);
    screen.page.setRows(0, 4);
    screen.page.setCursor(cursor);
    QCOMPARE(screen.page.isTopLevelPage(), topLevel);
    QCOMPARE(screen.page.isBackSelected(), back);
}

void TestStandardPage::showRowsShowsTheCountedRows()
{
    Screen screen;
    screen.page.setRows(2, 3);
    // Shows one label beyond each count, so that showRows() has to hide labels and not just show
    // the first 2 and 3.
    screen.view.leftLabels[5]->show();
    screen.view.rightLabels[7]->show();
    screen.page.showRows();
    for (CLabel *label : screen.view.softkeyLabels)
        QVERIFY(!label->isHidden());
    for (CLabel *label : screen.view.headerLabels)
        QVERIFY(!label->isHidden());
    for (int i = 0; i < 12; ++i) {
        // isHidden() tells whether the label itself was hidden. isVisible() would be false
        // throughout, as the shell is never shown.
        QCOMPARE(screen.view.leftLabels[i]->isHidden(), i >= 2);
        QCOMPARE(screen.view.rightLabels[i]->isHidden(), i >= 3);
    }
}

void TestStandardPage::plainPageShowsItsTitle_data()
{
    // The id decides which header label takes the title: 0 for the menu page, 1 for the test and
    // preset pages. A back value of -1 means leaving edit mode; other values are the page to
    // return to.
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("header");
    QTest::newRow("menu page") << 6 << -1 << 0;
    QTest::newRow("test page") << 13 << 8 << 1;
    QTest::newRow("preset page") << 20 << 1 << 1;
}

void TestStandardPage::plainPageShowsItsTitle()
{
    QFETCH(int, id);
    QFETCH(int, back);
    QFETCH(int, header);
    QWidget shell;
    CStandardView view(&shell);
    CPlainPage page(&shell, id, &view, QStringLiteral("Some Title"), back);
    // Marks header 1 beforehand. A title written there must reset the style to 0, while a title in
    // header 0 must leave the mark alone.
    view.headerLabels[1]->setStyle(CLabel::STYLE_SELECTED);
    page.enterAction();
    QCOMPARE(view.headerLabels[header]->text(), QStringLiteral("Some Title"));
    QCOMPARE(view.headerLabels[1]->style(), header == 1 ? 0 : 1);
    QCOMPARE(view.rightLabels[0]->text(), QStringLiteral("BACK"));
    QVERIFY(!view.rightLabels[0]->isHidden());
    QVERIFY(view.rightLabels[1]->isHidden());
    QVERIFY(view.leftLabels[0]->isHidden());
    QCOMPARE(view.softkeyLabels[7]->text(), QStringLiteral("UP  ENTER  DOWN"));
}

void TestStandardPage::plainPageBackRow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("back");
    QTest::newRow("menu page leaves edit mode") << 2 << -1;
    QTest::newRow("battery page leaves edit mode") << 7 << -1;
    QTest::newRow("test page returns to the module tests") << 17 << 8;
    QTest::newRow("preset page returns to the modes") << 25 << 1;
}

void TestStandardPage::plainPageBackRow()
{
    QFETCH(int, id);
    QFETCH(int, back);
    QWidget shell;
    CStandardView view(&shell);
    CPlainPage page(&shell, id, &view, QStringLiteral("T"), back);
    page.enterAction();
    // Keys count only in edit mode.
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), id);
    page.enterEditMode();
    // BACK is the page's single row, so moving down keeps the cursor at 0 and the page stays.
    QCOMPARE(page.keyPressEvent(Qt::Key_Down), id);
    QCOMPARE(page.getCursorRow(), 0);
    QCOMPARE(page.keyPressEvent(Qt::Key_F5), id);
    // Key_N confirms just as Return does, so both give the back target. F5 is not a key of the
    // page and returns its own id.
    QCOMPARE(page.keyPressEvent(Qt::Key_N), back);
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), back);
    // With key events switched off, Return is dropped although the page is still in edit mode and
    // the cursor is on BACK.
    page.startKeyRepeat(false);
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), id);
}

CORVANA_TEST_MAIN(TestStandardPage)

#include "tst_cstandardpage.moc"
