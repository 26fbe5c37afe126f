/*
 * Runs the pipe tool and the request script as child processes and checks the exact bytes and exit
 * codes they give back. The set-up stores a mission in the data directory, and each pipe test
 * starts a new process, which is given that directory or a missing one below it. Requests are
 * built and answers decoded by the helpers of the protocol peer, so the tool is reached through
 * its standard streams alone. The script's output is compared with the same encoder and never
 * passes through the tool.
 */
#include "missions/datacontainer.h"
#include "missions/filemanager.h"
#include "platform/datadirectory.h"
#include "support/protocolpeer.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QProcess>

using namespace ProtocolPeer;

// The protocol tool driven from outside, as a peer would: requests on its standard input,
// answers read from its standard output.
class TestBtPipe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestsInAnswersOut();
    void missionIsReadOnRepeatedRequests();
    void refusesAMissingDirectory();
    void requestScript_data();
    void requestScript();

private:
    // Writes the request and reads the acknowledgement and, when it is 0, the data answer.
    QList<Frame> ask(QProcess &process, const QByteArray &bytes);
    bool start(QProcess &process);
};

void TestBtPipe::initTestCase()
{
    // One stored mission of two trend entries.
    TestDevice device;
    device.io.startClock();
    FileManager fileManager;
    fileManager.startMission(false);
    for (int i = 0; i < 2; ++i) {
        // The clock moves on a minute before each entry, so the two entries lie 60000 ms apart.
        device.io.advanceMs(60000);
        QVERIFY(fileManager.addEntry(DataContainer(DataContainer::TREND)));
    }
    fileManager.stopMission();
    QCOMPARE(int(fileManager.getMissions().size()), 1);
}

bool TestBtPipe::start(QProcess &process)
{
    process.setProgram(QStringLiteral(BTPIPE_PATH));
    process.setArguments({DataDirectory::dataPath()});
    // The tool logs to standard error; merged channels would put log text between the binary
    // frames and break decoding.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    return process.waitForStarted(5000);
}

QList<Frame> TestBtPipe::ask(QProcess &process, const QByteArray &bytes)
{
    process.write(bytes);
    QByteArray answer;
    for (;;) {
        // Output arrives in pieces of any size, so everything received so far is decoded again
        // after each read. A lone acknowledgement with status 0 means that a data frame still
        // follows; one with another status ends the exchange.
        const QList<Frame> frames = decodeFrames(answer);
        const bool ackOnly = frames.size() == 1 && frames[0].status != 0;
        const bool dataComplete
            = frames.size() == 2 && quint32(frames[1].data.size()) == frames[1].dataLength;
        if (ackOnly || dataComplete)
            return frames;
        // After five seconds without output, or when the tool has ended, the frames found so far
        // are returned. Callers therefore check the count before they index the list.
        if (!process.waitForReadyRead(5000))
            return frames;
        answer += process.readAllStandardOutput();
    }
}

void TestBtPipe::requestsInAnswersOut()
{
    QProcess process;
    QVERIFY(start(process));
    // Everything at once, then the end of the input.
    process.write(request(1) + request(4) + request(6, u32(1)) + request(290)
                  + request(2, {}, 0x34));
    // The tool ends only when its input ends, so without this the wait below would run out.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QList<Frame> frames = decodeFrames(process.readAllStandardOutput());
    // Four requests give an acknowledgement and a data frame each, the last an acknowledgement
    // only: 4 * 2 + 1 = 9. The data frames thus have the odd indices 1, 3, 5 and 7.
    QCOMPARE(frames.size(), 9);
    for (const Frame &frame : frames)
        QVERIFY(frame.headerChecksumOk);
    QCOMPARE(frames[1].data, u32(1) + u32(5) + u32(1) + u32(0));
    QCOMPARE(frames[3].data, u32(1));
    QCOMPARE(frames[5].dataLength, quint32(20));
    // The alarms of the hint records come from the alarm manager.
    QCOMPARE(frames[7].data.left(4), u32(33));
    QCOMPARE(frames[8].frameType, quint8(2));
    QCOMPARE(frames[8].status, quint16(2));
}

void TestBtPipe::missionIsReadOnRepeatedRequests()
{
    QProcess process;
    QVERIFY(start(process));
    QCOMPARE(ask(process, request(1)).size(), 2);
    QList<Frame> frames;
    // Status 1 in the data frame means asking again. The waits add up to about a second at most
    // (100 times 10 ms); if the status is still 1 then, the comparison after the loop fails.
    for (int i = 0; i < 100; ++i) {
        frames = ask(process, request(256, missionData(1, 0)));
        QCOMPARE(frames.size(), 2);
        if (frames[1].status != 1)
            break;
        QTest::qWait(10);
    }
    QCOMPARE(frames[1].status, quint16(0));
    // Two stored entries of 48 bytes each, 96 in all.
    QCOMPARE(frames[1].dataLength, quint32(2 * 48));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
}

void TestBtPipe::refusesAMissingDirectory()
{
    QProcess process;
    process.setProgram(QStringLiteral(BTPIPE_PATH));
    process.setArguments({DataDirectory::dataPath() + QStringLiteral("/missing")});
    process.start();
    QVERIFY(process.waitForFinished(10000));
    // The tool checks the directory before it reads any input, so it ends by itself with its usage
    // code 2.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

// tools/bt-requests.sh, which makes the requests for the pipe, against the peer's own encoder.
void TestBtPipe::requestScript_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expected");

    // The last argument of each expected request is its position in the call, counted from 1.
    QTest::newRow("without data") << QStringList {"1", "4"} << 0
                                  << request(1, {}, 0x24, 1) + request(4, {}, 0x24, 2);
    QTest::newRow("mission words") << QStringList {"1", "6:1", "256:1,60000"} << 0
                                   << request(1, {}, 0x24, 1) + request(6, u32(1), 0x24, 2)
            + request(256, missionData(1, 60000), 0x24, 3);
    QTest::newRow("largest values") << QStringList {"65535:4294967295,0"} << 0
                                    << request(65535, u32(0xFFFFFFFF) + u32(0), 0x24, 1);
    // Read as octal, 0257 and 010 would become 175 and 8.
    QTest::newRow("leading zeros are decimal")
        << QStringList {"0257:010"} << 0 << request(257, u32(10), 0x24, 1);
    // The first argument is valid, yet no output is expected: one bad argument must suppress the
    // requests before it too.
    QTest::newRow("not a number") << QStringList {"1", "6:a"} << 2 << QByteArray();
    // One above the largest command, 65535; the next row is likewise one above the largest 32-bit
    // word.
    QTest::newRow("command too large") << QStringList {"65536"} << 2 << QByteArray();
    QTest::newRow("word too large") << QStringList {"6:4294967296"} << 2 << QByteArray();
    QTest::newRow("nothing asked") << QStringList() << 2 << QByteArray();
}

void TestBtPipe::requestScript()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expected);

    QProcess process;
    process.start(QStringLiteral("bash"),
                  QStringList {QStringLiteral(QT_TESTCASE_SOURCEDIR "/tools/bt-requests.sh")}
                      + arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), expected);
}

CORVANA_TEST_MAIN(TestBtPipe)
#include "tst_btpipe.moc"
