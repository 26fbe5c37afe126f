// A random walk over the whole device: the controller over the real view, menus, data pool,
// alarm manager, mission recording and the simulated board and patient, driven by device
// keys (the emergency keys, the audio-pause key held with its repeats as X sends them, the
// menu and value keys, the language menu), language changes, the standby and emergency
// standby commands and their recovery, the tickers' expiries and the passing of time. With a
// fixed seed the walk is the same every run; it fails at the first failed assertion (a
// level-4 line) or raised failure flag, naming the seed, the step and the actions before it.
// CORVANA_WALK_SEED sets another seed, CORVANA_WALK_STEPS the number of steps.
#include "app/globals.h"
#include "control/corvanatransportsteuernprocess.h"
#include "datapool/datenpool.h"
#include "display/buttontest.h"
#include "display/encoderpreview.h"
#include "display/ticker.h"
#include "menus/atomcustommenu.h"
#include "support/controllerrig.h"
#include "support/isolatedfonts.h"
#include "support/testmain.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>
#include <iterator>
#include <memory>
#include <random>

namespace {

using Process = CorvanaTransportSteuernProcess;

constexpr int DEFAULT_SEED = 20261218;
constexpr int DEFAULT_STEPS = 4000;
// Actions kept for the failure message.
constexpr int HISTORY = 30;

// The device keys with their weights: the soft keys and the value keys most often.
struct WeightedKey
{
    int key;
    int weight;
};
const WeightedKey DEVICE_KEYS[] = {
    {Qt::Key_M, 6},    {Qt::Key_Tab, 6}, {Qt::Key_Return, 8}, {Qt::Key_N, 8},  {Qt::Key_Up, 8},
    {Qt::Key_Down, 8}, {Qt::Key_1, 2},   {Qt::Key_2, 2},      {Qt::Key_3, 2},  {Qt::Key_4, 2},
    {Qt::Key_5, 1},    {Qt::Key_6, 1},   {Qt::Key_7, 2},      {Qt::Key_8, 2},  {Qt::Key_F11, 2},
    {Qt::Key_F10, 2},  {Qt::Key_E, 2},   {Qt::Key_F2, 4},     {Qt::Key_F3, 2}, {Qt::Key_F5, 1},
    {Qt::Key_F4, 2},   {Qt::Key_L, 1},
};

// Tickers the rig does not run by itself; the walk lets them expire now and then.
const int OTHER_TICKERS[] = {
    Process::ALARM_SOUND_TICKER,   Process::ALARM_MUTE_TICKER, Process::MODUS_ANZEIGE_TICKER,
    Process::SAUERSTOFF100_TICKER, Process::MENU_TICKER,       Process::NOTFALLTASTEN_TICKER,
};

// A positive number from the environment, else the fallback.
int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

class TestRandomKeyWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void walkLeavesNoFailure();

private:
    void key(QEvent::Type type, int code, bool autoRepeat = false);
    void click(int code);
    // The audio-pause key held: its repeats as flagged pairs, flagged presses or unflagged
    // pairs, and the alarm menu's hold expiring on a long one.
    void holdAudioPauseKey();
    void changeLanguage();
    void platformCommand();
    void expireATicker();
    // What the event loop would do between two keys: the menus' delayed steps, the encoder
    // preview's redraw, the wait of a released audio-pause key.
    void settle();
    // The first level-4 line since the last check, or the failure flag.
    QString failure();
    void note(const QString &action);

    std::unique_ptr<ControllerRig> rig;
    std::mt19937 random;
    QStringList history;
    int checkedLines = 0;
    // The platform's commands come in their order: a standby is followed by a recovery.
    bool inStandby = false;
    bool afterEmergency = false;
    int commands = 0;
    int languageChanges = 0;

    int draw(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    Process *controller() const { return rig->controller(); }
};

void TestRandomKeyWalk::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestRandomKeyWalk::cleanup()
{
    rig.reset();
}

void TestRandomKeyWalk::note(const QString &action)
{
    history.append(action);
    if (history.size() > HISTORY)
        history.removeFirst();
}

void TestRandomKeyWalk::key(QEvent::Type type, int code, bool autoRepeat)
{
    QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(rig->view.get(), &event);
}

void TestRandomKeyWalk::click(int code)
{
    key(QEvent::KeyPress, code);
    key(QEvent::KeyRelease, code);
    settle();
}

void TestRandomKeyWalk::settle()
{
    if (AtomCustomMenu::activeMenu)
        AtomCustomMenu::activeMenu->handlePendingNavigation();
    EncoderPreview &preview = controller()->getEncoderPreview();
    if (preview.isUpdatePending())
        preview.update();
    controller()->getAudioPauseKeyRepeats().letGo();
    if (ButtonTest *keys = controller()->getButtonTest())
        keys->getMenuKeyRepeats().letGo();
}

void TestRandomKeyWalk::holdAudioPauseKey()
{
    const int kind = draw(3);
    const int repeats = 1 + draw(30);
    note(QStringLiteral("F4 held, %1 repeats of kind %2").arg(repeats).arg(kind));
    key(QEvent::KeyPress, Qt::Key_F4);
    for (int i = 0; i < repeats; ++i) {
        if (kind != 1)
            key(QEvent::KeyRelease, Qt::Key_F4, kind == 0);
        key(QEvent::KeyPress, Qt::Key_F4, kind != 2);
        rig->run(30);
    }
    // Held for the second: the hold's single shot.
    if (repeats >= 25 && controller()->getAlarmMenuTimer().isActive())
        controller()->openAlarmMenu();
    key(QEvent::KeyRelease, Qt::Key_F4);
    settle();
}

void TestRandomKeyWalk::changeLanguage()
{
    ++languageChanges;
    const std::vector<QString> &languages = rig->device.datenpool->getLanguageList();
    const QString language = languages[std::size_t(draw(int(languages.size())))];
    note(QStringLiteral("language %1").arg(language));
    rig->device.datenpool->setActiveLanguage(language);
}

void TestRandomKeyWalk::platformCommand()
{
    ++commands;
    IoManager::Command command;
    if (inStandby)
        command = IoManager::RECOVER_FROM_STANDBY_COMMAND;
    else if (afterEmergency)
        command = draw(3) == 0 ? IoManager::GOTO_STANDBY : IoManager::RECOVER_FROM_STANDBY_COMMAND;
    else
        command
            = draw(2) == 0 ? IoManager::GOTO_STANDBY : IoManager::EMERGENCY_GOTO_STANDBY_COMMAND;
    note(QStringLiteral("platform command %1").arg(int(command)));
    rig->device.io.emitCommand(command);
    switch (command) {
    case IoManager::GOTO_STANDBY:
        inStandby = true;
        afterEmergency = false;
        break;
    case IoManager::RECOVER_FROM_STANDBY_COMMAND:
        inStandby = false;
        afterEmergency = false;
        break;
    case IoManager::EMERGENCY_GOTO_STANDBY_COMMAND:
        afterEmergency = true;
        break;
    }
}

void TestRandomKeyWalk::expireATicker()
{
    const int id = OTHER_TICKERS[draw(int(std::size(OTHER_TICKERS)))];
    if (controller()->getTicker(id)->isActive()) {
        note(QStringLiteral("ticker %1 expires").arg(id));
        rig->tick(id);
    }
    EncoderPreview &preview = controller()->getEncoderPreview();
    if (draw(4) == 0 && preview.isTimeOutRunning()) {
        note(QStringLiteral("encoder preview times out"));
        preview.timeout();
        settle();
    }
}

QString TestRandomKeyWalk::failure()
{
    const TestIoManager &io = rig->device.io;
    for (; checkedLines < io.lines.size(); ++checkedLines) {
        const TestIoManager::LogLine &line = io.lines[checkedLines];
        if (line.level == LOG_LEVEL_FATAL)
            return line.place + QLatin1Char(' ') + line.text;
    }
    if (rig->device.io.deviceFailures > 0 || rig->device.io.hasFailure())
        return QStringLiteral("failure flag raised");
    return QString();
}

void TestRandomKeyWalk::walkLeavesNoFailure()
{
    const int seed = environmentNumber("CORVANA_WALK_SEED", DEFAULT_SEED);
    const int steps = environmentNumber("CORVANA_WALK_STEPS", DEFAULT_STEPS);
    random.seed(std::mt19937::result_type(seed));
    qInfo("seed %d (CORVANA_WALK_SEED), %d steps (CORVANA_WALK_STEPS)", seed, steps);
    rig = std::make_unique<ControllerRig>(ControllerRig::Board::Simulated);
    int totalWeight = 0;
    for (const WeightedKey &k : DEVICE_KEYS)
        totalWeight += k.weight;

    int keys = 0;
    int ventilating = 0;
    int inStartMenu = 0;
    int functionCheck = 0;
    int menuOpen = 0;
    int emergencyWindow = 0;
    for (int step = 0; step < steps; ++step) {
        const int action = draw(100);
        if (action < 80) {
            int pick = draw(totalWeight);
            int code = DEVICE_KEYS[0].key;
            for (const WeightedKey &k : DEVICE_KEYS) {
                if (pick < k.weight) {
                    code = k.key;
                    break;
                }
                pick -= k.weight;
            }
            note(QKeySequence(code).toString());
            click(code);
            ++keys;
        } else if (action < 83) {
            holdAudioPauseKey();
            ++keys;
        } else if (action < 85) {
            changeLanguage();
        } else if (action < 87) {
            platformCommand();
        } else if (action < 92) {
            expireATicker();
        } else {
            const int ms = 10 * (1 + draw(50));
            note(QStringLiteral("%1 ms").arg(ms));
            rig->run(ms);
        }
        // In standby the keys are dropped; the walk goes on after a recovery soon.
        if (inStandby && draw(4) == 0)
            platformCommand();

        // Where the device was after the step.
        Process *c = controller();
        ++(c->isStartMenuShown() ? inStartMenu : ventilating);
        functionCheck += c->isFunktionsKontrolleActive() ? 1 : 0;
        menuOpen += c->getMenuSet().isAnyMenuOpen() ? 1 : 0;
        emergencyWindow += c->getTicker(Process::NOTFALLTASTEN_TICKER)->isActive() ? 1 : 0;

        const QString failed = failure();
        QVERIFY2(failed.isEmpty(),
                 qPrintable(QStringLiteral("seed %1 step %2: %3\nafter: %4")
                                .arg(seed)
                                .arg(step)
                                .arg(failed, history.join(QStringLiteral(", ")))));
    }
    QVERIFY(!controller()->isFailed());
    // The walk went through the device's states.
    QVERIFY(keys > steps * 3 / 4);
    QVERIFY(commands > steps / 80);
    QVERIFY(languageChanges > steps / 80);
    QVERIFY(ventilating > steps / 4);
    QVERIFY(inStartMenu > steps / 10);
    QVERIFY(functionCheck > 0);
    QVERIFY(menuOpen > steps / 10);
    QVERIFY(emergencyWindow > 0);
}

CORVANA_TEST_MAIN(TestRandomKeyWalk)
#include "tst_randomkeywalk.moc"
