/*
 * Tests AtomCustomMenu by building menus from an XML fixture inside a MenuRig and comparing their
 * layout, cursor, signals, scrolling, painted pixels and log records with expected values. A test
 * makes its own rig, checks that it is valid and then builds menus as children of the rig's
 * screen; key presses go to that screen rather than to a menu. Definition errors and bad indices
 * are observed through the records in rig.io, where the tests tell level 3 messages, which leave
 * hasFailure false, from level 4 failures. The static AtomCustomMenu::activeMenu is shared by the
 * menus and decides which of them gets the keys. Expected geometry is mostly computed from the
 * item heights and widths, so few tests depend on exact font metrics.
 */
#include "datapool/datenpool.h"
#include "display/graphicsutilities.h"
#include "menus/atomcustommenu.h"
#include "support/isolatedfonts.h"
#include "support/menurig.h"
#include "support/testmain.h"

#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <memory>

namespace {

using Set = EinstellParameterSet;

const QString MENU_FIXTURE = QStringLiteral(":/fixtures/menu-fixture.xml");

// The menu has two owners, the returned pointer and the Qt parent. This works as long as the rig
// is declared before the menu: the menu then goes first and takes itself off the screen's child
// list, so the screen does not delete it again.
std::unique_ptr<AtomCustomMenu> build(MenuRig &rig, const QString &name)
{
    return std::make_unique<AtomCustomMenu>(&rig.screen, name);
}

QColor color(int id)
{
    return GraphicsUtilities::getColorByID(id);
}

// Indices of the visible lines below the title.
std::vector<int> visibleLines(const AtomCustomMenu &menu)
{
    std::vector<int> lines;
    for (std::size_t i = 1; i < menu.getItemCount(); ++i) {
        if (menu.getItem(i)->isVisible())
            lines.push_back(int(i));
    }
    return lines;
}

// The line must exist, since the result of getItem is used without a check and getItem gives
// nullptr for an index past the end.
int markOf(const AtomCustomMenu &menu, int line)
{
    return menu.getItem(std::size_t(line))->getScrollMark();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The filter sees events before the widget does. A counter made after the pending paints are
    // processed starts from zero; an earlier one would also count the paints caused by show.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not suppress the
    // painting.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order they are declared. The
// slot ending in _data is not a test of its own but supplies the rows for the slot with the same
// stem.
class TestAtomCustomMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsGlobalAndLines();
    void definitionErrorsAreFatal_data();
    void definitionErrorsAreFatal();
    void layoutStacksTheLines();
    void minimumWidth();
    void positionAtTheRightEdge();
    void createdHidden();
    void showAndHide();
    void cursorSkipsAndWraps();
    void navigationIsSummedWithinTheTick();
    void opposedStepsCancel();
    void activationSignalsInOrder();
    void keysOnlyForTheShownActiveMenu();
    void unreachableLineIsLogged();
    void radioGroupTakesTheActivatedValue();
    void toggleAndPlainLines();
    void tallMenuScrolls();
    void scrollingMovesTheWindow();
    void unequalLinesDoNotScroll();
    void languageMenuScrolls();
    void painting();
    void titleUnderTheCursorKeepsItsColours();
    void title();
    void missingTitle();
    void languageUpdate();
    void indexOutOfRange();
};

// When a check fails here, Qt Test skips the remaining test functions. That matters because line
// widths and heights come from the font, and another font would shift the measured geometry.
void TestAtomCustomMenu::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestAtomCustomMenu::readsGlobalAndLines()
{
    MenuRig rig(MENU_FIXTURE);
    // A failed QVERIFY leaves the test function at once, so no menu is built from a rig that did
    // not load.
    QVERIFY(rig.isValid());
    auto colours = build(rig, "Colours");
    QCOMPARE(colours->getKey(), QStringLiteral("/MainApplication/MenuSection/Colours"));
    QCOMPARE(colours->getId(), 105);
    QCOMPARE(colours->getParentMenuId(), -1);
    QCOMPARE(colours->getMinWidth(), 300);
    const MenuProperties &p = colours->getMenuProperties();
    QCOMPARE(p.titleTextColor, 12);
    QCOMPARE(p.titleBackgroundColor, 6);
    QCOMPARE(p.separatorTextColor, 8);
    QCOMPARE(p.separatorBackgroundColor, 5);
    QCOMPARE(p.backgroundColor, 16);
    QCOMPARE(p.disabledTextColor, 14);
    QCOMPARE(p.disabledBackgroundColor, 3);
    QCOMPARE(p.cursorBackgroundColor, 28);
    QCOMPARE(p.textColor, 1);
    QCOMPARE(p.cursorTextColor, 29);
    // An unknown Global attribute is only logged.
    QCOMPARE(rig.io.countLines(QStringLiteral("\"unknown (key, value): ('WEIRD','1') "
                                              "('/MainApplication/MenuSection/Colours')\""),
                               3),
             1);
    QVERIFY(!rig.io.hasFailure());

    QCOMPARE(colours->getItemCount(), std::size_t(6));
    QCOMPARE(colours->getItem(0)->getName(), QStringLiteral("Titel"));
    QCOMPARE(colours->getItemNoByName(QStringLiteral("Back")), 5);
    // The search starts below the title.
    QCOMPARE(colours->getItemNoByName(QStringLiteral("Titel")), -1);
    QCOMPARE(colours->getItemNoByName(QStringLiteral("Nothing")), -1);

    auto styled = build(rig, "Styled");
    QCOMPARE(styled->getItemProperties().fontId, 8);
    QCOMPARE(styled->getItemProperties().alignment, int(Qt::AlignLeft));
    QCOMPARE(styled->getItem(1)->getFontId(), 8);
    QCOMPARE(styled->getItem(2)->getFontId(), 12);

    // Defaults.
    auto navigation = build(rig, "Navigation");
    QCOMPARE(navigation->getMinWidth(), 0);
    QCOMPARE(navigation->getItemProperties().fontId, ITEM_PROPERTIES::DEFAULT_FONT);
    QCOMPARE(navigation->getItemProperties().alignment, ITEM_PROPERTIES::DEFAULT_FLAGS);
    QCOMPARE(navigation->getMenuProperties().titleBackgroundColor, 7);
    QCOMPARE(navigation->getMenuProperties().cursorBackgroundColor, 30);
}

// A row holds the menu to build and the message that its build must log exactly once.
void TestAtomCustomMenu::definitionErrorsAreFatal_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown line attribute") << "BadItem"
                                            << "\"unknown attribute 'FOO'='1'\"";
    // BadAction appears in two rows because a single build logs both failures. Construction
    // therefore goes on after the first failed check, and each row looks for one of the two
    // messages.
    QTest::newRow("action value without setting") << "BadAction"
                                                  << "parameterID != -1";
    QTest::newRow("action value without group") << "BadAction"
                                                << "isInActionGroup()";
    QTest::newRow("value table of a setting without one") << "BadValueTable"
                                                          << "iep->hasValueTable()";
    QTest::newRow("wider than the screen")
        << "TooWide"
        << "\"menu 'Too wide': menu to wide, won't fit on screen\"";
    QTest::newRow("nothing left to hide")
        << "TwoTall"
        << "\"no more items to hide, menu 'Two tall lines' won't fit!\"";
    QTest::newRow("no elements")
        << "Empty"
        << "\"keys is empty!, location='/MainApplication/MenuSection/Empty'\"";
    QTest::newRow("no menu") << "Missing"
                             << "\"failed to fill from repository, "
                                "location='/MainApplication/MenuSection/Missing'\"";
}

void TestAtomCustomMenu::definitionErrorsAreFatal()
{
    QFETCH(QString, menu);
    QFETCH(QString, message);
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // The constructor returns even for a broken definition, so the failure is read from the
    // records afterwards. The variable keeps the menu alive while they are checked.
    auto built = build(rig, menu);
    QCOMPARE(rig.io.countLines(message, 4), 1);
    QVERIFY(rig.io.hasFailure());
}

// Rebuilds the stacking rule independently and compares each item with it: the first top is -1,
// and every further line starts one pixel below the bottom of the line before it.
void TestAtomCustomMenu::layoutStacksTheLines()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    int widest = 0;
    int stacked = 0;
    int top = -1;
    for (std::size_t i = 0; i < menu->getItemCount(); ++i) {
        const AtomCustomMenuItem *item = menu->getItem(i);
        QCOMPARE(item->left(), 0);
        QCOMPARE(item->top(), top);
        top = item->bottom() + 1;
        // The menu is 4 pixels wider than its widest line.
        widest = qMax(widest, item->width() + 4);
        stacked += item->height();
        QCOMPARE(menu->getItemRect(i), QRect(0, item->top(), menu->width(), item->height()));
    }
    QCOMPARE(menu->width(), widest);
    // The stack starts at -1, so one row of the first line lies outside the menu. With two lines
    // of 20 pixels the tops are -1 and 19, the last bottom is 38, and rows 0 to 38 make a height
    // of 39, which is 40 - 1.
    QCOMPARE(menu->height(), stacked - 1);
    // A short menu hides nothing.
    QCOMPARE(menu->getHiddenItemCount(), 0);

    // A hidden line leaves the stack but still counts for the width.
    menu->updateTitle(QStringLiteral("A title wider than every line of the menu"));
    const int width = menu->width();
    QVERIFY(width > widest);
    menu->setItemVisible(0, false);
    QCOMPARE(menu->width(), width);
    QCOMPARE(menu->getItem(1)->top(), -1);
    menu->setItemVisible(0, true);
    menu->setItemVisible(4, false);
    QCOMPARE(menu->getItem(5)->top(), menu->getItem(3)->bottom() + 1);
    int visibleHeight = 0;
    for (std::size_t i = 0; i < menu->getItemCount(); ++i) {
        if (menu->getItem(i)->isVisible())
            visibleHeight += menu->getItem(i)->height();
    }
    QCOMPARE(menu->height(), visibleHeight - 1);
}

// The width is the larger of the configured minimum and the widest line plus 4, worked out again
// when the title changes.
void TestAtomCustomMenu::minimumWidth()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto narrow = build(rig, "Narrow");
    QCOMPARE(narrow->width(), 400);
    // A menu whose lines are wider than its MIN_WIDTH grows.
    auto colours = build(rig, "Colours");
    QCOMPARE(colours->width(), 300);
    colours->updateTitle(QString(40, QLatin1Char('W')));
    QCOMPARE(colours->width(), colours->getItem(0)->width() + 4);
    QVERIFY(colours->width() > 300);
}

// The right edge is fixed and the left edge follows from the width. QRect::right is x + width - 1,
// so the 400 pixel wide Narrow has to start at x = 315 to end at 714.
void TestAtomCustomMenu::positionAtTheRightEdge()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    for (const char *name : {"Navigation", "Narrow", "Colours"}) {
        auto menu = build(rig, name);
        menu->updatePosition();
        QCOMPARE(menu->geometry().right(), 714);
        QCOMPARE(menu->y(), 55);
    }
}

void TestAtomCustomMenu::createdHidden()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // The parent is declared before the menu so that the menu is destroyed first. In the other
    // order the parent's destructor would try to delete a child that lives on the stack.
    QWidget later;
    AtomCustomMenu menu(&later, QStringLiteral("Navigation"));
    // Qt shows the children along with a parent unless they were hidden explicitly, so only
    // showing the parent after the construction proves that the menu hid itself.
    later.show();
    QCOMPARE(menu.parentWidget(), &later);
    QVERIFY(!menu.isVisible());
    QVERIFY(menu.isHidden());
}

// Checks both the order within show, where the signal is emitted first and visibility follows, and
// the passing of the active role from one menu to the next.
void TestAtomCustomMenu::showAndHide()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto first = build(rig, "Navigation");
    auto second = build(rig, "Colours");
    QSignalSpy shown(first.get(), &AtomCustomMenu::aboutToShow);
    QSignalSpy hidden(first.get(), &AtomCustomMenu::aboutToHide);
    // The signal comes before the menu is visible and the active one.
    bool visibleWhenAnnounced = true;
    connect(first.get(), &AtomCustomMenu::aboutToShow, this,
            [&] { visibleWhenAnnounced = first->isVisible(); });

    first->show();
    QCOMPARE(shown.count(), 1);
    QVERIFY(!visibleWhenAnnounced);
    QVERIFY(first->isVisible());
    QCOMPARE(AtomCustomMenu::activeMenu, first.get());
    second->show();
    QCOMPARE(AtomCustomMenu::activeMenu, second.get());
    // The last one shown lies on top.
    QCOMPARE(rig.screen.childAt(second->geometry().center()), second.get());

    first->hide();
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!first->isVisible());
    second->hide();
}

void TestAtomCustomMenu::cursorSkipsAndWraps()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    QCOMPARE(menu->getActiveItem(), 0u);
    // Title, separator (3) and disabled line (5) are never reached.
    const unsigned int down[] = {1, 2, 4, 6, 7, 1};
    for (const unsigned int expected : down) {
        menu->moveCursorDown(1);
        QCOMPARE(menu->getActiveItem(), expected);
    }
    const unsigned int up[] = {7, 6, 4, 2, 1};
    for (const unsigned int expected : up) {
        menu->moveCursorUp(1);
        QCOMPARE(menu->getActiveItem(), expected);
    }
    menu->moveCursorDown(2);
    QCOMPARE(menu->getActiveItem(), 4u);
    // Invisible lines are skipped too.
    menu->setItemVisible(6, false);
    menu->moveCursorDown(1);
    QCOMPARE(menu->getActiveItem(), 7u);
    QCOMPARE(menu->selectLastItem(), 7);
    menu->setSelectedItem(2);
    QCOMPARE(menu->getActiveItem(), 2u);
}

// Key presses only add to a step count, which a timer tick later turns into a single cursor move.
// Activity is reported for each key at once, without waiting for the tick.
void TestAtomCustomMenu::navigationIsSummedWithinTheTick()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    menu->show();
    menu->setSelectedItem(1);
    // Processes the paints left over from show and from the selection before the counter is
    // installed.
    QCoreApplication::processEvents();
    PaintCounter paints(menu.get());
    QSignalSpy activity(menu.get(), &AtomCustomMenu::reportActivity);

    QTest::keyClick(&rig.screen, Qt::Key_Down);
    QTest::keyClick(&rig.screen, Qt::Key_Tab);
    QTest::keyClick(&rig.screen, Qt::Key_Down);
    QTest::keyClick(&rig.screen, Qt::Key_M);
    QCOMPARE(activity.count(), 4);
    // The two Down presses already account for the sum of 2, so Tab and M have to cancel each
    // other out.
    QCOMPARE(menu->getPendingNavigation(), 2);
    QVERIFY(menu->isNavigationPending());
    QCoreApplication::processEvents();
    QCOMPARE(menu->getActiveItem(), 1u);
    QCOMPARE(paints.count, 0);

    // One move and one repaint when the tick comes.
    QTRY_COMPARE(menu->getActiveItem(), 4u);
    QVERIFY(!menu->isNavigationPending());
    QCOMPARE(menu->getPendingNavigation(), 0);
    QTRY_COMPARE(paints.count, 1);
}

// A sum that returns to zero also ends the pending state, so there is no move left for the tick to
// make.
void TestAtomCustomMenu::opposedStepsCancel()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    menu->show();
    menu->setSelectedItem(2);
    QTest::keyClick(&rig.screen, Qt::Key_Up);
    QVERIFY(menu->isNavigationPending());
    QTest::keyClick(&rig.screen, Qt::Key_Down);
    QVERIFY(!menu->isNavigationPending());
    QCOMPARE(menu->getPendingNavigation(), 0);
    // Called directly instead of waiting for the tick, to show that handling an empty sum leaves
    // the cursor where it is.
    menu->handlePendingNavigation();
    QCOMPARE(menu->getActiveItem(), 2u);
}

// All three signals write into one list because separate spies could give their counts but not
// their order relative to each other.
void TestAtomCustomMenu::activationSignalsInOrder()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    menu->show();
    menu->setSelectedItem(2);
    QStringList order;
    connect(menu.get(), &AtomCustomMenu::activated, this,
            [&](int i) { order << QStringLiteral("activated %1").arg(i); });
    connect(menu.get(), &AtomCustomMenu::activated2, this,
            [&](int i) { order << QStringLiteral("activated2 %1").arg(i); });
    connect(menu.get(), &AtomCustomMenu::reportActivity, this,
            [&] { order << QStringLiteral("activity"); });

    // A step still pending is applied before the activation.
    QTest::keyClick(&rig.screen, Qt::Key_Down);
    QTest::keyClick(&rig.screen, Qt::Key_Return);
    // The first activity belongs to Down. Return then applies the step from 2 to 4, emits both
    // activation signals with the new line, and reports its own activity last.
    QCOMPARE(order, QStringList({"activity", "activated 4", "activated2 4", "activity"}));
    QVERIFY(!menu->isNavigationPending());
    order.clear();
    QTest::keyClick(&rig.screen, Qt::Key_N);
    QCOMPARE(order, QStringList({"activated 4", "activated2 4", "activity"}));
}

// A menu reacts to keys only while it is both shown and the active one. The cases are taken in
// turn: not yet shown, shown but displaced by another menu, active, and hidden again.
void TestAtomCustomMenu::keysOnlyForTheShownActiveMenu()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    auto other = build(rig, "Colours");
    QSignalSpy activity(menu.get(), &AtomCustomMenu::reportActivity);
    QSignalSpy activated(menu.get(), &AtomCustomMenu::activated);

    QTest::keyClick(&rig.screen, Qt::Key_Return);
    QCOMPARE(activated.count(), 0);

    menu->show();
    other->show();
    QTest::keyClick(&rig.screen, Qt::Key_Return);
    QCOMPARE(activated.count(), 0);

    // Another key is not used and passes on.
    menu->show();
    QTest::keyClick(&rig.screen, Qt::Key_A);
    QTest::keyClick(&rig.screen, Qt::Key_Left);
    QCOMPARE(activity.count(), 0);
    QTest::keyClick(&rig.screen, Qt::Key_Return);
    QCOMPARE(activated.count(), 1);

    menu->hide();
    QTest::keyClick(&rig.screen, Qt::Key_Return);
    QCOMPARE(activated.count(), 1);
    other->hide();
}

void TestAtomCustomMenu::unreachableLineIsLogged()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    menu->setSelectedItem(3);
    QCOMPARE(rig.io.countLines(QStringLiteral("\"can't set active item to no. 3\""), 3), 1);
    QVERIFY(!rig.io.hasFailure());
    // The cursor reached its title only through setActiveItem: it does not take the keys.
    auto other = build(rig, "Colours");
    other->show();
    menu->setActiveItem(0);
    QCOMPARE(AtomCustomMenu::activeMenu, other.get());
    // Moving the cursor to a reachable line makes this menu active although it was never shown,
    // and so takes the keys from the visible one.
    menu->setActiveItem(2);
    QCOMPARE(AtomCustomMenu::activeMenu, menu.get());
    other->hide();
}

// Covers both ways a group marks its chosen line: by comparing a line's own value with the shared
// one, and by a separate checked field where the lines have no value to tell them apart.
void TestAtomCustomMenu::radioGroupTakesTheActivatedValue()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // Three value-table entries of one group, each standing for its value.
    auto units = build(rig, "CO2Konfig");
    const int mmHg = units->getItemNoByName(QStringLiteral("mmHg"));
    const int kPa = units->getItemNoByName(QStringLiteral("kPa"));
    units->activateItem(std::size_t(kPa));
    // Activation writes the chosen value into every line of the group. All three then return 2,
    // and only kPa, which stands for 2, counts as checked.
    for (int line = mmHg; line <= kPa; ++line) {
        QCOMPARE(units->getItem(std::size_t(line))->getValue(), 2);
        QCOMPARE(units->getItem(std::size_t(line))->isChecked(), line == kPa);
    }

    // Mode lines stand for no value: the checked field marks them.
    auto modes = build(rig, "Modus");
    const int pcv = modes->getItemNoByName(QStringLiteral("PCV"));
    const int ippv = modes->getItemNoByName(QStringLiteral("IPPV"));
    // IPPV is activated first so that activating PCV has a mark to remove.
    modes->activateItem(std::size_t(ippv));
    modes->activateItem(std::size_t(pcv));
    QVERIFY(modes->getItem(std::size_t(pcv))->isChecked());
    QVERIFY(!modes->getItem(std::size_t(ippv))->isChecked());
    // The values are equal although only one line is checked, so the value cannot tell which mode
    // is chosen.
    QCOMPARE(modes->getItem(std::size_t(ippv))->getValue(),
             modes->getItem(std::size_t(pcv))->getValue());
    modes->clearAllItemsInGroup(std::size_t(ippv));
    for (int line = 3; line <= 12; ++line)
        QVERIFY(!modes->getItem(std::size_t(line))->isChecked());
    QVERIFY(!rig.io.hasFailure());

    // A line outside any group cannot clear one.
    modes->clearAllItemsInGroup(1);
    QCOMPARE(rig.io.countLines(QStringLiteral("itemGroupID > 0"), 4), 1);
}

void TestAtomCustomMenu::toggleAndPlainLines()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Main");
    const std::size_t night = std::size_t(menu->getItemNoByName(QStringLiteral("NachtModus")));
    menu->activateItem(night);
    QVERIFY(menu->getItem(night)->isChecked());
    menu->activateItem(night);
    QVERIFY(!menu->getItem(night)->isChecked());
    // The setting itself is the menu set's business.
    QCOMPARE(rig.pending(Set::NIGHT_MODE), 0);
    menu->activateItem(1);
    QVERIFY(!menu->getItem(1)->isChecked());
}

void TestAtomCustomMenu::tallMenuScrolls()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Twenty");
    const int lineHeight = menu->getItem(1)->height();
    // Makes sure that the fixture really is too tall before the hiding is examined. The expression
    // is the full height with all 20 lines, using the stacking rule of heights minus 1.
    QVERIFY(menu->getItem(0)->height() + 20 * lineHeight - 1 > AtomCustomMenu::MAX_HEIGHT);

    const int hidden = menu->getHiddenItemCount();
    QVERIFY(hidden > 0);
    // The window ends above the bottom row of the screen; one line more would not.
    QVERIFY(menu->height() <= AtomCustomMenu::MAX_SCROLLED_HEIGHT);
    QVERIFY(AtomCustomMenu::MENU_TOP + menu->height() <= 430);
    QVERIFY(menu->height() + lineHeight > AtomCustomMenu::MAX_SCROLLED_HEIGHT);
    const std::vector<int> visible = visibleLines(*menu);
    QCOMPARE(int(visible.size()), 20 - hidden);
    // The first lines are hidden, the last ones shown; the first visible line carries the
    // up-pointing mark.
    QCOMPARE(visible.front(), hidden + 1);
    QCOMPARE(visible.back(), 20);
    QCOMPARE(markOf(*menu, hidden + 1), int(AtomCustomMenuItem::HIDDEN_ABOVE));
    for (std::size_t i = 0; i < menu->getItemCount(); ++i) {
        if (int(i) != hidden + 1)
            QCOMPARE(markOf(*menu, int(i)), int(AtomCustomMenuItem::NO_MARK));
    }
    // The title stays in place while lines are hidden, and the first visible line follows directly
    // below it.
    QCOMPARE(menu->getItem(std::size_t(hidden + 1))->top(), menu->getItem(0)->bottom() + 1);
    QCOMPARE(rig.io.countLines(QStringLiteral("equidistant")), 0);
    QVERIFY(!rig.io.hasFailure());
}

// Follows the window of visible lines through single steps and full jumps. With 4 hidden lines,
// for example, the window is 16 lines and starts as 5 to 20; selecting 5 moves it to 4 to 19,
// selecting 19 moves it back, and a full scroll up gives 1 to 16.
void TestAtomCustomMenu::scrollingMovesTheWindow()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Twenty");
    const int hidden = menu->getHiddenItemCount();
    const int window = 20 - hidden;
    QVERIFY(hidden >= 2);

    // The window is at the end: down from the last line stays there.
    QCOMPARE(menu->selectLastItem(), 20);
    // A menu that scrolls does not wrap, unlike one that shows all its lines.
    menu->moveCursorDown(1);
    QCOMPARE(menu->getActiveItem(), 20u);
    const std::vector<int> atTheEnd = visibleLines(*menu);
    // The result is true although the window is at its end and does not move. It is false for a
    // menu without hidden lines, so it does not report a movement.
    QVERIFY(menu->scrollDown(false));
    QCOMPARE(visibleLines(*menu), atTheEnd);

    // Onto the line with the up-pointing mark: one line up.
    menu->setSelectedItem(hidden + 1);
    std::vector<int> visible = visibleLines(*menu);
    QCOMPARE(int(visible.size()), window);
    QCOMPARE(visible.front(), hidden);
    QCOMPARE(visible.back(), 19);
    QCOMPARE(markOf(*menu, hidden), int(AtomCustomMenuItem::HIDDEN_ABOVE));
    QCOMPARE(markOf(*menu, hidden + 1), int(AtomCustomMenuItem::NO_MARK));
    QCOMPARE(markOf(*menu, 19), int(AtomCustomMenuItem::HIDDEN_BELOW));

    // Onto the line with the down-pointing mark: one line down, back at the end.
    menu->setSelectedItem(19);
    visible = visibleLines(*menu);
    QCOMPARE(visible.front(), hidden + 1);
    QCOMPARE(visible.back(), 20);
    QCOMPARE(markOf(*menu, 19), int(AtomCustomMenuItem::NO_MARK));
    QCOMPARE(markOf(*menu, hidden + 1), int(AtomCustomMenuItem::HIDDEN_ABOVE));

    // To the start and back to the end in one go each.
    QVERIFY(menu->scrollUp(true));
    visible = visibleLines(*menu);
    QCOMPARE(int(visible.size()), window);
    QCOMPARE(visible.front(), 1);
    QCOMPARE(markOf(*menu, 1), int(AtomCustomMenuItem::NO_MARK));
    QCOMPARE(markOf(*menu, window), int(AtomCustomMenuItem::HIDDEN_BELOW));
    const int height = menu->height();
    // At the start nothing moves further up, and up from line 1 stays.
    menu->setActiveItem(1);
    menu->moveCursorUp(1);
    QCOMPARE(menu->getActiveItem(), 1u);
    QCOMPARE(visibleLines(*menu).front(), 1);
    QVERIFY(menu->scrollDown(true));
    visible = visibleLines(*menu);
    QCOMPARE(visible.front(), hidden + 1);
    QCOMPARE(visible.back(), 20);
    QCOMPARE(markOf(*menu, window), int(AtomCustomMenuItem::NO_MARK));
    // Scrolling exchanges lines of equal height, so neither the height nor the number of hidden
    // lines changes.
    QCOMPARE(menu->height(), height);
    QCOMPARE(menu->getHiddenItemCount(), hidden);

    // A menu without hidden lines does not scroll.
    auto navigation = build(rig, "Navigation");
    QVERIFY(!navigation->scrollDown(true));
    QVERIFY(!navigation->scrollUp(false));
}

// Exchanging one line for another keeps the height only if the lines are equally high. Where they
// are not, nothing is hidden and the menu stays taller than the limit.
void TestAtomCustomMenu::unequalLinesDoNotScroll()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Unequal");
    QCOMPARE(
        rig.io.countLines(
            QStringLiteral("\"menu 'Unequal': scrolling works only for equidistant entries!\""), 3),
        1);
    QVERIFY(!rig.io.hasFailure());
    QCOMPARE(menu->getHiddenItemCount(), 0);
    QVERIFY(menu->height() > AtomCustomMenu::MAX_HEIGHT);
}

void TestAtomCustomMenu::languageMenuScrolls()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Sprache");
    // These are the title and 21 lines, so the last visible line is 21.
    QCOMPARE(menu->getItemCount(), std::size_t(22));
    const int hidden = menu->getHiddenItemCount();
    QVERIFY(hidden > 0);
    QVERIFY(menu->height() <= AtomCustomMenu::MAX_SCROLLED_HEIGHT);
    const std::vector<int> visible = visibleLines(*menu);
    QCOMPARE(visible.front(), hidden + 1);
    QCOMPARE(visible.back(), 21);
    QCOMPARE(markOf(*menu, visible.front()), int(AtomCustomMenuItem::HIDDEN_ABOVE));
    QCOMPARE(rig.io.countLines(QStringLiteral("equidistant")), 0);
    QVERIFY(!rig.io.hasFailure());
    // Back, the last line, is where a menu opens.
    QCOMPARE(menu->selectLastItem(), 21);
}

// Samples one pixel per line to tell which of the competing background colours wins for each kind
// of line.
void TestAtomCustomMenu::painting()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Colours");
    menu->show();
    menu->setSelectedItem(4);
    menu->getItem(1)->setBackgroundOverride(4);
    // grab renders the widget at once in its present state, so no events have to be processed
    // first.
    const QImage image = menu->grab().toImage();
    // Lies near the right edge but inside the cursor frame. At a width of 300 this is column 296,
    // while the right side of the frame is drawn in column 298 and column 299 keeps the
    // background.
    const int x = menu->width() - 4;
    const auto middle = [&](int line) {
        const QRect r = menu->getItemRect(std::size_t(line));
        return r.top() + r.height() / 2;
    };
    QCOMPARE(image.pixelColor(x, middle(0)), color(6)); // title
    QCOMPARE(image.pixelColor(x, middle(1)), color(4)); // override
    QCOMPARE(image.pixelColor(x, middle(2)), color(5)); // separator
    QCOMPARE(image.pixelColor(x, middle(3)), color(3)); // disabled
    QCOMPARE(image.pixelColor(x, middle(4)), color(28)); // cursor
    QCOMPARE(image.pixelColor(x, middle(5)), color(16)); // normal

    // The cursor line of the active menu has a frame in the cursor text colour, ending one
    // pixel inside the line's right and bottom edges.
    const QRect cursor = menu->getItemRect(4);
    QCOMPARE(image.pixelColor(cursor.left(), cursor.top()), color(29));
    QCOMPARE(image.pixelColor(cursor.right() - 1, cursor.top() + 2), color(29));
    QCOMPARE(image.pixelColor(cursor.right(), cursor.top() + 2), color(28));
    QCOMPARE(image.pixelColor(x, cursor.bottom() - 1), color(29));
    QCOMPARE(image.pixelColor(x, cursor.bottom()), color(28));

    // Without the keys the cursor line has no frame.
    auto other = build(rig, "Navigation");
    other->show();
    const QImage inactive = menu->grab().toImage();
    // Once the other menu is active, the corner pixel changes from the frame colour 29 to 28: the
    // cursor background stays and only the frame goes.
    QCOMPARE(inactive.pixelColor(cursor.left(), cursor.top()), color(28));
    other->hide();
    menu->hide();
}

void TestAtomCustomMenu::titleUnderTheCursorKeepsItsColours()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Colours");
    menu->show();
    menu->setActiveItem(0);
    const QImage image = menu->grab().toImage();
    const QRect title = menu->getItemRect(0);
    QCOMPARE(image.pixelColor(menu->width() - 4, title.top() + title.height() / 2), color(6));
    // On a cursor line this pixel would belong to the frame, in the left column and one row above
    // the bottom edge. Finding the title background here shows that the title gets neither the
    // cursor colours nor a frame.
    QCOMPARE(image.pixelColor(0, title.bottom() - 1), color(6));
    menu->hide();
}

void TestAtomCustomMenu::title()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    QCOMPARE(menu->getTitle(), QStringLiteral("Navigation"));
    const int width = menu->width();
    menu->updateTitle(QStringLiteral("A much longer title for this menu"));
    QCOMPARE(menu->getTitle(), QStringLiteral("A much longer title for this menu"));
    // Changing the title lays the menu out again at once, without waiting for an event or for
    // show.
    QVERIFY(menu->width() > width);
    QVERIFY(!rig.io.hasFailure());
}

void TestAtomCustomMenu::missingTitle()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Empty");
    // Building this menu already logs a failure, so the records are emptied to let the counts
    // below cover only the title calls.
    rig.io.clearRecords();
    QCOMPARE(menu->getTitle(), QString());
    QCOMPARE(rig.io.countLines(QStringLiteral("\"title item is NULL!\""), 4), 1);
    menu->updateTitle(QStringLiteral("x"));
    // Setting a title without a title item leaves two records, a failed check at level 4 and a
    // message at level 3 that names the refused text.
    QCOMPARE(rig.io.countLines(QStringLiteral("titleItem"), 4), 1);
    QCOMPARE(rig.io.countLines(QStringLiteral("\"can't set title to 'x', NULL item!\""), 3), 1);
}

// The menu takes its texts from the repository again in the new language and then adapts its width
// to the translated lines.
void TestAtomCustomMenu::languageUpdate()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Main");
    QCOMPARE(menu->getTitle(), QStringLiteral("Main menu"));
    QVERIFY(rig.setLanguage(QStringLiteral("DE-DE")));
    QVERIFY(menu->updateLanguageFromRepository());
    QCOMPARE(menu->getTitle(), QStringLiteral("Hauptmenü"));
    int widest = 0;
    for (std::size_t i = 0; i < menu->getItemCount(); ++i)
        widest = qMax(widest, menu->getItem(i)->width() + 4);
    QCOMPARE(menu->width(), widest);
}

void TestAtomCustomMenu::indexOutOfRange()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    auto menu = build(rig, "Navigation");
    // An update with an index past the end is ignored silently, whereas the two calls further down
    // log a failed check. The hasFailure check therefore has to come before them.
    menu->updateItem(99);
    QVERIFY(!rig.io.hasFailure());
    // The menu has 8 items, 0 to 7, so 8 is the first index outside and tests the exact bound.
    QCOMPARE(menu->getItem(8), nullptr);
    QCOMPARE(rig.io.countLines(QStringLiteral("id < items.size()"), 4), 1);
    menu->setActiveItem(8);
    QCOMPARE(rig.io.countLines(QStringLiteral("nr < items.size()"), 4), 1);
    // The refused index leaves the cursor where it was, on the title.
    QCOMPARE(menu->getActiveItem(), 0u);
}

int main(int argc, char **argv)
{
    // The environment and the fonts are set up before QApplication exists and, being destroyed in
    // reverse order, outlast it.
    TestEnvironment environment;
    IsolatedFonts fonts;
    // Without usable fonts the program ends with status 1 before any test has run.
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestAtomCustomMenu tc;
    // qExec returns the number of failed tests, so the exit status is zero only if none failed.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_atomcustommenu.moc"
