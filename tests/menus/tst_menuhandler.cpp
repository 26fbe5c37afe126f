// What particular menus do beyond the generic lines: the mode menu with its non-invasive
// variant and disabled modes, the patient groups, the curve views, the CO2 unit of the
// alarm limits, the device data, date and time, the backup ventilation lines, the filter
// change texts and the gas supply.
#include "app/globals.h"
#include "datapool/backupmodehandler.h"
#include "datapool/datenpool.h"
#include "datapool/opmodesettings.h"
#include "datapool/stepfunctions.h"
#include "menus/menuhandler.h"
#include "menus/menuset.h"
#include "platform/datadirectory.h"
#include "support/isolatedfonts.h"
#include "support/menusetrig.h"
#include "support/testmain.h"

#include <QFile>
#include <ctime>
#include <memory>

namespace {

using Set = EinstellParameterSet;

constexpr qint64 NOW = TestDevice::DEFAULT_NOW; // 2021-01-01 00:00:00 UTC

// The order here fixes the order of the lists from checkedModes and visibleModes, so expected
// lists must name the modes in this order. NIV is left out because it is a variant switch in the
// same menu, not a mode.
const char *const MODE_NAMES[] = {"BILEVEL", "APCV",  "PCV",  "CPAPASB",    "PRVC",
                                  "IPPV",    "SIPPV", "SIMV", "INHALATION", "PREOXYGENATION"};

// A name the menu does not have gives false, just like a hidden line. A test that expects false
// therefore relies on the name being spelled as in the menu definition.
bool visible(const MenuSetRig &rig, int menuId, const char *name)
{
    const AtomCustomMenuItem *line = rig.line(menuId, QLatin1String(name));
    return line && line->isVisible();
}

// As with visible, a missing line counts as not checked rather than failing the test.
bool checked(const MenuSetRig &rig, int menuId, const char *name)
{
    const AtomCustomMenuItem *line = rig.line(menuId, QLatin1String(name));
    return line && line->isChecked();
}

// The mode lines that are checked, by name.
QStringList checkedModes(const MenuSetRig &rig)
{
    QStringList names;
    for (const char *name : MODE_NAMES) {
        if (checked(rig, MenuSet::MENU_MODUS, name))
            names << QLatin1String(name);
    }
    return names;
}

// Collects the shown mode lines in MODE_NAMES order, not in screen order. Comparing the whole list
// also catches a line that appears when it should not.
QStringList visibleModes(const MenuSetRig &rig)
{
    QStringList names;
    for (const char *name : MODE_NAMES) {
        if (visible(rig, MenuSet::MENU_MODUS, name))
            names << QLatin1String(name);
    }
    return names;
}

// Puts the cursor of the open menu on the named line and activates it.
void activate(MenuSetRig &rig, const char *name)
{
    // The line is looked up in whichever menu is open now, so the caller must have opened the
    // right one first. A failing check returns from this helper alone; the calling test runs on to
    // its next statement.
    AdvancedMenu *menu = rig.menu(rig.menus->getOpenMenuId());
    QVERIFY(menu);
    const int line = menu->getItemNoByName(QLatin1String(name));
    // Position 0 is refused as well as a negative one: the lines that can be chosen here count
    // from 1.
    QVERIFY2(line > 0, name);
    menu->setSelectedItem(line);
    // Reading the position back makes sure the cursor really landed on the line, so that Return
    // cannot set off a neighbouring one.
    QCOMPARE(int(menu->getActiveItem()), line);
    rig.keys(QStringLiteral("Return"));
}

// Gives whole minutes as seconds since the epoch, in UTC whatever the local zone is. A test that
// needs seconds adds them itself, as timeAndDateShowTheClock does with 59.
qint64 utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

// Each test builds its own rig, puts values into the data pool, drives the menus mostly by key
// names and then compares cursor, lines, values and logged signals. Values are set before the menu
// is opened where the test is about what opening shows.
class TestMenuHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startMenuModeMenu();
    void ventilatingModeMenuMarksTheMode();
    void nivHidesTheInvasiveOnlyModes();
    // Qt Test pairs a test with its rows by name: the slot with the _data suffix fills the table
    // and the test runs once per row. Renaming one means renaming the other.
    void nivStaysPendingWhileTheCheckedModeIsHidden_data();
    void nivStaysPendingWhileTheCheckedModeIsHidden();
    void disabledModeStaysHidden();
    void modeLines_data();
    void modeLines();
    void patientGroups_data();
    void patientGroups();
    void curveMarks_data();
    void curveMarks();
    void curveChoice_data();
    void curveChoice();
    void co2Units_data();
    void co2Units();
    void autoAlarmLimitsLine_data();
    void autoAlarmLimitsLine();
    void deviceData_data();
    void deviceData();
    void timeAndDateShowTheClock();
    void confirmedDateSetsTheClock_data();
    void confirmedDateSetsTheClock();
    void failedClockSettingIsLogged();
    void backupVentilationLines();
    void backupModeMarked();
    void filterChangeTexts_data();
    void filterChangeTexts();
    void gasTypeClosesTheMenus();
    void functionCheckMenuBackEmitsNothing();

private:
    // Empty between tests; cleanup releases it after every test and every data row.
    std::unique_ptr<MenuSetRig> rig;
};

void TestMenuHandler::initTestCase()
{
    // The expected times are computed in UTC, so the C library must convert in UTC too. Setting
    // the variable alone is not enough: tzset makes the library read it again, and both come
    // before the first rig exists.
    qputenv("TZ", "UTC");
    tzset();
    // A failure here keeps Qt Test from running any test function. The width checks in deviceData
    // depend on the font that is in use.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

// Runs after failed tests too. Without it, the assignment of the next rig would construct the new
// one while the old one still lived, and both would work with the same global data pool.
void TestMenuHandler::cleanup()
{
    rig.reset();
}

void TestMenuHandler::startMenuModeMenu()
{
    rig = std::make_unique<MenuSetRig>();
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    // Tab opens the patient groups and Return takes the line under the cursor, which leads on to
    // the mode menu.
    rig->keys(QStringLiteral("Tab Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_MODUS));
    QCOMPARE(rig->cursor(MenuSet::MENU_MODUS), 1);
    QCOMPARE(rig->menu(MenuSet::MENU_MODUS)->getItem(1)->getName(), QStringLiteral("NIV"));
    // A new choice: no mode marked; APCV and inhalation are not enabled on a new device.
    QCOMPARE(checkedModes(*rig), QStringList());
    QCOMPARE(visibleModes(*rig),
             QStringList(
                 {"BILEVEL", "PCV", "CPAPASB", "PRVC", "IPPV", "SIPPV", "SIMV", "PREOXYGENATION"}));
}

void TestMenuHandler::ventilatingModeMenuMarksTheMode()
{
    rig = std::make_unique<MenuSetRig>();
    // Two rounds with different modes show that the mark moves: after the second opening SIPPV
    // must have lost it, since the list may hold BILEVEL alone.
    rig->setValue(Set::B_MODE, Modus::SIPPV);
    rig->keys(QStringLiteral("M"));
    QCOMPARE(checkedModes(*rig), QStringList({"SIPPV"}));
    rig->keys(QStringLiteral("close"));
    rig->setValue(Set::B_MODE, Modus::BILEVEL);
    rig->keys(QStringLiteral("M"));
    QCOMPARE(checkedModes(*rig), QStringList({"BILEVEL"}));
}

void TestMenuHandler::nivHidesTheInvasiveOnlyModes()
{
    rig = std::make_unique<MenuSetRig>();
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    rig->keys(QStringLiteral("Tab Return"));
    // NIV is the first line.
    rig->keys(QStringLiteral("Return"));
    // Return on NIV toggles the pending value and leaves the menu open with the cursor in place,
    // so the same key can switch it back further down.
    QCOMPARE(rig->pending(Set::NIV), 1);
    QVERIFY(checked(*rig, MenuSet::MENU_MODUS, "NIV"));
    // Of the eight modes a new device shows, PRVC, IPPV, SIPPV and SIMV go away; the other four
    // are available with NIV.
    QCOMPARE(visibleModes(*rig), QStringList({"BILEVEL", "PCV", "CPAPASB", "PREOXYGENATION"}));
    // In the start menu the flow trigger follows the variant.
    QCOMPARE(rig->pending(Set::FLOWTRIGGERACTIVE), 1);
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_MODUS));

    // The second Return takes NIV from 1 back to 0; the flow trigger has to follow and the four
    // hidden modes have to return.
    rig->keys(QStringLiteral("Return"));
    QCOMPARE(rig->pending(Set::NIV), 0);
    QCOMPARE(rig->pending(Set::FLOWTRIGGERACTIVE), 0);
    QCOMPARE(visibleModes(*rig),
             QStringList(
                 {"BILEVEL", "PCV", "CPAPASB", "PRVC", "IPPV", "SIPPV", "SIMV", "PREOXYGENATION"}));
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::nivStaysPendingWhileTheCheckedModeIsHidden_data()
{
    QTest::addColumn<int>("mode");
    // The value NIV must have outside the preview after the toggle. It stays 0 while the mode in
    // use is one that NIV hides, and becomes 1 at once when that mode remains visible.
    QTest::addColumn<int>("committedNiv");

    QTest::newRow("IPPV has no NIV variant") << int(Modus::IPPV) << 0;
    QTest::newRow("BILEVEL has one") << int(Modus::BILEVEL) << 1;
}

void TestMenuHandler::nivStaysPendingWhileTheCheckedModeIsHidden()
{
    QFETCH(int, mode);
    QFETCH(int, committedNiv);

    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, mode);
    // M opens the mode menu with the cursor on NIV, so this single Return switches the variant on.
    rig->keys(QStringLiteral("M Return"));
    QCOMPARE(rig->pending(Set::NIV), 1);
    // The two rows differ here: the pending value is 1 in both, but with IPPV the committed value
    // must still be 0 until a mode that allows NIV is chosen.
    QCOMPARE(rig->value(Set::NIV), committedNiv);
    // Ventilating, the flow trigger is not touched.
    QCOMPARE(rig->pending(Set::FLOWTRIGGERACTIVE), 0);
    // The line is hidden in both rows, even in the one where IPPV is the mode in use.
    QCOMPARE(visible(*rig, MenuSet::MENU_MODUS, "IPPV"), false);
}

void TestMenuHandler::disabledModeStaysHidden()
{
    rig = std::make_unique<MenuSetRig>();
    // Both flags are the reverse of a new device's. PCV is a good candidate because NIV does not
    // hide it, so its absence can come from the flag alone.
    rig->device.datenpool->modeEnabled[Modus::PCV] = false;
    rig->device.datenpool->modeEnabled[Modus::INHALATION] = true;
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    rig->keys(QStringLiteral("Tab Return"));
    QVERIFY(!visible(*rig, MenuSet::MENU_MODUS, "PCV"));
    QVERIFY(visible(*rig, MenuSet::MENU_MODUS, "INHALATION"));
    // Switching the variant back and forth never shows it.
    rig->keys(QStringLiteral("Return Return"));
    QVERIFY(!visible(*rig, MenuSet::MENU_MODUS, "PCV"));
    // IPPV is hidden while NIV is on. Seeing it here proves that the two key presses really ended
    // with the variant off, and that the lines were rebuilt.
    QVERIFY(visible(*rig, MenuSet::MENU_MODUS, "IPPV"));
}

void TestMenuHandler::modeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("mode");
    // The id of the menu that must be open after the choice. The eight ventilation modes share
    // one, while inhalation and pre-oxygenation each lead to their own.
    QTest::addColumn<int>("next");

    QTest::newRow("BILEVEL") << "BILEVEL" << int(Modus::BILEVEL) << 37;
    QTest::newRow("PCV") << "PCV" << int(Modus::PCV) << 37;
    QTest::newRow("CPAPASB") << "CPAPASB" << int(Modus::CPAPASB) << 37;
    QTest::newRow("PRVC") << "PRVC" << int(Modus::PRVC) << 37;
    QTest::newRow("IPPV") << "IPPV" << int(Modus::IPPV) << 37;
    QTest::newRow("SIPPV") << "SIPPV" << int(Modus::SIPPV) << 37;
    QTest::newRow("SIMV") << "SIMV" << int(Modus::SIMV) << 37;
    QTest::newRow("APCV") << "APCV" << int(Modus::APCV) << 37;
    QTest::newRow("inhalation") << "INHALATION" << int(Modus::INHALATION) << 17;
    QTest::newRow("pre-oxygenation") << "PREOXYGENATION" << int(Modus::PREOXYGENATION) << 13;
}

void TestMenuHandler::modeLines()
{
    QFETCH(QString, line);
    QFETCH(int, mode);
    QFETCH(int, next);

    rig = std::make_unique<MenuSetRig>();
    // APCV and inhalation are disabled on a new device and their lines hidden, so all modes are
    // enabled before the menu opens. Otherwise those two rows could not reach their line.
    std::fill(std::begin(rig->device.datenpool->modeEnabled),
              std::end(rig->device.datenpool->modeEnabled), true);
    // In the SIMV row this is already the chosen mode; picking it again must still send the signal
    // and open the next menu.
    rig->setValue(Set::B_MODE, Modus::SIMV);
    rig->keys(QStringLiteral("M"));
    activate(*rig, qPrintable(line));
    // The whole log is compared, so a second signal or a repeated one fails the test as well.
    QCOMPARE(rig->signalLog, QStringList(QStringLiteral("modusChange(%1)").arg(mode)));
    QCOMPARE(rig->menus->getOpenMenuId(), next);
    QCOMPARE(rig->menu(next)->getParentMenuId(), int(MenuSet::MENU_MODUS));
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::patientGroups_data()
{
    QTest::addColumn<QString>("line");
    // The value PATIENT must have as pending after the choice. Body length is a fourth value of
    // the same setting and the one row that leads to a menu other than the modes.
    QTest::addColumn<int>("patient");
    QTest::addColumn<int>("next");

    QTest::newRow("adult") << "Erwachsener" << 2 << int(MenuSet::MENU_MODUS);
    QTest::newRow("child") << "Kind" << 1 << int(MenuSet::MENU_MODUS);
    QTest::newRow("infant") << "Kleinkind" << 0 << int(MenuSet::MENU_MODUS);
    QTest::newRow("body length") << "BodyLength" << 3 << int(MenuSet::MENU_BODYLENGTH);
}

void TestMenuHandler::patientGroups()
{
    QFETCH(QString, line);
    QFETCH(int, patient);
    QFETCH(int, next);

    // The function is handed to the constructor and so runs while rig is still unassigned; it has
    // to reach the settings through global::datenpool.
    rig = std::make_unique<MenuSetRig>([] {
        global::datenpool->getEPByID(Set::OPMODESETTINGS)
            ->setValue(OpModeSettings::BODY_LENGTH_ENTRY);
    });
    // NIV starts at 1 so that the check for 0 below shows that choosing a patient group resets it.
    rig->setValue(Set::NIV, 1);
    // Starts from a value that differs from the expected one: 2 gives 1, 1 gives 2, 0 gives 3 and
    // 3 gives 0. A line that changed nothing would therefore be noticed.
    rig->setValue(Set::PATIENT, 3 - patient);
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    rig->keys(QStringLiteral("Tab"));
    activate(*rig, qPrintable(line));
    QCOMPARE(rig->pending(Set::PATIENT), patient);
    QCOMPARE(rig->pending(Set::NIV), 0);
    QCOMPARE(rig->menus->getOpenMenuId(), next);
    QCOMPARE(rig->cursor(next), 1);
}

void TestMenuHandler::curveMarks_data()
{
    QTest::addColumn<int>("mode");
    // Counts from 0 while the line names count from 1, so the value 2 marks view3.
    QTest::addColumn<int>("curveView");
    QTest::addColumn<int>("manometer");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<bool>("manometerLine");

    QTest::newRow("view 1") << int(Modus::SIMV) << 0 << 0 << "view1" << true;
    QTest::newRow("view 3") << int(Modus::SIMV) << 2 << 0 << "view3" << true;
    QTest::newRow("view 5") << int(Modus::SIMV) << 4 << 0 << "view5" << true;
    // With the gauge on, the stored view 3 must not mark view4 as well; the gauge line takes the
    // mark.
    QTest::newRow("gauge on") << int(Modus::IPPV) << 3 << 1 << "ManometerView" << true;
    QTest::newRow("pressure control: no gauge line")
        << int(Modus::BILEVEL) << 1 << 0 << "view2" << false;
}

void TestMenuHandler::curveMarks()
{
    QFETCH(int, mode);
    QFETCH(int, curveView);
    QFETCH(int, manometer);
    QFETCH(QString, marked);
    QFETCH(bool, manometerLine);

    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, mode);
    rig->setValue(Set::CURVE_VIEW, curveView);
    rig->setValue(Set::Manometer_ON_OFF, manometer);
    // Main menu, curves (line 3).
    rig->keys(QStringLiteral("F2 Down Down Down Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_KURVEN));
    // Gathers the marks of all six lines, so the comparison with a one-element list demands
    // exactly one mark.
    QStringList names;
    for (const char *name : {"view1", "view2", "view3", "view4", "view5", "ManometerView"}) {
        if (checked(*rig, MenuSet::MENU_KURVEN, name))
            names << QLatin1String(name);
    }
    QCOMPARE(names, QStringList(marked));
    QCOMPARE(visible(*rig, MenuSet::MENU_KURVEN, "ManometerView"), manometerLine);
}

void TestMenuHandler::curveChoice_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("curveView");
    // The gauge is on before the choice. Picking a view must switch it off, picking the gauge
    // keeps it, and Back leaves both values as they were.
    QTest::addColumn<int>("manometer");

    QTest::newRow("view 4") << "view4" << 3 << 0;
    QTest::newRow("view 2") << "view2" << 1 << 0;
    QTest::newRow("gauge") << "ManometerView" << 0 << 1;
    QTest::newRow("back") << "Back" << 0 << 1;
}

void TestMenuHandler::curveChoice()
{
    QFETCH(QString, line);
    QFETCH(int, curveView);
    QFETCH(int, manometer);

    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, Modus::SIMV);
    rig->setValue(Set::Manometer_ON_OFF, 1);
    rig->keys(QStringLiteral("F2 Down Down Down Return"));
    activate(*rig, qPrintable(line));
    QCOMPARE(rig->value(Set::CURVE_VIEW), curveView);
    QCOMPARE(rig->value(Set::Manometer_ON_OFF), manometer);
    // Back changes no value, so the log is what tells whether the handler knew the line.
    QCOMPARE(rig->device.io.countLines(QStringLiteral("unknown item")), 0);
}

void TestMenuHandler::co2Units_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("upperText");
    QTest::addColumn<QString>("lowerText");
    // How many stored hundredths of vol% make one step of the last displayed digit. For mmHg, 600
    // / 13.161143 is about 45.6 and shows as 46, and 400 / 13.161143 is about 30.4 and shows as
    // 30.
    QTest::addColumn<float>("stepFactor");

    // etCO2 limits 6.00 and 4.00 vol%, kept in hundredths.
    QTest::newRow("mmHg") << 0 << "46 mmHg"
                          << "30 mmHg" << 13.161143f;
    // One step is 0.1 vol%, which is 10 hundredths: 600 / 10 = 60 tenths, shown as 6.0.
    QTest::newRow("vol%") << 1 << "6.0 Vol%"
                          << "4.0 Vol%" << 10.0f;
    // One step is 0.1 kPa: 600 / 9.871668 is about 60.8, rounded to 61 tenths or 6.1 kPa; 400 /
    // 9.871668 is about 40.5, shown as 4.1.
    QTest::newRow("kPa") << 2 << "6.1 kPa"
                         << "4.1 kPa" << 9.871668f;
}

void TestMenuHandler::co2Units()
{
    QFETCH(int, unit);
    QFETCH(QString, upperText);
    QFETCH(QString, lowerText);
    QFETCH(float, stepFactor);

    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, Modus::SIMV);
    rig->setValue(Set::ETCO2_HIGH, 600);
    rig->setValue(Set::ETCO2_LOW, 400);
    rig->setValue(Set::CO2_UNIT, unit);
    // The factor is a global that outlives the rig. Clearing it ensures that the value checked
    // below was set by opening the menu and not left by the previous row.
    co2StepFactor = 0.0f;
    rig->keys(QStringLiteral("alarmhold"));
    QCOMPARE(rig->line(MenuSet::MENU_ALARMGRENZEN_RIGHT, "etCO2UP")->getValueText(), upperText);
    QCOMPARE(rig->line(MenuSet::MENU_ALARMGRENZEN_RIGHT, "etCO2Down")->getValueText(), lowerText);
    // QCOMPARE allows floats a small relative difference, so the rounded literals of the table are
    // good enough.
    QCOMPARE(co2StepFactor, stepFactor);
}

void TestMenuHandler::autoAlarmLimitsLine_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("keys");
    // Whether the line that sets the limits automatically is shown. The main menu case and the
    // direct case differ just in the way the same menu is reached.
    QTest::addColumn<bool>("offered");

    QTest::newRow("opened directly") << int(MenuSetRig::StartMenu::NotShown) << "alarmhold" << true;
    QTest::newRow("from the main menu, which has its own line")
        << int(MenuSetRig::StartMenu::NotShown) << "F2 Down Down Return" << false;
    QTest::newRow("start menu") << int(MenuSetRig::StartMenu::ModeChosen) << "Tab" << false;
}

void TestMenuHandler::autoAlarmLimitsLine()
{
    QFETCH(int, state);
    QFETCH(QString, keys);
    QFETCH(bool, offered);

    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, Modus::SIMV);
    // The state travels through the data table as an int and is turned back into the enum here.
    rig->setStartMenu(MenuSetRig::StartMenu(state));
    rig->keys(keys);
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_ALARMGRENZEN));
    // The line exists in both halves of the menu under different names, and the two must be shown
    // or hidden together.
    QCOMPARE(visible(*rig, MenuSet::MENU_ALARMGRENZEN, "SetAutoAlarmLimits"), offered);
    QCOMPARE(visible(*rig, MenuSet::MENU_ALARMGRENZEN_RIGHT, "AutoAlarmGrenzenS"), offered);
    if (!offered)
        return;
    // Drops whatever was logged while the menu opened, so that the comparison sees the signals of
    // this choice alone.
    rig->signalLog.clear();
    activate(*rig, "SetAutoAlarmLimits");
    QCOMPARE(rig->signalLog, QStringList(QStringLiteral("setAutoAlarmLimits")));
    QVERIFY(!rig->menus->isAnyMenuOpen());
    QCOMPARE(rig->softkeys.last(), QStringLiteral("BEATMUNG"));
}

void TestMenuHandler::deviceData_data()
{
    // Kept signed but displayed unsigned: the bit pattern of -1 reads as 4294967295, which is 2^32
    // - 1.
    QTest::addColumn<qint32>("serial");
    // Shown as twelve hexadecimal digits with leading zeros, so 1 becomes 000000000001.
    QTest::addColumn<qint64>("address");
    // Time of the last function check in seconds since the epoch; 0 stands for none and is shown
    // as two dashes.
    QTest::addColumn<qint64>("checked");
    // Contents of version.txt, with tabs between the fields; empty means that no file is written.
    // With a matching entry the first line shows the version from the table and the second one is
    // empty.
    QTest::addColumn<QByteArray>("versionTable");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("fresh device") << 0 << qint64(0) << qint64(0) << QByteArray()
                                  << QStringList({"Device:  VoDA 4552", "XC V0.0+r0", "S/N: 0",
                                                  "Device ID: 000000000000", "--"});
    QTest::newRow("serial, address, function check")
        << 2345678 << qint64(0x0012ab34cd56) << utc(2021, 3, 4, 5, 6) << QByteArray()
        << QStringList({"Device:  VoDA 4552", "XC V0.0+r0", "S/N: 2345678",
                        "Device ID: 0012ab34cd56", "(2021-03-04 05:06)"});
    QTest::newRow("serial above 2^31 shown unsigned")
        << qint32(-1) << qint64(1) << qint64(0) << QByteArray()
        << QStringList({"Device:  VoDA 4552", "XC V0.0+r0", "S/N: 4294967295",
                        "Device ID: 000000000001", "--"});
    // The simulated device matches any controller revision of the table.
    QTest::newRow("version in the table")
        << 7 << qint64(0) << qint64(0) << QByteArray("5.10\t4552\t\t4448\tapproved\n")
        << QStringList({"5.10", "", "S/N: 7", "Device ID: 000000000000", "--"});
}

void TestMenuHandler::deviceData()
{
    QFETCH(qint32, serial);
    QFETCH(qint64, address);
    QFETCH(qint64, checked);
    QFETCH(QByteArray, versionTable);
    QFETCH(QStringList, lines);

    const QString tablePath = DataDirectory::dataPath() + QStringLiteral("/version.txt");
    // A table left by an earlier run would change the first two lines, so it goes before each row.
    QFile::remove(tablePath);
    if (!versionTable.isEmpty()) {
        // The inner scope matters: the file is closed and its contents written out before the rig
        // and the menu come to read it.
        QFile table(tablePath);
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(versionTable);
    }

    rig = std::make_unique<MenuSetRig>();
    rig->device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = serial;
    rig->device.datenpool->btAddress = address;
    rig->device.datenpool->lastFunctionCheckTime = checked;
    rig->menus->openMenu(MenuSet::MENU_GERAETEDATEN, 0);
    // Removed as soon as the menu has been opened and ahead of the comparisons, since a failing
    // one would leave the function and the file behind.
    QFile::remove(tablePath);

    QStringList shown;
    // The order of these positions has to match the order of the texts in the data table.
    for (int line : {MenuHandler::PosVoDA, MenuHandler::PosXC, MenuHandler::PosSerial,
                     MenuHandler::PosDeviceId, MenuHandler::PosFktTime})
        shown << rig->menu(MenuSet::MENU_GERAETEDATEN)->getItem(std::size_t(line))->getValueText();
    QCOMPARE(shown, lines);
    // Every line fits into the menu, which stays at the right edge.
    AdvancedMenu *menu = rig->menu(MenuSet::MENU_GERAETEDATEN);
    for (std::size_t i = 0; i < menu->getItemCount(); ++i)
        QVERIFY(menu->getItem(i)->width() <= menu->width());
    QCOMPARE(menu->geometry().right(), 714);
    // Only back can be chosen.
    QCOMPARE(rig->cursor(MenuSet::MENU_GERAETEDATEN), 9);
    rig->keys(QStringLiteral("Down Down"));
    QCOMPARE(rig->cursor(MenuSet::MENU_GERAETEDATEN), 9);
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::timeAndDateShowTheClock()
{
    rig = std::make_unique<MenuSetRig>();
    // The extra 59 seconds show that the time is cut to the minute: 13:42:59 must appear as 13 and
    // 42, not 43.
    rig->device.io.setWallDateTime(QDateTime::fromSecsSinceEpoch(utc(2024, 7, 15, 13, 42) + 59));
    rig->setValue(Set::B_MODE, Modus::SIMV);
    // Main, options, "Datum, Uhrzeit" (line 2 of the options).
    rig->keys(QStringLiteral("F2 Up Up Return Up Up Up Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_TIMEDATE));
    const int expected[] = {2024, 7, 15, 13, 42};
    // Runs parallel to the expected values and follows the order of the lines in the right half,
    // where entry i stands at position i + 1.
    const int settings[] = {Set::Year, Set::Month, Set::Day, Set::Hour, Set::Minute};
    AdvancedMenu *right = rig->menu(MenuSet::MENU_TIMEDATE_RIGHT);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(rig->pending(settings[i]), expected[i]);
        // The number is shown without leading zeros and with a blank behind it, so July reads "7
        // ".
        QCOMPARE(right->getItem(std::size_t(i + 1))->getValueText(),
                 QString::number(expected[i]) + QLatin1Char(' '));
    }
}

void TestMenuHandler::confirmedDateSetsTheClock_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    // The time handed to the system. February 2021 has 28 days, so its 31st day comes out as 3
    // March.
    QTest::addColumn<qint64>("expected");

    QTest::newRow("a day later") << 1 << 2 << utc(2021, 1, 2, 0, 0);
    // The C library's conversion normalises the date.
    QTest::newRow("31 February") << 2 << 31 << utc(2021, 3, 3, 0, 0);
}

void TestMenuHandler::confirmedDateSetsTheClock()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(qint64, expected);

    rig = std::make_unique<MenuSetRig>();
    rig->menus->openMenu(MenuSet::MENU_TIMEDATE, 0);
    // Opening the menu loads the clock into the pending values, so the date has to be put in
    // afterwards.
    global::datenpool->getEPByID(Set::Month)->setPreviewValue(month);
    // One less than wanted because the Down key below adds the last day: for 31 February the
    // preview starts at 30. This way the confirmed value comes from the editing itself.
    global::datenpool->getEPByID(Set::Day)->setPreviewValue(day - 1);
    // The day line into the right half, one step up, confirmed.
    rig->menu(MenuSet::MENU_TIMEDATE)->setSelectedItem(3);
    rig->keys(QStringLiteral("Return Down Return"));
    // Exactly one attempt to set the clock may be recorded, made with the complete date and not
    // just the edited field.
    QCOMPARE(rig->device.io.dateTimes, QList<qint64>({expected}));
    // The desktop leaves the clock alone: the lines show it as it is.
    QCOMPARE(rig->pending(Set::Day), 1);
    QCOMPARE(rig->pending(Set::Month), 1);
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_TIMEDATE));
    QCOMPARE(rig->device.io.countLines(QStringLiteral("failed to convert time")), 0);
    QCOMPARE(rig->device.io.countLines(QStringLiteral("failed to set new date")), 0);
}

void TestMenuHandler::failedClockSettingIsLogged()
{
    rig = std::make_unique<MenuSetRig>();
    // Makes the simulated system refuse the new time.
    rig->device.io.setDateTimeResult(false);
    rig->menus->openMenu(MenuSet::MENU_TIMEDATE, 0);
    rig->menu(MenuSet::MENU_TIMEDATE)->setSelectedItem(5);
    rig->keys(QStringLiteral("Return Down Down Return"));
    // The refused attempt is recorded all the same, so this shows which time was asked for.
    QCOMPARE(rig->device.io.dateTimes, QList<qint64>({utc(2021, 1, 1, 0, 2)}));
    QCOMPARE(
        rig->device.io.countLines(QStringLiteral("\"failed to set new date\""), LOG_LEVEL_ERROR),
        1);
    // After the failure the line returns to the real clock, still at minute 0, rather than keeping
    // the refused 2.
    QCOMPARE(rig->pending(Set::Minute), 0);
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::backupVentilationLines()
{
    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, Modus::SIMV);
    // Starts with pressure control, so the pressure line is shown and the volume line hidden, in
    // the left and the right half alike.
    rig->setValue(Set::BACKUP_PRESS_CONTROL, 1);
    // Main, "Apnoe Beatmungsparameter" (line 5).
    rig->keys(QStringLiteral("F2 Up Up Up Up Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_BACKUPVENTILATION));
    QVERIFY(checked(*rig, MenuSet::MENU_BACKUPVENTILATION, "Backpress"));
    QVERIFY(visible(*rig, MenuSet::MENU_BACKUPVENTILATION, "BackPINSP"));
    QVERIFY(visible(*rig, MenuSet::MENU_BACKUPVENTILATION_RIGHT, "BackPINSP"));
    QVERIFY(!visible(*rig, MenuSet::MENU_BACKUPVENTILATION, "BackVT"));
    QVERIFY(!visible(*rig, MenuSet::MENU_BACKUPVENTILATION_RIGHT, "BackVT"));

    activate(*rig, "Backvol");
    // The choice is committed at once, without a further confirmation, and the menu stays open so
    // that the other line can be tried next.
    QCOMPARE(rig->value(Set::BACKUP_PRESS_CONTROL), 0);
    QVERIFY(checked(*rig, MenuSet::MENU_BACKUPVENTILATION, "Backvol"));
    QVERIFY(!visible(*rig, MenuSet::MENU_BACKUPVENTILATION, "BackPINSP"));
    QVERIFY(visible(*rig, MenuSet::MENU_BACKUPVENTILATION, "BackVT"));
    QVERIFY(visible(*rig, MenuSet::MENU_BACKUPVENTILATION_RIGHT, "BackVT"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_BACKUPVENTILATION));

    activate(*rig, "Backpress");
    QVERIFY(visible(*rig, MenuSet::MENU_BACKUPVENTILATION, "BackPINSP"));
    QVERIFY(!visible(*rig, MenuSet::MENU_BACKUPVENTILATION, "BackVT"));
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::backupModeMarked()
{
    rig = std::make_unique<MenuSetRig>();
    rig->setValue(Set::B_MODE, Modus::SIMV);
    rig->setValue(Set::BACKUPVENTILATION, 1);
    BackupModeHandler &backup = rig->device.datenpool->getBackupModeHandler();
    // The mode menu is never opened in this test: the colours must be set when the backup state
    // changes, not when the menu is shown.
    AdvancedMenu *modus = rig->menu(MenuSet::MENU_MODUS);
    // The name must belong to a line of the mode menu, because its position goes to getItem
    // without a check.
    const auto background = [modus](const char *name) {
        return modus->getItem(std::size_t(modus->getItemNoByName(QLatin1String(name))))
            ->getBackgroundOverride();
    };

    backup.setActive(true);
    QVERIFY(backup.isActive());
    QCOMPARE(background("SIMV"), MenuHandler::BACKUP_MODE_COLOR);
    // Position 2 is coloured along with the line of the current mode, while other modes keep 0,
    // which means no override.
    QCOMPARE(modus->getItem(2)->getBackgroundOverride(), MenuHandler::BACKUP_MODE_COLOR);
    QCOMPARE(background("BILEVEL"), 0);

    // Ending the backup has to take both colours back, or the menu would go on showing a state
    // that is over.
    backup.setActive(false);
    QCOMPARE(background("SIMV"), 0);
    QCOMPARE(modus->getItem(2)->getBackgroundOverride(), 0);
}

void TestMenuHandler::filterChangeTexts_data()
{
    // Written to the operating mode settings while the rig is constructed; 0 leaves the hygiene
    // filter bit clear.
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("state");

    QTest::newRow("intake filter") << 0 << "Intake filter change"
                                   << "";
    // The hygiene-filter title has no English text: the definition's stays.
    QTest::newRow("hygiene filter") << OpModeSettings::HYGIENE_FILTER << "Hygienefilter wechseln"
                                    << "Hygiene intake filter (75%)";
}

void TestMenuHandler::filterChangeTexts()
{
    QFETCH(int, bits);
    QFETCH(QString, title);
    QFETCH(QString, state);

    rig = std::make_unique<MenuSetRig>(
        [bits] { global::datenpool->getEPByID(Set::OPMODESETTINGS)->setValue(bits); });
    // Set in both rows. It yields the 75% with the hygiene bit set and must leave the state text
    // empty without it.
    rig->setValue(Set::HygFilter_s, 21600);
    rig->menus->openMenu(MenuSet::MENU_FILTERCHANGE, 0);
    AdvancedMenu *menu = rig->menu(MenuSet::MENU_FILTERCHANGE);
    QCOMPARE(menu->getTitle(), title);
    QCOMPARE(rig->line(MenuSet::MENU_FILTERCHANGE, "StateText")->getValueText(), state);
    // The two titles differ in length, yet the right edge has to stay where deviceData expects it
    // for its menu too.
    QCOMPARE(menu->geometry().right(), 714);
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::gasTypeClosesTheMenus()
{
    // The gas type setting is passed in at construction, ahead of the keys that walk to its line
    // in the options.
    rig = std::make_unique<MenuSetRig>([] {
        global::datenpool->getEPByID(Set::OPMODESETTINGS)
            ->setValue(OpModeSettings::GAS_TYPE_SELECTION);
    });
    rig->setValue(Set::B_MODE, Modus::SIMV);
    // Main, options, "Druckgasversorgung" (line 5).
    rig->keys(QStringLiteral("F2 Up Up Return Up Return"));
    QCOMPARE(rig->menus->getOpenMenuId(), int(MenuSet::MENU_GASTYPE));
    activate(*rig, "CompAir");
    QCOMPARE(rig->value(Set::GAS_TYPE), 1);
    QVERIFY(!rig->menus->isAnyMenuOpen());
    // Checks the widget itself as well, since the handler could report no open menu while one was
    // still on the screen.
    QVERIFY(rig->menu(MenuSet::MENU_GASTYPE)->isHidden());
    QCOMPARE(rig->softkeys.last(), QStringLiteral("BEATMUNG"));
    QCOMPARE(rig->fatalEntries(), 0);
}

void TestMenuHandler::functionCheckMenuBackEmitsNothing()
{
    rig = std::make_unique<MenuSetRig>();
    rig->setStartMenu(MenuSetRig::StartMenu::PatientPage);
    // Without the Tab used elsewhere on this page, Return opens a different menu from the patient
    // groups.
    rig->keys(QStringLiteral("Return"));
    activate(*rig, "Back");
    // Leaving by Back must send no signal at all, and the log check after it shows that the line
    // was still recognised.
    QCOMPARE(rig->signalLog, QStringList());
    QCOMPARE(rig->device.io.countLines(QStringLiteral("unknown item")), 0);
}

// Supplies the main function for this test class. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
CORVANA_TEST_MAIN(TestMenuHandler)

#include "tst_menuhandler.moc"
