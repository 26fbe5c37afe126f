/*
 * Drives the software update page through its key handler and checks what the user, the stick and
 * the platform get to see. A Screen puts the page on a shared view; the test fills a folder that
 * stands for the USB stick, picks a row and compares hint, details, report file and the calls
 * recorded by the test device. An update ends either at once with a result set on the device, or
 * later with the exit of a shell script, and then the test has to run the event loop until the
 * progress timer stops. Device settings that the page reads on entering must be made before the
 * Screen is built. The restart test ends the application's loop and therefore has to stay last.
 */
#include "app/globals.h"
#include "app/startoptions.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "servicemode/clabel.h"
#include "servicemode/cpageupdate.h"
#include "servicemode/cstandardview.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// keyPressEvent answers with this number to stay on the page in edit mode and with -1 to leave
// edit mode.
constexpr int PAGE_ID = 3;
// Shows up twice in the report: 4711 gives the file update-4711.txt and the serial number line,
// which twoUpdatesAppendTwoReports spells out as a literal. Change both together.
constexpr int SERIAL = 4711;
const QString START_HINT = QStringLiteral("Press enter for file selection dialog.");
// The line breaks at both ends belong to the text. The hint is compared with them, and in the
// details the leading one leaves an empty line between the program's output and the verdict.
const QString SUCCESS = QStringLiteral("\nUpdate successful, please switch off device.\n");
const QString CHECKSUM = QStringLiteral("\nUpdate FAILED, wrong checksum, please verify file.\n");
const QString TRY_AGAIN = QStringLiteral("\nUpdate FAILED, please try again.\n");

// Lets a test end the key guard at once instead of waiting for its timer.
class Page : public CPageUpdate
{
public:
    using CPageUpdate::CPageUpdate;
    // The key guard after an action runs out.
    void settle()
    {
        // Stopped before the handler is called by hand, so that a pending timeout does not call it
        // a second time.
        keyEventKillTimer.stop();
        keyEventKillTimerExpired();
    }
};

// The update page on the shared view, current and in scroll mode.
struct Screen
{
    // Entering the page is part of construction. With the update argument and a stored name the
    // whole pick-up happens in here, so the stick, the name file and the device's results must be
    // ready before.
    explicit Screen(const StartOptions &options = StartOptions())
        : view(&shell)
        , page(&shell, PAGE_ID, &view, options.update)
    {
        page.enterAction();
    }

    // Enter in scroll mode opens edit mode and reaches the page, as the shell does it.
    int open()
    {
        // The answer tells whether the list opened: PAGE_ID if it did, -1 if a low battery or a
        // missing stick kept it closed.
        page.enterEditMode();
        return page.keyPressEvent(Qt::Key_Return);
    }
    // Opens the list and chooses the row with the name.
    int choose(const QString &name)
    {
        open();
        const QList<QListWidgetItem *> found = page.fileList()->findItems(name, Qt::MatchExactly);
        // -2 is neither of the page's answers seen here, so a row that is missing or listed twice
        // cannot pass for a normal return to scroll mode.
        if (found.size() != 1)
            return -2;
        page.fileList()->setCurrentItem(found.first());
        return page.keyPressEvent(Qt::Key_Return);
    }
    // Row texts from top to bottom, the closing BACK row included, so one comparison covers choice
    // and order.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < page.fileList()->count(); ++i)
            names << page.fileList()->item(i)->text();
        return names;
    }
    QString hint() const { return view.hintLabel->text(); }
    QString details() const { return page.detailsView()->toPlainText(); }
    // The progress timer is active from the start of the program to its end, which makes it the
    // sign the tests wait on.
    bool running() { return page.progressTimer()->isActive(); }

    // The page is built with pointers to the other two, so they are declared ahead of it.
    // Destruction runs the other way: the shell goes last and, as a parent widget, finds no member
    // left to delete.
    QWidget shell;
    CStandardView view;
    Page page;
};

// Goes through the global manager, so it may be called only once init has made the device.
QString usbRoot()
{
    return global::ioManager->getUsbPath();
}

QString reportPath()
{
    return usbRoot() + QStringLiteral("/update-%1.txt").arg(SERIAL);
}

// The content is a dummy: the outcome is set by the device's result or the script's exit code, not
// by these bytes. A failed write gives false, hence the QVERIFY around the calls.
bool putOnStick(const QString &name)
{
    return TestFiles::writeFile(usbRoot() + '/' + name, "update image");
}

} // namespace

// Qt Test runs the slots in the order of their declaration and calls init and cleanup around every
// data row, so each row starts with a new device and an empty stick.
class TestPageUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void batteryRule_data();
    void batteryRule();
    void lowBatteryKeepsTheListClosed();
    void fileNames_data();
    void fileNames();
    void listShowsTheUpdateFilesSorted();
    void nameThatCannotBeStoredIsNotOffered();
    void emptyStickListsOnlyBack();
    void noStick();
    void downgradeIsRefused();
    void vanishedFileIsNotFound();
    void resultOfThePlatform_data();
    void resultOfThePlatform();
    void wrongChecksumWritesNoReport();
    void twoUpdatesAppendTwoReports();
    void outputWithCarriageReturnsOverwritesTheLine();
    void fileNameReachesTheProgramAsOneArgument();
    void programThatCannotStartFails();
    void crashedProgramFailsOnce();
    void enterSwitchesDetailsWhileRunning();
    void progressBarAdvances();
    void nameFileIsTakenOnlyWithUpdateArgument_data();
    void nameFileIsTakenOnlyWithUpdateArgument();
    // Last: after QCoreApplication::exit every later event loop of the thread ends at once.
    void restartPathExitsWithTheNameStored_data();
    void restartPathExitsWithTheNameStored();

private:
    // A shell script in a private folder; the update file's path is its first argument.
    QString script(const QByteArray &body);

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<QTemporaryDir> scripts;
};

// The device comes first, since the data pool and the stick's path used below are reached through
// it.
void TestPageUpdate::init()
{
    device = std::make_unique<TestDevice>();
    device->datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = SERIAL;
    // The default here is an update inside the running program; tests of the restart path switch
    // this on themselves.
    device->io.setUpdateByRestart(false);
    // Sensors have to exist beforehand, so that a test can see the page drop them during an update
    // and bring them back afterwards.
    device->io.createSensors(SensorService::SERVICE_IDLE);
    // Removed and made again, so that neither update files nor reports of an earlier row are left
    // to be listed or appended to.
    QDir(usbRoot()).removeRecursively();
    QVERIFY(QDir().mkpath(usbRoot()));
    // A name left by an earlier test would be picked up by the next Screen that is started with
    // the update argument.
    QFile::remove(CPageUpdate::updateNamePath());
    scripts = std::make_unique<QTemporaryDir>();
}

// Runs after a failed test as well; the temporary folder removes its scripts when it is destroyed.
void TestPageUpdate::cleanup()
{
    scripts.reset();
    device.reset();
}

// Returns the path of the new script, or an empty string if it could not be written.
QString TestPageUpdate::script(const QByteArray &body)
{
    // Counts over the whole run, so two scripts never share a file name, not even within one test.
    static int count = 0;
    const QString path = scripts->filePath(QStringLiteral("update%1.sh").arg(++count));
    if (!TestFiles::writeFile(path, "#!/bin/sh\n" + body))
        return QString();
    // The owner's execute bit is needed because the script is started as a program itself, through
    // its #! line.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// An update is refused only if a battery is present, holds less than 50 % and is being drained. So
// 49 % at -1 fails, 50 % at -800 passes, and 10 % passes as soon as the current is 0 or positive.
void TestPageUpdate::batteryRule_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("charge");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("ok");
    QTest::newRow("49 %, discharging") << 1 << 49 << -1 << false;
    QTest::newRow("50 %, discharging") << 1 << 50 << -800 << true;
    QTest::newRow("10 %, on mains") << 1 << 10 << 0 << true;
    QTest::newRow("10 %, charging") << 1 << 10 << 500 << true;
    QTest::newRow("no battery") << 0 << 10 << -500 << true;
}

void TestPageUpdate::batteryRule()
{
    QFETCH(int, present);
    QFETCH(int, charge);
    QFETCH(int, current);
    QFETCH(bool, ok);
    kavix_battery_info battery;
    battery.present = present;
    battery.relativeCharge = charge;
    battery.current = current;
    device->io.setBatteryInfo(battery);

    // Built after the battery values are set, because the hint is chosen when the page is entered.
    Screen s;
    QCOMPARE(s.page.batteryOk(), ok);
    QCOMPARE(s.hint(),
             ok ? START_HINT
                : QStringLiteral("Battery capacity < 50%! To perform an update,\n"
                                 "please connect device to power supply."));
    QCOMPARE(s.view.headerLabels[0]->text(), QStringLiteral("Software Update"));
    // The shell is never shown in these tests, so isVisible would be false for every label;
    // isHidden tells whether the page itself has hidden it.
    QVERIFY(!s.view.hintLabel->isHidden());
}

void TestPageUpdate::lowBatteryKeepsTheListClosed()
{
    kavix_battery_info battery;
    battery.present = 1;
    battery.relativeCharge = 30;
    battery.current = -100;
    device->io.setBatteryInfo(battery);
    // A fitting file is on the stick, so an empty stick cannot be the reason for the closed list.
    QVERIFY(putOnStick("ZQ53917-4553.hex"));

    Screen s;
    QCOMPARE(s.open(), -1);
    QVERIFY(!s.page.isListShown());
    // The battery is checked before the stick is touched: no mount has been asked for.
    QVERIFY(device->io.usbMounts.isEmpty());
}

// The name has to begin with the product number in either case and contain .hex. A slash or two
// dots in a row rule it out, so an accepted name stays within the stick's top folder. A revision
// of -1 means that the name holds none.
void TestPageUpdate::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("updateFile");
    QTest::addColumn<int>("revision");
    QTest::newRow("newer") << "ZQ53917-4553.hex" << true << 4553;
    QTest::newRow("case ignored") << "zq53917-4551.HEX" << true << 4551;
    QTest::newRow("no revision") << "ZQ53917.hex" << true << -1;
    QTest::newRow("revision not a number") << "ZQ53917-abc.hex" << true << -1;
    QTest::newRow("suffix after hex") << "ZQ53917-4552.hex.gz" << true << 4552;
    QTest::newRow("blanks and signs") << "ZQ53917 $(x);y-4553.hex" << true << 4553;
    QTest::newRow("other product") << "ZQ53918-4553.hex" << false << 4553;
    QTest::newRow("other type") << "ZQ53917-4553.bin" << false << -1;
    QTest::newRow("prefix") << "xZQ53917-4553.hex" << false << 4553;
    QTest::newRow("folder") << "ZQ53917/x.hex" << false << -1;
    QTest::newRow("parent folder") << "ZQ53917..hex" << false << -1;
    QTest::newRow("empty") << "" << false << -1;
}

// The two functions are independent: xZQ53917-4553.hex is no update file and still yields 4553,
// while ZQ53917.hex is one and yields -1.
void TestPageUpdate::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, updateFile);
    QFETCH(int, revision);
    QCOMPARE(CPageUpdate::isUpdateFileName(name), updateFile);
    QCOMPARE(CPageUpdate::revisionOf(name), revision);
}

void TestPageUpdate::listShowsTheUpdateFilesSorted()
{
    for (const char *name : {"ZQ53917-4553.hex", "zq53917-4554.HEX", "ZQ53917-4552.hex.gz",
                             "readme.txt", "ZQ53918-4553.hex"})
        QVERIFY(putOnStick(name));
    // The folder and the symbolic link have fitting names and still must not be listed: only
    // regular files count.
    QVERIFY(QDir().mkpath(usbRoot() + "/ZQ53917-folder.hex"));
    QVERIFY(QFile::link(TestFiles::dataFile("Datenpool.dat"), usbRoot() + "/ZQ53917-link.hex"));

    Screen s;
    QCOMPARE(s.open(), PAGE_ID);
    QVERIFY(s.page.isListShown());
    QVERIFY(!s.page.fileList()->isHidden());
    QCOMPARE(s.page.fileList()->geometry(), QRect(90, 60, 610, 360));
    QCOMPARE(s.listed(),
             (QStringList {"ZQ53917-4552.hex.gz", "ZQ53917-4553.hex", "zq53917-4554.HEX", "BACK"}));
    // The cursor starts on BACK, here row 3 behind three files, so a second Enter by mistake does
    // not start an update.
    QCOMPARE(s.page.fileList()->currentRow(), 3);
    // Opening the list starts the key guard. It shows only in this flag: keys handed straight to
    // keyPressEvent below still move the cursor.
    QVERIFY(!s.page.areKeyEventsEnabled());
    QCOMPARE(device->io.usbMounts, QList<bool> {true});

    // The cursor stops at both ends.
    const std::pair<int, int> steps[]
        = {{Qt::Key_Down, 3}, {Qt::Key_Up, 2},  {Qt::Key_M, 1},    {Qt::Key_Up, 0},
           {Qt::Key_Up, 0},   {Qt::Key_Tab, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}};
    // M moves like Up and Tab like Down. From row 3 the first Down stays at 3, three moves up
    // reach 0, the next Up stays there, and three moves down end on BACK again.
    for (const auto &[key, row] : steps) {
        QCOMPARE(s.page.keyPressEvent(key), PAGE_ID);
        QCOMPARE(s.page.fileList()->currentRow(), row);
    }
    // Keys typed on the list itself go the same way.
    QTest::keyClick(s.page.fileList(), Qt::Key_Up);
    // Exactly one row up from 3. If both the list and the page acted on the key, the cursor would
    // be on row 1.
    QCOMPARE(s.page.fileList()->currentRow(), 2);
}

void TestPageUpdate::nameThatCannotBeStoredIsNotOffered()
{
    QVERIFY(putOnStick("ZQ53917-4553.hex"));
    // A letter outside Latin-1 is no obstacle: the name is storable and has to be offered.
    QVERIFY(putOnStick(QStringLiteral("ZQ53917\u0416-9999.hex")));
    // Bytes that are no UTF-8: the name read from the disk holds a replacement character and
    // names no file.
    const QByteArray raw = QFile::encodeName(usbRoot()) + "/ZQ53917\xff-4554.hex";
    // Created with the system call because a QString cannot carry the single byte 0xff into a file
    // name. O_EXCL makes the call fail if the file is already there.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(!CPageUpdate::isStorableName(QStringLiteral("ZQ53917\ufffd-4554.hex")));
    QVERIFY(CPageUpdate::isStorableName(QStringLiteral("ZQ53917\u0416-9999.hex")));

    Screen s;
    s.open();
    QCOMPARE(s.listed(),
             (QStringList {"ZQ53917-4553.hex", QStringLiteral("ZQ53917\u0416-9999.hex"), "BACK"}));
}

void TestPageUpdate::emptyStickListsOnlyBack()
{
    Screen s;
    s.open();
    QCOMPARE(s.listed(), QStringList {"BACK"});
    // BACK is the only row and already selected, so Enter closes the list and asks to leave edit
    // mode.
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), -1);
    QVERIFY(!s.page.isListShown());
    QVERIFY(s.page.fileList()->isHidden());
    QCOMPARE(s.hint(), START_HINT);
    // The shell's part after an answer of -1. By then the stick must have been mounted once and
    // released once.
    s.page.leaveEditMode();
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
}

void TestPageUpdate::noStick()
{
    device->io.setMountUsbResult(false);
    Screen s;
    QCOMPARE(s.open(), -1);
    QCOMPARE(s.hint(), QStringLiteral("No USB stick found!"));
    QVERIFY(!s.page.isListShown());
}

void TestPageUpdate::downgradeIsRefused()
{
    QVERIFY(putOnStick("ZQ53917-4551.hex"));
    // With the restart path switched on, a file accepted by mistake would leave a stored name
    // behind, which the check further down would find.
    device->io.setUpdateByRestart(true);
    Screen s;
    // 4551 is below the running 4552. The page stays in edit mode so that the message can be read.
    QCOMPARE(s.choose("ZQ53917-4551.hex"), PAGE_ID);
    QCOMPARE(s.hint(), QStringLiteral("Downgrade not allowed!"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"new rev: 4551 current: 4552\""), 1), 1);
    QVERIFY(!s.running());
    QVERIFY(s.page.progress()->isHidden());
    QVERIFY(!QFile::exists(CPageUpdate::updateNamePath()));
    QVERIFY(device->io.preparedUpdates.isEmpty());

    // Enter opens the list again once the key guard has run out.
    s.page.settle();
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), PAGE_ID);
    QVERIFY(s.page.isListShown());
}

void TestPageUpdate::vanishedFileIsNotFound()
{
    QVERIFY(putOnStick("ZQ53917-4553.hex"));
    Screen s;
    s.open();
    // Removed between listing and choosing: the row is still there, but the file behind it is
    // gone.
    QVERIFY(QFile::remove(usbRoot() + "/ZQ53917-4553.hex"));
    s.page.fileList()->setCurrentRow(0);
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), PAGE_ID);
    QCOMPARE(s.hint(), QStringLiteral("File not found!"));
    QVERIFY(device->io.preparedUpdates.isEmpty());
    s.page.settle();
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), PAGE_ID);
    // The stick is read again at each opening, so the vanished file has left the list.
    QCOMPARE(s.listed(), QStringList {"BACK"});
}

// 0 is success and the only result that writes a report, 22 is a wrong checksum, and any other
// value, such as -1 or 3, asks to try again.
void TestPageUpdate::resultOfThePlatform_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("report");
    QTest::newRow("left unchanged") << -1 << TRY_AGAIN << false;
    QTest::newRow("success") << 0 << SUCCESS << true;
    QTest::newRow("wrong checksum") << 22 << CHECKSUM << false;
    QTest::newRow("other failure") << 3 << TRY_AGAIN << false;
}

void TestPageUpdate::resultOfThePlatform()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(bool, report);
    device->io.setUpdateResult(result);
    // A name without a revision counts as -1, yet it is not refused as a downgrade.
    QVERIFY(putOnStick("ZQ53917.hex"));

    Screen s;
    s.choose("ZQ53917.hex");
    QCOMPARE(device->io.preparedUpdates, QStringList {usbRoot() + "/ZQ53917.hex"});
    // No program was set, so the result is already there when choose returns and no event loop has
    // to run.
    QVERIFY(!s.running());
    QCOMPARE(s.hint(), text);
    QVERIFY(s.details().endsWith(text));
    // The bar is filled at the end whatever the result, and the stick is synced and released after
    // a failure too.
    QCOMPARE(s.page.progress()->value(), CPageUpdate::PROGRESS_MAXIMUM);
    QCOMPARE(QFile::exists(reportPath()), report);
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
    QCOMPARE(device->io.syncCount, 1);
    // The sensors were never stopped: no second interface is asked for.
    QCOMPARE(device->io.countLines(QStringLiteral("already exists!")), 0);
    QVERIFY(device->io.getSensors());
}

void TestPageUpdate::wrongChecksumWritesNoReport()
{
    // The exit code of the program is read like the platform's own result: 22 again means a wrong
    // checksum.
    device->io.setUpdateProgram({script("echo verifying\nexit 22\n")});
    QVERIFY(putOnStick("ZQ53917-4553.hex"));

    Screen s;
    s.choose("ZQ53917-4553.hex");
    // The program runs beside the test. Its output and its end arrive only through the event loop,
    // so right after choose the update is still under way.
    QVERIFY(s.running());
    QCOMPARE(s.hint(), QStringLiteral("Performing update. Press enter for details."));
    // The XC controller is not served during the update.
    QVERIFY(!device->io.getSensors());
    // Runs the event loop while waiting, up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);

    QCOMPARE(s.hint(), CHECKSUM);
    // The whole text in order: two lines of the page, the script's output, an empty line and the
    // verdict.
    QCOMPARE(s.details(),
             QStringLiteral("preparing update from ZQ53917-4553.hex\n"
                            "starting update...\nverifying\n")
                 + CHECKSUM);
    QVERIFY(!QFile::exists(reportPath()));
    QVERIFY(device->io.getSensors());
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
    QCOMPARE(device->io.countLines(QStringLiteral("\"Exiting for update\"")), 0);
}

void TestPageUpdate::twoUpdatesAppendTwoReports()
{
    device->io.setUpdateProgram({script("exit 0\n")});
    QVERIFY(putOnStick("ZQ53917-4553.hex"));
    QVERIFY(putOnStick("ZQ53917-4560.hex"));

    Screen s;
    QCOMPARE(s.choose("ZQ53917-4553.hex"), PAGE_ID);
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    QCOMPARE(s.hint(), SUCCESS);
    QVERIFY(!s.page.progress()->isHidden());
    QVERIFY(s.page.detailsView()->isHidden());

    // Enter after the end returns to the start text and leaves edit mode.
    s.page.settle();
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), -1);
    QCOMPARE(s.hint(), START_HINT);
    QVERIFY(s.page.progress()->isHidden());
    QCOMPARE(s.details(), QString());
    s.page.leaveEditMode();

    QCOMPARE(s.choose("ZQ53917-4560.hex"), PAGE_ID);
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    QCOMPARE(s.hint(), SUCCESS);

    // The report takes its time from the device's fixed clock. The expected text is computed
    // because the same second reads differently in each time zone.
    const QString date = QDateTime::fromSecsSinceEpoch(TestDevice::DEFAULT_NOW)
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The report is Latin-1 with CR LF line ends, so the u umlaut is the single byte 0xfc. The
    // escape ends there only because the h after it is no hex digit.
    auto reportFor = [&date](const char *file) {
        return "\r\nSoftwareupdate durchgef\xfchrt / software update performed:\r\n"
               "Datum / date: "
            + date.toLatin1()
            + "\r\nSeriennummer / serial number: 4711\r\n"
              "Updatedatei / update file: "
            + QByteArray(file) + "\r\n\r\n\r\nUnterschrift / signature:\r\n\r\n\r\n\r\n";
    };
    const QByteArray reports = TestFiles::readFile(reportPath());
    QVERIFY(reports.startsWith("\r\nSoftwareupdate durchgef\xfc"));
    // The second report is appended to the first in the same file, in the order of the updates.
    QCOMPARE(reports, reportFor("ZQ53917-4553.hex") + reportFor("ZQ53917-4560.hex"));
}

void TestPageUpdate::outputWithCarriageReturnsOverwritesTheLine()
{
    // The doubled backslashes and percent signs leave a plain percent sign and a carriage return
    // in the output. The last word goes to standard error, which has to appear in the details as
    // well.
    device->io.setUpdateProgram(
        {script("echo checking\nprintf '10%%\\r'\nprintf '20%%\\r'\necho done >&2\nexit 0\n")});
    QVERIFY(putOnStick("ZQ53917.hex"));

    Screen s;
    s.choose("ZQ53917.hex");
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    // 20% has replaced 10%, and the text that follows continues on that same line.
    QCOMPARE(s.details(),
             QStringLiteral("preparing update from ZQ53917.hex\nstarting update...\n"
                            "checking\n20%done\n")
                 + SUCCESS);

    // The same text handed over piece by piece.
    s.page.detailsView()->clear();
    // Calling appendOutput directly fixes where one piece ends, which the pipe of a running
    // program does not.
    s.page.appendOutput("a\n");
    s.page.appendOutput("10%\r");
    s.page.appendOutput("20%\r");
    QCOMPARE(s.details(), QStringLiteral("a\n20%"));
}

void TestPageUpdate::fileNameReachesTheProgramAsOneArgument()
{
    // Holds a blank, a command substitution and a semicolon, all of which a shell would act on.
    const QString name = QStringLiteral("ZQ53917 $(touch pwned);x-4553.hex");
    const QString marker = scripts->filePath("pwned");
    // Prints each argument in its own brackets. Had the path been split at the blank, no single
    // pair of brackets would hold all of it.
    device->io.setUpdateProgram({script("cd \"$(dirname \"$0\")\"\nprintf '[%s]\\n' \"$@\"\n")});
    QVERIFY(putOnStick(name));

    Screen s;
    QCOMPARE(s.choose(name), PAGE_ID);
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    QVERIFY(s.details().contains('[' + usbRoot() + '/' + name + "]\n"));
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(s.hint(), SUCCESS);
}

void TestPageUpdate::programThatCannotStartFails()
{
    device->io.setUpdateProgram({scripts->filePath("missing-updater")});
    QVERIFY(putOnStick("ZQ53917.hex"));

    Screen s;
    s.choose("ZQ53917.hex");
    // Waits here too, as the failed start may be reported only through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    QCOMPARE(s.hint(), TRY_AGAIN);
    // After this failure the details replace the bar, whereas after a success the bar stays in
    // view.
    QVERIFY(!s.page.detailsView()->isHidden());
    QVERIFY(s.page.progress()->isHidden());
    QVERIFY(!QFile::exists(reportPath()));
    QVERIFY(device->io.getSensors());
}

void TestPageUpdate::crashedProgramFailsOnce()
{
    // The script kills itself, so there is no exit code to read, only a crash. QProcess announces
    // that both as an error and as the end of the process, but the verdict may be written just
    // once.
    device->io.setUpdateProgram({script("echo started\nkill -9 $$\n")});
    QVERIFY(putOnStick("ZQ53917.hex"));

    Screen s;
    s.choose("ZQ53917.hex");
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    // Let the second report of the end arrive as well.
    QTest::qWait(50);
    QCOMPARE(s.hint(), TRY_AGAIN);
    QCOMPARE(s.details().count(QStringLiteral("Update FAILED")), 1);
    QVERIFY(s.details().contains("started\n"));
    QVERIFY(!s.page.detailsView()->isHidden());
    QVERIFY(!QFile::exists(reportPath()));
    QCOMPARE(device->io.usbMounts, (QList<bool> {true, false}));
}

void TestPageUpdate::enterSwitchesDetailsWhileRunning()
{
    const QString go = scripts->filePath("go");
    // The script waits until a file named go appears beside it. The test thus decides when the
    // update ends and does not depend on timing.
    device->io.setUpdateProgram({script(
        "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.01; done\necho finished\nexit 0\n")});
    QVERIFY(putOnStick("ZQ53917.hex"));

    Screen s;
    s.choose("ZQ53917.hex");
    QVERIFY(s.running());
    QVERIFY(!s.page.progress()->isHidden());
    QVERIFY(s.page.detailsView()->isHidden());
    QCOMPARE(s.view.softkeyLabels[8]->text(), QStringLiteral("ENTER"));
    QCOMPARE(s.view.softkeyLabels[10]->text(), QString());

    // Enter swaps the bar and the details in both directions, and N acts like Enter. Only one of
    // the two is shown at a time.
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Return), PAGE_ID);
    QVERIFY(!s.page.detailsView()->isHidden());
    QVERIFY(s.page.progress()->isHidden());
    // Other keys do nothing while the update runs.
    QCOMPARE(s.page.keyPressEvent(Qt::Key_Up), PAGE_ID);
    QVERIFY(!s.page.detailsView()->isHidden());
    QCOMPARE(s.page.keyPressEvent(Qt::Key_N), PAGE_ID);
    QVERIFY(s.page.detailsView()->isHidden());
    QVERIFY(!s.page.progress()->isHidden());
    QVERIFY(!device->io.getSensors());

    // An empty file will do, since the script asks only whether it exists.
    QVERIFY(TestFiles::writeFile(go, QByteArray()));
    QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 5000);
    QCOMPARE(s.hint(), SUCCESS);
    QVERIFY(s.details().contains("finished\n"));
    QVERIFY(device->io.getSensors());
}

void TestPageUpdate::progressBarAdvances()
{
    Screen s;
    // One step each 120 ms and 1000 steps make a full bar after 120 s, unless the update ends
    // earlier and fills it.
    QCOMPARE(s.page.progressTimer()->interval(), 120);
    QCOMPARE(s.page.progress()->maximum(), 1000);
    QCOMPARE(s.page.progress()->geometry(), QRect(100, 350, 600, 40));
    QCOMPARE(s.page.progress()->value(), 0);
    // Called by hand in place of the timer: two timeouts move the bar from 0 to 2.
    s.page.pgTimeout();
    s.page.pgTimeout();
    QCOMPARE(s.page.progress()->value(), 2);
    // Shown again, the page starts the bar afresh.
    s.page.enterAction();
    QCOMPARE(s.page.progress()->value(), 0);
}

// The column kept says whether the name file survives. With --update it is used up at the first
// start even if its content is refused, so a bad name does not come back; without the argument it
// is left alone.
void TestPageUpdate::nameFileIsTakenOnlyWithUpdateArgument_data()
{
    const QString cyrillic = QStringLiteral("ZQ53917\u0416-9999.hex");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("updated");
    QTest::addColumn<bool>("kept");
    QTest::newRow("--update") << QStringList {"--update"} << "ZQ53917-4553.hex"
                              << QByteArray("ZQ53917-4553.hex") << true << false;
    QTest::newRow("--sm") << QStringList {"--sm"} << "ZQ53917-4553.hex"
                          << QByteArray("ZQ53917-4553.hex") << false << true;
    QTest::newRow("not an update file") << QStringList {"--update"} << "ZQ53917-4553.hex"
                                        << QByteArray("../Datenpool.dat") << false << false;
    QTest::newRow("empty") << QStringList {"--update"} << "ZQ53917-4553.hex" << QByteArray()
                           << false << false;
    QTest::newRow("name outside Latin-1, UTF-8")
        << QStringList {"--update"} << cyrillic << cyrillic.toUtf8() << true << false;
    // Read as UTF-8, a Latin-1 name would be another one: it is not taken.
    QTest::newRow("not UTF-8") << QStringList {"--update"} << QStringLiteral("ZQ53917\u00e4.hex")
                               << QByteArray("ZQ53917\xe4.hex") << false << false;
}

void TestPageUpdate::nameFileIsTakenOnlyWithUpdateArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, updated);
    QFETCH(bool, kept);
    // A platform that restarts for updates: the picked-up update must not end the program
    // again.
    device->io.setUpdateByRestart(true);
    device->io.setUpdateResult(0);
    QVERIFY(putOnStick(file));
    QVERIFY(TestFiles::writeFile(CPageUpdate::updateNamePath(), content));

    // The update has already run when the constructor returns, with no key pressed, and the page
    // is then in edit mode to show the result.
    Screen s(StartOptions::parse(arguments));
    QCOMPARE(QFile::exists(CPageUpdate::updateNamePath()), kept);
    QCOMPARE(device->io.preparedUpdates.size(), updated ? 1 : 0);
    QCOMPARE(s.page.isEditMode(), updated);
    QCOMPARE(s.hint(), updated ? SUCCESS : START_HINT);
    QCOMPARE(device->io.countLines(QStringLiteral("Exiting for update")), 0);
    QCOMPARE(device->io.stopLoggingCount, 0);
    if (updated) {
        QCOMPARE(device->io.preparedUpdates.first(), usbRoot() + '/' + file);
        QCOMPARE(s.hint(), SUCCESS);
    }
    // Only for the ASCII name: the report is Latin-1 and cannot hold the Cyrillic letter.
    if (updated && file == QLatin1String("ZQ53917-4553.hex"))
        QVERIFY(TestFiles::readFile(reportPath()).contains("update file: ZQ53917-4553.hex\r\n"));
}

void TestPageUpdate::restartPathExitsWithTheNameStored_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("revision");
    QTest::newRow("ASCII name") << "ZQ53917-4553.hex" << 4553;
    QTest::newRow("name outside Latin-1") << QStringLiteral("ZQ53917\u0416-9999.hex") << 9999;
}

void TestPageUpdate::restartPathExitsWithTheNameStored()
{
    QFETCH(QString, file);
    QFETCH(int, revision);
    device->io.setUpdateByRestart(true);
    device->datenpool->savingEnabled = true;
    QVERIFY(putOnStick(file));
    // A file whose name the Latin-1 form would give, so that a wrong name finds a file.
    QVERIFY(putOnStick(QString::fromLatin1(file.toLatin1())));
    // Removed first, so that finding it later proves the data pool was saved on the way out.
    QFile::remove(TestFiles::dataFile("Datenpool.xml"));

    {
        // The inner block destroys this page before the next one is built, as the end of the
        // program would.
        Screen s;
        // The application's own loop, which the exit for the update ends.
        QTimer guard;
        // If the page never ends the loop, this does so after 900 ms with 42, and the comparison
        // with 99 fails instead of hanging.
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        guard.start(900);
        int answer = 0;
        // The choice is made from inside the running loop, because an exit called before exec
        // would have no effect. The answer is captured by reference and outlives the loop.
        QTimer::singleShot(0, &s.page, [&s, &answer, file] { answer = s.choose(file); });
        QCOMPARE(QCoreApplication::exec(), 99);
        guard.stop();
        QCOMPARE(answer, PAGE_ID);
        QCOMPARE(TestFiles::readFile(CPageUpdate::updateNamePath()), file.toUtf8());
        QCOMPARE(device->io.countLines(QStringLiteral("\"Exiting for update\""), 1), 1);
        QCOMPARE(
            device->io.countLines(QStringLiteral("\"new rev: %1 current: 4552\"").arg(revision), 1),
            1);
        QCOMPARE(device->io.stopLoggingCount, 1);
        QVERIFY(QFile::exists(TestFiles::dataFile("Datenpool.xml")));
        // Nothing is installed before the restart; only the name has been stored, as UTF-8.
        QVERIFY(device->io.preparedUpdates.isEmpty());
        QCOMPARE(s.hint(), QStringLiteral("preparing update from ") + file);
    }

    // The start after the restart installs the very file chosen.
    device->io.setUpdateResult(0);
    // The restart setting is still on, yet this start installs the file instead of exiting again.
    // The stored name must lead to the chosen file and not to the one with the Latin-1 form of its
    // name.
    Screen again(StartOptions::parse({QStringLiteral("--update")}));
    QCOMPARE(device->io.preparedUpdates, QStringList {usbRoot() + '/' + file});
    QCOMPARE(again.hint(), SUCCESS);
    QVERIFY(!QFile::exists(CPageUpdate::updateNamePath()));
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    // Widgets need a QApplication, so it is made before the test object and outlives it.
    QApplication app(argc, argv);
    initCorvanaResources();
    TestPageUpdate tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cpageupdate.moc"
