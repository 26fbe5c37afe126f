/*
 * Plays key sequences on the serial numbers page and checks the rows, the digit labels, the hint
 * and the numbers in the data pool. A test moves the cursor to a row, opens the digit entry with
 * Key_N, steps and passes digits, and confirms with Return. After that a key guard blocks the row
 * selection until its timer runs out, which settle() brings about at once. Screen translates short
 * strings into these keys, so a data row can hold a complete entry.
 */
#include "datapool/datenpool.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpageserialnums.h"
#include "servicemode/cstandardview.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <memory>

namespace {

// Also the value keyPressEvent() returns while the page stays open.
constexpr int PAGE_ID = 9;
const QString ENTRY_HINT = QStringLiteral(
    "Set new serial number!\nTo keep the old number set everything to 0 and return!");

// Derived to reach the page's key guard timer and its handler, so the tests don't have to wait for
// real time to pass.
class Page : public CPageSerialNums
{
public:
    using CPageSerialNums::CPageSerialNums;
    void settle()
    {
        // Stopped before the handler is called by hand, so the timeout can't arrive a second time
        // later in the test.
        keyEventKillTimer.stop();
        keyEventKillTimerExpired();
    }
};

// The serial numbers page on the shared view, current and in edit mode.
struct Screen
{
    // The shell is not shown, so the tests ask the labels for isHidden(), which tells an explicit
    // hide apart from a parent that isn't visible.
    Screen()
        : view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
        page.enterAction();
        page.enterEditMode();
    }

    int key(int k) { return page.keyPressEvent(k); }
    void press(int k, int times)
    {
        for (int i = 0; i < times; ++i)
            key(k);
    }
    void moveTo(int row)
    {
        // Needs row selection to be active and a row the cursor can reach, since nothing else ends
        // the loop.
        while (page.getCursorRow() != row)
            key(Qt::Key_Down);
    }
    // Keys by letter: digits step encoder 0 up that often, '-' steps it down once,
    // '<' and '>' move the digit cursor, 'e' is Enter.
    void run(const QString &keys)
    {
        // A digit is a number of steps and not a value to set: "9>1<1e" brings position 0 to 9,
        // position 1 to 1, then goes back and steps the 9 on to 0, which gives "01". Other
        // characters are skipped.
        for (QChar c : keys) {
            if (c.isDigit())
                press(Qt::Key_2, c.digitValue());
            else if (c == u'-')
                key(Qt::Key_1);
            else if (c == u'<')
                key(Qt::Key_Up);
            else if (c == u'>')
                key(Qt::Key_Down);
            else if (c == u'e')
                key(Qt::Key_Return);
        }
    }
    // Types the number's digits from the left and confirms it.
    void enterNumber(const QString &digits)
    {
        // Expects a freshly opened entry, where each position starts at 0, so stepping up by the
        // digit's value produces the digit. The cursor moves before each digit except the first.
        for (int i = 0; i < digits.size(); ++i) {
            if (i > 0)
                key(Qt::Key_Down);
            press(Qt::Key_2, digits.at(i).digitValue());
        }
        key(Qt::Key_Return);
    }
    QString right(int row) const { return view.rightLabels[row]->text(); }

    // Declared in the order of dependence: view needs the shell, page needs both, and destruction
    // runs the other way round.
    QWidget shell;
    CStandardView view;
    Page page;
};

} // namespace

class TestPageSerialNums : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void digitLabelsStandAtTheirPlaces_data();
    void digitLabelsStandAtTheirPlaces();
    void entryStart();
    void digitEntry_data();
    void digitEntry();
    void digitKeysAndCursor();
    void tooLargeNumberIsRefused_data();
    void tooLargeNumberIsRefused();
    void leaveEditModeHidesTheDigits();

private:
    std::unique_ptr<TestDevice> device;
};

void TestPageSerialNums::init()
{
    device = std::make_unique<TestDevice>();
    // A different number for each entry, so a row that reads or writes the wrong one is noticed.
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        device->datenpool->serialNumbers[i] = 1000 + i;
}

void TestPageSerialNums::cleanup()
{
    device.reset();
}

void TestPageSerialNums::rows()
{
    Screen screen;
    QCOMPARE(screen.view.headerLabels[0]->text(), QStringLiteral("Serial Numbers"));
    const QStringList names = {"Corvana Transport", "Mainboard",  "Powerboard", "Display Adapter",
                               "SyTaven Sensor",    "Qt license", "Pneumatic"};
    for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
        // Seven rows have a name. The eighth has a right label only, for BACK, and the rows after
        // it are hidden on both sides.
        QCOMPARE(screen.view.leftLabels[i]->isHidden(), i >= 7);
        QCOMPARE(screen.view.rightLabels[i]->isHidden(), i >= 8);
        if (i < 7) {
            QCOMPARE(screen.view.leftLabels[i]->text(), names[i]);
            QCOMPARE(screen.right(i), QString::number(1000 + i));
        }
    }
    QCOMPARE(screen.right(7), QStringLiteral("BACK"));
    QCOMPARE(screen.view.hintLabel->geometry(), QRect(85, 370, 625, 60));
    QVERIFY(screen.view.hintLabel->isHidden());
    // BACK leaves edit mode.
    screen.moveTo(7);
    QCOMPARE(screen.key(Qt::Key_N), -1);
}

void TestPageSerialNums::digitLabelsStandAtTheirPlaces_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("y");
    // The y values follow 55 + 35 * row: 55, 125 for row 2 and 265 for row 6.
    QTest::newRow("first row") << 0 << 55;
    QTest::newRow("third row") << 2 << 125;
    // 35 pixels a row, while the rows stand 33 apart: row 6 is at 253.
    QTest::newRow("last row") << 6 << 265;
}

void TestPageSerialNums::digitLabelsStandAtTheirPlaces()
{
    QFETCH(int, row);
    QFETCH(int, y);
    Screen screen;
    screen.moveTo(row);
    screen.key(Qt::Key_N);
    for (int i = 0; i < CPageSerialNums::DIGIT_COUNT; ++i) {
        CLabel *label = screen.page.digitLabel(i);
        QCOMPARE(label->parentWidget(), &screen.view);
        // Digits are 15 wide and stand 17 apart, so the tenth begins at 506 + 17 * 9 = 659.
        QCOMPARE(label->geometry(), QRect(506 + 17 * i, y, 15, 30));
        QVERIFY(!label->isHidden());
    }
}

void TestPageSerialNums::entryStart()
{
    Screen screen;
    for (int i = 0; i < CPageSerialNums::DIGIT_COUNT; ++i)
        QVERIFY(screen.page.digitLabel(i)->isHidden());
    screen.moveTo(3);
    QCOMPARE(screen.key(Qt::Key_N), PAGE_ID);
    // Blocks the row selection while the entry still takes its keys, as the "5e" further down
    // shows.
    QVERIFY(!screen.page.areKeyEventsEnabled());
    // The row's own text is blanked, since the digit labels take over the display during entry.
    QCOMPARE(screen.right(3), QString());
    QCOMPARE(screen.view.rightLabels[3]->style(), int(CLabel::STYLE_SELECTED));
    QCOMPARE(screen.page.digitLabel(0)->text(), QStringLiteral("0"));
    QCOMPARE(screen.page.digitLabel(0)->style(), int(CLabel::STYLE_PASSED));
    // Positions the cursor hasn't reached are empty and not 0; the text of a finished entry ends
    // at the furthest position reached.
    for (int i = 1; i < CPageSerialNums::DIGIT_COUNT; ++i) {
        QCOMPARE(screen.page.digitLabel(i)->text(), QString());
        QCOMPARE(screen.page.digitLabel(i)->style(), int(CLabel::STYLE_SELECTED));
    }
    CLabel *legend = screen.view.softkeyLabels[3];
    QCOMPARE(legend->text(), QStringLiteral("Change Digit"));
    QCOMPARE(legend->style(), int(CLabel::STYLE_SELECTED));
    QCOMPARE(screen.view.hintLabel->text(), ENTRY_HINT);
    QVERIFY(!screen.view.hintLabel->isHidden());

    screen.run("5e");
    QCOMPARE(screen.right(3), QStringLiteral("5"));
    for (int i = 0; i < CPageSerialNums::DIGIT_COUNT; ++i)
        QVERIFY(screen.page.digitLabel(i)->isHidden());
    QCOMPARE(legend->text(), QString());
    QCOMPARE(legend->style(), int(CLabel::STYLE_NORMAL));
    QVERIFY(screen.view.hintLabel->isHidden());
    // Row selection again once the key guard has run out.
    screen.key(Qt::Key_Down);
    // The Down just sent was swallowed by the key guard, so the cursor is still on the edited row.
    QCOMPARE(screen.page.getCursorRow(), 3);
    screen.page.settle();
    screen.key(Qt::Key_Down);
    QCOMPARE(screen.page.getCursorRow(), 4);
}

// "text" is what the row shows after Enter and "number" what the pool holds. They differ in
// leading zeros: "0012" in the row is stored as 12.
void TestPageSerialNums::digitEntry_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("1, 2, 3") << 0 << "1>2>3e"
                             << "123" << 123;
    QTest::newRow("only zeros keep the old number") << 1 << ">>>e"
                                                    << "1001" << 1001;
    QTest::newRow("the first zero alone keeps it") << 2 << "e"
                                                   << "1002" << 1002;
    // The cursor passes positions 1 and 2 and returns to 1 before Enter. The number still has
    // three digits, since going back doesn't shorten it.
    QTest::newRow("passed positions hold 0") << 3 << "4>><e"
                                             << "400" << 400;
    QTest::newRow("leading zeros stay in the row") << 4 << ">>1>2e"
                                                   << "0012" << 12;
    QTest::newRow("minus from 0 gives 9") << 5 << "-e"
                                          << "9" << 9;
    QTest::newRow("plus from 9 gives 0") << 6 << "9>1<1e"
                                         << "01" << 1;
    QTest::newRow("largest number") << 0 << "2>1>4>7>4>8>3>6>4>7e"
                                    << "2147483647" << 2147483647;
    QTest::newRow("the cursor stops at the left") << 1 << "<<3e"
                                                  << "3" << 3;
    // More steps to the right than the nine that exist, so the 5 lands on the tenth position and
    // the passed ones hold 0.
    QTest::newRow("the cursor stops at the right") << 2 << "1>>>>>>>>>>>>5e"
                                                   << "1000000005" << 1000000005;
}

void TestPageSerialNums::digitEntry()
{
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, number);

    Screen screen;
    screen.moveTo(row);
    screen.key(Qt::Key_N);
    screen.run(keys);
    QCOMPARE(screen.right(row), text);
    QCOMPARE(device->datenpool->serialNumbers[row], number);
    // An entry must change the number of its own row and leave the others at their starting
    // values.
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i) {
        if (i != row)
            QCOMPARE(device->datenpool->serialNumbers[i], 1000 + i);
    }
    QVERIFY(screen.view.hintLabel->isHidden());
}

void TestPageSerialNums::digitKeysAndCursor()
{
    Screen screen;
    screen.key(Qt::Key_N);
    CLabel *first = screen.page.digitLabel(0);
    CLabel *second = screen.page.digitLabel(1);
    screen.run("3");
    QCOMPARE(first->text(), QStringLiteral("3"));
    screen.run(">");
    QCOMPARE(screen.page.getDigitCursor(), 1);
    // A position that has been left takes the style of the unreached ones again but keeps its
    // digit.
    QCOMPARE(first->style(), int(CLabel::STYLE_SELECTED));
    QCOMPARE(second->style(), int(CLabel::STYLE_PASSED));
    QCOMPARE(second->text(), QStringLiteral("0"));
    screen.run("--");
    // Two steps down from 0 go through 9 to 8.
    QCOMPARE(second->text(), QStringLiteral("8"));
    screen.run("<");
    QCOMPARE(screen.page.getDigitCursor(), 0);
    QCOMPARE(first->style(), int(CLabel::STYLE_PASSED));
    QCOMPARE(second->style(), int(CLabel::STYLE_SELECTED));
    QCOMPARE(second->text(), QStringLiteral("8"));
    screen.run("<");
    QCOMPARE(screen.page.getDigitCursor(), 0);
    QCOMPARE(first->style(), int(CLabel::STYLE_PASSED));
    screen.run("e");
    // Confirmed with the cursor on the first digit: the second one still counts, giving 38 and not
    // 3.
    QCOMPARE(device->datenpool->serialNumbers[0], 38);
}

void TestPageSerialNums::tooLargeNumberIsRefused_data()
{
    QTest::addColumn<QString>("digits");
    QTest::newRow("ten nines") << "9999999999";
    // 2147483647 is the largest 32-bit int, so this is the smallest number that must be refused;
    // the ten nines lie far beyond it.
    QTest::newRow("one above the largest") << "2147483648";
}

void TestPageSerialNums::tooLargeNumberIsRefused()
{
    QFETCH(QString, digits);
    Screen screen;
    screen.moveTo(2);
    screen.key(Qt::Key_N);
    screen.enterNumber(digits);
    QCOMPARE(screen.right(2), QStringLiteral("1002"));
    QCOMPARE(device->datenpool->serialNumbers[2], 1002);
    // After an accepted number the hint is hidden; after a refusal it stays and names the limit.
    QVERIFY(!screen.view.hintLabel->isHidden());
    QVERIFY(screen.view.hintLabel->text().contains(QStringLiteral("2147483647")));
    QVERIFY(screen.view.hintLabel->text().contains(QStringLiteral("old number is kept")));
    for (int i = 0; i < CPageSerialNums::DIGIT_COUNT; ++i)
        QVERIFY(screen.page.digitLabel(i)->isHidden());

    // The next entry clears the refusal.
    screen.page.settle();
    // settle() has to come first, because the key guard that follows an entry may swallow this
    // key.
    screen.key(Qt::Key_N);
    QCOMPARE(screen.view.hintLabel->text(), ENTRY_HINT);
    screen.enterNumber("77");
    QCOMPARE(device->datenpool->serialNumbers[2], 77);
    QVERIFY(screen.view.hintLabel->isHidden());
}

void TestPageSerialNums::leaveEditModeHidesTheDigits()
{
    Screen screen;
    screen.key(Qt::Key_N);
    QVERIFY(!screen.page.digitLabel(9)->isHidden());
    // Leaves in the middle of an entry, without Enter, so the page itself has to clear away the
    // digits and the soft key legend.
    screen.page.leaveEditMode();
    for (int i = 0; i < CPageSerialNums::DIGIT_COUNT; ++i)
        QVERIFY(screen.page.digitLabel(i)->isHidden());
    QVERIFY(!screen.page.isEditMode());
    QCOMPARE(screen.view.softkeyLabels[3]->text(), QString());
}

CORVANA_TEST_MAIN(TestPageSerialNums)
#include "tst_cpageserialnums.moc"
