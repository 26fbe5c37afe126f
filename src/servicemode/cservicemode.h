#pragma once

#include "app/startoptions.h"
#include "display/screenshot.h"
#include "platform/iomanager.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class CAtomPage;
class CStandardView;
class QKeyEvent;

// The device widget of the service mode: owns the shared screen and every service page,
// turns device keys into page navigation behind the operator and service unlock, reacts to
// the platform's standby commands and saves the device data when it ends.
class CServiceMode : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PAGE_COUNT = 29;
    static constexpr int PAGE_PASSWORD = 0;
    static constexpr int PAGE_VENTILATION_MODES = 1;
    static constexpr int PAGE_FILE_EXPORT = 2;
    static constexpr int PAGE_UPDATE = 3;
    // No page has this index; every cycle passes over it.
    static constexpr int PAGE_UNUSED = 4;
    static constexpr int PAGE_SETTINGS = 5;
    static constexpr int PAGE_VERSIONS = 6;
    static constexpr int PAGE_BATTERY = 7;
    static constexpr int PAGE_MAIN_TESTS = 8;
    static constexpr int PAGE_SERIAL_NUMBERS = 9;
    static constexpr int PAGE_FINAL_TEST = 10;
    static constexpr int PAGE_SPEAKER_TEST = 11;
    static constexpr int PAGE_DISPLAY_TEST = 12;
    static constexpr int PAGE_TESTS_AMBIENT = 13;
    static constexpr int PAGE_TESTS_FLOW = 14;
    static constexpr int PAGE_TESTS_CO2 = 15;
    static constexpr int PAGE_TESTS_PRESSURE = 16;
    static constexpr int PAGE_BLUETOOTH_TEST = 17;
    static constexpr int PAGE_PNEUMATIC_TEST = 18;
    static constexpr int FIRST_PRESET_PAGE = 19;
    // Pages that Up and Down cycle through: 0 to 9 unlocked for service, 0 to 5 for the
    // operator.
    static constexpr int SERVICE_MENU_PAGES = 10;
    static constexpr int OPERATOR_MENU_PAGES = 6;

    static constexpr int FINAL_TEST_POLL_MS = 1000;
    static constexpr int SHUTDOWN_POLL_MS = 50;
    // Waiting for a cancelled XC operation is allowed this long over the shell's whole life.
    static constexpr int SHUTDOWN_BUDGET_MS = 1000;

    // The shell; the password page reads and sets the unlock flags through it.
    static CServiceMode *instance;

    // The options choose the start page: the final test, the update or the password page.
    explicit CServiceMode(QWidget *parent, const StartOptions &options);
    ~CServiceMode() override;

    // Writes "SERVICE MENU" or "OPERATOR MENU" into the view's menu-name header.
    void updateTitle();

    int getCurrentPage() const { return currentPage; }
    int getStartPage() const { return startPage; }
    // The page of an index, null for the unused index and outside 0 to 28.
    CAtomPage *page(int index) const;
    CStandardView *view() const { return standardView; }

    // The service menu is unlocked.
    bool serviceUnlocked = false;
    // A menu is unlocked; set together with serviceUnlocked, so that one never stands alone.
    bool operatorUnlocked = false;

public slots:
    void serverCommand(IoManager::Command command);
    void Timer();
    void handleShutdownTimer();
    void checkFinalTest();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // Tab is the soft key SK1 here, never a move of the keyboard focus.
    bool focusNextPrevChild(bool next) override;

private:
    void createPages();
    // Up and Down in scroll mode: the next page of the unlocked menu, passing over the unused
    // index.
    int nextMenuPage(int key) const;
    // Moves to another page of the menu, which stays in scroll mode.
    void scrollTo(int index);
    // Leaves the current page for another one, which starts in edit mode.
    void openPage(int index);
    void exitServiceMode();

    CAtomPage *pages[PAGE_COUNT] = {};
    CStandardView *standardView = nullptr;
    QTimer *m_qUpdateTimer = nullptr;
    QTimer checkFinalTimer;
    int currentPage = PAGE_PASSWORD;
    int startPage = PAGE_PASSWORD;
    StartOptions startOptions;
    QTimer shutdownPollTimer;
    int shutdownBudgetMs = SHUTDOWN_BUDGET_MS;
    IoManager::Command pendingCommand = IoManager::GOTO_STANDBY;
    // Grabs this widget; its destructor waits for a picture being written.
    std::unique_ptr<Screenshot> screenshot;
};

// Sets the pre-oxygenation flow to 0, saves the data pool and the service-mode store and banks
// the operating time.
void saveServiceData();
