// The final-test page against a test bench on the other end of its serial port (a socket pair
// of the test platform): the bytes the bench sends and exactly the bytes it gets back.
#include "app/buildrevision.h"
#include "app/globals.h"
#include "control/link/sensorinterface.h"
#include "control/link/xctestdata.h"
#include "datapool/datenpool.h"
#include "datapool/datenpoolfile.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/xmldatenpool.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagetestsfinal.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cversionutils.h"
#include "servicemode/cxcutils.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <ctime>
#include <memory>
#include <vector>

namespace {

// keyPressEvent() returns the number of the page to show next: this number to stay, or 8 for the
// module tests page.
constexpr int PAGE_ID = 10;
const QString PORT = QStringLiteral("/dev/ttyUSB0");

// The page on the shared view, opened from the module tests page, with the bench on its port.
struct Bench
{
    // The port has to exist before enterAction(), which tries to open it at once. With withPort
    // false the page starts without a converter and arms its retry timer.
    explicit Bench(TestIoManager &platform, bool withPort = true)
        : io(platform)
        , view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
        if (withPort)
            io.addSerialPort(PORT);
        page.enterAction();
        page.enterEditMode();
    }

    // The bench writes; the page reads as its notifier would have it.
    bool send(const QByteArray &bytes)
    {
        // Calls the read method directly instead of waiting for the event loop, so a command has
        // been carried out and answered when send() returns. False means that the bytes could not
        // be written and the page was not asked to read.
        if (!io.peerWrite(PORT, bytes))
            return false;
        page.readFromSerialPort();
        return true;
    }
    // With the default time-out of 0 this takes what the page has already sent. An empty result
    // then means that there was no answer.
    QByteArray answer(int timeoutMs = 0) { return io.peerRead(PORT, timeoutMs); }
    QByteArray exchange(const QByteArray &bytes)
    {
        send(bytes);
        return answer();
    }
    // Rows 0 to 2 show the received text, the command and its parameters or an error; row 4 shows
    // the text sent last. Among the softkey labels, 3 has the port settings, 4 the converter and 5
    // the XC state.
    QString row(int index) const { return view.rightLabels[index]->text(); }
    QString status(int index) const { return view.softkeyLabels[index]->text(); }

    TestIoManager &io;
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the shell exists before the view and the page receive it, and outlives both.
    QWidget shell;
    CStandardView view;
    CPageTestsFinal page;
};

IntegerEinstellParameter *setting(int id)
{
    return global::datenpool->getEPByID(unsigned(id));
}

// The calendar time the platform is handed for a local date and time.
qint64 calendarTime(const QDate &date, const QTime &time)
{
    // The fields of tm count years from 1900 and months from 0: 2 January 2021, 03:04 becomes year
    // 121, month 0, day 2. With tm_isdst at -1 mktime() finds out itself whether summer time
    // applies; 0 would shift summer dates by an hour in zones that have it.
    struct tm local = {};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    local.tm_sec = time.second();
    local.tm_isdst = -1;
    return qint64(mktime(&local));
}

} // namespace

// Each test builds its own Bench on the device made by init(), so the page is gone again before
// cleanup() takes the device away. Tests that need an answering XC controller call startBoard()
// first; without it the page sees the XC as offline. The slots run in the order of their
// declaration, which the last one relies on.
class TestPageTestsFinal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void screen();
    void commandTable();
    void portMissingIsRetried();
    void leavingClosesThePort();
    void lostPortIsReopenedLater();
    void xcStateShownWhenItChanges();
    void answers_data();
    void answers();
    void lineEnds();
    void linesSplitAndJoined();
    void overlongLineIsRefused();
    void lineMadeTooLongByItsLastReadIsRefused();
    void serialNumbers_data();
    void serialNumbers();
    void brightness_data();
    void brightness();
    void leds_data();
    void leds();
    void powerUpSeconds();
    void co2Pump_data();
    void co2Pump();
    void revisions_data();
    void revisions();
    void setEpRestoresARefusedValue();
    void settingByName();
    void date_data();
    void date();
    void benchDateForms_data();
    void benchDateForms();
    void eraseLogs();
    void eraseLogsDoesNotFollowALinkedFolder();
    void upgradeFileNames_data();
    void upgradeFileNames();
    void pictures();
    void loopback();
    void queryXmlHoldsNoPassword();
    void xmlComesBack();
    void xmlAloneTimesOut();
    void xcCommands();
    void xcChannels();
    void keyTest_data();
    void keyTest();
    void keyTestAnswersOtherCommandsWithAQuestionMark();
    void keyTestThroughTheShellAfterAStartWithFinaltest();
    void linesDuringACommandWaitForIt();
    void bleedTimeTakesItsOwnLinesMeanwhile();
    // Last: after QCoreApplication::exit every later event loop of the thread ends at once.
    void deviceFailureTestSavesAndEnds();

private:
    void startBoard();

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<XcResponder> board;
};

void TestPageTestsFinal::init()
{
    // These values are static and outlive a page, so one test would otherwise leak into the next.
    // The -1 is neither offline (0) nor online (1), so the first state looked at counts as a
    // change.
    CXCUtils::busyFlag = 0;
    CPageTestsFinal::lastXcOnline = -1;
    CPageTestsFinal::bleedStatus = CPageTestsFinal::BLEED_STATUS_NONE;
    CPageTestsFinal::maxBleedTimeMs = 0;
    device = std::make_unique<TestDevice>();
    // Time only passes as the XC utilities sleep.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
}

// Some tests install a sleep handler that refers to their own local variables, which no longer
// exist here. It is therefore removed before the sensors are stopped, and the device goes after
// the sensors that were created on its platform.
void TestPageTestsFinal::cleanup()
{
    board.reset();
    CXCUtils::setSleepHandler({});
    stopSensors();
    device.reset();
    CXCUtils::busyFlag = 0;
}

// Brings the XC link up in service mode: the responder is attached to the platform before the
// sensors are created, and one exchange has to succeed before the page can find the XC online. A
// failed QVERIFY marks the test as failed but returns from this helper alone, not from its caller.
void TestPageTestsFinal::startBoard()
{
    board = std::make_unique<XcResponder>();
    board->serveServiceMode(device->io);
    device->io.createSensors(SensorService::SERVICE_IDLE);
    QVERIFY(board->cycle());
}

void TestPageTestsFinal::screen()
{
    Bench bench(device->io);
    const QString left[]
        = {"Received String", "      command", "      parameters", "", "Transmitted String"};
    // Row 3 has an empty text but must still be visible; row 5 is the first left label that is
    // hidden.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bench.view.leftLabels[i]->text(), left[i]);
        QVERIFY(!bench.view.leftLabels[i]->isHidden());
    }
    QVERIFY(bench.view.leftLabels[5]->isHidden());
    QCOMPARE(bench.view.leftLabels[3]->style(), 5);
    QCOMPARE(bench.view.rightLabels[3]->style(), 5);
    QCOMPARE(bench.row(5), QStringLiteral("BACK"));
    QCOMPARE(bench.view.rightLabels[5]->style(), 1);
    QVERIFY(bench.view.rightLabels[6]->isHidden());
    QCOMPARE(bench.page.getCursorRow(), 5);
    QCOMPARE(bench.status(8), QStringLiteral("ENTER"));
    QCOMPARE(bench.status(10), QString());
    QCOMPARE(bench.status(3), QStringLiteral("Com Port:\n115200, 8N1, off"));
    QCOMPARE(bench.status(4), QStringLiteral("USB/serial conv\ndetected"));
    QCOMPARE(bench.view.hintLabel->geometry(), QRect(85, 340, 625, 60));
    QVERIFY(!bench.view.hintLabel->isHidden());
    QCOMPARE(device->io.openedPorts.last(), qMakePair(PORT, 115200));
    // The page names itself where the page number stands until edit mode writes the number.
    Bench fresh(device->io);
    // The constructor of Bench has already switched to edit mode. Leaving and entering again
    // without enterEditMode() shows the header as it is before that switch.
    fresh.page.leaveAction();
    fresh.page.enterAction();
    QCOMPARE(fresh.view.headerLabels[1]->text(), QStringLiteral("Final Test Procedure"));
    // Enter leaves for the module tests.
    QCOMPARE(bench.page.keyPressEvent(Qt::Key_Return), 8);
    // The 8 returned above is a request to the caller. The page has not been left, so it goes on
    // handling keys, and the cursor has no other row to move to.
    QCOMPARE(bench.page.keyPressEvent(Qt::Key_Down), PAGE_ID);
}

// Checks the rules that the table of commands has to keep: two characters for a code, no code
// twice, and a smallest number of parameters that does not exceed the largest. The last index is
// 39, and an index past the end gives null instead of an entry.
void TestPageTestsFinal::commandTable()
{
    QSet<QString> codes;
    for (int i = 0; i < CPageTestsFinal::COMMAND_COUNT; ++i) {
        const TestBenchCommand *command = CPageTestsFinal::command(i);
        QVERIFY(command);
        QCOMPARE(command->code.size(), 2);
        QVERIFY(!codes.contains(command->code));
        codes.insert(command->code);
        QVERIFY(command->minParams <= command->maxParams);
    }
    QVERIFY(!CPageTestsFinal::command(40));
    QCOMPARE(CPageTestsFinal::command(0)->name, QStringLiteral("set factory defaults"));
    QCOMPARE(CPageTestsFinal::command(39)->code, QStringLiteral("qz"));
}

void TestPageTestsFinal::portMissingIsRetried()
{
    Bench bench(device->io, false);
    QVERIFY(!bench.page.isPortOpen());
    QCOMPARE(bench.status(4), QStringLiteral("USB/serial conv\nnot detected"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"open com port failed!\""), 3), 1);
    // The timer is single shot, so a try that fails again has to arm it anew.
    QTimer *retry = bench.page.getRetryTimer();
    QVERIFY(retry);
    QVERIFY(retry->isActive());
    QVERIFY(retry->isSingleShot());
    QCOMPARE(retry->interval(), 2000);

    // The converter is plugged in: the next try finds it.
    device->io.addSerialPort(PORT);
    // Fires the time-out at once instead of waiting two seconds. The timer is stopped first, so it
    // can't run out a second time and the check below shows that a successful try does not arm it
    // again. The signal is private to QTimer, hence the call by name.
    retry->stop();
    QVERIFY(QMetaObject::invokeMethod(retry, "timeout"));
    QVERIFY(bench.page.isPortOpen());
    QCOMPARE(bench.status(4), QStringLiteral("USB/serial conv\ndetected"));
    QVERIFY(!retry->isActive());
    QCOMPARE(bench.exchange("qv\n"), QByteArray("qv: 1\r\n"));
}

void TestPageTestsFinal::leavingClosesThePort()
{
    Bench bench(device->io);
    // Lights an LED and shows a picture, so that leaving has something to undo.
    bench.send("sl 2\nst 1\n");
    QVERIFY(!bench.page.dotInversionPicture()->isHidden());
    // From here the records hold just what leaving does: one sound request of 0 and one switch-off
    // for each LED.
    device->io.clearRecords();
    bench.page.leaveAction();
    QVERIFY(!bench.page.isPortOpen());
    QCOMPARE(device->io.countLines(QStringLiteral("\"closed com port.\""), 1), 1);
    QVERIFY(bench.page.dotInversionPicture()->isHidden());
    QCOMPARE(device->io.sounds, QList<int> {0});
    QCOMPARE(device->io.muteLed, QList<bool> {false});
    QCOMPARE(device->io.alarmLed, QList<bool> {false});
    QCOMPARE(bench.view.leftLabels[3]->style(), 0);
    QCOMPARE(bench.status(4), QString());
    QVERIFY(bench.view.hintLabel->isHidden());
    // Entering again opens a fresh line.
    bench.page.enterAction();
    QVERIFY(bench.page.isPortOpen());
    // The port was opened once by the constructor of Bench and once by entering again.
    QCOMPARE(device->io.serialOpenCount(PORT), 2);
    QCOMPARE(bench.exchange("qv\r"), QByteArray("qv: 1\r\n"));
}

// A converter pulled out leaves a descriptor that is always readable and never gives bytes.
void TestPageTestsFinal::lostPortIsReopenedLater()
{
    Bench bench(device->io);
    // Leaves an unfinished line behind. Losing the port has to drop it, or the first command after
    // reopening would be read as "qqv" and refused.
    QVERIFY(bench.send("q"));
    QVERIFY(device->io.closeFd(bench.page.portDescriptor()));
    bench.page.readFromSerialPort();
    QVERIFY(!bench.page.isPortOpen());
    QCOMPARE(device->io.countLines(QStringLiteral("\"com port lost\""), 3), 1);
    QCOMPARE(bench.status(4), QStringLiteral("USB/serial conv\nnot detected"));
    QVERIFY(bench.page.pendingBytes().isEmpty());
    QTimer *retry = bench.page.getRetryTimer();
    QVERIFY(retry && retry->isActive());
    QCOMPARE(retry->interval(), 2000);
    // As in the test of the missing port, the time-out is fired by hand. The port itself is still
    // offered, so this try succeeds.
    retry->stop();
    QVERIFY(QMetaObject::invokeMethod(retry, "timeout"));
    QVERIFY(bench.page.isPortOpen());
    QCOMPARE(bench.exchange("qv\n"), QByteArray("qv: 1\r\n"));
}

// The last state shown is kept in a static member, whereas leaving clears the label. On entering
// again with the XC still offline the state is 0 as before, so the label stays empty; the change
// from 0 to 1 fills it.
void TestPageTestsFinal::xcStateShownWhenItChanges()
{
    Bench bench(device->io);
    bench.page.testXcOnline();
    QCOMPARE(bench.status(5), QStringLiteral("XC\noffline"));
    QCOMPARE(CPageTestsFinal::lastXcOnline, 0);
    // Shown again only when it changes, even after the page was left.
    bench.page.leaveAction();
    bench.page.enterAction();
    bench.page.testXcOnline();
    QCOMPARE(bench.status(5), QString());
    startBoard();
    bench.page.testXcOnline();
    QCOMPARE(bench.status(5), QStringLiteral("XC\nonline"));
}

// The bytes of an answer tell its kind. A command that sets something is echoed, a query adds a
// colon and the value, both ended by CR LF. A refused line gives "?" and a failed action "!", both
// ended by LF CR, the other way round. An empty answer means that nothing is sent. The last two
// columns name a row of the screen and the text it must show.
void TestPageTestsFinal::answers_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");

    QTest::newRow("battery") << QByteArray("qa\r") << QByteArray("qa: 1\r\n") << 0 << "qa";
    QTest::newRow("unknown code") << QByteArray("xx\n") << QByteArray("?\n\r") << 1
                                  << "unknown command!";
    QTest::newRow("codes are case sensitive")
        << QByteArray("QA\n") << QByteArray("?\n\r") << 1 << "unknown command!";
    // The echo repeats the line byte for byte, blanks and tab included, while row 0 shows the
    // words with single blanks between them.
    QTest::newRow("spacing kept in the echo")
        << QByteArray("  sa   14\t 100  \n") << QByteArray("  sa   14\t 100  \r\n") << 0
        << "sa 14 100";
    QTest::newRow("too few parameters")
        << QByteArray("sa 14\n") << QByteArray("?\n\r") << 2 << "wrong number!";
    QTest::newRow("too many parameters")
        << QByteArray("qa 1\n") << QByteArray("?\n\r") << 2 << "wrong number!";
    QTest::newRow("other valve") << QByteArray("sa 16 100\n") << QByteArray("?\n\r") << 2
                                 << "wrong number!";
    QTest::newRow("not a number") << QByteArray("sb x\n") << QByteArray("?\n\r") << 2
                                  << "wrong format!";
    QTest::newRow("value out of range")
        << QByteArray("sb 2\n") << QByteArray("?\n\r") << 2 << "value illegal!";
    QTest::newRow("factory defaults")
        << QByteArray("fd\n") << QByteArray("fd: 1\r\n") << 1 << "set factory defaults";
    // The length of 11 is given because the text contains a NUL, at which the constructor would
    // otherwise stop: two letters, the NUL, seven letters and the line end.
    QTest::newRow("text after NUL ignored")
        << QByteArray("qv\0garbage\n", 11) << QByteArray("qv: 1\r\n") << 0 << "qv";
    QTest::newRow("query ep sends nothing")
        << QByteArray("qe 1 2\n") << QByteArray() << 1 << "query ep";
    QTest::newRow("query time sends nothing")
        << QByteArray("qz\n") << QByteArray() << 1 << "query time";
    QTest::newRow("serial number index")
        << QByteArray("qn 7\n") << QByteArray("?\n\r") << 2 << "value illegal!";
    QTest::newRow("co2 module") << QByteArray("sy 1\n") << QByteArray("sy 1\r\n") << 1
                                << "set co2 module installed";
    QTest::newRow("uptime") << QByteArray("qp\n") << QByteArray("qp: 0\r\n") << 2 << "0";
    QTest::newRow("bluetooth address without module")
        << QByteArray("qb at\n") << QByteArray("qb at: 0\r\n") << 1 << "query bluetooth";
    QTest::newRow("bluetooth unknown")
        << QByteArray("qb xx\n") << QByteArray("?\n\r") << 2 << "wrong number!";
    QTest::newRow("xc offline") << QByteArray("qt 3\n") << QByteArray("!\n\r") << 2
                                << "no xc data!";
    QTest::newRow("no xc answer") << QByteArray("sc 82\n") << QByteArray("!\n\r") << 2 << "82";
    QTest::newRow("sc argument not eight digits")
        << QByteArray("sc 81 1234\n") << QByteArray("?\n\r") << 2 << "wrong format!";
    QTest::newRow("speaker") << QByteArray("ss 4\n") << QByteArray("ss 4\r\n") << 2 << "500Hz sine";
    QTest::newRow("calibration without value")
        << QByteArray("sq 12\n") << QByteArray("?\n\r") << 2 << "wrong number!";
    QTest::newRow("co2 zeroed only")
        << QByteArray("sq 23 5\n") << QByteArray("?\n\r") << 2 << "wrong number!";
    QTest::newRow("vcom out of range")
        << QByteArray("sv 128\n") << QByteArray("?\n\r") << 2 << "value illegal!";
    // There is no VCOM device here, so the old value reads as -1. The new one is the raw text for
    // 5 with bit 0 clear: 2 * 5 = 10.
    QTest::newRow("vcom set sends nothing")
        << QByteArray("sv 5\n") << QByteArray() << 2 << "old -1 new 10";
    // The argument is hexadecimal: 10000 is 65536, one more than a 16-bit word can hold.
    QTest::newRow("production date beyond a word")
        << QByteArray("sf 10000\n") << QByteArray("?\n\r") << 2 << "value illegal!";
    QTest::newRow("i2c line") << QByteArray("si sdb 1\n") << QByteArray("?\n\r") << 2
                              << "value illegal!";
}

void TestPageTestsFinal::answers()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(int, row);
    QFETCH(QString, shown);
    Bench bench(device->io);
    QCOMPARE(bench.exchange(sent), answer);
    QCOMPARE(bench.row(row), shown);
    // The last transmitted text: the reply character or the answer without its line end.
    if (answer.endsWith("\r\n"))
        QCOMPARE(bench.row(4), QString::fromLatin1(answer.chopped(2)));
    else if (!answer.isEmpty())
        QCOMPARE(bench.row(4), QString::fromLatin1(answer.left(1)));
    // Refused or not, a command leaves no parameters, hint or bytes behind that could get into the
    // next one.
    QVERIFY(bench.page.getParameters().isEmpty());
    QCOMPARE(bench.view.hintLabel->text(), QString());
    QVERIFY(bench.page.pendingBytes().isEmpty());
}

void TestPageTestsFinal::lineEnds()
{
    Bench bench(device->io);
    // CR LF ends the line and then an empty one.
    QCOMPARE(bench.exchange("qa\r\n"), QByteArray("qa: 1\r\n?\n\r"));
    QCOMPARE(bench.row(0), QString());
    QCOMPARE(bench.row(4), QStringLiteral("?"));
    // A line of blanks has no command code and is refused like an empty one.
    QCOMPARE(bench.exchange("   \n"), QByteArray("?\n\r"));
    QCOMPARE(device->io.countLines(QStringLiteral("Expected")), 0);
}

// Several lines in one read are answered in order. A line without its end is kept silently, and
// the next read completes it.
void TestPageTestsFinal::linesSplitAndJoined()
{
    Bench bench(device->io);
    QCOMPARE(bench.exchange("qv\nqa\n"), QByteArray("qv: 1\r\nqa: 1\r\n"));
    QCOMPARE(bench.exchange("q"), QByteArray());
    QCOMPARE(bench.page.pendingBytes(), QByteArray("q"));
    QCOMPARE(bench.exchange("v\r"), QByteArray("qv: 1\r\n"));
}

// Sends 6000 bytes without a line end. The page stops collecting one byte above the limit, which
// bounds its memory and is still enough to tell that the line was too long. However many reads
// follow, the log gets one message.
void TestPageTestsFinal::overlongLineIsRefused()
{
    Bench bench(device->io);
    const QByteArray chunk(1000, 'a');
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(bench.exchange(chunk), QByteArray());
        QVERIFY(bench.page.pendingBytes().size() <= CPageTestsFinal::MAX_LINE_BYTES + 1);
    }
    // Refused as a whole once it ends; the next line is taken as usual.
    QCOMPARE(bench.exchange("aaa\nqv\n"), QByteArray("?\n\rqv: 1\r\n"));
    QCOMPARE(device->io.countLines(QStringLiteral("line too long"), 3), 1);
    QVERIFY(bench.page.pendingBytes().isEmpty());
}

// The last read brings the rest of the line and its end at once.
void TestPageTestsFinal::lineMadeTooLongByItsLastReadIsRefused()
{
    Bench bench(device->io);
    // Blanks after the code: the line would be answered were its length not looked at.
    const QByteArray blanks(1000, ' ');
    QCOMPARE(bench.exchange("qv" + blanks), QByteArray());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bench.exchange(blanks), QByteArray());
    // The reads so far have brought 2 + 4 * 1000 = 4002 bytes without an answer. This one adds 500
    // blanks, the end and a further command, so the length has to be checked when the end is found
    // and not just while bytes are collected.
    QCOMPARE(bench.exchange(QByteArray(500, ' ') + "\nqv\n"), QByteArray("?\n\rqv: 1\r\n"));
    QCOMPARE(device->io.countLines(QStringLiteral("line too long"), 3), 1);
    QVERIFY(bench.page.pendingBytes().isEmpty());
    // A line of the longest length is taken.
    const QByteArray longest = "qv" + QByteArray(CPageTestsFinal::MAX_LINE_BYTES - 2, ' ');
    for (int at = 0; at < longest.size(); at += 1000)
        QCOMPARE(bench.exchange(longest.mid(at, 1000)), QByteArray());
    QCOMPARE(bench.exchange("\n"), longest + ": 1\r\n");
}

// Numbers are refused in two ways. Eleven characters are too long and get a message of their own
// in the log. 2147483648 has ten digits and passes that check, but is one more than a signed
// 32-bit number can hold, so it is refused without a message, as are letters and negative numbers.
// An empty last column means that the log is not checked.
void TestPageTestsFinal::serialNumbers_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    QTest::newRow("stored") << QByteArray("sn 6 123\n") << QByteArray("sn 6 123\r\n") << "123"
                            << "";
    QTest::newRow("largest") << QByteArray("sn 6 2147483647\n") << QByteArray("sn 6 2147483647\r\n")
                             << "2147483647"
                             << "";
    QTest::newRow("eleven characters")
        << QByteArray("sn 6 12345678901\n") << QByteArray("?\n\r") << "value illegal!"
        << "\"Serial number has too many digits\"";
    QTest::newRow("beyond the data pool")
        << QByteArray("sn 6 2147483648\n") << QByteArray("?\n\r") << "value illegal!"
        << "";
    QTest::newRow("not a number") << QByteArray("sn 6 12a\n") << QByteArray("?\n\r")
                                  << "value illegal!"
                                  << "";
    QTest::newRow("negative") << QByteArray("sn 6 -5\n") << QByteArray("?\n\r") << "value illegal!"
                              << "";
    QTest::newRow("index too large")
        << QByteArray("sn 7 1\n") << QByteArray("?\n\r") << "value illegal!"
        << "\"First param must be between 0...6\"";
    QTest::newRow("index not a number")
        << QByteArray("sn x 1\n") << QByteArray("?\n\r") << "wrong format!"
        << "";
}

void TestPageTestsFinal::serialNumbers()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    // A number that none of the rows sends, so a refused command can be seen to have left the old
    // one in place.
    global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = 77;
    Bench bench(device->io);
    QCOMPARE(bench.exchange(sent), answer);
    QCOMPARE(bench.row(2), shown);
    if (!logged.isEmpty())
        QCOMPARE(device->io.countLines(logged, 3), 1);
    const bool stored = answer != "?\n\r";
    // In an accepted line the number is the third word: section(' ', 2) makes "123" of "sn 6 123".
    // After a refusal the query has to return the 77 from above.
    const QByteArray number
        = stored ? bench.page.getCurrentLine().section(' ', 2).toLatin1() : QByteArray("77");
    QCOMPARE(bench.exchange("qn 6\n"), "qn 6: " + number + "\r\n");
    // Index 6 is the device's own number; the others are left alone.
    QCOMPARE(QByteArray::number(global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE]),
             number);
    QCOMPARE(global::datenpool->serialNumbers[DatenPool::SERIAL_MAINBOARD], 0);
}

// The letters g and k change the brightness by 10 up and down, a number sets it directly. The text
// shows the step asked for and the value reached: from 95, "g" shows +10 although the value stops
// at 100. A number shows its difference to the old value, 30 - 50 = -20, and no difference counts
// as brighter.
void TestPageTestsFinal::brightness_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("after");
    QTest::newRow("brighter") << 50 << QByteArray("sd g") << "brighter (+10) 60" << 60;
    QTest::newRow("brighter at the top") << 95 << QByteArray("sd g") << "brighter (+10) 100" << 100;
    QTest::newRow("darker") << 50 << QByteArray("sd k") << "darker (-10) 40" << 40;
    QTest::newRow("value") << 50 << QByteArray("sd 30") << "darker (-20) 30" << 30;
    QTest::newRow("same value") << 50 << QByteArray("sd 50") << "brighter (+0) 50" << 50;
}

void TestPageTestsFinal::brightness()
{
    QFETCH(int, before);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    QFETCH(int, after);
    setting(EinstellParameterSet::BRIGHTNESS)->setValue(before);
    Bench bench(device->io);
    QCOMPARE(bench.exchange(sent + '\n'), sent + "\r\n");
    QCOMPARE(bench.row(2), shown);
    QCOMPARE(device->io.brightness.last(), after);
    QCOMPARE(setting(EinstellParameterSet::BRIGHTNESS)->value(), after);
    QCOMPARE(bench.exchange("sd\n"), "sd: " + QByteArray::number(after) + "\r\n");
    // One above the largest value is refused outright, not cut down to 100 as a step is.
    QCOMPARE(bench.exchange("sd 101\n"), QByteArray("?\n\r"));
    QCOMPARE(setting(EinstellParameterSet::BRIGHTNESS)->value(), after);
}

// An empty list means that the LED was not touched, a list with false that it was switched off.
// Turning on one LED leaves the other as it is; only 0 switches both.
void TestPageTestsFinal::leds_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<bool>>("muteLed");
    QTest::addColumn<QList<bool>>("alarmLed");
    QTest::newRow("both off") << QByteArray("sl 0") << QByteArray("sl 0\r\n") << "off"
                              << QList<bool> {false} << QList<bool> {false};
    QTest::newRow("alarm led") << QByteArray("sl 1") << QByteArray("sl 1\r\n") << "alarm led on"
                               << QList<bool>() << QList<bool> {true};
    QTest::newRow("mute led") << QByteArray("sl 2") << QByteArray("sl 2\r\n") << "mute led on"
                              << QList<bool> {true} << QList<bool>();
    QTest::newRow("no such led") << QByteArray("sl 3") << QByteArray("?\n\r") << "value illegal!"
                                 << QList<bool>() << QList<bool>();
    QTest::newRow("not a number") << QByteArray("sl on") << QByteArray("?\n\r") << "wrong format!"
                                  << QList<bool>() << QList<bool>();
}

void TestPageTestsFinal::leds()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(QList<bool>, muteLed);
    QFETCH(QList<bool>, alarmLed);
    Bench bench(device->io);
    // Forgets what opening the page did to the LEDs, so the lists hold the effect of the command
    // alone.
    device->io.clearRecords();
    QCOMPARE(bench.exchange(sent + '\n'), answer);
    QCOMPARE(bench.row(2), shown);
    QCOMPARE(device->io.muteLed, muteLed);
    QCOMPARE(device->io.alarmLed, alarmLed);
}

// The uptime is the base that was set plus the whole seconds since the clock started. With 2500 ms
// passed and a base of 3600 this gives 3600 + 2 = 3602. The exchanges themselves take no time,
// because the fake clock moves only when it is told to.
void TestPageTestsFinal::powerUpSeconds()
{
    global::datenpool->savingEnabled = true;
    // Removes a file saved earlier, so that the one read below must come from the command.
    QFile::remove(TestFiles::dataFile("Datenpool.dat"));
    device->io.startClock();
    device->io.advanceMs(2500);
    Bench bench(device->io);
    QCOMPARE(bench.exchange("sp 3600\n"), QByteArray("sp 3600\r\n"));
    QCOMPARE(device->io.getUptimeBase(), 3600u);
    QCOMPARE(bench.exchange("qp\n"), QByteArray("qp: 3602\r\n"));
    // Saved at once, in the operating time of the device data.
    const QByteArray saved = TestFiles::readFile(TestFiles::dataFile("Datenpool.dat"));
    // The header is decoded straight from the bytes, so their number has to be checked first.
    QVERIFY(saved.size() >= DatenPoolFile::HEADER_SIZE);
    QCOMPARE(DatenPoolFile::decodeHeader(saved.constData()).uptime, 3602u);

    QCOMPARE(bench.exchange("sp -1\n"), QByteArray("?\n\r"));
    QCOMPARE(bench.row(2), QStringLiteral("wrong format!"));
    // A refused value leaves the earlier base in force.
    QCOMPARE(device->io.getUptimeBase(), 3600u);
}

// The pump has two states, and a number other than 0 turns it on. Without the sensors the command
// is still echoed as if it had worked, though the pump gets neither a start nor a stop. Text that
// is no number is refused before the pump is touched.
void TestPageTestsFinal::co2Pump_data()
{
    QTest::addColumn<bool>("sensors");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("stops");
    QTest::newRow("on") << true << QByteArray("su 1") << QByteArray("su 1\r\n") << 1 << 0;
    QTest::newRow("any other state is on")
        << true << QByteArray("su 7") << QByteArray("su 7\r\n") << 1 << 0;
    QTest::newRow("off") << true << QByteArray("su 0") << QByteArray("su 0\r\n") << 0 << 1;
    QTest::newRow("without the xc link")
        << false << QByteArray("su 1") << QByteArray("su 1\r\n") << 0 << 0;
    QTest::newRow("not a number") << true << QByteArray("su x") << QByteArray("?\n\r") << 0 << 0;
}

void TestPageTestsFinal::co2Pump()
{
    QFETCH(bool, sensors);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(int, starts);
    QFETCH(int, stops);
    if (sensors)
        device->io.createSensors(SensorService::SERVICE_IDLE);
    Bench bench(device->io);
    QCOMPARE(bench.exchange(sent + '\n'), answer);
    QCOMPARE(bench.row(1), QStringLiteral("set co2 pump"));
    QCOMPARE(device->io.co2.pumpStarts, starts);
    QCOMPARE(device->io.co2.pumpStops, stops);
}

// The first parameter selects the component and the second the kind, hw or sw. A known component
// for which that kind has no source answers "-", which is different from the "?" for a component
// or a kind that does not exist.
void TestPageTestsFinal::revisions_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    // The components count from 0, the versions from 1.
    QTest::newRow("mainboard hardware")
        << QByteArray("qr 1 hw") << QByteArray("qr 1 hw: MB-3\r\n") << 1 << "query revision";
    QTest::newRow("display hardware")
        << QByteArray("qr 4 hw") << QByteArray("qr 4 hw: D1.7\r\n") << 1 << "query revision";
    QTest::newRow("build revision")
        << QByteArray("qr 8 sw") << QByteArray("qr 8 sw: ") + BUILD_REVISION + "\r\n"
        << 1 << "query revision";
    QTest::newRow("kind without a source")
        << QByteArray("qr 4 sw") << QByteArray("qr 4 sw: -\r\n") << 1 << "query revision";
    QTest::newRow("component beyond the table")
        << QByteArray("qr 9 sw") << QByteArray("?\n\r") << 2 << "value illegal!";
    QTest::newRow("unknown kind") << QByteArray("qr 1 fw") << QByteArray("?\n\r") << 2
                                  << "wrong format!";
}

void TestPageTestsFinal::revisions()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(int, row);
    QFETCH(QString, shown);
    // The versions are kept outside the page and survive from one row to the next. They are
    // cleared before the device files are written, so that these are read, and again at the end,
    // so that no other test sees them.
    CVersionUtils::clearVersions();
    QVERIFY(
        device->io.writeDeviceFile(QString::fromLatin1(CVersionUtils::MAINBOARD_DEVICE), "MB-3\n"));
    QVERIFY(
        device->io.writeDeviceFile(QString::fromLatin1(CVersionUtils::DISPLAY_DEVICE), "D1.7\n"));
    Bench bench(device->io);
    QCOMPARE(bench.exchange(sent + '\n'), answer);
    QCOMPARE(bench.row(row), shown);
    CVersionUtils::clearVersions();
}

// The line is "se", the patient group, the number of the parameter and the value. Groups 1, 2 and
// 3 select Erw, Kind and KlKind. Refusing a value brings the old value of the parameter back, but
// the change of the group stays.
void TestPageTestsFinal::setEpRestoresARefusedValue()
{
    IntegerEinstellParameter *patient = setting(EinstellParameterSet::PATIENT);
    IntegerEinstellParameter *peep = setting(EinstellParameterSet::PEEP);
    patient->setValue(IntegerEinstellParameter::Erw);
    const int peepBefore = peep->value();
    Bench bench(device->io);
    // Just above the upper limit, the smallest value that must be refused.
    const QByteArray tooHigh = QByteArray::number(peep->upperLimit() + 1);
    QCOMPARE(bench.exchange("se 3 1 " + tooHigh + '\n'), QByteArray("?\n\r"));
    QCOMPARE(bench.row(2), QStringLiteral("value illegal!"));
    QCOMPARE(peep->value(), peepBefore);
    // The patient group is set before the parameter is looked at.
    QCOMPARE(patient->value(), int(IntegerEinstellParameter::KlKind));
    // There is no parameter 7, yet group 2 has been set by then. Group 4 in the next line does not
    // exist and leaves the patient at Kind.
    QCOMPARE(bench.exchange("se 2 7 5\n"), QByteArray("?\n\r"));
    QCOMPARE(patient->value(), int(IntegerEinstellParameter::Kind));
    QCOMPARE(bench.exchange("se 4 1 5\n"), QByteArray("?\n\r"));
    QCOMPARE(patient->value(), int(IntegerEinstellParameter::Kind));

    const int inRange = peep->lowerLimit() + 1;
    const QByteArray line = "se 1 1 " + QByteArray::number(inRange);
    QCOMPARE(bench.exchange(line + '\n'), line + "\r\n");
    QCOMPARE(peep->value(), inRange);
    QCOMPARE(patient->value(), int(IntegerEinstellParameter::Erw));
}

// With a name alone the command queries the setting, with a value behind it the setting is changed
// and the data pool is saved, for which saving has to be enabled here. Names are case sensitive:
// in small letters the same name is not found.
void TestPageTestsFinal::settingByName()
{
    global::datenpool->savingEnabled = true;
    setting(EinstellParameterSet::AUDIO_VOLUME)->setValue(40);
    Bench bench(device->io);
    QCOMPARE(bench.exchange("so AUDIO_VOLUME\n"), QByteArray("so AUDIO_VOLUME: 40\r\n"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"Current value of 'AUDIO_VOLUME' is 40.\""), 1),
             1);
    QCOMPARE(bench.exchange("so AUDIO_VOLUME 60\n"), QByteArray("so AUDIO_VOLUME 60\r\n"));
    QCOMPARE(setting(EinstellParameterSet::AUDIO_VOLUME)->value(), 60);
    QCOMPARE(device->io.countLines(QStringLiteral("\"setting EP AUDIO_VOLUME (33) to 60\""), 1), 1);
    QVERIFY(QFile::exists(TestFiles::dataFile("Datenpool.dat")));
    QCOMPARE(bench.exchange("so audio_volume\n"), QByteArray("?\n\r"));
    QCOMPARE(bench.row(2), QStringLiteral("wrong number!"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"EP 'audio_volume' not found!\""), 3), 1);
}

// Accepted arguments are a run of digits or a form with dots and colons. 0102030421 reads as month
// 01, day 02, hour 03, minute 04 and year 21. The argument has to match a form completely, so text
// behind a valid date spoils it, and 0230 fails because February has no 30th.
void TestPageTestsFinal::date_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("MMDDhhmmYY") << QByteArray("0102030421") << true << QDate(2021, 1, 2)
                                << QTime(3, 4);
    QTest::newRow("dotted with seconds")
        << QByteArray("2022.12.31-23:59:58") << true << QDate(2022, 12, 31) << QTime(23, 59, 58);
    QTest::newRow("a shell command")
        << QByteArray("0102030421;reboot") << false << QDate() << QTime();
    QTest::newRow("an option") << QByteArray("-s") << false << QDate() << QTime();
    QTest::newRow("no such day") << QByteArray("0230120021") << false << QDate() << QTime();
}

void TestPageTestsFinal::date()
{
    QFETCH(QByteArray, argument);
    QFETCH(bool, accepted);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    Bench bench(device->io);
    const QByteArray line = "sz " + argument;
    QCOMPARE(bench.exchange(line + '\n'), accepted ? line + "\r\n" : QByteArray("?\n\r"));
    if (accepted) {
        // The platform receives one time as a number of seconds, not the text of the argument. The
        // form made of digits has no seconds here, and they count as 0.
        QCOMPARE(device->io.dateTimes, QList<qint64> {calendarTime(date, time)});
        QCOMPARE(bench.row(2), QString::fromLatin1(argument));
    } else {
        // A refused argument must not reach the platform at all.
        QVERIFY(device->io.dateTimes.isEmpty());
        QCOMPARE(bench.row(2), QStringLiteral("value illegal!"));
    }
    // A platform that cannot set the clock is a failure, not an echo.
    device->io.setDateTimeResult(false);
    QCOMPARE(bench.exchange("sz 0102030421\n"), QByteArray("?\n\r"));
}

// Parts that are left out are taken from the given present, 15 June 2021: "07080910" gets the year
// 2021 and "23:05:07" the whole date. An invalid QDateTime stands for a text that is refused.
void TestPageTestsFinal::benchDateForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDate today(2021, 6, 15);
    QTest::newRow("MMDDhhmm") << "07080910" << QDateTime(QDate(2021, 7, 8), QTime(9, 10));
    // Two digits for the year from 69 upwards belong to the 1900s. This makes 69 the year 1969,
    // which lies before 1970, where the clock starts counting.
    QTest::newRow("YY 69 is 1969, before the clock") << "0708091069" << QDateTime();
    QTest::newRow("YY 99") << "0708091099" << QDateTime(QDate(1999, 7, 8), QTime(9, 10));
    // Twelve digits carry the year in full: 0708 is the date, 0910 the time and 2030 the year. The
    // seconds follow after a dot.
    QTest::newRow("CCYY and seconds")
        << "070809102030.45" << QDateTime(QDate(2030, 7, 8), QTime(9, 10, 45));
    QTest::newRow("month and day") << "7.8-9:10" << QDateTime(QDate(2021, 7, 8), QTime(9, 10));
    QTest::newRow("time of day") << "23:05:07" << QDateTime(today, QTime(23, 5, 7));
    QTest::newRow("hour 24") << "24:00" << QDateTime();
    QTest::newRow("month 13") << "13080910" << QDateTime();
    QTest::newRow("year 2100") << "2100.01.01-00:00" << QDateTime();
    QTest::newRow("nine digits") << "070809101" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestPageTestsFinal::benchDateForms()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // The present is handed in, so the results do not depend on the day on which the test runs.
    const QDateTime now(QDate(2021, 6, 15), QTime(12, 0));
    QDateTime parsed;
    QCOMPARE(CPageTestsFinal::parseBenchDate(text, now, &parsed), expected.isValid());
    if (expected.isValid())
        QCOMPARE(parsed, expected);
}

// Lists which names count as logs. In Persistency they are names like ErrorLog.1, in DebugLog
// names like Debug1.1, both with a single digit at the end. The files that must stay each break
// one of these rules: two digits, another name, a leading dot, a small first letter, or a place
// outside the two folders.
void TestPageTestsFinal::eraseLogs()
{
    const QString data = device->io.getDataPath();
    const QStringList erased
        = {"Persistency/ErrorLog.1", "Persistency/AlarmLog.2", "DebugLog/Debug1.1"};
    const QStringList kept = {"Persistency/ErrorLog.10",
                              "Persistency/notes.txt",
                              "Persistency/.hiddenLog.1",
                              "DebugLog/debug1.1",
                              "ErrorLog.1",
                              "outside.txt"};
    QVERIFY(QDir(data).mkpath(QStringLiteral("Persistency")));
    QVERIFY(QDir(data).mkpath(QStringLiteral("DebugLog")));
    for (const QString &name : erased + kept)
        QVERIFY(TestFiles::writeFile(data + '/' + name, "log\n"));
    // A link is removed itself; what it points to stays.
    QVERIFY(QFile::link(data + QStringLiteral("/outside.txt"),
                        data + QStringLiteral("/Persistency/LinkLog.1")));

    Bench bench(device->io);
    device->io.clearRecords();
    QCOMPARE(bench.exchange("sw\n"), QByteArray("sw: 1\r\n"));
    for (const QString &name : erased)
        QVERIFY2(!QFile::exists(data + '/' + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(data + '/' + name), qPrintable(name));
    // Looks at the link itself; a check for existence would follow it to the target, which is
    // still there.
    QVERIFY(!QFileInfo(data + QStringLiteral("/Persistency/LinkLog.1")).isSymLink());
    // Logging is stopped once and started once, so that it does not stay off after the erasing.
    QCOMPARE(device->io.stopLoggingCount, 1);
    QCOMPARE(device->io.startLoggingCount, 1);
    QCOMPARE(device->io.countLines(QStringLiteral("\"Logfiles have been erased.\""), 1), 1);
    // Nothing left to erase is no failure.
    QCOMPARE(bench.exchange("sw\n"), QByteArray("sw: 1\r\n"));
}

// Here the folder itself is a link to another place. The command reports 0 and leaves the file
// behind the link alone, unlike a linked file inside a real folder, where the link is removed.
void TestPageTestsFinal::eraseLogsDoesNotFollowALinkedFolder()
{
    QTemporaryDir elsewhere;
    QVERIFY(TestFiles::writeFile(elsewhere.filePath(QStringLiteral("ErrorLog.1")), "keep\n"));
    const QString data = device->io.getDataPath();
    // A link can't be created while its name is taken, so a real folder has to go first.
    QDir(data + QStringLiteral("/Persistency")).removeRecursively();
    QVERIFY(QFile::link(elsewhere.path(), data + QStringLiteral("/Persistency")));
    Bench bench(device->io);
    QCOMPARE(bench.exchange("sw\n"), QByteArray("sw: 0\r\n"));
    QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("ErrorLog.1"))));
    // Removes the link, not the folder it points to.
    QFile::remove(data + QStringLiteral("/Persistency"));
}

// The last column records the stick: true and false stand for mounting it and releasing it again,
// which happens even when the file is missing. An empty list shows that a name with a folder in
// it, or made of dots alone, is refused before the stick is mounted. A file that is found gives no
// answer here.
void TestPageTestsFinal::upgradeFileNames_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<bool>>("mounts");
    QTest::newRow("file on the stick")
        << QByteArray("sg xc.hex\n") << QByteArray() << "" << QList<bool> {true, false};
    QTest::newRow("software from the stick")
        << QByteArray("sh xc.hex\n") << QByteArray() << "" << QList<bool> {true, false};
    QTest::newRow("missing file") << QByteArray("sh other.hex\n") << QByteArray("!\n\r")
                                  << "file not found" << QList<bool> {true, false};
    QTest::newRow("parent folder") << QByteArray("sg ../usb/xc.hex\n") << QByteArray("?\n\r")
                                   << "value illegal!" << QList<bool>();
    QTest::newRow("sub folder") << QByteArray("sh sub/xc.hex\n") << QByteArray("?\n\r")
                                << "value illegal!" << QList<bool>();
    QTest::newRow("dots alone") << QByteArray("sh ..\n") << QByteArray("?\n\r") << "value illegal!"
                                << QList<bool>();
}

void TestPageTestsFinal::upgradeFileNames()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(QList<bool>, mounts);
    QVERIFY(TestFiles::writeFile(device->io.getUsbPath() + QStringLiteral("/xc.hex"), "x"));
    QVERIFY(QDir().mkpath(device->io.getUsbPath() + QStringLiteral("/sub")));
    // The file in the sub folder really exists, so its refusal is due to the name and not to a
    // missing file.
    QVERIFY(TestFiles::writeFile(device->io.getUsbPath() + QStringLiteral("/sub/xc.hex"), "x"));
    Bench bench(device->io);
    device->io.usbMounts.clear();
    QCOMPARE(bench.exchange(sent), answer);
    QCOMPARE(bench.row(2), shown);
    QCOMPARE(device->io.usbMounts, mounts);
}

// "st 1" shows the dot inversion, "st 2" the test image and "st 0" neither; showing one hides the
// other. The argument is read as a number, so "02" works like 2.
void TestPageTestsFinal::pictures()
{
    Bench bench(device->io);
    CLabel *dots = bench.page.dotInversionPicture();
    CLabel *image = bench.page.testImagePicture();
    QCOMPARE(image->size(), QSize(800, 480));
    QVERIFY(!image->pixmap().isNull());
    QCOMPARE(image->pixmap().size(), QSize(800, 480));
    QVERIFY(!dots->pixmap().isNull());

    bench.send("st 1\n");
    QVERIFY(!dots->isHidden());
    QVERIFY(image->isHidden());
    bench.send("st 02\n");
    QVERIFY(dots->isHidden());
    QVERIFY(!image->isHidden());
    // Commands that leave the pictures up; without the XC controller the bleed-time
    // measurement ends as soon as it started.
    bench.send("sd 50\nsy 1\nqy\nsv\nst 7\nxx\nqc 1\n");
    QVERIFY(!image->isHidden());
    // Any other handled command takes them down: "qc" that starts nothing, "sy" that only
    // answers.
    const QByteArray others[] = {"qv\n", "qc 0\n", "sy\n"};
    for (const QByteArray &line : others) {
        bench.send("st 2\n");
        // Makes sure that the picture was up before the command, since the check below would also
        // pass if it had never been shown.
        QVERIFY(!image->isHidden());
        bench.send(line);
        QVERIFY2(image->isHidden(), line.constData());
    }
    bench.send("st 1\nst 0\n");
    QVERIFY(dots->isHidden());
    QCOMPARE(bench.row(2), QStringLiteral("hide"));
}

void TestPageTestsFinal::loopback()
{
    // The switch has to exist beforehand, because the page opens it but does not create it.
    QVERIFY(device->io.writeDeviceFile(QStringLiteral("/dev/kavix/enable_Flow"), ""));
    Bench bench(device->io);
    QCOMPARE(bench.exchange("ql 0\n"), QByteArray("ql 0: 0\r\n"));
    QCOMPARE(bench.row(2), QStringLiteral("port error"));
    QFile flow(device->io.devicePath(QStringLiteral("/dev/kavix/enable_Flow")));
    QVERIFY(flow.open(QIODevice::ReadOnly));
    // The switch is given 0 and then 1, and the file holds both characters one after the other.
    QCOMPARE(flow.readAll(), QByteArray("01"));
    // A switch the device does not have is never created.
    QCOMPARE(bench.exchange("ql 1 1\n"), QByteArray("?\n\r"));
    // A missing switch is reported in two rows: row 0, which normally shows the received line, and
    // row 2 with the cause.
    QCOMPARE(bench.row(0), QStringLiteral("unknown Error"));
    QCOMPARE(bench.row(2), QStringLiteral("error on power-dev"));
    QVERIFY(!QFile::exists(device->io.devicePath(QStringLiteral("/dev/kavix/enable_CO2"))));
    QCOMPARE(bench.exchange("ql 4\n"), QByteArray("?\n\r"));
    QCOMPARE(bench.row(2), QStringLiteral("wrong format!"));
}

void TestPageTestsFinal::queryXmlHoldsNoPassword()
{
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Puts a password entry into the data first, so its absence from the answer means that it was
    // left out and not merely that there was none.
    QVERIFY(XmlDatenPool::setString(QStringLiteral("password/sm"), hash));
    Bench bench(device->io);
    bench.send("qx\n");
    const QByteArray answer = bench.answer();
    QVERIFY(answer.startsWith("qx\r\n<!--"));
    QVERIFY(answer.endsWith("</ServiceMode>\r\n\r\n"));
    QVERIFY(!answer.contains(hash.toLatin1()));
    QVERIFY(!answer.contains("password"));
    QVERIFY(answer.contains("<sn>"));
    // An empty line marks the end of the document, so none may stand in front of a further
    // element.
    QVERIFY(!answer.contains("\r\n\r\n<"));
}

void TestPageTestsFinal::xmlComesBack()
{
    Bench bench(device->io);
    bench.send("qx\n");
    QByteArray lines = bench.answer();
    lines.remove(0, 4); // "qx" and its line end
    lines.replace("\r\n", "\n");
    // The document with its lines ended by LF, then the empty line; what follows is a command.
    QVERIFY(lines.endsWith("\n\n"));
    // The document must be larger than one read, so the page has to put it together from several.
    QVERIFY2(lines.size() > CPageTestsFinal::READ_SIZE, "the end must come in a later read");
    // The command behind the empty line arrives together with the end of the document. It must not
    // be lost or taken for a part of it.
    QCOMPARE(bench.exchange("sx\n" + lines + "qv\n"), QByteArray("sx: 1\r\nqv: 1\r\n"));

    // A changed byte spoils the digest.
    QByteArray spoiled = lines;
    spoiled.replace("<sn>", "<sN>");
    // Makes sure that the replacement found something; otherwise the unchanged document would be
    // sent again and be accepted.
    QVERIFY(spoiled != lines);
    QCOMPARE(bench.exchange("sx\n" + spoiled), QByteArray("sx: 0\r\n"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"failed to load xml content\""), 3), 1);
}

void TestPageTestsFinal::xmlAloneTimesOut()
{
    Bench bench(device->io);
    // One read time-out of a second, then the empty document fails its check.
    QCOMPARE(bench.exchange("sx\n"), QByteArray("sx: 0\r\n"));
    QCOMPARE(device->io.countLines(QStringLiteral("\"failed to load xml content\""), 3), 1);
    // After the time-out the page takes commands again as usual.
    QCOMPARE(bench.exchange("qv\n"), QByteArray("qv: 1\r\n"));
}

void TestPageTestsFinal::xcCommands()
{
    startBoard();
    Bench bench(device->io);
    // The reply has to be queued before the line is sent, because the exchange waits for it. Bytes
    // in the reply are added to the answer as hexadecimal digits; the empty reply further down
    // leaves the plain echo.
    board->queueAcknowledgement(QByteArray::fromHex("0102a0b0"));
    QCOMPARE(bench.exchange("sc 82\n"), QByteArray("sc 82: 0102a0b0\r\n"));
    board->queueAcknowledgement();
    QCOMPARE(bench.exchange("sc 81 00AB0010\n"), QByteArray("sc 81 00AB0010\r\n"));
    // The command number is decimal and the argument hexadecimal: 81 goes out as the byte 0x51,
    // followed by the eight digits as the four bytes 00 ab 00 10.
    QCOMPARE(board->commandBytes().last(), QByteArray::fromHex("5100ab0010"));
    // The production date in the calibration memory's word 1.
    board->setEepromWord(1, 0x1a2);
    // The word is answered with four digits in small letters, so 0x1a2 becomes 01a2.
    QCOMPARE(bench.exchange("sf\n"), QByteArray("sf: 01a2\r\n"));
    QCOMPARE(bench.row(2), QStringLiteral("01a2"));
    QCOMPARE(bench.exchange("sf 2b3c\n"), QByteArray("sf 2b3c\r\n"));
    QCOMPARE(board->eepromWord(1), quint16(0x2b3c));
    // The calibration memory back to its factory contents.
    board->setEepromWord(20, 0x7777);
    QCOMPARE(bench.exchange("sm\n"), QByteArray("sm\r\n"));
    QCOMPARE(bench.row(1), QStringLiteral("set eeprom init"));
    // Initialising does not simply clear the memory: words 1 and 20 become 0, while words 5 and 6
    // get starting values of their own.
    QCOMPARE(board->eepromWord(1), quint16(0));
    QCOMPARE(board->eepromWord(20), quint16(0));
    QCOMPARE(board->eepromWord(5), quint16(413));
    QCOMPARE(board->eepromWord(6), quint16(400));
    // A write that does not take answers the echo, then "!".
    board->setEepromWriteProtected(true);
    QCOMPARE(bench.exchange("sf 1\n"), QByteArray("sf 1\r\n!\n\r"));
    // Unlike "sf", this command sends its echo after the writing, so a failure shows the "!"
    // alone.
    QCOMPARE(bench.exchange("sm\n"), QByteArray("!\n\r"));
}

// The data has to be queued before the queries. Channel 3 was not filled in and reads 0, which
// differs from the "!" that the same query gets while the XC is offline. Channel 8 is answered as
// the raw word, whereas channel 2 is divided by 1000: 28960 becomes 28.96.
void TestPageTestsFinal::xcChannels()
{
    startBoard();
    XcTestData data;
    data.setWord(XcTestData::INPUT_PRESSURE, 4000);
    data.setWord(XcTestData::MOLAR_MASS, 28960);
    board->queueTestData(data);
    Bench bench(device->io);
    QCOMPARE(bench.exchange("qt 3\n"), QByteArray("qt 3: 0\r\n"));
    QCOMPARE(bench.row(2), QStringLiteral("rel Humidity"));
    QCOMPARE(bench.exchange("qt 8\n"), QByteArray("qt 8: 4000\r\n"));
    QCOMPARE(bench.row(2), QStringLiteral("Pressure Input"));
    QCOMPARE(bench.exchange("qt 2\n"), QByteArray("qt 2: 28.96\r\n"));
    QCOMPARE(bench.exchange("qt 25\n"), QByteArray("?\n\r"));
    QCOMPARE(bench.row(2), QStringLiteral("value illegal!"));
}

// A report is "ke", the number of the key and a CR alone, without the LF that ends the other
// answers. A key that the device does not have sends nothing.
void TestPageTestsFinal::keyTest_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("En0-") << int(Qt::Key_1) << QByteArray("ke 11\r");
    QTest::newRow("SK5") << int(Qt::Key_E) << QByteArray("ke 1\r");
    QTest::newRow("SK2") << int(Qt::Key_Return) << QByteArray("ke 6\r");
    QTest::newRow("HK4") << int(Qt::Key_F3) << QByteArray("ke 10\r");
    QTest::newRow("En3+") << int(Qt::Key_8) << QByteArray("ke 18\r");
    QTest::newRow("En4-") << int(Qt::Key_Up) << QByteArray("ke 19\r");
    QTest::newRow("En4Press") << int(Qt::Key_N) << QByteArray("ke 21\r");
    QTest::newRow("no device key") << int(Qt::Key_A) << QByteArray();
}

// During the key test the keys are reported instead of acted on, so Return and N don't leave the
// page. Once the test is switched off they lead to page 8 again and no report is sent.
void TestPageTestsFinal::keyTest()
{
    QFETCH(int, key);
    QFETCH(QByteArray, report);
    Bench bench(device->io);
    QCOMPARE(bench.exchange("sk 1\n"), QByteArray("sk 1\r\n"));
    QVERIFY(bench.page.isKeyTestActive());
    QCOMPARE(bench.row(2), QStringLiteral("key test active"));
    // The page stays, Enter included.
    QCOMPARE(bench.page.keyPressEvent(key), PAGE_ID);
    QCOMPARE(bench.answer(), report);
    if (!report.isEmpty())
        QCOMPARE(bench.row(4), QString::fromLatin1(report.chopped(1)));

    QCOMPARE(bench.exchange("sk 0\n"), QByteArray("sk 0\r\n"));
    QCOMPARE(bench.row(2), QStringLiteral("key test inactive"));
    QCOMPARE(bench.page.keyPressEvent(key),
             key == Qt::Key_Return || key == Qt::Key_N ? 8 : PAGE_ID);
    QCOMPARE(bench.answer(), QByteArray());
}

// While the key test runs, another command gets its own line back with a question mark, trailing
// blanks included. "sk" is still carried out, and a wrong value for it is refused without ending
// the test.
void TestPageTestsFinal::keyTestAnswersOtherCommandsWithAQuestionMark()
{
    Bench bench(device->io);
    bench.send("sk 1\n");
    bench.answer();
    QCOMPARE(bench.exchange("qa\n"), QByteArray("qa?\r\n"));
    QCOMPARE(bench.exchange("fd  \n"), QByteArray("fd  ?\r\n"));
    QCOMPARE(bench.exchange("sk 2\n"), QByteArray("?\n\r"));
    QCOMPARE(bench.row(2), QStringLiteral("value illegal!"));
    QVERIFY(bench.page.isKeyTestActive());
    // Entering the page again ends it.
    bench.page.leaveAction();
    bench.page.enterAction();
    QVERIFY(!bench.page.isKeyTestActive());
}

// After a start with --finaltest the page is shown in scroll mode, where the shell would drop
// most keys and scroll away on the main encoder; the key test puts it into edit mode.
void TestPageTestsFinal::keyTestThroughTheShellAfterAStartWithFinaltest()
{
    // The port has to be there before the shell is built, because the shell opens this page in its
    // constructor.
    device->io.addSerialPort(PORT);
    CServiceMode shell(nullptr, StartOptions::parse({QStringLiteral("--finaltest")}));
    QCOMPARE(shell.getCurrentPage(), PAGE_ID);
    auto *page = dynamic_cast<CPageTestsFinal *>(shell.page(PAGE_ID));
    QVERIFY(page);
    // Confirms the starting point of the test: nothing has switched the page to edit mode yet.
    QVERIFY(!page->isEditMode());
    QCOMPARE(shell.view()->headerLabels[1]->text(), QStringLiteral("Final Test Procedure"));
    QVERIFY(page->isPortOpen());

    QVERIFY(device->io.peerWrite(PORT, "sk 1\n"));
    page->readFromSerialPort();
    QCOMPARE(device->io.peerRead(PORT), QByteArray("sk 1\r\n"));
    for (int key : {int(Qt::Key_1), int(Qt::Key_Up), int(Qt::Key_M), int(Qt::Key_N)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The keys go to the shell and not to the page, so the shell's own handling is tested too.
        // Up would scroll and N would leave the page if the key test did not hold them.
        QCoreApplication::sendEvent(&shell, &press);
    }
    QCOMPARE(device->io.peerRead(PORT), QByteArray("ke 11\rke 19\rke 4\rke 21\r"));
    QCOMPARE(shell.getCurrentPage(), PAGE_ID);
}

void TestPageTestsFinal::linesDuringACommandWaitForIt()
{
    Bench bench(device->io);
    // Counts the sleeps. The lines are sent during the first one, in the middle of the self test.
    int injected = 0;
    CXCUtils::setSleepHandler([&](int ms) {
        device->io.advanceMs(ms);
        // The bench goes on sending while the self test waits; the notifier fires in the
        // test's event processing.
        if (injected++ == 0) {
            device->io.peerWrite(PORT, "qa\nqv\n");
            QCoreApplication::processEvents();
        }
    });
    // The answers come in the order of the lines, with the self test first. Without a board it
    // reports 0 and an error. The two lines sent meanwhile stay in the port until it has finished,
    // and the log notes the one attempt to read them.
    QCOMPARE(bench.exchange("sr\n"), QByteArray("sr: 0 (xc-error 1)\r\nqa: 1\r\nqv: 1\r\n"));
    QVERIFY(injected > 0);
    QCOMPARE(
        device->io.countLines(QStringLiteral("\"ignoring data because command is running!\""), 3),
        1);
    QCOMPARE(device->io.countLines(
                 QStringLiteral("\"XCBaseUtils::executeXcSelftest() returned -1\""), 1),
             1);
}

void TestPageTestsFinal::bleedTimeTakesItsOwnLinesMeanwhile()
{
    startBoard();
    // The report packs two numbers into one word: the cycle, 2, in the low 16 bits and the time,
    // 500 ms, in the high 16 bits. The shift binds more tightly than the bitwise or, so no
    // brackets are needed.
    board->queueServiceReport(SensorService::BLEED_TIME_TEST, 2 | 500 << 16);
    Bench bench(device->io);
    int passes = 0;
    // Lets the board run during the sleeps, so that it can deliver its report while the page
    // waits.
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        // The measurement's passes sleep 20 ms each.
        if (ms != 20)
            return;
        ++passes;
        // The third pass asks for the status and sends a foreign command, the fourth stops the
        // measurement. Other passes return early, as there is nothing to read.
        if (passes == 3)
            device->io.peerWrite(PORT, "qc 1\nqa\n");
        else if (passes == 4)
            device->io.peerWrite(PORT, "qc 0\n");
        else
            return;
        QCoreApplication::processEvents();
    });
    // Four answers in order: the echo of the start, the status with the board's report, "?" for
    // the foreign command, and the echo of the stop. The exchange returns only because the stop
    // ends the measurement, which would otherwise go on.
    QCOMPARE(bench.exchange("qc 1\n"),
             QByteArray("qc 1\r\nqc 1: 500ms max: 0ms (cycle 2)\r\n?\n\rqc 0\r\n"));
    QCOMPARE(bench.page.getBleedTimeRunning(), 0);
    QCOMPARE(CPageTestsFinal::bleedStatus, CPageTestsFinal::BLEED_STATUS_NONE);
    QCOMPARE(CPageTestsFinal::maxBleedTimeMs, 0);
    // The stop takes effect in the pass that receives it; no fifth pass follows.
    QCOMPARE(passes, 4);
    // Status while none runs is the plain echo; other commands are taken again.
    QCOMPARE(bench.exchange("qc 2\nqv\n"), QByteArray("qc 2\r\nqv: 1\r\n"));
}

void TestPageTestsFinal::deviceFailureTestSavesAndEnds()
{
    global::datenpool->savingEnabled = true;
    Bench bench(device->io);
    // Removed once the page is open, so the file found below was written by the command itself.
    QFile::remove(TestFiles::dataFile("Datenpool.dat"));
    // The "qv" sent along gets no answer: the command ends the program, and the rest of the input
    // is dropped.
    QCOMPARE(bench.exchange("sj voda\nqv\n"), QByteArray("sj voda\r\n"));
    QCOMPARE(device->io.deviceFailures, 1);
    QCOMPARE(
        device->io.countLines(QStringLiteral("\"sending devicefailure to socket-server.\""), 1), 1);
    QVERIFY(QFile::exists(TestFiles::dataFile("Datenpool.dat")));
    QVERIFY(bench.page.pendingBytes().isEmpty());
    // Another target does nothing at all.
    Bench other(device->io);
    QCOMPARE(other.exchange("sj nothing\n"), QByteArray());
}

// The environment is set up before the application and outlives it, as local objects are destroyed
// in reverse order. The resources are registered before the tests run, because the page takes its
// pictures from them.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestPageTestsFinal tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cpagetestsfinal.moc"
