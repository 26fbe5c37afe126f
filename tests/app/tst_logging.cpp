#include "app/logging.h"
#include "support/stderrcapture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <memory>

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void traceLine_data();
    void traceLine();
    void clockWrapsAfter32Bits();
    void assertionLogsAndRaisesFailure();
    void checkLogsLevel3Only();
    void messagesAreQuotedAndBounded();
    void withoutPlatformTheBareTextGoesToStderr();
};

void TestLogging::traceLine_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("clockRunning");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray up = "[\033[31;49m\033[1mUP\033[0m]";
    QTest::newRow("info, clock stopped")
            << 1 << false << qint64(5000)
            << up + "[   0.000][f, 1] \033[34;49m\033[1m\"hello\"\033[0m\n";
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
    QTest::newRow("unknown level 7 red")
            << 7 << false << qint64(0) << up + "[   0.000][f, 1] \033[31;49m\033[1m\"hello\"\033[0m\n";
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
    io.setMonotonicMs(1000);
    if (clockRunning)
        io.startClock();
    io.advanceMs(elapsedMs);

    StderrCapture capture;
    logMessage(level, "[f, 1] ", "\"hello\"");
    QCOMPARE(capture.text(), expected);
}

void TestLogging::clockWrapsAfter32Bits()
{
    TestIoManager io(true);
    io.startClock();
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

void TestLogging::withoutPlatformTheBareTextGoesToStderr()
{
    QVERIFY(global::ioManager == nullptr);
    StderrCapture capture;
    logMessage(3, "[place, 1] ", "\"bare\"");
    QCOMPARE(capture.text(), QByteArray("\"bare\""));
}

CORVANA_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
