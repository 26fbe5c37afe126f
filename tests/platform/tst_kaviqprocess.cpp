/*
 * Runs real child processes through KaviQProcess and checks what a caller gets: error output
 * merged into standard output, the exit code, and a failed start announced by the same signal as
 * output. The event loop has to run for any of this to arrive, so the tests poll with a time
 * limit.
 */
#include "platform/kaviqprocess.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QSignalSpy>

class TestKaviQProcess : public QObject
{
    Q_OBJECT

private slots:
    void outputAndExitCode();
    void failureToStartArrivesAsReadyRead();
};

void TestKaviQProcess::outputAndExitCode()
{
    TestIoManager io;
    KaviQProcess process(nullptr);
    QSignalSpy ready(&process, &KaviProcess::readyRead);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("echo out; echo err 1>&2; exit 3")});

    QByteArray output;
    // The comma expression takes what has arrived on each poll, and only the state after it
    // decides whether to go on.
    QTRY_VERIFY_WITH_TIMEOUT(
            (output += process.readAllStandardOutput(), process.state() == QProcess::NotRunning),
            5000);
    output += process.readAllStandardOutput();
    QVERIFY(ready.count() >= 2);
    QVERIFY(output.contains("out\n"));
    QVERIFY(output.contains("err\n")); // stderr merged into stdout
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(io.lines.isEmpty());
}

void TestKaviQProcess::failureToStartArrivesAsReadyRead()
{
    TestIoManager io;
    KaviQProcess process(nullptr);
    QSignalSpy ready(&process, &KaviProcess::readyRead);
    process.start(QStringLiteral("/nonexistent/program"), {});
    QTRY_VERIFY_WITH_TIMEOUT(ready.count() >= 1, 5000);
    // The signal came without data, so a listener has to look at error() to tell a failed start
    // from output.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.error(), QProcess::FailedToStart);
}

CORVANA_TEST_MAIN(TestKaviQProcess)
#include "tst_kaviqprocess.moc"
