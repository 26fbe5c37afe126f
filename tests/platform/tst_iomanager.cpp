/*
 * Checks what IoManager does by itself: sounds, the battery record, uptime, the failure flag,
 * paths and device calls. Tests that need exact times or a list of played sounds use
 * TestIoManager, whose clock moves only when told to. Uptime is a base in whole seconds plus the
 * time since startClock(), and stopLogging() moves that time into the base. Constructing a manager
 * also makes it global::ioManager, so the order in which managers are made and destroyed matters.
 */
#include "platform/iomanager.h"
#include "platform/kaviqprocess.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>
#include <memory>
#include <thread>

class TestPlatformLayer : public QObject
{
    Q_OBJECT

private slots:
    void alarmPriorityToSound_data();
    void alarmPriorityToSound();
    void basePlaySoundAcceptsEveryId_data();
    void basePlaySoundAcceptsEveryId();
    void defaultBatteryRecordBytes();
    void batteryRecordFieldOffsets();
    void batteryRecordRejectsWrongSize();
    void clockNotRunningAtStart();
    void stopLoggingBanksUptime();
    void restartWithoutBankingDropsTime();
    void uptimeWrapsIn32Bits();
    void failureRaisedFromWorkerStaysRaised();
    void destructorClearsGlobalPointer();
    void deviceDefaults();
    void setDateTimeLeavesHostClock();
    void createProcessWithParent();
    void pathsAreThePrivateDirectories();
    void stickWithoutAUsableFolderIsNotMounted_data();
    void stickWithoutAUsableFolderIsNotMounted();
    void deviceFilesAreWhereTheyAreNamed();
};

void TestPlatformLayer::alarmPriorityToSound_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("sound");
    QTest::newRow("low") << 1 << 1;
    QTest::newRow("medium") << 2 << 2;
    QTest::newRow("high") << 3 << 3;
    // Priorities 1 to 3 give the sound of the same number. From here on the rows lie outside that
    // range, below as well as above, and expect 4, so an unknown priority still sounds.
    QTest::newRow("0 is high plus") << 0 << 4;
    QTest::newRow("4 is high plus") << 4 << 4;
    QTest::newRow("7 is high plus") << 7 << 4;
    QTest::newRow("negative is high plus") << -1 << 4;
}

void TestPlatformLayer::alarmPriorityToSound()
{
    QFETCH(int, priority);
    QFETCH(int, sound);
    TestIoManager io;
    QVERIFY(io.playAlarmSound(priority));
    // The whole list is compared, so one alarm must play exactly one sound.
    QCOMPARE(io.sounds, QList<int> {sound});
}

void TestPlatformLayer::basePlaySoundAcceptsEveryId_data()
{
    QTest::addColumn<int>("soundId");
    for (int id : {0, 1, 4, 5, 6, 100, 101, -3})
        QTest::newRow(qPrintable(QString::number(id))) << id;
}

void TestPlatformLayer::basePlaySoundAcceptsEveryId()
{
    QFETCH(int, soundId);
    IoManager io;
    QVERIFY(io.playSound(soundId));
    // The same number serves as a priority here, so priorities out of range are accepted too.
    QVERIFY(io.playAlarmSound(soundId));
}

void TestPlatformLayer::defaultBatteryRecordBytes()
{
    IoManager io;
    const kavix_battery_info info = io.getBatteryInfo();
    QCOMPARE(info.present, 1);
    QCOMPARE(info.relativeCharge, 73);
    QCOMPARE(info.statusFlags
                 & (kavix_battery_info::STATUS_LOW | kavix_battery_info::STATUS_CHARGING),
             0u);

    // The record is zero except for two little-endian 32-bit fields, present at 108 and
    // relativeCharge at 116. Both values fit into the lowest byte, and a stray value anywhere else
    // fails the comparison.
    QByteArray expected(156, '\0');
    expected[108] = 1;
    expected[116] = 73;
    QCOMPARE(info.encode(), expected);
}

void TestPlatformLayer::batteryRecordFieldOffsets()
{
    kavix_battery_info info;
    info.reserved0[3] = 0x01020304;
    qstrcpy(info.firmwareVersion, "FW 2.17");
    info.serialNumber = 123456;
    // Three numbers share the field: 15 in the low five bits, 6 from bit 5 and 44 from bit 9,
    // together 22735.
    info.manufactureDate = (44 << 9) | (6 << 5) | 15;
    info.statusFlags = kavix_battery_info::STATUS_DISCHARGING | 0x10000;
    info.present = 1;
    // A negative value shows that the sign survives the encoding.
    info.current = -1500;
    info.relativeCharge = 42;
    info.voltage = 11800;
    info.temperature = 3011;
    info.fullChargeCapacity = 4300;
    info.reserved1 = 7;
    info.designCapacity = 4600;
    info.cycleCount = 211;
    info.reserved2[2] = 9;

    const QByteArray bytes = info.encode();
    QCOMPARE(bytes.size(), 156);
    // Fields are read from the raw bytes and not through decode(), where the same mistake in both
    // directions would cancel out.
    auto at = [&](int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); };
    // Index 3 of four-byte elements is offset 12, so reserved0 starts the record.
    QCOMPARE(at(12), 0x01020304);
    QCOMPARE(QByteArray(bytes.constData() + 64), QByteArray("FW 2.17"));
    QCOMPARE(at(96), 123456);
    QCOMPARE(at(100), (44 << 9) | (6 << 5) | 15);
    QCOMPARE(at(104), 0x10020);
    QCOMPARE(at(108), 1);
    QCOMPARE(at(112), -1500);
    QCOMPARE(at(116), 42);
    QCOMPARE(at(120), 11800);
    QCOMPARE(at(124), 3011);
    QCOMPARE(at(128), 4300);
    QCOMPARE(at(132), 7);
    QCOMPARE(at(136), 4600);
    QCOMPARE(at(140), 211);
    // Index 2 at 152 puts the start of reserved2 at 144, and this element's four bytes end the
    // record at 156.
    QCOMPARE(at(152), 9);

    bool ok = false;
    const kavix_battery_info back = kavix_battery_info::decode(bytes, &ok);
    QVERIFY(ok);
    // Comparing whole encodings also covers bytes that the offset checks pass over.
    QCOMPARE(back.encode(), bytes);
}

void TestPlatformLayer::batteryRecordRejectsWrongSize()
{
    bool ok = true;
    // One byte short, and filled with a nonzero value so that a partial copy would show. As ok
    // starts out true, decode() has to clear it.
    const kavix_battery_info info = kavix_battery_info::decode(QByteArray(155, '\x7f'), &ok);
    QVERIFY(!ok);
    QCOMPARE(info.encode(), QByteArray(156, '\0'));
}

void TestPlatformLayer::clockNotRunningAtStart()
{
    TestIoManager io;
    io.uptimeBase = 500;
    io.advanceMs(90000);
    // Without startClock() the passing 90 seconds count for nothing, and uptime is just the base.
    QCOMPARE(io.getElapsedMs(), qint64(0));
    QCOMPARE(io.getUptime(), 500u);
    io.stopLogging(); // banking a stopped clock changes nothing
    QCOMPARE(io.getUptime(), 500u);
}

void TestPlatformLayer::stopLoggingBanksUptime()
{
    TestIoManager io;
    io.setUptimeBase(1000);
    // The clock starts from a nonzero reading, so elapsed time has to be measured from
    // startClock() and not from zero.
    io.setMonotonicMs(777);
    io.startClock();
    io.advanceMs(61500);
    QCOMPARE(io.getElapsedMs(), qint64(61500));
    // 1000 s plus 61.5 s is 1061.5 s, and the fraction is cut off.
    QCOMPARE(io.getUptime(), 1061u);

    // Banking moves the time into the base and stops the clock, so uptime stays the same and the
    // stretch is not counted twice.
    io.stopLogging();
    QCOMPARE(io.getUptime(), 1061u);
    QCOMPARE(io.getUptimeBase(), 1061u);
    QCOMPARE(io.getElapsedMs(), qint64(0));

    io.advanceMs(3600000); // standby: no operating time accrues
    QCOMPARE(io.getUptime(), 1061u);
    QCOMPARE(io.getElapsedMs(), qint64(0));

    io.startClock();
    io.advanceMs(2999);
    QCOMPARE(io.getElapsedMs(), qint64(2999));
    // 2999 ms add two whole seconds to 1061. The half second cut off at banking is gone: had it
    // been kept, 3499 ms would give 1064.
    QCOMPARE(io.getUptime(), 1063u);
    io.stopLogging();
    QCOMPARE(io.getUptime(), 1063u);
}

void TestPlatformLayer::restartWithoutBankingDropsTime()
{
    TestIoManager io;
    io.startClock();
    io.advanceMs(5000);
    // A second start moves the starting point without banking, so the first 5000 ms are lost.
    // Whoever wants to keep them must call stopLogging() first.
    io.startClock();
    io.advanceMs(1000);
    QCOMPARE(io.getElapsedMs(), qint64(1000));
    QCOMPARE(io.getUptime(), 1u);
}

void TestPlatformLayer::uptimeWrapsIn32Bits()
{
    TestIoManager io;
    io.uptimeBase = 0xFFFFFFF0u;
    io.startClock();
    io.advanceMs(20000);
    // The base is 16 below 2^32, so 20 more seconds pass zero and end at 4.
    QCOMPARE(io.getUptime(), 4u);
}

void TestPlatformLayer::failureRaisedFromWorkerStaysRaised()
{
    IoManager io;
    QVERIFY(!io.hasFailure());
    std::thread worker([&io] { io.setFailure(); });
    // Joining orders the worker's write before the check that follows.
    worker.join();
    QVERIFY(io.hasFailure());
    // A new logging session must not clear the failure.
    io.stopLogging();
    io.startLogging();
    QVERIFY(io.hasFailure());
}

void TestPlatformLayer::destructorClearsGlobalPointer()
{
    auto first = std::make_unique<IoManager>();
    QCOMPARE(global::ioManager, first.get());
    first.reset();
    QCOMPARE(global::ioManager, nullptr);

    // A platform object that is no longer the global one leaves the current one alone.
    auto older = std::make_unique<IoManager>();
    auto newer = std::make_unique<IoManager>();
    // The newer manager has already taken over the pointer, so the older one's destructor may
    // clear it only if it still points to itself.
    older.reset();
    QCOMPARE(global::ioManager, newer.get());
    newer.reset();
    QCOMPARE(global::ioManager, nullptr);
}

void TestPlatformLayer::deviceDefaults()
{
    IoManager io;
    // The answer is a fixed 10 * 1024 * 1024, for a real path and for null alike.
    QCOMPARE(io.getFreeSpace("/"), 10485760);
    QCOMPARE(io.getFreeSpace(nullptr), 10485760);
    QVERIFY(io.isPowerOnRequested());
    QVERIFY(io.mountUsb(true));
    QVERIFY(io.updateByRestart());
    QCOMPARE(io.openFd("/dev/ttyUSB0", 115200), -1);
    QVERIFY(!io.closeFd(3));
    char buffer[80];
    QCOMPARE(io.readFd(3, buffer, int(sizeof buffer), 100), -1);
    QCOMPARE(io.writeFd(3, "x", 1), -1);
    int result = -1;
    QVERIFY(io.prepareUpdate(QStringLiteral("update.tar"), &result).isEmpty());
    QCOMPARE(result, -1);
    QCOMPARE(io.btAdapter, nullptr);
}

void TestPlatformLayer::setDateTimeLeavesHostClock()
{
    IoManager io;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(io.setDateTime(86400)); // 2 January 1970
    // Had the call set the host's clock to 1970, the time now would lie far before the one noted.
    QVERIFY(QDateTime::currentSecsSinceEpoch() >= before);
}

void TestPlatformLayer::createProcessWithParent()
{
    IoManager io;
    // Declared after io and so destroyed before it, taking the process along while the manager
    // still exists.
    QObject parent;
    KaviProcess *process = io.createProcess(&parent);
    QVERIFY(dynamic_cast<KaviQProcess *>(process));
    QCOMPARE(process->parent(), &parent);
}

void TestPlatformLayer::pathsAreThePrivateDirectories()
{
    IoManager io;
    QCOMPARE(io.getDataPath(), qEnvironmentVariable("CORVANA_DATA_DIR"));
    QCOMPARE(io.getUsbPath(), qEnvironmentVariable("CORVANA_USB_DIR"));
    QVERIFY(QFileInfo(io.getUsbPath()).isDir());
}

void TestPlatformLayer::stickWithoutAUsableFolderIsNotMounted_data()
{
    QTest::addColumn<QString>("inPlace");
    QTest::addColumn<bool>("mounted");
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("regular file") << "file" << false;
    QTest::newRow("link leading nowhere") << "dangling link" << false;
}

void TestPlatformLayer::stickWithoutAUsableFolderIsNotMounted()
{
    QFETCH(QString, inPlace);
    QFETCH(bool, mounted);
    // The environment is shared by all tests in the program, so the old value is kept to be put
    // back.
    const QByteArray named = qgetenv("CORVANA_USB_DIR");
    const QString stick = qEnvironmentVariable("CORVANA_DATA_DIR") + QStringLiteral("/stick");
    // Also when a check fails: the next row must not find this one's stick.
    const auto restore = qScopeGuard([&] {
        qputenv("CORVANA_USB_DIR", named);
        // remove() takes a file or a link but fails on a folder, which the next call then deletes
        // with its contents.
        QFile::remove(stick);
        QDir(stick).removeRecursively();
    });
    // The folder row puts nothing in place, so there mounting has to succeed from a path that does
    // not exist yet.
    if (inPlace == "file")
        QVERIFY(TestFiles::writeFile(stick, "not a folder"));
    else if (inPlace == "dangling link")
        QVERIFY(QFile::link(stick + QStringLiteral("-gone"), stick));
    qputenv("CORVANA_USB_DIR", QFile::encodeName(stick));

    // Made only after the variable has changed, so that it cannot pick up the old folder.
    TestIoManager io;
    // The qualified name calls the base version even where the test class overrides it.
    QCOMPARE(io.IoManager::mountUsb(true), mounted);
    QCOMPARE(io.getUsbPath().isEmpty(), !mounted);
    // Unmounting never fails.
    QVERIFY(io.IoManager::mountUsb(false));
}

void TestPlatformLayer::deviceFilesAreWhereTheyAreNamed()
{
    IoManager io;
    QCOMPARE(io.devicePath(QStringLiteral("/dev/kavix/vcom")), QStringLiteral("/dev/kavix/vcom"));
}

CORVANA_TEST_MAIN(TestPlatformLayer)
#include "tst_iomanager.moc"
