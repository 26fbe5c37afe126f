/*
 * Runs the service menu around one current page, which is either in scroll mode or in edit mode. A
 * key moves through the menu or goes to the page, whose answer names the page to show next, with
 * -1 for back to scroll mode. Two unlock flags decide whether and how far scrolling reaches. A
 * page change runs leaveAction on the old page, sets currentPage, then runs enterAction on the new
 * one. Timers refresh the current page, look for the final test file on USB and give a running XC
 * operation time to stop before a platform command is carried out.
 */
#include "cservicemode.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/xmldatenpool.h"
#include "platform/bluetoothadapter.h"
#include "servicemode/clabel.h"
#include "servicemode/cpageakku.h"
#include "servicemode/cpagefileexport.h"
#include "servicemode/cpagemaintests.h"
#include "servicemode/cpagepassword.h"
#include "servicemode/cpagepresetedit.h"
#include "servicemode/cpageserialnums.h"
#include "servicemode/cpagesettings.h"
#include "servicemode/cpagetestsambient.h"
#include "servicemode/cpagetestsbt.h"
#include "servicemode/cpagetestsbuzzer.h"
#include "servicemode/cpagetestsco2.h"
#include "servicemode/cpagetestsdisplay.h"
#include "servicemode/cpagetestsfinal.h"
#include "servicemode/cpagetestsflow.h"
#include "servicemode/cpagetestspneumatic.h"
#include "servicemode/cpagetestspressure.h"
#include "servicemode/cpageupdate.h"
#include "servicemode/cpageventilationmodes.h"
#include "servicemode/cpageversions.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

#include <iterator>
#include <optional>

CServiceMode *CServiceMode::instance = nullptr;

namespace {

// HK0: held, it arms the screenshot that HK1 takes.
constexpr int KEY_SCREENSHOT_ARM = Qt::Key_F4;
// HK1: takes the armed screenshot.
constexpr int KEY_SCREENSHOT_TAKE = Qt::Key_F2;

const QString FINAL_TEST_TRIGGER = QStringLiteral("/BootFTest.29f");

struct PresetEntry
{
    int mode;
    // Whether the mode has an alarm-limits sub-page.
    int alarmLimits;
};

// Pages 19 to 28: the preset editor of one ventilation mode each.
const PresetEntry PRESET_PAGES[] = {
    {2, 1}, {4, 1}, {5, 1}, {11, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {13, 0}, {12, 0},
};
static_assert(CPageMainTests::PAGE_ID == CServiceMode::PAGE_MAIN_TESTS,
              "the test pages return to the module tests page");
// A further mode needs a higher PAGE_COUNT as well: now 19 + 10 = 29.
static_assert(CServiceMode::FIRST_PRESET_PAGE + int(std::size(PRESET_PAGES))
                  == CServiceMode::PAGE_COUNT,
              "one preset page per mode up to the last page index");

bool isEnterKey(int key)
{
    return key == Qt::Key_N || key == Qt::Key_Return;
}

} // namespace

CServiceMode::CServiceMode(QWidget *parent, const StartOptions &options)
    : QWidget(parent)
    , checkFinalTimer(this)
    , startOptions(options)
    , shutdownPollTimer(this)
{
    screenshot = std::make_unique<Screenshot>(this);
    setWindowFlags(Qt::FramelessWindowHint);
    checkFinalTimer.setObjectName(QStringLiteral("checkFinalTimer"));
    shutdownPollTimer.setObjectName(QStringLiteral("shutdownPollTimer"));
    // Set before createPages, so that a page can reach the shell while it is being built.
    instance = this;

    // The service mode's own pictures and the main application's resources (definition and
    // texts).
    Q_INIT_RESOURCE(servicepictures);
    Q_INIT_RESOURCE(definition);

    IoManager *io = global::ioManager;
    if (VASSERT(io))
        io->startLogging();
    resize(CStandardView::SCREEN_WIDTH, CStandardView::SCREEN_HEIGHT);
    shutdownPollTimer.setSingleShot(true);

    if (io) {
        // A direct connection runs serverCommand inside the emit, in the emitting thread. The
        // handler may start a QTimer, so the signal has to come from this widget's thread.
        VASSERT(connect(io, &IoManager::command, this, &CServiceMode::serverCommand,
                        Qt::DirectConnection));
    }

    // The answer of isPowerOnRequested is not used: the service mode always starts.
    if (io) {
        if (BluetoothAdapter *bluetooth = io->getBluetoothAdapter())
            bluetooth->setStandby(false);
        io->setAlarmLed(false);
        io->isPowerOnRequested();
    }

    // Has to exist before createPages, since the constructor of CStandardPage copies the view's
    // label pointers.
    standardView = new CStandardView(this);
    standardView->resize(CStandardView::SCREEN_WIDTH, CStandardView::SCREEN_HEIGHT);
    standardView->show();

    shutdownBudgetMs = SHUTDOWN_BUDGET_MS;
    shutdownPollTimer.stop();
    VASSERT(
        connect(&shutdownPollTimer, &QTimer::timeout, this, &CServiceMode::handleShutdownTimer));

    createPages();

    // The XC controller stays in its service idle state while the service mode runs.
    if (io)
        io->createSensors(SensorService::SERVICE_IDLE);

    // Not started here: keyPressEvent starts it with the interval the current page asks for.
    m_qUpdateTimer = new QTimer(this);
    m_qUpdateTimer->setObjectName(QStringLiteral("updateTimer"));
    VASSERT(connect(m_qUpdateTimer, &QTimer::timeout, this, &CServiceMode::Timer,
                    Qt::DirectConnection));
    VASSERT(connect(&checkFinalTimer, &QTimer::timeout, this, &CServiceMode::checkFinalTest,
                    Qt::DirectConnection));
    checkFinalTimer.start(FINAL_TEST_POLL_MS);

    // The final test wins when both options are set, and it unlocks the whole menu. An update
    // start unlocks only the operator's pages. A start on the password page leaves both flags
    // false, so Up and Down do not scroll until a page sets them.
    if (startOptions.finalTest) {
        startPage = PAGE_FINAL_TEST;
        serviceUnlocked = true;
        operatorUnlocked = true;
    } else if (startOptions.update) {
        startPage = PAGE_UPDATE;
        operatorUnlocked = true;
    } else {
        startPage = PAGE_PASSWORD;
    }
    currentPage = startPage;

    // The start page is in scroll mode.
    updateTitle();
    pages[currentPage]->showPageNumber(true);
    pages[currentPage]->enterAction();
    show();
}

CServiceMode::~CServiceMode()
{
    stopSensors();
    if (global::datenpool)
        global::datenpool->saveAll();
    XmlDatenPool::save();
    // The pages hold pointers to the view's labels, so they go before the view. Deleting a child
    // takes it off its Qt parent, so the base destructor does not delete it again.
    for (CAtomPage *&p : pages) {
        delete p;
        p = nullptr;
    }
    delete m_qUpdateTimer;
    m_qUpdateTimer = nullptr;
    delete standardView;
    standardView = nullptr;
    // Cleared only if it still points here, so that a shell created later stays reachable.
    if (instance == this)
        instance = nullptr;
}

// Each page gets its table index as its id, because an answer equal to currentPage means "stay
// here". PAGE_UNUSED gets no page and stays null, which loops over the table have to allow for.
void CServiceMode::createPages()
{
    pages[PAGE_PASSWORD] = new CPagePassword(this, PAGE_PASSWORD, standardView);
    pages[PAGE_FILE_EXPORT] = new CPageFileExport(this, PAGE_FILE_EXPORT, standardView);
    pages[PAGE_UPDATE] = new CPageUpdate(this, PAGE_UPDATE, standardView, startOptions.update);
    pages[PAGE_SETTINGS] = new CPageSettings(this, PAGE_SETTINGS, standardView);
    pages[PAGE_SERIAL_NUMBERS] = new CPageSerialNums(this, PAGE_SERIAL_NUMBERS, standardView);
    pages[PAGE_TESTS_AMBIENT] = new CPageTestsAmbient(this, PAGE_TESTS_AMBIENT, standardView);
    pages[PAGE_TESTS_FLOW] = new CPageTestsFlow(this, PAGE_TESTS_FLOW, standardView);
    pages[PAGE_TESTS_CO2] = new CPageTestsCO2(this, PAGE_TESTS_CO2, standardView);
    pages[PAGE_TESTS_PRESSURE] = new CPageTestsPressure(this, PAGE_TESTS_PRESSURE, standardView);
    pages[PAGE_VERSIONS] = new CPageVersions(this, PAGE_VERSIONS, standardView);
    pages[PAGE_BATTERY] = new CPageAkku(this, PAGE_BATTERY, standardView);
    pages[PAGE_MAIN_TESTS] = new CPageMainTests(this, PAGE_MAIN_TESTS, standardView);
    pages[PAGE_SPEAKER_TEST] = new CPageTestsBuzzer(this, PAGE_SPEAKER_TEST, standardView);
    // Draws itself over the whole screen.
    pages[PAGE_DISPLAY_TEST] = new CPageTestsDisplay(this, PAGE_DISPLAY_TEST);
    pages[PAGE_BLUETOOTH_TEST] = new CPageTestsBt(this, PAGE_BLUETOOTH_TEST, standardView);
    pages[PAGE_PNEUMATIC_TEST] = new CPageTestsPneumatic(this, PAGE_PNEUMATIC_TEST, standardView);
    pages[PAGE_FINAL_TEST] = new CPageTestsFinal(this, PAGE_FINAL_TEST, standardView);
    pages[PAGE_VENTILATION_MODES]
        = new CPageVentilationModes(this, PAGE_VENTILATION_MODES, standardView);
    for (int i = 0; i < int(std::size(PRESET_PAGES)); ++i) {
        // The first entry, mode 2, becomes page 19 and the last, mode 12, page 28.
        const int index = FIRST_PRESET_PAGE + i;
        pages[index] = new CPagePresetEdit(this, index, standardView, PRESET_PAGES[i].mode,
                                           PRESET_PAGES[i].alarmLimits != 0);
    }
    for (CAtomPage *p : pages) {
        if (p) {
            p->hide();
            p->resize(CStandardView::SCREEN_WIDTH, CStandardView::SCREEN_HEIGHT);
        }
    }
}

CAtomPage *CServiceMode::page(int index) const
{
    if (index < 0 || index >= PAGE_COUNT)
        return nullptr;
    return pages[index];
}

void CServiceMode::updateTitle()
{
    standardView->headerLabels[2]->setText(serviceUnlocked ? QStringLiteral("SERVICE MENU")
                                                           : QStringLiteral("OPERATOR MENU"));
}

void CServiceMode::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();

    // Screenshot keys: HK0 (F4) arms the worker while it is idle (mute LED on as a sign) and
    // disarms it while it is busy; HK1 (F2) then takes the picture, and when one was started
    // the mute LED goes off and the key goes no further.
    if (key == KEY_SCREENSHOT_ARM) {
        if (event->isAutoRepeat())
            return;
        if (screenshot->isRunning()) {
            screenshot->armed = false;
        } else {
            screenshot->armed = true;
            if (global::ioManager)
                global::ioManager->setMuteLed(true);
        }
    } else if (key == KEY_SCREENSHOT_TAKE && screenshot->trigger()) {
        if (global::ioManager)
            global::ioManager->setMuteLed(false);
        return;
    }

    // The soft keys beside the screen scroll like the main encoder, except on the final
    // test page, which takes them as they are.
    if (currentPage != PAGE_FINAL_TEST) {
        if (key == Qt::Key_M)
            key = Qt::Key_Up;
        else if (key == Qt::Key_Tab)
            key = Qt::Key_Down;
    }

    CAtomPage *current = pages[currentPage];
    if (!VASSERT(current))
        return;

    // Only a key handed to the page brings an answer: the page to show next.
    const bool editing = current->isEditMode();
    std::optional<int> answer;
    if (isEnterKey(key)) {
        if (!editing) {
            current->enterEditMode();
            // The first ENTER switches to edit mode, and the page gets the key as well only if
            // consumeFirstEnter returns false. A page that is not a CStandardPage gives a null
            // cast, so its first ENTER is used up here.
            auto *standard = qobject_cast<CStandardPage *>(current);
            if (standard && !standard->consumeFirstEnter())
                answer = current->keyPressEvent(key);
        } else {
            answer = current->keyPressEvent(key);
        }
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // In edit mode Up and Down belong to the page. In scroll mode they turn the menu, but only
        // once it is unlocked, so a locked shell stays on its page.
        if (editing)
            answer = current->keyPressEvent(key);
        else if (operatorUnlocked)
            scrollTo(nextMenuPage(key));
    } else if (key == Qt::Key_Backspace) {
        // Works in scroll and edit mode alike. While nothing is unlocked the key is dropped and
        // does not reach the page either.
        if (operatorUnlocked) {
            exitServiceMode();
            return;
        }
    } else if (editing) {
        answer = current->keyPressEvent(key);
    }

    if (answer) {
        // If page 13 answers 8, page 8 opens in edit mode; if it answers 13, nothing changes.
        // Scrolling leaves answer empty, so a page just scrolled to is not changed again here.
        if (*answer == -1)
            current->leaveEditMode();
        else if (*answer != currentPage)
            openPage(*answer);
    }

    // Refresh as the current page asks; a running timer keeps its interval.
    const int interval = pages[currentPage]->getUpdateInterval();
    // The page was looked up again through currentPage, because the answer or a scroll step may
    // have changed it since current was read. An interval below 1 means the page wants no refresh.
    if (interval < 1) {
        if (m_qUpdateTimer->isActive())
            m_qUpdateTimer->stop();
    } else if (!m_qUpdateTimer->isActive()) {
        m_qUpdateTimer->start(interval);
    }
}

void CServiceMode::keyReleaseEvent(QKeyEvent *event)
{
    // The unlock flags are public members that a page can set while it handles a key, so the menu
    // name is renewed on every release.
    updateTitle();
    // Qt can report releases for a key that is merely repeating; those must not disarm the
    // screenshot while the key is still held.
    if (event->key() == KEY_SCREENSHOT_ARM && !event->isAutoRepeat()) {
        screenshot->armed = false;
        if (global::ioManager)
            global::ioManager->setMuteLed(false);
    }
}

bool CServiceMode::focusNextPrevChild(bool)
{
    // With false, QWidget hands Tab on to keyPressEvent, which turns it into Down.
    return false;
}

int CServiceMode::nextMenuPage(int key) const
{
    const int count = serviceUnlocked ? SERVICE_MENU_PAGES : OPERATOR_MENU_PAGES;
    // Adding count - 1 before the modulo moves one page back without a negative number. For the
    // operator, with 6 pages, Up from 0 gives 5, and Up from 5 meets the unused 4 and goes on to
    // 3. A page outside the menu comes back into it: Down from 10 with 10 pages gives 1.
    const int step = key == Qt::Key_Down ? 1 : count - 1;
    int next = (currentPage + step) % count;
    if (next == PAGE_UNUSED)
        next = (next + step) % count;
    return next;
}

void CServiceMode::scrollTo(int index)
{
    pages[currentPage]->leaveAction();
    currentPage = index;
    pages[currentPage]->enterAction();
    // Comes after enterAction, which may write the page's own title into the same header and would
    // cover the scroll mark.
    pages[currentPage]->showPageNumber(true);
}

void CServiceMode::openPage(int index)
{
    // An index without a page leaves the current page open and in its mode.
    if (!VASSERT(page(index)))
        return;
    pages[currentPage]->leaveAction();
    currentPage = index;
    pages[currentPage]->enterAction();
    pages[currentPage]->enterEditMode();
}

void CServiceMode::exitServiceMode()
{
    CXCUtils::resetXC(SensorService::SERVICE_IDLE);
    VLOG_INFO("resetting XC and exiting servicemode.");
    saveServiceData();
    // This only tells the event loop to end and then returns, so keyPressEvent leaves right after
    // the call instead of going on to the refresh timer.
    QCoreApplication::exit(0);
}

void CServiceMode::Timer()
{
    // currentPage never holds the unused index: the start pages exist, nextMenuPage passes over
    // it, and openPage refuses an index without a page.
    pages[currentPage]->timerAction();
}

void CServiceMode::checkFinalTest()
{
    // The search lasts only while the password page is current; the first tick on another page
    // ends it for good.
    if (currentPage != PAGE_PASSWORD) {
        checkFinalTimer.stop();
        return;
    }
    IoManager *io = global::ioManager;
    // The stick is mounted for one look and released at the end of the tick. A failed mount just
    // waits for the next tick, one second later.
    if (!io || !io->mountUsb(true))
        return;
    if (QFile::exists(io->getUsbPath() + FINAL_TEST_TRIGGER)) {
        checkFinalTimer.stop();
        pages[currentPage]->showPageNumber(true);
        pages[currentPage]->leaveAction();
        currentPage = PAGE_FINAL_TEST;
        // Both flags are set before enterAction, so the page starts with the menu already
        // unlocked.
        serviceUnlocked = true;
        operatorUnlocked = true;
        pages[currentPage]->enterAction();
        pages[currentPage]->enterEditMode();
    }
    io->mountUsb(false);
}

void CServiceMode::serverCommand(IoManager::Command command)
{
    // Kept in a member because a busy XC operation can delay the work, and the timer slot has no
    // argument. A second command that arrives during the wait replaces the first.
    pendingCommand = command;
    handleShutdownTimer();
}

void CServiceMode::handleShutdownTimer()
{
    // A running XC operation is asked to stop and given time, within the budget, to do so.
    if (CXCUtils::busyFlag != 0) {
        // From 1000 ms in steps of 50, up to 19 calls wait; the twentieth brings the budget to 0
        // and goes on although the operation is still busy. The budget is not refilled, so a later
        // command gets only what is left.
        shutdownBudgetMs -= SHUTDOWN_POLL_MS;
        if (shutdownBudgetMs > 0) {
            shutdownPollTimer.start(SHUTDOWN_POLL_MS);
            CXCUtils::busyFlag = -1;
            return;
        }
    }

    // Has to come before the switch, since GOTO_STANDBY ends in powerOff.
    saveServiceData();
    IoManager *io = global::ioManager;
    switch (pendingCommand) {
    case IoManager::GOTO_STANDBY:
        VLOG_INFO("Got command from socketserver: GOTO_STANDBY");
        if (io) {
            if (BluetoothAdapter *bluetooth = io->getBluetoothAdapter())
                bluetooth->setStandby(true);
            io->setDeviceActive(false);
            io->powerOff();
        }
        break;
    // Here, as for an unknown command, the save above is all that happens; only GOTO_STANDBY
    // powers the device off from this method.
    case IoManager::EMERGENCY_GOTO_STANDBY_COMMAND:
        VLOG_INFO("Got command from socketserver: EMERGENCY_GOTO_STANDBY_COMMAND");
        break;
    default:
        VLOG_INFO("Got unhandled command from socketserver: %d", int(pendingCommand));
        break;
    }
}

void saveServiceData()
{
    if (DatenPool *pool = global::datenpool) {
        // Set to 0 before saveAll, so that the stored pool does not carry a running flow into the
        // next start. Without a data pool the service-mode store is still saved.
        if (IntegerEinstellParameter *praeoxy = pool->getEPByID(EinstellParameterSet::PRAEOXY))
            praeoxy->setValue(0);
        pool->saveAll();
    }
    XmlDatenPool::save();
    if (global::ioManager)
        global::ioManager->stopLogging();
}
