/*
 * Runs the password page inside a whole CServiceMode and checks unlocking, password changes, the
 * settings file and that secrets stay out of log and labels. Screen turns a password into key
 * clicks: startEntry() brings the cursor to a row and opens an entry, type() feeds the characters
 * and settle() waits until keys are accepted again. Results are then read from the shell's two
 * unlock flags, the view's labels and the stored hash. Store and settings are files on disk, so a
 * test that needs special file contents prepares them before it builds its Screen.
 */
#include "datapool/datenpool.h"
#include "datapool/xmldatenpool.h"
#include "servicemode/accesssettings.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagepassword.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/passwordentry.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QFile>
#include <QKeyEvent>

#include <memory>

namespace {

// What the store holds once "1234" has been set, the same for the operator and the service
// password.
const QString NEW_PASSWORD_HASH = QStringLiteral("81aaec388138a8a2b5d0e79943c660c6");

QString storePath()
{
    return TestFiles::dataFile("Datenpool.xml");
}

QString confPath()
{
    return TestFiles::dataFile(AccessSettings::FILE_NAME);
}

// The password page as the shell shows it at start.
struct Screen
{
    // page is fetched from shell, which therefore has to be declared first. The cast gives null
    // when the shell has another kind of page there.
    Screen()
        : shell(nullptr, StartOptions())
        , page(dynamic_cast<CPagePassword *>(shell.page(CServiceMode::PAGE_PASSWORD)))
    {
    }

    CDoubleLabel *left(int row) const { return shell.view()->leftLabels[row]; }
    CDoubleLabel *right(int row) const { return shell.view()->rightLabels[row]; }
    QString hint() const { return shell.view()->hintLabel->text(); }

    // Hidden labels are skipped, so an index in the result is a row number only while the visible
    // rows have no gap. BACK has no left label, which makes the left list one shorter.
    QStringList visibleRows(CDoubleLabel *const *labels) const
    {
        QStringList texts;
        for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
            if (!labels[i]->isHidden())
                texts << labels[i]->text();
        }
        return texts;
    }

    // Waits out the key guard of the last action.
    bool settle()
    {
        // Polls while the event loop runs, so that timers can fire; false when the guard is still
        // on after a second.
        return QTest::qWaitFor([this] { return page->areKeyEventsEnabled(); }, 1000);
    }

    // Types four characters into a started entry: the encoder up from '0', then a press.
    void type(const QString &password)
    {
        // The index in CHARACTER_SET is the number of Downs: index 3 takes three, then the press
        // that accepts the character. A character outside the set gives -1, hence no Downs, and
        // would enter '0'.
        for (QChar c : password) {
            for (int i = PasswordEntry::CHARACTER_SET.indexOf(c); i > 0; --i)
                click(&shell, Qt::Key_Down);
            click(&shell, Qt::Key_N);
        }
    }

    // Enters edit mode when needed, moves to the right row and starts an entry there.
    void startEntry(int row)
    {
        // An unlock attempt ends edit mode while a password change keeps it, so this press is sent
        // only when needed. In edit mode it would act on the row under the cursor instead.
        if (!page->isEditMode())
            click(&shell, Qt::Key_N);
        // Only Down is used, so an earlier row is reached by wrapping: from row 3 to row 1 the
        // cursor passes BACK and row 0. The row has to be one the current unlock state shows, or
        // the loop finds no end.
        while (page->getCursorRow() != row)
            click(&shell, Qt::Key_Down);
        click(&shell, Qt::Key_N);
    }

    // The result tells only that the key guard ended in time. Whether the password was accepted
    // shows in the flags and the hint.
    bool enter(int row, const QString &password)
    {
        startEntry(row);
        type(password);
        return settle();
    }

    CServiceMode shell;
    CPagePassword *page;
};

// Unlock rows by state: the operator row exists only while nothing is unlocked.
constexpr int OPERATOR_ROW = 0;
// Each unlock inserts a change row below its own row. With nothing unlocked the service row is 1;
// the operator's change row then takes 1 and moves it to 2. The constant used has to fit the state
// at that moment.
constexpr int SERVICE_ROW_LOCKED = 1;
constexpr int SERVICE_ROW_OPERATOR = 2;
constexpr int CHANGE_OPERATOR_ROW = 1;
// Exists only after the service unlock, which also opens the operator menu and so puts three rows
// above it.
constexpr int CHANGE_SERVICE_ROW = 3;

} // namespace

class TestPagePassword : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsFollowTheUnlockState_data();
    void rowsFollowTheUnlockState();
    void unlock_data();
    void unlock();
    void unlockOpensTheMenu();
    void unlockedRowsStartNothing();
    void entryShowsInItsRow();
    void changePassword_data();
    void changePassword();
    void mismatchedRepeatChangesNothing();
    void changeWithoutStoreCreatesIt();
    void changeWithUnreadableStoreReportsFailure();
    void accessSettingsReplaceTheDefaults_data();
    void accessSettingsReplaceTheDefaults();
    void noPasswordOrHashIsLoggedOrShown();

private:
    std::unique_ptr<TestDevice> device;
};

void TestPagePassword::init()
{
    // Without this file the built-in passwords apply. It is removed before a shell exists, and
    // again in cleanup() so that a later run does not meet leftover settings.
    QFile::remove(confPath());
    device = std::make_unique<TestDevice>();
    device->datenpool->savingEnabled = true;
}

void TestPagePassword::cleanup()
{
    device.reset();
    QFile::remove(confPath());
}

void TestPagePassword::rowsFollowTheUnlockState_data()
{
    QTest::addColumn<bool>("operatorMenu");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    QTest::newRow("nothing unlocked")
        << false << false << QStringList {"Enter operator menu", "Enter service menu"}
        << QStringList {"xxxx", "xxxx", "BACK"};
    QTest::newRow("operator menu unlocked")
        << true << false
        << QStringList {"Enter operator menu", "Change operator password", "Enter service menu"}
        << QStringList {"unlocked", "xxxx", "xxxx", "BACK"};
    QTest::newRow("both unlocked")
        << true << true
        << QStringList {"Enter operator menu", "Change operator password", "Enter service menu",
                        "Change service password"}
        << QStringList {"unlocked", "xxxx", "unlocked", "xxxx", "BACK"};
}

void TestPagePassword::rowsFollowTheUnlockState()
{
    QFETCH(bool, operatorMenu);
    QFETCH(bool, service);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);

    Screen screen;
    QVERIFY(screen.page);
    // The flags are set directly, without typing a password; enterAction() then lays the rows out
    // again for the new state.
    screen.shell.operatorUnlocked = operatorMenu;
    screen.shell.serviceUnlocked = service;
    screen.page->enterAction();
    QCOMPARE(screen.shell.view()->headerLabels[0]->text(), QStringLiteral("Password Page"));
    QCOMPARE(screen.visibleRows(screen.shell.view()->leftLabels), left);
    QCOMPARE(screen.visibleRows(screen.shell.view()->rightLabels), right);
    QCOMPARE(screen.shell.view()->softkeyLabels[7]->text(), QStringLiteral("UP  ENTER  DOWN"));
    QVERIFY(!screen.shell.view()->hintLabel->isHidden());
}

void TestPagePassword::unlock_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("operatorMenu");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("hint");
    // Each row takes two words, its password and its master code. The service ones set both flags,
    // the operator ones only their own, and a word for one row is refused on the other.
    QTest::newRow("default operator password")
        << OPERATOR_ROW << "9172" << true << false << QString();
    QTest::newRow("operator master code") << OPERATOR_ROW << "k7mw" << true << false << QString();
    QTest::newRow("default service password")
        << SERVICE_ROW_LOCKED << "4w71" << true << true << QString();
    QTest::newRow("service master code")
        << SERVICE_ROW_LOCKED << "3807" << true << true << QString();
    QTest::newRow("wrong password on the operator row")
        << OPERATOR_ROW << "9173" << false << false << "Wrong password";
    QTest::newRow("service password on the operator row")
        << OPERATOR_ROW << "4w71" << false << false << "Wrong password";
    QTest::newRow("service master code on the operator row")
        << OPERATOR_ROW << "3807" << false << false << "Wrong password";
    QTest::newRow("operator password on the service row")
        << SERVICE_ROW_LOCKED << "9172" << false << false << "Wrong password";
    QTest::newRow("operator master code on the service row")
        << SERVICE_ROW_LOCKED << "k7mw" << false << false << "Wrong password";
}

void TestPagePassword::unlock()
{
    QFETCH(int, row);
    QFETCH(QString, password);
    QFETCH(bool, operatorMenu);
    QFETCH(bool, service);
    QFETCH(QString, hint);

    Screen screen;
    screen.startEntry(row);
    QCOMPARE(screen.hint(), QStringLiteral("Enter password"));
    // The guard is on as soon as the entry starts, yet type() does not wait for it: the characters
    // have to reach the entry all the same.
    QVERIFY(!screen.page->areKeyEventsEnabled());
    screen.type(password);
    QVERIFY(screen.settle());

    QCOMPARE(screen.shell.operatorUnlocked, operatorMenu);
    QCOMPARE(screen.shell.serviceUnlocked, service);
    QCOMPARE(screen.hint(), hint);
    // Either way the shell leaves edit mode.
    QVERIFY(!screen.page->isEditMode());
    QCOMPARE(screen.shell.getCurrentPage(), 0);
}

void TestPagePassword::unlockOpensTheMenu()
{
    Screen screen;
    QVERIFY(screen.enter(OPERATOR_ROW, "9172"));
    QCOMPARE(screen.visibleRows(screen.shell.view()->rightLabels),
             QStringList({"unlocked", "xxxx", "xxxx", "BACK"}));
    QCOMPARE(screen.shell.view()->headerLabels[2]->text(), QStringLiteral("OPERATOR MENU"));

    // The service row is now the third; its password opens the service menu as well.
    QVERIFY(screen.enter(SERVICE_ROW_OPERATOR, "4w71"));
    QVERIFY(screen.shell.serviceUnlocked);
    QCOMPARE(screen.shell.view()->headerLabels[2]->text(), QStringLiteral("SERVICE MENU"));

    // Up and Down scroll through the unlocked menu.
    click(&screen.shell, Qt::Key_Up);
    QCOMPARE(screen.shell.getCurrentPage(), 9);
}

void TestPagePassword::unlockedRowsStartNothing()
{
    Screen screen;
    screen.shell.operatorUnlocked = true;
    screen.page->enterAction();
    // The first press only enters edit mode on row 0. The second lands on the unlocked row and
    // must start no entry, which would show in a hint and a guard that blocks the keys.
    click(&screen.shell, Qt::Key_N);
    QCOMPARE(screen.page->getCursorRow(), 0);
    click(&screen.shell, Qt::Key_N);
    QVERIFY(screen.page->areKeyEventsEnabled());
    QVERIFY(screen.page->isEditMode());
    QCOMPARE(screen.right(0)->text(), QStringLiteral("unlocked"));
    QCOMPARE(screen.hint(), QString());

    // BACK leaves edit mode.
    for (int i = 0; i < 3; ++i)
        click(&screen.shell, Qt::Key_Down);
    // With only the operator menu unlocked BACK is row 3, after the change row and the service
    // row, hence three Downs.
    click(&screen.shell, Qt::Key_N);
    QVERIFY(!screen.page->isEditMode());
    QCOMPARE(screen.shell.getCurrentPage(), 0);
}

void TestPagePassword::entryShowsInItsRow()
{
    // Markup of the character being chosen. Accepted ones left of it show as '*', those still to
    // come as 'x'.
    const QString red = QStringLiteral("<font size=4 color=#ff4040>");
    Screen screen;
    screen.startEntry(SERVICE_ROW_LOCKED);
    QCOMPARE(screen.right(1)->text(), red + "0</font>xxx");
    QCOMPARE(screen.right(0)->text(), QStringLiteral("xxxx"));
    // The encoder turned down from '0' shows 'z'; Up is the encoder's minus direction.
    click(&screen.shell, Qt::Key_Up);
    QCOMPARE(screen.right(1)->text(), red + "z</font>xxx");
    // From 'z' the two Downs give '0' and then '1'. The three presses accept '1', '0' and '0', as
    // each new character starts at '0', so three stars stand before the fourth, still open one.
    click(&screen.shell, Qt::Key_Down);
    click(&screen.shell, Qt::Key_Down);
    click(&screen.shell, Qt::Key_N);
    click(&screen.shell, Qt::Key_N);
    click(&screen.shell, Qt::Key_N);
    QCOMPARE(screen.right(1)->text(), "***" + red + "0</font>");
    // Neither the shell nor the cursor moves while a password is typed.
    QCOMPARE(screen.shell.getCurrentPage(), 0);
    QCOMPARE(screen.page->getCursorRow(), SERVICE_ROW_LOCKED);
}

void TestPagePassword::changePassword_data()
{
    QTest::addColumn<bool>("service");
    QTest::newRow("operator password") << false;
    QTest::newRow("service password") << true;
}

void TestPagePassword::changePassword()
{
    QFETCH(bool, service);
    const char *path
        = service ? CPagePassword::SERVICE_PASSWORD_PATH : CPagePassword::OPERATOR_PASSWORD_PATH;
    const int changeRow = service ? CHANGE_SERVICE_ROW : CHANGE_OPERATOR_ROW;
    const QString oldPassword = service ? QStringLiteral("4w71") : QStringLiteral("9172");
    const int unlockRow = service ? SERVICE_ROW_LOCKED : OPERATOR_ROW;
    // Writes a store first, so the change meets an existing file; changeWithoutStoreCreatesIt()
    // covers the other case.
    QVERIFY(XmlDatenPool::save());

    {
        // The inner block ends this shell before the next is built, so the unlock flags are lost
        // and only the store carries the new password over.
        Screen screen;
        QVERIFY(screen.enter(unlockRow, oldPassword));
        screen.startEntry(changeRow);
        screen.type("1234");
        QCOMPARE(screen.hint(), QStringLiteral("Repeat password"));
        QVERIFY(!screen.page->areKeyEventsEnabled());
        // One entry alone must store nothing; the hash is written only after the repeat matches.
        QCOMPARE(XmlDatenPool::getString(QLatin1String(path)), QString());
        screen.type("1234");
        QCOMPARE(screen.hint(), QStringLiteral("Password changed!"));
        QCOMPARE(XmlDatenPool::getString(QLatin1String(path)), NEW_PASSWORD_HASH);
        // Back to navigation on the same row, still in edit mode.
        QVERIFY(screen.settle());
        QVERIFY(screen.page->isEditMode());
        QCOMPARE(screen.page->getCursorRow(), changeRow);
        QCOMPARE(screen.right(changeRow)->text(), QStringLiteral("xxxx"));
        // The other password is untouched.
        const char *otherPath = service ? CPagePassword::OPERATOR_PASSWORD_PATH
                                        : CPagePassword::SERVICE_PASSWORD_PATH;
        QCOMPARE(XmlDatenPool::getString(QLatin1String(otherPath)), QString());
    }

    // With the shell started anew the old password is refused and the new one opens.
    Screen screen;
    QVERIFY(screen.enter(unlockRow, oldPassword));
    QCOMPARE(screen.hint(), QStringLiteral("Wrong password"));
    QVERIFY(!screen.shell.operatorUnlocked);
    QVERIFY(screen.enter(unlockRow, "1234"));
    QCOMPARE(screen.hint(), QString());
    QVERIFY(screen.shell.operatorUnlocked);
    QCOMPARE(screen.shell.serviceUnlocked, service);
}

void TestPagePassword::mismatchedRepeatChangesNothing()
{
    QVERIFY(XmlDatenPool::save());
    // The whole file is kept for a byte comparison, so a change to any other part of it would show
    // too.
    const QByteArray before = TestFiles::readFile(storePath());
    Screen screen;
    QVERIFY(screen.enter(OPERATOR_ROW, "9172"));
    screen.startEntry(CHANGE_OPERATOR_ROW);
    screen.type("1234");
    screen.type("1235");
    QCOMPARE(screen.hint(), QStringLiteral("Passwords don't match!"));
    QCOMPARE(TestFiles::readFile(storePath()), before);

    // A new change starts again with the first entry.
    QVERIFY(screen.settle());
    // The cursor still stands on the change row in edit mode, so one press is enough. Being asked
    // for the repeat after a single entry shows that the first password of the failed attempt was
    // dropped.
    click(&screen.shell, Qt::Key_N);
    screen.type("1234");
    QCOMPARE(screen.hint(), QStringLiteral("Repeat password"));
}

void TestPagePassword::changeWithoutStoreCreatesIt()
{
    QFile::remove(storePath());
    Screen screen;
    QVERIFY(screen.enter(OPERATOR_ROW, "9172"));
    screen.startEntry(CHANGE_OPERATOR_ROW);
    screen.type("1234");
    screen.type("1234");
    QCOMPARE(screen.hint(), QStringLiteral("Password changed!"));
    QVERIFY(QFile::exists(storePath()));
    QCOMPARE(XmlDatenPool::getString(QLatin1String(CPagePassword::OPERATOR_PASSWORD_PATH)),
             NEW_PASSWORD_HASH);
}

void TestPagePassword::changeWithUnreadableStoreReportsFailure()
{
    // A damaged store is not overwritten by the password alone.
    const QByteArray damaged = "<!--00000000000000000000000000000000-->\n<ServiceMode/>";
    QVERIFY(TestFiles::writeFile(storePath(), damaged));
    Screen screen;
    // An unreadable store gives no password of its own, so the built-in one has to open the menu
    // here.
    QVERIFY(screen.enter(OPERATOR_ROW, "9172"));
    screen.startEntry(CHANGE_OPERATOR_ROW);
    screen.type("1234");
    screen.type("1234");
    QCOMPARE(screen.hint(), QStringLiteral("Password not saved!"));
    QCOMPARE(TestFiles::readFile(storePath()), damaged);
    QVERIFY(screen.settle());

    // The default still opens the menu.
    Screen again;
    QVERIFY(again.enter(OPERATOR_ROW, "9172"));
    QVERIFY(again.shell.operatorUnlocked);
}

void TestPagePassword::accessSettingsReplaceTheDefaults_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("operatorMenu");
    QTest::addColumn<bool>("service");
    // The first four words come from the settings file and take over from the last four. Those are
    // the built-in ones that unlock_data() expects to work, and they must now open nothing.
    QTest::newRow("configured operator password") << OPERATOR_ROW << "abcd" << true << false;
    QTest::newRow("configured operator master code") << OPERATOR_ROW << "zzzz" << true << false;
    QTest::newRow("configured service password") << SERVICE_ROW_LOCKED << "bbbb" << true << true;
    QTest::newRow("configured service master code") << SERVICE_ROW_LOCKED << "yyyy" << true << true;
    QTest::newRow("built-in operator password") << OPERATOR_ROW << "9172" << false << false;
    QTest::newRow("built-in operator master code") << OPERATOR_ROW << "k7mw" << false << false;
    QTest::newRow("built-in service password") << SERVICE_ROW_LOCKED << "4w71" << false << false;
    QTest::newRow("built-in service master code") << SERVICE_ROW_LOCKED << "3807" << false << false;
}

void TestPagePassword::accessSettingsReplaceTheDefaults()
{
    QFETCH(int, row);
    QFETCH(QString, password);
    QFETCH(bool, operatorMenu);
    QFETCH(bool, service);

    // Written before the shell is built, so the values are in place whenever they are read.
    QVERIFY(TestFiles::writeFile(confPath(),
                                 "[access]\n"
                                 "defaultOperatorPassword=abcd\n"
                                 "defaultServicePassword=bbbb\n"
                                 "operatorMasterCode=zzzz\n"
                                 "serviceMasterCode=yyyy\n"));
    Screen screen;
    QVERIFY(screen.enter(row, password));
    QCOMPARE(screen.shell.operatorUnlocked, operatorMenu);
    QCOMPARE(screen.shell.serviceUnlocked, service);
}

void TestPagePassword::noPasswordOrHashIsLoggedOrShown()
{
    QFile::remove(storePath());
    Screen screen;
    // The sequence passes through a refusal, both kinds of unlock, a stored change and a
    // mismatched one, so that these paths have had their chance to log or show a secret.
    QVERIFY(screen.enter(OPERATOR_ROW, "1111"));
    QVERIFY(screen.enter(OPERATOR_ROW, "9172"));
    QVERIFY(screen.enter(SERVICE_ROW_OPERATOR, "3807"));
    screen.startEntry(CHANGE_SERVICE_ROW);
    screen.type("1234");
    screen.type("1234");
    QCOMPARE(screen.hint(), QStringLiteral("Password changed!"));
    QVERIFY(screen.settle());
    screen.startEntry(CHANGE_OPERATOR_ROW);
    screen.type("5678");
    screen.type("5679");
    QVERIFY(screen.settle());

    // Besides the typed words the list holds built-in ones that were not typed, and hashes, since
    // a stored value must not leak either.
    const QStringList secrets = {"1111",
                                 "9172",
                                 "3807",
                                 "1234",
                                 "5678",
                                 "5679",
                                 "4w71",
                                 "k7mw",
                                 NEW_PASSWORD_HASH,
                                 CPagePassword::passwordHash("9172"),
                                 CPagePassword::passwordHash("4w71")};
    // With an empty log the loop below would pass without checking anything.
    QVERIFY(!device->io.lines.isEmpty());
    for (const TestIoManager::LogLine &line : device->io.lines) {
        for (const QString &secret : secrets) {
            QVERIFY2(!line.text.contains(secret) && !line.place.contains(secret),
                     qPrintable(line.text));
        }
    }
    const CStandardView *view = screen.shell.view();
    for (const QString &secret : secrets) {
        QVERIFY(!view->hintLabel->text().contains(secret));
        // Hidden rows are searched too, because their text may be left from an earlier state.
        for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
            QVERIFY(!view->leftLabels[i]->text().contains(secret));
            QVERIFY(!view->rightLabels[i]->text().contains(secret));
        }
    }
}

CORVANA_TEST_MAIN(TestPagePassword)
#include "tst_cpagepassword.moc"
