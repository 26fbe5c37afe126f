/*
 * Tests an AdvancedMenu alone and as half of a double menu, where the left half names the lines
 * and the right half holds their values under the same line numbers. A test stores settings in a
 * MenuRig, builds a Pair on its screen, sends key clicks to that screen and compares the value on
 * the line with the pending value of the setting. The two differ while a value is being edited and
 * meet when Return confirms it. AtomCustomMenu::activeMenu, shared by all menus, tells which half
 * has the keys. Failed assertions of the menu code are read from the rig's log.
 */
#include "datapool/datenpool.h"
#include "menus/advancedmenu.h"
#include "support/isolatedfonts.h"
#include "support/menurig.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QStringList>
#include <memory>

namespace {

using Set = EinstellParameterSet;

const QString MENU_FIXTURE = QStringLiteral(":/fixtures/menu-fixture.xml");
const QString SOFTKEY_FIXTURE = QStringLiteral(":/fixtures/softkey-fixture.xml");
// The value a trigger line holds in place of a threshold once it is stepped past its upper limit.
constexpr int OFF = AtomCustomMenuItem::TRIGGER_OFF;

// The halves of a double menu, joined, titled and placed as the menu set does it.
struct Pair
{
    // The menus are built on the rig's screen but owned here, so the rig has to be declared before
    // the pair and outlive it.
    Pair(MenuRig &rig, const QString &leftName, const QString &rightName)
        : left(std::make_unique<AdvancedMenu>(&rig.screen, leftName))
        , right(std::make_unique<AdvancedMenu>(&rig.screen, rightName))
    {
        // Both links are set before the title is split, because splitting from the left half also
        // writes the title of the right one.
        left->setRightMenu(right.get());
        right->setLeftMenu(left.get());
        left->splitDoubleMenuTitle();
        left->updatePosition();
        right->updatePosition();
    }

    // Shows both halves with the keys and the cursor in the left one.
    void open(int line)
    {
        left->show();
        right->setActiveItem(0);
        right->show();
        // Showing the left half once more, after the right one, leaves the keys with it.
        left->show();
        left->setSelectedItem(line);
    }

    // Opens the pair and moves the focus into the right half on that line.
    void edit(MenuRig &rig, int line)
    {
        open(line);
        // The click goes to the screen, not to a menu, so it takes the same path as a key pressed
        // by the user.
        QTest::keyClick(&rig.screen, Qt::Key_Return);
    }

    // The line must exist: getItemNoByParameterId() returns -1 for no match, and the cast would
    // turn that into a huge index.
    QString text(int line) const { return right->getItem(std::size_t(line))->getValueText(); }
    int value(int line) const { return right->getItem(std::size_t(line))->getValue(); }
    bool visible(int line) const
    {
        return left->getItem(std::size_t(line))->isVisible()
            && right->getItem(std::size_t(line))->isVisible();
    }
    // Not the opposite of visible(): a line shown in one half only is neither, so a test that
    // expects true from either of them catches halves that disagree.
    bool hidden(int line) const
    {
        return !left->getItem(std::size_t(line))->isVisible()
            && !right->getItem(std::size_t(line))->isVisible();
    }
    // Trimmed because a title short enough for one half leaves a single blank in the other.
    QString joinedTitle() const { return (left->getTitle() + right->getTitle()).trimmed(); }

    std::unique_ptr<AdvancedMenu> left;
    std::unique_ptr<AdvancedMenu> right;
};

// The highlight lists a half emits.
struct Highlights
{
    // The connection captures this and has no context object that would end it, so the object must
    // stay where it is and the menu must not emit after it is gone.
    explicit Highlights(AdvancedMenu *menu)
    {
        QObject::connect(menu, &AdvancedMenu::updateViewHighlight,
                         [this](const EntangledList &list) { lists.push_back(list); });
    }
    // Kept in the order of emission; an empty list is the signal that ends a highlight.
    std::vector<EntangledList> lists;
};

// Key_M and Key_Down step a value up or the cursor forward, Key_Tab and Key_Up step back, and
// Key_Return confirms. Values on the lines can be compared right after the call, while the repaint
// waits for a later tick.
void press(MenuRig &rig, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&rig.screen, key);
}

} // namespace

// Qt Test runs the slots in the order of their declaration and feeds the rows of a _data slot to
// the test of the same name. Each test builds its own MenuRig and sets the settings it depends on;
// only the font is prepared once for all.
class TestAdvancedMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void halvesAndPartners();
    void bothPartnerIdsAreFatal();
    void partnersOfTheWrongKind();
    void pairGeometry_data();
    void pairGeometry();
    void titleSplitAfterTheMiddle();
    void titleSplitBalancesTheFreeSpace();
    void temporaryTitleUntilHidden();
    void visibilityFollowsThePendingMode_data();
    void visibilityFollowsThePendingMode();
    void linesShowPendingValues();
    void plainMenuReadsMarksWhenShown();
    void leftConfirmMovesTheFocus();
    void leftConfirmOfToggleAndRadioLines();
    void peepStopsAtPinspInPcv();
    void triggerStepsThroughOff();
    void triggerWithoutOffInAModeThatKeepsItOn();
    void frequencyConfirmAdaptsTi_data();
    void frequencyConfirmAdaptsTi();
    void tiStepsTheRatioOrSeconds();
    void otherKeysPassOn();
    void languageUpdateRejoinsTheTitle();
};

void TestAdvancedMenu::initTestCase()
{
    // Title splits are computed from text widths, so the font is checked first; if this slot
    // fails, Qt Test skips the other tests.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestAdvancedMenu::halvesAndPartners()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair pair(rig, "Alarmgrenzen", "RightAlarmgrenzen");
    QVERIFY(pair.left->isLeftMenu());
    QVERIFY(!pair.left->isRightMenu());
    QVERIFY(pair.right->isRightMenu());
    QCOMPARE(pair.left->getDoubleMenuID(), 20);
    QCOMPARE(pair.right->getDoubleMenuID(), 1);
    QCOMPARE(pair.left->getRightMenu(), pair.right.get());
    QCOMPARE(pair.right->getLeftMenu(), pair.left.get());
    QCOMPARE(pair.left->getFullTitle(), QStringLiteral("Alarm limits"));
    QCOMPARE(pair.right->getFullTitle(), QStringLiteral("Alarm limits"));
    // The setting belongs to the right half alone, which is why the same search in the left half
    // gives -1.
    QCOMPARE(pair.right->getItemNoByParameterId(Set::MV_LOW), 4);
    QCOMPARE(pair.left->getItemNoByParameterId(Set::MV_LOW), -1);
    QVERIFY(!rig.io.hasFailure());

    AdvancedMenu plain(&rig.screen, QStringLiteral("Main"));
    QVERIFY(!plain.isLeftMenu() && !plain.isRightMenu());
    QCOMPARE(plain.getFullTitle(), QStringLiteral("Main menu"));
    QCOMPARE(plain.getTitle(), QStringLiteral("Main menu"));
    // Without a partner the call changes nothing: the menu keeps its own title.
    plain.setTemporaryTitle(QStringLiteral("Other"));
    QCOMPARE(plain.getTitle(), QStringLiteral("Main menu"));
    QVERIFY(!rig.io.hasFailure());
    // Asking a plain menu for its double menu ID logs a failed assertion. It comes last because
    // hasFailure() would report it from then on.
    plain.getDoubleMenuID();
    QCOMPARE(rig.io.countLines(QStringLiteral("isLeft || isRight"), 4), 1);
}

void TestAdvancedMenu::bothPartnerIdsAreFatal()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // Building the menu is enough to log the failure; no partner has been set yet.
    AdvancedMenu menu(&rig.screen, QStringLiteral("BothHalves"));
    QVERIFY(rig.io.hasFailure());
    QCOMPARE(rig.io.countLines(QStringLiteral("double_menu_id == -1"), 4), 1);
    // It stays the one half it was made first.
    QVERIFY(menu.isLeftMenu() != menu.isRightMenu());
}

void TestAdvancedMenu::partnersOfTheWrongKind()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair pair(rig, "Trigger", "TriggerRight");
    // A right half refuses a right partner: the call is logged and the link stays null.
    pair.right->setRightMenu(pair.left.get());
    QCOMPARE(rig.io.countLines(QStringLiteral("\"Assertion \"isLeft\" failed.\""), 4), 1);
    QCOMPARE(pair.right->getRightMenu(), nullptr);
    // A null partner is refused as well, and the link made by Pair is kept.
    pair.right->setLeftMenu(nullptr);
    QCOMPARE(rig.io.countLines(QStringLiteral("lMenu != 0"), 4), 1);
    QCOMPARE(pair.right->getLeftMenu(), pair.left.get());
}

void TestAdvancedMenu::pairGeometry_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // Both names are listed because the right one does not follow from the left: "Right" may stand
    // before or after it, and one pair uses "FK_Z_right".
    const char *const pairs[][2] = {{"Alarmgrenzen", "RightAlarmgrenzen"},
                                    {"AudioVideo", "RightAudioVideo"},
                                    {"BodyLengthMF", "BodyLengthMFRight"},
                                    {"BeatmungsParameter", "RightBeatmungsParameter"},
                                    {"BeatmungsParameterExt", "RightBeatmungsParameterExt"},
                                    {"BackupVentilation", "RightBackupVentilation"},
                                    {"O2", "RightO2"},
                                    {"DeltaP", "RightDeltaP"},
                                    {"Trigger", "TriggerRight"},
                                    {"PraeOxygenierung", "RightPraeoxygenierung"},
                                    {"Inhalation", "RightInhalation"},
                                    {"FK_Zusammenfassung", "FK_Z_right"},
                                    {"TimeDate", "RightTimeDate"}};
    for (const auto &pair : pairs)
        QTest::newRow(pair[0]) << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
}

void TestAdvancedMenu::pairGeometry()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    for (const QString &code : {QStringLiteral("EN-GB"), QStringLiteral("DE-DE")}) {
        QVERIFY(rig.setLanguage(code));
        // Built anew in each pass, after the language is set, so that title, widths and positions
        // all come from that language.
        Pair pair(rig, left, right);
        const QRect l = pair.left->geometry();
        const QRect r = pair.right->geometry();
        // QRect::right() is the last column inside the rectangle, so the + 1 checks that the
        // halves touch without a gap or an overlap.
        QCOMPARE(l.right() + 1, r.left());
        // The right edge and the top are the same for every pair and language; only the place
        // where the halves meet may differ.
        QCOMPARE(r.right(), 714);
        QCOMPARE(l.top(), 55);
        QCOMPARE(r.top(), 55);
        // The two title lines read as the pair's title.
        QCOMPARE(pair.joinedTitle(), pair.left->getFullTitle().trimmed());
        // Two empty titles would also pass the comparison above, so an empty one is ruled out
        // here.
        QVERIFY(!pair.left->getFullTitle().isEmpty());
    }
    QVERIFY(!rig.io.hasFailure());
}

void TestAdvancedMenu::titleSplitAfterTheMiddle()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // With characters of width w, a split after 10 leaves 200 - 10w and 200 - 11w free, a
    // difference of w. A split after 11 gives the same difference the other way round, so the tie
    // must stay at 21 / 2 = 10.
    Pair pair(rig, "SplitLeft", "SplitRight");
    QCOMPARE(pair.left->width(), 200);
    QCOMPARE(pair.right->width(), 200);
    // 21 equally wide characters in two halves of equal width: after character 10, as
    // moving the split by one only mirrors the imbalance.
    QCOMPARE(pair.left->getTitle(), QString(10, QLatin1Char('M')));
    QCOMPARE(pair.right->getTitle(), QString(11, QLatin1Char('M')));
    QCOMPARE(pair.left->getFullTitle(), QString(21, QLatin1Char('M')));
}

void TestAdvancedMenu::titleSplitBalancesTheFreeSpace()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair pair(rig, "SplitLeft", "SplitRight");
    // Ten narrow letters followed by eleven wide ones: a split after character 10 would leave the
    // left half far emptier than the right, so the split has to move right.
    const QString title = QStringLiteral("iiiiiiiiiiWWWWWWWWWWW");
    pair.left->setTemporaryTitle(title);
    QCOMPARE(pair.left->getTitle() + pair.right->getTitle(), title);
    const int b = int(pair.left->getTitle().size());
    QVERIFY(b > 10);

    const QFontMetrics metrics = rig.fonts.getFontMetrics(pair.left->getItem(0)->getFontId());
    const int flags = pair.left->getItem(0)->getAlignment();
    // Takes the free space of both halves, each 200 wide, for a given split. The smaller the
    // result, the better the balance.
    const auto imbalance = [&](int split) {
        const int leftFree = 200 - metrics.boundingRect(QRect(), flags, title.left(split)).width();
        const int rightFree = 200 - metrics.boundingRect(QRect(), flags, title.mid(split)).width();
        return qAbs(leftFree - rightFree);
    };
    // Neither neighbouring split is better balanced.
    QVERIFY(imbalance(b) <= imbalance(b - 1));
    QVERIFY(imbalance(b) <= imbalance(b + 1));
    // Strictly smaller, unlike the two checks above: the move away from the middle must have
    // gained something.
    QVERIFY(imbalance(b) < imbalance(10));

    // A title that fits one half leaves the other a blank.
    pair.left->setTemporaryTitle(QStringLiteral("X"));
    // Splits at 0 and at 1 are equally unbalanced here, and 1 / 2 = 0 wins, so the character goes
    // to the right half.
    QCOMPARE(pair.left->getTitle(), QStringLiteral(" "));
    QCOMPARE(pair.right->getTitle(), QStringLiteral("X"));
}

void TestAdvancedMenu::temporaryTitleUntilHidden()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair pair(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    const QString own = QStringLiteral("Ventilation parameters");
    QCOMPARE(pair.joinedTitle(), own);
    // Connected before the pair is opened, so the single list expected at the end also proves that
    // opening and retitling emit none from the left half.
    Highlights highlights(pair.left.get());

    pair.open(1);
    pair.left->setTemporaryTitle(own + " PCV");
    QCOMPARE(pair.joinedTitle(), own + " PCV");
    QCOMPARE(pair.left->getFullTitle(), own + " PCV");
    // Shown again before being hidden: the pair's own title is still what comes back.
    pair.right->setTemporaryTitle(own + " BILEVEL");
    QCOMPARE(pair.joinedTitle(), own + " BILEVEL");

    // Hiding the left half alone brings back the title of both, although the last temporary title
    // was set through the right one.
    pair.left->hide();
    QCOMPARE(pair.left->getFullTitle(), own);
    QCOMPARE(pair.joinedTitle(), own);
    // Hiding ends any highlight of coupled settings.
    QCOMPARE(highlights.lists.size(), std::size_t(1));
    QVERIFY(highlights.lists.front().empty());
    pair.right->hide();
}

void TestAdvancedMenu::visibilityFollowsThePendingMode_data()
{
    // The flag says which lines the mode must show: the pressure line PINSP when true, VT and the
    // flow shape when false.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("pressureControlled");
    QTest::newRow("PCV") << Modus::PCV << true;
    QTest::newRow("IPPV") << Modus::IPPV << false;
}

void TestAdvancedMenu::visibilityFollowsThePendingMode()
{
    QFETCH(int, mode);
    QFETCH(bool, pressureControlled);
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair parameters(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    Pair extended(rig, "BeatmungsParameterExt", "RightBeatmungsParameterExt");
    // The mode is a pending change: the menus show the settings of the coming mode.
    global::datenpool->beginPreview();
    // Only the preview value changes, so a menu that read the stored mode would show the wrong
    // lines.
    rig.setting(Set::B_MODE)->setPreviewValue(mode);
    parameters.open(1);
    extended.open(1);

    const int vt = parameters.left->getItemNoByName(QStringLiteral("VT"));
    const int pinsp = parameters.left->getItemNoByName(QStringLiteral("PINSP"));
    // The line numbers are pinned too: hidden lines keep their number, so VT is 2 and PINSP 3 in
    // both modes.
    QCOMPARE(vt, 2);
    QCOMPARE(pinsp, 3);
    QCOMPARE(parameters.hidden(vt), pressureControlled);
    QCOMPARE(parameters.visible(pinsp), pressureControlled);
    QCOMPARE(parameters.hidden(pinsp), !pressureControlled);
    QVERIFY(parameters.visible(1));
    // The heading of the flow shape goes with its lines.
    for (const char *name : {"Flowverlauf", "FlowverlaufAbfallend", "FlowverlaufKonstant"}) {
        const int line = extended.left->getItemNoByName(QLatin1String(name));
        // Rules out the title line and a failed search before the number is used as an index.
        QVERIFY(line > 0);
        QCOMPARE(extended.hidden(line), pressureControlled);
    }
    global::datenpool->endPreview(false);
    QVERIFY(!rig.io.hasFailure());
}

void TestAdvancedMenu::linesShowPendingValues()
{
    MenuRig rig(MENU_FIXTURE, SOFTKEY_FIXTURE);
    QVERIFY(rig.isValid());
    rig.setSetting(Set::B_MODE, Modus::BILEVEL);
    rig.setSetting(Set::PEEP, 5);
    rig.setSetting(Set::PINSP, 20);
    Pair parameters(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    parameters.open(1);
    QCOMPARE(parameters.value(1), 5);
    QCOMPARE(parameters.text(1), QStringLiteral("5 mbar"));
    // The left line follows the setting beside it.
    QCOMPARE(parameters.left->getItem(1)->getValue(), 5);

    global::datenpool->beginPreview();
    rig.setting(Set::PEEP)->setPreviewValue(7);
    // Returns whether the line has changed: the first call replaces 5 by 7, the second finds 7
    // already there.
    QVERIFY(parameters.right->readEinstellParameter(1, nullptr));
    QVERIFY(!parameters.right->readEinstellParameter(1, nullptr));
    QCOMPARE(parameters.value(1), 7);
    // A list collects the settings that limit the pending value.
    rig.setting(Set::PINSP)->setPreviewValue(4);
    // The pending PINSP of 4 lies below the pending PEEP of 7, so PEEP is the setting that ends up
    // in the list.
    EntangledList list;
    parameters.right->readEinstellParameter(3, &list);
    QCOMPARE(list, EntangledList({Set::PEEP}));
    // The title line has no setting to read, so nothing can change.
    QVERIFY(!parameters.right->readEinstellParameter(0, nullptr));
    global::datenpool->endPreview(false);

    // The trigger switched off shows its "off" text.
    rig.setSetting(Set::TRIGGER_ON_OFF, 0);
    Pair trigger(rig, "Trigger", "TriggerRight");
    trigger.open(1);
    QCOMPARE(trigger.value(1), OFF);
    QCOMPARE(trigger.text(1), QStringLiteral("aus"));
    rig.setSetting(Set::TRIGGER_ON_OFF, 1);
    // Without arguments all lines are read again. The open menu does not follow a stored setting
    // by itself, so the call is needed before the text is compared.
    trigger.right->readEinstellParameter();
    QCOMPARE(trigger.text(1), QStringLiteral("3 l/min"));

    // A toggle line is checked by its setting.
    Pair backup(rig, "BackupVentilation", "RightBackupVentilation");
    rig.setSetting(Set::BACKUPVENTILATION, 1);
    backup.open(1);
    QVERIFY(backup.left->getItem(1)->isChecked());
    rig.setSetting(Set::BACKUPVENTILATION, 0);
    // Read through the left half, because the check mark of a toggle line sits there and not
    // beside it.
    backup.left->readEinstellParameter();
    QVERIFY(!backup.left->getItem(1)->isChecked());
    QVERIFY(!rig.io.hasFailure());
}

void TestAdvancedMenu::plainMenuReadsMarksWhenShown()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    AdvancedMenu units(&rig.screen, QStringLiteral("CO2Konfig"));
    rig.setSetting(Set::CO2_UNIT, 2);
    rig.setSetting(Set::CO2_PUMP_ON, 0);
    units.show();
    QVERIFY(!units.getItem(1)->isChecked());
    QVERIFY(!units.getItem(3)->isChecked());
    QVERIFY(!units.getItem(4)->isChecked());
    QVERIFY(units.getItem(5)->isChecked());
    // A line without setting keeps its text.
    QCOMPARE(units.getItem(2)->getValueText(), QStringLiteral("Unit"));
    units.hide();
}

void TestAdvancedMenu::leftConfirmMovesTheFocus()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    rig.setSetting(Set::B_MODE, Modus::BILEVEL);
    Pair pair(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    // One list for all signals records their order relative to each other, which separate signal
    // spies would not show.
    QStringList order;
    connect(pair.left.get(), &AtomCustomMenu::activated, this,
            [&](int i) { order << QStringLiteral("activated %1").arg(i); });
    connect(pair.left.get(), &AtomCustomMenu::activated2, this,
            [&](int i) { order << QStringLiteral("activated2 %1").arg(i); });
    connect(pair.left.get(), &AtomCustomMenu::reportActivity, this,
            [&] { order << QStringLiteral("activity"); });
    connect(pair.right.get(), &AdvancedMenu::updateViewHighlight, this,
            [&](const EntangledList &) { order << QStringLiteral("highlight"); });

    pair.edit(rig, 3);
    QCOMPARE(AtomCustomMenu::activeMenu, pair.right.get());
    QCOMPARE(pair.right->getActiveItem(), 3u);
    // The left half keeps its cursor on the line while the right half has the keys, so both mark
    // the same line.
    QCOMPARE(pair.left->getActiveItem(), 3u);
    QCOMPARE(order, QStringList({"activated 3", "activated2 3", "activity", "highlight"}));

    // PEEP, setting 0, brings no highlight on entering.
    pair.right->hide();
    pair.left->hide();
    // Cleared after the hides, so that anything they emit stays out of the next comparison.
    order.clear();
    pair.edit(rig, 1);
    QCOMPARE(order, QStringList({"activated 1", "activated2 1", "activity"}));

    // A line the right half does not have is activated as in any menu.
    pair.right->hide();
    pair.left->hide();
    order.clear();
    pair.open(11);
    QCOMPARE(pair.left->getItem(11)->getName(), QStringLiteral("Back"));
    press(rig, Qt::Key_Return);
    QCOMPARE(AtomCustomMenu::activeMenu, pair.left.get());
    QCOMPARE(order, QStringList({"activated 11", "activated2 11", "activity"}));
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::leftConfirmOfToggleAndRadioLines()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    rig.setSetting(Set::B_MODE, Modus::SIMV);
    rig.setSetting(Set::BACKUPVENTILATION, 1);
    rig.setSetting(Set::BACKUP_PRESS_CONTROL, 1);
    Pair pair(rig, "BackupVentilation", "RightBackupVentilation");
    QSignalSpy activated(pair.left.get(), &AtomCustomMenu::activated);

    pair.open(1);
    press(rig, Qt::Key_Return);
    // A toggle line changes its setting at the first Return, from 1 to 0, without a detour through
    // the right half.
    QCOMPARE(rig.pending(Set::BACKUPVENTILATION), 0);
    QVERIFY(!pair.left->getItem(1)->isChecked());
    QCOMPARE(AtomCustomMenu::activeMenu, pair.left.get());
    QCOMPARE(activated.count(), 1);

    const int volume = pair.left->getItemNoByName(QStringLiteral("Backvol"));
    const int pressure = pair.left->getItemNoByName(QStringLiteral("Backpress"));
    pair.left->setSelectedItem(volume);
    press(rig, Qt::Key_Return);
    // The two lines are the choices of one setting: confirming the volume line sets it to 0, and
    // its mark moves over from the pressure line.
    QCOMPARE(rig.pending(Set::BACKUP_PRESS_CONTROL), 0);
    QVERIFY(pair.left->getItem(std::size_t(volume))->isChecked());
    QVERIFY(!pair.left->getItem(std::size_t(pressure))->isChecked());
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.last().at(0).toInt(), volume);

    // A step still pending moves the cursor before the line is confirmed.
    press(rig, Qt::Key_M);
    press(rig, Qt::Key_Return);
    QCOMPARE(rig.pending(Set::BACKUP_PRESS_CONTROL), 1);
    // The pressure line comes right after the volume line, so the one step lands on it. Without
    // carrying out that step first, Return would have confirmed the volume line again.
    QCOMPARE(activated.last().at(0).toInt(), pressure);
    QVERIFY(!rig.io.hasFailure());
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::peepStopsAtPinspInPcv()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    rig.setSetting(Set::B_MODE, Modus::PCV);
    rig.setSetting(Set::PMAX, 30);
    // PINSP at 10 is the nearest bound for PEEP, well below PMAX at 30, so it is the one that
    // stops the steps.
    rig.setSetting(Set::PINSP, 10);
    rig.setSetting(Set::PEEP, 8);
    Pair pair(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    Highlights highlights(pair.right.get());
    QSignalSpy activated(pair.right.get(), &AtomCustomMenu::activated);
    QSignalSpy activity(pair.right.get(), &AtomCustomMenu::reportActivity);
    pair.edit(rig, 1);

    // Two steps lead from 8 over 9 to 10. Reaching PINSP is allowed and marks nothing; only a step
    // beyond it does.
    press(rig, Qt::Key_M, 2);
    QCOMPARE(pair.value(1), 10);
    QVERIFY(highlights.lists.back().empty());
    // One more step up stays at PINSP and marks it.
    press(rig, Qt::Key_Down);
    QCOMPARE(pair.value(1), 10);
    QCOMPARE(highlights.lists.back(), EntangledList({Set::PINSP}));
    // The refused step counts as activity too, which makes three for three key presses.
    QCOMPARE(activity.count(), 3);
    // Only the line has changed; its repaint follows on the tick.
    QCOMPARE(rig.pending(Set::PEEP), 8);
    QVERIFY(pair.right->isNavigationPending());
    QTRY_VERIFY(!pair.right->isNavigationPending());
    QCOMPARE(pair.right->getActiveItem(), 1u);

    // One step down to 9 and one up again, so that 10 is confirmed as a value just stepped to.
    press(rig, Qt::Key_Tab);
    QCOMPARE(pair.value(1), 9);
    press(rig, Qt::Key_M);

    // Confirming hands the value over, ends the highlight and gives the keys back.
    highlights.lists.clear();
    press(rig, Qt::Key_Return);
    QCOMPARE(rig.pending(Set::PEEP), 10);
    QCOMPARE(highlights.lists.size(), std::size_t(1));
    QVERIFY(highlights.lists.front().empty());
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 1);
    QCOMPARE(pair.right->getActiveItem(), 0u);
    QCOMPARE(pair.left->getActiveItem(), 1u);
    QCOMPARE(AtomCustomMenu::activeMenu, pair.left.get());
    QVERIFY(!rig.io.hasFailure());
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::triggerStepsThroughOff()
{
    MenuRig rig(MENU_FIXTURE, SOFTKEY_FIXTURE);
    QVERIFY(rig.isValid());
    // BILEVEL lets the trigger be switched off.
    rig.setSetting(Set::B_MODE, Modus::BILEVEL);
    rig.setSetting(Set::TRIGGER_ON_OFF, 1);
    // One step below the upper limit of 15, so the second step up already reaches "off".
    rig.setSetting(Set::TRIGGER_INSP, 14);
    Pair pair(rig, "Trigger", "TriggerRight");
    pair.edit(rig, 1);
    QCOMPARE(pair.text(1), QStringLiteral("14 l/min"));

    // Walks over the upper end in both directions: "off" lies one step above 15, a further step up
    // stays there, and a step down returns to 15. The four keys are mixed to show that Key_Down
    // acts like Key_M and Key_Up like Key_Tab.
    const struct
    {
        Qt::Key key;
        int value;
    } steps[] = {{Qt::Key_M, 15},   {Qt::Key_M, OFF}, {Qt::Key_Down, OFF},
                 {Qt::Key_Tab, 15}, {Qt::Key_M, OFF}, {Qt::Key_Up, 15},
                 {Qt::Key_Up, 14},  {Qt::Key_M, 15},  {Qt::Key_M, OFF}};
    for (const auto &step : steps) {
        press(rig, step.key);
        QCOMPARE(pair.value(1), step.value);
    }
    QCOMPARE(pair.text(1), QStringLiteral("aus"));

    // Confirming "off" switches the trigger off and keeps its threshold.
    press(rig, Qt::Key_Return);
    QCOMPARE(rig.pending(Set::TRIGGER_ON_OFF), 0);
    QCOMPARE(rig.pending(Set::TRIGGER_INSP), 14);

    // Back from "off" to a threshold switches it on again.
    press(rig, Qt::Key_Return);
    // The first Return only enters the line again, which still stands on "off" although the stored
    // threshold is 14.
    QCOMPARE(pair.value(1), OFF);
    // Three steps down from "off" lead over 15 and 14 to 13.
    press(rig, Qt::Key_Tab, 3);
    press(rig, Qt::Key_Return);
    QCOMPARE(rig.pending(Set::TRIGGER_ON_OFF), 1);
    QCOMPARE(rig.pending(Set::TRIGGER_INSP), 13);
    QVERIFY(!rig.io.hasFailure());
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::triggerWithoutOffInAModeThatKeepsItOn()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // In SIMV the trigger cannot be switched off: the upper limit is the end.
    rig.setSetting(Set::B_MODE, Modus::SIMV);
    rig.setSetting(Set::TRIGGER_ON_OFF, 1);
    rig.setSetting(Set::TRIGGER_INSP, 15);
    Pair pair(rig, "Trigger", "TriggerRight");
    pair.edit(rig, 1);
    // Starts at the upper limit and takes two steps, so a hidden "off" position would show up in
    // the value at once.
    press(rig, Qt::Key_M, 2);
    QCOMPARE(pair.value(1), 15);
    press(rig, Qt::Key_Return);
    QCOMPARE(rig.pending(Set::TRIGGER_ON_OFF), 1);
    QCOMPARE(rig.pending(Set::TRIGGER_INSP), 15);
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::frequencyConfirmAdaptsTi_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("ti");
    // The left line beside the inspiration time, looked up by name to prove that both halves
    // number it alike.
    QTest::addColumn<QString>("leftLine");
    QTest::newRow("ventilation") << "BeatmungsParameter"
                                 << "RightBeatmungsParameter" << Set::FREQ << Set::TI << "I_TO_E";
    QTest::newRow("backup ventilation")
        << "BackupVentilation"
        << "RightBackupVentilation" << Set::BACKUP_FREQ << Set::BACKUP_TI << "BackITOE";
}

void TestAdvancedMenu::frequencyConfirmAdaptsTi()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, frequency);
    QFETCH(int, ti);
    QFETCH(QString, leftLine);
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    rig.setSetting(Set::B_MODE, Modus::SIMV);
    rig.setSetting(frequency, 12);
    // At 12 per minute a breath lasts 60000 / 12 = 5000 ms; a ratio of 1:2 gives the first of
    // three parts, 5000 / 3 = 1667 ms.
    rig.setSetting(ti, 1667);
    Pair pair(rig, left, right);
    const int frequencyLine = pair.right->getItemNoByParameterId(frequency);
    const int tiLine = pair.right->getItemNoByParameterId(ti);
    QCOMPARE(pair.left->getItemNoByName(leftLine), tiLine);
    pair.edit(rig, frequencyLine);
    QCOMPARE(pair.text(tiLine), QStringLiteral("1:2.0"));

    press(rig, Qt::Key_M, 2);
    QCOMPARE(pair.value(frequencyLine), 14);
    // Stepping the rate touches its own line only; the time is adapted when the rate is confirmed.
    QCOMPARE(rig.pending(ti), 1667);
    press(rig, Qt::Key_Return);
    // The ratio stays 1:2.0 at the new rate.
    QCOMPARE(rig.pending(frequency), 14);
    // 60000 / 14 = 4286 ms per breath, and a third of that is 1429 ms.
    QCOMPARE(rig.pending(ti), 1429);
    QCOMPARE(pair.value(tiLine), 1429);
    QCOMPARE(pair.text(tiLine), QStringLiteral("1:2.0"));

    // Below 6 per minute the time is whole seconds and the left line names it.
    pair.left->setSelectedItem(frequencyLine);
    press(rig, Qt::Key_Return);
    // Nine steps down from 14 give 5, the first rate below the limit of 6.
    press(rig, Qt::Key_Tab, 9);
    QCOMPARE(pair.value(frequencyLine), 5);
    press(rig, Qt::Key_Return);
    // At 5 per minute a breath lasts 12000 ms. The expected 3000 ms are a quarter of it, so the
    // ratio of 1:2.0 is not carried over into this range.
    QCOMPARE(rig.pending(ti), 3000);
    QCOMPARE(pair.text(tiLine), QStringLiteral("3 s"));
    QCOMPARE(pair.left->getItem(std::size_t(tiLine))->getValueText(), QStringLiteral("Ti"));
    QVERIFY(!rig.io.hasFailure());
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::tiStepsTheRatioOrSeconds()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    rig.setSetting(Set::B_MODE, Modus::IPPV);
    rig.setSetting(Set::FREQ, 12);
    rig.setSetting(Set::TI, 1667);
    Pair pair(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    const int tiLine = pair.right->getItemNoByParameterId(Set::TI);
    pair.edit(rig, tiLine);
    press(rig, Qt::Key_M);
    // A step up raises the second part of the ratio by 0.1 and so shortens the time: 5000 / (1 +
    // 2.1) = 1613 ms. The step down returns to 5000 / 3 = 1667 ms.
    QCOMPARE(pair.value(tiLine), 1613);
    QCOMPARE(pair.text(tiLine), QStringLiteral("1:2.1"));
    press(rig, Qt::Key_Tab);
    QCOMPARE(pair.value(tiLine), 1667);
    press(rig, Qt::Key_Return);
    QCOMPARE(rig.pending(Set::TI), 1667);

    rig.setSetting(Set::FREQ, 4);
    rig.setSetting(Set::TI, 5000);
    // The settings were changed behind the open menu, so its lines are read again before the next
    // edit starts from them.
    pair.right->readEinstellParameter();
    press(rig, Qt::Key_Return);
    // At 4 per minute the line counts in whole seconds, so a step up adds 1000 ms to 5000 and
    // lengthens the time, where it shortened it above.
    press(rig, Qt::Key_M);
    QCOMPARE(pair.text(tiLine), QStringLiteral("6 s"));
    QVERIFY(!rig.io.hasFailure());
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::otherKeysPassOn()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair pair(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    pair.edit(rig, 1);
    // Attached after the line has been entered, so the activity of entering is not counted.
    QSignalSpy activity(pair.right.get(), &AtomCustomMenu::reportActivity);
    const int value = pair.value(1);
    press(rig, Qt::Key_A);
    press(rig, Qt::Key_Escape);
    QCOMPARE(activity.count(), 0);
    QCOMPARE(pair.value(1), value);
    pair.right->hide();
    pair.left->hide();
}

void TestAdvancedMenu::languageUpdateRejoinsTheTitle()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Pair pair(rig, "BeatmungsParameter", "RightBeatmungsParameter");
    pair.left->setTemporaryTitle(QStringLiteral("Ventilation parameters PCV"));
    QVERIFY(rig.setLanguage(QStringLiteral("DE-DE")));
    // Each half reloads its own texts, so both have to be updated before the title is split again.
    QVERIFY(pair.left->updateLanguageFromRepository());
    QVERIFY(pair.right->updateLanguageFromRepository());
    QCOMPARE(pair.left->getFullTitle(), QStringLiteral("Beatmungsparameter"));
    // Cleared until the menu set splits the titles again.
    QCOMPARE(pair.left->getTitle(), QString());
    QCOMPARE(pair.right->getTitle(), QString());
    pair.left->splitDoubleMenuTitle();
    QCOMPARE(pair.joinedTitle(), QStringLiteral("Beatmungsparameter"));
    // The line names are read anew as well; this one is the same in both languages.
    QCOMPARE(pair.left->getItem(1)->getValueText(), QStringLiteral("PEEP"));
    // The temporary title of the other language does not come back.
    pair.left->hide();
    QCOMPARE(pair.joinedTitle(), QStringLiteral("Beatmungsparameter"));
}

int main(int argc, char **argv)
{
    // The environment and the fonts are set up before the application object, because Qt picks its
    // platform and fonts when that is built. As locals declared earlier they also outlive it.
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    // Has to run before the tests, which use compiled-in resources.
    initCorvanaResources();
    TestAdvancedMenu tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_advancedmenu.moc"
