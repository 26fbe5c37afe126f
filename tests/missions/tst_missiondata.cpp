/*
 * Checks that a mission's index record is written and read back byte for byte, and that the
 * mission builds its file name, stamps and time offset as expected. The record tests compare
 * against two records given in hex and need no device. The file name and clock tests first create
 * a test I/O manager, directly or inside a test device, because the data path, the wall clock and
 * the running clock come from it. Stamping comes before closing: touch() sets the start and the
 * serial number, and close() then moves the last change and the time offset on but leaves the
 * start alone.
 */
#include "datapool/datenpool.h"
#include "missions/metainfo.h"
#include "missions/missiondata.h"
#include "support/testdevice.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDateTime>

namespace {

// Record of mission 7: 12 entries, serial number 1234, started 2014-03-02 13:05:09 UTC
// (1393765509), time offset 90000 ms, last change an hour later (1393769109). Written out
// field by field: number, count, serial, padding, start (8), offset, padding, last change (8),
// 0, 1, checksum, padding.
const QByteArray RECORD_7 = QByteArray::fromHex("07000000"
                                                "0c000000"
                                                "d2040000"
                                                "00000000"
                                                "852c135300000000"
                                                "905f0100"
                                                "00000000"
                                                "953a135300000000"
                                                "0000"
                                                "0100"
                                                "478e"
                                                "0000");

// A new mission 5, not yet stamped.
const QByteArray NEW_RECORD_5 = QByteArray::fromHex("05000000"
                                                    "00000000"
                                                    "ffffffff"
                                                    "00000000"
                                                    "0000000000000000"
                                                    "00000000"
                                                    "00000000"
                                                    "0000000000000000"
                                                    "0000"
                                                    "0100"
                                                    "f9ff"
                                                    "0000");

} // namespace

class TestMissionData : public QObject
{
    Q_OBJECT

private slots:
    void recordIsStoredExactly();
    void newMissionRecord();
    void recordIsRead();
    void damagedRecordIsDetected_data();
    void damagedRecordIsDetected();
    void fileName_data();
    void fileName();
    void touchStampsTimeAndSerialNumber();
    void closeCarriesTheClockOn();
};

void TestMissionData::recordIsStoredExactly()
{
    MissionData md(7);
    md.entryCount = 12;
    md.serialNumber = 1234;
    md.startTime = 1393765509;
    md.timeOffset = 90000;
    md.lastChange = 1393769109;
    QCOMPARE(md.toRecord().toHex(), RECORD_7.toHex());
}

void TestMissionData::newMissionRecord()
{
    // The serial number starts as -1 and is stored as ffffffff. The 16-bit words before the
    // checksum add up to 0x20004 (5 + 0xffff + 0xffff + 1); the carry added back gives 6, whose
    // complement 0xfff9 is stored as f9 ff.
    QCOMPARE(MissionData(5).toRecord().toHex(), NEW_RECORD_5.toHex());
}

void TestMissionData::recordIsRead()
{
    // Both calls take a bare pointer without a length, so the caller must supply the full 48
    // bytes.
    QVERIFY(MissionData::isRecordOk(RECORD_7.constData()));
    const MissionData md = MissionData::fromRecord(RECORD_7.constData());
    QCOMPARE(md.number, 7u);
    QCOMPARE(md.entryCount.load(), 12u);
    QCOMPARE(md.serialNumber, 1234);
    QCOMPARE(md.startTime, qint64(1393765509));
    QCOMPARE(md.timeOffset, 90000u);
    QCOMPARE(md.lastChange, qint64(1393769109));
    QCOMPARE(md.checksum, quint16(0x8e47));
    // Writing the record back also covers the padding, which no field shows.
    QCOMPARE(md.toRecord(), RECORD_7);
}

void TestMissionData::damagedRecordIsDetected_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("number") << 0;
    QTest::newRow("start time") << 16;
    // The checksum covers bytes 0 to 43 and itself lies in bytes 44 and 45.
    QTest::newRow("last covered byte") << 43;
    QTest::newRow("checksum") << 45;
}

void TestMissionData::damagedRecordIsDetected()
{
    QFETCH(int, offset);
    QByteArray record = RECORD_7;
    // Writing to the copy detaches it, so RECORD_7 stays intact for the other rows.
    record[offset] = char(record[offset] ^ 0x01);
    QVERIFY(!MissionData::isRecordOk(record.constData()));
}

void TestMissionData::fileName_data()
{
    QTest::addColumn<int>("serialNumber");
    QTest::addColumn<quint32>("number");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("expected");

    // The start is given in local time and the name repeats the same digits, so the rows hold in
    // whichever zone the test runs.
    QTest::newRow("stamped") << 1234 << 7u << QDateTime(QDate(2014, 3, 2), QTime(14, 5, 9))
                             << "1234-2014-03-02-14-05-09-7";
    // 4000000000 is above 2147483647 and would come out negative if formatted as a signed 32-bit
    // number.
    QTest::newRow("not stamped") << -1 << 4000000000u
                                 << QDateTime(QDate(2021, 12, 31), QTime(23, 59, 58))
                                 << "-1-2021-12-31-23-59-58-4000000000";
}

void TestMissionData::fileName()
{
    QFETCH(int, serialNumber);
    QFETCH(quint32, number);
    QFETCH(QDateTime, start);
    QFETCH(QString, expected);

    TestIoManager io;
    MissionData md(number);
    md.serialNumber = serialNumber;
    md.startTime = start.toSecsSinceEpoch();
    QCOMPARE(md.getFileName(), expected);
    QCOMPARE(md.getFilePath(), io.getDataPath() + "/missions/" + expected + ".mbd");
}

void TestMissionData::touchStampsTimeAndSerialNumber()
{
    TestDevice device;
    // touch() takes the serial number from the data pool, so it has to be set first.
    device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = 4711;
    const QDateTime now(QDate(2014, 3, 2), QTime(14, 5, 9));
    device.io.setWallDateTime(now);

    MissionData md(3);
    md.touch();
    QCOMPARE(md.startTime, now.toSecsSinceEpoch());
    QCOMPARE(md.lastChange, now.toSecsSinceEpoch());
    QCOMPARE(md.serialNumber, 4711);
    QCOMPARE(md.getFileName(), QString("4711-2014-03-02-14-05-09-3"));
}

void TestMissionData::closeCarriesTheClockOn()
{
    TestIoManager io;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1393765509);
    io.setWallDateTime(start);
    MissionData md(7);
    md.touch();
    // An offset left by earlier recording: close() must add the running clock to it, 1000 + 90500
    // = 91500, not replace it.
    md.timeOffset = 1000;

    io.startClock();
    io.advanceMs(90500);
    // The wall clock moves 95 s but the running clock only 90.5 s, so the checks below tell which
    // of them feeds which field.
    io.setWallDateTime(start.addSecs(95));
    md.close();

    QCOMPARE(md.lastChange, qint64(1393765509 + 95));
    QCOMPARE(md.startTime, qint64(1393765509));
    QCOMPARE(md.timeOffset, 91500u);
    const QByteArray record = md.toRecord();
    QVERIFY(MissionData::isRecordOk(record.constData()));
    // The checksum is stored low byte first; uchar keeps a byte such as 0x8e from being
    // sign-extended before the two are joined.
    QCOMPARE(md.checksum, quint16(uchar(record[44]) | uchar(record[45]) << 8));
}

CORVANA_TEST_MAIN(TestMissionData)
#include "tst_missiondata.moc"
