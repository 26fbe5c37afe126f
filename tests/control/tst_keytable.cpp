// The controller's key table, row by row: what each device key does in each start-menu state,
// by gas supply, by what the current ventilation mode lets adjust and with or without a menu
// open. The keys go straight to the controller's key press, as the view's event filter passes
// them when no menu has taken them.
#include "app/globals.h"
#include "control/corvanatransportsteuernprocess.h"
#include "control/datenreduzieren.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/ventilationtiming.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/encoderpreview.h"
#include "display/ticker.h"
#include "menus/menuset.h"
#include "missions/filemanager.h"
#include "missions/mission.h"
#include "missions/missiondata.h"
#include "support/controllerrig.h"
#include "support/isolatedfonts.h"
#include "support/testmain.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace {

using Process = CorvanaTransportSteuernProcess;
using State = Process::StartMenuState;
using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

constexpr int NO_MENU = -1;
constexpr int NO_KEY = 0;

// One row of the key table. Before the key: the start-menu state, the current ventilation
// mode, the gas supply, settings made not adjustable, the menu open (a value pair opened on
// its first value), 100 % oxygen running, and a key pressed first (F11 opens the emergency
// window, F4 held arms the screenshot, 2 opens an encoder preview). After it: the open menu,
// the state, 100 % oxygen, the start menu's count-down, and what else runs: "window"
// (emergency window), "hold" (the audio-pause key's hold towards the alarm menu), "<setting
// id>+" or "-" (an encoder preview one step up or down by the setting's step rule: up
// shortens Ti at these rates). Then what the key did besides: the mission whose recording it
// started, the automatic alarm limits computed anew, the last saved settings restored, the
// key dropped as one an open menu should have taken, and the view's side: "fields hidden"
// (the encoder fields), "status cleared" (the status line), "trigger shown" (the trigger
// field drawn with its value), "warning hidden" (the warning field).
//
// A row names each value it gives; what it leaves out stays as here: ventilating in IPPV on
// oxygen with nothing open or running, and after the key no menu, the state unchanged,
// nothing running, the count-down stopped and nothing else done.
struct KeyRow
{
    int key = NO_KEY;
    State state = State::NotShown;
    int mode = Modus::IPPV;
    int gasType = 0;
    QList<int> fixed;
    int menuBefore = NO_MENU;
    bool o2Before = false;
    int pressedBefore = NO_KEY;

    int menuAfter = NO_MENU;
    std::optional<State> stateAfter;
    bool o2After = false;
    bool countDownAfter = false;
    QString running;
    quint32 mission = 0;
    bool limits = false;
    bool restored = false;
    bool dropped = false;
    QString view;

    KeyRow &in(State s)
    {
        state = s;
        return *this;
    }
    KeyRow &inMode(int m)
    {
        mode = m;
        return *this;
    }
    KeyRow &withGas(int type)
    {
        gasType = type;
        return *this;
    }
    KeyRow &withFixed(const QList<int> &settings)
    {
        fixed = settings;
        return *this;
    }
    KeyRow &withMenu(int menu)
    {
        menuBefore = menu;
        return *this;
    }
    KeyRow &withO2()
    {
        o2Before = true;
        return *this;
    }
    KeyRow &afterKey(int first)
    {
        pressedBefore = first;
        return *this;
    }
    KeyRow &thenMenu(int menu)
    {
        menuAfter = menu;
        return *this;
    }
    KeyRow &thenState(State s)
    {
        stateAfter = s;
        return *this;
    }
    KeyRow &thenO2()
    {
        o2After = true;
        return *this;
    }
    KeyRow &thenCountDown()
    {
        countDownAfter = true;
        return *this;
    }
    KeyRow &thenRunning(const QString &what)
    {
        running = what;
        return *this;
    }
    KeyRow &thenMission(quint32 number)
    {
        mission = number;
        return *this;
    }
    KeyRow &thenLimits()
    {
        limits = true;
        return *this;
    }
    KeyRow &thenRestored()
    {
        restored = true;
        return *this;
    }
    KeyRow &thenDropped()
    {
        dropped = true;
        return *this;
    }
    KeyRow &thenView(const QString &what)
    {
        view = what;
        return *this;
    }
};

KeyRow press(int key)
{
    KeyRow row;
    row.key = key;
    return row;
}

// The number of the mission being recorded, 0 while none is.
quint32 recordedMission(Process *c)
{
    const MissionData *md = c->getMission()->getFileManager().getRecordingMission();
    return md ? md->number : 0;
}

// The pending automatic alarm limits: the upper and lower minute volume and the upper rate.
QList<int> pendingLimits(const ControllerRig &rig)
{
    return {rig.pending(Set::MV_HIGH), rig.pending(Set::MV_LOW), rig.pending(Set::FSP_HIGH)};
}

// The same as the pending rate and tidal volume give them: 130 % and 70 % of the minute
// volume, 130 % of the rate.
QList<int> limitsFromPendingSettings(const ControllerRig &rig)
{
    const float rate = float(rig.pending(Set::FREQ));
    const float minuteVolume = rate * float(rig.pending(Set::VT));
    return {int(minuteVolume * 1.3f + 0.5f), int(minuteVolume * 0.7f + 0.5f),
            int(rate * 1.3f + 0.5f)};
}

// Every setting with presets, and the mode, at the value saved last.
bool atLastSavedSettings(const ControllerRig &rig)
{
    for (const IntegerEinstellParameter *p :
         rig.device.datenpool->getEPSet()->getEinstellParameter()) {
        if ((p->hasDefaultValues() || p->id() == Set::B_MODE) && p->value() != p->lastSavedValue())
            return false;
    }
    return true;
}

// Whether a field of the encoders shows any part.
bool encoderFieldsShown(View *view)
{
    for (int id : {Set::PEEP, Set::PINSP, Set::VT, Set::PMAX, Set::FREQ, Set::TI, Set::PRAEOXY}) {
        for (const AtomDisplayUnit *part :
             view->getDisplayUnitByEinstellParameterID(unsigned(id))->getChildren()) {
            if (!part->isHidden())
                return true;
        }
    }
    return false;
}

AtomDisplayUnit *triggerValue(View *view)
{
    return view->getDisplayUnitByEinstellParameterID(Set::TRIGGER_INSP)->getDisplayValueItem();
}

} // namespace

Q_DECLARE_METATYPE(KeyRow)

class TestKeyTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keyTable_data();
    void keyTable();

private:
    std::unique_ptr<ControllerRig> rig;
};

void TestKeyTable::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestKeyTable::cleanup()
{
    rig.reset();
}

void TestKeyTable::keyTable_data()
{
    QTest::addColumn<KeyRow>("row");

    const State V = State::NotShown;
    const State P = State::PatientPage;
    const State C = State::ModeChosen;
    const auto id = [](int setting, char direction) {
        return QString::number(setting) + QLatin1Char(direction);
    };

    // The encoders: everywhere but on the patient page, with no menu open, on an adjustable
    // setting; the count-down ends.
    QTest::newRow("1 steps PEEP down") << press(Qt::Key_1).thenRunning(id(Set::PEEP, '-'));
    QTest::newRow("2 steps PEEP up with a mode chosen")
        << press(Qt::Key_2).in(C).thenRunning(id(Set::PEEP, '+'));
    QTest::newRow("2 on the patient page") << press(Qt::Key_2).in(P);
    QTest::newRow("2 with a menu open")
        << press(Qt::Key_2).withMenu(MenuSet::MENU_MAIN).thenMenu(MenuSet::MENU_MAIN);
    QTest::newRow("2 with PEEP not adjustable") << press(Qt::Key_2).withFixed({Set::PEEP});
    QTest::newRow("4 steps VT up in a volume-controlled mode")
        << press(Qt::Key_4).thenRunning(id(Set::VT, '+'));
    QTest::newRow("3 steps PINSP down in a pressure-controlled mode")
        << press(Qt::Key_3).inMode(Modus::PCV).thenRunning(id(Set::PINSP, '-'));
    QTest::newRow("6 steps PMAX up") << press(Qt::Key_6).thenRunning(id(Set::PMAX, '+'));
    QTest::newRow("7 steps FREQ down") << press(Qt::Key_7).thenRunning(id(Set::FREQ, '-'));
    QTest::newRow("Down steps TI up") << press(Qt::Key_Down).thenRunning(id(Set::TI, '+'));
    QTest::newRow("Up steps TI down") << press(Qt::Key_Up).thenRunning(id(Set::TI, '-'));
    QTest::newRow("Down steps PRAEOXY up without a rate")
        << press(Qt::Key_Down).inMode(Modus::PREOXYGENATION).thenRunning(id(Set::PRAEOXY, '+'));

    QTest::newRow("Up with a menu open is dropped") << press(Qt::Key_Up)
                                                           .in(C)
                                                           .withMenu(MenuSet::MENU_MAIN)
                                                           .thenMenu(MenuSet::MENU_MAIN)
                                                           .thenCountDown()
                                                           .thenDropped();
    QTest::newRow("Down with a menu open is dropped") << press(Qt::Key_Down)
                                                             .withMenu(MenuSet::MENU_MAIN)
                                                             .thenMenu(MenuSet::MENU_MAIN)
                                                             .thenDropped();

    // The emergency keys open their window; it closes an open menu.
    QTest::newRow("F11 opens the emergency window")
        << press(Qt::Key_F11).in(P).thenRunning("window");
    QTest::newRow("F10 closes the open menu for its window")
        << press(Qt::Key_F10).withMenu(MenuSet::MENU_MAIN).thenRunning("window");
    QTest::newRow("E twice starts ventilation")
        << press(Qt::Key_E).in(P).afterKey(Qt::Key_E).thenState(V).thenMission(2).thenLimits();

    // M.
    QTest::newRow("M with a mode chosen starts ventilation and a new mission")
        << press(Qt::Key_M).in(C).thenState(V).thenMission(2);
    QTest::newRow("M on the patient page resumes the last settings and mission")
        << press(Qt::Key_M).in(P).thenState(V).thenMission(1).thenRestored();
    QTest::newRow("M opens the mode menu") << press(Qt::Key_M).thenMenu(MenuSet::MENU_MODUS);
    QTest::newRow("M with a menu open is dropped")
        << press(Qt::Key_M).withMenu(MenuSet::MENU_MAIN).thenMenu(MenuSet::MENU_MAIN).thenDropped();

    // N: never ends the count-down.
    QTest::newRow("N confirms the pending emergency key")
        << press(Qt::Key_N).in(P).afterKey(Qt::Key_F11).thenState(V).thenMission(2).thenLimits();
    QTest::newRow("N with a mode chosen computes the alarm limits and keeps the count-down")
        << press(Qt::Key_N).in(C).thenCountDown().thenLimits();
    QTest::newRow("N with a mode chosen computes the alarm limits from the rate it confirms")
        << press(Qt::Key_N).in(C).afterKey(Qt::Key_8).thenLimits();
    QTest::newRow("N on the patient page keeps the count-down")
        << press(Qt::Key_N).in(P).thenCountDown();

    QTest::newRow("N with a menu open is dropped") << press(Qt::Key_N)
                                                          .in(C)
                                                          .withMenu(MenuSet::MENU_MAIN)
                                                          .thenMenu(MenuSet::MENU_MAIN)
                                                          .thenCountDown()
                                                          .thenDropped();

    // Tab.
    QTest::newRow("Tab with a mode chosen opens the alarm limits")
        << press(Qt::Key_Tab).in(C).thenMenu(MenuSet::MENU_ALARMGRENZEN);
    QTest::newRow("Tab on the patient page opens the new-patient menu")
        << press(Qt::Key_Tab).in(P).thenMenu(MenuSet::MENU_NEUER_PATIENT);
    QTest::newRow("Tab opens the trigger on its value")
        << press(Qt::Key_Tab)
               .inMode(Modus::SIMV)
               .thenMenu(MenuSet::MENU_TRIGGER_RIGHT)
               .thenView("trigger shown");
    QTest::newRow("Tab without an adjustable trigger")
        << press(Qt::Key_Tab).inMode(Modus::SIMV).withFixed({Set::TRIGGER_INSP});
    QTest::newRow("Tab with a menu open is dropped") << press(Qt::Key_Tab)
                                                            .in(C)
                                                            .withMenu(MenuSet::MENU_MAIN)
                                                            .thenMenu(MenuSet::MENU_MAIN)
                                                            .thenCountDown()
                                                            .thenDropped();

    // Return.
    QTest::newRow("Return with a mode chosen goes back to the patient page")
        << press(Qt::Key_Return)
               .in(C)
               .thenMenu(MenuSet::MENU_MODUS)
               .thenState(P)
               .thenView("fields hidden status cleared");
    QTest::newRow("Return on the patient page opens the function check")
        << press(Qt::Key_Return).in(P).thenMenu(MenuSet::MENU_FUNKTIONSKONTROLLE);
    QTest::newRow("Return opens the pressure support on its value")
        << press(Qt::Key_Return).inMode(Modus::SIMV).thenMenu(MenuSet::MENU_DELTAP_RIGHT);
    QTest::newRow("Return opens the trigger window without a pressure support")
        << press(Qt::Key_Return)
               .inMode(Modus::APCV)
               .withFixed({Set::DELTA_P})
               .thenMenu(MenuSet::MENU_TRIGGER_RIGHT);
    QTest::newRow("Return with neither")
        << press(Qt::Key_Return).inMode(Modus::APCV).withFixed({Set::DELTA_P, Set::TRIGGER_WINDOW});

    QTest::newRow("Return with a menu open is dropped") << press(Qt::Key_Return)
                                                               .inMode(Modus::SIMV)
                                                               .withMenu(MenuSet::MENU_MAIN)
                                                               .thenMenu(MenuSet::MENU_MAIN)
                                                               .thenDropped();

    // F2.
    QTest::newRow("F2 with the screenshot armed opens nothing")
        << press(Qt::Key_F2).afterKey(Qt::Key_F4);
    QTest::newRow("F2 opens the main menu") << press(Qt::Key_F2).thenMenu(MenuSet::MENU_MAIN);
    QTest::newRow("F2 with a mode chosen opens the main menu")
        << press(Qt::Key_F2).in(C).thenMenu(MenuSet::MENU_MAIN);
    QTest::newRow("F2 closes the open menu") << press(Qt::Key_F2).withMenu(MenuSet::MENU_TRIGGER);
    QTest::newRow("F2 on the patient page") << press(Qt::Key_F2).in(P);

    // F3.
    QTest::newRow("F3 opens the O2 value") << press(Qt::Key_F3).thenMenu(MenuSet::MENU_O2_RIGHT);
    QTest::newRow("F3 ends 100 % oxygen and replaces the open menu")
        << press(Qt::Key_F3).withMenu(MenuSet::MENU_MAIN).withO2().thenMenu(MenuSet::MENU_O2_RIGHT);
    QTest::newRow("F3 with compressed air")
        << press(Qt::Key_F3).withGas(1).withMenu(MenuSet::MENU_MAIN).thenMenu(MenuSet::MENU_MAIN);
    QTest::newRow("F3 with O2 not adjustable") << press(Qt::Key_F3).withFixed({Set::O2});
    QTest::newRow("F3 with the O2 menu open") << press(Qt::Key_F3)
                                                     .withMenu(MenuSet::MENU_O2)
                                                     .withO2()
                                                     .thenMenu(MenuSet::MENU_O2)
                                                     .thenO2();
    QTest::newRow("F3 with a mode chosen") << press(Qt::Key_F3).in(C);

    // An encoder preview running before the key: the keys that act on their own discard it
    // first, and F2 stops it itself.
    QTest::newRow("E discards the encoder preview")
        << press(Qt::Key_E).afterKey(Qt::Key_2).thenRunning("window");
    QTest::newRow("F10 discards the encoder preview")
        << press(Qt::Key_F10).afterKey(Qt::Key_2).thenRunning("window");
    QTest::newRow("F11 discards the encoder preview")
        << press(Qt::Key_F11).afterKey(Qt::Key_2).thenRunning("window");
    QTest::newRow("M discards the encoder preview")
        << press(Qt::Key_M).afterKey(Qt::Key_2).thenMenu(MenuSet::MENU_MODUS);
    QTest::newRow("Tab discards the encoder preview") << press(Qt::Key_Tab)
                                                             .inMode(Modus::SIMV)
                                                             .afterKey(Qt::Key_2)
                                                             .thenMenu(MenuSet::MENU_TRIGGER_RIGHT)
                                                             .thenView("trigger shown");
    QTest::newRow("Return discards the encoder preview")
        << press(Qt::Key_Return)
               .inMode(Modus::SIMV)
               .afterKey(Qt::Key_2)
               .thenMenu(MenuSet::MENU_DELTAP_RIGHT);
    QTest::newRow("F3 discards the encoder preview")
        << press(Qt::Key_F3).afterKey(Qt::Key_2).thenMenu(MenuSet::MENU_O2_RIGHT);
    QTest::newRow("F2 stops the encoder preview")
        << press(Qt::Key_F2).afterKey(Qt::Key_2).thenMenu(MenuSet::MENU_MAIN);

    // F4: the audio pause everywhere; the hold only while ventilating with no menu open.
    // Each arms the screenshot, which hides the warning field until the key is let go.
    QTest::newRow("F4 starts the hold")
        << press(Qt::Key_F4).thenRunning("hold").thenView("warning hidden");
    QTest::newRow("F4 with a menu open") << press(Qt::Key_F4)
                                                .withMenu(MenuSet::MENU_MAIN)
                                                .thenMenu(MenuSet::MENU_MAIN)
                                                .thenView("warning hidden");
    QTest::newRow("F4 on the patient page") << press(Qt::Key_F4).in(P).thenView("warning hidden");

    // F5: 100 % oxygen on and off, never with compressed air.
    QTest::newRow("F5 starts 100 % oxygen") << press(Qt::Key_F5).thenO2();
    QTest::newRow("F5 ends 100 % oxygen and closes the open menu")
        << press(Qt::Key_F5).withMenu(MenuSet::MENU_MAIN).withO2();
    QTest::newRow("F5 with compressed air leaves the open menu")
        << press(Qt::Key_F5).withGas(1).withMenu(MenuSet::MENU_MAIN).thenMenu(MenuSet::MENU_MAIN);
    QTest::newRow("F5 with O2 not adjustable") << press(Qt::Key_F5).withFixed({Set::O2});
    QTest::newRow("F5 with a mode chosen") << press(Qt::Key_F5).in(C);
}

void TestKeyTable::keyTable()
{
    QFETCH(KeyRow, row);

    // On the patient page with its count-down, past the key lock, sensor data received.
    rig = std::make_unique<ControllerRig>();
    rig->run(int(Process::KEY_LOCK_MS) + 50);
    Process *c = rig->controller();
    MenuSet &menus = c->getMenuSet();
    QVERIFY(rig->device.datenpool->getDatenReduzieren()->isDataReceived());
    QCOMPARE(c->getStartMenuState(), State::PatientPage);
    // The last patient's mission, recorded before this start.
    c->getMission()->start(false);
    c->getMission()->stop();
    QCOMPARE(c->getMission()->getFileManager().getMissionCounter(), 1);
    if (row.state == State::NotShown) {
        rig->expireStartMenu();
        rig->run(50);
    } else if (row.state == State::ModeChosen) {
        // As the start menu's mode menu chooses it.
        c->setBeatmungsModus(row.mode);
    }
    QCOMPARE(c->getStartMenuState(), row.state);
    QVERIFY(rig->set(Set::B_MODE, row.mode));
    QVERIFY(rig->set(Set::GAS_TYPE, row.gasType));
    // Values an encoder can step both ways; O2 below 100 %, so that 100 % oxygen shows.
    QVERIFY(rig->set(Set::O2, 60));
    QVERIFY(rig->set(Set::PEEP, 5));
    QVERIFY(rig->set(Set::FREQ, 12));
    QVERIFY(rig->set(Set::TI, 1500));
    // The trigger on, so that its field shows a value.
    QVERIFY(rig->set(Set::TRIGGER_ON_OFF, 1));
    for (int setting : row.fixed)
        rig->device.datenpool->getEPByID(unsigned(setting))->setAdjustable(false);
    if (row.o2Before) {
        c->startSauerstoff100();
        QVERIFY(c->getTicker(Process::SAUERSTOFF100_TICKER)->isActive());
    }
    View *view = rig->view.get();
    AtomDisplayUnit *warning = view->getFixedFields()->getDisplayUnitByID(View::FIELD_WARNING);
    // The warning field shows its text, so that a key that hides it shows.
    view->showSimulationMode(true);
    if (row.menuBefore != NO_MENU)
        menus.openMenu(MenuSet::MENU_ENUM(row.menuBefore), 0);
    if (row.pressedBefore != NO_KEY)
        c->keypressEvent(row.pressedBefore);
    if (row.pressedBefore == NO_KEY)
        QCOMPARE(c->getStartMenuCountDown().isRunning(), row.state != State::NotShown);
    // The status line in use and the trigger field stale, so that a key that clears or
    // redraws them shows.
    view->updateStatusLine(View::STATUSLINE_TIME);
    triggerValue(view)->setText(QStringLiteral("-"));
    const quint32 missionBefore = recordedMission(c);
    const QList<int> limitsBefore = pendingLimits(*rig);
    const bool savedBefore = atLastSavedSettings(*rig);
    const bool fieldsBefore = encoderFieldsShown(view);
    const bool warningBefore = !warning->isHidden();
    const QString dropping = QStringLiteral("dropping unexpected key!");
    const int droppedBefore = rig->device.io.countLines(dropping, 3);
    const int fatalBefore = rig->device.io.countLines(QString(), LOG_LEVEL_FATAL);

    c->keypressEvent(row.key);

    QCOMPARE(menus.isAnyMenuOpen() ? menus.getOpenMenuId() : NO_MENU, row.menuAfter);
    QCOMPARE(c->getStartMenuState(), row.stateAfter.value_or(row.state));
    QCOMPARE(c->getTicker(Process::SAUERSTOFF100_TICKER)->isActive(), row.o2After);
    if (row.o2After)
        QCOMPARE(rig->value(Set::O2), 100);
    QCOMPARE(c->getStartMenuCountDown().isRunning(), row.countDownAfter);
    QStringList seen;
    if (c->getTicker(Process::NOTFALLTASTEN_TICKER)->isActive())
        seen << QStringLiteral("window");
    if (c->getAlarmMenuTimer().isActive())
        seen << QStringLiteral("hold");
    const EncoderPreview &preview = c->getEncoderPreview();
    if (preview.isActive()) {
        // One step of the setting's own rule; Ti steps its I:E ratio (up: toward 1:4).
        const int previewed = preview.getCurrentId();
        const IntegerEinstellParameter *p = rig->device.datenpool->getEPByID(unsigned(previewed));
        const int v = p->value();
        const auto stepped = [&](bool up) {
            return previewed == Set::TI ? stepTi(v, rig->value(Set::FREQ), up)
                                        : (up ? p->getStepUpValue(v, true, nullptr)
                                              : p->getStepDownValue(v, true, nullptr));
        };
        QVERIFY(stepped(true) != stepped(false));
        const int next = preview.getPreviewedValue();
        const char step = next == stepped(true) ? '+' : next == stepped(false) ? '-' : '?';
        seen << QString::number(previewed) + QLatin1Char(step);
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), row.running);

    const quint32 missionAfter = recordedMission(c);
    QCOMPARE(missionAfter != missionBefore ? missionAfter : 0u, row.mission);
    const QList<int> limitsAfter = pendingLimits(*rig);
    if (limitsAfter != limitsBefore)
        QCOMPARE(limitsAfter, limitsFromPendingSettings(*rig));
    QCOMPARE(limitsAfter != limitsBefore, row.limits);
    QCOMPARE(!savedBefore && atLastSavedSettings(*rig), row.restored);
    QCOMPARE(rig->device.io.countLines(dropping, 3) > droppedBefore, row.dropped);

    QStringList shown;
    if (fieldsBefore && !encoderFieldsShown(view))
        shown << QStringLiteral("fields hidden");
    if (view->getStatusLine() == View::STATUSLINE_NONE)
        shown << QStringLiteral("status cleared");
    else if (view->getStatusLine() != View::STATUSLINE_TIME)
        shown << QStringLiteral("status %1").arg(int(view->getStatusLine()));
    if (triggerValue(view)->text() == QString::number(rig->value(Set::TRIGGER_INSP)))
        shown << QStringLiteral("trigger shown");
    if (warningBefore && warning->isHidden())
        shown << QStringLiteral("warning hidden");
    QCOMPARE(shown.join(QLatin1Char(' ')), row.view);
    QCOMPARE(rig->device.io.countLines(QString(), LOG_LEVEL_FATAL), fatalBefore);
}

CORVANA_TEST_MAIN(TestKeyTable)

#include "tst_keytable.moc"
