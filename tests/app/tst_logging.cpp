/*
 * Checks the log output down to the byte, along two routes. Where TestIoManager is built with
 * true, or there is no platform object, standard error is pointed at a pseudo terminal, a file or
 * a pipe and the written bytes are read back; the format depends on which of these it is.
 * Otherwise the lines are taken from the TestIoManager's list, which shows the level, place and
 * text produced by the macros. The redirection affects the whole process, so it is always undone
 * before the results of the next test are written.
 */
#include "app/logging.h"
#include "support/stderrcapture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

// Points the standard error stream at a pseudo terminal while it lives, so that the log sees a
// terminal; what the terminal received is read back from its master side.
class StderrTerminal
{
public:
    // savedFd is set last, so isValid() is true only when every step before it worked; after an
    // early return the destructor closes just what was opened.
    StderrTerminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        // Raw mode switches off output processing. Otherwise the terminal would turn each newline
        // into carriage return and newline, and the byte comparison would fail.
        termios raw {};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        // Text still buffered from before must go to the old stream, not into the terminal under
        // test.
        std::fflush(stderr);
        savedFd = ::dup(STDERR_FILENO);
        ::dup2(slave, STDERR_FILENO);
    }
    ~StderrTerminal()
    {
        if (savedFd >= 0) {
            std::fflush(stderr);
            ::dup2(savedFd, STDERR_FILENO);
            ::close(savedFd);
        }
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    bool isValid() const { return savedFd >= 0; }
    QByteArray text()
    {
        std::fflush(stderr);
        // The slave side stays open while this runs, so a blocking read would wait forever once
        // the data is used up. With O_NONBLOCK it fails instead, which ends the loop.
        QByteArray all;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, int(n));
        }
        return all;
    }

private:
    int master = -1;
    int slave = -1;
    int savedFd = -1;
};

// What the function writes to the standard error stream when that is a file or a pipe.
QByteArray plainOutput(bool throughPipe, const std::function<void()> &write)
{
    if (!throughPipe) {
        StderrCapture capture;
        write();
        return capture.text();
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return QByteArray();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    // Nobody reads while this runs, so the output has to fit into the pipe's own buffer; one short
    // log line does.
    write();
    // Flushed while descriptor 2 is still the pipe. Then both write ends are closed, so that the
    // read below returns 0 instead of waiting if nothing was written.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char buffer[256] = {};
    // A single read takes at most 255 bytes, which is ample for the one line expected.
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    return QByteArray(buffer, n > 0 ? int(n) : 0);
}

enum Stream { Terminal, File, Pipe };

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void traceLine_data();
    void traceLine();
    void traceLineWithoutTerminalIsPlain_data();
    void traceLineWithoutTerminalIsPlain();
    void clockWrapsAfter32Bits();
    void assertionLogsAndRaisesFailure();
    void checkLogsLevel3Only();
    void messagesAreQuotedAndBounded();
    void withoutPlatformTheBareTextGoesToStderr_data();
    void withoutPlatformTheBareTextGoesToStderr();
};

void TestLogging::traceLine_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("clockRunning");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray up = "[\033[31;49m\033[1mUP\033[0m]";
    // 5000 ms pass, but the clock was never started, so the time stays at zero.
    QTest::newRow("info, clock stopped")
            << 1 << false << qint64(5000)
            << up + "[   0.000][f, 1] \033[34;49m\033[1m\"hello\"\033[0m\n";
    // 61500 ms are printed as seconds with three decimals, padded on the left to eight characters.
    QTest::newRow("error at 61.5 s")
            << 3 << true << qint64(61500)
            << up + "[  61.500][f, 1] \033[33;49m\033[1m\"hello\"\033[0m\n";
    QTest::newRow("assertion level")
            << 4 << true << qint64(7) << up + "[   0.007][f, 1] \033[31;49m\033[1m\"hello\"\033[0m\n";
    QTest::newRow("level 0 cyan")
            << 0 << false << qint64(0) << up + "[   0.000][f, 1] \033[36;49m\033[1m\"hello\"\033[0m\n";
    QTest::newRow("level 2 green")
            << 2 << false << qint64(0) << up + "[   0.000][f, 1] \033[32;49m\033[1m\"hello\"\033[0m\n";
    QTest::newRow("level 5 magenta")
            << 5 << false << qint64(0) << up + "[   0.000][f, 1] \033[35;49m\033[1m\"hello\"\033[0m\n";
    // A level above 5 has no colour of its own and gets the red of level 4.
    QTest::newRow("unknown level 7 red")
            << 7 << false << qint64(0) << up + "[   0.000][f, 1] \033[31;49m\033[1m\"hello\"\033[0m\n";
    // 123456789 ms need ten characters: the field grows and no digit is cut.
    QTest::newRow("wide seconds")
            << 1 << true << qint64(123456789)
            << up + "[123456.789][f, 1] \033[34;49m\033[1m\"hello\"\033[0m\n";
}

void TestLogging::traceLine()
{
    QFETCH(int, level);
    QFETCH(bool, clockRunning);
    QFETCH(qint64, elapsedMs);
    QFETCH(QByteArray, expected);

    TestIoManager io(true);
    // The time does not start at zero, so that the printed value must be the distance from
    // startClock(): 61500 ms later it is 61.500 and not 62.500.
    io.setMonotonicMs(1000);
    if (clockRunning)
        io.startClock();
    io.advanceMs(elapsedMs);

    StderrTerminal terminal;
    QVERIFY(terminal.isValid());
    logMessage(level, "[f, 1] ", "\"hello\"");
    QCOMPARE(terminal.text(), expected);
}

// The same lines in a file or a pipe carry no colour sequences: the level is written as "L"
// and its digit before the text.
void TestLogging::traceLineWithoutTerminalIsPlain_data()
{
    QTest::addColumn<bool>("throughPipe");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("file, error") << false << 3 << QByteArray("[UP][  61.500][f, 1] L3 \"hello\"\n");
    QTest::newRow("file, information")
        << false << 1 << QByteArray("[UP][  61.500][f, 1] L1 \"hello\"\n");
    QTest::newRow("pipe, assertion")
        << true << 4 << QByteArray("[UP][  61.500][f, 1] L4 \"hello\"\n");
    QTest::newRow("pipe, level no caller passes")
        << true << 7 << QByteArray("[UP][  61.500][f, 1] L7 \"hello\"\n");
}

void TestLogging::traceLineWithoutTerminalIsPlain()
{
    QFETCH(bool, throughPipe);
    QFETCH(int, level);
    QFETCH(QByteArray, expected);
    TestIoManager io(true);
    io.setMonotonicMs(1000);
    io.startClock();
    io.advanceMs(61500);
    QCOMPARE(plainOutput(throughPipe, [level] { logMessage(level, "[f, 1] ", "\"hello\""); }),
             expected);
}

void TestLogging::clockWrapsAfter32Bits()
{
    TestIoManager io(true);
    io.startClock();
    // 4294967296 is 2 to the power of 32. The elapsed time is kept to 32 bits, so only the 250 ms
    // beyond it remain and 0.250 is printed.
    io.advanceMs(qint64(4294967296LL) + 250);
    StderrCapture capture;
    logMessage(1, "", "x");
    QVERIFY(capture.text().contains("[   0.250]"));
}

void TestLogging::assertionLogsAndRaisesFailure()
{
    TestIoManager io;
    const int *pointer = nullptr;
    bool reachedNextStatement = false;
    // The macro yields the value of its condition and logs the condition's source text, so
    // rewriting this expression also changes the text expected below.
    const bool result = VASSERT(pointer != 0);
    reachedNextStatement = true;

    QVERIFY(!result);
    QVERIFY(reachedNextStatement);
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines[0].level, 4);
    QCOMPARE(io.lines[0].text, QStringLiteral("\"Assertion \"pointer != 0\" failed.\""));
    QVERIFY(io.lines[0].place.startsWith(QLatin1Char('[')));
    QVERIFY(io.lines[0].place.contains(QStringLiteral("assertionLogsAndRaisesFailure")));
    QVERIFY(io.lines[0].place.endsWith(QStringLiteral("] ")));
    // The fatal path: one error-log entry for 256, then the failure flag.
    QCOMPARE(io.errorLog.size(), 1);
    QCOMPARE(io.errorNumberAt(0), 256);
    QVERIFY(io.errorLog[0].entry.contains(QStringLiteral("\t\"VoDA forced system shutdown\"\t")));
    QVERIFY(io.hasFailure());
}

void TestLogging::checkLogsLevel3Only()
{
    TestIoManager io;
    const int value = 3;
    QVERIFY(!VCHECK(value == 4));
    // A check that holds adds no line, which is why one line is expected after two checks.
    QVERIFY(VCHECK(value == 3));
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines[0].level, 3);
    QCOMPARE(io.lines[0].text, QStringLiteral("\"value == 4\""));
    QVERIFY(io.errorLog.isEmpty());
    QVERIFY(!io.hasFailure());
}

void TestLogging::messagesAreQuotedAndBounded()
{
    TestIoManager io;
    VLOG_ERROR("failed to translate error=%d", 5);
    VLOG_INFO("plain");
    // With its quotes the text would be 2002 characters long. It is cut to LOG_BUFFER_SIZE - 1,
    // and the closing quote must survive the cut.
    const QByteArray longText(2000, 'a');
    VLOG_ERROR("%s", longText.constData());

    QCOMPARE(io.lines.size(), 3);
    QCOMPARE(io.lines[0].text, QStringLiteral("\"failed to translate error=5\""));
    QCOMPARE(io.lines[1].level, 1);
    QCOMPARE(io.lines[1].text, QStringLiteral("\"plain\""));
    QCOMPARE(io.lines[2].text.size(), LOG_BUFFER_SIZE - 1);
    QVERIFY(io.lines[2].text.startsWith(QLatin1Char('"')));
    QVERIFY(io.lines[2].text.endsWith(QLatin1Char('"')));
}

// Without a platform object the text goes out bare: to a terminal as it is, to a file or a
// pipe after the level.
void TestLogging::withoutPlatformTheBareTextGoesToStderr_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("terminal") << int(Terminal) << 3 << QByteArray("\"bare\"");
    QTest::newRow("file") << int(File) << 3 << QByteArray("L3 \"bare\"");
    QTest::newRow("pipe") << int(Pipe) << 1 << QByteArray("L1 \"bare\"");
}

void TestLogging::withoutPlatformTheBareTextGoesToStderr()
{
    QFETCH(int, to);
    QFETCH(int, level);
    QFETCH(QByteArray, expected);
    // Needs each TestIoManager of the earlier tests to have taken itself out of the global pointer
    // when it was destroyed.
    QVERIFY(global::ioManager == nullptr);
    // The place is passed but missing from all expected texts: without a platform object it is
    // dropped, and so is the newline.
    const auto write = [level] { logMessage(level, "[place, 1] ", "\"bare\""); };
    if (to == Terminal) {
        StderrTerminal terminal;
        QVERIFY(terminal.isValid());
        write();
        QCOMPARE(terminal.text(), expected);
    } else {
        QCOMPARE(plainOutput(to == Pipe, write), expected);
    }
}

CORVANA_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
