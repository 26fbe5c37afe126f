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
#include "display/encoderpreview.h"
#include "display/ticker.h"
#include "menus/menuset.h"
#include "support/controllerrig.h"
#include "support/isolatedfonts.h"
#include "support/testmain.h"

#include <QStringList>
#include <memory>

namespace {

using Process = CorvanaTransportSteuernProcess;
using State = Process::StartMenuState;
using Set = EinstellParameterSet;

constexpr int NO_MENU = -1;
constexpr int NO_KEY = 0;

} // namespace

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

// Before the key: the start-menu state, the current ventilation mode, the gas supply, settings
// made not adjustable, the menu open (a value pair opened on its first value), 100 % oxygen
// running, and a key pressed first (F11 opens the emergency window, F4 held arms the
// screenshot). After it: the open menu, the state, 100 % oxygen, the start menu's count-down,
// and what else runs: "window" (emergency window), "hold" (the audio-pause key's hold
// towards the alarm menu), "<setting id>+" or "-" (an encoder preview one step up or down by
// the setting's step rule: up shortens Ti at these rates).
void TestKeyTable::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("gasType");
    QTest::addColumn<QList<int>>("fixed");
    QTest::addColumn<int>("menuBefore");
    QTest::addColumn<bool>("o2Before");
    QTest::addColumn<int>("pressedBefore");
    QTest::addColumn<int>("menuAfter");
    QTest::addColumn<State>("stateAfter");
    QTest::addColumn<bool>("o2After");
    QTest::addColumn<bool>("countDownAfter");
    QTest::addColumn<QString>("running");

    const State V = State::NotShown;
    const State P = State::PatientPage;
    const State C = State::ModeChosen;
    const QList<int> none;
    const auto id = [](int setting, char direction) {
        return QString::number(setting) + QLatin1Char(direction);
    };

    // The encoders: everywhere but on the patient page, with no menu open, on an adjustable
    // setting; the count-down ends.
    QTest::newRow("1 steps PEEP down")
        << int(Qt::Key_1) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << id(Set::PEEP, '-');
    QTest::newRow("2 steps PEEP up with a mode chosen")
        << int(Qt::Key_2) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << C << false << false << id(Set::PEEP, '+');
    QTest::newRow("2 on the patient page")
        << int(Qt::Key_2) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << P << false << false << QString();
    QTest::newRow("2 with a menu open")
        << int(Qt::Key_2) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << int(MenuSet::MENU_MAIN) << V << false << false << QString();
    QTest::newRow("2 with PEEP not adjustable")
        << int(Qt::Key_2) << V << Modus::IPPV << 0 << QList<int> {Set::PEEP} << NO_MENU << false
        << NO_KEY << NO_MENU << V << false << false << QString();
    QTest::newRow("4 steps VT up in a volume-controlled mode")
        << int(Qt::Key_4) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << id(Set::VT, '+');
    QTest::newRow("3 steps PINSP down in a pressure-controlled mode")
        << int(Qt::Key_3) << V << Modus::PCV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << id(Set::PINSP, '-');
    QTest::newRow("6 steps PMAX up")
        << int(Qt::Key_6) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << id(Set::PMAX, '+');
    QTest::newRow("7 steps FREQ down")
        << int(Qt::Key_7) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << id(Set::FREQ, '-');
    QTest::newRow("Down steps TI up")
        << int(Qt::Key_Down) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << NO_MENU << V << false << false << id(Set::TI, '+');
    QTest::newRow("Up steps TI down")
        << int(Qt::Key_Up) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << id(Set::TI, '-');
    QTest::newRow("Down steps PRAEOXY up without a rate")
        << int(Qt::Key_Down) << V << Modus::PREOXYGENATION << 0 << none << NO_MENU << false
        << NO_KEY << NO_MENU << V << false << false << id(Set::PRAEOXY, '+');

    // The emergency keys open their window; it closes an open menu.
    QTest::newRow("F11 opens the emergency window")
        << int(Qt::Key_F11) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << NO_MENU << P << false << false << QStringLiteral("window");
    QTest::newRow("F10 closes the open menu for its window")
        << int(Qt::Key_F10) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << NO_MENU << V << false << false << QStringLiteral("window");
    QTest::newRow("E twice starts ventilation")
        << int(Qt::Key_E) << P << Modus::IPPV << 0 << none << NO_MENU << false << int(Qt::Key_E)
        << NO_MENU << V << false << false << QString();

    // M.
    QTest::newRow("M with a mode chosen starts ventilation")
        << int(Qt::Key_M) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << QString();
    QTest::newRow("M on the patient page resumes the last settings")
        << int(Qt::Key_M) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << QString();
    QTest::newRow("M opens the mode menu")
        << int(Qt::Key_M) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_MODUS) << V << false << false << QString();
    QTest::newRow("M with a menu open is dropped")
        << int(Qt::Key_M) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << int(MenuSet::MENU_MAIN) << V << false << false << QString();

    // N: never ends the count-down.
    QTest::newRow("N confirms the pending emergency key")
        << int(Qt::Key_N) << P << Modus::IPPV << 0 << none << NO_MENU << false << int(Qt::Key_F11)
        << NO_MENU << V << false << false << QString();
    QTest::newRow("N with a mode chosen keeps the count-down")
        << int(Qt::Key_N) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << C << false << true << QString();
    QTest::newRow("N on the patient page keeps the count-down")
        << int(Qt::Key_N) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << P << false << true << QString();

    // Tab.
    QTest::newRow("Tab with a mode chosen opens the alarm limits")
        << int(Qt::Key_Tab) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_ALARMGRENZEN) << C << false << false << QString();
    QTest::newRow("Tab on the patient page opens the new-patient menu")
        << int(Qt::Key_Tab) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_NEUER_PATIENT) << P << false << false << QString();
    QTest::newRow("Tab opens the trigger on its value")
        << int(Qt::Key_Tab) << V << Modus::SIMV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_TRIGGER_RIGHT) << V << false << false << QString();
    QTest::newRow("Tab without an adjustable trigger")
        << int(Qt::Key_Tab) << V << Modus::SIMV << 0 << QList<int> {Set::TRIGGER_INSP} << NO_MENU
        << false << NO_KEY << NO_MENU << V << false << false << QString();
    QTest::newRow("Tab with a menu open is dropped")
        << int(Qt::Key_Tab) << C << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << int(MenuSet::MENU_MAIN) << C << false << true << QString();

    // Return.
    QTest::newRow("Return with a mode chosen goes back to the patient page")
        << int(Qt::Key_Return) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_MODUS) << P << false << false << QString();
    QTest::newRow("Return on the patient page opens the function check")
        << int(Qt::Key_Return) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_FUNKTIONSKONTROLLE) << P << false << false << QString();
    QTest::newRow("Return opens the pressure support on its value")
        << int(Qt::Key_Return) << V << Modus::SIMV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_DELTAP_RIGHT) << V << false << false << QString();
    QTest::newRow("Return opens the trigger window without a pressure support")
        << int(Qt::Key_Return) << V << Modus::APCV << 0 << QList<int> {Set::DELTA_P} << NO_MENU
        << false << NO_KEY << int(MenuSet::MENU_TRIGGER_RIGHT) << V << false << false << QString();
    QTest::newRow("Return with neither")
        << int(Qt::Key_Return) << V << Modus::APCV << 0
        << QList<int> {Set::DELTA_P, Set::TRIGGER_WINDOW} << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << QString();

    // F2.
    QTest::newRow("F2 with the screenshot armed opens nothing")
        << int(Qt::Key_F2) << V << Modus::IPPV << 0 << none << NO_MENU << false << int(Qt::Key_F4)
        << NO_MENU << V << false << false << QString();
    QTest::newRow("F2 opens the main menu")
        << int(Qt::Key_F2) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_MAIN) << V << false << false << QString();
    QTest::newRow("F2 with a mode chosen opens the main menu")
        << int(Qt::Key_F2) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_MAIN) << C << false << false << QString();
    QTest::newRow("F2 closes the open menu")
        << int(Qt::Key_F2) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_TRIGGER) << false
        << NO_KEY << NO_MENU << V << false << false << QString();
    QTest::newRow("F2 on the patient page")
        << int(Qt::Key_F2) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << P << false << false << QString();

    // F3.
    QTest::newRow("F3 opens the O2 value")
        << int(Qt::Key_F3) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY
        << int(MenuSet::MENU_O2_RIGHT) << V << false << false << QString();
    QTest::newRow("F3 ends 100 % oxygen and replaces the open menu")
        << int(Qt::Key_F3) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << true
        << NO_KEY << int(MenuSet::MENU_O2_RIGHT) << V << false << false << QString();
    QTest::newRow("F3 with compressed air")
        << int(Qt::Key_F3) << V << Modus::IPPV << 1 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << int(MenuSet::MENU_MAIN) << V << false << false << QString();
    QTest::newRow("F3 with O2 not adjustable")
        << int(Qt::Key_F3) << V << Modus::IPPV << 0 << QList<int> {Set::O2} << NO_MENU << false
        << NO_KEY << NO_MENU << V << false << false << QString();
    QTest::newRow("F3 with the O2 menu open")
        << int(Qt::Key_F3) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_O2) << true
        << NO_KEY << int(MenuSet::MENU_O2) << V << true << false << QString();
    QTest::newRow("F3 with a mode chosen")
        << int(Qt::Key_F3) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << C << false << false << QString();

    // F4: the audio pause everywhere; the hold only while ventilating with no menu open.
    QTest::newRow("F4 starts the hold")
        << int(Qt::Key_F4) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << false << false << QStringLiteral("hold");
    QTest::newRow("F4 with a menu open")
        << int(Qt::Key_F4) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << int(MenuSet::MENU_MAIN) << V << false << false << QString();
    QTest::newRow("F4 on the patient page")
        << int(Qt::Key_F4) << P << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << P << false << false << QString();

    // F5: 100 % oxygen on and off, never with compressed air.
    QTest::newRow("F5 starts 100 % oxygen")
        << int(Qt::Key_F5) << V << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << V << true << false << QString();
    QTest::newRow("F5 ends 100 % oxygen and closes the open menu")
        << int(Qt::Key_F5) << V << Modus::IPPV << 0 << none << int(MenuSet::MENU_MAIN) << true
        << NO_KEY << NO_MENU << V << false << false << QString();
    QTest::newRow("F5 with compressed air leaves the open menu")
        << int(Qt::Key_F5) << V << Modus::IPPV << 1 << none << int(MenuSet::MENU_MAIN) << false
        << NO_KEY << int(MenuSet::MENU_MAIN) << V << false << false << QString();
    QTest::newRow("F5 with O2 not adjustable")
        << int(Qt::Key_F5) << V << Modus::IPPV << 0 << QList<int> {Set::O2} << NO_MENU << false
        << NO_KEY << NO_MENU << V << false << false << QString();
    QTest::newRow("F5 with a mode chosen")
        << int(Qt::Key_F5) << C << Modus::IPPV << 0 << none << NO_MENU << false << NO_KEY << NO_MENU
        << C << false << false << QString();
}

void TestKeyTable::keyTable()
{
    QFETCH(int, key);
    QFETCH(State, state);
    QFETCH(int, mode);
    QFETCH(int, gasType);
    QFETCH(QList<int>, fixed);
    QFETCH(int, menuBefore);
    QFETCH(bool, o2Before);
    QFETCH(int, pressedBefore);
    QFETCH(int, menuAfter);
    QFETCH(State, stateAfter);
    QFETCH(bool, o2After);
    QFETCH(bool, countDownAfter);
    QFETCH(QString, running);

    // On the patient page with its count-down, past the key lock, sensor data received.
    rig = std::make_unique<ControllerRig>();
    rig->run(int(Process::KEY_LOCK_MS) + 50);
    Process *c = rig->controller();
    MenuSet &menus = c->getMenuSet();
    QVERIFY(rig->device.datenpool->getDatenReduzieren()->isDataReceived());
    QCOMPARE(c->getStartMenuState(), State::PatientPage);
    if (state == State::NotShown) {
        rig->expireStartMenu();
        rig->run(50);
    } else if (state == State::ModeChosen) {
        // As the start menu's mode menu chooses it.
        c->setBeatmungsModus(mode);
    }
    QCOMPARE(c->getStartMenuState(), state);
    QVERIFY(rig->set(Set::B_MODE, mode));
    QVERIFY(rig->set(Set::GAS_TYPE, gasType));
    // Values an encoder can step both ways; O2 below 100 %, so that 100 % oxygen shows.
    QVERIFY(rig->set(Set::O2, 60));
    QVERIFY(rig->set(Set::PEEP, 5));
    QVERIFY(rig->set(Set::FREQ, 12));
    QVERIFY(rig->set(Set::TI, 1500));
    for (int setting : fixed)
        rig->device.datenpool->getEPByID(unsigned(setting))->setAdjustable(false);
    if (o2Before) {
        c->startSauerstoff100();
        QVERIFY(c->getTicker(Process::SAUERSTOFF100_TICKER)->isActive());
    }
    if (menuBefore != NO_MENU)
        menus.openMenu(MenuSet::MENU_ENUM(menuBefore), 0);
    if (pressedBefore != NO_KEY)
        c->keypressEvent(pressedBefore);
    if (pressedBefore == NO_KEY)
        QCOMPARE(c->getStartMenuCountDown().isRunning(), state != State::NotShown);
    const int fatalBefore = rig->device.io.countLines(QString(), LOG_LEVEL_FATAL);

    QVERIFY(c->keypressEvent(key));

    QCOMPARE(menus.isAnyMenuOpen() ? menus.getOpenMenuId() : NO_MENU, menuAfter);
    QCOMPARE(c->getStartMenuState(), stateAfter);
    QCOMPARE(c->getTicker(Process::SAUERSTOFF100_TICKER)->isActive(), o2After);
    if (o2After)
        QCOMPARE(rig->value(Set::O2), 100);
    QCOMPARE(c->getStartMenuCountDown().isRunning(), countDownAfter);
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
    QCOMPARE(seen.join(QLatin1Char(' ')), running);
    QCOMPARE(rig->device.io.countLines(QString(), LOG_LEVEL_FATAL), fatalBefore);
}

CORVANA_TEST_MAIN(TestKeyTable)

#include "tst_keytable.moc"
