/*
 * Checks the command exchange with the xc over a simulated serial line. Each test or row opens the
 * port anew; sendCommand() works on the descriptor while peerRead() and peerWrite() act as the
 * device at the other end. The connect command needs an acknowledge record as answer, the run
 * command none. Failures show both in the return value and in the lines the I/O manager collects.
 */
#include "servicemode/xcbaseutils.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

namespace {

const QString PORT = QStringLiteral("/dev/ttySA0");

} // namespace

class TestXcBaseutils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void connectAnswer_data();
    void connectAnswer();
    void runIsNotAnswered();
    void closedLine();

private:
    std::unique_ptr<TestIoManager> io;
    int fd = -1;
};

void TestXcBaseutils::init()
{
    io = std::make_unique<TestIoManager>();
    io->addSerialPort(PORT);
    fd = io->openFd("/dev/ttySA0", 460800);
    QVERIFY(fd >= 0);
}

void TestXcBaseutils::connectAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("line");

    // The acknowledge is 11 characters long and only these decide; CR LF after it raises the count
    // to 13 in the messages below.
    QTest::newRow("acknowledge with CR LF") << QByteArray(":000D0110E2\r\n") << true << QString();
    QTest::newRow("acknowledge alone") << QByteArray(":000D0110E2") << true << QString();
    // The answer buffer holds 80 characters; the rest stays on the line.
    QTest::newRow("acknowledge before a long answer")
        << QByteArray(":000D0110E2" + QByteArray(200, 'x')) << true << QString();
    QTest::newRow("last character differs")
        << QByteArray(":000D0110E3\r\n") << false << "xc did not ack command, got 13 chars.";
    QTest::newRow("first character differs")
        << QByteArray("x000D0110E2\r\n") << false << "xc did not ack command, got 13 chars.";
    QTest::newRow("cut short") << QByteArray(":000D0110E") << false
                               << "xc did not ack command, got 10 chars.";
    QTest::newRow("long wrong answer")
        << QByteArray(200, 'y') << false << "xc did not ack command, got 80 chars.";
    // Waits for the answer's whole time-out.
    QTest::newRow("silent") << QByteArray() << false << "read failed";
}

void TestXcBaseutils::connectAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, line);

    // The answer has to be on the line before the call, because sendCommand() reads it in this
    // same thread and returns only afterwards.
    if (!answer.isEmpty())
        QVERIFY(io->peerWrite(PORT, answer));
    QCOMPARE(XCBaseutils::sendCommand(fd, XCBaseutils::XC_CONNECT), accepted);
    QCOMPARE(io->peerRead(PORT), QByteArray(":0102001000ED\r\n"));
    // An empty line stands for success without any message; otherwise the quoted message must
    // appear exactly once at level 3.
    if (line.isEmpty())
        QVERIFY(io->lines.isEmpty());
    else
        QCOMPARE(io->countLines(QLatin1Char('"') + line + QLatin1Char('"'), 3), 1);
}

void TestXcBaseutils::runIsNotAnswered()
{
    // No answer was queued, yet the call succeeds, so this command does not depend on one.
    QVERIFY(XCBaseutils::sendCommand(fd, XCBaseutils::XC_RUN));
    QCOMPARE(io->peerRead(PORT), QByteArray(":00080010E8\r\n"));
    QVERIFY(io->lines.isEmpty());
    QVERIFY(!XCBaseutils::sendCommand(-1, XCBaseutils::XC_RUN));
}

void TestXcBaseutils::closedLine()
{
    // The line is gone: the record cannot be written, and nothing answers.
    QVERIFY(io->closeFd(fd));
    // The failed write does not end the call: the answer is still read, which gives the second
    // message.
    QVERIFY(!XCBaseutils::sendCommand(fd, XCBaseutils::XC_CONNECT));
    QCOMPARE(
        io->countLines(QStringLiteral("\"global::ioManager->writeFd(fd, CommandString, "
                                      "strlen(CommandString)) != (int)strlen(CommandString)\""),
                       3),
        1);
    QCOMPARE(io->countLines(QStringLiteral("\"read failed\""), 3), 1);
}

CORVANA_TEST_MAIN(TestXcBaseutils)
#include "tst_xcbaseutils.moc"
