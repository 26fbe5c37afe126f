/*
 * Controls the simulated ventilator: turns device keys, ticker events, menu signals and platform
 * commands into parameter changes, XC commands, alarm output and screen updates. Keys arrive
 * through eventFilter, timed work through timer(), platform commands through socketServerEvent.
 * The connections are direct, so a slot runs inside the emitting call. A mode change is first
 * written as pending values and comes into force in activateBeatmungsModus. enterStartMenu and
 * leaveStartMenu lead between standby, start menu and ventilation; the flags for standby, failure
 * and emergency restart decide what the other methods may do.
 */
#include "corvanatransportsteuernprocess.h"

#include "alarms/alarmlist.h"
#include "alarms/alarmmanager.h"
#include "alarms/alarmviewmanager.h"
#include "alarms/ialarm_basic.h"
#include "app/errormessages.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/datenreduzieren.h"
#include "control/link/xcphase.h"
#include "control/onlinetestsrunner.h"
#include "control/overallversion.h"
#include "datapool/autovtf.h"
#include "datapool/backupmodehandler.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/opmodesettings.h"
#include "datapool/ventilationtiming.h"
#include "display/buttontest.h"
#include "display/screenshot.h"
#include "display/ticker.h"
#include "menus/advancedmenu.h"
#include "menus/atomcustommenuitem.h"
#include "missions/datasender.h"
#include "missions/filemanager.h"
#include "missions/mission.h"
#include "platform/bluetoothadapter.h"
#include "platform/compat.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <cstdlib>
#include <vector>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

// Background colours of the alarm-limit menu lines by the limit alarm's priority.
constexpr int LIMIT_COLOUR_NONE = 0;
// The same numbers as the alarm view manager has for these priorities; change both together to
// keep the menu lines and the alarm line alike.
constexpr int LIMIT_COLOUR_HIGH = 2;
constexpr int LIMIT_COLOUR_LOW = 8;
constexpr int LIMIT_COLOUR_MEDIUM = 12;

// Measured-value fields refreshed once a second, in this order.
constexpr unsigned MEASURED_VALUE_FIELDS[] = {
    View::FIELD_VTE, View::FIELD_FREQUENCY, View::FIELD_SPONTANEOUS,
    View::FIELD_MVE, View::FIELD_ETCO2,     View::FIELD_O2,
};

// XC fault numbers that fail the items of the function check.
const std::vector<int> SYTAVEN_FAULTS = {6};
// Two numbers stand in more than one list, so a single fault can fail two items: 24 fails the hose
// system and the sensors, 28 the hose system and the pneumatic part.
const std::vector<int> HOSE_SYSTEM_FAULTS = {24, 29, 28};
const std::vector<int> SENSOR_FAULTS = {24};
const std::vector<int> PNEUMATIC_FAULTS = {28};

// Finds a parameter for the helpers below. A missing pool or an unknown id runs the fatal-error
// path, which does not stop the code, so the helpers still test for the null result.
IntegerEinstellParameter *parameter(int id)
{
    if (!VASSERT(global::datenpool))
        return nullptr;
    IntegerEinstellParameter *p = global::datenpool->getEPByID(unsigned(id));
    VASSERT(p != 0);
    return p;
}

// A missing parameter reads as 0, which the caller cannot tell from a real value of 0.
int valueOf(int id)
{
    const IntegerEinstellParameter *p = parameter(id);
    return p ? p->value() : 0;
}

// The pending value: the preview's while one is open, else the value.
int pendingOf(int id)
{
    const IntegerEinstellParameter *p = parameter(id);
    return p ? p->previewValue() : 0;
}

// Writes the value itself, for changes that act at once, such as the audio pause or the 100 %
// oxygen.
void setValueOf(int id, int value)
{
    if (IntegerEinstellParameter *p = parameter(id))
        p->setValue(value);
}

// Writes the preview value. The mode changes use it, and activateBeatmungsModus then puts them in
// force together.
void setPendingOf(int id, int value)
{
    if (IntegerEinstellParameter *p = parameter(id))
        p->setPreviewValue(value);
}

// False without a data pool. The flag chooses powerOff() over enterStandby() on the way to
// standby, allows the simulation notice at a start and waives the flow test of the function check.
bool simulationFlag()
{
    return global::datenpool && global::datenpool->saveXmlToo;
}

} // namespace

CorvanaTransportSteuernProcess::CorvanaTransportSteuernProcess(CorvanaTransportSteuernView *view,
                                                               const StartOptions &options)
    : view(view)
    , menuSet(view)
    , encoderPreview(view)
{
    // 1. The data reduction, the view and the members that work on the view.
    if (VASSERT(global::datenpool))
        datenReduzieren = global::datenpool->getDatenReduzieren();
    // A failed assertion does not end the construction, so later methods test this pointer again
    // before they use it.
    VASSERT(datenReduzieren != 0);
    // The key test made below is given a reference to this object, so the screenshot has to exist
    // first.
    screenshot = std::make_unique<Screenshot>(view);

    // 2. Alarm LED off; every device key reaches the controller first.
    if (VASSERT(global::ioManager))
        global::ioManager->setAlarmLed(false);
    if (VASSERT(view))
        view->installEventFilter(this);
    standby = false;
    emergencyPowerOffRestart = false;

    // 3. The key test of the function check, then the alarm manager.
    buttonTest = std::make_unique<ButtonTest>(view, *screenshot);
    // Has to exist before the mission, which is given a reference to it, and before the first
    // enterStartMenu, which posts the start entry through it.
    alarmManager = std::make_unique<AlarmManager>();
    if (view && view->getAlarmViewManager())
        view->getAlarmViewManager()->setAlarmList(alarmManager->getAlarmList());

    // 4. No audio pause yet; the hold of the audio-pause key opens the alarm menu.
    setValueOf(Set::ALARM_MUTE, 0);
    alarmStartupCount = 0;
    // Single shot, so that one long hold opens the menu once.
    alarmMenuTimer.setSingleShot(true);
    VASSERT(connect(&alarmMenuTimer, &QTimer::timeout, this,
                    &CorvanaTransportSteuernProcess::openAlarmMenu, Qt::DirectConnection));
    // Leads to the same handling as the release of another key: it ends the hold and disarms the
    // screenshot.
    const auto audioPauseKeyReleased = [this] { handleKeyRelease(Qt::Key_F4); };
    VASSERT(connect(&audioPauseKey, &KeyRepeatFilter::released, this, audioPauseKeyReleased,
                    Qt::DirectConnection));

    // 5. The mission recording.
    mission = std::make_unique<Mission>(nullptr, *alarmManager);

    // 6. Connections.
    if (global::ioManager) {
        VASSERT(connect(global::ioManager, &IoManager::command, this,
                        &CorvanaTransportSteuernProcess::socketServerEvent, Qt::DirectConnection));
    }
    VASSERT(connect(&menuSet, &MenuSet::activateBeatmungsModus, this,
                    &CorvanaTransportSteuernProcess::activateBeatmungsModus, Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::changeSkBelegung, view,
                    &CorvanaTransportSteuernView::setSkBelegung, Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::menuActivity, this,
                    &CorvanaTransportSteuernProcess::restartMenuTimer, Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::modusChange, this,
                    &CorvanaTransportSteuernProcess::setBeatmungsModus, Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::audioVideoChange, this,
                    &CorvanaTransportSteuernProcess::updateAudioVideo, Qt::DirectConnection));
    // checkNachtModus has two receivers, which run in the order they are connected: first the
    // brightness is set here, then the view's updateNachtModus runs.
    VASSERT(connect(&menuSet, &MenuSet::checkNachtModus, this,
                    &CorvanaTransportSteuernProcess::updateAudioVideo, Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::setAutoAlarmLimits, this,
                    &CorvanaTransportSteuernProcess::setAutoAlarmLimits, Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::startFunktionskontrolle, this,
                    &CorvanaTransportSteuernProcess::enterFunktionsKontrolle,
                    Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::funktionsKontrolleDone, this,
                    &CorvanaTransportSteuernProcess::enterStartMenu_afterFunktionskontrolleDone,
                    Qt::DirectConnection));
    VASSERT(connect(&menuSet, &MenuSet::checkNachtModus, view,
                    &CorvanaTransportSteuernView::updateNachtModus, Qt::DirectConnection));
    if (global::datenpool) {
        VASSERT(connect(global::datenpool, &DatenPool::languageChanged, this,
                        &CorvanaTransportSteuernProcess::updateLanguageFromRepository,
                        Qt::DirectConnection));
        // The backup handler hears the parameter changes and answers with signals to the view, the
        // menus and the encoder preview. The controller only joins them here and takes no part
        // afterwards.
        BackupModeHandler *backup = &global::datenpool->getBackupModeHandler();
        VASSERT(connect(global::datenpool->getEPSet(),
                        &EinstellParameterSet::einstellParameterChanged, backup,
                        &BackupModeHandler::backupParameterChanged, Qt::DirectConnection));
        VASSERT(connect(backup, &BackupModeHandler::updateModusDisplayUnit, view,
                        qOverload<>(&CorvanaTransportSteuernView::setDisplayUnitsToBeatmungsModus),
                        Qt::DirectConnection));
        VASSERT(connect(backup, &BackupModeHandler::updateModusMenu, &menuSet,
                        &MenuSet::highlightBackupMode, Qt::DirectConnection));
        VASSERT(connect(backup, &BackupModeHandler::stopPreview, &encoderPreview,
                        &EncoderPreview::stop, Qt::DirectConnection));
    }
    // These four parameters have an effect outside the data pool, so their handlers hang on the
    // parameter's own signal and run no matter which key or menu changed the value.
    if (IntegerEinstellParameter *p = parameter(Set::CO2_PUMP_ON))
        VASSERT(connect(p, &IntegerEinstellParameter::parameterChanged, this,
                        &CorvanaTransportSteuernProcess::handleCO2pump, Qt::DirectConnection));
    if (IntegerEinstellParameter *p = parameter(Set::GAS_TYPE))
        VASSERT(connect(p, &IntegerEinstellParameter::parameterChanged, this,
                        &CorvanaTransportSteuernProcess::handleGasType, Qt::DirectConnection));
    if (IntegerEinstellParameter *p = parameter(Set::ALARMLED_BRIGHTNESS))
        VASSERT(connect(p, &IntegerEinstellParameter::parameterChanged, this,
                        &CorvanaTransportSteuernProcess::handleAlarmLedBrightnessChanged,
                        Qt::DirectConnection));
    if (IntegerEinstellParameter *p = parameter(Set::AUDIO_VOLUME))
        VASSERT(connect(p, &IntegerEinstellParameter::parameterChanged, this,
                        &CorvanaTransportSteuernProcess::audioVolumeChanged, Qt::DirectConnection));

    // 7. Tickers.
    initAllTimer();
    funktionsKontrolleActive = false;
    xcCheckStarted = false;

    // 8. The screen as it starts.
    if (view) {
        view->setSkBelegung(View::SK_STARTMENU);
        view->displayAllEinstellParameterValues();
        view->setDisplayUnitsToBeatmungsModus();
    }
    // Goes through the setter so that the menu set learns the state as well. The start menu must
    // count as not shown here, because enterStartMenu asserts this for a power-on.
    setStartMenuState(StartMenuState::NotShown);

    // 9. Keys wait a moment after the start.
    keyLockCountDown.start(KEY_LOCK_MS);
    // The signal connected above reports later changes only, so the hint for the current gas type
    // is shown here once.
    handleGasType();

    // 10. Start menu, or standby when the platform did not ask for a power-on.
    const bool powerOn = global::ioManager && global::ioManager->isPowerOnRequested();
    // Comes after the set-up because it uses the tickers, the alarm manager and the mission made
    // above.
    enterStartMenu(powerOn ? STARTMENU_POWER_ON : STARTMENU_GOTO_STANDBY);

    // 11. With "--runtests" the translation test runs once over every language.
    if (options.translationTest)
        OnlineTestsRunner::run();
}

// The pool is not owned by the controller: it is asked to save if it still exists, and global_free
// deletes it.
CorvanaTransportSteuernProcess::~CorvanaTransportSteuernProcess()
{
    if (global::datenpool)
        global::datenpool->saveAll();
}

// Returning true swallows the event. Both key handlers return true on each of their paths, so the
// view itself gets no key presses or releases; other events pass through.
bool CorvanaTransportSteuernProcess::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // The audio-pause hold is timed, so its repeats would end the hold and toggle the pause
    // again; its release comes through the filter.
    if (key == Qt::Key_F4)
        return audioPauseKey.isPress(*keyEvent) ? keypressEvent(key) : true;
    // Another key: the audio-pause key was let go before it.
    audioPauseKey.letGo();
    if (event->type() == QEvent::KeyPress)
        return keypressEvent(key);
    return handleKeyRelease(key);
}

// --- Keys -------------------------------------------------------------------------------

bool CorvanaTransportSteuernProcess::keypressEvent(int key)
{
    // Presses are swallowed without effect after a failure, in standby and during the key lock
    // after the start. The hold timer is stopped before the standby test, so that a press in
    // standby also ends a hold that is still being timed.
    if (failed)
        return true;
    alarmMenuTimer.stop();
    if (standby)
        return true;
    if (!keyLockCountDown.expired())
        return true;

    // With a device failure the device keys are dead but the simulator's keys still work, so the
    // program can be left with Backspace. Without a failure both kinds wait until the first data
    // has been received.
    const bool deviceFailure = (alarmManager && alarmManager->isDeviceFailure())
        || (global::ioManager && global::ioManager->hasFailure());
    if (!deviceFailure) {
        if (!datenReduzieren || !datenReduzieren->isDataReceived())
            return true;
        // The three emergency keys and the confirm key N can complete or change a pending
        // emergency selection; another key breaks it off.
        if (key != Qt::Key_F11 && key != Qt::Key_F10 && key != Qt::Key_E && key != Qt::Key_N)
            stopNotfalltastenPressedTwiceTimer();
        handleDeviceKey(key);
    }
    handleSimulatorKey(key);
    return true;
}

// Handles a key in three passes: it drops keys that an open menu should have taken, stops the
// encoder preview for keys that lead elsewhere, and then acts on the key. Using a device key also
// stops the start-menu countdown at the end, except for N and for keys that are not device keys.
void CorvanaTransportSteuernProcess::handleDeviceKey(int key)
{
    const bool menuOpen = menuSet.isAnyMenuOpen();
    switch (key) {
    case Qt::Key_M:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_N:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (menuOpen) {
            VLOG_ERROR("dropping unexpected key!");
            return;
        }
        break;
    default:
        break;
    }
    // These keys open a menu, change the mode or begin an emergency selection, so a running
    // preview is stopped first. N is left out because it confirms the preview, and F2 stops it in
    // its own branch.
    switch (key) {
    case Qt::Key_E:
    case Qt::Key_M:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_F3:
    case Qt::Key_F10:
    case Qt::Key_F11:
        encoderPreview.stop();
        break;
    default:
        break;
    }

    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool))
        return;
    // The encoders are dead on the patient page and while a menu is open. The lambda below also
    // leaves out a parameter that is not adjustable at the moment.
    const bool encoders = startMenuState != StartMenuState::PatientPage && !menuOpen;
    const auto preview = [&](int id, bool up) {
        if (encoders && pool->isAdjustable(id, -1))
            encoderPreview.previewValue(id, up, false);
    };
    // Keys 3 and 4 are one encoder for two parameters: VT when the mode is volume controlled,
    // PINSP when it is not.
    const int volumeOrPressure = pool->isVolumeControlled(-1) ? Set::VT : Set::PINSP;
    bool stopCountDown = true;

    // In each pair of digits the higher one raises the value: key 1 calls preview(PEEP, false),
    // key 2 calls preview(PEEP, true).
    switch (key) {
    case Qt::Key_1:
    case Qt::Key_2:
        preview(Set::PEEP, key == Qt::Key_2);
        break;
    case Qt::Key_3:
    case Qt::Key_4:
        preview(volumeOrPressure, key == Qt::Key_4);
        break;
    case Qt::Key_5:
    case Qt::Key_6:
        preview(Set::PMAX, key == Qt::Key_6);
        break;
    case Qt::Key_7:
    case Qt::Key_8:
        preview(Set::FREQ, key == Qt::Key_8);
        break;
    // This encoder sets TI where FREQ is adjustable and PRAEOXY where it is not.
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Turning this encoder right (Down) raises the value.
        if (pool->isAdjustable(Set::FREQ, -1))
            preview(Set::TI, key == Qt::Key_Down);
        else
            preview(Set::PRAEOXY, key == Qt::Key_Down);
        break;
    case Qt::Key_F11:
    case Qt::Key_F10:
    case Qt::Key_E:
        handleNotfallSoftkey(key);
        break;
    // The key has three meanings: with a mode chosen it starts ventilation, on the patient page it
    // resumes the last settings, and during ventilation it opens the mode menu.
    case Qt::Key_M:
        if (startMenuState == StartMenuState::ModeChosen) {
            leaveStartMenu(false);
        } else if (startMenuState == StartMenuState::PatientPage) {
            resumeLastSettings();
        } else {
            // The preview begins before the menu opens, so that what the menu changes stays
            // pending until activateBeatmungsModus.
            pool->beginPreview();
            menuSet.openMenu(MenuSet::MENU_MODUS, 0);
        }
        break;
    // An open emergency window has the first claim on the confirm key; without one the key
    // confirms the encoder value. With a mode chosen in the start menu the alarm limits are
    // computed again, since VT or FREQ may just have changed.
    case Qt::Key_N:
        stopCountDown = false;
        if (notfalltastenPressedTwiceTicker && notfalltastenPressedTwiceTicker->isActive()) {
            handleNotfallSoftkey(key);
        } else if (startMenuState != StartMenuState::PatientPage) {
            encoderPreview.confirmValue();
            if (startMenuState == StartMenuState::ModeChosen)
                computeAutoAlarmLimits();
        }
        break;
    case Qt::Key_Tab:
        if (startMenuState == StartMenuState::ModeChosen) {
            menuSet.openMenu(MenuSet::MENU_ALARMGRENZEN, 0);
        } else if (startMenuState == StartMenuState::PatientPage) {
            menuSet.openMenu(MenuSet::MENU_NEUER_PATIENT, 0);
        } else {
            // The field is redrawn even when TRIGGER_INSP is not adjustable and no menu opens.
            if (pool->isAdjustable(Set::TRIGGER_INSP, -1))
                menuSet.openMenu(MenuSet::MENU_TRIGGER, 1);
            if (view)
                view->displayEinstellParameter(Set::TRIGGER_INSP);
        }
        break;
    case Qt::Key_Return:
        // One step back: leaves the ModeChosen state that setBeatmungsModus set and shows the
        // patient page with the mode menu again.
        if (startMenuState == StartMenuState::ModeChosen) {
            setStartMenuState(StartMenuState::PatientPage);
            if (view)
                view->hideEncoderFields();
            menuSet.reopenStartModusMenu();
            if (view)
                view->updateStatusLine(View::STATUSLINE_NONE);
        } else if (startMenuState == StartMenuState::PatientPage) {
            menuSet.openMenu(MenuSet::MENU_FUNKTIONSKONTROLLE, 0);
        } else if (pool->isAdjustable(Set::DELTA_P, -1)) {
            menuSet.openMenu(MenuSet::MENU_DELTAP, 1);
        } else if (pool->isAdjustable(Set::TRIGGER_WINDOW, -1)) {
            // Reached when DELTA_P is not adjustable. The line is looked up by its name, so this
            // code does not depend on its place in the menu; a missing menu or name gives -1,
            // which fails the assertion and opens nothing.
            AdvancedMenu *trigger = menuSet.getMenu(MenuSet::MENU_TRIGGER);
            const int item
                = trigger ? trigger->getItemNoByName(QStringLiteral("triggerWindow")) : -1;
            if (VASSERT(item >= 0))
                menuSet.openMenu(MenuSet::MENU_TRIGGER, item);
        }
        break;
    case Qt::Key_F2:
        // F4 arms the screenshot on its press and handleKeyRelease disarms it, so F2 takes a
        // picture in between only. Otherwise F2 opens the main menu or closes whatever menu is
        // open.
        if (screenshot && screenshot->armed && !screenshot->isRunning()) {
            screenshot->trigger();
            // The press of the audio-pause key that armed it toggled the pause.
            toggleAudioPause();
        } else if (startMenuState != StartMenuState::PatientPage) {
            encoderPreview.stop();
            if (menuOpen)
                menuSet.closeAllMenus();
            else
                menuSet.openMenu(MenuSet::MENU_MAIN, 0);
        }
        break;
    case Qt::Key_F3:
        // Nothing happens in the start menu, with gas type 1 or while the O2 menu is already open.
        // The 100 % oxygen ends before the menu opens, so that the menu starts from the restored
        // O2 value and not from 100.
        if (!isStartMenuShown() && pool->isAdjustable(Set::O2, -1) && valueOf(Set::GAS_TYPE) != 1
            && menuSet.getOpenMenuId() != MenuSet::MENU_O2) {
            stopSauerstoff100();
            if (menuSet.isAnyMenuOpen())
                menuSet.closeAllMenus();
            menuSet.openMenu(MenuSet::MENU_O2, 1);
        }
        break;
    case Qt::Key_F4:
        if (screenshot) {
            // Not armed while an earlier screenshot is still running. The simulator widget stays
            // hidden as long as the key is down.
            screenshot->armed = !screenshot->isRunning();
            if (screenshot->armed && view)
                view->hideSimWidget(true);
        }
        // The pause toggles on the press without waiting for the release. The two longer uses of
        // the key, the hold for the alarm menu and the screenshot with F2, toggle it a second
        // time, which takes the first one back.
        toggleAudioPause();
        if (!isStartMenuShown() && !menuSet.isAnyMenuOpen())
            alarmMenuTimer.start(ALARM_MENU_HOLD_MS);
        break;
    case Qt::Key_F5:
        // Works as a switch: a press while the ticker runs ends the 100 % oxygen early, otherwise
        // it starts it.
        if (!isStartMenuShown() && valueOf(Set::GAS_TYPE) != 1 && pool->isAdjustable(Set::O2, -1)) {
            if (menuSet.isAnyMenuOpen())
                menuSet.closeAllMenus();
            if (sauerstoff100Ticker && sauerstoff100Ticker->isActive())
                stopSauerstoff100();
            else
                startSauerstoff100();
        }
        break;
    default:
        // Not a device key: the keyboard keys of the simulator follow.
        stopCountDown = false;
        break;
    }
    if (stopCountDown)
        stopStartMenuCountDown();
}

// Follows handleDeviceKey for the same press when there is no device failure. The two methods act
// on different keys, so a press has one effect.
void CorvanaTransportSteuernProcess::handleSimulatorKey(int key)
{
    switch (key) {
    case Qt::Key_A:
        // Both commands are direct calls, so the standby is complete, with its tickers stopped and
        // its data saved, before the recovery begins.
        VLOG_INFO("simulating powerOff");
        socketServerEvent(IoManager::GOTO_STANDBY);
        VLOG_INFO("simulating powerON");
        socketServerEvent(IoManager::RECOVER_FROM_STANDBY_COMMAND);
        break;
    case Qt::Key_B:
        VLOG_INFO("simulating emergencyPowerOff");
        socketServerEvent(IoManager::EMERGENCY_GOTO_STANDBY_COMMAND);
        break;
    case Qt::Key_L:
        if (menuSet.isAnyMenuOpen())
            menuSet.closeAllMenus();
        menuSet.openMenu(MenuSet::MENU_SPRACHE, 0);
        break;
    case Qt::Key_Backspace:
        orderlyExit();
        break;
    default:
        break;
    }
}

// The order matters. The recording is closed and the tickers are stopped first, so that no tick
// runs into the shutdown. The stop command is sent before the link is stopped, and the log is
// closed after the steps that may still write to it.
void CorvanaTransportSteuernProcess::orderlyExit()
{
    if (mission)
        mission->stop();
    stopAllTimers();
    if (datenReduzieren)
        datenReduzieren->sendCommand(CMD_STOP, 0, 0, 0, 0);
    if (global::datenpool)
        global::datenpool->saveAll();
    if (datenReduzieren)
        datenReduzieren->stopXC(true);
    if (global::ioManager)
        global::ioManager->stopLogging();
    // Only asks the event loop to end: this method returns normally and the destructor saves once
    // more later.
    QCoreApplication::exit(0);
}

// The release of another key stops the hold timer too; the screenshot is disarmed by F4 alone.
bool CorvanaTransportSteuernProcess::handleKeyRelease(int key)
{
    alarmMenuTimer.stop();
    if (key == Qt::Key_F4 && screenshot && screenshot->armed) {
        screenshot->armed = false;
        if (view)
            view->hideSimWidget(false);
    }
    return true;
}

// Starts emergency ventilation in two steps. The first press of a group's key opens a short window
// and flashes its field; a second press of the same key, or N, within the window applies the
// group's presets and starts. A different emergency key in that time opens the window anew for its
// own group.
void CorvanaTransportSteuernProcess::handleNotfallSoftkey(int key)
{
    if (key == Qt::Key_N) {
        // N has no patient group of its own and stands for the last emergency key. handleDeviceKey
        // passes it on only while the window is open, so N without a window counts as a fatal
        // error.
        const bool windowOpen
            = notfalltastenPressedTwiceTicker && notfalltastenPressedTwiceTicker->isActive();
        if (lastEmergencyKey < 0 || !windowOpen) {
            VLOG(LOG_LEVEL_FATAL, "softkey %d not defined!", key);
            fatalError();
            return;
        }
        key = lastEmergencyKey;
    }
    int group = -1;
    if (key == Qt::Key_F11)
        group = IntegerEinstellParameter::KlKind;
    else if (key == Qt::Key_F10)
        group = IntegerEinstellParameter::Kind;
    else if (key == Qt::Key_E)
        group = IntegerEinstellParameter::Erw;
    if (group < 0) {
        VLOG(LOG_LEVEL_FATAL, "softkey %d not defined!", key);
        fatalError();
        return;
    }

    lastEmergencyKey = key;
    if (!isSoftkeyPressedTwice(key)) {
        // This call switches off the flashing of all three groups, so the chosen group's flashing
        // has to be switched on after it.
        startNotfalltastenPressedTwiceTimer(key);
        if (view)
            view->setNotfallFlashing(group, true, isStartMenuShown());
        return;
    }

    // The selection is confirmed. Patient group and NIV are written as pending values like the
    // presets below, and activateBeatmungsModus puts them in force together.
    setPendingOf(Set::PATIENT, group);
    setPendingOf(Set::NIV, 0);
    const bool bilevel = isOpModeSettingSet(OpModeSettings::EMERGENCY_KEY_BILEVEL);
    // applyBeatmungsModus sets Manometer_ON_OFF to 0, so the 1 for IPPV has to be written after
    // it.
    applyBeatmungsModus(bilevel ? Modus::BILEVEL : Modus::IPPV, true, group);
    if (!bilevel)
        setPendingOf(Set::Manometer_ON_OFF, 1);
    stopNotfalltastenPressedTwiceTimer();
    if (menuSet.isAnyMenuOpen())
        menuSet.closeAllMenus();
    activateBeatmungsModus();
}

// pendingEmergencyKey keeps its value after the window has closed, so the ticker has to be asked
// as well.
bool CorvanaTransportSteuernProcess::isSoftkeyPressedTwice(int key) const
{
    return notfalltastenPressedTwiceTicker && notfalltastenPressedTwiceTicker->isActive()
        && key == pendingEmergencyKey;
}

void CorvanaTransportSteuernProcess::startNotfalltastenPressedTwiceTimer(int key)
{
    if (!VASSERT(notfalltastenPressedTwiceTicker != 0))
        return;
    if (view) {
        for (int group = 0; group < 3; ++group)
            view->setNotfallFlashing(group, false, isStartMenuShown());
    }
    if (menuSet.isAnyMenuOpen()) {
        // Read before closing, because afterwards there is no open menu to ask about. When one of
        // the five menus below is closed in the start menu, the start menu's soft keys are put
        // back.
        const int closed = menuSet.getOpenMenuId();
        menuSet.closeAllMenus();
        if (isStartMenuShown() && view
            && (closed == MenuSet::MENU_MODUS || closed == MenuSet::MENU_NEUER_PATIENT
                || closed == MenuSet::MENU_FUNKTIONSKONTROLLE
                || closed == MenuSet::MENU_FK_ZUSAMMENFASSUNG
                || closed == MenuSet::MENU_FILTERCHANGE))
            view->setSkBelegung(View::SK_STARTMENU);
    }
    // A redraw still due from the preview's stop would hide the confirm field again.
    if (encoderPreview.isUpdatePending())
        encoderPreview.update();
    if (view)
        view->showEncoderBestaetigung(true, true);
    notfalltastenPressedTwiceTicker->start();
    pendingEmergencyKey = key;
}

void CorvanaTransportSteuernProcess::startSauerstoff100()
{
    if (valueOf(Set::GAS_TYPE) == 1)
        return;
    // A second start would save 100 as the value to return to, and the real O2 setting would be
    // lost.
    if (!VASSERT(!sauerstoff100Ticker->isActive()))
        return;
    sauerstoff100Ticker->start();
    savedO2 = valueOf(Set::O2);
    setValueOf(Set::O2, 100);
    if (view)
        view->showSauerstoff100(true);
}

// --- Tickers ----------------------------------------------------------------------------

void CorvanaTransportSteuernProcess::initAllTimer()
{
    // The tickers all report to the one slot timer(), which tells them apart by the id given here.
    const auto make = [this](int interval, TickerId id) {
        Ticker *ticker = new Ticker(this, interval, unsigned(id));
        if (!VASSERT(ticker != 0))
            return ticker;
        // 25-ms curves and 100-ms alarm cycles need the timer's full precision.
        ticker->setTimerType(Qt::PreciseTimer);
        VASSERT(connect(ticker, &Ticker::timeout, this, &CorvanaTransportSteuernProcess::timer,
                        Qt::DirectConnection));
        return ticker;
    };
    curveTicker = make(CURVE_INTERVAL_MS, CURVE_TICKER);
    alarmMuteTicker = make(ALARM_MUTE_INTERVAL_MS, ALARM_MUTE_TICKER);
    alarmSoundTicker = make(ALARM_SOUND_INTERVAL_MS, ALARM_SOUND_TICKER);
    alarmManagerTicker = make(ALARM_MANAGER_INTERVAL_MS, ALARM_MANAGER_TICKER);
    notfalltastenPressedTwiceTicker = make(NOTFALLTASTEN_INTERVAL_MS, NOTFALLTASTEN_TICKER);
    modusAnzeigeTicker = make(MODUS_ANZEIGE_INTERVAL_MS, MODUS_ANZEIGE_TICKER);
    sauerstoff100Ticker = make(SAUERSTOFF100_INTERVAL_MS, SAUERSTOFF100_TICKER);
    menuTicker = make(MENU_INTERVAL_MS, MENU_TICKER);
}

// A ticker added later needs its case here, since enterFailedState finds the tickers through this
// method and skips an id that gives null.
Ticker *CorvanaTransportSteuernProcess::getTicker(int id) const
{
    switch (id) {
    case CURVE_TICKER:
        return curveTicker;
    case ALARM_SOUND_TICKER:
        return alarmSoundTicker;
    case ALARM_MANAGER_TICKER:
        return alarmManagerTicker;
    case ALARM_MUTE_TICKER:
        return alarmMuteTicker;
    case MODUS_ANZEIGE_TICKER:
        return modusAnzeigeTicker;
    case SAUERSTOFF100_TICKER:
        return sauerstoff100Ticker;
    case MENU_TICKER:
        return menuTicker;
    case NOTFALLTASTEN_TICKER:
        return notfalltastenPressedTwiceTicker;
    default:
        return nullptr;
    }
}

// Leaves out the 100 % oxygen ticker, which has to be ended by stopSauerstoff100 so that the O2
// value is put back with it.
void CorvanaTransportSteuernProcess::stopAllTimers()
{
    for (Ticker *ticker : {alarmMuteTicker, alarmSoundTicker, curveTicker, modusAnzeigeTicker,
                           menuTicker, alarmManagerTicker}) {
        if (ticker)
            ticker->stop();
    }
    // The emergency window needs more than a stopped ticker: its flashing and the confirm field
    // have to go too.
    stopNotfalltastenPressedTwiceTimer();
}

void CorvanaTransportSteuernProcess::timer(int id)
{
    if (failed)
        return;
    // Tested before each tick, so the first ticker that fires after a platform failure shuts the
    // controller down, whichever one it is.
    if (global::ioManager && global::ioManager->hasFailure()) {
        enterFailedState();
        return;
    }

    switch (id) {
    case CURVE_TICKER:
        curveTick();
        break;
    case NOTFALLTASTEN_TICKER:
        stopNotfalltastenPressedTwiceTimer();
        break;
    case ALARM_SOUND_TICKER: {
        // The audio pause silences priorities 1 to 3; priority 4 sounds through it.
        const int priority = view ? view->getAlarmViewManager()->getActiveAlarmPrio() : 0;
        if (valueOf(Set::ALARM_MUTE) != 0 && priority != 4)
            break;
        if (VASSERT(global::ioManager))
            global::ioManager->playAlarmSound(priority);
        break;
    }
    case ALARM_MANAGER_TICKER:
        alarmTick();
        break;
    case ALARM_MUTE_TICKER:
        stopAudioPause(false);
        break;
    case MODUS_ANZEIGE_TICKER:
        // Stopped on its first timeout, which makes the ticker a one-time delay.
        modusAnzeigeTicker->stop();
        if (view)
            view->showModusAnzeige(false);
        break;
    case SAUERSTOFF100_TICKER:
        stopSauerstoff100();
        break;
    case MENU_TICKER:
        menuTicker->stop();
        // The function-check summary and the start menu wait for the user.
        if (menuSet.isAnyMenuOpen() && menuSet.getOpenMenuId() != MenuSet::MENU_FK_ZUSAMMENFASSUNG
            && !isStartMenuShown())
            menuSet.closeAllMenus();
        break;
    default:
        VLOG(LOG_LEVEL_FATAL, "UNKNOWN Timer event received...");
        fatalError();
        break;
    }
}

// Closes the recording and saves the data first, then ends the log and reports the failure to the
// platform. It is called from timer() alone, and the flag set at the end keeps it from running
// twice.
void CorvanaTransportSteuernProcess::enterFailedState()
{
    VLOG(LOG_LEVEL_FATAL, "global error detected, sending 'devicefailure' to the socket-server");
    fatalError();
    if (mission)
        mission->stop();
    if (global::datenpool)
        global::datenpool->saveAll();
    if (global::ioManager) {
        global::ioManager->stopLogging();
        global::ioManager->sendDeviceFailure();
    }
    // Goes by id instead of using stopAllTimers, so the 100 % oxygen ticker stops here as well,
    // without its O2 value being put back.
    for (int id = 1; id <= TICKER_COUNT; ++id) {
        if (Ticker *ticker = getTicker(id))
            ticker->stop();
    }
    // From now on timer() and keypressEvent return at once.
    failed = true;
}

void CorvanaTransportSteuernProcess::curveTick()
{
    if (!VASSERT(datenReduzieren) || !VASSERT(view))
        return;
    // Comes first because the function check, the measured values and the curves further down work
    // with the data it fetches.
    datenReduzieren->fetchNewData();

    if (funktionsKontrolleActive)
        monitorFunktionsKontrolle();

    // The counter runs over two seconds. The block below is entered halfway and at the end, so
    // once a second; the filter wear inside it is counted at the end only, where the counter goes
    // back to 0.
    ++curveTickCounter;
    if (curveTickCounter == TICKS_PER_SECOND || curveTickCounter >= TICKS_PER_TWO_SECONDS) {
        if (curveTickCounter >= TICKS_PER_TWO_SECONDS) {
            curveTickCounter = 0;
            // The filter wears only during ventilation with less than 100 % oxygen. Every two
            // seconds HygFilter_s then grows by HygFilterWear.
            if (isOpModeSettingSet(OpModeSettings::HYGIENE_FILTER) && valueOf(Set::O2) < 100
                && isVentilating(datenReduzieren->getPhase()))
                setValueOf(Set::HygFilter_s,
                           valueOf(Set::HygFilter_s) + valueOf(Set::HygFilterWear));
        }

        if (VASSERT(global::ioManager)) {
            const kavix_battery_info battery = global::ioManager->getBatteryInfo();
            view->updateAkkuAnzeige(battery);
            if (alarmManager) {
                if (battery.present != 0) {
                    const quint32 flags = battery.statusFlags;
                    alarmManager->setFlagAkkuLow((flags & kavix_battery_info::STATUS_LOW) != 0);
                    alarmManager->setFlagAkkuDischarging(
                        (flags & kavix_battery_info::STATUS_DISCHARGING) != 0);
                    alarmManager->setFlagNoAkku(false);
                    alarmManager->setFlagNoAkkuCharging(
                        (flags & kavix_battery_info::STATUS_NOT_CHARGING) != 0);
                } else {
                    // Without a battery its status flags say nothing, so they are cleared; left as
                    // they were, an earlier low or discharging report would stay.
                    alarmManager->setFlagAkkuLow(false);
                    alarmManager->setFlagAkkuDischarging(false);
                    alarmManager->setFlagNoAkku(true);
                    alarmManager->setFlagNoAkkuCharging(false);
                }
            }
        }

        refreshMeasuredValues();

        // The function-check summary keeps its status line.
        if (!funktionsKontrolleActive && !isStartMenuShown()
            && menuSet.getOpenMenuId() != MenuSet::MENU_FK_ZUSAMMENFASSUNG)
            view->updateStatusLine(View::STATUSLINE_TIME);
    }

    if (global::datenpool)
        global::datenpool->updateXcModulData();

    if (!isStartMenuShown()) {
        view->drawCurveValues();
        return;
    }

    if (startMenuCountDown.isRunning()) {
        // Milliseconds become whole seconds: with 19600 ms left the view gets 20.
        view->displayStartMenuTimeout(roundToInt(float(startMenuCountDown.remaining()) / 1000.0f));
        if (startMenuCountDown.expired()) {
            resumeLastSettings();
            // leaveStartMenu has normally ended the countdown already. When resumeLastSettings
            // returned early, this keeps the next tick from trying again.
            startMenuCountDown.invalidate();
            stopNotfalltastenPressedTwiceTimer();
        }
    }
}

void CorvanaTransportSteuernProcess::monitorFunktionsKontrolle()
{
    const quint8 phase = datenReduzieren->getPhase();
    // The XC is also stopped before it begins its check, so xcCheckStarted records that the check
    // phase has been seen. The end condition below needs both to tell "not yet begun" from "done".
    if (!xcCheckStarted) {
        if (phase == PHASE_FUNCTION_CHECK) {
            xcCheckStarted = true;
            halfBreathCount = 0;
            halfBreathToggle = 0;
            flowTestPassed = false;
        }
    } else if (datenReduzieren->getBreathHalf() != halfBreathToggle) {
        // A changed value marks a new half breath. The last one seen starts at 0, so the first
        // count comes when the value leaves 0.
        halfBreathToggle = datenReduzieren->getBreathHalf();
        ++halfBreathCount;
        // The volumes are compared at this one half breath and not again. The sign of the
        // deviation is dropped, so too much fails like too little. flowTestPassed stays false if
        // the check ends earlier.
        if (halfBreathCount == LEAK_TEST_HALF_BREATH) {
            const int vti = datenReduzieren->getVti();
            const int vte = datenReduzieren->getVte();
            const int percent = std::abs(leakPercentOf(vti, vte));
            if (percent > MAX_LEAK_PERCENT)
                postError(ERROR_VTI_VTE_MISMATCH);
            else
                flowTestPassed = true;
            VLOG_INFO("phase %d: Vti %d Vte %d PercentVti %d%% passed %d", halfBreathCount, vti,
                      vte, percent, int(flowTestPassed));
        }
    }

    if (!VASSERT(buttonTest))
        return;
    if (!buttonTest->isAllPressed() && !buttonTest->isFinished())
        return;
    // The keys are done: first the filter, then the end once the XC is done too.
    if (!filterCheckDone) {
        // Set before the menu opens, so that the filter question comes up once. The check itself
        // can end on a later tick at the earliest, when no menu is open any more.
        filterCheckDone = true;
        if (filterDue())
            menuSet.openMenu(MenuSet::MENU_FILTERCHANGE, 0);
    } else if (!menuSet.isAnyMenuOpen()
               && (buttonTest->isFinished() || (xcCheckStarted && phase == PHASE_STOPPED))) {
        // When the key test is finished while the XC is still busy, the first argument is false,
        // and leaveFunktionsKontrolle then tells the XC to stop.
        leaveFunktionsKontrolle(phase == PHASE_STOPPED, false);
    }
}

// Evaluates the alarms, then brings the result to LED, sound and screen. The shown alarm and the
// limit lines are updated separately, each when its own change flag says so.
void CorvanaTransportSteuernProcess::alarmTick()
{
    if (!VASSERT(alarmManager != 0))
        return;
    alarmManager->updateAlarms();

    // With a failed device the countdown must not run out, because that would start ventilation by
    // itself.
    if (alarmManager->isDeviceFailure() && startMenuCountDown.isRunning())
        stopStartMenuCountDown();

    // For the first cycles after a start the alarms are evaluated but neither shown nor sounded;
    // the start sound and the volume setting have their turn in this time. A recovery from standby
    // sets the counter back to 0.
    if (alarmStartupCount < STARTUP_TICKS) {
        ++alarmStartupCount;
        if (global::ioManager) {
            if (alarmStartupCount == STARTUP_SOUND_TICK)
                global::ioManager->playSound(STARTUP_SOUND);
            else if (alarmStartupCount == STARTUP_VOLUME_TICK)
                global::ioManager->setVolume(valueOf(Set::AUDIO_VOLUME));
        }
        return;
    }

    AlarmList *list = alarmManager->getAlarmList();
    AlarmViewManager *viewManager = view ? view->getAlarmViewManager() : nullptr;
    if (!VASSERT(list) || !VASSERT(viewManager))
        return;

    if (list->takeShownAlarmChanged()) {
        viewManager->setActiveAlarm(list->getActiveAlarm());
        const int priority = viewManager->getActiveAlarmPrio();
        // setActiveAlarm has kept the earlier priority. A new alarm of the same priority therefore
        // leaves LED and sound as they are and updates the display alone.
        const bool changed = priority != viewManager->getPreviousPriority();
        if (changed)
            viewManager->setPreviousPriority(priority);

        if (!viewManager->isAnyAlarmActive()) {
            global::ioManager->setAlarmLed(false);
            alarmSoundTicker->stop();
        } else if (changed) {
            // Both go off first, so that a fall from priority 3 to 1 does not leave the LED lit:
            // only 3 and 4 switch it on again, and only with an LED brightness above 0.
            alarmSoundTicker->stop();
            global::ioManager->setAlarmLed(false);
            int interval = 0;
            switch (priority) {
            case 1:
                interval = LOW_SOUND_INTERVAL_MS;
                break;
            case 2:
                interval = MEDIUM_SOUND_INTERVAL_MS;
                break;
            case 3:
            case 4:
                if (valueOf(Set::ALARMLED_BRIGHTNESS) > 0)
                    global::ioManager->setAlarmLed(true);
                interval = HIGH_SOUND_INTERVAL_MS;
                break;
            default:
                VLOG(LOG_LEVEL_FATAL, "getActiveAlarmPrio() returned invalid priority.");
                fatalError();
                break;
            }
            // An invalid priority leaves the interval at 0 and no sound is started. Otherwise the
            // first sound comes at once, not after the first interval, and priority 4 ignores the
            // audio pause.
            if (interval > 0) {
                alarmSoundTicker->start(interval);
                if (valueOf(Set::ALARM_MUTE) == 0 || priority == 4)
                    global::ioManager->playAlarmSound(priority);
            }
        }
        view->updateAlarmDisplay(changed);
    }

    // A flag of its own, because a limit alarm can begin or end behind the shown alarm without
    // changing it.
    if (alarmManager->takeAlarmChanged())
        markAlarmLimitLines(list->getActiveLimitAlarms());
}

// Colours the menu line of each limit whose alarm is in the map. Values and names stand in two
// menus with the same line order, so name line i takes the colour of value line i. A line without
// a parameter is skipped; a line whose parameter has no alarm gets colour 0, which takes back an
// earlier mark.
void CorvanaTransportSteuernProcess::markAlarmLimitLines(const QMap<int, IAlarm_Basic *> &alarms)
{
    AdvancedMenu *limits = menuSet.getMenu(MenuSet::MENU_ALARMGRENZEN_RIGHT);
    AdvancedMenu *names = menuSet.getMenu(MenuSet::MENU_ALARMGRENZEN);
    if (!limits || !names)
        return;
    for (std::size_t i = 0; i < limits->getItemCount(); ++i) {
        AtomCustomMenuItem *line = limits->getItem(i);
        if (!line || line->getParameterID() < 0)
            continue;
        int colour = LIMIT_COLOUR_NONE;
        const auto alarm = alarms.constFind(line->getParameterID());
        if (alarm != alarms.constEnd()) {
            switch ((*alarm)->getPriority()) {
            case Alarm::PRIO_MEDIUM:
                colour = LIMIT_COLOUR_MEDIUM;
                break;
            case Alarm::PRIO_LOW:
                colour = LIMIT_COLOUR_LOW;
                break;
            default:
                colour = LIMIT_COLOUR_HIGH;
                break;
            }
        }
        line->setBackgroundOverride(colour);
        limits->updateItem(i);
        if (i < names->getItemCount()) {
            names->getItem(i)->setBackgroundOverride(colour);
            names->updateItem(i);
        }
    }
}

// --- Measured values, mode display, audio pause, 100 % oxygen, emergency window -------

void CorvanaTransportSteuernProcess::triggerModusAnzeige()
{
    // Stays on the screen until the ticker started below times out.
    if (view)
        view->showModusAnzeige(true);
    if (VASSERT(modusAnzeigeTicker != 0))
        modusAnzeigeTicker->start();
}

void CorvanaTransportSteuernProcess::refreshMeasuredValues()
{
    if (!view)
        return;
    for (unsigned id : MEASURED_VALUE_FIELDS)
        view->displayUnitValue(id);
}

// The parameter ALARM_MUTE is the pause itself, which the sound code reads; the LED shows it and
// the ticker limits its time.
void CorvanaTransportSteuernProcess::startAudioPause()
{
    setValueOf(Set::ALARM_MUTE, 1);
    if (global::ioManager)
        global::ioManager->setMuteLed(true);
    if (alarmMuteTicker)
        alarmMuteTicker->start();
}

void CorvanaTransportSteuernProcess::stopAudioPause(bool toStandby)
{
    // On the way to standby with a Bluetooth adapter, the adapter is sent to standby and the pause
    // is left as it is. Without an adapter the pause ends in the normal way.
    if (toStandby && global::ioManager && global::ioManager->getBluetoothAdapter()) {
        global::ioManager->getBluetoothAdapter()->setStandby(true);
        return;
    }
    // Without volume the pause cannot end: an alarm would otherwise be silent unnoticed.
    if (valueOf(Set::AUDIO_VOLUME) <= 0)
        return;
    setValueOf(Set::ALARM_MUTE, 0);
    if (alarmMuteTicker)
        alarmMuteTicker->stop();
    if (global::ioManager)
        global::ioManager->setMuteLed(false);
}

void CorvanaTransportSteuernProcess::toggleAudioPause()
{
    if (valueOf(Set::ALARM_MUTE) == 0)
        startAudioPause();
    else
        stopAudioPause(false);
}

// A volume of 0 is treated as an audio pause, so the mute LED also lights when the sound is turned
// down completely.
void CorvanaTransportSteuernProcess::audioVolumeChanged(int, int value)
{
    if (value > 0)
        stopAudioPause(false);
    else
        startAudioPause();
}

void CorvanaTransportSteuernProcess::handleAlarmLedBrightnessChanged(int, int value)
{
    if (!global::ioManager)
        return;
    // Brightness 0 puts the LED out even during a high alarm. Turned up again, it lights for
    // priorities 3 and 4 only, as in alarmTick.
    if (value == 0) {
        global::ioManager->setAlarmLed(false);
        return;
    }
    const int priority = view ? view->getAlarmViewManager()->getActiveAlarmPrio() : 0;
    if (priority == 3 || priority == 4)
        global::ioManager->setAlarmLed(true);
}

void CorvanaTransportSteuernProcess::stopSauerstoff100()
{
    // Callers need not ask first whether the 100 % oxygen is on. Without this test an old savedO2
    // would be written over the current setting.
    if (!sauerstoff100Ticker || !sauerstoff100Ticker->isActive())
        return;
    setValueOf(Set::O2, savedO2);
    sauerstoff100Ticker->stop();
    if (view)
        view->showSauerstoff100(false);
    // The oxygen hint was shown over the gas-type hint, which now has to be drawn again.
    handleGasType();
}

void CorvanaTransportSteuernProcess::stopNotfalltastenPressedTwiceTimer()
{
    if (!VASSERT(notfalltastenPressedTwiceTicker != 0))
        return;
    // Called for many keys and for menu activity; without an open window the view is left alone.
    if (!notfalltastenPressedTwiceTicker->isActive())
        return;
    notfalltastenPressedTwiceTicker->stop();
    if (view) {
        // The start menu keeps its emergency fields.
        for (int group = 0; group < 3; ++group)
            view->setNotfallFlashing(group, false, isStartMenuShown());
        view->showEncoderBestaetigung(false, false);
    }
}

void CorvanaTransportSteuernProcess::openAlarmMenu()
{
    // The timer is started with neither a menu nor the start menu on the screen, but one of them
    // may have come up during the hold.
    if (isStartMenuShown() || menuSet.isAnyMenuOpen()) {
        VLOG_ERROR("no open menu expected");
        return;
    }
    // On the left half: line 1 of the right half has no value.
    menuSet.openMenuOnLeftLine(MenuSet::MENU_ALARMGRENZEN, 1);
    // The key press that began the hold toggled the audio pause.
    toggleAudioPause();
}

void CorvanaTransportSteuernProcess::restartMenuTimer()
{
    if (!VASSERT(menuTicker != 0))
        return;
    // Each menu activity gives the menu the full time again before it is closed, and ends a
    // pending emergency selection.
    menuTicker->start();
    stopNotfalltastenPressedTwiceTimer();
}

// --- Start menu -------------------------------------------------------------------------

void CorvanaTransportSteuernProcess::enterStartMenu(START_MENU_TYPE enterType)
{
    VASSERT(!funktionsKontrolleActive || enterType == STARTMENU_AFTER_FUNKTIONSKONTROLLE);

    // Serves every entry in three stages: a standby first stops what is running, then the start
    // menu is drawn, then a standby saves and returns while a start brings up log, tickers and XC.
    // After a function check the menu is drawn and the countdown started, without the work of a
    // start.
    const bool toStandby
        = enterType == STARTMENU_GOTO_STANDBY || enterType == STARTMENU_EMERGENCY_STANDBY;
    const bool starting
        = enterType == STARTMENU_POWER_ON || enterType == STARTMENU_RECOVER_FROM_STANDBY;
    // Normally the standby before a recovery has already drawn the start menu, so the recovery
    // skips it. An emergency stop sets the flag without entering standby; then the recovery draws
    // the menu, and the other entries leave it alone.
    const bool showStartMenu = enterType == STARTMENU_RECOVER_FROM_STANDBY
        ? emergencyPowerOffRestart
        : !emergencyPowerOffRestart;

    if (enterType == STARTMENU_POWER_ON && isStartMenuShown())
        logging::assertionFailed(Q_FUNC_INFO, __LINE__, "!startMenuActive");
    if (enterType < STARTMENU_POWER_ON || enterType > STARTMENU_AFTER_FUNKTIONSKONTROLLE) {
        VLOG(LOG_LEVEL_FATAL, "unknown enter of startmenu");
        fatalError();
        return;
    }
    if (!VASSERT(global::ioManager) || !VASSERT(global::datenpool) || !VASSERT(view)
        || !VASSERT(datenReduzieren))
        return;
    IoManager *io = global::ioManager;

    global::datenpool->getBackupModeHandler().setActive(false);
    // Begins the start-up phase of alarmTick again, so the start sound also plays after a standby.
    if (enterType == STARTMENU_RECOVER_FROM_STANDBY)
        alarmStartupCount = 0;

    if (toStandby) {
        stopAudioPause(true);
        io->setDeviceActive(false);
        io->setAlarmLed(false);
        if (mission)
            mission->stop();
        datenReduzieren->stopXC(true);
        encoderPreview.stop();
    }

    if (showStartMenu) {
        view->updateStatusLine(View::STATUSLINE_NONE);
        // Puts the O2 setting back before the data is saved further down; otherwise 100 would be
        // stored as the user's value.
        stopSauerstoff100();
        startMenuCountDown.invalidate();
        setStartMenuState(StartMenuState::PatientPage);
        view->showModusAnzeige(false);
        menuSet.closeAllMenus();
        // Has to follow closeAllMenus, which may bring back the soft keys of ventilation.
        view->setSkBelegung(View::SK_STARTMENU);
        view->hideEncoderFields();
        view->showMessfelder(false);
    }

    if (toStandby) {
        stopAllTimers();
        // The preview ends before saving, so that no change is still pending when the data is
        // stored.
        global::datenpool->endPreview(false);
        global::datenpool->saveAll();
        view->displayStartMenuTimeout(20);
        datenReduzieren->stopXC(false);
        if (VASSERT(alarmManager))
            alarmManager->reset();
        // Holds its own pointer to the shown alarm and its own priority, so it is reset along with
        // the alarm manager and before the display is redrawn.
        view->getAlarmViewManager()->reset();
        view->updateAlarmDisplay(true);
        io->stopLogging();
        if (simulationFlag())
            io->powerOff();
        else
            io->enterStandby();
        return;
    }

    if (starting) {
        // The log opens before the start entry is posted, so that the entry can be written to it.
        io->startLogging();
        postError(enterType == STARTMENU_RECOVER_FROM_STANDBY ? ERROR_WARM_START
                                                              : ERROR_COLD_START);
        updateAudioVideo();
        if (mission) {
            mission->getDataSender().reset();
            mission->getFileManager().checkDiskSpaceAtStart();
        }
        view->clearCurves();
        alarmManagerTicker->start();
        curveTicker->start();
        if (BluetoothAdapter *bluetooth = io->getBluetoothAdapter())
            bluetooth->setStandby(false);
        // A link that an emergency standby kept stopped is dropped: it starts afresh.
        if (enterType == STARTMENU_RECOVER_FROM_STANDBY)
            datenReduzieren->stopXC(false);
        datenReduzieren->startXC();
        // The pump needs both the setting and the module. It is set explicitly in either case,
        // because handleCO2pump runs only when the setting changes.
        if (valueOf(Set::CO2_PUMP_ON) != 0 && valueOf(Set::CO2Module) != 0)
            datenReduzieren->startCO2Pump();
        else
            datenReduzieren->stopCO2Pump();
        const OverallVersion version = datenReduzieren->getOverallVersion();
        if (!version.approved && global::datenpool->showStartNotices)
            view->showNotForPatientUse();
        // A volume that was 0 before the start brings no change signal, so the pause that
        // audioVolumeChanged would begin is started here.
        if (valueOf(Set::AUDIO_VOLUME) == 0)
            startAudioPause();
        if (simulationFlag() && global::datenpool->showStartNotices)
            view->showSimulationMode(true);
    }

    io->setDeviceActive(true);
    // Only a start resumes after an emergency standby: a function check ending in between
    // leaves the restart to the recovery.
    if (starting && emergencyPowerOffRestart)
        VLOG_INFO("re-starting with last patient after emergency-poweroff");
    // Runs out in curveTick, which then resumes the last settings without a key press.
    startMenuCountDown.start(START_MENU_COUNTDOWN_MS);
    if (starting)
        emergencyPowerOffRestart = false;
}

// The menu set keeps the state as two flags of its own, so startMenuState must be changed through
// this method. PatientPage gives shown without mode chosen, ModeChosen gives both, NotShown
// neither.
void CorvanaTransportSteuernProcess::setStartMenuState(StartMenuState state)
{
    startMenuState = state;
    menuSet.setStartMenuShown(state != StartMenuState::NotShown);
    menuSet.setStartMenuModeChosen(state == StartMenuState::ModeChosen);
}

// Goes from the start menu to ventilation. The argument is true when the last settings are
// resumed, and the mission recording then continues; a newly chosen mode starts a new one.
void CorvanaTransportSteuernProcess::leaveStartMenu(bool continueLastMission)
{
    if (!isStartMenuShown()) {
        logging::assertionFailed(Q_FUNC_INFO, __LINE__, "startMenuActive");
        return;
    }
    // Ventilation begins with an audio pause, so alarms up to priority 3 are silent at first.
    startAudioPause();

    setStartMenuState(StartMenuState::NotShown);
    stopStartMenuCountDown();
    // With no menu open this brings the soft keys of ventilation.
    menuSet.closeAllMenus();
    if (view) {
        view->showMessfelder(true);
        view->setDisplayUnitsToBeatmungsModus();
    }

    if (VASSERT(datenReduzieren))
        datenReduzieren->sendCommand(CMD_START_VENTILATION, 0, 0, 0, 0);

    // A recording still running closes with the time its clock counted; restarted first,
    // the clock would move its last entries back in time.
    if (mission)
        mission->stop();
    if (global::ioManager)
        global::ioManager->startClock();
    if (mission)
        mission->start(continueLastMission);
}

void CorvanaTransportSteuernProcess::resumeLastSettings()
{
    if (!VASSERT(global::datenpool) || !VASSERT(global::datenpool->getEPSet()))
        return;
    for (IntegerEinstellParameter *p : global::datenpool->getEPSet()->getEinstellParameter()) {
        if (p && p->hasDefaultValues())
            p->setValue(p->lastSavedValue());
    }
    // The mode is written after the other parameters and without asking for default values. The
    // display units set next depend on it.
    if (IntegerEinstellParameter *mode = parameter(Set::B_MODE))
        mode->setValue(mode->lastSavedValue());
    if (view)
        view->setDisplayUnitsToBeatmungsModus();
    if (isStartMenuShown())
        leaveStartMenu(true);
    // leaveStartMenu has started a pause if it ran; this call covers a resume outside the start
    // menu.
    startAudioPause();
}

void CorvanaTransportSteuernProcess::stopStartMenuCountDown()
{
    if (!startMenuCountDown.isRunning())
        return;
    // curveTick draws the time only while the countdown is running, so the view has to be told
    // here that it has ended.
    startMenuCountDown.invalidate();
    if (view)
        view->displayStartMenuTimeout(-1);
}

// --- Ventilation modes ------------------------------------------------------------------

int CorvanaTransportSteuernProcess::patientGroupForHeight(int bodyHeight)
{
    // The lower bounds belong to the higher group: a height of exactly CHILD_MIN_HEIGHT counts as
    // a child, one of exactly ADULT_MIN_HEIGHT as an adult.
    if (bodyHeight < CHILD_MIN_HEIGHT)
        return IntegerEinstellParameter::KlKind;
    if (bodyHeight < ADULT_MIN_HEIGHT)
        return IntegerEinstellParameter::Kind;
    return IntegerEinstellParameter::Erw;
}

// Prepares a mode as pending values without starting it. In the start menu the presets of the
// patient group are used, during ventilation the present values are adapted to the new mode. A
// pending PATIENT of PATIENT_TYPE_COUNT means a patient given by body height, whose group is
// worked out first.
void CorvanaTransportSteuernProcess::setBeatmungsModus(int mode)
{
    int group = pendingOf(Set::PATIENT);
    const bool byHeight = group == IntegerEinstellParameter::PATIENT_TYPE_COUNT;
    if (byHeight)
        group = patientGroupForHeight(pendingOf(Set::BodyHeight));

    if (isStartMenuShown()) {
        applyBeatmungsModus(mode, true, group);
        if (byHeight) {
            // Taken from the presets just applied and before FREQ is overwritten, so that the new
            // TI keeps their ratio at the proposed frequency. The alarm limits come last because
            // they depend on the new FREQ and VT.
            const float ratio = calculateIeRatio(pendingOf(Set::TI), pendingOf(Set::FREQ), true);
            const AutoVtF proposal
                = AutoVtF::getAutoVtF(pendingOf(Set::BodyHeight), pendingOf(Set::GenderMF) != 0);
            const unsigned ti = calculateNewTi(unsigned(proposal.freq), ratio);
            setPendingOf(Set::FREQ, proposal.freq);
            setPendingOf(Set::TI, int(ti));
            setPendingOf(Set::VT, proposal.vt);
            computeAutoAlarmLimits();
        }
        if (view)
            view->showMessfelder(false);
        setStartMenuState(StartMenuState::ModeChosen);
    } else {
        applyBeatmungsModus(mode, false, group);
    }

    if (isStartMenuShown() && view)
        view->setDisplayUnitsToBeatmungsModus();
}

// Writes a mode and its parameters as pending values. Presets serve the start menu and the
// emergency keys; otherwise each value is adapted from the old mode to the new one. PINSP is
// corrected after that, since either way may have changed it.
void CorvanaTransportSteuernProcess::applyBeatmungsModus(int mode, bool usePresets,
                                                         int patientGroup)
{
    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool) || !VASSERT(pool->getEPSet()))
        return;
    // PATIENT_TYPE_COUNT, the mark for a patient given by height, is refused: the caller has to
    // turn it into a real group first.
    if (!VASSERT(patientGroup >= 0 && patientGroup < IntegerEinstellParameter::PATIENT_TYPE_COUNT))
        return;
    const auto group = IntegerEinstellParameter::PATIENT_TYPE(patientGroup);
    const int oldMode = valueOf(Set::B_MODE);
    BackupModeHandler &backup = pool->getBackupModeHandler();

    if (usePresets) {
        backup.presetBackupParameters(group);
    } else if (backup.restoreOldMode(mode)) {
        // The backup handler has dealt with the return to the old mode, so the preview ends and no
        // parameter is adapted.
        pool->endPreview(false);
        menuSet.closeAllMenus();
        return;
    }

    for (IntegerEinstellParameter *p : pool->getEPSet()->getEinstellParameter()) {
        if (!p || !p->hasDefaultValues())
            continue;
        if (usePresets)
            p->applyPresetValue(group, mode);
        else
            p->adaptToModusChange(group, oldMode, mode);
    }

    // Applies when ventilation changes from volume to pressure control: a higher PINSP is cut to
    // the limit. In the start menu the preset stands.
    if (!pool->isVolumeControlled(mode) && pool->isVolumeControlled(oldMode) && !isStartMenuShown()
        && pendingOf(Set::PINSP) > MAX_PINSP_FROM_VOLUME_MODE)
        setPendingOf(Set::PINSP, MAX_PINSP_FROM_VOLUME_MODE);
    // Follows the cap, which could have put PINSP below PEEP. With PINSP 8 and PEEP 10, PINSP
    // becomes 10.
    if (pendingOf(Set::PINSP) < pendingOf(Set::PEEP))
        setPendingOf(Set::PINSP, pendingOf(Set::PEEP));

    setPendingOf(Set::B_MODE, mode);
    setPendingOf(Set::Manometer_ON_OFF, 0);

    if (mode == Modus::PREOXYGENATION || mode == Modus::INHALATION) {
        IntegerEinstellParameter *praeoxy = parameter(Set::PRAEOXY);
        // Used only if the preset table has an entry for this mode and group; without one the
        // pending PRAEOXY stays.
        int preset = 0;
        if (praeoxy && praeoxy->getPresetTableValue(mode, group, &preset))
            praeoxy->setPreviewValue(preset);
        pool->setPraeoxyStepFunction(-1);
    }
}

// Puts the pending values in force. From the start menu this starts ventilation; during
// ventilation the backup handler is acknowledged and the new mode is shown for a while.
void CorvanaTransportSteuernProcess::activateBeatmungsModus()
{
    if (!VASSERT(global::datenpool))
        return;
    global::datenpool->endPreview(true);
    // With the preview ended, pendingOf gives the values themselves, so the limits match what is
    // now in force.
    computeAutoAlarmLimits();
    if (isStartMenuShown()) {
        leaveStartMenu(false);
        return;
    }
    global::datenpool->getBackupModeHandler().acknowledge(true);
    if (view) {
        view->updateStatusLine(View::STATUSLINE_TIME);
        view->setDisplayUnitsToBeatmungsModus();
    }
    triggerModusAnzeige();
}

void CorvanaTransportSteuernProcess::computeAutoAlarmLimits()
{
    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool))
        return;
    // The limits follow from VT and FREQ, so in a mode where either is not adjustable they stay as
    // they are.
    const int pendingMode = pendingOf(Set::B_MODE);
    if (!pool->isAdjustable(Set::VT, pendingMode) || !pool->isAdjustable(Set::FREQ, pendingMode))
        return;
    // Single precision, truncated after adding 0.5, as the device computes them.
    const float freq = float(pendingOf(Set::FREQ));
    // With FREQ 12 and VT 500 the product is 6000, which gives MV_HIGH 7800 and MV_LOW 4200.
    // FSP_HIGH is 15.6 + 0.5 cut to 16.
    const float minuteVolume = freq * float(pendingOf(Set::VT));
    setPendingOf(Set::MV_HIGH, int(minuteVolume * 1.3f + 0.5f));
    setPendingOf(Set::MV_LOW, int(minuteVolume * 0.7f + 0.5f));
    setPendingOf(Set::FSP_HIGH, int(freq * 1.3f + 0.5f));
}

void CorvanaTransportSteuernProcess::setAutoAlarmLimits()
{
    if (!VASSERT(alarmManager != 0))
        return;
    alarmManager->autosetAlarmLimits(unsigned(pendingOf(Set::AUTO_ALARM_LIMITS)));
}

// --- Function check ---------------------------------------------------------------------

bool CorvanaTransportSteuernProcess::filterDue()
{
    // With this setting the remaining percentage alone decides, and the filter is due below 1; the
    // calendar time is not looked at.
    if (isOpModeSettingSet(OpModeSettings::HYGIENE_FILTER))
        return getHygFilterPercent() < 1;
    if (!global::datenpool || !global::ioManager)
        return false;
    const qint64 now = global::ioManager->getDateTime().toSecsSinceEpoch();
    const qint64 due = global::datenpool->filterChangeTime;
    // A due time further ahead than a whole change interval cannot be right.
    return now > due || due - now > DatenPool::FILTER_CHANGE_INTERVAL;
}

void CorvanaTransportSteuernProcess::enterFunktionsKontrolle()
{
    if (!VASSERT(!funktionsKontrolleActive) || !VASSERT(buttonTest != 0)
        || !VASSERT(!startMenuCountDown.isRunning()))
        return;

    stopSauerstoff100();
    // From here on curveTick calls monitorFunktionsKontrolle. The two flags after it make that
    // method ask about the filter again and wait for the XC's check phase.
    funktionsKontrolleActive = true;
    filterCheckDone = false;
    xcCheckStarted = false;

    if (!VASSERT(datenReduzieren))
        return;
    // Cleared before the command goes out, so that the faults counted at the end come from this
    // check.
    datenReduzieren->clearFaultNumbers();
    datenReduzieren->sendCommand(CMD_START_FUNCTION_CHECK, 0, 0, 0, 0);

    if (view)
        view->setSkBelegung(View::SK_BEATMUNG);
    buttonTest->resetAndShow(valueOf(Set::NIGHT_MODE) != 0);
    if (view)
        view->updateStatusLine(View::STATUSLINE_FUNKTIONSKONTROLLE_AKTIV);
}

// Ends the function check and judges it. With silent, used around standby, nothing is judged,
// saved or sent to the XC. Without xcDone the XC's items keep the initial status of the result and
// the XC is told to stop.
void CorvanaTransportSteuernProcess::leaveFunktionsKontrolle(bool xcDone, bool silent)
{
    if (!VASSERT(funktionsKontrolleActive) || !VASSERT(buttonTest))
        return;
    funktionsKontrolleActive = false;
    buttonTest->hideAndFree();
    if (view)
        view->updateStatusLine(View::STATUSLINE_FUNKTIONSKONTROLLE_BEENDET);
    if (silent)
        return;

    // The argument means "failed", so the lines below pass a fault condition: a filter that is due
    // or a reported fault gives FKT_FAILED.
    const auto judged
        = [](bool failed) { return failed ? MenuSet::FKT_FAILED : MenuSet::FKT_PASSED; };
    MenuSet::FktStatus result;
    result.Keypad = judged(!buttonTest->isAllPressed());
    result.Filter = judged(filterDue());
    if (xcDone) {
        if (VASSERT(datenReduzieren)) {
            const auto reported = [this](const std::vector<int> &faults) {
                return datenReduzieren->countFaultNumbers(faults) > 0;
            };
            result.SyTaven = judged(reported(SYTAVEN_FAULTS));
            result.HoseSystem = judged(reported(HOSE_SYSTEM_FAULTS));
            result.Sensors = judged(reported(SENSOR_FAULTS));
            result.Pneumatic = judged(reported(PNEUMATIC_FAULTS));
        }
        // The simulated patient has no leak to find.
        if (!flowTestPassed && !simulationFlag())
            result.SyTaven = MenuSet::FKT_FAILED;
    } else if (VASSERT(datenReduzieren)) {
        datenReduzieren->sendCommand(CMD_STOP_FUNCTION_CHECK, 0, 0, 0, 0);
    }
    lastFktStatus = result;

    const bool allPassed = result.Keypad == MenuSet::FKT_PASSED
        && result.SyTaven == MenuSet::FKT_PASSED && result.HoseSystem == MenuSet::FKT_PASSED
        && result.Sensors == MenuSet::FKT_PASSED && result.Pneumatic == MenuSet::FKT_PASSED;
    // The time is stored only for a full pass. The Filter item is not part of allPassed, but a
    // filter percentage of 0 also keeps the time from being stored.
    if (allPassed && getHygFilterPercent() > 0 && global::datenpool && global::ioManager)
        global::datenpool->lastFunctionCheckTime
            = global::ioManager->getDateTime().toSecsSinceEpoch();

    // Handed over before the summary opens, so that the menu has this check's result.
    menuSet.setFunktionskontrolleStatus(result);
    menuSet.openMenu(MenuSet::MENU_FK_ZUSAMMENFASSUNG, 0);
}

void CorvanaTransportSteuernProcess::enterStartMenu_afterFunktionskontrolleDone()
{
    enterStartMenu(STARTMENU_AFTER_FUNKTIONSKONTROLLE);
}

// --- Platform commands ------------------------------------------------------------------

void CorvanaTransportSteuernProcess::socketServerEvent(IoManager::Command command)
{
    switch (command) {
    case IoManager::GOTO_STANDBY:
        // After an emergency stop the power failure has already been posted, so no user power-off
        // is added to it.
        if (!emergencyPowerOffRestart)
            postError(ERROR_USER_POWER_OFF);
        standby = true;
        // Cleared before enterStartMenu, which draws the start menu for a standby only while the
        // flag is false.
        emergencyPowerOffRestart = false;
        if (funktionsKontrolleActive)
            leaveFunktionsKontrolle(false, true);
        enterStartMenu(STARTMENU_GOTO_STANDBY);
        break;
    case IoManager::RECOVER_FROM_STANDBY_COMMAND:
        // Opened here already, so that the command itself gets into the log; enterStartMenu calls
        // it again.
        if (global::ioManager)
            global::ioManager->startLogging();
        VLOG_INFO("RECOVER_FROM_STANDBY_COMMAND");
        standby = false;
        // A function check cut short by an emergency standby ends without a result.
        if (funktionsKontrolleActive)
            leaveFunktionsKontrolle(false, true);
        enterStartMenu(STARTMENU_RECOVER_FROM_STANDBY);
        alarmMenuTimer.stop();
        break;
    case IoManager::EMERGENCY_GOTO_STANDBY_COMMAND:
        // Does the urgent part only: it stops the link, posts the power failure and sets the flag.
        // standby stays false and the start menu is not entered; the recovery does the rest.
        if (datenReduzieren)
            datenReduzieren->stopXC(true);
        postError(ERROR_POWERFAIL);
        VLOG_INFO("EMERGENCY_GOTO_STANDBY_COMMAND");
        emergencyPowerOffRestart = true;
        break;
    default:
        VLOG_ERROR("unknown socketServerEvent");
        break;
    }
}

void CorvanaTransportSteuernProcess::postError(int number)
{
    if (VASSERT(alarmManager))
        alarmManager->postErrorMessage(ErrorMessages::translateError(number));
}

// --- Language, audio and video, CO2 pump, gas type --------------------------------------

void CorvanaTransportSteuernProcess::updateLanguageFromRepository()
{
    // The alarm list may be missing while the menus and the view still need the new language, so
    // each receiver is tested on its own.
    if (alarmManager && alarmManager->getAlarmList())
        alarmManager->getAlarmList()->updateLanguage();
    menuSet.updateLanguageFromRepository();
    if (view)
        view->updateLanguageFromRepository();
    if (buttonTest)
        buttonTest->updateLanguageFromRepository();
    // The gas-type hint is a menu text; the 100 % oxygen hint over it has a fixed text.
    if (!sauerstoff100Ticker || !sauerstoff100Ticker->isActive())
        handleGasType();
    if (isStartMenuShown() && startMenuCountDown.isRunning() && view)
        view->displayStartMenuTimeout(roundToInt(float(startMenuCountDown.remaining()) / 1000.0f));
    refreshMeasuredValues();
}

void CorvanaTransportSteuernProcess::updateAudioVideo()
{
    if (!VASSERT(global::ioManager))
        return;
    global::ioManager->setVolume(valueOf(Set::AUDIO_VOLUME));
    // Night mode has a brightness setting of its own. Volume and brightness are both set on each
    // call, so the sound, screen and night-mode signals can share this slot.
    global::ioManager->setBrightness(valueOf(Set::NIGHT_MODE) != 0 ? valueOf(Set::BRIGHTNESS_NIGHT)
                                                                   : valueOf(Set::BRIGHTNESS));
}

void CorvanaTransportSteuernProcess::handleCO2pump(int epId, int value)
{
    VASSERT(epId == EinstellParameterSet::CO2_PUMP_ON);
    // Without the module the setting changes nothing here; the next start looks at both again.
    if (valueOf(Set::CO2Module) == 0 || !datenReduzieren)
        return;
    if (value != 0)
        datenReduzieren->startCO2Pump();
    else
        datenReduzieren->stopCO2Pump();
}

// Shows or hides the hint for the gas type: 0 hides it, 1 and 2 show the text of their menu line,
// and another value leaves the hint as it is. Also called without a change, to redraw the hint
// after the 100 % oxygen or a new language.
void CorvanaTransportSteuernProcess::handleGasType()
{
    if (!view)
        return;
    switch (valueOf(Set::GAS_TYPE)) {
    case 0:
        view->showHintDisplay(false, QString());
        break;
    case 1:
    case 2: {
        const QString name = valueOf(Set::GAS_TYPE) == 1 ? QStringLiteral("CompAir")
                                                         : QStringLiteral("ConcentratorO2");
        // The line is found by its fixed name and the hint takes the text shown in it, so hint and
        // menu agree. A missing line fails the assertion and leaves the hint unchanged.
        AdvancedMenu *gasTypes = menuSet.getMenu(MenuSet::MENU_GASTYPE);
        const int line = gasTypes ? gasTypes->getItemNoByName(name) : -1;
        if (VASSERT(line >= 0))
            view->showHintDisplay(true, gasTypes->getItem(std::size_t(line))->getValueText());
        break;
    }
    default:
        break;
    }
}
