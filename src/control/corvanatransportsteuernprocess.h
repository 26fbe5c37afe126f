#pragma once

#include "app/startoptions.h"
#include "control/link/countdown.h"
#include "display/corvanatransportsteuernview.h"
#include "display/encoderpreview.h"
#include "menus/menuset.h"
#include "platform/iomanager.h"
#include "platform/keyrepeatfilter.h"

#include <QMap>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <memory>

class AlarmManager;
class ButtonTest;
class DatenReduzieren;
class IAlarm_Basic;
class Mission;
class Screenshot;
class Ticker;

// The controller of the device screen: owns the alarm manager, the mission recording and
// eight tickers, is the view's event filter and drives the view, the data pool and the XC
// link from its ticks on the GUI thread. The view creates it last and owns it.
class CorvanaTransportSteuernProcess : public QObject
{
    Q_OBJECT

public:
    enum START_MENU_TYPE {
        STARTMENU_POWER_ON = 0,
        STARTMENU_GOTO_STANDBY = 1,
        STARTMENU_RECOVER_FROM_STANDBY = 2,
        STARTMENU_EMERGENCY_STANDBY = 3,
        STARTMENU_AFTER_FUNKTIONSKONTROLLE = 4,
    };

    // Where the start menu stands: not shown (ventilating, or a function check entered from
    // the menus), its patient page (also kept through a standby), or a mode chosen in it whose
    // values are shown.
    enum class StartMenuState { NotShown = 0, PatientPage = 1, ModeChosen = 2 };
    Q_ENUM(StartMenuState)

    // Ids of the tickers; each id reaches timer(int).
    enum TickerId {
        CURVE_TICKER = 1,
        ALARM_SOUND_TICKER = 2,
        ALARM_MANAGER_TICKER = 3,
        ALARM_MUTE_TICKER = 4,
        MODUS_ANZEIGE_TICKER = 5,
        SAUERSTOFF100_TICKER = 6,
        MENU_TICKER = 7,
        NOTFALLTASTEN_TICKER = 8,
    };
    static constexpr int TICKER_COUNT = 8;

    static constexpr int CURVE_INTERVAL_MS = 25;
    static constexpr int ALARM_SOUND_INTERVAL_MS = 8000;
    static constexpr int ALARM_MANAGER_INTERVAL_MS = 100;
    static constexpr int ALARM_MUTE_INTERVAL_MS = 120000;
    static constexpr int MODUS_ANZEIGE_INTERVAL_MS = 3000;
    static constexpr int SAUERSTOFF100_INTERVAL_MS = 120000;
    static constexpr int MENU_INTERVAL_MS = 20000;
    static constexpr int NOTFALLTASTEN_INTERVAL_MS = 5000;
    // Sound repeat by the shown alarm's priority: low, medium, high and above.
    static constexpr int LOW_SOUND_INTERVAL_MS = 45000;
    static constexpr int MEDIUM_SOUND_INTERVAL_MS = 15000;
    static constexpr int HIGH_SOUND_INTERVAL_MS = 8000;

    static constexpr qint64 START_MENU_COUNTDOWN_MS = 20000;
    static constexpr qint64 KEY_LOCK_MS = 750;
    static constexpr int ALARM_MENU_HOLD_MS = 1000;

    // Alarm ticks after a start: the start-up sound at the 20th, the volume at the 29th,
    // alarm display from the 31st.
    static constexpr int STARTUP_SOUND_TICK = 20;
    static constexpr int STARTUP_VOLUME_TICK = 29;
    static constexpr int STARTUP_TICKS = 30;
    static constexpr int STARTUP_SOUND = 5;

    // Curve ticks: 40 make a second.
    static constexpr int TICKS_PER_SECOND = 40;
    static constexpr int TICKS_PER_TWO_SECONDS = 80;

    // Function check: the leak test is judged at this half-breath; above this leak it fails.
    static constexpr int LEAK_TEST_HALF_BREATH = 7;
    static constexpr int MAX_LEAK_PERCENT = 40;

    // XC commands of the controller.
    static constexpr quint8 CMD_STOP = 11;
    static constexpr quint8 CMD_START_VENTILATION = 0x33;
    static constexpr quint8 CMD_START_FUNCTION_CHECK = 0x35;
    static constexpr quint8 CMD_STOP_FUNCTION_CHECK = 0x36;

    // Error-log events of the controller.
    static constexpr int ERROR_POWERFAIL = -305;
    static constexpr int ERROR_USER_POWER_OFF = -306;
    static constexpr int ERROR_WARM_START = -307;
    static constexpr int ERROR_COLD_START = -308;
    static constexpr int ERROR_VTI_VTE_MISMATCH = -309;

    // Hygiene filter: one day of wear is its whole life; a due time further ahead than the
    // change interval counts as wrong, hence due.
    static constexpr int HYG_FILTER_LIFE_S = 86400;

    // Body heights (cm) from which the child and the adult group apply.
    static constexpr int CHILD_MIN_HEIGHT = 85;
    static constexpr int ADULT_MIN_HEIGHT = 155;
    // Largest PINSP kept when leaving a volume-controlled mode during ventilation.
    static constexpr int MAX_PINSP_FROM_VOLUME_MODE = 15;

    // With the translation test among the options it runs once at the end of the start.
    explicit CorvanaTransportSteuernProcess(CorvanaTransportSteuernView *view,
                                            const StartOptions &options);
    // Saves the data pool; the mission ends its recording and waits for its writer.
    ~CorvanaTransportSteuernProcess() override;

    CorvanaTransportSteuernProcess(const CorvanaTransportSteuernProcess &) = delete;
    CorvanaTransportSteuernProcess &operator=(const CorvanaTransportSteuernProcess &) = delete;

    // Key presses and releases of the view are consumed here.
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool keypressEvent(int key);
    bool handleKeyRelease(int key);

    void stopAllTimers();
    void triggerModusAnzeige();
    void refreshMeasuredValues();

    void startAudioPause();
    // standby true only puts a Bluetooth module into its standby.
    void stopAudioPause(bool standby);
    void toggleAudioPause();
    void startSauerstoff100();
    void stopSauerstoff100();
    // The emergency keys F11, F10 and E, or N for the pending one.
    void handleNotfallSoftkey(int key);
    bool isSoftkeyPressedTwice(int key) const;
    void startNotfalltastenPressedTwiceTimer(int key);
    void stopNotfalltastenPressedTwiceTimer();

    // The patient group (0 infant, 1 child, 2 adult) of a body height in cm.
    static int patientGroupForHeight(int bodyHeight);
    // The intake or hygiene filter is due for a change.
    static bool filterDue();

    StartMenuState getStartMenuState() const { return startMenuState; }
    // In either state of the start menu.
    bool isStartMenuShown() const { return startMenuState != StartMenuState::NotShown; }
    bool isFunktionsKontrolleActive() const { return funktionsKontrolleActive; }
    bool isFlowTestPassed() const { return flowTestPassed; }
    bool isXcCheckStarted() const { return xcCheckStarted; }
    bool isStandby() const { return standby; }
    bool isEmergencyPowerOffRestart() const { return emergencyPowerOffRestart; }
    // After a global failure: no tick and no key does anything until the device is off.
    bool isFailed() const { return failed; }
    // The result of the last function check that was not interrupted.
    const MenuSet::FktStatus &getLastFktStatus() const { return lastFktStatus; }
    int getAlarmStartupCount() const { return alarmStartupCount; }
    const CountDown &getStartMenuCountDown() const { return startMenuCountDown; }
    const CountDown &getKeyLockCountDown() const { return keyLockCountDown; }
    // Runs while the audio-pause key is held; its timeout opens the alarm menu.
    const QTimer &getAlarmMenuTimer() const { return alarmMenuTimer; }
    // Tells the audio-pause key's hold from its presses; its letGo() ends a waiting release.
    KeyRepeatFilter &getAudioPauseKeyRepeats() { return audioPauseKey; }
    AlarmManager *getAlarmManager() const { return alarmManager.get(); }
    MenuSet &getMenuSet() { return menuSet; }
    EncoderPreview &getEncoderPreview() { return encoderPreview; }
    ButtonTest *getButtonTest() const { return buttonTest.get(); }
    Mission *getMission() const { return mission.get(); }
    Screenshot *getScreenshot() const { return screenshot.get(); }
    // The ticker of an id, null for an unknown one.
    Ticker *getTicker(int id) const;

public slots:
    void timer(int id);

    void activateBeatmungsModus();
    void setBeatmungsModus(int mode);
    void updateLanguageFromRepository();
    void updateAudioVideo();
    void setAutoAlarmLimits();
    void enterStartMenu_afterFunktionskontrolleDone();
    void stopStartMenuCountDown();
    void enterFunktionsKontrolle();
    void handleCO2pump(int epId, int value);
    void socketServerEvent(IoManager::Command command);
    void handleGasType();

    void openAlarmMenu();
    void restartMenuTimer();
    void audioVolumeChanged(int id, int value);
    void handleAlarmLedBrightnessChanged(int id, int value);

private:
    void initAllTimer();
    void curveTick();
    void monitorFunktionsKontrolle();
    void alarmTick();
    void enterFailedState();
    // The lines of the alarm-limit menus coloured by their active limit alarms.
    void markAlarmLimitLines(const QMap<int, IAlarm_Basic *> &alarms);

    void enterStartMenu(START_MENU_TYPE enterType);
    void leaveStartMenu(bool continueLastMission);
    // The one place the state changes: the menu set learns it at the same time.
    void setStartMenuState(StartMenuState state);
    void resumeLastSettings();
    void leaveFunktionsKontrolle(bool xcDone, bool silent);
    void applyBeatmungsModus(int mode, bool usePresets, int patientGroup);
    void computeAutoAlarmLimits();
    void postError(int number);
    // The key table of the device keys, then the keyboard keys of the simulator.
    void handleDeviceKey(int key);
    void handleSimulatorKey(int key);
    void orderlyExit();

    DatenReduzieren *datenReduzieren = nullptr;
    CorvanaTransportSteuernView *view = nullptr;
    // Its menus are children of the view.
    MenuSet menuSet;
    Ticker *curveTicker = nullptr;
    Ticker *alarmSoundTicker = nullptr;
    Ticker *alarmManagerTicker = nullptr;
    Ticker *alarmMuteTicker = nullptr;
    int alarmStartupCount = 0;
    Ticker *modusAnzeigeTicker = nullptr;
    Ticker *sauerstoff100Ticker = nullptr;
    int savedO2 = 0;
    Ticker *menuTicker = nullptr;
    StartMenuState startMenuState = StartMenuState::NotShown;
    Ticker *notfalltastenPressedTwiceTicker = nullptr;
    int pendingEmergencyKey = 0;
    int lastEmergencyKey = -1;
    bool funktionsKontrolleActive = false;
    bool flowTestPassed = false;
    bool filterCheckDone = false;
    bool xcCheckStarted = false;
    bool standby = false;
    bool emergencyPowerOffRestart = false;
    CountDown startMenuCountDown;
    CountDown keyLockCountDown;
    QTimer alarmMenuTimer;
    // The audio-pause hold is timed: its repeats must neither end it nor toggle the pause.
    KeyRepeatFilter audioPauseKey;
    EncoderPreview encoderPreview;
    // Destroyed from the last up: the mission ends its recording, joining its writer, while
    // the alarm manager it records still exists; the key-test page (on the view) goes before
    // the screenshot worker it shares.
    std::unique_ptr<Screenshot> screenshot;
    std::unique_ptr<ButtonTest> buttonTest;
    std::unique_ptr<AlarmManager> alarmManager;
    std::unique_ptr<Mission> mission;

    // Counted per controller, so that a device switched on again starts afresh.
    int curveTickCounter = 0;
    int halfBreathCount = 0;
    quint8 halfBreathToggle = 0;
    bool failed = false;
    MenuSet::FktStatus lastFktStatus;
};
