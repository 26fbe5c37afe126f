/*
 * Checks TestIoManager itself. A test adds a port by name, the code under test opens it for a
 * descriptor, and peerRead and peerWrite act as the device at the other end. Calls such as openFd
 * and mountUsb are also recorded, so a test can look at them later.
 */
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QFile>
#include <QSignalSpy>

// The test platform stands in for the device's serial lines, device files and power
// management; later tests rely on it behaving like them.
class TestTestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void serialLineCarriesBytesBothWays();
    void readTimesOutWithoutData();
    void unknownDeviceDoesNotOpen();
    void reopenStartsAFreshLine();
    void deviceFilesLiveBelowAPrivateRoot();
    void commandSignal();
    void usbMountIsRecorded();
};

void TestTestPlatform::serialLineCarriesBytesBothWays()
{
    TestIoManager io;
    io.addSerialPort(QStringLiteral("/dev/ttyUSB0"));
    const int fd = io.openFd("/dev/ttyUSB0", 115200);
    QVERIFY(fd >= 0);
    QCOMPARE(io.openedPorts.size(), 1);
    QCOMPARE(io.openedPorts.at(0), qMakePair(QStringLiteral("/dev/ttyUSB0"), 115200));

    QCOMPARE(io.writeFd(fd, "hello\r\n", 7), 7);
    // The peer gets exactly what was written, with CR LF unchanged.
    QCOMPARE(io.peerRead(QStringLiteral("/dev/ttyUSB0"), 100), QByteArray("hello\r\n"));

    QVERIFY(io.peerWrite(QStringLiteral("/dev/ttyUSB0"), QByteArray(":000D0110E2\r\n")));
    char buffer[80];
    const int n = io.readFd(fd, buffer, int(sizeof buffer), 600);
    QCOMPARE(QByteArray(buffer, n), QByteArray(":000D0110E2\r\n"));

    QVERIFY(io.closeFd(fd));
    QVERIFY(!io.closeFd(fd));
    // An invalid descriptor gives -1, while an open line with no data gives 0 as in
    // readTimesOutWithoutData.
    QCOMPARE(io.readFd(-1, buffer, 80, 10), -1);
    QCOMPARE(io.writeFd(-1, "x", 1), -1);
}

void TestTestPlatform::readTimesOutWithoutData()
{
    TestIoManager io;
    io.addSerialPort(QStringLiteral("/dev/ttySA0"));
    const int fd = io.openFd("/dev/ttySA0", 460800);
    QVERIFY(fd >= 0);
    char buffer[80];
    QCOMPARE(io.readFd(fd, buffer, int(sizeof buffer), 20), 0);
    // A read that timed out must not have sent anything to the peer.
    QVERIFY(io.peerRead(QStringLiteral("/dev/ttySA0")).isEmpty());
}

void TestTestPlatform::unknownDeviceDoesNotOpen()
{
    TestIoManager io;
    QCOMPARE(io.openFd("/dev/ttyUSB0", 115200), -1);
    // The attempt is recorded although the open failed, so a test can count attempts on a port
    // that is not there.
    QCOMPARE(io.openedPorts.size(), 1);
    QCOMPARE(io.serialPeer(QStringLiteral("/dev/ttyUSB0")), -1);
}

void TestTestPlatform::reopenStartsAFreshLine()
{
    TestIoManager io;
    io.addSerialPort(QStringLiteral("/dev/ttyUSB0"));
    const int first = io.openFd("/dev/ttyUSB0", 115200);
    // These bytes are left unread on purpose. If the second open reused the old line, its read
    // would return them instead of 0.
    QVERIFY(io.peerWrite(QStringLiteral("/dev/ttyUSB0"), "stale"));
    QVERIFY(io.closeFd(first));
    const int second = io.openFd("/dev/ttyUSB0", 115200);
    QVERIFY(second >= 0);
    char buffer[16];
    QCOMPARE(io.readFd(second, buffer, int(sizeof buffer), 10), 0);
}

void TestTestPlatform::deviceFilesLiveBelowAPrivateRoot()
{
    TestIoManager io;
    const QString path = io.devicePath(QStringLiteral("/dev/kavix/vcom"));
    QVERIFY(path != QStringLiteral("/dev/kavix/vcom"));
    // The whole device path is kept below the private root, so different device names stay apart.
    QVERIFY(path.endsWith(QStringLiteral("/dev/kavix/vcom")));
    // A repeated call must give the same path, or a test would look at another file than the one
    // written.
    QCOMPARE(io.devicePath(QStringLiteral("/dev/kavix/vcom")), path);
    QVERIFY(io.writeDeviceFile(QStringLiteral("/dev/kavix/vcom"), "201"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("201"));
}

void TestTestPlatform::commandSignal()
{
    TestIoManager io;
    // The spy has to be connected before the command is emitted, since it records only signals
    // that come later.
    QSignalSpy spy(&io, &IoManager::command);
    io.emitCommand(IoManager::EMERGENCY_GOTO_STANDBY_COMMAND);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<IoManager::Command>(),
             IoManager::EMERGENCY_GOTO_STANDBY_COMMAND);
}

void TestTestPlatform::usbMountIsRecorded()
{
    TestIoManager io;
    QVERIFY(io.mountUsb(true));
    io.setMountUsbResult(false);
    QVERIFY(!io.mountUsb(false));
    // The list holds the arguments and not the results, and the call that returned false is in it
    // too.
    QCOMPARE(io.usbMounts, QList<bool>({true, false}));
    // Clearing empties the record of mounts, so a test can start counting afresh on the same
    // platform.
    io.clearRecords();
    QVERIFY(io.usbMounts.isEmpty());
}

CORVANA_TEST_MAIN(TestTestPlatform)
#include "tst_testiomanager.moc"
