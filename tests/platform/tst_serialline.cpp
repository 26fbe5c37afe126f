// Serial lines over real pseudo-terminal pairs: the test holds the master side, the system
// opens the slave's node as it would open a USB-serial converter.
#include "platform/serialline.h"
#include "platform/simiomanager.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair; the slave's node is what the system opens.
struct Pty
{
    // If openpty fails, both descriptors stay -1 and the node stays empty, which isValid reports.
    // On success the pair keeps its own slave descriptor open, so the master sees no hang-up while
    // a test opens and closes the node.
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            node = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
    }
    void closeMaster()
    {
        // The reset to -1 lets lineGone close the master early without the destructor closing the
        // same number a second time.
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    bool isValid() const { return master >= 0 && !node.isEmpty(); }

    bool write(const QByteArray &data) const
    {
        // A short write counts as failure and the rest is not sent again.
        return ::write(master, data.constData(), size_t(data.size())) == data.size();
    }
    // What arrived on the master side within the time-out.
    QByteArray read(int timeoutMs = 500) const
    {
        QByteArray data;
        char buffer[256];
        pollfd p {master, POLLIN, 0};
        // The full time-out applies to the first byte only. After that a pause of 20 ms ends the
        // read, so data arriving in several pieces is gathered, and silence gives an empty array.
        while (::poll(&p, 1, data.isEmpty() ? timeoutMs : 20) > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            data.append(buffer, int(n));
        }
        return data;
    }

    int master = -1;
    int slave = -1;
    QString node;
};

// Every byte value once, CR, LF, NUL and the flow-control characters among them.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Reads until count bytes have come or nothing more comes.
QByteArray readLine(int fd, int count)
{
    QByteArray data;
    char buffer[64];
    // The buffer holds 64 bytes, so the 256 of allBytes take at least four reads. Bytes beyond
    // count that come with the last read are kept, so a surplus shows up in the caller's
    // comparison.
    while (data.size() < count) {
        const int n = SerialLine::read(fd, buffer, int(sizeof buffer), 500);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

} // namespace

class TestSerialLine : public QObject
{
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
    void bytesPassUnchanged();
    void readTimesOut();
    void refused_data();
    void refused();
    void lineGone();
    void desktopPlatformOpensTheNamedNode();
    void desktopPlatformKeepsToItsOwnDescriptors();
};

void TestSerialLine::settings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("speed");
    // The B constants are termios codes and need not equal the rate they stand for, so a row
    // carries both.
    QTest::newRow("test bench") << 115200 << int(B115200);
    QTest::newRow("boot loader") << 460800 << int(B460800);
    QTest::newRow("9600") << 9600 << int(B9600);
}

void TestSerialLine::settings()
{
    QFETCH(int, baud);
    QFETCH(int, speed);
    Pty pty;
    QVERIFY(pty.isValid());
    // Whatever the node was set to before, the open sets it up afresh.
    termios before {};
    QVERIFY(::tcgetattr(pty.slave, &before) == 0);
    // These are the opposite of what the open must leave behind. They are set through the pair's
    // own slave descriptor, which works because the settings belong to the terminal and not to one
    // descriptor.
    before.c_cflag |= PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF | ICRNL;
    before.c_lflag |= ICANON | ECHO;
    QVERIFY(::tcsetattr(pty.slave, TCSANOW, &before) == 0);

    const int fd = SerialLine::open(pty.node, baud);
    QVERIFY(fd >= 0);
    termios tio {};
    QVERIFY(::tcgetattr(fd, &tio) == 0);
    QCOMPARE(int(::cfgetospeed(&tio)), speed);
    QCOMPARE(int(::cfgetispeed(&tio)), speed);
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
    QCOMPARE(tio.c_lflag & (ICANON | ECHO), tcflag_t(0));
    // Output processing could turn a line feed into CR LF on its way out.
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    // Without close-on-exec, a child process would inherit the line and keep it open.
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    QVERIFY(SerialLine::close(fd));
}

void TestSerialLine::bytesPassUnchanged()
{
    Pty pty;
    QVERIFY(pty.isValid());
    const int fd = SerialLine::open(pty.node, 115200);
    QVERIFY(fd >= 0);
    const QByteArray bytes = allBytes();

    // This direction meets the input settings: with ICRNL on, 0x0D would arrive as 0x0A, and with
    // IXON on, 0x11 and 0x13 would be swallowed.
    QVERIFY(pty.write(bytes));
    QCOMPARE(readLine(fd, int(bytes.size())), bytes);

    QCOMPARE(SerialLine::write(fd, bytes.constData(), int(bytes.size())), int(bytes.size()));
    // An echo of the bytes received earlier would also be waiting here, ahead of the written ones,
    // and break the comparison.
    QCOMPARE(pty.read(), bytes);
    QVERIFY(SerialLine::close(fd));
}

void TestSerialLine::readTimesOut()
{
    Pty pty;
    QVERIFY(pty.isValid());
    const int fd = SerialLine::open(pty.node, 115200);
    QVERIFY(fd >= 0);
    char buffer[16];
    // Silence is 0 and not -1, so a caller can tell a quiet line from a lost one. A time-out of 0
    // only looks at what is already there.
    QCOMPARE(SerialLine::read(fd, buffer, int(sizeof buffer), 0), 0);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(SerialLine::read(fd, buffer, int(sizeof buffer), 50), 0);
    // The margin of 10 ms below the time-out allows for timer rounding.
    QVERIFY(clock.elapsed() >= 40);
    // What came is read without waiting for more.
    QVERIFY(pty.write("qa\r"));
    QCOMPARE(readLine(fd, 3), QByteArray("qa\r"));
    QVERIFY(SerialLine::close(fd));
}

void TestSerialLine::refused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("baud");
    QTest::newRow("missing node") << "missing" << 115200;
    QTest::newRow("regular file") << "file" << 115200;
    QTest::newRow("folder") << "folder" << 115200;
    // The rate rows name a working terminal, so the refusal can come only from the rate.
    QTest::newRow("rate not supported") << "pty" << 12345;
    QTest::newRow("no rate") << "pty" << 0;
}

void TestSerialLine::refused()
{
    QFETCH(QString, what);
    QFETCH(int, baud);
    QTemporaryDir dir;
    Pty pty;
    QVERIFY(pty.isValid());
    QString node = pty.node;
    if (what == QLatin1String("missing")) {
        node = dir.filePath(QStringLiteral("ttyUSB0"));
    } else if (what == QLatin1String("file")) {
        // A regular file can be opened like a node, but it is no terminal, so a successful open
        // alone is not enough to accept it.
        node = dir.filePath(QStringLiteral("file"));
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("qa\n");
    } else if (what == QLatin1String("folder")) {
        node = dir.path();
    }
    QCOMPARE(SerialLine::open(node, baud), -1);
}

void TestSerialLine::lineGone()
{
    Pty pty;
    QVERIFY(pty.isValid());
    const int fd = SerialLine::open(pty.node, 115200);
    QVERIFY(fd >= 0);
    // Bytes sent before the peer went are still read; then the line reports it is gone.
    QVERIFY(pty.write("sk 1\n"));
    QCOMPARE(readLine(fd, 5), QByteArray("sk 1\n"));
    ::close(pty.slave);
    // The destructor must not close this number again, since the system may have given it to
    // another file by then.
    pty.slave = -1;
    pty.closeMaster();
    char buffer[16];
    // A hang-up gives -1 at once or within the time-out, where a quiet line would give 0.
    QCOMPARE(SerialLine::read(fd, buffer, int(sizeof buffer), 100), -1);
    QCOMPARE(SerialLine::write(fd, "x", 1), -1);
    // The descriptor still belongs to the caller after the hang-up and has to be closed. Closing
    // -1 reports false.
    QVERIFY(SerialLine::close(fd));
    QVERIFY(!SerialLine::close(-1));
}

void TestSerialLine::desktopPlatformOpensTheNamedNode()
{
    Pty pty;
    QVERIFY(pty.isValid());
    // The variable is looked up at each call of serialNode: once it is unset at the end, the same
    // call returns the plain name although io still exists.
    qputenv(SimIoManager::SERIAL_PORT_VARIABLE, pty.node.toLocal8Bit());
    SimIoManager io(nullptr);
    QCOMPARE(SimIoManager::serialNode(QStringLiteral("/dev/ttyUSB0")), pty.node);
    // Only the test bench's port is replaced, never the boot loader's line.
    QCOMPARE(SimIoManager::serialNode(QStringLiteral("/dev/ttySA0")),
             QStringLiteral("/dev/ttySA0"));

    const int fd = io.openFd("/dev/ttyUSB0", 115200);
    QVERIFY(fd >= 0);
    QVERIFY(pty.write("qa\r"));
    char buffer[16];
    QCOMPARE(io.readFd(fd, buffer, int(sizeof buffer), 500), 3);
    QCOMPARE(QByteArray(buffer, 3), QByteArray("qa\r"));
    QCOMPARE(io.writeFd(fd, "qa: 1\r\n", 7), 7);
    QCOMPARE(pty.read(), QByteArray("qa: 1\r\n"));
    // The three bytes are used up, so an open line gives 0. After closeFd the same call gives -1,
    // because the number no longer belongs to the platform.
    QCOMPARE(io.readFd(fd, buffer, int(sizeof buffer), 0), 0);
    QVERIFY(io.closeFd(fd));
    QVERIFY(!io.closeFd(fd));
    QCOMPARE(io.readFd(fd, buffer, int(sizeof buffer), 0), -1);

    // The variable belongs to the whole process and would redirect the port in later tests.
    qunsetenv(SimIoManager::SERIAL_PORT_VARIABLE);
    QCOMPARE(SimIoManager::serialNode(QStringLiteral("/dev/ttyUSB0")),
             QStringLiteral("/dev/ttyUSB0"));
}

void TestSerialLine::desktopPlatformKeepsToItsOwnDescriptors()
{
    SimIoManager io(nullptr);
    int fds[2];
    // The pipe is valid for the system but was not opened through io, so a refusal can come only
    // from the platform's own record of descriptors.
    QVERIFY(::pipe(fds) == 0);
    char buffer[4];
    QCOMPARE(io.writeFd(fds[1], "x", 1), -1);
    // The pipe is empty, so a read that was let through would give 0 here; -1 shows that it was
    // refused.
    QCOMPARE(io.readFd(fds[0], buffer, int(sizeof buffer), 0), -1);
    QVERIFY(!io.closeFd(fds[1]));
    // Still open: a descriptor the platform did not open is never closed by it.
    QCOMPARE(::write(fds[1], "x", 1), ssize_t(1));
    ::close(fds[0]);
    ::close(fds[1]);
    QCOMPARE(io.openFd(nullptr, 115200), -1);
}

CORVANA_TEST_MAIN(TestSerialLine)

#include "tst_serialline.moc"
