/*
 * Tests reading and setting a value that is held as text in a device file, which the test I/O
 * manager maps to a path of its own. Each data row writes that file, calls MiscUtils, then checks
 * the result, the text left behind, the logged busy lines and the waits asked for. The sleep
 * handler installed before each test just notes the milliseconds, so the retry rhythm can be
 * compared exactly.
 */
#include "servicemode/cxcutils.h"
#include "servicemode/miscutils.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QFile>

namespace {

const QString VCOM = QStringLiteral("/dev/kavix/vcom");

} // namespace

class TestMiscUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void getVcom_data();
    void getVcom();
    void getVcomWithoutDevice();
    void setVcom_data();
    void setVcom();
    void setVcomWithoutDevice();

private:
    QByteArray deviceText();
    int busyLines() const;

    std::unique_ptr<TestIoManager> io;
    QList<int> waits;
};

void TestMiscUtils::init()
{
    io = std::make_unique<TestIoManager>();
    waits.clear();
    CXCUtils::setSleepHandler([this](int ms) { waits.append(ms); });
}

void TestMiscUtils::cleanup()
{
    // The handler holds a pointer to this object and appends to its list, so it is taken out as
    // soon as the test ends.
    CXCUtils::setSleepHandler({});
    io.reset();
}

QByteArray TestMiscUtils::deviceText()
{
    QFile file(io->devicePath(VCOM));
    // The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
    // array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

int TestMiscUtils::busyLines() const
{
    return io->countLines(QStringLiteral("\"eeprom programming in progress\""), 3);
}

void TestMiscUtils::getVcom_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("busyReadings");

    QTest::newRow("ready") << QByteArray("129\n") << 129 << 0;
    QTest::newRow("ready without line end") << QByteArray("65") << 65 << 0;
    // Ten readings, with a wait between two.
    QTest::newRow("always busy") << QByteArray("128\n") << 128 << 10;
    QTest::newRow("no number") << QByteArray("none") << 0 << 10;
}

void TestMiscUtils::getVcom()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(int, busyReadings);

    QVERIFY(io->writeDeviceFile(VCOM, text));
    QCOMPARE(MiscUtils::getVcom(), result);
    QCOMPARE(busyLines(), busyReadings);
    // Ten busy readings mean nine waits of 100 ms, as none follows the last. The maximum keeps the
    // size at 0, not -1, when no reading was busy.
    QCOMPARE(waits, QList<int>(qMax(0, busyReadings - 1), 100));
    QCOMPARE(deviceText(), text);
}

void TestMiscUtils::getVcomWithoutDevice()
{
    QCOMPARE(MiscUtils::getVcom(), -1);
    QCOMPARE(io->countLines(QStringLiteral("\"cannot open vcom-device\""), 3), 1);
}

void TestMiscUtils::setVcom_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QList<int>>("expectedWaits");

    // The old text is longer than the new one: written over it in place, 200 would leave 2001. The
    // exact match with 200 shows that the old content is gone.
    QTest::newRow("store") << QByteArray("1291\n") << 200 << 1291 << QByteArray("200")
                           << QList<int> {300};
    QTest::newRow("try without storing")
        << QByteArray("129\n") << 131 << 129 << QByteArray("131") << QList<int>();
    QTest::newRow("read only") << QByteArray("129\n") << -1 << 129 << QByteArray("129\n")
                               << QList<int>();
    QTest::newRow("busy") << QByteArray("128\n") << 200 << -1 << QByteArray("128\n")
                          << QList<int>();
}

void TestMiscUtils::setVcom()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QFETCH(int, result);
    QFETCH(QByteArray, after);
    QFETCH(QList<int>, expectedWaits);

    QVERIFY(io->writeDeviceFile(VCOM, text));
    QCOMPARE(MiscUtils::setVcom(value), result);
    QCOMPARE(deviceText(), after);
    QCOMPARE(waits, expectedWaits);
    // Setting gives up at the first busy reading, unlike getVcom with its ten, so a row that
    // returns -1 logs one line.
    QCOMPARE(busyLines(), result < 0 ? 1 : 0);
}

void TestMiscUtils::setVcomWithoutDevice()
{
    QCOMPARE(MiscUtils::setVcom(200), -1);
    QCOMPARE(io->countLines(QStringLiteral("\"cannot open vcom-device\""), 3), 1);
    // The device file is the driver's: it is never created.
    QVERIFY(!QFile::exists(io->devicePath(VCOM)));
}

CORVANA_TEST_MAIN(TestMiscUtils)
#include "tst_miscutils.moc"
