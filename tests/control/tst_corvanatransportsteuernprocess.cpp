// The controller over the real view, data pool, alarm manager and mission recording: its
// construction, the tick work of each ticker, the start menu, the ventilation modes, the
// function check's leak test and the platform's standby commands. Ticks are driven by calling
// timer(id) and moving the test platform's clock.
#include "alarms/alarmlist.h"
#include "alarms/alarmmanager.h"
#include "alarms/alarmviewmanager.h"
#include "alarms/ialarm_basic.h"
#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/sytavendata.h"
#include "control/link/xcphase.h"
#include "datapool/autovtf.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/ventilationtiming.h"
#include "display/atomdisplayunit.h"
#include "display/buttontest.h"
#include "display/curvedisplay.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/screenshot.h"
#include "display/ticker.h"
#include "menus/advancedmenu.h"
#include "menus/atomcustommenuitem.h"
#include "menus/menuset.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/mission.h"
#include "platform/datadirectory.h"
#include "support/controllerrig.h"
#include "support/isolatedfonts.h"
#include "support/missiondecoder.h"
#include "support/testalarm.h"
#include "support/testbluetoothadapter.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <memory>

namespace {

using Process = CorvanaTransportSteuernProcess;
using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

// As a qint64 constant it also makes products such as 100 * DAY_S a qint64, the type that the data
// column for due times and its QFETCH must share.
constexpr qint64 DAY_S = 86400;

// Alarms the battery flags switch, by their log names: low, medium and high+ priority.
const QString BATTERY_OPERATION = QStringLiteral("switchToBattery");
const QString NO_BATTERY = QStringLiteral("noBattery");
const QString BATTERY_LOW = QStringLiteral("BatteryLow");

// A name that is not in the list gives false just like an inactive alarm, so a negated check only
// tells something next to a positive one for the same name.
bool alarmActive(const Process &controller, const QString &logName)
{
    for (const IAlarm_Basic *alarm : controller.getAlarmManager()->getAlarmList()->getAlarms()) {
        if (alarm->getLogName() == logName)
            return alarm->isActive();
    }
    return false;
}

// Keeps the order in which the entries were posted, so tests compare the sequence as well as the
// numbers. After clearRecords() it holds only what came since.
QList<int> errorNumbers(const TestIoManager &io)
{
    QList<int> numbers;
    for (int i = 0; i < io.errorLog.size(); ++i)
        numbers.append(io.errorNumberAt(i));
    return numbers;
}

// The text of the start menu's count-down field.
QString countDownText(const View &view)
{
    // The count-down has no field of its own: it is appended to the text of the set's first soft
    // key. While it runs the text ends in " 20 s" or the like; without it only the key's own words
    // are left.
    AtomDisplayUnit *field
        = view.getSoftkeySets()->getDisplayUnitSet(View::SK_STARTMENU)->getDisplayUnitByID(0);
    return field->getAtomDisplayUnitByID(0)->text();
}

// The texts of a language file.
QSet<QString> languageTexts(const QString &code)
{
    // A file that cannot be opened gives an empty set rather than an error. The language test
    // therefore checks the number of English texts before it relies on them.
    QSet<QString> texts;
    QFile file(QStringLiteral(":/Resources/lang/") + code + QStringLiteral(".xml"));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // readElementText() reads on to the end of the element, so the next readNext() continues
        // after it. The nesting of the file does not matter, only the element's name.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("tr"))
            texts.insert(xml.readElementText());
    }
    return texts;
}

// The fixed texts of the definition, the same in every language.
QSet<QString> fixedTexts()
{
    // Collects the LABEL attributes at any depth. They do not come from a language file, so they
    // are allowed to stay the same after a language change.
    QSet<QString> texts;
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.attributes().hasAttribute(QLatin1String("LABEL")))
            texts.insert(xml.attributes().value(QLatin1String("LABEL")).toString());
    }
    return texts;
}

// Every text the screen holds: its labels, line by line, and the titles, lines and values of
// the menus.
QStringList screenTexts(QWidget &screen)
{
    // Takes hidden children as well, since findChildren() does not look at visibility; a text left
    // behind in a hidden field is found too. Each label is added whole and split into lines,
    // because the comparison is with single entries of a language file.
    QStringList texts;
    for (const QLabel *label : screen.findChildren<QLabel *>()) {
        texts << label->text();
        texts << label->text().split(QLatin1Char('\n'));
    }
    for (const AdvancedMenu *menu : screen.findChildren<AdvancedMenu *>()) {
        texts << menu->getFullTitle();
        for (std::size_t i = 0; i < menu->getItemCount(); ++i)
            texts << menu->getItem(i)->getLabel() << menu->getItem(i)->getValueText();
    }
    return texts;
}

// Exactly one of the two edge flags is set in each record, so every record made here announces a
// new half-breath. The leak test counts these edges, and vti and vte are the volumes it compares.
SyTavenData flowSensor(int vti, int vte, bool inspirationStart)
{
    SyTavenData data;
    data.valid = true;
    data.vti = vti;
    data.vte = vte;
    data.inspirationStart = inspirationStart;
    data.expirationStart = !inspirationStart;
    return data;
}

} // namespace

// Each test builds its own rig, most with a scripted board whose status and sensor records the
// test queues, some with the simulated one. Nothing runs by itself: a tick is a call with a
// ticker's id, and time passes only through the test clock or the rig's run().
class TestCorvanaTransportSteuernProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void constructionEntersTheStartMenu();
    void constructionWithoutPowerOnGoesToStandby();
    void tickersCarryTheirIdsAndIntervals();
    void unknownTickerIsFatal();

    void startUpSoundVolumeAndDisplayTicks();
    void soundIntervalAndLedByPriority_data();
    void soundIntervalAndLedByPriority();
    void lowerPriorityRestartsTheSoundAndSwitchesTheLedOff();
    void audioPauseSilencesAllButTheHighestPriority_data();
    void audioPauseSilencesAllButTheHighestPriority();

    void failureTakesTheGlobalFailurePathOnce();
    void deviceFailureStopsTheCountDown();

    void batteryAndMeasuredValuesOnceASecond();
    void hygieneFilterWearEveryTwoSeconds_data();
    void hygieneFilterWearEveryTwoSeconds();
    void filterDue_data();
    void filterDue();

    void countDownShowsTheSecondsAndResumesVentilation();
    void simulatedDeviceStartsVentilationByItself();
    void leavingTheStartMenuRestartsTheClock();

    void patientGroupByHeight_data();
    void patientGroupByHeight();
    void autoAlarmLimits_data();
    void autoAlarmLimits();
    void modeChangeDuringVentilationShowsTheModeDisplay();
    void encoderPreviewDroppedByStandbyAndBackupVentilation();

    void functionCheckLeakTest_data();
    void functionCheckLeakTest();
    void standbyEndsAFunctionCheckSilently();
    void functionCheckResult_data();
    void functionCheckResult();
    void functionCheckEndedByTheKeysBeforeTheXc();
    void functionCheckStartedAgainBeforeTheBoardTookItsStop();
    void functionCheckOpensTheFilterChangeWhenDue();
    void missionTimeKeepsRunningThroughAFunctionCheck();

    void standbyAndRecovery();
    void emergencyStandbyThenStandby();
    void emergencyStandbyThenRecoveryResumesTheLastPatient_data();
    void emergencyStandbyThenRecoveryResumesTheLastPatient();
    void unknownPlatformCommand();
    void bluetoothModuleSleepsInStandby();

    void audioVideoSettings_data();
    void audioVideoSettings();
    void volumeZeroKeepsTheAudioPause();
    void languageChangeShowsTheCountDownAgain();
    void languageChosenInTheStartMenuBringsBackItsSoftKeys_data();
    void languageChosenInTheStartMenuBringsBackItsSoftKeys();
    void languageChangeRenewsEveryTextOnTheScreen();

    void alarmLimitLinesColouredByTheirAlarm_data();
    void alarmLimitLinesColouredByTheirAlarm();
    void menuTimeOut_data();
    void menuTimeOut();
    void heldAudioPauseKeyOpensTheAlarmMenu();
    void standbyClosesTheMenus();
    void gasTypeHint_data();
    void gasTypeHint();

    void keysDroppedDuringTheLockAndInStandby();
    void emergencyKeyTwiceStartsInfantVentilation();
    void emergencyWindowEndsUnconfirmed();
    void emergencyKeyConfirmedByTheEncoderPress();
    void confirmFieldStaysForTheWholeWindow_data();
    void confirmFieldStaysForTheWholeWindow();
    void simulatorKeysRunStandbyAndRecovery();
    void simulatorKeyEmergencyStandby();
    void shortAudioPauseKeyFlipsThePause();
    void heldAudioPauseKeyKeepsThePause();
    void heldAudioPauseKeyWhateverTheRepeatSends_data();
    void heldAudioPauseKeyWhateverTheRepeatSends();
    void menuKeyOpensAndClosesTheMainMenu();
    void encoderKeysPreviewAndConfirmPeep();
    void screenshotChordLeavesTheAudioPause();
    void oxygen100KeyAndGasType_data();
    void oxygen100KeyAndGasType();
    void languageKeyOpensTheLanguageMenu();
    void backspaceEndsInOrder();

private:
    // Members are destroyed in reverse order of declaration, which would take the rig last.
    // cleanup() therefore resets it first by hand, while the alarm and the Bluetooth module it
    // refers to still exist.
    std::unique_ptr<ControllerRig> rig;
    // Added to the controller's alarm list, and the platform's module; both outlive the rig.
    std::unique_ptr<TestAlarm> testAlarm;
    std::unique_ptr<TestBluetoothAdapter> bluetooth;
    // Reads through the rig, so it can be called only after a test has created one.
    Process *controller() const { return rig->controller(); }
    TestIoManager &io() const { return rig->device.io; }
    // Ventilating from the start menu, with the command 0x33 taken over by the board.
    void startVentilation();
    // From the command 0x35 to the XC's phase 10; then seven half-breaths of the leak test.
    void runXcCheck(int vte);
    // A function check run up to the key test and ended there by the menu key pressed twice.
    void endFunctionCheckByTheKeys();
    void pressKey(int key);
    void sendKey(QEvent::Type type, int key, bool autoRepeat = false);
    // The wait of a released audio-pause key for a repeat's press runs out.
    void letGoOfTheAudioPauseKey();
    // Past the key lock, with sensor data received.
    void unlockKeys();
};

// Runs once before the tests. Text widths are measured with the compiled-in font, so its loading
// has to succeed before a view is built.
void TestCorvanaTransportSteuernProcess::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

// Also runs after a test that failed halfway. Resetting an empty pointer does nothing, so tests
// that use no alarm or module need no case of their own.
void TestCorvanaTransportSteuernProcess::cleanup()
{
    rig.reset();
    testAlarm.reset();
    bluetooth.reset();
}

// Lets the count-down expire instead of pressing a key, then gives the board 50 ms to take the
// command. The count of 1 holds only for the first start on a rig. A failing comparison leaves
// this helper but not the test that called it.
void TestCorvanaTransportSteuernProcess::startVentilation()
{
    rig->expireStartMenu();
    rig->run(50);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    QCOMPARE(rig->board.commands().count(Process::CMD_START_VENTILATION), 1);
    QCOMPARE(rig->view->getSkBelegung(), View::SK_BEATMUNG);
}

// Each piece of board data takes two steps: board.cycle() delivers it and the curve tick has the
// controller read it. Odd half-breaths are inspirations, so the seventh is an inspiration too and
// is the one at which the leak test gives its verdict. Vti is fixed at 500 ml, so vte alone
// decides the outcome.
void TestCorvanaTransportSteuernProcess::runXcCheck(int vte)
{
    rig->board.queueStatus(PHASE_FUNCTION_CHECK);
    rig->board.cycle();
    rig->tick(Process::CURVE_TICKER);
    QVERIFY(controller()->isXcCheckStarted());
    for (int half = 1; half <= 7; ++half) {
        rig->board.setSyTaven(flowSensor(500, vte, half % 2 == 1));
        rig->board.cycle();
        rig->tick(Process::CURVE_TICKER);
    }
}

// Ends the check while the XC still reports phase 10, which is the case its callers need. The
// count-down is stopped first, so that it cannot start ventilation in the middle of the check.
void TestCorvanaTransportSteuernProcess::endFunctionCheckByTheKeys()
{
    rig = std::make_unique<ControllerRig>();
    controller()->stopStartMenuCountDown();
    controller()->enterFunktionsKontrolle();
    runXcCheck(480);
    pressKey(Qt::Key_F2);
    pressKey(Qt::Key_F2);
    rig->tick(Process::CURVE_TICKER, 2);
    QVERIFY(!controller()->isFunktionsKontrolleActive());
}

// A complete short key press. The release alone is not enough: the controller waits for a possible
// repeat before it believes it, and letGo() ends that wait at once instead of letting real time
// pass.
void TestCorvanaTransportSteuernProcess::pressKey(int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &release);
    letGoOfTheAudioPauseKey();
    // The key test page's menu key waits for a repeat as well.
    if (ButtonTest *keys = controller()->getButtonTest())
        keys->getMenuKeyRepeats().letGo();
}

// Sends one half of a key press and leaves a release waiting for a repeat, so tests can lay out
// the exact sequence of events. pressKey() is for whole presses.
void TestCorvanaTransportSteuernProcess::sendKey(QEvent::Type type, int key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(rig->view.get(), &event);
}

void TestCorvanaTransportSteuernProcess::letGoOfTheAudioPauseKey()
{
    controller()->getAudioPauseKeyRepeats().letGo();
}

// The 50 ms extra carry the clock past the end of the lock. Sensor data is checked as well because
// the lock's end alone is not what the key tests want: they need a working link to the board.
void TestCorvanaTransportSteuernProcess::unlockKeys()
{
    rig->run(int(Process::KEY_LOCK_MS) + 50);
    QVERIFY(controller()->getKeyLockCountDown().expired());
    QVERIFY(rig->device.datenpool->getDatenReduzieren()->isDataReceived());
}

// --- Construction -----------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::constructionEntersTheStartMenu()
{
    rig = std::make_unique<ControllerRig>();
    Process *c = controller();
    QVERIFY(c);
    // Owned by the view alone, not as a child: it goes before the view's children.
    QVERIFY(!c->parent());

    // Both count-downs still show their full length, because the test clock has not moved since
    // the construction.
    QCOMPARE(c->getStartMenuState(), Process::StartMenuState::PatientPage);
    QVERIFY(c->getStartMenuCountDown().isRunning());
    QCOMPARE(c->getStartMenuCountDown().remaining(), Process::START_MENU_COUNTDOWN_MS);
    QVERIFY(c->getKeyLockCountDown().isRunning());
    QCOMPARE(c->getKeyLockCountDown().remaining(), Process::KEY_LOCK_MS);
    QVERIFY(!c->isStandby());
    QVERIFY(!c->isFunktionsKontrolleActive());

    // The curve and alarm tickers run from the start; the others wait for their cause.
    for (int id = 1; id <= Process::TICKER_COUNT; ++id) {
        const bool running = id == Process::CURVE_TICKER || id == Process::ALARM_MANAGER_TICKER;
        QVERIFY2(c->getTicker(id)->isActive() == running, qPrintable(QString::number(id)));
    }

    QVERIFY(io().getSensors());
    // A start with power on posts the cold-start entry and nothing else; a recovery from standby
    // posts the warm start instead.
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_COLD_START}));
    QCOMPARE(io().startLoggingCount, 1);
    QVERIFY(!io().alarmLed.isEmpty());
    QCOMPARE(io().alarmLed.first(), false);
    QCOMPARE(io().deviceActive.last(), true);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
    // The start-up sound waits for the alarm ticks; the start sets the volume once.
    QVERIFY(io().sounds.isEmpty());
    QCOMPARE(io().volumes, QList<int>({rig->value(Set::AUDIO_VOLUME)}));

    QCOMPARE(rig->view->getSkBelegung(), View::SK_STARTMENU);
    // There is one alarm list. The view and the data pool point at the alarm manager's own, so an
    // alarm raised in the manager is seen by both without copying.
    AlarmList *list = c->getAlarmManager()->getAlarmList();
    QCOMPARE(rig->view->getAlarmViewManager()->getAlarmList(), list);
    QCOMPARE(rig->device.datenpool->getAlarmList(), list);
    QVERIFY(c->getMission());
    QVERIFY(!c->getMission()->getFileManager().isRecording());
    // The first curve tick shows the count-down.
    rig->tick(Process::CURVE_TICKER);
    QVERIFY(countDownText(*rig->view).endsWith(QStringLiteral(" 20 s")));
    QVERIFY(!io().hasFailure());
}

// The second argument builds the rig without power on. The start menu is prepared and shows its 20
// s, but its count-down stands still, no ticker runs and the sensor link is down, as after a
// standby command.
void TestCorvanaTransportSteuernProcess::constructionWithoutPowerOnGoesToStandby()
{
    rig = std::make_unique<ControllerRig>(ControllerRig::Board::Scripted, false);
    Process *c = controller();
    QCOMPARE(c->getStartMenuState(), Process::StartMenuState::PatientPage);
    QVERIFY(!c->getStartMenuCountDown().isRunning());
    for (int id = 1; id <= Process::TICKER_COUNT; ++id)
        QVERIFY2(!c->getTicker(id)->isActive(), qPrintable(QString::number(id)));
    QVERIFY(!io().getSensors());
    // Without the simulation flag the platform is put into its standby.
    QCOMPARE(io().standbyCount, 1);
    QCOMPARE(io().powerOffCount, 0);
    QCOMPARE(io().stopLoggingCount, 1);
    // No cold-start entry and no power-off entry: a device that was not switched on writes
    // neither.
    QVERIFY(io().errorLog.isEmpty());
    QCOMPARE(io().deviceActive.last(), false);
    QVERIFY(countDownText(*rig->view).endsWith(QStringLiteral(" 20 s")));
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::tickersCarryTheirIdsAndIntervals()
{
    rig = std::make_unique<ControllerRig>();
    // Ids and intervals in milliseconds, one entry for each of the controller's tickers. The
    // sound, mute and window intervals are starting values; the alarm priority, for one, changes
    // that of the sound ticker.
    const QList<QPair<int, int>> expected = {
        {Process::CURVE_TICKER, 25},           {Process::ALARM_SOUND_TICKER, 8000},
        {Process::ALARM_MANAGER_TICKER, 100},  {Process::ALARM_MUTE_TICKER, 120000},
        {Process::MODUS_ANZEIGE_TICKER, 3000}, {Process::SAUERSTOFF100_TICKER, 120000},
        {Process::MENU_TICKER, 20000},         {Process::NOTFALLTASTEN_TICKER, 5000},
    };
    // Only direct children are counted, so a ticker owned by one of the controller's parts would
    // not disturb the comparison.
    QCOMPARE(controller()->findChildren<Ticker *>(QString(), Qt::FindDirectChildrenOnly).size(),
             Process::TICKER_COUNT);
    for (const auto &[id, interval] : expected) {
        Ticker *ticker = controller()->getTicker(id);
        QVERIFY(ticker);
        QCOMPARE(ticker->parent(), controller());
        QCOMPARE(ticker->interval(), interval);
        QCOMPARE(ticker->timerType(), Qt::PreciseTimer);
        // Each announces itself with its id.
        QSignalSpy spy(ticker, &Ticker::timeout);
        // Emits the signal by hand, so the 120-s tickers need no waiting. The id travels as the
        // signal's argument and is what timer() tells the tickers apart by.
        ticker->emitArgTimeout();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), id);
    }
}

void TestCorvanaTransportSteuernProcess::unknownTickerIsFatal()
{
    rig = std::make_unique<ControllerRig>();
    io().clearRecords();
    // No ticker has id 9. The event is logged as fatal and puts the I/O into the failure state,
    // which the next tick would act on.
    controller()->timer(9);
    QCOMPARE(io().countLines(QStringLiteral("UNKNOWN Timer event received..."), LOG_LEVEL_FATAL),
             1);
    QVERIFY(io().hasFailure());
}

// --- Alarm ticks ------------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::startUpSoundVolumeAndDisplayTicks()
{
    rig = std::make_unique<ControllerRig>();
    QVERIFY(rig->set(Set::AUDIO_VOLUME, 70));
    io().clearRecords();
    // An alarm active from the start.
    controller()->getAlarmManager()->setFlagNoAkku(true);
    AlarmViewManager *shown = rig->view->getAlarmViewManager();

    // The start-up runs on alarm ticks of 100 ms: the sound comes at tick 20, the volume is set at
    // tick 29 and the start-up ends at tick 30. Each step is checked one tick before and at its
    // tick.
    rig->tick(Process::ALARM_MANAGER_TICKER, 19);
    QVERIFY(io().sounds.isEmpty());
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QCOMPARE(io().sounds, QList<int>({Process::STARTUP_SOUND}));

    rig->tick(Process::ALARM_MANAGER_TICKER, 8);
    QVERIFY(io().volumes.isEmpty());
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QCOMPARE(io().volumes, QList<int>({70}));

    rig->tick(Process::ALARM_MANAGER_TICKER);
    QCOMPARE(controller()->getAlarmStartupCount(), Process::STARTUP_TICKS);
    // The alarm has been active since before the first tick but is held back until the start-up is
    // over, so that its sound does not mix with the start-up sound.
    QVERIFY(!shown->isAnyAlarmActive());
    QVERIFY(!controller()->getTicker(Process::ALARM_SOUND_TICKER)->isActive());

    // The 31st tick shows it, with its sound.
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QVERIFY(shown->isAnyAlarmActive());
    QCOMPARE(shown->getActiveAlarmPrio(), 2);
    QCOMPARE(io().sounds, QList<int>({Process::STARTUP_SOUND, 2}));
    QVERIFY(controller()->getTicker(Process::ALARM_SOUND_TICKER)->isActive());
}

void TestCorvanaTransportSteuernProcess::soundIntervalAndLedByPriority_data()
{
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("led");
    // The lower the priority, the longer the pause between sounds: 45 s, 15 s and 8 s. Only the
    // highest of the three switches the LED on.
    QTest::newRow("low") << BATTERY_OPERATION << 1 << 45000 << false;
    QTest::newRow("medium") << NO_BATTERY << 2 << 15000 << false;
    QTest::newRow("high+ shown as 4 (low battery while discharging)")
        << BATTERY_LOW << 4 << 8000 << true;
}

void TestCorvanaTransportSteuernProcess::soundIntervalAndLedByPriority()
{
    QFETCH(QString, alarm);
    QFETCH(int, priority);
    QFETCH(int, interval);
    QFETCH(bool, led);
    rig = std::make_unique<ControllerRig>();
    // Uses up the 30 start-up ticks, in which alarms are not shown. The records are cleared
    // afterwards because the start-up sound and volume are among them.
    rig->tick(Process::ALARM_MANAGER_TICKER, Process::STARTUP_TICKS);
    io().clearRecords();

    AlarmManager *manager = controller()->getAlarmManager();
    if (alarm == NO_BATTERY) {
        manager->setFlagNoAkku(true);
    } else {
        // A low battery is reported together with discharging, so with BATTERY_LOW two alarms are
        // active and the higher priority wins. For battery operation alone the low flag stays off.
        manager->setFlagAkkuDischarging(true);
        manager->setFlagAkkuLow(alarm == BATTERY_LOW);
    }
    QVERIFY(alarmActive(*controller(), alarm));
    rig->tick(Process::ALARM_MANAGER_TICKER);

    QCOMPARE(rig->view->getAlarmViewManager()->getActiveAlarmPrio(), priority);
    Ticker *repeat = controller()->getTicker(Process::ALARM_SOUND_TICKER);
    QVERIFY(repeat->isActive());
    QCOMPARE(repeat->interval(), interval);
    QCOMPARE(io().alarmLed.last(), led);
    QCOMPARE(io().sounds, QList<int>({priority}));
    // The repeat plays it again.
    rig->tick(Process::ALARM_SOUND_TICKER);
    QCOMPARE(io().sounds, QList<int>({priority, priority}));

    // The alarm ends: LED off, no more repeats.
    manager->setFlagNoAkku(false);
    // All three flags are taken back whichever row ran; clearing one that was not set changes
    // nothing.
    manager->setFlagAkkuDischarging(false);
    manager->setFlagAkkuLow(false);
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QVERIFY(!rig->view->getAlarmViewManager()->isAnyAlarmActive());
    QVERIFY(!repeat->isActive());
    QCOMPARE(io().alarmLed.last(), false);
}

void TestCorvanaTransportSteuernProcess::lowerPriorityRestartsTheSoundAndSwitchesTheLedOff()
{
    // Starts with two alarms, priority 4 and 1, and takes away the higher one. The display, the
    // LED and the sound interval must then fall back to the one that is left.
    rig = std::make_unique<ControllerRig>();
    rig->tick(Process::ALARM_MANAGER_TICKER, Process::STARTUP_TICKS);
    AlarmManager *manager = controller()->getAlarmManager();
    manager->setFlagAkkuDischarging(true);
    manager->setFlagAkkuLow(true);
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QCOMPARE(rig->view->getAlarmViewManager()->getActiveAlarmPrio(), 4);
    QCOMPARE(io().alarmLed.last(), true);

    // Battery operation alone is left.
    io().clearRecords();
    manager->setFlagAkkuLow(false);
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QCOMPARE(rig->view->getAlarmViewManager()->getActiveAlarmPrio(), 1);
    QCOMPARE(controller()->getTicker(Process::ALARM_SOUND_TICKER)->interval(), 45000);
    QVERIFY(controller()->getTicker(Process::ALARM_SOUND_TICKER)->isActive());
    // The records were cleared before the change, so the lists show that the LED was switched once
    // and the sound of the new priority played at once, without waiting for the old interval.
    QCOMPARE(io().alarmLed, QList<bool>({false}));
    QCOMPARE(io().sounds, QList<int>({1}));
}

void TestCorvanaTransportSteuernProcess::audioPauseSilencesAllButTheHighestPriority_data()
{
    QTest::addColumn<bool>("high");
    QTest::addColumn<int>("sounds");
    QTest::newRow("priority 4 sounds at once and at the repeat") << true << 2;
    QTest::newRow("priority 2 stays silent") << false << 0;
}

void TestCorvanaTransportSteuernProcess::audioPauseSilencesAllButTheHighestPriority()
{
    QFETCH(bool, high);
    QFETCH(int, sounds);
    rig = std::make_unique<ControllerRig>();
    rig->tick(Process::ALARM_MANAGER_TICKER, Process::STARTUP_TICKS);
    // The pause is started after the start-up ticks and before the alarm, so the alarm's very
    // first sound already meets it.
    controller()->startAudioPause();
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    io().clearRecords();

    AlarmManager *manager = controller()->getAlarmManager();
    if (high) {
        manager->setFlagAkkuDischarging(true);
        manager->setFlagAkkuLow(true);
    } else {
        manager->setFlagNoAkku(true);
    }
    rig->tick(Process::ALARM_MANAGER_TICKER);
    rig->tick(Process::ALARM_SOUND_TICKER);
    QCOMPARE(io().sounds.size(), sounds);
    // The repeat ticker runs even for a silenced alarm. It keeps its rhythm, and the sound can
    // come back with a later repeat once the pause is over.
    QVERIFY(controller()->getTicker(Process::ALARM_SOUND_TICKER)->isActive());
}

// --- Global failure ---------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::failureTakesTheGlobalFailurePathOnce()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    QVERIFY(controller()->getMission()->getFileManager().isRecording());
    const QString stored = DataDirectory::dataPath() + QStringLiteral("/Datenpool.dat");
    // An earlier save would make the later check for the file pass by itself. Removing it here
    // proves that the failure path wrote a new one.
    QFile::remove(stored);
    io().clearRecords();
    io().setFailure();

    const QString text = QStringLiteral("global error detected, sending 'devicefailure' to the "
                                        "socket-server");
    // The failure is looked for at the start of any tick; the menu ticker, which has nothing to do
    // with it, shows that as well as another would.
    rig->tick(Process::MENU_TICKER);
    QCOMPARE(io().countLines(text, LOG_LEVEL_FATAL), 1);
    QCOMPARE(io().deviceFailures, 1);
    QCOMPARE(io().stopLoggingCount, 1);
    QVERIFY(!io().isClockRunning());
    // The settings are saved and the recording is closed before everything stops, so neither is
    // lost by the failure.
    QVERIFY(QFile::exists(stored));
    QVERIFY(!controller()->getMission()->getFileManager().isRecording());
    // The fatal path wrote its entry.
    QCOMPARE(errorNumbers(io()), QList<int>({256}));
    QVERIFY(controller()->isFailed());
    for (int id = 1; id <= Process::TICKER_COUNT; ++id)
        QVERIFY2(!controller()->getTicker(id)->isActive(), qPrintable(QString::number(id)));

    // Nothing works any more.
    const int lines = io().lines.size();
    // Once failed, ticks are dropped before their id is looked at: even the unknown id 9 adds no
    // log line here, and the platform is told of the failure only once.
    rig->run(1000);
    rig->tick(Process::ALARM_SOUND_TICKER);
    rig->tick(9);
    QCOMPARE(io().lines.size(), lines);
    QCOMPARE(io().deviceFailures, 1);
}

void TestCorvanaTransportSteuernProcess::deviceFailureStopsTheCountDown()
{
    rig = std::make_unique<ControllerRig>();
    // The text is written by the curve tick, the state below is changed by the alarm tick. Both
    // must have run once before the failure, or there would be no seconds to disappear.
    rig->tick(Process::CURVE_TICKER);
    QVERIFY(countDownText(*rig->view).endsWith(QStringLiteral(" 20 s")));
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QVERIFY(controller()->getStartMenuCountDown().isRunning());

    // A failed device never starts ventilation by itself.
    controller()->getAlarmManager()->setDeviceFailure();
    rig->tick(Process::ALARM_MANAGER_TICKER);
    QVERIFY(!controller()->getStartMenuCountDown().isRunning());
    QVERIFY(!countDownText(*rig->view).endsWith(QStringLiteral(" s")));
    // The expiry is played after the count-down was stopped, and it has no effect: the patient
    // page stays and the board gets no command.
    rig->expireStartMenu();
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    rig->run(100);
    QVERIFY(rig->board.commands().isEmpty());
}

// --- Curve ticks ------------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::batteryAndMeasuredValuesOnceASecond()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    // Next second's boundary: the counter runs from the ticks so far.
    kavix_battery_info battery;
    battery.present = 1;
    battery.relativeCharge = 15;
    battery.statusFlags = kavix_battery_info::STATUS_LOW | kavix_battery_info::STATUS_DISCHARGING;
    io().setBatteryInfo(battery);
    // Clears the status line, so that finding the time in it afterwards shows that the same
    // one-second work has refreshed it.
    rig->view->setStatusLineText(QString());

    int ticks = 0;
    // Battery values are read every 40 curve ticks of 25 ms. Where in that second the loop starts
    // depends on the ticks run so far, so it searches for the reading and gives up after one full
    // second.
    while (!alarmActive(*controller(), BATTERY_LOW) && ticks < 40) {
        rig->tick(Process::CURVE_TICKER);
        ++ticks;
    }
    QVERIFY(alarmActive(*controller(), BATTERY_LOW));
    QVERIFY(alarmActive(*controller(), BATTERY_OPERATION));
    QVERIFY(!alarmActive(*controller(), NO_BATTERY));
    QCOMPARE(rig->view->getShownAkkuPicture(), View::akkuPictureIdFor(battery));
    QCOMPARE(rig->view->getStatusLine(), View::STATUSLINE_TIME);

    // The next change is seen exactly 40 ticks later.
    battery.present = 0;
    io().setBatteryInfo(battery);
    // The loop above ended right on a reading, so 39 more ticks change nothing and the 40th brings
    // the next one.
    rig->tick(Process::CURVE_TICKER, 39);
    QVERIFY(!alarmActive(*controller(), NO_BATTERY));
    rig->tick(Process::CURVE_TICKER);
    // With no battery present the low and discharging flags still set in the structure no longer
    // count; only the missing battery is reported.
    QVERIFY(alarmActive(*controller(), NO_BATTERY));
    QVERIFY(!alarmActive(*controller(), BATTERY_LOW));
    QVERIFY(!alarmActive(*controller(), BATTERY_OPERATION));
}

void TestCorvanaTransportSteuernProcess::hygieneFilterWearEveryTwoSeconds_data()
{
    QTest::addColumn<int>("opMode");
    QTest::addColumn<int>("o2");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("wears");
    // The wear is counted only in operating mode 2, only with less than 100 % oxygen and only in a
    // ventilation phase. Each of the other rows breaks one of these conditions.
    QTest::newRow("hygiene filter while ventilating") << 2 << 50 << 1 << true;
    QTest::newRow("100 % oxygen spares the filter") << 2 << 100 << 1 << false;
    QTest::newRow("ventilation stopped") << 2 << 50 << 11 << false;
    QTest::newRow("intake filter") << 0 << 50 << 1 << false;
}

void TestCorvanaTransportSteuernProcess::hygieneFilterWearEveryTwoSeconds()
{
    QFETCH(int, opMode);
    QFETCH(int, o2);
    QFETCH(int, phase);
    QFETCH(bool, wears);
    rig = std::make_unique<ControllerRig>();
    QVERIFY(rig->set(Set::OPMODESETTINGS, opMode));
    QVERIFY(rig->set(Set::O2, o2));
    // The wear per two seconds is set to 3 and the counter to 100, so each step is visible: 103
    // after the first, 106 after the second.
    QVERIFY(rig->set(Set::HygFilterWear, 3));
    QVERIFY(rig->set(Set::HygFilter_s, 100));
    rig->board.queueStatus(quint8(phase));
    rig->board.cycle();

    // One tick short of two seconds, nothing has been added. This and the tick after it fix the
    // period exactly.
    rig->tick(Process::CURVE_TICKER, Process::TICKS_PER_TWO_SECONDS - 1);
    QCOMPARE(rig->value(Set::HygFilter_s), 100);
    rig->tick(Process::CURVE_TICKER);
    QCOMPARE(rig->value(Set::HygFilter_s), wears ? 103 : 100);
    rig->tick(Process::CURVE_TICKER, Process::TICKS_PER_TWO_SECONDS);
    QCOMPARE(rig->value(Set::HygFilter_s), wears ? 106 : 100);
}

void TestCorvanaTransportSteuernProcess::filterDue_data()
{
    QTest::addColumn<int>("opMode");
    QTest::addColumn<int>("wornSeconds");
    QTest::addColumn<qint64>("dueInSeconds");
    QTest::addColumn<bool>("due");
    // In operating mode 2 only the worn seconds count: 86400 are the whole life, and a change time
    // 100 days ahead does not help. The next row is the reverse, half worn and past its date, and
    // is not due.
    QTest::newRow("hygiene filter worn out (0 %)") << 2 << 86400 << 100 * DAY_S << true;
    QTest::newRow("hygiene filter at 50 %") << 2 << 43200 << -DAY_S << false;
    QTest::newRow("intake filter due yesterday") << 0 << 0 << -DAY_S << true;
    // The comparison is strict: a filter is due only once its time has passed, not in the second
    // itself.
    QTest::newRow("intake filter due now") << 0 << 0 << qint64(0) << false;
    QTest::newRow("intake filter due in 100 days") << 0 << 0 << 100 * DAY_S << false;
    // A change time as far ahead as 200 days cannot come from a proper filter change, so it is
    // treated as due rather than trusted.
    QTest::newRow("due time 200 days ahead is wrong") << 0 << 0 << 200 * DAY_S << true;
}

void TestCorvanaTransportSteuernProcess::filterDue()
{
    QFETCH(int, opMode);
    QFETCH(int, wornSeconds);
    QFETCH(qint64, dueInSeconds);
    QFETCH(bool, due);
    rig = std::make_unique<ControllerRig>();
    QVERIFY(rig->set(Set::OPMODESETTINGS, opMode));
    QVERIFY(rig->set(Set::HygFilter_s, wornSeconds));
    // The due time is a point in time, so the offset is added to the fixed time the test device
    // reports as now.
    rig->device.datenpool->filterChangeTime = TestDevice::DEFAULT_NOW + dueInSeconds;
    QCOMPARE(Process::filterDue(), due);
}

// --- Start menu -------------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::countDownShowsTheSecondsAndResumesVentilation()
{
    rig = std::make_unique<ControllerRig>();
    IntegerEinstellParameter *peep = rig->device.datenpool->getEPByID(Set::PEEP);
    // The PEEP is changed in the start menu but not saved with a ventilation, so the automatic
    // start has to bring back this older value.
    const int saved = peep->lastSavedValue();
    QVERIFY(rig->set(Set::PEEP, saved + 2));

    // 20000 - 5400 leaves 14600 ms, which is shown rounded to the nearest second as 15, not cut to
    // 14.
    io().advanceMs(5400);
    rig->tick(Process::CURVE_TICKER);
    QVERIFY(countDownText(*rig->view).endsWith(QStringLiteral(" 15 s")));
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    QVERIFY(rig->board.commands().isEmpty());

    io().clearRecords();
    rig->expireStartMenu();
    // The last settings come back and ventilation starts with a 120-s audio pause.
    QCOMPARE(rig->value(Set::PEEP), saved);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    QVERIFY(!controller()->getStartMenuCountDown().isRunning());
    QVERIFY(!countDownText(*rig->view).endsWith(QStringLiteral(" s")));
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    QCOMPARE(io().muteLed.last(), true);
    // The mute ticker ends the pause. Its firing is played further down, and the value, the LED
    // and the ticker are all expected to go back together.
    QVERIFY(controller()->getTicker(Process::ALARM_MUTE_TICKER)->isActive());
    QVERIFY(controller()->getMission()->getFileManager().isRecording());
    rig->run(100);
    QCOMPARE(rig->board.commands(), QList<quint8>({Process::CMD_START_VENTILATION}));

    // The end of the audio pause.
    rig->tick(Process::ALARM_MUTE_TICKER);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
    QCOMPARE(io().muteLed.last(), false);
    QVERIFY(!controller()->getTicker(Process::ALARM_MUTE_TICKER)->isActive());
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::simulatedDeviceStartsVentilationByItself()
{
    // The only input here is time. The simulated board answers the command itself, so this covers
    // the path from the count-down to measured values on the screen.
    rig = std::make_unique<ControllerRig>(ControllerRig::Board::Simulated);
    QVERIFY(rig->simulation());
    // 19 s leave one second of the count-down; the 2 s after it carry the clock safely past the
    // end. Ventilation must start in between and only once.
    rig->run(19000);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    QCOMPARE(io().countLines(QStringLiteral("starte Beatmung")), 0);

    rig->run(2000);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    QCOMPARE(io().countLines(QStringLiteral("starte Beatmung")), 1);

    // The screen follows the simulated patient.
    rig->run(15000);
    // Three stages are checked in the order in which a value travels: the phase and Vte in the
    // data reduction, the number in the Vte field, and the field's visibility.
    DatenReduzieren *reduction = rig->device.datenpool->getDatenReduzieren();
    QVERIFY(isVentilating(reduction->getPhase()));
    QVERIFY(reduction->getVte() > 0);
    const QString vte = rig->view->getFixedFields()
                            ->getDisplayUnitByID(View::FIELD_VTE)
                            ->getDisplayValueItem()
                            ->text();
    QVERIFY2(vte.toInt() > 0, qPrintable(vte));
    QVERIFY(rig->view->getFixedFields()->getDisplayUnitByID(View::FIELD_VTE)->isVisible());
    QCOMPARE(io().countLines(QStringLiteral("starte Beatmung")), 1);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::leavingTheStartMenuRestartsTheClock()
{
    rig = std::make_unique<ControllerRig>();
    // A minute in the start menu does not count as operating time.
    const quint32 before = io().getUptime();
    io().advanceMs(60000);
    QVERIFY(!io().isClockRunning());
    startVentilation();
    QVERIFY(io().isClockRunning());
    QVERIFY(io().getElapsedMs() < 100);
    QCOMPARE(io().getUptime(), before);
}

// --- Ventilation modes ------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::patientGroupByHeight_data()
{
    // The height table has steps of 5 cm: the mode is chosen at the table's nearest height
    // of the same group.
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("tableHeight");
    // The groups change at 85 and 155 cm. The nearest table height to 84 would be 85, but that
    // belongs to the children, so the infant row uses 80; for 154 it is 150 in the same way.
    QTest::newRow("84 cm infant") << 84 << 0 << 80;
    QTest::newRow("85 cm child") << 85 << 1 << 85;
    QTest::newRow("154 cm child") << 154 << 1 << 150;
    QTest::newRow("155 cm adult") << 155 << 2 << 155;
}

void TestCorvanaTransportSteuernProcess::patientGroupByHeight()
{
    QFETCH(int, height);
    QFETCH(int, group);
    QFETCH(int, tableHeight);
    // The group is taken from the exact height, before the height is replaced by one that the
    // table contains.
    QCOMPARE(Process::patientGroupForHeight(height), group);
    height = tableHeight;

    rig = std::make_unique<ControllerRig>();
    QVERIFY(rig->set(Set::PATIENT, 3));
    QVERIFY(rig->set(Set::BodyHeight, height));
    QVERIFY(rig->set(Set::GenderMF, 1));
    controller()->setBeatmungsModus(Modus::IPPV);

    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::ModeChosen);
    // Choosing a mode only fills the pending values; they are shown in the start menu and become
    // valid when the mode is activated.
    QCOMPARE(rig->pending(Set::B_MODE), Modus::IPPV);
    // PMAX has no volume rule: its IPPV preset tells the group (20, 25, 30 mbar).
    int preset = 0;
    QVERIFY(rig->device.datenpool->getEPByID(Set::PMAX)->getPresetTableValue(
        Modus::IPPV, IntegerEinstellParameter::PATIENT_TYPE(group), &preset));
    // The other settings that follow from the height cannot tell the group, as they are
    // overwritten with proposals. PMAX keeps the preset and so shows which column of the table was
    // read.
    QCOMPARE(rig->pending(Set::PMAX), preset);
    // Volume and rate come from the height; TI keeps the preset's I:E ratio.
    const AutoVtF proposal = AutoVtF::getAutoVtF(height, true);
    QCOMPARE(rig->pending(Set::VT), proposal.vt);
    QCOMPARE(rig->pending(Set::FREQ), proposal.freq);
    QVERIFY(rig->pending(Set::TI) > 0);
    // The automatic limits follow.
    const float minuteVolume = float(proposal.freq) * float(proposal.vt);
    QCOMPARE(rig->pending(Set::MV_HIGH),
             rig->device.datenpool->getEPByID(Set::MV_HIGH)
                 ->getLimitedValue(int(minuteVolume * 1.3f + 0.5f)));
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::autoAlarmLimits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("computed");
    QTest::newRow("IPPV sets them") << Modus::IPPV << true;
    QTest::newRow("PCV has no tidal volume") << Modus::PCV << false;
}

void TestCorvanaTransportSteuernProcess::autoAlarmLimits()
{
    QFETCH(int, mode);
    QFETCH(bool, computed);
    rig = std::make_unique<ControllerRig>();
    QVERIFY(rig->set(Set::B_MODE, mode));
    QVERIFY(rig->set(Set::FREQ, 12));
    QVERIFY(rig->set(Set::VT, 500));
    // Read before the activation, because the PCV row expects the limits to stay as they were.
    const int mvHigh = rig->value(Set::MV_HIGH);
    const int mvLow = rig->value(Set::MV_LOW);
    const int fspHigh = rig->value(Set::FSP_HIGH);

    // A confirmed mode in the start menu starts ventilation with the limits.
    controller()->activateBeatmungsModus();
    if (computed) {
        // 12 breaths of 500 ml are 6000 ml a minute; the limits lie 30 % above and below, at 7800
        // and 4200.
        QCOMPARE(rig->value(Set::MV_HIGH), 7800);
        QCOMPARE(rig->value(Set::MV_LOW), 4200);
        QCOMPARE(rig->value(Set::FSP_HIGH), 16);
    } else {
        QCOMPARE(rig->value(Set::MV_HIGH), mvHigh);
        QCOMPARE(rig->value(Set::MV_LOW), mvLow);
        QCOMPARE(rig->value(Set::FSP_HIGH), fspHigh);
    }
    // The mode was activated from the start menu, so activation also starts the ventilation;
    // during ventilation it only takes over the settings.
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    rig->run(50);
    QCOMPARE(rig->board.commands(), QList<quint8>({Process::CMD_START_VENTILATION}));
}

void TestCorvanaTransportSteuernProcess::modeChangeDuringVentilationShowsTheModeDisplay()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    QVERIFY(rig->set(Set::B_MODE, Modus::IPPV));
    QVERIFY(rig->set(Set::PINSP, 40));
    // From here on changes are pending values. The mode in force stays IPPV until the activation,
    // which the checks of value() and pending() keep apart.
    rig->device.datenpool->beginPreview();
    controller()->setBeatmungsModus(Modus::PCV);
    // Out of a volume-controlled mode during ventilation PINSP starts at most at 15.
    QCOMPARE(rig->pending(Set::B_MODE), Modus::PCV);
    // PINSP was set to 40, far above the bound, so the limit has to act and is not met by chance.
    QVERIFY(rig->pending(Set::PINSP) <= Process::MAX_PINSP_FROM_VOLUME_MODE);
    QCOMPARE(rig->value(Set::B_MODE), Modus::IPPV);

    controller()->activateBeatmungsModus();
    QCOMPARE(rig->value(Set::B_MODE), Modus::PCV);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    Ticker *modeDisplay = controller()->getTicker(Process::MODUS_ANZEIGE_TICKER);
    QVERIFY(modeDisplay->isActive());
    AtomDisplayUnit *large
        = rig->view->getFixedFields()->getDisplayUnitByID(View::FIELD_LARGE_MODE);
    QVERIFY(large->isVisible());
    // The large mode field is shown for a limited time; the ticker's firing hides it and stops the
    // ticker, so it acts as a single shot.
    rig->tick(Process::MODUS_ANZEIGE_TICKER);
    QVERIFY(!modeDisplay->isActive());
    QVERIFY(large->isHidden());
    // Ventilation was started once.
    rig->run(50);
    QCOMPARE(rig->board.commands().count(Process::CMD_START_VENTILATION), 1);
}

void TestCorvanaTransportSteuernProcess::encoderPreviewDroppedByStandbyAndBackupVentilation()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    EncoderPreview &preview = controller()->getEncoderPreview();
    // Turns the PEEP one step in the preview, which is not yet a setting. Such an open preview
    // must not survive a change of the settings under it.
    preview.previewValue(Set::PEEP, true, false);
    QVERIFY(preview.isActive());
    // Backup ventilation takes over the settings.
    QVERIFY(rig->set(Set::BACKUPVENTILATION, 1));
    rig->device.datenpool->getBackupModeHandler().setActive(true);
    QVERIFY(rig->device.datenpool->getBackupModeHandler().isActive());
    QVERIFY(!preview.isActive());

    // Opened a second time to test the other cause, the standby, on its own.
    preview.previewValue(Set::PEEP, true, false);
    QVERIFY(preview.isActive());
    io().emitCommand(IoManager::GOTO_STANDBY);
    QVERIFY(!preview.isActive());
    // The standby ended the backup ventilation too.
    QVERIFY(!rig->device.datenpool->getBackupModeHandler().isActive());
}

// --- Function check ---------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::functionCheckLeakTest_data()
{
    QTest::addColumn<int>("vte");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("passed");
    // The loss is (Vti - Vte) / Vti in percent: 250 of 500 ml gives 50 % and fails, 50 of 500 ml
    // gives 10 % and passes. The log line names both volumes, the loss and the verdict.
    QTest::newRow("half the volume lost")
        << 250 << "phase 7: Vti 500 Vte 250 PercentVti 50% passed 0" << false;
    QTest::newRow("10 % lost") << 450 << "phase 7: Vti 500 Vte 450 PercentVti 10% passed 1" << true;
}

void TestCorvanaTransportSteuernProcess::functionCheckLeakTest()
{
    QFETCH(int, vte);
    QFETCH(QString, line);
    QFETCH(bool, passed);
    rig = std::make_unique<ControllerRig>();
    // The test moves no more than a little time, but the stopped count-down makes sure that no
    // automatic start can mix a ventilation command into the list compared below.
    controller()->stopStartMenuCountDown();
    io().clearRecords();
    controller()->enterFunktionsKontrolle();
    QVERIFY(controller()->isFunktionsKontrolleActive());
    QCOMPARE(rig->view->getStatusLine(), View::STATUSLINE_FUNKTIONSKONTROLLE_AKTIV);
    QCOMPARE(rig->view->getSkBelegung(), View::SK_BEATMUNG);

    // The XC reports its check running.
    rig->board.queueStatus(PHASE_FUNCTION_CHECK);
    rig->board.cycle();
    rig->tick(Process::CURVE_TICKER);
    QCOMPARE(rig->board.commands(), QList<quint8>({Process::CMD_START_FUNCTION_CHECK}));
    QVERIFY(controller()->isXcCheckStarted());

    // Half-breaths: inspiration, expiration, ... the seventh is judged.
    for (int half = 1; half <= 7; ++half) {
        // Checked ahead of each half-breath, the count of 0 shows that none of the first six was
        // judged.
        QCOMPARE(io().countLines(QStringLiteral("phase ")), 0);
        rig->board.setSyTaven(flowSensor(500, vte, half % 2 == 1));
        rig->board.cycle();
        rig->tick(Process::CURVE_TICKER);
    }
    QCOMPARE(io().countLines(line, LOG_LEVEL_INFO), 1);
    QCOMPARE(controller()->isFlowTestPassed(), passed);
    // A failed leak test also leaves an entry in the error log, and a passed one must not.
    QCOMPARE(errorNumbers(io()).contains(Process::ERROR_VTI_VTE_MISMATCH), !passed);
    // Judged once.
    for (int half = 8; half <= 10; ++half) {
        // Three more half-breaths with the same volumes. A second verdict would show as a second
        // line.
        rig->board.setSyTaven(flowSensor(500, vte, half % 2 == 1));
        rig->board.cycle();
        rig->tick(Process::CURVE_TICKER);
    }
    QCOMPARE(io().countLines(QStringLiteral("phase ")), 1);
}

void TestCorvanaTransportSteuernProcess::standbyEndsAFunctionCheckSilently()
{
    // The check has started and its command has been taken by the board when the standby comes, so
    // an ending that tells the board to stop would show up in the command list.
    rig = std::make_unique<ControllerRig>();
    controller()->stopStartMenuCountDown();
    controller()->enterFunktionsKontrolle();
    rig->run(50);
    QCOMPARE(rig->board.commands(), QList<quint8>({Process::CMD_START_FUNCTION_CHECK}));

    io().emitCommand(IoManager::GOTO_STANDBY);
    QVERIFY(!controller()->isFunktionsKontrolleActive());
    // No stop command, no summary: the standby took the link down.
    QCOMPARE(rig->board.commands(), QList<quint8>({Process::CMD_START_FUNCTION_CHECK}));
    QVERIFY(controller()->isStandby());
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::functionCheckResult_data()
{
    // Keypad, SyTaven, hose system, sensors, pneumatics, filter.
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("vte");
    QTest::addColumn<bool>("allKeys");
    QTest::addColumn<QList<int>>("result");
    // A 2 stands for passed and a 1 for failed. One fault can fail two items, as 24 and 28 do, and
    // the flow sensor item fails both through a fault and through the leak test.
    QTest::newRow("everything passed") << 0 << 480 << true << QList<int>({2, 2, 2, 2, 2, 2});
    QTest::newRow("fault 24: hose system and sensors")
        << 24 << 480 << true << QList<int>({2, 2, 1, 1, 2, 2});
    QTest::newRow("fault 28: hose system and pneumatics")
        << 28 << 480 << true << QList<int>({2, 2, 1, 2, 1, 2});
    QTest::newRow("fault 6: flow sensor") << 6 << 480 << true << QList<int>({2, 1, 2, 2, 2, 2});
    QTest::newRow("leak test failed") << 0 << 250 << true << QList<int>({2, 1, 2, 2, 2, 2});
    QTest::newRow("keys left out") << 0 << 480 << false << QList<int>({1, 2, 2, 2, 2, 2});
}

void TestCorvanaTransportSteuernProcess::functionCheckResult()
{
    QFETCH(int, fault);
    QFETCH(int, vte);
    QFETCH(bool, allKeys);
    QFETCH(QList<int>, result);
    rig = std::make_unique<ControllerRig>();
    // A filter changed a month ago.
    rig->device.datenpool->filterChangeTime = TestDevice::DEFAULT_NOW + 150 * DAY_S;
    // Set to 0 so that a time written at the end stands out. It is written only when no item
    // failed.
    rig->device.datenpool->lastFunctionCheckTime = 0;
    controller()->stopStartMenuCountDown();
    controller()->enterFunktionsKontrolle();
    ButtonTest *keys = controller()->getButtonTest();
    QVERIFY(keys);
    QVERIFY(!keys->isHidden());
    runXcCheck(vte);
    // The fault is reported for one board cycle and gone in the next, both before the controller's
    // tick. It must still appear in the result, so a fault that has passed may not be lost.
    if (fault != 0) {
        rig->board.queueStatus(PHASE_FUNCTION_CHECK, 0, quint8(fault));
        rig->board.cycle();
        rig->board.queueStatus(PHASE_FUNCTION_CHECK, 0, 0);
        rig->board.cycle();
        rig->tick(Process::CURVE_TICKER);
    }

    // The keys: every one, or the menu key twice once the XC is done.
    if (!allKeys) {
        rig->board.queueStatus(PHASE_STOPPED);
        rig->board.cycle();
        rig->tick(Process::CURVE_TICKER);
        QVERIFY(controller()->isFunktionsKontrolleActive());
    }
    if (allKeys) {
        // Presses each key the page lists, so the test needs no change when a key is added to the
        // page.
        for (const auto &button : keys->getButtons())
            pressKey(button->keyCode);
        QVERIFY(keys->isAllPressed());
    } else {
        // The menu key pressed twice leaves the key test early. It counts as finished then, but
        // the keypad item is rated as failed.
        pressKey(Qt::Key_F2);
        pressKey(Qt::Key_F2);
        QVERIFY(keys->isFinished());
    }
    // With the keys done the XC's end is awaited.
    rig->tick(Process::CURVE_TICKER, 3);
    // With all keys done the XC has not stopped yet, so the check is still active. In the other
    // case the XC was done before, and the ticks end the check.
    QCOMPARE(controller()->isFunktionsKontrolleActive(), allKeys);
    if (allKeys) {
        rig->board.queueStatus(PHASE_STOPPED);
        rig->board.cycle();
        rig->tick(Process::CURVE_TICKER);
    }

    QVERIFY(!controller()->isFunktionsKontrolleActive());
    QVERIFY(keys->isHidden());
    const MenuSet::FktStatus &status = controller()->getLastFktStatus();
    // Reads the items in the order given in the data function, so that a difference shows the
    // whole list.
    QCOMPARE(QList<int>({status.Keypad, status.SyTaven, status.HoseSystem, status.Sensors,
                         status.Pneumatic, status.Filter}),
             result);
    const bool allPassed = !result.contains(1);
    QCOMPARE(rig->device.datenpool->lastFunctionCheckTime,
             allPassed ? TestDevice::DEFAULT_NOW : qint64(0));
    // The XC ended its check itself: no stop command.
    QCOMPARE(rig->board.commands(), QList<quint8>({Process::CMD_START_FUNCTION_CHECK}));
    QCOMPARE(rig->view->getStatusLine(), View::STATUSLINE_FUNKTIONSKONTROLLE_BEENDET);

    // The summary; closing it leads back to the start menu and its count-down.
    MenuSet &menus = controller()->getMenuSet();
    QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_FK_ZUSAMMENFASSUNG));
    // The menu time-out leaves the summary open; it stays until the user closes it.
    rig->tick(Process::MENU_TICKER);
    QVERIFY(menus.isAnyMenuOpen());
    // Closing the summary is what leads on: the patient page returns and its count-down, stopped
    // at the beginning of this test, runs afresh.
    menus.closeAllMenus();
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    QVERIFY(controller()->getStartMenuCountDown().isRunning());
    QCOMPARE(rig->view->getSkBelegung(), View::SK_STARTMENU);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::functionCheckEndedByTheKeysBeforeTheXc()
{
    endFunctionCheckByTheKeys();
    // The XC is told to stop; its four items stay untested.
    rig->run(50);
    // The stop command follows the start because the XC was still in phase 10. When the XC has
    // ended its check by itself, no stop is sent.
    QCOMPARE(rig->board.commands(),
             QList<quint8>({Process::CMD_START_FUNCTION_CHECK, Process::CMD_STOP_FUNCTION_CHECK}));
    const MenuSet::FktStatus &status = controller()->getLastFktStatus();
    QCOMPARE(QList<int>({status.Keypad, status.SyTaven, status.HoseSystem, status.Sensors,
                         status.Pneumatic}),
             QList<int>({1, 0, 0, 0, 0}));
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::functionCheckStartedAgainBeforeTheBoardTookItsStop()
{
    endFunctionCheckByTheKeys();
    // Started again with no board cycle in between: the start waits for the stop's
    // acknowledgement, which the board gives meanwhile.
    controller()->enterFunktionsKontrolle();
    QVERIFY(controller()->isFunktionsKontrolleActive());
    rig->run(50);
    QCOMPARE(rig->board.commands(),
             QList<quint8>({Process::CMD_START_FUNCTION_CHECK, Process::CMD_STOP_FUNCTION_CHECK,
                            Process::CMD_START_FUNCTION_CHECK}));
    // An empty search text matches each line, so this counts all fatal lines.
    QCOMPARE(io().countLines(QString(), LOG_LEVEL_FATAL), 0);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::functionCheckOpensTheFilterChangeWhenDue()
{
    rig = std::make_unique<ControllerRig>();
    // One day past its time, the filter is due, and the end of the check leads to the filter menu
    // before the result.
    rig->device.datenpool->filterChangeTime = TestDevice::DEFAULT_NOW - DAY_S;
    controller()->stopStartMenuCountDown();
    controller()->enterFunktionsKontrolle();
    runXcCheck(480);
    pressKey(Qt::Key_F2);
    pressKey(Qt::Key_F2);
    // A single tick after the keys: the check does not end but opens the menu and waits.
    rig->tick(Process::CURVE_TICKER);
    MenuSet &menus = controller()->getMenuSet();
    QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_FILTERCHANGE));
    // The check waits while the menu is open.
    rig->tick(Process::CURVE_TICKER, 5);
    QVERIFY(controller()->isFunktionsKontrolleActive());
    // Closing the menu without a new filter leaves the change time as it was, so the filter item
    // is rated as failed and the summary follows.
    menus.closeAllMenus();
    rig->tick(Process::CURVE_TICKER);
    QVERIFY(!controller()->isFunktionsKontrolleActive());
    QCOMPARE(controller()->getLastFktStatus().Filter, int(MenuSet::FKT_FAILED));
    QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_FK_ZUSAMMENFASSUNG));
}

void TestCorvanaTransportSteuernProcess::missionTimeKeepsRunningThroughAFunctionCheck()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    // Ninety seconds of ventilation give the recording a time well above anything the rest of the
    // test can reach. Entries written after the restart must continue from there.
    io().advanceMs(90000);
    rig->run(100);

    // A function check during ventilation leads back to the start menu while the mission
    // records; its count-down resumes the patient's mission, with the clock restarted.
    controller()->enterFunktionsKontrolle();
    rig->run(100);
    pressKey(Qt::Key_F2);
    pressKey(Qt::Key_F2);
    rig->tick(Process::CURVE_TICKER, 2);
    QVERIFY(!controller()->isFunktionsKontrolleActive());
    rig->run(100);
    // The start menu is back although the mission is still recording; only the expiry of its
    // count-down resumes the patient.
    controller()->getMenuSet().closeAllMenus();
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    rig->expireStartMenu();
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    // The operating clock has been set back to zero, so time stamps taken from it alone would jump
    // back below 90 s.
    QVERIFY(io().getElapsedMs() < 100);
    rig->run(100);
    // A settings entry of the resumed recording.
    QVERIFY(rig->set(Set::PEEP, rig->value(Set::PEEP) + 1));
    // Lets queued events run, so that the changed setting can reach the recording before the view
    // is destroyed.
    QCoreApplication::processEvents();
    // Destroying the view takes the controller and its mission with it and completes the file. It
    // has to happen before the file is read, or the check for completeness would fail.
    rig->destroyView();

    const QStringList files
        = QDir(MetaInfo::getMissionsPath()).entryList({QStringLiteral("*.mbd")}, QDir::Files);
    // One file means that the resumed ventilation went on in the same mission and did not open a
    // new one.
    QCOMPARE(files.size(), 1);
    QFile file(MetaInfo::getMissionsPath() + QLatin1Char('/') + files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MissionDecoder::Mission mission = MissionDecoder::decodeMission(file.readAll());
    QVERIFY(mission.complete);
    QVERIFY(mission.entries.size() >= 3);
    quint32 previous = 0;
    for (const MissionDecoder::Entry &entry : mission.entries) {
        // Equal times are allowed, as several entries can fall into the same millisecond; only a
        // step back is an error.
        QVERIFY2(entry.time() >= previous,
                 qPrintable(QStringLiteral("%1 after %2").arg(entry.time()).arg(previous)));
        previous = entry.time();
    }
    // The entries of the resumed recording come after the 90 s recorded before.
    QVERIFY2(previous >= 90000, qPrintable(QString::number(previous)));
}

// --- Platform commands ------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::standbyAndRecovery()
{
    rig = std::make_unique<ControllerRig>();
    const quint32 uptimeAtStart = io().getUptime();
    // A minute in the start menu, before ventilation. It must not show up in the uptime, which is
    // compared after the standby.
    io().advanceMs(60000);
    startVentilation();
    QVERIFY(controller()->getMission()->getFileManager().isRecording());
    // 600000 ms are the 600 s by which the uptime, counted in seconds, has to grow.
    io().advanceMs(600000);
    io().clearRecords();

    io().emitCommand(IoManager::GOTO_STANDBY);
    Process *c = controller();
    QVERIFY(c->isStandby());
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_USER_POWER_OFF}));
    // Ten minutes of ventilation, not the minute in the start menu.
    QCOMPARE(io().getUptime(), uptimeAtStart + 600);
    QVERIFY(!io().isClockRunning());
    QCOMPARE(io().stopLoggingCount, 1);
    // The order of the platform calls is not checked here, only that the logging stopped and the
    // standby was requested once each.
    QCOMPARE(io().standbyCount, 1);
    QVERIFY(!io().getSensors());
    QVERIFY(!c->getMission()->getFileManager().isRecording());
    for (int id = 1; id <= Process::TICKER_COUNT; ++id)
        QVERIFY2(!c->getTicker(id)->isActive(), qPrintable(QString::number(id)));
    // The start menu is prepared already on the way into standby, so that it is there at once on
    // recovery; its count-down starts only then.
    QCOMPARE(c->getStartMenuState(), Process::StartMenuState::PatientPage);
    QCOMPARE(rig->view->getSkBelegung(), View::SK_STARTMENU);
    QCOMPARE(io().alarmLed.last(), false);
    QCOMPARE(io().deviceActive.last(), false);
    QVERIFY(QFile::exists(DataDirectory::dataPath() + QStringLiteral("/Datenpool.dat")));

    // Alarm ticks that still arrive in standby. The start-up count must nevertheless be 0 after
    // the recovery.
    rig->tick(Process::ALARM_MANAGER_TICKER, 25);
    io().clearRecords();
    io().emitCommand(IoManager::RECOVER_FROM_STANDBY_COMMAND);
    QVERIFY(!c->isStandby());
    QCOMPARE(io().countLines(QStringLiteral("RECOVER_FROM_STANDBY_COMMAND"), LOG_LEVEL_INFO), 1);
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_WARM_START}));
    // This counter is not reset by clearRecords(): one start came from the construction and the
    // second from the recovery.
    QCOMPARE(io().startLoggingCount, 2);
    QVERIFY(io().getSensors());
    QVERIFY(c->getTicker(Process::CURVE_TICKER)->isActive());
    QVERIFY(c->getTicker(Process::ALARM_MANAGER_TICKER)->isActive());
    // The start-up sound plays again; the count-down runs again.
    QCOMPARE(c->getAlarmStartupCount(), 0);
    QVERIFY(c->getStartMenuCountDown().isRunning());
    QCOMPARE(c->getStartMenuState(), Process::StartMenuState::PatientPage);
    QCOMPARE(io().deviceActive.last(), true);

    // And ventilation resumes (the board's second start) with the last patient's mission.
    rig->expireStartMenu();
    rig->run(50);
    QCOMPARE(rig->board.commands().count(Process::CMD_START_VENTILATION), 2);
    QVERIFY(c->getMission()->getFileManager().isRecording());
    // The last patient is resumed, so the recording continues the mission from before the standby
    // and the list still has one.
    QCOMPARE(c->getMission()->getFileManager().getMissions().size(), 1);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::emergencyStandbyThenStandby()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    io().clearRecords();

    io().emitCommand(IoManager::EMERGENCY_GOTO_STANDBY_COMMAND);
    // The flag remembers that power failed without a regular standby. A recovery that finds it set
    // goes back to the last patient; a regular standby in between clears it.
    QVERIFY(controller()->isEmergencyPowerOffRestart());
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_POWERFAIL}));
    QCOMPARE(io().countLines(QStringLiteral("EMERGENCY_GOTO_STANDBY_COMMAND"), LOG_LEVEL_INFO), 1);
    // The link is stopped, the interface kept.
    QVERIFY(io().getSensors());
    QVERIFY(!controller()->isStandby());

    // The standby after it posts no user power-off and forgets the emergency.
    io().emitCommand(IoManager::GOTO_STANDBY);
    // The list is unchanged since the emergency: the standby that follows a power failure is not
    // the user's and adds no entry.
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_POWERFAIL}));
    QVERIFY(!controller()->isEmergencyPowerOffRestart());
    QVERIFY(controller()->isStandby());
    io().emitCommand(IoManager::RECOVER_FROM_STANDBY_COMMAND);
    QCOMPARE(io().countLines(QStringLiteral("re-starting with last patient")), 0);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::emergencyStandbyThenRecoveryResumesTheLastPatient_data()
{
    QTest::addColumn<QString>("from");
    // The power failure can hit the device in any of these states, and the recovery has to end in
    // the same one: the start menu with a running count-down.
    QTest::newRow("ventilating") << QStringLiteral("ventilating");
    QTest::newRow("start menu") << QStringLiteral("start menu");
    QTest::newRow("function check") << QStringLiteral("function check");
    QTest::newRow("function check done in between")
        << QStringLiteral("function check done in between");
}

void TestCorvanaTransportSteuernProcess::emergencyStandbyThenRecoveryResumesTheLastPatient()
{
    QFETCH(QString, from);
    rig = std::make_unique<ControllerRig>();
    Process *c = controller();
    // The start command is counted over the whole life of the board, so the start made by the
    // first row has to be added at the end.
    int ventilationStarts = 0;
    if (from == QLatin1String("ventilating")) {
        startVentilation();
        ventilationStarts = 1;
    } else if (from == QLatin1String("function check")) {
        // Leaves the check active when the power fails. The recovery must end it without a
        // summary.
        c->stopStartMenuCountDown();
        c->enterFunktionsKontrolle();
        QVERIFY(c->isFunktionsKontrolleActive());
    }
    rig->run(200);
    io().clearRecords();

    io().emitCommand(IoManager::EMERGENCY_GOTO_STANDBY_COMMAND);
    rig->run(200);
    if (from == QLatin1String("function check done in between")) {
        // Here the device keeps running after the emergency command and a whole function check is
        // done before the recovery comes. It starts anew after the emergency, so its result and
        // summary are as usual.
        c->stopStartMenuCountDown();
        c->enterFunktionsKontrolle();
        runXcCheck(480);
        pressKey(Qt::Key_F2);
        pressKey(Qt::Key_F2);
        rig->tick(Process::CURVE_TICKER, 2);
        QCOMPARE(c->getMenuSet().getOpenMenuId(), int(MenuSet::MENU_FK_ZUSAMMENFASSUNG));
        // The return key closes the summary, which leads back to the start menu. That path must
        // not be taken for the restart after the power failure.
        pressKey(Qt::Key_Return);
        QVERIFY(!c->getMenuSet().isAnyMenuOpen());
        // The end of the check is no restart: that is still the recovery's.
        QVERIFY(c->isEmergencyPowerOffRestart());
        QCOMPARE(io().countLines(QStringLiteral("re-starting with last patient")), 0);
        // A menu left open meets the recovery.
        unlockKeys();
        // In the start menu the return key opens the function-check menu. It stays open on
        // purpose, so that the recovery has to close it.
        pressKey(Qt::Key_Return);
        QCOMPARE(c->getMenuSet().getOpenMenuId(), int(MenuSet::MENU_FUNKTIONSKONTROLLE));
    }
    io().emitCommand(IoManager::RECOVER_FROM_STANDBY_COMMAND);
    QCOMPARE(io().countLines(QString(), LOG_LEVEL_FATAL), 0);
    QVERIFY(!io().hasFailure());
    QCOMPARE(
        io().countLines(QStringLiteral("re-starting with last patient after emergency-poweroff"),
                        LOG_LEVEL_INFO),
        1);
    // The power failure and the warm start are the only entries; the ended check adds none.
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_POWERFAIL, Process::ERROR_WARM_START}));
    // The start menu of the restart, its count-down running; a check in progress ended silently.
    QVERIFY(!c->isFunktionsKontrolleActive());
    QVERIFY(!c->isEmergencyPowerOffRestart());
    QCOMPARE(c->getStartMenuState(), Process::StartMenuState::PatientPage);
    QVERIFY(c->getStartMenuCountDown().isRunning());
    QCOMPARE(rig->view->getSkBelegung(), View::SK_STARTMENU);
    QVERIFY(!c->getMenuSet().isAnyMenuOpen());

    // The link runs again: the board's data arrives and the keys work.
    QVERIFY(io().getSensors());
    // The recovery starts the key lock again, and the board's data has to arrive within it.
    rig->run(int(Process::KEY_LOCK_MS));
    QVERIFY(rig->device.datenpool->getDatenReduzieren()->isDataReceived());

    // The count-down runs out: the last patient is ventilated again.
    rig->expireStartMenu();
    rig->run(500);
    QCOMPARE(c->getStartMenuState(), Process::StartMenuState::NotShown);
    // Exactly one new start command, whether or not the patient was ventilated before the failure.
    QCOMPARE(rig->board.commands().count(Process::CMD_START_VENTILATION), ventilationStarts + 1);
    QVERIFY(c->getMission()->getFileManager().isRecording());
    QCOMPARE(c->getMission()->getFileManager().getMissions().size(), 1);
    QVERIFY(!c->isFailed());
    QVERIFY(!io().hasFailure());
    QCOMPARE(io().deviceFailures, 0);
    QCOMPARE(io().countLines(QString(), LOG_LEVEL_FATAL), 0);
}

void TestCorvanaTransportSteuernProcess::unknownPlatformCommand()
{
    rig = std::make_unique<ControllerRig>();
    io().clearRecords();
    // A command value of 0 is not among those the controller handles. It is logged as an error,
    // and neither the standby state nor the error log changes.
    io().emitCommand(IoManager::Command(0));
    QCOMPARE(io().countLines(QStringLiteral("unknown socketServerEvent"), LOG_LEVEL_ERROR), 1);
    QVERIFY(!controller()->isStandby());
    QVERIFY(io().errorLog.isEmpty());
}

void TestCorvanaTransportSteuernProcess::bluetoothModuleSleepsInStandby()
{
    // The module is created before the rig because the controller wakes it during its
    // construction, and it lives on in the member until the rig has gone.
    bluetooth = std::make_unique<TestBluetoothAdapter>();
    TestBluetoothAdapter &module = *bluetooth;
    rig = std::make_unique<ControllerRig>(ControllerRig::Board::Scripted, true, &module);
    // The start wakes the module and the transfer protocol drops what it received.
    QCOMPARE(module.standbyCalls, QList<bool>({false}));
    QVERIFY(module.switchedOn);
    QCOMPARE(module.flushCount, 1);
    startVentilation();

    io().emitCommand(IoManager::GOTO_STANDBY);
    QCOMPARE(module.standbyCalls, QList<bool>({false, true}));
    io().emitCommand(IoManager::RECOVER_FROM_STANDBY_COMMAND);
    QCOMPARE(module.standbyCalls, QList<bool>({false, true, false}));
    // What the module received before it woke is dropped at each wake-up, not only at the first
    // one.
    QCOMPARE(module.flushCount, 2);
    QVERIFY(!io().hasFailure());
}

// --- Audio, video, language -------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::audioVideoSettings_data()
{
    QTest::addColumn<int>("night");
    QTest::addColumn<int>("brightness");
    QTest::newRow("day") << 0 << 80;
    QTest::newRow("night") << 1 << 30;
}

void TestCorvanaTransportSteuernProcess::audioVideoSettings()
{
    QFETCH(int, night);
    QFETCH(int, brightness);
    rig = std::make_unique<ControllerRig>();
    // Both brightness values are set in both rows, so that only the night mode can decide which
    // one is used.
    QVERIFY(rig->set(Set::BRIGHTNESS, 80));
    QVERIFY(rig->set(Set::BRIGHTNESS_NIGHT, 30));
    QVERIFY(rig->set(Set::NIGHT_MODE, night));
    QVERIFY(rig->set(Set::AUDIO_VOLUME, 60));
    // Setting the parameters has already changed the volume and the brightness. After clearing,
    // the lists contain just what the one call of updateAudioVideo() sets.
    io().clearRecords();
    controller()->updateAudioVideo();
    QCOMPARE(io().volumes, QList<int>({60}));
    QCOMPARE(io().brightness, QList<int>({brightness}));
}

void TestCorvanaTransportSteuernProcess::volumeZeroKeepsTheAudioPause()
{
    rig = std::make_unique<ControllerRig>();
    IntegerEinstellParameter *volume = rig->device.datenpool->getEPByID(Set::AUDIO_VOLUME);
    // The parameter's lower limit is moved to 0 first, so that the value 0 is accepted.
    volume->setLowerLimit(0);
    QVERIFY(rig->set(Set::AUDIO_VOLUME, 0));
    // Silenced by the volume: the audio pause is on and cannot end.
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    // Neither ending the pause by hand nor the end of its ticker has an effect while the volume is
    // 0. Raising the volume ends it without another call.
    controller()->stopAudioPause(false);
    rig->tick(Process::ALARM_MUTE_TICKER);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    QVERIFY(rig->set(Set::AUDIO_VOLUME, 40));
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
    QCOMPARE(io().muteLed.last(), false);
}

void TestCorvanaTransportSteuernProcess::languageChangeShowsTheCountDownAgain()
{
    rig = std::make_unique<ControllerRig>();
    rig->tick(Process::CURVE_TICKER);
    QVERIFY(countDownText(*rig->view).endsWith(QStringLiteral(" 20 s")));
    // Cuts off " 20 s", five characters, to keep the key's words alone. The German text ends in "
    // 17 s" and has the same length to cut.
    const QString english = countDownText(*rig->view).chopped(5);
    const QString englishTitle = controller()->getMenuSet().getMenu(MenuSet::MENU_MAIN)->getTitle();
    io().advanceMs(3000);
    QVERIFY(rig->device.datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
    const QString german = countDownText(*rig->view);
    // No curve tick runs after the change, so the new text with its seconds, 20 - 3 = 17, comes
    // from the language change itself.
    QVERIFY2(german.endsWith(QStringLiteral(" 17 s")), qPrintable(german));
    QVERIFY2(german.chopped(5) != english, qPrintable(english));
    // The menus follow.
    QVERIFY(controller()->getMenuSet().getMenu(MenuSet::MENU_MAIN)->getTitle() != englishTitle);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::languageChosenInTheStartMenuBringsBackItsSoftKeys_data()
{
    QTest::addColumn<bool>("modeChosen");
    QTest::addColumn<int>("softKeys");
    // The start menu has two sets of soft keys, one for each of its states. The language menu puts
    // its own in their place, so the right set has to be chosen again when it closes.
    QTest::newRow("patient page: last patient, new patient, function check")
        << false << int(View::SK_STARTMENU);
    QTest::newRow("mode chosen: start ventilation, alarm limits, back")
        << true << int(View::SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE);
}

void TestCorvanaTransportSteuernProcess::languageChosenInTheStartMenuBringsBackItsSoftKeys()
{
    QFETCH(bool, modeChosen);
    QFETCH(int, softKeys);
    rig = std::make_unique<ControllerRig>();
    unlockKeys();
    Process *c = controller();
    MenuSet &menus = c->getMenuSet();
    if (modeChosen) {
        // Moves the start menu on to its second state, in which the soft keys offer the start, the
        // alarm limits and the way back.
        c->setBeatmungsModus(Modus::IPPV);
        QCOMPARE(c->getStartMenuState(), Process::StartMenuState::ModeChosen);
    }
    const QString english = countDownText(*rig->view);

    pressKey(Qt::Key_L);
    QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_SPRACHE));
    // The open menu has replaced the soft keys. Only because of this does the later check show
    // that they were brought back.
    QCOMPARE(rig->view->getSkBelegung(), View::SK_MENU);
    AdvancedMenu *languages = menus.getMenu(MenuSet::MENU_SPRACHE);
    // The line is looked up by its name, so the test does not depend on the order of the languages
    // in the menu.
    languages->setSelectedItem(languages->getItemNoByName(QStringLiteral("DE-DE")));
    pressKey(Qt::Key_Return);
    QCOMPARE(rig->device.datenpool->getActiveLanguage(), QStringLiteral("DE-DE"));
    QVERIFY(!menus.isAnyMenuOpen());

    // The soft keys of the state the start menu is in, and the keys act as they say.
    QCOMPARE(c->getStartMenuState(),
             modeChosen ? Process::StartMenuState::ModeChosen
                        : Process::StartMenuState::PatientPage);
    QCOMPARE(int(rig->view->getSkBelegung()), softKeys);
    AtomDisplayUnit *firstKey
        = rig->view->getSoftkeySets()->getDisplayUnitSet(unsigned(softKeys))->getDisplayUnitByID(0);
    // The number of the set is not enough: the first key of the set must also be showing.
    QVERIFY(!firstKey->isHidden());
    if (!modeChosen) {
        // The count-down still runs and shows its seconds in the new language.
        QVERIFY(c->getStartMenuCountDown().isRunning());
        rig->run(1000);
        const QString german = countDownText(*rig->view);
        // Uses the same rounding to the nearest second as the field, so the comparison holds at
        // any point of the count-down.
        const qint64 seconds = qRound(double(c->getStartMenuCountDown().remaining()) / 1000.0);
        QVERIFY2(german.endsWith(QStringLiteral(" %1 s").arg(seconds)), qPrintable(german));
        QVERIFY2(german.chopped(5) != english.chopped(5), qPrintable(german));
    }
    // The same key does something different in each state, the alarm limits in one and a new
    // patient in the other. This shows that the keys act according to the set on the screen.
    pressKey(Qt::Key_Tab);
    QCOMPARE(menus.getOpenMenuId(),
             int(modeChosen ? MenuSet::MENU_ALARMGRENZEN : MenuSet::MENU_NEUER_PATIENT));
    QVERIFY(!io().hasFailure());
}

// A screen in ventilation with the measure-field row and the gas-type hint: after the change
// to Thai no text of the English file is left on it unless Thai has the same text or it is
// one of the definition's fixed texts.
void TestCorvanaTransportSteuernProcess::languageChangeRenewsEveryTextOnTheScreen()
{
    rig = std::make_unique<ControllerRig>();
    // These two settings put the measure-field row and the hint on the screen, which would
    // otherwise be left out of the check.
    QVERIFY(rig->set(Set::CURVE_VIEW, 3));
    QVERIFY(rig->set(Set::GAS_TYPE, 2));
    rig->expireStartMenu();
    rig->run(1000);
    QVERIFY(rig->view->getCurveDisplay()->getMeasureFields()->isVisible());
    AtomDisplayUnit *hint = rig->view->getFixedFields()->getDisplayUnitByID(View::FIELD_HINT);
    QVERIFY(hint->isVisible());
    const QString englishHint = hint->getAtomDisplayUnitByID(0)->text();

    QVERIFY(rig->device.datenpool->setActiveLanguage(QStringLiteral("TH-TH")));
    rig->run(100);

    const QSet<QString> english = languageTexts(QStringLiteral("EN-GB"));
    const QSet<QString> thai = languageTexts(QStringLiteral("TH-TH"));
    // Guards against an empty or half-read language file, with which the search below would find
    // nothing and pass.
    QVERIFY2(english.size() > 150, qPrintable(QString::number(english.size())));
    QVERIFY(english.contains(englishHint));
    const QSet<QString> fixed = fixedTexts();
    // Makes sure in the same way that the definition was read and its fixed texts are known.
    QVERIFY(fixed.contains(QStringLiteral("O₂i")));
    QStringList stale;
    for (const QString &text : screenTexts(*rig->view)) {
        const QString trimmed = text.trimmed();
        // A text counts as left over only if all three tests agree: it is in the English file,
        // Thai has no such text, and it is not fixed. Numbers and measured values are in neither
        // file and drop out by themselves.
        if (english.contains(trimmed) && !thai.contains(trimmed) && !fixed.contains(trimmed))
            stale << trimmed;
    }
    // The same text can be found in several places, and once as a whole and once as a line; the
    // message names it once.
    stale.removeDuplicates();
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QStringLiteral(" | "))));
    // The hint is measured again for its new text.
    QVERIFY(hint->isVisible());
    const QString thaiHint = hint->getAtomDisplayUnitByID(0)->text();
    AdvancedMenu *gasTypes = controller()->getMenuSet().getMenu(MenuSet::MENU_GASTYPE);
    QCOMPARE(
        thaiHint,
        gasTypes->getItem(std::size_t(gasTypes->getItemNoByName(QStringLiteral("ConcentratorO2"))))
            ->getValueText());
    QVERIFY(thai.contains(thaiHint));
    // The field is as wide as its text plus 30 pixels. With the width of the English text kept,
    // the Thai one would be cut off or stand in too much space.
    QCOMPARE(hint->width(),
             hint->getAtomDisplayUnitByID(0)->fontMetrics().horizontalAdvance(thaiHint) + 30);
    QVERIFY(!io().hasFailure());
}

// --- Menus ------------------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::alarmLimitLinesColouredByTheirAlarm_data()
{
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("colour");
    // The alarm's priority decides the colour number of its limit's line. Both alarms are given by
    // name and have to belong to the limit in the second column.
    QTest::newRow("medium: yellow") << "Alarm_Flow_AF_Hoch" << int(Set::FSP_HIGH) << 12;
    QTest::newRow("high: red") << "Alarm_Flow_MVe_Hoch" << int(Set::MV_HIGH) << 2;
}

void TestCorvanaTransportSteuernProcess::alarmLimitLinesColouredByTheirAlarm()
{
    QFETCH(QString, alarm);
    QFETCH(int, limit);
    QFETCH(int, colour);
    rig = std::make_unique<ControllerRig>();
    rig->tick(Process::ALARM_MANAGER_TICKER, Process::STARTUP_TICKS);
    // The test alarm joins the controller's own list and can be switched by hand, so no breaths
    // have to be simulated. It stays in the list until the rig goes, which is why it is a member.
    testAlarm
        = std::make_unique<TestAlarm>(alarm, *controller()->getAlarmManager()->getAlarmList());
    QCOMPARE(testAlarm->getLimitEP(), limit);

    AdvancedMenu *limits = controller()->getMenuSet().getMenu(MenuSet::MENU_ALARMGRENZEN_RIGHT);
    AdvancedMenu *names = controller()->getMenuSet().getMenu(MenuSet::MENU_ALARMGRENZEN);
    // Reads the colour of each line of a menu, with 0 for a line without one. Comparing the whole
    // list also shows a colour that landed on a wrong line.
    const auto overrides = [&](AdvancedMenu *menu) {
        QList<int> colours;
        for (std::size_t i = 0; i < menu->getItemCount(); ++i)
            colours << menu->getItem(i)->getBackgroundOverride();
        return colours;
    };
    QList<int> expected(int(limits->getItemCount()), 0);
    int line = -1;
    // Finds the line by its parameter. The expected list is then zero but for this line, and the
    // later steps only change that one entry.
    for (std::size_t i = 0; i < limits->getItemCount(); ++i) {
        if (limits->getItem(i)->getParameterID() == limit)
            line = int(i);
    }
    QVERIFY(line > 0);

    testAlarm->setCondition(true);
    rig->tick(Process::ALARM_MANAGER_TICKER);
    expected[line] = colour;
    QCOMPARE(overrides(limits), expected);
    // The menu is made of two halves, names on the left and limits on the right, with matching
    // line numbers. The left half can be longer, so only the part beside the limits is compared.
    QCOMPARE(overrides(names).mid(0, expected.size()), expected);

    testAlarm->setCondition(false);
    rig->tick(Process::ALARM_MANAGER_TICKER);
    // When the alarm ends the colour must go as well, at the next alarm tick and on both halves.
    expected[line] = 0;
    QCOMPARE(overrides(limits), expected);
    QCOMPARE(overrides(names).mid(0, expected.size()), expected);
}

void TestCorvanaTransportSteuernProcess::menuTimeOut_data()
{
    QTest::addColumn<bool>("ventilating");
    QTest::addColumn<int>("menu");
    QTest::addColumn<bool>("closed");
    // The time-out closes an ordinary menu during ventilation. The summary has to be read and
    // stays, and so does a menu that belongs to the start menu, where there is no ventilation
    // screen to return to.
    QTest::newRow("main menu while ventilating") << true << int(MenuSet::MENU_MAIN) << true;
    QTest::newRow("function-check summary stays")
        << true << int(MenuSet::MENU_FK_ZUSAMMENFASSUNG) << false;
    QTest::newRow("start menu's patient menu stays")
        << false << int(MenuSet::MENU_NEUER_PATIENT) << false;
}

void TestCorvanaTransportSteuernProcess::menuTimeOut()
{
    QFETCH(bool, ventilating);
    QFETCH(int, menu);
    QFETCH(bool, closed);
    rig = std::make_unique<ControllerRig>();
    if (ventilating)
        startVentilation();
    MenuSet &menus = controller()->getMenuSet();
    // Opens the menu directly and not by key, so no key lock has to be waited for.
    menus.openMenu(MenuSet::MENU_ENUM(menu), 0);
    QVERIFY(menus.isAnyMenuOpen());
    // Every menu activity restarts the time-out.
    Ticker *timeOut = controller()->getTicker(Process::MENU_TICKER);
    QVERIFY(timeOut->isActive());

    // The time-out is a single shot: its ticker stops in each row, even where the menu stays open.
    rig->tick(Process::MENU_TICKER);
    QVERIFY(!timeOut->isActive());
    QCOMPARE(menus.isAnyMenuOpen(), !closed);
    if (closed)
        QCOMPARE(rig->view->getSkBelegung(), View::SK_BEATMUNG);
}

void TestCorvanaTransportSteuernProcess::heldAudioPauseKeyOpensTheAlarmMenu()
{
    rig = std::make_unique<ControllerRig>();
    // Not in the start menu.
    io().clearRecords();
    // In the start menu the call is turned down with a log line and opens nothing, as that menu
    // has its own way to the alarm limits.
    controller()->openAlarmMenu();
    QCOMPARE(io().countLines(QStringLiteral("no open menu expected"), LOG_LEVEL_ERROR), 1);
    QVERIFY(!controller()->getMenuSet().isAnyMenuOpen());

    startVentilation();
    // The pause from the start of ventilation is on. The call is made without a key press before
    // it, so the toggle it takes back turns the pause off here.
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    controller()->openAlarmMenu();
    MenuSet &menus = controller()->getMenuSet();
    // The left half has the keys, on line 1; the key press's toggle is undone.
    QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_ALARMGRENZEN));
    QCOMPARE(menus.getMenu(MenuSet::MENU_ALARMGRENZEN)->getActiveItem(), 1u);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
}

void TestCorvanaTransportSteuernProcess::standbyClosesTheMenus()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    // The main menu is one of ventilation, so it may not lie over the start menu that the standby
    // brings.
    controller()->getMenuSet().openMenu(MenuSet::MENU_MAIN, 0);
    io().emitCommand(IoManager::GOTO_STANDBY);
    QVERIFY(!controller()->getMenuSet().isAnyMenuOpen());
    QVERIFY(controller()->getMenuSet().isStartMenuShown());
    QCOMPARE(rig->view->getSkBelegung(), View::SK_STARTMENU);
}

void TestCorvanaTransportSteuernProcess::gasTypeHint_data()
{
    QTest::addColumn<int>("gasType");
    QTest::addColumn<QString>("line");
    QTest::newRow("oxygen: no hint") << 0 << QString();
    QTest::newRow("compressed air") << 1 << "CompAir";
    QTest::newRow("oxygen concentrator") << 2 << "ConcentratorO2";
}

void TestCorvanaTransportSteuernProcess::gasTypeHint()
{
    QFETCH(int, gasType);
    QFETCH(QString, line);
    rig = std::make_unique<ControllerRig>();
    // Sets a different gas type first. Setting a parameter to the value it already has would be no
    // change, and the hint is updated by the change.
    QVERIFY(rig->set(Set::GAS_TYPE, gasType == 0 ? 1 : 0));
    QVERIFY(rig->set(Set::GAS_TYPE, gasType));
    AtomDisplayUnit *hint = rig->view->getFixedFields()->getDisplayUnitByID(View::FIELD_HINT);
    if (line.isEmpty()) {
        QVERIFY(hint->isHidden());
        return;
    }
    AdvancedMenu *gasTypes = controller()->getMenuSet().getMenu(MenuSet::MENU_GASTYPE);
    // The expected text is taken from the gas-type menu, so the hint has to show the same words as
    // the menu in the language in use.
    const QString text
        = gasTypes->getItem(std::size_t(gasTypes->getItemNoByName(line)))->getLabel();
    QVERIFY(!text.isEmpty());
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->getAtomDisplayUnitByID(0)->text(), text);
}

// The test functions that follow are declared in the class above, so they belong to it although
// they are defined after the main function and the moc output.
CORVANA_TEST_MAIN(TestCorvanaTransportSteuernProcess)
#include "tst_corvanatransportsteuernprocess.moc"

// --- Keys -------------------------------------------------------------------------------

void TestCorvanaTransportSteuernProcess::keysDroppedDuringTheLockAndInStandby()
{
    rig = std::make_unique<ControllerRig>();
    Ticker *window = controller()->getTicker(Process::NOTFALLTASTEN_TICKER);
    // Stops 50 ms before the lock ends. The emergency key and the menu key are both tried and have
    // no effect at all; even the count-down, which a key press otherwise stops, runs on.
    rig->run(int(Process::KEY_LOCK_MS) - 50);
    pressKey(Qt::Key_F11);
    pressKey(Qt::Key_F2);
    QVERIFY(!window->isActive());
    QVERIFY(!controller()->getMenuSet().isAnyMenuOpen());
    QVERIFY(controller()->getStartMenuCountDown().isRunning());

    unlockKeys();
    // The same key after the lock opens the emergency window, so it was the lock that held it back
    // before.
    pressKey(Qt::Key_F11);
    QVERIFY(window->isActive());
    // Any key but the emergency keys and N closes the window.
    pressKey(Qt::Key_Tab);
    QVERIFY(!window->isActive());

    io().emitCommand(IoManager::GOTO_STANDBY);
    io().clearRecords();
    // The A key simulates switching off. In standby it is dropped like other keys, and the missing
    // log line shows that it was not acted upon.
    pressKey(Qt::Key_A);
    QCOMPARE(io().countLines(QStringLiteral("simulating powerOff")), 0);
    QVERIFY(controller()->isStandby());
}

void TestCorvanaTransportSteuernProcess::emergencyKeyTwiceStartsInfantVentilation()
{
    rig = std::make_unique<ControllerRig>(ControllerRig::Board::Simulated);
    unlockKeys();
    // Starts with an adult, so the infant group found afterwards must come from the emergency key.
    rig->set(Set::PATIENT, IntegerEinstellParameter::Erw);
    // The first press only opens the window and asks for a confirmation; the second press of the
    // same key within it starts the ventilation.
    pressKey(Qt::Key_F11);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    pressKey(Qt::Key_F11);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    QVERIFY(!controller()->getTicker(Process::NOTFALLTASTEN_TICKER)->isActive());
    // The emergency start sets more than the patient group: no mask ventilation, IPPV as the mode,
    // the manometer on and the audio pause running.
    QCOMPARE(rig->value(Set::PATIENT), int(IntegerEinstellParameter::KlKind));
    QCOMPARE(rig->value(Set::NIV), 0);
    QCOMPARE(rig->value(Set::B_MODE), Modus::IPPV);
    QCOMPARE(rig->value(Set::Manometer_ON_OFF), 1);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    rig->run(200);
    QCOMPARE(io().countLines(QStringLiteral("starte Beatmung")), 1);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::emergencyWindowEndsUnconfirmed()
{
    rig = std::make_unique<ControllerRig>();
    unlockKeys();
    Ticker *window = controller()->getTicker(Process::NOTFALLTASTEN_TICKER);
    pressKey(Qt::Key_F11);
    QVERIFY(window->isActive());
    QCOMPARE(window->interval(), Process::NOTFALLTASTEN_INTERVAL_MS);
    // Another emergency key restarts the window for its group.
    pressKey(Qt::Key_F10);
    QVERIFY(window->isActive());
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);

    // 5 s later the ticker fires: the flashing and the confirm field end.
    io().advanceMs(5100);
    rig->tick(Process::NOTFALLTASTEN_TICKER);
    QVERIFY(!window->isActive());
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    // After the window has closed the key's next press is a first one again and opens a window
    // instead of starting the ventilation.
    pressKey(Qt::Key_F10);
    QVERIFY(window->isActive());
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
}

void TestCorvanaTransportSteuernProcess::emergencyKeyConfirmedByTheEncoderPress()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    // E is the emergency key for adults, here pressed during ventilation, and N is the press of
    // the encoder. The encoder confirms in place of a second press.
    pressKey(Qt::Key_E);
    QVERIFY(controller()->getTicker(Process::NOTFALLTASTEN_TICKER)->isActive());
    pressKey(Qt::Key_N);
    QVERIFY(!controller()->getTicker(Process::NOTFALLTASTEN_TICKER)->isActive());
    QCOMPARE(rig->value(Set::PATIENT), int(IntegerEinstellParameter::Erw));
    QCOMPARE(rig->value(Set::B_MODE), Modus::IPPV);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::confirmFieldStaysForTheWholeWindow_data()
{
    QTest::addColumn<bool>("ventilating");
    QTest::addColumn<int>("encoderKey");
    QTest::addColumn<int>("key");
    // The confirm field shares its place with the encoder preview. The last row therefore turns
    // the encoder first, so that a redraw of the preview is still to come when the window opens.
    QTest::newRow("start menu, infant") << false << 0 << int(Qt::Key_F11);
    QTest::newRow("ventilating, adult") << true << 0 << int(Qt::Key_E);
    QTest::newRow("ventilating, child, after an encoder turn")
        << true << int(Qt::Key_2) << int(Qt::Key_F10);
}

void TestCorvanaTransportSteuernProcess::confirmFieldStaysForTheWholeWindow()
{
    QFETCH(bool, ventilating);
    QFETCH(int, encoderKey);
    QFETCH(int, key);
    rig = std::make_unique<ControllerRig>();
    if (ventilating)
        startVentilation();
    unlockKeys();
    EncoderPreview &preview = controller()->getEncoderPreview();
    // The redraw is asked for and carried out later by a ticker. Running it by hand at chosen
    // moments tests that a late one does not take the confirm field away.
    const auto redrawDue = [&preview] {
        // The preview's 50-ms redraw, as its ticker would run it.
        if (preview.isUpdatePending())
            preview.update();
    };
    if (encoderKey != 0) {
        pressKey(encoderKey);
        redrawDue();
        QVERIFY(preview.isActive());
    }
    AtomDisplayUnit *confirm = rig->view->getFixedFields()->getDisplayUnitByID(View::FIELD_CONFIRM);
    pressKey(key);
    QVERIFY(controller()->getTicker(Process::NOTFALLTASTEN_TICKER)->isActive());
    QVERIFY(!confirm->isHidden());
    // Once right after the key and once a second later: neither redraw may hide the field while
    // the window is open.
    redrawDue();
    rig->run(1000);
    redrawDue();
    QVERIFY(!confirm->isHidden());
    QVERIFY(confirm->isFlashing());

    // The window ends after 5 s: the field goes with it.
    io().advanceMs(Process::NOTFALLTASTEN_INTERVAL_MS);
    rig->tick(Process::NOTFALLTASTEN_TICKER);
    QVERIFY(confirm->isHidden());
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::simulatorKeysRunStandbyAndRecovery()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    io().clearRecords();
    // One key press plays switching off and on again, so the controller is out of standby when it
    // returns and has the start menu ready.
    pressKey(Qt::Key_A);
    QVERIFY(!controller()->isStandby());
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    // Gives the position of the first line with the text, or -1 if there is none. The positions
    // are compared to prove the order of the events.
    const auto indexOf = [this](const QString &text) {
        for (int i = 0; i < io().lines.size(); ++i) {
            if (io().lines[i].text.contains(text))
                return i;
        }
        return -1;
    };
    const int off = indexOf(QStringLiteral("simulating powerOff"));
    const int on = indexOf(QStringLiteral("simulating powerON"));
    const int recover = indexOf(QStringLiteral("RECOVER_FROM_STANDBY_COMMAND"));
    QVERIFY(off >= 0);
    QVERIFY(on > off);
    QVERIFY(recover > on);
    QCOMPARE(io().lines[off].level, int(LOG_LEVEL_INFO));
    QCOMPARE(errorNumbers(io()),
             QList<int>({Process::ERROR_USER_POWER_OFF, Process::ERROR_WARM_START}));
    // linesBefore tells how many log lines existed when an entry was posted. It ties the two logs
    // together: the power-off entry falls between "powerOff" and "powerON", the warm start after
    // both.
    QVERIFY(io().errorLog[0].linesBefore > off && io().errorLog[0].linesBefore <= on);
    QVERIFY(io().errorLog[1].linesBefore > on);
}

void TestCorvanaTransportSteuernProcess::simulatorKeyEmergencyStandby()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    io().clearRecords();
    // Unlike A, the B key stops after the emergency command. No recovery follows, so the flag for
    // the restart is still set.
    pressKey(Qt::Key_B);
    QCOMPARE(io().countLines(QStringLiteral("simulating emergencyPowerOff"), LOG_LEVEL_INFO), 1);
    QVERIFY(controller()->isEmergencyPowerOffRestart());
    QCOMPARE(errorNumbers(io()), QList<int>({Process::ERROR_POWERFAIL}));
}

void TestCorvanaTransportSteuernProcess::shortAudioPauseKeyFlipsThePause()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    // Ventilation started with the pause on, so the first press ends it and the second begins a
    // new one. The setting, the LED and the ticker have to change together each time.
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    pressKey(Qt::Key_F4);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
    QCOMPARE(io().muteLed.last(), false);
    QVERIFY(!controller()->getTicker(Process::ALARM_MUTE_TICKER)->isActive());
    pressKey(Qt::Key_F4);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    QCOMPARE(io().muteLed.last(), true);
    QVERIFY(controller()->getTicker(Process::ALARM_MUTE_TICKER)->isActive());
    // Released before the second: no alarm menu.
    QVERIFY(!controller()->getAlarmMenuTimer().isActive());
    QVERIFY(!controller()->getMenuSet().isAnyMenuOpen());

    // Without volume the pause cannot end.
    rig->set(Set::AUDIO_VOLUME, 0);
    pressKey(Qt::Key_F4);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
}

void TestCorvanaTransportSteuernProcess::heldAudioPauseKeyKeepsThePause()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &press);
    // The pause is toggled at the press, not at the release, so that a short press has its effect
    // at once. A held key has to take the toggle back later.
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
    // The repeats of a held key do not end the hold.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier, QString(), true);
    // The auto-repeat flag marks this release and the press after it as repeats. If they were
    // taken for real ones the pause would flip again and the hold would end.
    QCoreApplication::sendEvent(rig->view.get(), &repeatRelease);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(rig->view.get(), &repeatPress);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 0);
    // The hold is timed for a second; its timeout opens the alarm menu.
    const QTimer &hold = controller()->getAlarmMenuTimer();
    QVERIFY(hold.isActive());
    QCOMPARE(hold.interval(), Process::ALARM_MENU_HOLD_MS);
    // Called in place of the timer's timeout, so the test does not wait for a real second.
    controller()->openAlarmMenu();
    QCOMPARE(controller()->getMenuSet().getOpenMenuId(), int(MenuSet::MENU_ALARMGRENZEN));
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &release);
    letGoOfTheAudioPauseKey();
    // The release after the hold leaves the pause alone: it is on again, as it was before the key
    // went down.
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    QVERIFY(!controller()->getAlarmMenuTimer().isActive());
}

// kind: what a held key repeats as, the way Qt hands it on under X: release/press pairs
// flagged as auto-repeat, flagged presses alone (a server with detectable auto-repeat), or
// pairs arriving close together without the flag. A second's hold opens the alarm menu.
void TestCorvanaTransportSteuernProcess::heldAudioPauseKeyWhateverTheRepeatSends_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<bool>("heldASecond");
    // Three kinds of repeat, three counts and held or not give 18 rows. Even and odd counts are
    // both there, because a pause wrongly toggled by each repeat would be right again after an
    // even number.
    for (const char *kind : {"flagged pairs", "flagged presses", "unflagged pairs"}) {
        for (int repeats : {1, 6, 7}) {
            for (bool held : {false, true}) {
                QTest::addRow("%s, %d repeats%s", kind, repeats, held ? ", a second" : "")
                    << QString::fromLatin1(kind) << repeats << held;
            }
        }
    }
}

void TestCorvanaTransportSteuernProcess::heldAudioPauseKeyWhateverTheRepeatSends()
{
    QFETCH(QString, kind);
    QFETCH(int, repeats);
    QFETCH(bool, heldASecond);
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    // The state before is remembered and the expectations are written as before or 1 - before, so
    // they do not depend on how ventilation starts.
    const int before = rig->value(Set::ALARM_MUTE);
    const QTimer &hold = controller()->getAlarmMenuTimer();
    MenuSet &menus = controller()->getMenuSet();

    sendKey(QEvent::KeyPress, Qt::Key_F4);
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1 - before);
    for (int i = 0; i < repeats; ++i) {
        if (kind == QLatin1String("flagged pairs")) {
            sendKey(QEvent::KeyRelease, Qt::Key_F4, true);
            sendKey(QEvent::KeyPress, Qt::Key_F4, true);
        } else if (kind == QLatin1String("flagged presses")) {
            sendKey(QEvent::KeyPress, Qt::Key_F4, true);
        } else {
            // Without the flag this pair looks like a real release and a new press. Only the short
            // time between them tells it from two presses, which is why a release is not acted
            // upon at once.
            sendKey(QEvent::KeyRelease, Qt::Key_F4);
            sendKey(QEvent::KeyPress, Qt::Key_F4);
        }
        // Checked after each repeat and not only at the end, since two wrong toggles would cancel
        // out.
        QCOMPARE(rig->value(Set::ALARM_MUTE), 1 - before);
        QVERIFY(hold.isActive());
    }
    if (heldASecond) {
        // The hold's single shot.
        controller()->openAlarmMenu();
        QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_ALARMGRENZEN));
    }
    // This is the only real release. letGo() then ends the wait for a repeat, and only after it is
    // the key up and the hold timer stopped.
    sendKey(QEvent::KeyRelease, Qt::Key_F4);
    letGoOfTheAudioPauseKey();
    QVERIFY(!hold.isActive());
    // A short press toggles the pause; a held key toggles it back as the alarm menu opens.
    QCOMPARE(rig->value(Set::ALARM_MUTE), heldASecond ? before : 1 - before);
    QCOMPARE(io().muteLed.last(), rig->value(Set::ALARM_MUTE) != 0);
    QCOMPARE(menus.isAnyMenuOpen(), heldASecond);
    // Pressing the key also arms the screenshot chord; the release has to disarm it, or a later
    // menu key would take a picture.
    QVERIFY(!controller()->getScreenshot()->armed);

    // The next press is a press again.
    sendKey(QEvent::KeyPress, Qt::Key_F4);
    QCOMPARE(rig->value(Set::ALARM_MUTE), heldASecond ? 1 - before : before);
    QVERIFY(!io().hasFailure());
}

void TestCorvanaTransportSteuernProcess::menuKeyOpensAndClosesTheMainMenu()
{
    rig = std::make_unique<ControllerRig>();
    unlockKeys();
    MenuSet &menus = controller()->getMenuSet();
    // In the start menu (its state 1) the menu key does nothing.
    const int startMenuId = menus.getOpenMenuId();
    pressKey(Qt::Key_F2);
    QCOMPARE(menus.getOpenMenuId(), startMenuId);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::PatientPage);
    // The key still counts as the user's: no automatic start any more.
    QVERIFY(!controller()->getStartMenuCountDown().isRunning());

    // M resumes the last settings.
    pressKey(Qt::Key_M);
    QCOMPARE(controller()->getStartMenuState(), Process::StartMenuState::NotShown);
    // The key only queues the start command. The board takes it in its next cycle, so the count is
    // 0 before run() and 1 after it.
    QCOMPARE(rig->board.commands().count(Process::CMD_START_VENTILATION), 0);
    rig->run(50);
    QCOMPARE(rig->board.commands().count(Process::CMD_START_VENTILATION), 1);
    QVERIFY(!menus.isAnyMenuOpen());
    // During ventilation the same key opens the main menu, and pressed again it closes it and
    // brings back the soft keys of ventilation.
    pressKey(Qt::Key_F2);
    QCOMPARE(menus.getOpenMenuId(), int(MenuSet::MENU_MAIN));
    pressKey(Qt::Key_F2);
    QVERIFY(!menus.isAnyMenuOpen());
    QCOMPARE(rig->view->getSkBelegung(), View::SK_BEATMUNG);
}

void TestCorvanaTransportSteuernProcess::encoderKeysPreviewAndConfirmPeep()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    const int peep = rig->value(Set::PEEP);
    // Turns the encoder by two steps. Up to the confirmation the value exists only in the preview
    // and the setting in force is unchanged.
    pressKey(Qt::Key_2);
    pressKey(Qt::Key_2);
    QCOMPARE(controller()->getEncoderPreview().getCurrentId(), int(Set::PEEP));
    const int previewed = controller()->getEncoderPreview().getPreviewedValue();
    QVERIFY(previewed > peep);
    QCOMPARE(rig->value(Set::PEEP), peep);
    // The press of the encoder takes over the previewed value and closes the preview.
    pressKey(Qt::Key_N);
    QCOMPARE(rig->value(Set::PEEP), previewed);
    QVERIFY(!controller()->getEncoderPreview().isActive());

    // With a menu open the encoder keys are the menu's.
    controller()->getMenuSet().openMenu(MenuSet::MENU_MAIN, 0);
    io().clearRecords();
    // Calls the controller directly, past the view that would give the key to the open menu. The
    // controller logs and drops it, so no preview can open behind a menu.
    controller()->keypressEvent(Qt::Key_Down);
    QCOMPARE(io().countLines(QStringLiteral("dropping unexpected key!"), LOG_LEVEL_ERROR), 1);
    QVERIFY(!controller()->getEncoderPreview().isActive());
}

void TestCorvanaTransportSteuernProcess::screenshotChordLeavesTheAudioPause()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    // The audio-pause key has to stay down for the chord, so only its press is sent. It toggles
    // the pause off and arms the screenshot.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &press);
    QVERIFY(controller()->getScreenshot()->armed);
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &f2);
    // With the menu key added, the press turns out to be part of the chord and its toggle is taken
    // back.
    QCOMPARE(rig->value(Set::ALARM_MUTE), 1);
    // No menu opened by F2, and the hold ended.
    QVERIFY(!controller()->getMenuSet().isAnyMenuOpen());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(rig->view.get(), &release);
    letGoOfTheAudioPauseKey();
    QVERIFY(!controller()->getScreenshot()->armed);
    // The picture is finished in the background. Waiting for it and then running the events makes
    // sure that nothing of it is left when the rig is destroyed.
    controller()->getScreenshot()->wait();
    QCoreApplication::processEvents();
    QVERIFY(!controller()->getMenuSet().isAnyMenuOpen());
}

void TestCorvanaTransportSteuernProcess::oxygen100KeyAndGasType_data()
{
    QTest::addColumn<int>("gasType");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("oxygen") << 0 << false;
    // Compressed air cannot give 100 % oxygen, so both the key and the oxygen menu are blocked
    // with it.
    QTest::newRow("compressed air") << 1 << true;
}

void TestCorvanaTransportSteuernProcess::oxygen100KeyAndGasType()
{
    QFETCH(int, gasType);
    QFETCH(bool, blocked);
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    rig->set(Set::GAS_TYPE, gasType);
    const int o2 = rig->value(Set::O2);
    // The first press goes to 100 % and starts the ticker that limits it; the second one ends it
    // early and brings back the old setting. In the blocked row both presses leave the value
    // alone.
    pressKey(Qt::Key_F5);
    Ticker *ticker = controller()->getTicker(Process::SAUERSTOFF100_TICKER);
    QCOMPARE(ticker->isActive(), !blocked);
    QCOMPARE(rig->value(Set::O2), blocked ? o2 : 100);
    pressKey(Qt::Key_F5);
    QVERIFY(!ticker->isActive());
    QCOMPARE(rig->value(Set::O2), o2);
    pressKey(Qt::Key_F3);
    // Its item 1 is on the menu's right half.
    QCOMPARE(controller()->getMenuSet().getOpenMenuId(),
             blocked ? -1 : int(MenuSet::MENU_O2_RIGHT));
}

void TestCorvanaTransportSteuernProcess::languageKeyOpensTheLanguageMenu()
{
    rig = std::make_unique<ControllerRig>();
    startVentilation();
    unlockKeys();
    // The main menu is opened first, to show that the language key also works out of another menu
    // and replaces it.
    pressKey(Qt::Key_F2);
    pressKey(Qt::Key_L);
    QCOMPARE(controller()->getMenuSet().getOpenMenuId(), int(MenuSet::MENU_SPRACHE));
}

void TestCorvanaTransportSteuernProcess::backspaceEndsInOrder()
{
    rig = std::make_unique<ControllerRig>();
    unlockKeys();
    // Removes the file of an earlier save, so that its existence afterwards proves that the ending
    // has written it.
    QFile::remove(DataDirectory::dataPath() + QStringLiteral("/Datenpool.dat"));
    io().clearRecords();
    pressKey(Qt::Key_Backspace);
    // The stop command is only queued by the key; the board needs these cycles to take it,
    // although the controller's tickers have already stopped.
    rig->run(50);
    QCOMPARE(rig->board.commands().count(Process::CMD_STOP), 1);
    QVERIFY(QFile::exists(DataDirectory::dataPath() + QStringLiteral("/Datenpool.dat")));
    QCOMPARE(io().stopLoggingCount, 1);
    for (int id = 1; id <= Process::TICKER_COUNT; ++id)
        QVERIFY2(!controller()->getTicker(id)->isActive(), qPrintable(QString::number(id)));
}
