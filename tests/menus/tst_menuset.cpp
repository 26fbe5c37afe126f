// The menu set over the product definition on a real main view: the walk through the menus
// by device keys through the real controller, with its soft-key assignments and signals, the
// device configuration, the function-check summary, the filter change, the highlights, the
// language change and the soft keys of an open menu over the fields beneath.
#include "app/globals.h"
#include "control/link/alarmshareddata.h"
#include "control/link/xcphase.h"
#include "datapool/autovtf.h"
#include "datapool/datenpool.h"
#include "datapool/opmodesettings.h"
#include "display/atomdisplayunit.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/graphicsutilities.h"
#include "menus/menuset.h"
#include "support/isolatedfonts.h"
#include "support/menusetrig.h"
#include "support/testmain.h"

#include <QImage>
#include <ctime>
#include <memory>
#include <set>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

// Counted in seconds (24 * 60 * 60) and held as qint64, because it is scaled and added to times in
// seconds since the epoch: -3 * DAY is -259200, and 10 * DAY moves the clock of filterReset() on
// by ten days.
constexpr qint64 DAY = 86400;

// Every menu id of the definition.
const std::set<int> MENU_IDS
    = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
       20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40};

// A rig in the state of a running ventilation in SIMV (trigger and pressure support on).
std::unique_ptr<MenuSetRig> ventilating()
{
    // The mode is confirmed before a test presses its first key. SIMV differs from the modes that
    // the tests go on to choose, so a commit shows as a change away from it and a discarded choice
    // as SIMV still standing.
    auto rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, Modus::SIMV);
    return rig;
}

// A line's text as painted: the arguments put into its "%1", "%2", ...
QString paintedText(const AtomCustomMenuItem *line)
{
    // QString::arg() fills the lowest-numbered marker that is left, so the arguments have to come
    // in the order of their numbers: "a %1 b %2" with x and y becomes "a x b %2" and then "a x b
    // y". A marker without an argument stays in the text, which is how filterLine() notices a line
    // that was not filled in.
    QString text = line->getValueText();
    for (const QString &argument : line->getArguments())
        text = text.arg(argument);
    return text;
}

// The comparison goes through QImage because QPixmap has no comparison of its own. A missing
// picture counts as different, but two null images compare equal, so a caller also has to make
// sure that the expected picture really holds something.
bool samePicture(const QPixmap *picture, const QPixmap &expected)
{
    return picture && picture->toImage() == expected.toImage();
}

// What keeps the soft keys of an assignment from being seen: a unit of the set that is hidden,
// or a visible unit of the screen stacked over one of them.
QStringList coveredSoftKeys(const View &view, int assignment)
{
    // One entry is added for each obstacle found, so an empty list means that the whole assignment
    // can be seen. The caller joins the entries into its failure message.
    QStringList covered;
    // A set that does not exist is returned as an entry of its own. An empty list here would read
    // as "nothing is covered" and let the check pass with no soft keys at all.
    DisplayUnitSet *set = view.getSoftkeySets()->getDisplayUnitSet(unsigned(assignment));
    if (!set)
        return {QStringLiteral("no set %1").arg(assignment)};
    // The children of a widget are kept in stacking order, bottom first, and raise() or lower()
    // moves a widget within this list. That makes the list a direct record of what is painted over
    // what.
    const QObjectList &stack = view.children();
    for (unsigned id = 0; id < set->size(); ++id) {
        AtomDisplayUnit *key = set->getDisplayUnitByID(id);
        // For a widget, isVisible() also needs all its parents to be shown, yet it stays true when
        // a sibling covers the widget completely. Hence the two steps: first whether the key is
        // shown, then whether something lies over it.
        if (!key || !key->isVisible()) {
            covered << QStringLiteral("DU%1 not shown").arg(id);
            continue;
        }
        // Siblings later in the list are painted over earlier ones.
        for (qsizetype i = stack.indexOf(key) + 1; i < stack.size(); ++i) {
            // The list of children may hold objects that are not widgets, for which the cast gives
            // null. Hidden widgets, such as closed menus, cover nothing. The geometries can be
            // compared directly because siblings share the coordinates of their parent, and a
            // partial overlap already counts as covering.
            const auto *over = qobject_cast<const QWidget *>(stack.at(i));
            if (!over || !over->isVisible() || !over->geometry().intersects(key->geometry()))
                continue;
            // Display units are reported by their internal name. Any other widget, for instance
            // one of the menus, falls back to the name of its class so that the message still says
            // what is in the way.
            const auto *unit = qobject_cast<const AtomDisplayUnit *>(over);
            covered << QStringLiteral("DU%1 under %2")
                           .arg(id)
                           .arg(unit ? unit->getInternalName()
                                     : QLatin1String(over->metaObject()->className()));
        }
    }
    return covered;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row of its "_data" slot. Each test builds its own rig and presses keys on it, so no test depends
// on the menus, settings or language that an earlier one left behind.
class TestMenuSet : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these two slots by their names: the first runs once before all tests, the
    // second after each test function and after each single data row.
    void initTestCase();
    void cleanup();

    void construction();
    void walkByKeys_data();
    void walkByKeys();
    void startVentCommitsTheChosenMode();
    void closingDiscardsTheChosenMode();
    void deviceConfiguration_data();
    void deviceConfiguration();
    void withoutCo2Module();
    void bodyHeightLowerLimit();
    void rampPictures();
    void functionCheckSummary_data();
    void functionCheckSummary();
    void filterLine_data();
    void filterLine();
    void filterReset_data();
    void filterReset();
    void coupledSettingsHighlighted();
    void viewHighlightsWhileARightHalfEdits();
    void leftHalfDoesNotHighlight();
    void unknownSubMenuIsIgnored();
    void reReadAlarmLimits();
    void languageChangeToGerman();
    void activeLanguageAgainChangesNothing();
    void languageUpdateShowsTheOpenMenuAgain();
    void everyDoubleMenuRowThroughALanguageChangeAndAKey();
    void everyReachableMenuOpensAndCloses();
    void everySubMenuLineOfTheTreeOpensItsMenu();
    void softKeysOfAnOpenMenuStayOnTop_data();
    void softKeysOfAnOpenMenuStayOnTop();

private:
    // Kept as a member and not as a local because a failing QCOMPARE or QVERIFY returns from the
    // test at once. cleanup() then still destroys the rig, and the next row starts without it.
    std::unique_ptr<MenuSetRig> rig;
};

void TestMenuSet::initTestCase()
{
    // Setting the variable alone is not enough: tzset() makes the C library read it. With a fixed
    // zone, conversions between local time and seconds since the epoch, such as the QDateTime
    // built in filterReset(), do not depend on the machine that runs the tests.
    qputenv("TZ", "UTC");
    tzset();
    // The font has to be there before the first rig builds its widgets. When a check fails in this
    // slot, Qt Test does not run the test functions at all.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestMenuSet::cleanup()
{
    // Runs after failed tests too, so a main view with open menus does not live on into the next
    // test.
    rig.reset();
}

void TestMenuSet::construction()
{
    rig = std::make_unique<MenuSetRig>();
    // The equal count together with the lookup of each id in the loop proves that the two sets are
    // the same: none is missing and there is none beyond them. The numbering has gaps at 19, 25
    // and 36, and unknownSubMenuIsIgnored() makes use of the last one.
    QCOMPARE(rig->menus->menuCount(), MENU_IDS.size());
    for (int id : MENU_IDS) {
        AdvancedMenu *menu = rig->menu(id);
        QVERIFY2(menu, qPrintable(QString::number(id)));
        QCOMPARE(menu->getId(), id);
        // The menus are children of the main view and so siblings of its display units. They
        // therefore take part in the stacking order that coveredSoftKeys() looks through.
        QCOMPARE(menu->parentWidget(), rig->view.get());
        QVERIFY(menu->isHidden());
        // The halves of a pair have to point at each other, since the focus moves to the right
        // half and comes back through these links. A right half is checked here in the turn of its
        // left half, so its own turn skips the position check.
        if (menu->isLeftMenu()) {
            QVERIFY(menu->getRightMenu());
            QCOMPARE(menu->getRightMenu()->getLeftMenu(), menu);
            // The pair stands side by side, its right edge at x 714.
            QCOMPARE(menu->geometry().right() + 1, menu->getRightMenu()->x());
            QCOMPARE(menu->getRightMenu()->geometry().right(), 714);
        } else if (!menu->isRightMenu()) {
            QCOMPARE(menu->geometry().right(), 714);
        }
    }
    QVERIFY(!rig->menus->isAnyMenuOpen());
    QCOMPARE(rig->menus->getOpenMenuId(), -1);
    QCOMPARE(rig->fatalEntries(), 0);
}

// state: the controller's start-menu state; keys: device keys and the rig's stand-ins;
// then the open menu, its half, its cursor line, the soft-key assignments emitted and the
// menu set's signals.
void TestMenuSet::walkByKeys_data()
{
    // The order of the columns is the order in which the rows below stream their values. Where
    // "open" is -1 the cursor is given as -1 as well, but walkByKeys() then does not compare it,
    // as there is no menu to ask.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("open");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("softkeys");
    QTest::addColumn<QString>("signalNames");

    // The states are turned into plain ints to match the type of the "state" column. walkByKeys()
    // turns them back into the enumeration before it sets up the rig.
    const int V = int(MenuSetRig::StartMenu::NotShown);
    const int P = int(MenuSetRig::StartMenu::PatientPage);
    const int C = int(MenuSetRig::StartMenu::ModeChosen);

    // Plain menus: shown with SK_MENU; a path's end gives SK_BEATMUNG while ventilating.
    QTest::newRow("F2 opens the main menu on back") << V << "F2" << 0 << "plain" << 9 << "MENU"
                                                    << "";
    // Confirming a line of the main menu logs checkNachtModus, whichever line it is in these rows.
    // Closing the menu with F2, as in the next row, logs nothing.
    QTest::newRow("back from the main menu")
        << V << "F2 Return" << -1 << "none" << -1 << "MENU,BEATMUNG"
        << "checkNachtModus";
    QTest::newRow("F2 during ventilation closes the menus")
        << V << "F2 F2" << -1 << "none" << -1 << "MENU,BEATMUNG"
        << "";
    QTest::newRow("closing with no menu open") << V << "close" << -1 << "none" << -1 << "BEATMUNG"
                                               << "";
    QTest::newRow("sub-menu, back to its parent on back")
        << V << "F2 Down Down Down Return Return" << 0 << "plain" << 9 << "MENU,MENU,MENU"
        << "checkNachtModus";
    QTest::newRow("main menu's automatic alarm limits close the menus")
        << V << "F2 Down Return" << -1 << "none" << -1 << "MENU,BEATMUNG"
        << "setAutoAlarmLimits,checkNachtModus";
    QTest::newRow("night mode toggled, the menu stays")
        << V << "F2 Up Return" << 0 << "plain" << 8 << "MENU"
        << "checkNachtModus";
    QTest::newRow("L opens the language menu on back") << V << "L" << 5 << "plain" << 21 << "MENU"
                                                       << "";

    // Double menus reached from a menu: the focus moves right with code -4, back on confirm.
    QTest::newRow("alarm limits from the main menu: left half")
        << V << "F2 Down Down Return" << 1 << "left" << 10 << "MENU,MENU"
        << "checkNachtModus";
    QTest::newRow("alarm limits: focus into the right half")
        << V << "F2 Down Down Return Down Return" << 20 << "right" << 2 << "MENU,MENU,VALUEMENU"
        << "checkNachtModus";
    QTest::newRow("alarm limits: value confirmed, focus back left")
        << V << "F2 Down Down Return Down Return Return" << 1 << "left" << 2
        << "MENU,MENU,VALUEMENU,MENU"
        << "checkNachtModus,alarmLimitsChange";
    QTest::newRow("audio/video value confirmed")
        << V << "F2 Down Down Down Down Down Down Return Down Return Return" << 10 << "left" << 1
        << "MENU,MENU,VALUEMENU,MENU"
        << "checkNachtModus,audioVideoChange";
    QTest::newRow("audio-pause key held: alarm limits on their left half, line 1")
        << V << "alarmhold" << 1 << "left" << 1 << "MENU"
        << "";

    // Pairs opened directly on their right half.
    QTest::newRow("trigger opened on its first value")
        << V << "Tab" << 32 << "right" << 1 << "MENU,VALUEMENU"
        << "";
    QTest::newRow("trigger: confirming goes on with the next value")
        << V << "Tab Return" << 32 << "right" << 2 << "MENU,VALUEMENU,BEATMUNG,MENU,VALUEMENU"
        << "";
    QTest::newRow("trigger: confirming the last value closes")
        << V << "Tab Return Return" << -1 << "none" << -1
        << "MENU,VALUEMENU,BEATMUNG,MENU,VALUEMENU,BEATMUNG"
        << "";
    QTest::newRow("pressure support opened on its value")
        << V << "Return" << 23 << "right" << 1 << "MENU,VALUEMENU"
        << "";
    QTest::newRow("pressure support confirmed closes")
        << V << "Return Return" << -1 << "none" << -1 << "MENU,VALUEMENU,BEATMUNG"
        << "";
    QTest::newRow("O2 key opens the O2 value")
        << V << "F3" << 24 << "right" << 1 << "MENU,VALUEMENU"
        << "";
    QTest::newRow("F2 from a value closes")
        << V << "F3 F2" << -1 << "none" << -1 << "MENU,VALUEMENU,BEATMUNG"
        << "";

    // The mode menu while ventilating: a preview is open, the parameters follow.
    QTest::newRow("M opens the mode menu on NIV") << V << "M" << 12 << "plain" << 1 << "MENU"
                                                  << "";
    QTest::newRow("mode chosen: parameters on start ventilation")
        << V << "M Down Down Return" << 37 << "left" << 10 << "MENU,MENU"
        << "modusChange(6)";
    QTest::newRow("start ventilation in the parameters")
        << V << "M Down Down Return Return" << -1 << "none" << -1 << "MENU,MENU,BEATMUNG"
        << "modusChange(6),activateBeatmungsModus";
    QTest::newRow("closing the parameters starts nothing")
        << V << "M Down Down Return close" << -1 << "none" << -1 << "MENU,MENU,BEATMUNG"
        << "modusChange(6)";
    QTest::newRow("back from the parameters: mode menu on NIV")
        << V << "M Down Down Return Down Return" << 12 << "plain" << 1 << "MENU,MENU,MENU"
        << "modusChange(6)";
    QTest::newRow("extended parameters: start ventilation")
        << V << "M Down Down Return Up Return Return" << -1 << "none" << -1
        << "MENU,MENU,MENU,BEATMUNG"
        << "modusChange(6),activateBeatmungsModus";

    // The start menu.
    QTest::newRow("start menu: Tab opens the patient menu")
        << P << "Tab" << 15 << "plain" << 1 << "MENU"
        << "";
    QTest::newRow("start menu: back from the patient menu")
        << P << "Tab Up Return" << -1 << "none" << -1 << "MENU,STARTMENU"
        << "";
    QTest::newRow("start menu: a patient group opens the mode menu on NIV")
        << P << "Tab Return" << 12 << "plain" << 1 << "MENU,MENU"
        << "";
    QTest::newRow("start menu: choosing IPPV ends the menus without starting")
        << P << "Tab Return Down Down Down Down Down Return" << -1 << "none" << -1
        << "MENU,MENU,AFTER_FK"
        << "modusChange(2)";
    QTest::newRow("start menu: back from the mode menu to the patient menu")
        << P << "Tab Return Up Return" << 15 << "plain" << 1 << "MENU,MENU,MENU"
        << "";
    QTest::newRow("start menu: Return opens the function-check menu")
        << P << "Return" << 16 << "plain" << 3 << "MENU"
        << "";
    QTest::newRow("start menu: back from the function-check menu")
        << P << "Return Return" << -1 << "none" << -1 << "MENU,STARTMENU"
        << "";
    // The log holds just the MENU from opening the menu, because closing it assigns nothing when
    // the function check starts. The view nevertheless shows the ventilation keys, which the
    // controller has set itself; walkByKeys() allows for that.
    QTest::newRow("start menu: starting the function check keeps the soft keys")
        << P << "Return Up Return" << -1 << "none" << -1 << "MENU"
        << "startFunktionskontrolle";
    // The same key opens different menus by state: Tab gives the trigger pair during ventilation,
    // the patient menu on the patient page and the alarm limits once a mode is chosen. That is why
    // each row carries its state.
    QTest::newRow("mode chosen: Tab opens the alarm limits")
        << C << "Tab" << 1 << "left" << 10 << "MENU"
        << "";
    QTest::newRow("mode chosen: back from the alarm limits")
        << C << "Tab Return" << -1 << "none" << -1 << "MENU,AFTER_FK"
        << "";
    QTest::newRow("mode chosen: Return reopens the mode menu")
        << C << "Return" << 12 << "plain" << 1 << "MENU"
        << "";
    QTest::newRow("reopened mode menu: back leads to the patient menu")
        << C << "Return Up Return" << 15 << "plain" << 1 << "MENU,MENU"
        << "";
    QTest::newRow("function-check summary opened") << P << "fk" << 26 << "left" << 8 << "MENU"
                                                   << "";
    // The controller then enters the start menu again: it closes the menus, none open, and
    // shows the start menu's soft keys itself.
    QTest::newRow("function-check summary: OK ends the function check")
        << P << "fk Return" << -1 << "none" << -1 << "MENU,STARTMENU,BEATMUNG"
        << "funktionsKontrolleDone";
    QTest::newRow("function-check summary closed on a time-out")
        << P << "fk close" << -1 << "none" << -1 << "MENU,STARTMENU,BEATMUNG"
        << "funktionsKontrolleDone";
    // Whatever menu closes, the soft keys are those of the start menu's state.
    QTest::newRow("start menu: the language menu closed")
        << P << "L Return" << -1 << "none" << -1 << "MENU,STARTMENU"
        << "";
    QTest::newRow("mode chosen: the language menu closed")
        << C << "L Return" << -1 << "none" << -1 << "MENU,AFTER_FK"
        << "";
    // Reopening the mode menu takes the start menu back to its patient page. Closing it without a
    // choice therefore ends on STARTMENU, while choosing a mode again, as in the next row, ends on
    // AFTER_FK.
    QTest::newRow("reopened mode menu closed: the patient page's keys")
        << C << "Return close" << -1 << "none" << -1 << "MENU,STARTMENU"
        << "";
    QTest::newRow("mode chosen again after the reopened mode menu")
        << C << "Return Down Down Down Down Down Return" << -1 << "none" << -1 << "MENU,AFTER_FK"
        << "modusChange(2)";
}

void TestMenuSet::walkByKeys()
{
    QFETCH(int, state);
    QFETCH(QString, keys);
    QFETCH(int, open);
    QFETCH(QString, focus);
    QFETCH(int, cursor);
    QFETCH(QString, softkeys);
    QFETCH(QString, signalNames);

    // The rows of the start menu replace SIMV by IPPV before the state is entered. State and mode
    // both have to be set before the first key, because the controller decides by them what a key
    // opens.
    rig = ventilating();
    if (state != int(MenuSetRig::StartMenu::NotShown))
        rig->setValue(Set::B_MODE, Modus::IPPV);
    rig->setStartMenu(MenuSetRig::StartMenu(state));
    rig->keys(keys);

    QCOMPARE(rig->menus->getOpenMenuId(), open);
    QCOMPARE(rig->menus->isAnyMenuOpen(), open != -1);
    QCOMPARE(rig->focus(), focus);
    // The logs are compared as one joined string, so a wrong order, a repeated assignment or an
    // extra one fails, and the message shows the whole sequence. An empty log joins to an empty
    // string, which equals the "" of the rows.
    QCOMPARE(rig->softkeys.join(QLatin1Char(',')), softkeys);
    QCOMPARE(rig->signalLog.join(QLatin1Char(',')), signalNames);
    if (open != -1) {
        QCOMPARE(rig->cursor(open), cursor);
        // The keys go to the half that has the focus, and it is on screen.
        QCOMPARE(AtomCustomMenu::activeMenu, rig->menu(open));
        QVERIFY(rig->menu(open)->isVisible());
    } else {
        // After the end of a path no menu may stay on screen, the other half of a pair included.
        // Asking for the open menu's id alone would not notice a half that was left visible.
        for (int id : MENU_IDS)
            QVERIFY2(rig->menu(id)->isHidden(), qPrintable(QString::number(id)));
    }
    // The view shows the last assignment, or the controller's own made after it: the key-test
    // page of a running function check has the ventilation soft keys, the start menu's patient
    // page its own once no menu is open.
    if (!rig->softkeys.isEmpty()) {
        // The position in this list has to equal the number of the matching SK_ constant, as the
        // index is compared with getSkBelegung() below: a last entry "VALUEMENU" gives 2. A name
        // that is not in the list gives -1 and fails the comparison.
        int shown = QStringList({"BEATMUNG", "MENU", "VALUEMENU", "STARTMENU", "AFTER_FK"})
                        .indexOf(rig->softkeys.last());
        // Two rows need these cases. After "Return Up Return" on the patient page the last entry
        // is MENU, but the running function check shows the ventilation keys. After "fk Return"
        // the last entry is BEATMUNG, but the patient page has put its own keys back.
        if (rig->controller()->isFunktionsKontrolleActive())
            shown = View::SK_BEATMUNG;
        else if (rig->startMenu() == MenuSetRig::StartMenu::PatientPage
                 && !rig->menus->isAnyMenuOpen())
            shown = View::SK_STARTMENU;
        QCOMPARE(int(rig->view->getSkBelegung()), shown);
    }
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuSet::startVentCommitsTheChosenMode()
{
    rig = ventilating();
    // Starting from 0 makes the edit visible: any raised value is above it, so the test need not
    // know the step by which a key changes PEEP.
    rig->setValue(Set::PEEP, 0);
    rig->keys(QStringLiteral("M Down Down Return"));
    // The parameters' title names the mode being chosen.
    AdvancedMenu *parameters = rig->menu(MenuSet::MENU_BEATMUNGSPARAMETER);
    QCOMPARE(parameters->getFullTitle(), QStringLiteral("Ventilation parameters PCV"));
    // PEEP, a value of the chosen mode, edited as a pending value.
    rig->keys(QStringLiteral("Down Down Return Down Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_BEATMUNGSPARAMETER));
    QCOMPARE(rig->cursor(MenuSet::MENU_BEATMUNGSPARAMETER), 1);
    // While a mode is being chosen, a confirmed edit goes into the pending value alone. The
    // running settings, PEEP 0 and SIMV, have to stay untouched until ventilation is started.
    QVERIFY(rig->pending(Set::PEEP) > 0);
    QCOMPARE(rig->value(Set::PEEP), 0);
    QCOMPARE(rig->value(Set::B_MODE), int(Modus::SIMV));

    rig->keys(QStringLiteral("Up Up Return"));
    QCOMPARE(rig->signalLog.last(), QStringLiteral("activateBeatmungsModus"));
    QCOMPARE(rig->value(Set::B_MODE), int(Modus::PCV));
    QVERIFY(rig->value(Set::PEEP) > 0);
    // The temporary title lasts until the menu is hidden.
    QCOMPARE(parameters->getFullTitle(), QStringLiteral("Ventilation parameters"));
}

void TestMenuSet::closingDiscardsTheChosenMode()
{
    // Closing is the counterpart of the commit above. The confirmed mode never changed, the
    // pending one has to fall back to it, and the preview has to be closed; an open preview would
    // let the abandoned choice show up again in the next menu.
    rig = ventilating();
    rig->keys(QStringLiteral("M Down Down Return close"));
    QCOMPARE(rig->value(Set::B_MODE), int(Modus::SIMV));
    QCOMPARE(rig->pending(Set::B_MODE), int(Modus::SIMV));
    QVERIFY(!global::datenpool->getEPByID(Set::B_MODE)->isPreviewOpen());
}

void TestMenuSet::deviceConfiguration_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("gasType");
    QTest::addColumn<bool>("hygFilter");
    QTest::addColumn<bool>("bodyLength");
    QTest::addColumn<int>("volumeLowerLimit");
    QTest::addColumn<bool>("alarmLedAdjustable");

    // A row sets at most one option, so each effect is seen on its own and the remaining columns
    // show that this option does not touch the others. The first row gives the state without
    // options.
    QTest::newRow("none") << 0 << false << false << false << 50 << false;
    QTest::newRow("gas type") << OpModeSettings::GAS_TYPE_SELECTION << true << false << false << 50
                              << false;
    QTest::newRow("hygiene filter")
        << OpModeSettings::HYGIENE_FILTER << false << true << false << 50 << false;
    QTest::newRow("body length") << OpModeSettings::BODY_LENGTH_ENTRY << false << false << true
                                 << 50 << false;
    QTest::newRow("quiet audio") << OpModeSettings::LOW_AUDIO_VOLUME << false << false << false << 0
                                 << false;
    QTest::newRow("alarm LED off")
        << OpModeSettings::ALARM_LED_OFF << false << false << false << 50 << true;
}

void TestMenuSet::deviceConfiguration()
{
    QFETCH(int, bits);
    QFETCH(bool, gasType);
    QFETCH(bool, hygFilter);
    QFETCH(bool, bodyLength);
    QFETCH(int, volumeLowerLimit);
    QFETCH(bool, alarmLedAdjustable);

    rig = std::make_unique<MenuSetRig>([bits] {
        global::datenpool->getEPByID(Set::OPMODESETTINGS)->setValue(bits);
        // Both start values differ from what the configuration may set. A gas type of 2 survives
        // with the gas-type option and becomes 0 without it; the LED limit of 20 stays while the
        // LED is fixed and becomes 0 once it is adjustable. Starting from 0 would hide both
        // effects.
        global::datenpool->getEPByID(Set::GAS_TYPE)->setValue(2);
        global::datenpool->getEPByID(Set::ALARMLED_BRIGHTNESS)->setLowerLimit(20);
    });
    QCOMPARE(rig->line(MenuSet::MENU_OPTIONEN, "GasType")->isVisible(), gasType);
    QCOMPARE(rig->value(Set::GAS_TYPE), gasType ? 2 : 0);
    QCOMPARE(rig->line(MenuSet::MENU_OPTIONEN, "HygFilter")->isVisible(), hygFilter);
    QCOMPARE(rig->line(MenuSet::MENU_NEUER_PATIENT, "BodyLength")->isVisible(), bodyLength);
    const IntegerEinstellParameter *volume = global::datenpool->getEPByID(Set::AUDIO_VOLUME);
    QCOMPARE(volume->lowerLimit(), volumeLowerLimit);
    const IntegerEinstellParameter *led = global::datenpool->getEPByID(Set::ALARMLED_BRIGHTNESS);
    QCOMPARE(led->isAdjustable(Modus::IPPV), alarmLedAdjustable);
    QCOMPARE(led->lowerLimit(), alarmLedAdjustable ? 0 : 20);

    // Showing the patient menu refreshes its lines from PATIENT; the configuration holds.
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    rig->keys(QStringLiteral("Tab"));
    QCOMPARE(rig->line(MenuSet::MENU_NEUER_PATIENT, "BodyLength")->isVisible(), bodyLength);
    QCOMPARE(rig->line(MenuSet::MENU_NEUER_PATIENT, "Kleinkind")->isVisible(), true);
    // Up from the first line wraps to back, then reaches the line above it.
    rig->keys(QStringLiteral("Up Up"));
    QCOMPARE(rig->cursor(MenuSet::MENU_NEUER_PATIENT), bodyLength ? 4 : 3);
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuSet::withoutCo2Module()
{
    rig = std::make_unique<MenuSetRig>(
        [] { global::datenpool->getEPByID(Set::CO2Module)->setValue(0); });
    // The missing module shows in three places: the etCO2 limits cannot be adjusted, the line to
    // the CO2 configuration is hidden, and so are the curve views 2, 3 and 5, while views 1 and 4
    // remain.
    QVERIFY(!global::datenpool->isAdjustable(Set::ETCO2_HIGH, Modus::SIMV));
    QVERIFY(!global::datenpool->isAdjustable(Set::ETCO2_LOW, Modus::SIMV));
    QVERIFY(!rig->line(MenuSet::MENU_OPTIONEN, "CO2Konfig")->isVisible());
    for (const char *view : {"view2", "view3", "view5"})
        QVERIFY2(!rig->line(MenuSet::MENU_KURVEN, view)->isVisible(), view);
    for (const char *view : {"view1", "view4"})
        QVERIFY2(rig->line(MenuSet::MENU_KURVEN, view)->isVisible(), view);

    // The alarm limits then offer no etCO2 lines.
    rig->setValue(Set::B_MODE, Modus::SIMV);
    rig->keys(QStringLiteral("alarmhold"));
    QVERIFY(!rig->line(MenuSet::MENU_ALARMGRENZEN, "etCO2UP")->isVisible());
    QVERIFY(!rig->line(MenuSet::MENU_ALARMGRENZEN_RIGHT, "etCO2Down")->isVisible());

    // Moved out and destroyed before the next rig is built. Assigning a new rig straight to the
    // member would construct it while the old one was still alive, and the tests reach the data
    // pool through the single pointer global::datenpool.
    std::unique_ptr<MenuSetRig> withModule = std::move(rig);
    withModule.reset();
    rig = std::make_unique<MenuSetRig>();
    QVERIFY(rig->line(MenuSet::MENU_OPTIONEN, "CO2Konfig")->isVisible());
    QVERIFY(rig->line(MenuSet::MENU_KURVEN, "view3")->isVisible());
}

void TestMenuSet::bodyHeightLowerLimit()
{
    rig = std::make_unique<MenuSetRig>();
    const IntegerEinstellParameter *height = global::datenpool->getEPByID(Set::BodyHeight);
    const int vtLower = global::datenpool->getEPByID(Set::VT)->lowerLimit();
    const int lower = height->lowerLimit();
    // The smallest height on the encoder's grid whose volume VT can be set to.
    QVERIFY(lower > 50);
    QVERIFY(AutoVtF::getAutoVtF(lower, false).vt >= vtLower);
    QVERIFY(AutoVtF::getAutoVtF(lower - 5, false).vt < vtLower);
    QCOMPARE(lower % 5, 0);
}

void TestMenuSet::rampPictures()
{
    rig = std::make_unique<MenuSetRig>();
    AdvancedMenu *ramps = rig->menu(MenuSet::MENU_BEATMUNGSPARAMETER_EXT_RIGHT);
    const char *const files[] = {"flowRampeFull", "flowRampeMedium", "flowRampeLow"};
    for (int line : {1, 2}) {
        const AtomCustomMenuItem *item = ramps->getItem(std::size_t(line));
        for (int value = 0; value < 3; ++value) {
            const QString base = QStringLiteral(":/Resources/%1").arg(QLatin1String(files[value]));
            QVERIFY(samePicture(item->getBitMap(value), QPixmap(base + ".png")));
            QVERIFY(samePicture(item->getBitMapCursor(value), QPixmap(base + "Cursor.png")));
        }
    }
}

void TestMenuSet::functionCheckSummary_data()
{
    QTest::addColumn<int>("keypad");
    QTest::addColumn<int>("syTaven");
    QTest::addColumn<int>("hose");
    QTest::addColumn<int>("sensors");
    QTest::addColumn<int>("pneumatic");
    QTest::addColumn<int>("filter");

    // In each column 2 is passed and 1 is failed; any other number counts as not tested. The last
    // row checks this with 7 and -1, which have to give the same picture as 0.
    QTest::newRow("all passed") << 2 << 2 << 2 << 2 << 2 << 2;
    QTest::newRow("all failed") << 1 << 1 << 1 << 1 << 1 << 1;
    QTest::newRow("not tested") << 0 << 0 << 0 << 0 << 0 << 0;
    // Each result on its own line: one failure at a time.
    QTest::newRow("keypad failed") << 1 << 2 << 2 << 2 << 2 << 2;
    QTest::newRow("flow sensor failed") << 2 << 1 << 2 << 2 << 2 << 2;
    QTest::newRow("hose failed") << 2 << 2 << 1 << 2 << 2 << 2;
    QTest::newRow("sensors failed") << 2 << 2 << 2 << 1 << 2 << 2;
    QTest::newRow("pneumatics failed") << 2 << 2 << 2 << 2 << 1 << 2;
    QTest::newRow("filter due, XC part stopped") << 2 << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("unknown value is not tested") << 7 << -1 << 2 << 2 << 2 << 2;
}

void TestMenuSet::functionCheckSummary()
{
    QFETCH(int, keypad);
    QFETCH(int, syTaven);
    QFETCH(int, hose);
    QFETCH(int, sensors);
    QFETCH(int, pneumatic);
    QFETCH(int, filter);

    rig = std::make_unique<MenuSetRig>();
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    // The results are in place before "fk" opens the summary. The test reads the pictures once
    // after that and does not look at later changes of the results.
    rig->functionCheck.Keypad = keypad;
    rig->functionCheck.SyTaven = syTaven;
    rig->functionCheck.HoseSystem = hose;
    rig->functionCheck.Sensors = sensors;
    rig->functionCheck.Pneumatic = pneumatic;
    rig->functionCheck.Filter = filter;
    rig->keys(QStringLiteral("fk"));

    const auto expected = [this](int result) -> const QPixmap & {
        if (result == 2)
            return rig->menus->getTestOkPicture();
        return result == 1 ? rig->menus->getTestFailedPicture()
                           : rig->menus->getTestUnknownPicture();
    };
    AdvancedMenu *pictures = rig->menu(MenuSet::MENU_FK_ZUSAMMENFASSUNG_RIGHT);
    // Ties each line to its result by name, not by position, because the columns of the data stand
    // in a different order. The names end in "_good" whatever the result is; the picture alone
    // tells how the test ended.
    const std::pair<const char *, int> lines[] = {
        {"SyTaven_good", syTaven}, {"Hose_good", hose},     {"Pneumatic_good", pneumatic},
        {"Sensors_good", sensors}, {"Keypad_good", keypad}, {"Filter_good", filter},
    };
    for (const auto &line : lines) {
        const AtomCustomMenuItem *item
            = rig->line(MenuSet::MENU_FK_ZUSAMMENFASSUNG_RIGHT, line.first);
        QVERIFY2(item, line.first);
        QVERIFY2(samePicture(item->getBitMap(0), expected(line.second)), line.first);
        // The left half shows the name on the same line.
        QCOMPARE(
            rig->menu(MenuSet::MENU_FK_ZUSAMMENFASSUNG)->getItemNoByName(QLatin1String(line.first)),
            pictures->getItemNoByName(QLatin1String(line.first)));
    }
    // Without these two checks the comparisons above could pass for nothing: pictures that failed
    // to load are all null and therefore equal, and a shared picture for passed and failed would
    // match as well.
    QVERIFY(!rig->menus->getTestOkPicture().toImage().isNull());
    QVERIFY(rig->menus->getTestOkPicture().toImage()
            != rig->menus->getTestFailedPicture().toImage());
    QVERIFY(rig->menu(MenuSet::MENU_FK_ZUSAMMENFASSUNG)->isVisible());
    QVERIFY(pictures->isVisible());
}

void TestMenuSet::filterLine_data()
{
    // Seconds from the rig's present time until the change is due. The value -1 is a marker that
    // leaves the time of a fresh device in place, so it cannot be used for "one second overdue".
    QTest::addColumn<qint64>("dueIn");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("wear");
    QTest::addColumn<QString>("text");

    // A fresh device's filter is due in 182.5 days.
    QTest::newRow("fresh device") << qint64(-1) << 0 << 0 << "Ansaugfilter (noch 182 Tage)";
    QTest::newRow("one day and a bit") << DAY + 10 << 0 << 0 << "Ansaugfilter (noch 1 Tage)";
    QTest::newRow("due in less than a day") << DAY - 1 << 0 << 0 << "Ansaugfilter (noch 0 Tage)";
    QTest::newRow("three days overdue") << -3 * DAY << 0 << 0 << "Ansaugfilter (noch -3 Tage)";
    // With the hygiene filter the line shows what is left, taken from the wear and not from a
    // date, so the due time stays at its marker. A wear of 43200 leaves 50%; 100000 lies beyond
    // the end of the scale and shows 0%, not a negative share.
    QTest::newRow("hygiene filter half used")
        << qint64(-1) << OpModeSettings::HYGIENE_FILTER << 43200 << "Hygiene-Ansaugfilter (50%)";
    QTest::newRow("hygiene filter used up")
        << qint64(-1) << OpModeSettings::HYGIENE_FILTER << 100000 << "Hygiene-Ansaugfilter (0%)";
}

void TestMenuSet::filterLine()
{
    QFETCH(qint64, dueIn);
    QFETCH(int, bits);
    QFETCH(int, wear);
    QFETCH(QString, text);

    rig = std::make_unique<MenuSetRig>(
        [bits] { global::datenpool->getEPByID(Set::OPMODESETTINGS)->setValue(bits); });
    // The expected texts are German, so the language is switched before the summary is opened.
    // Checking the result catches a language that could not be set, which would otherwise appear
    // as a confusing difference in the text.
    QVERIFY(rig->device.datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
    rig->menus->updateLanguageFromRepository();
    rig->setValue(Set::HygFilter_s, wear);
    if (dueIn != -1)
        rig->device.datenpool->filterChangeTime = TestDevice::DEFAULT_NOW + dueIn;
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    rig->keys(QStringLiteral("fk"));
    QCOMPARE(paintedText(rig->line(MenuSet::MENU_FK_ZUSAMMENFASSUNG, "Filter_good")), text);

    // A language change while the summary is shown keeps the line filled in.
    QVERIFY(rig->device.datenpool->setActiveLanguage(QStringLiteral("EN-GB")));
    // Only the absence of an open marker is checked for English, which leaves the wording free to
    // change. Going back to German then has to give exactly the first text, so the argument has
    // survived two changes with the summary still open.
    QVERIFY(!paintedText(rig->line(MenuSet::MENU_FK_ZUSAMMENFASSUNG, "Filter_good"))
                 .contains(QLatin1String("%1")));
    QVERIFY(rig->device.datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
    QCOMPARE(paintedText(rig->line(MenuSet::MENU_FK_ZUSAMMENFASSUNG, "Filter_good")), text);
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_FK_ZUSAMMENFASSUNG));
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuSet::filterReset_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("reset");

    // Options, "Hygiene intake filter", then "Ja" (the line above "Nein") or "Nein".
    QTest::newRow("yes") << "Up Return" << true;
    QTest::newRow("no") << "Return" << false;
}

void TestMenuSet::filterReset()
{
    QFETCH(QString, keys);
    QFETCH(bool, reset);

    rig = std::make_unique<MenuSetRig>([] {
        global::datenpool->getEPByID(Set::OPMODESETTINGS)->setValue(OpModeSettings::HYGIENE_FILTER);
    });
    rig->setValue(Set::B_MODE, Modus::SIMV);
    rig->setValue(Set::HygFilter_s, 5000);
    // The clock is moved on because a fresh filter is already due 182.5 days after the default
    // time. Without the ten days a reset would write the number that is there anyway, and the
    // check could not tell it from no reset.
    const qint64 later = TestDevice::DEFAULT_NOW + 10 * DAY;
    rig->device.io.setWallDateTime(QDateTime::fromSecsSinceEpoch(later));
    const qint64 before = rig->device.datenpool->filterChangeTime;

    // Main, Options (line 7), then its filter line (line 6).
    rig->keys(QStringLiteral("F2 Up Up Return Up Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_FILTERCHANGE));
    rig->keys(keys);
    // Reads as "if the answer was yes, no menu is open". For "no" the condition holds in any case,
    // and the branch below checks that the options menu is shown again.
    QVERIFY(!rig->menus->isAnyMenuOpen() || reset == false);
    if (reset) {
        // A reset counts from the present wall time, not from the old due time: 15768000 seconds
        // are 182.5 * 86400. The wear of the hygiene filter goes back to 0 in the same step.
        QCOMPARE(rig->device.datenpool->filterChangeTime, later + 15768000);
        QCOMPARE(rig->value(Set::HygFilter_s), 0);
        QCOMPARE(rig->softkeys.last(), QStringLiteral("BEATMUNG"));
    } else {
        QCOMPARE(rig->device.datenpool->filterChangeTime, before);
        QCOMPARE(rig->value(Set::HygFilter_s), 5000);
        QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_OPTIONEN));
    }
}

void TestMenuSet::coupledSettingsHighlighted()
{
    rig = ventilating();
    // Mode PCV, then the PINSP line (line 3) into the right half.
    rig->keys(QStringLiteral("M Down Down Return Down Down Down Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_BEATMUNGSPARAMETER_RIGHT));
    QCOMPARE(rig->cursor(MenuSet::MENU_BEATMUNGSPARAMETER_RIGHT), 3);

    AdvancedMenu *right = rig->menu(MenuSet::MENU_BEATMUNGSPARAMETER_RIGHT);
    // Finds the line by its setting, so the checks do not depend on the order of the lines. An
    // override of 0 means that the line keeps its normal background; 7 is the mark.
    const auto background = [right](int id) {
        return right->getItem(std::size_t(right->getItemNoByParameterId(id)))
            ->getBackgroundOverride();
    };
    // Settings outside the given set stay unmarked, and that includes PINSP, the line being
    // edited.
    rig->menus->updateViewHighlight({Set::PEEP, Set::PMAX});
    QCOMPARE(background(Set::PEEP), 7);
    QCOMPARE(background(Set::PMAX), 7);
    QCOMPARE(background(Set::FREQ), 0);
    QCOMPARE(background(Set::PINSP), 0);

    // Each call replaces the whole set and does not add to it: PEEP was marked a moment ago and
    // has to lose its mark because it is no longer named.
    rig->menus->updateViewHighlight({Set::PMAX});
    QCOMPARE(background(Set::PEEP), 0);
    QCOMPARE(background(Set::PMAX), 7);

    // Confirming the value clears every mark.
    rig->keys(QStringLiteral("Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_BEATMUNGSPARAMETER));
    QCOMPARE(background(Set::PMAX), 0);
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuSet::viewHighlightsWhileARightHalfEdits()
{
    rig = ventilating();
    // Looks at the field on the main view that shows the setting, not at a line of a menu. The
    // colour is read afresh at each call, so the same lambda serves before and after the confirm.
    const auto field = [this](int id) {
        return rig->view->getDisplayUnitByEinstellParameterID(unsigned(id))->getFillColor();
    };
    const QColor marked = GraphicsUtilities::getColorByID(7);
    const QColor plain = GraphicsUtilities::getColorByID(15);
    // The alarm limits from the main menu, the first limit into the right half.
    rig->keys(QStringLiteral("F2 Down Down Return Down Return"));
    QCOMPARE(rig->focus(), QStringLiteral("right"));
    // The set names ventilation values while an alarm limit is being edited. Their fields on the
    // view have to be marked although the open menu has no part in showing them.
    rig->menus->updateViewHighlight({Set::PEEP, Set::FREQ});
    QCOMPARE(field(Set::PEEP), marked);
    QCOMPARE(field(Set::FREQ), marked);
    // Only the two menus of ventilation values mark their own lines.
    AdvancedMenu *right = rig->menu(MenuSet::MENU_ALARMGRENZEN_RIGHT);
    for (std::size_t i = 0; i < right->getItemCount(); ++i)
        QCOMPARE(right->getItem(i)->getBackgroundOverride(), 0);

    rig->keys(QStringLiteral("Return"));
    QCOMPARE(field(Set::PEEP), plain);
    QCOMPARE(field(Set::FREQ), plain);
}

void TestMenuSet::leftHalfDoesNotHighlight()
{
    rig = ventilating();
    rig->keys(QStringLiteral("M Down Down Return"));
    QCOMPARE(rig->focus(), QStringLiteral("left"));
    rig->menus->updateViewHighlight({Set::PEEP});
    AdvancedMenu *right = rig->menu(MenuSet::MENU_BEATMUNGSPARAMETER_RIGHT);
    QCOMPARE(right->getItem(1)->getBackgroundOverride(), 0);
    QCOMPARE(rig->view->getDisplayUnitByEinstellParameterID(Set::PEEP)->getFillColor(),
             GraphicsUtilities::getColorByID(15));
}

void TestMenuSet::unknownSubMenuIsIgnored()
{
    rig = ventilating();
    // "cont" of the backup parameters names no menu; it shows while a mode is chosen.
    global::datenpool->beginPreview();
    rig->menus->openMenu(MenuSet::MENU_BACKUPVENTILATION, 0);
    AtomCustomMenuItem *cont = rig->line(MenuSet::MENU_BACKUPVENTILATION, "cont");
    QVERIFY(cont->isVisible());
    QCOMPARE(rig->cursor(MenuSet::MENU_BACKUPVENTILATION), 11);
    rig->keys(QStringLiteral("Return"));
    // Id 36 is one of the gaps in the menu ids. The request has to be logged as exactly one error
    // and otherwise change nothing: the menu stays open, the preview is kept, and no fatal entry
    // is written.
    QCOMPARE(rig->device.io.countLines(QStringLiteral("no menu with id 36"), LOG_LEVEL_ERROR), 1);
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_BACKUPVENTILATION));
    QVERIFY(rig->menu(MenuSet::MENU_BACKUPVENTILATION)->isVisible());
    QVERIFY(global::datenpool->getEPByID(Set::B_MODE)->isPreviewOpen());
    QCOMPARE(rig->fatalEntries(), 0);

    // Without a chosen mode the line is not offered.
    rig->keys(QStringLiteral("close"));
    rig->menus->openMenu(MenuSet::MENU_BACKUPVENTILATION, 0);
    QVERIFY(!cont->isVisible());
    QCOMPARE(rig->cursor(MenuSet::MENU_BACKUPVENTILATION), 12);
}

void TestMenuSet::reReadAlarmLimits()
{
    rig = ventilating();
    rig->keys(QStringLiteral("alarmhold"));
    AdvancedMenu *right = rig->menu(MenuSet::MENU_ALARMGRENZEN_RIGHT);
    const std::size_t mvUp = std::size_t(right->getItemNoByName(QStringLiteral("MVUp")));
    rig->setValue(Set::MV_HIGH, rig->value(Set::MV_HIGH) + 500);
    // The line keeps the value it read when the menu was shown, so a limit changed from elsewhere
    // does not reach it by itself. Checking the difference first makes sure that the comparison
    // after reReadAlarmLimits() proves something.
    QVERIFY(right->getItem(mvUp)->getValue() != rig->value(Set::MV_HIGH));
    rig->menus->reReadAlarmLimits();
    QCOMPARE(right->getItem(mvUp)->getValue(), rig->value(Set::MV_HIGH));
}

void TestMenuSet::languageChangeToGerman()
{
    rig = ventilating();
    QCOMPARE(rig->menu(MenuSet::MENU_MAIN)->getTitle(), QStringLiteral("Main menu"));
    // The language menu scrolls and does not wrap: from back up to the fifth language.
    rig->keys(QStringLiteral("L") + QStringLiteral(" Up").repeated(16));
    QCOMPARE(rig->line(MenuSet::MENU_SPRACHE, "DE-DE")->getValueText(), QStringLiteral("Deutsch"));
    QCOMPARE(rig->cursor(MenuSet::MENU_SPRACHE),
             rig->menu(MenuSet::MENU_SPRACHE)->getItemNoByName(QStringLiteral("DE-DE")));
    rig->keys(QStringLiteral("Return"));
    QCOMPARE(rig->device.datenpool->getActiveLanguage(), QStringLiteral("DE-DE"));
    QVERIFY(!rig->menus->isAnyMenuOpen());
    QCOMPARE(rig->softkeys.last(), QStringLiteral("BEATMUNG"));

    rig->keys(QStringLiteral("F2"));
    QCOMPARE(rig->menu(MenuSet::MENU_MAIN)->getTitle(), QStringLiteral("Hauptmenü"));
    // A double menu's title is split over its halves again.
    AdvancedMenu *limits = rig->menu(MenuSet::MENU_ALARMGRENZEN);
    // Each half holds a part of the title, so the parts are joined before they are compared.
    // Trimming takes off spaces at the outer ends, while a gap at the joint inside the word would
    // still fail.
    QCOMPARE((limits->getTitle() + limits->getRightMenu()->getTitle()).trimmed(),
             QStringLiteral("Alarmgrenzen"));
    // New texts may change the widths of the halves. The pair still has to end at the edge that
    // construction() checks.
    QCOMPARE(limits->getRightMenu()->geometry().right(), 714);

    // The language menu marks the active language.
    rig->keys(QStringLiteral("L"));
    QVERIFY(rig->line(MenuSet::MENU_SPRACHE, "DE-DE")->isChecked());
    QVERIFY(!rig->line(MenuSet::MENU_SPRACHE, "EN-GB")->isChecked());
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuSet::activeLanguageAgainChangesNothing()
{
    rig = ventilating();
    int changes = 0;
    // Counts the signal itself, since the name of the active language would look the same after a
    // needless change. The confirm still closes the menus, as it does for a new language.
    connect(rig->device.datenpool.get(), &DatenPool::languageChanged, [&changes] { ++changes; });
    // English, the seventh language.
    rig->keys(QStringLiteral("L") + QStringLiteral(" Up").repeated(14) + QStringLiteral(" Return"));
    QCOMPARE(changes, 0);
    QCOMPARE(rig->device.datenpool->getActiveLanguage(), QStringLiteral("EN-GB"));
    QVERIFY(!rig->menus->isAnyMenuOpen());
}

void TestMenuSet::languageUpdateShowsTheOpenMenuAgain()
{
    rig = ventilating();
    rig->keys(QStringLiteral("F2 Up Up"));
    rig->menus->updateLanguageFromRepository();
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_MAIN));
    QCOMPARE(rig->cursor(MenuSet::MENU_MAIN), 7);
    QCOMPARE(AtomCustomMenu::activeMenu, rig->menu(MenuSet::MENU_MAIN));
    rig->keys(QStringLiteral("close"));

    // An open left half below its title hands the focus to its right half on that line,
    // and a confirm there returns to the left half.
    rig->keys(QStringLiteral("F2 Down Down Return Down"));
    QCOMPARE(rig->cursor(MenuSet::MENU_ALARMGRENZEN), 2);
    // Emptied so that the list below holds just what the update itself causes: MENU for the pair
    // being shown again, then VALUEMENU for the focus moving to the right half.
    rig->softkeys.clear();
    rig->menus->updateLanguageFromRepository();
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_ALARMGRENZEN_RIGHT));
    QCOMPARE(rig->cursor(MenuSet::MENU_ALARMGRENZEN_RIGHT), 2);
    QCOMPARE(rig->softkeys, QStringList({"MENU", "VALUEMENU"}));
    rig->keys(QStringLiteral("Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_ALARMGRENZEN));
    QCOMPARE(rig->focus(), QStringLiteral("left"));
    QCOMPARE(rig->fatalEntries(), 0);
}

// Every line of every double menu's left half, with the cursor on it and, where the line
// leads into the right half, with the focus there: a language change shows the menu again,
// the focus is on a line that has a setting (or in the left half), and the next device key
// (each key in turn) reaches no assertion.
void TestMenuSet::everyDoubleMenuRowThroughALanguageChangeAndAKey()
{
    rig = ventilating();
    const QStringList keys = {"N", "Down", "M", "Return", "Tab", "Up"};
    const QString languages[] = {QStringLiteral("DE-DE"), QStringLiteral("EN-GB")};
    // Counts the completed passes and also picks the key and the language of the next one.
    // Languages have to alternate without a gap, because setting the active language again changes
    // nothing; the count therefore goes up only after a pass that has switched the language.
    int walked = 0;
    int rightHalf = 0;
    for (int id : MENU_IDS) {
        AdvancedMenu *left = rig->menu(id);
        if (!left->isLeftMenu())
            continue;
        // Starts at 1 because item 0 is not a line to stand on: given to openMenu() it asks for
        // the menu's default line.
        for (std::size_t row = 1; row < left->getItemCount(); ++row) {
            const AtomCustomMenuItem *line = left->getItem(row);
            for (bool entered : {false, true}) {
                // A sub-menu id of -4 is the code for "move the focus into the right half". For
                // other lines the second pass is left out, since Return would open another menu or
                // run an action there.
                if (entered && line->getSubMenuId() != -4)
                    continue;
                const QString &key = keys[walked % keys.size()];
                const QByteArray where = QStringLiteral("menu %1 line %2 (%3)%4, then %5")
                                             .arg(id)
                                             .arg(row)
                                             .arg(line->getName(), entered ? ", entered" : "", key)
                                             .toUtf8();
                rig->menus->openMenuOnLeftLine(MenuSet::MENU_ENUM(id), int(row));
                // If the cursor came to rest elsewhere, the line is hidden or cannot be selected.
                // The break leaves the inner loop, so the second pass for this line is dropped
                // too, and neither pass counts as walked.
                if (left->getActiveItem() != row) {
                    // Not a line the cursor can stand on.
                    rig->keys(QStringLiteral("close"));
                    break;
                }
                if (entered)
                    rig->keys(QStringLiteral("Return"));
                QVERIFY(rig->device.datenpool->setActiveLanguage(languages[walked % 2]));
                QVERIFY2(rig->menus->isAnyMenuOpen(), where);
                const int open = rig->menus->getOpenMenuId();
                AdvancedMenu *focused = rig->menu(open);
                QCOMPARE(AtomCustomMenu::activeMenu, focused);
                // Both outcomes are allowed after the change. In the right half the active line
                // must belong to a setting, as the next key edits or confirms it; otherwise the
                // focus must be in the left half of the same menu and not in some other menu.
                if (focused->isRightMenu()) {
                    const AtomCustomMenuItem *value = focused->getItem(focused->getActiveItem());
                    QVERIFY2(value && value->getParameterID() >= 0, where);
                    ++rightHalf;
                } else {
                    QVERIFY2(open == id, where);
                }
                rig->key(key);
                // Checked after each key and not at the end, so the message names the menu, line
                // and key at which an entry was written, along with the entry itself.
                QVERIFY2(rig->fatalEntries() == 0, where + " " + rig->lastFatal().toUtf8());
                rig->keys(QStringLiteral("close"));
                ++walked;
            }
        }
    }
    // Every double menu has lines to walk; many of them lead to a value.
    QVERIFY(walked > 80);
    QVERIFY(rightHalf > 30);
}

void TestMenuSet::everyReachableMenuOpensAndCloses()
{
    rig = ventilating();
    // The menus the controller opens, and every menu their lines lead to.
    std::set<int> reachable;
    // The start of a search through the menu tree that takes the newest id first. Menus refer back
    // to each other, so an id is expanded only when its insert into the set succeeds; that ends
    // the search. Ids without a menu are dropped by the null check.
    std::vector<int> queue = {0, 1, 5, 7, 8, 9, 12, 15, 16, 26, 34};
    while (!queue.empty()) {
        const int id = queue.back();
        queue.pop_back();
        AdvancedMenu *menu = rig->menus->findMenu(id);
        if (!menu || !reachable.insert(id).second)
            continue;
        for (std::size_t i = 1; i < menu->getItemCount(); ++i) {
            // Negative ids are codes for an action or a move of the focus and do not name a menu,
            // so they are not followed.
            if (menu->getItem(i)->getSubMenuId() >= 0)
                queue.push_back(menu->getItem(i)->getSubMenuId());
        }
    }
    // Every menu but the right halves, which open with their left halves.
    for (int id : MENU_IDS) {
        if (!rig->menu(id)->isRightMenu())
            QVERIFY2(reachable.count(id), qPrintable(QString::number(id)));
    }

    for (int id : reachable) {
        const QByteArray name = QByteArray::number(id);
        // Only the value pairs open on a value: their first right-hand line has a setting.
        const bool onValue = !rig->menu(id)->isLeftMenu() || id == MenuSet::MENU_O2
            || id == MenuSet::MENU_DELTAP || id == MenuSet::MENU_TRIGGER;
        // Opens the menu on its default line and, where that is possible, on its first value. For
        // the other pairs the second pass repeats item 0. The keys in between may lead into other
        // menus, so the only thing expected afterwards is that closing leaves nothing open.
        for (int item : {0, onValue ? 1 : 0}) {
            rig->menus->openMenu(MenuSet::MENU_ENUM(id), item);
            QVERIFY2(rig->menus->isAnyMenuOpen(), name);
            QVERIFY2(rig->menu(id)->isVisible(), name);
            rig->keys(QStringLiteral("Down Down Up Tab M"));
            rig->keys(QStringLiteral("close"));
            QVERIFY2(!rig->menus->isAnyMenuOpen(), name);
            QVERIFY2(rig->menu(id)->isHidden(), name);
        }
        // Its last line (back, where there is one) activated.
        rig->menus->openMenu(MenuSet::MENU_ENUM(id), 0);
        rig->keys(QStringLiteral("Return"));
        rig->keys(QStringLiteral("close"));
        QVERIFY2(rig->fatalEntries() == 0, name + " " + rig->lastFatal().toUtf8());
    }
}

void TestMenuSet::everySubMenuLineOfTheTreeOpensItsMenu()
{
    rig = ventilating();
    // Lines of the main menu and of the options menu, reached by keys from back.
    for (int parent : {int(MenuSet::MENU_MAIN), int(MenuSet::MENU_OPTIONEN)}) {
        AdvancedMenu *menu = rig->menu(parent);
        for (std::size_t i = 1; i < menu->getItemCount(); ++i) {
            const AtomCustomMenuItem *line = menu->getItem(i);
            // Lines that carry a code or are hidden by the configuration are left out. A hidden
            // line could not be reached by keys either.
            if (line->getSubMenuId() < 0 || !line->isVisible())
                continue;
            const QByteArray name = line->getName().toLatin1();
            rig->keys(QStringLiteral("F2"));
            if (parent == MenuSet::MENU_OPTIONEN)
                rig->keys(QStringLiteral("Up Up Return"));
            QCOMPARE(rig->menus->getOpenMenuId(), parent);
            // Sets the cursor directly instead of counting key presses, because the keys pass over
            // hidden lines and the number of presses would depend on the configuration. The Return
            // that follows still goes through the normal key handling.
            rig->menu(parent)->setSelectedItem(int(i));
            rig->keys(QStringLiteral("Return"));
            QVERIFY2(rig->menus->getOpenMenuId() == line->getSubMenuId(), name);
            // The opened menu has to know this one as its parent, since that is where its back
            // line leads. The F2 after it closes everything, so the next F2 opens the main menu
            // afresh.
            QCOMPARE(rig->menu(line->getSubMenuId())->getParentMenuId(), parent);
            rig->keys(QStringLiteral("F2"));
            QVERIFY2(!rig->menus->isAnyMenuOpen(), name);
        }
    }
    QCOMPARE(rig->fatalEntries(), 0);
}

// before: keys with CPAP + ASB running; then the backup starts or the language changes;
// after: keys then. The open menu and the soft-key set that must be on screen.
void TestMenuSet::softKeysOfAnOpenMenuStayOnTop_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("assignment");

    struct Case
    {
        const char *name;
        const char *before;
        const char *after;
        int open;
        int assignment;
    };
    const Case cases[] = {
        {"main menu", "F2", "", MenuSet::MENU_MAIN, View::SK_MENU},
        {"sub-menu", "F2 Down Down Down Return", "", MenuSet::MENU_KURVEN, View::SK_MENU},
        {"left half", "F2 Down Down Return", "", MenuSet::MENU_ALARMGRENZEN, View::SK_MENU},
        {"right half", "F2 Down Down Return Down Return", "", MenuSet::MENU_ALARMGRENZEN_RIGHT,
         View::SK_VALUEMENU},
        {"main menu, then a sub-menu", "F2", "Down Down Down Return", MenuSet::MENU_KURVEN,
         View::SK_MENU},
        {"main menu, then a right half", "F2", "Down Down Return Down Return",
         MenuSet::MENU_ALARMGRENZEN_RIGHT, View::SK_VALUEMENU},
    };
    // Each case is run against both events, which gives twelve rows. The event is part of the
    // row's name because Qt Test identifies rows by it: "backup starts, main menu" and "language
    // changes, main menu".
    for (bool backup : {true, false}) {
        for (const Case &c : cases) {
            const QString name = QStringLiteral("%1, %2").arg(
                backup ? "backup starts" : "language changes", c.name);
            QTest::newRow(qPrintable(name))
                << backup << c.before << c.after << c.open << c.assignment;
        }
    }
}

void TestMenuSet::softKeysOfAnOpenMenuStayOnTop()
{
    QFETCH(bool, backup);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, open);
    QFETCH(int, assignment);

    rig = std::make_unique<MenuSetRig>();
    // CPAP + ASB from the mode menu, its settings as they are.
    rig->keys(QStringLiteral("M Down Down Down Return Return"));
    QCOMPARE(rig->value(Set::B_MODE), int(Modus::CPAPASB));
    QCOMPARE(rig->value(Set::BACKUPVENTILATION), 1);
    QVERIFY(!rig->menus->isAnyMenuOpen());

    rig->keys(before);
    QVERIFY(rig->menus->isAnyMenuOpen());
    if (backup) {
        // The board reports the apnoea once the patient has not breathed for the apnoea time.
        rig->board.queueStatus(PHASE_EXPIRATION, FLAG_APNOEA);
        rig->run(200);
        QVERIFY(rig->device.datenpool->getBackupModeHandler().isActive());
        QVERIFY(rig->value(Set::B_MODE) != int(Modus::CPAPASB));
    } else {
        QVERIFY(rig->device.datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
        QCOMPARE(rig->menu(MenuSet::MENU_MAIN)->getTitle(), QStringLiteral("Hauptmenü"));
    }
    // Empty in four of the six cases, where the menu that was open during the event is the one
    // checked. In the other two a further menu is opened afterwards, so its soft keys have to come
    // out on top as well.
    rig->keys(after);

    QCOMPARE(rig->menus->getOpenMenuId(), open);
    // The assignment number says which set the view means to show, not whether it can be seen: a
    // field raised over the keys would leave the number unchanged. That is why coveredSoftKeys()
    // looks at the stacking as well.
    QCOMPARE(int(rig->view->getSkBelegung()), assignment);
    const QStringList covered = coveredSoftKeys(*rig->view, assignment);
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
    QCOMPARE(rig->fatalEntries(), 0);
}

// The test class is defined in a .cpp file, so the output of moc has to be included below it.
// Without that include the functions declared by Q_OBJECT would have no definition, and the
// program would not link.
CORVANA_TEST_MAIN(TestMenuSet)

#include "tst_menuset.moc"
