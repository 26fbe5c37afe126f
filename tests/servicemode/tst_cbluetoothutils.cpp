/*
 * Checks what a reset of the Bluetooth module writes to its device path, and that a missing device
 * is reported instead of created. TestIoManager redirects the path, so a pipe can take the place
 * of the device.
 */
#include "servicemode/cbluetoothutils.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString RESET = QStringLiteral("/dev/kavix/i2cport");

} // namespace

class TestBluetoothUtils : public QObject
{
    Q_OBJECT

private slots:
    void resetPulsesTheLine();
    void missingDeviceIsLogged();
};

void TestBluetoothUtils::resetPulsesTheLine()
{
    TestIoManager io;
    // A pipe in place of the device shows each write, not only the last one.
    const QString path = io.devicePath(RESET);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opened before the reset, as a pipe needs a reader for its writer to get through and keeps
    // the bytes only while an end is open. O_NONBLOCK lets this open return without a writer.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);

    CBluetoothUtils::resetModule();

    char buffer[16] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // A failed read gives -1, which is raised to 0 so that the comparison fails on empty data
    // instead of building an array of negative length.
    QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(n, 0))), QByteArray("2\n0\n"));
    QVERIFY(io.lines.isEmpty());
}

void TestBluetoothUtils::missingDeviceIsLogged()
{
    TestIoManager io;
    CBluetoothUtils::resetModule();
    QCOMPARE(io.countLines(
                 QStringLiteral(
                     "\"Expected 0 from \"write 2, then 0, to /dev/kavix/i2cport\" but got 1\""),
                 3),
             1);
    // Not created by the writes.
    QVERIFY(!QFile::exists(io.devicePath(RESET)));
}

CORVANA_TEST_MAIN(TestBluetoothUtils)
#include "tst_cbluetoothutils.moc"
