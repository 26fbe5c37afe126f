/*
 * Tests the sensor record that carries a flow block, a CO2 block, status fields and an optional
 * acknowledgement, along with the blocks it is built from. The first tests compare the copied
 * fields and the start values. Another passes a full chain of records through the queue and frees
 * it from its head. The last is table driven and checks the byte layout of the test data block
 * both ways: raw bytes are read through the named getters, then the setters must produce the same
 * bytes.
 */
#include "control/link/nonblockingfifo.h"
#include "control/link/sensordata.h"
#include "control/link/xccmdmanager.h"
#include "control/link/xccommandack.h"
#include "control/link/xcstatusdata.h"
#include "control/link/xctestdata.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <cstring>

class TestSensorData : public QObject
{
    Q_OBJECT

private slots:
    void takesStatusFieldsAndBlocks();
    void keepsAcknowledgement();
    void initialBlocks();
    void deletingTheHeadDeletesTheChain();
    void testDataFields_data();
    void testDataFields();

private:
    TestIoManager platform;
};

void TestSensorData::takesStatusFieldsAndBlocks()
{
    SyTavenData flowBlock;
    flowBlock.valid = true;
    flowBlock.flow = 12.5f;
    flowBlock.vte = 480;
    XcMeasuredData co2;
    co2.valid = true;
    co2.etco2Percent = 4.5f;
    XcStatusData status;
    // A negative value shows that the sign survives the division by 100: -1234 becomes -12.34.
    status.pressure = -1234;
    status.o2Concentration = 93;
    status.xcErrorNumber = 24;
    status.phase = PHASE_TRIGGERED_INSPIRATION;
    status.inspirationStart = true;
    status.expirationStart = false;

    const SensorData data(flowBlock, co2, status, nullptr);

    QCOMPARE(data.pressure, -12.34f);
    QCOMPARE(data.o2Concentration, 93);
    QCOMPARE(data.xcErrorNumber, 24);
    // The record holds the phase as a plain number; triggered inspiration is 5.
    QCOMPARE(data.phase, quint8(5));
    QVERIFY(data.inspirationStart);
    QVERIFY(!data.expirationStart);
    QVERIFY(data.syTaven.valid);
    QCOMPARE(data.syTaven.flow, 12.5f);
    QCOMPARE(data.syTaven.vte, 480);
    QVERIFY(data.co2.valid);
    QCOMPARE(data.co2.etco2Percent, 4.5f);
    QVERIFY(data.cmdAck == nullptr);
    // The constructor has no argument for test data, so this pointer starts null and is set
    // afterwards where it is needed.
    QVERIFY(data.xcDataPruef == nullptr);
    QVERIFY(data.next == nullptr);
}

void TestSensorData::keepsAcknowledgement()
{
    // The acknowledgement has to come from the heap because the record owns it from here on; the
    // test must not delete it.
    auto *ack = new XcCommandAck(XCCmdManager::CMD_VERSION_REQUEST);
    const SensorData data(SyTavenData(), XcMeasuredData(), XcStatusData(), ack);
    QCOMPARE(data.cmdAck, ack);
    QVERIFY(data.cmdAck->checksumOk());
    // The version request has the code 0x47, and a freshly built acknowledgement already passes
    // its own checksum test.
    QCOMPARE(data.cmdAck->command(), quint8(0x47));
}

void TestSensorData::initialBlocks()
{
    const XcMeasuredData co2;
    QCOMPARE(co2.header, quint32(256));
    QVERIFY(!co2.valid);
    QCOMPARE(co2.status1, quint8(0));
    QCOMPARE(co2.status2, quint8(0));
    // The nine concentration and pressure readings start at 0, while the two auxiliary values
    // below start at -1.
    const float floats[]
        = {co2.co2Percent, co2.co2mmHg,      co2.co2kPa,    co2.co2iPercent, co2.co2immHg,
           co2.co2ikPa,    co2.etco2Percent, co2.etco2mmHg, co2.etco2kPa};
    for (float value : floats)
        QCOMPARE(value, 0.0f);
    QCOMPARE(co2.co2Pressure, quint16(0));
    QCOMPARE(co2.co2Aux1, -1);
    QCOMPARE(co2.co2Aux2, -1);
    QVERIFY(!co2.co2Failure && !co2.co2Temperature && !co2.co2Occlusion && !co2.co2Leakage);
    QCOMPARE(co2.reserved, quint32(0));

    const XcStatusData status;
    QCOMPARE(status.phase, quint8(255));
    QCOMPARE(status.xcErrorNumber, quint8(0));
    QCOMPARE(status.reserved2, quint8(255));
}

void TestSensorData::deletingTheHeadDeletesTheChain()
{
    // A full queue's worth of records, each with an acknowledgement and every other one with
    // test data, as in the service states; the sanitizer build reports anything left behind.
    NonBlockingFifo<SensorData> fifo(150);
    for (int i = 0; i < 150; ++i) {
        XcStatusData status;
        // The pressure doubles as a position mark: the record put with i = 37 must come out in
        // place 37 with 0.37.
        status.pressure = qint16(i);
        auto *record
            = new SensorData(SyTavenData(), XcMeasuredData(), status, new XcCommandAck(quint8(i)));
        // Half of the records, 75, get test data. It is attached before the put, since the queue
        // owns the record afterwards.
        if (i % 2 == 0)
            record->xcDataPruef = new XcTestData();
        // The queue holds exactly 150, so no put may report a dropped record.
        QVERIFY(fifo.put(record));
    }
    SensorData *head = fifo.takeAll();
    QVERIFY(head);
    int length = 0;
    for (SensorData *record = head; record; record = record->next) {
        // Comparing with the running count proves that the chain runs from the oldest record to
        // the newest.
        QCOMPARE(record->pressure, float(length) / 100.0f);
        ++length;
    }
    QCOMPARE(length, 150);
    // One delete on the head must free all 150 records with their acknowledgements and test data.
    delete head;
    QVERIFY(fifo.isEmpty());
}

void TestSensorData::testDataFields_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("value");

    // Little-endian words; signed fields keep their sign.
    QTest::newRow("internal flow") << 2 << QByteArray("\x34\x12", 2) << 0x1234;
    QTest::newRow("molar mass") << 4 << QByteArray("\x20\x71", 2) << 28960;
    // This byte is signed: 0xFE is 254 - 256 = -2. The byte in the next row is unsigned, so 0xC8
    // stays 200.
    QTest::newRow("valve type") << 6 << QByteArray("\xFE", 1) << -2;
    QTest::newRow("O2") << 7 << QByteArray("\xC8", 1) << 200;
    // The word is 0xFFF1, which as a signed value is 65521 - 65536 = -15.
    QTest::newRow("gas temperature") << 8 << QByteArray("\xF1\xFF", 2) << -15;
    QTest::newRow("second gas temperature") << 10 << QByteArray("\xEB\x00", 2) << 235;
    QTest::newRow("device temperature") << 12 << QByteArray("\xFB", 1) << -5;
    // The input pressure is unsigned, so 0xFFA0 must read as 65440 and not as -96.
    QTest::newRow("input pressure") << 14 << QByteArray("\xA0\xFF", 2) << 0xFFA0;
    QTest::newRow("valve pressure") << 16 << QByteArray("\x0C\x03", 2) << 780;
    // The lowest signed word, 0x8000, marks the end of the range for this field.
    QTest::newRow("PEEP pressure") << 18 << QByteArray("\x00\x80", 2) << -32768;
    QTest::newRow("device pressure") << 20 << QByteArray("\x06\xFF", 2) << -250;
    QTest::newRow("patient pressure") << 22 << QByteArray("\xDC\x05", 2) << 1500;
    QTest::newRow("atmospheric pressure") << 24 << QByteArray("\xF5\x03", 2) << 1013;
    QTest::newRow("bypass current") << 26 << QByteArray("\x10\x27", 2) << 10000;
    QTest::newRow("injector current") << 28 << QByteArray("\x7D\x00", 2) << 125;
    QTest::newRow("3.3 V") << 30 << QByteArray("\xE4\x0C", 2) << 3300;
    QTest::newRow("5 V") << 32 << QByteArray("\x88\x13", 2) << 5000;
    QTest::newRow("6.5 V") << 34 << QByteArray("\x64\x19", 2) << 6500;
    QTest::newRow("9-15 V") << 36 << QByteArray("\xE0\x2E", 2) << 12000;
    QTest::newRow("status code") << 38 << QByteArray("\x07", 1) << 7;
    QTest::newRow("packet counter") << 40 << QByteArray("\xFF\xFF", 2) << 65535;
}

void TestSensorData::testDataFields()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, value);

    XcTestData data;
    // The block starts out zeroed, so only the one or two bytes copied here differ from 0.
    std::memcpy(data.bytes + offset, bytes.constData(), size_t(bytes.size()));
    // Each getter is paired with the offset of its first byte. The getters run while this table is
    // built, so the bytes must already be in place.
    const int fields[][2] = {
        {2, data.internalFlow()},         {4, data.molarMass()},       {6, data.valveType()},
        {7, data.o2Concentration()},      {8, data.gasTemperature()},  {10, data.gasTemperature2()},
        {12, data.deviceTemperature()},   {14, data.inputPressure()},  {16, data.valvePressure()},
        {18, data.peepPressure()},        {20, data.devicePressure()}, {22, data.patientPressure()},
        {24, data.atmosphericPressure()}, {26, data.bypassCurrent()},  {28, data.injectorCurrent()},
        {30, data.supplyVoltage(0)},      {32, data.supplyVoltage(1)}, {34, data.supplyVoltage(2)},
        {36, data.supplyVoltage(3)},      {38, data.statusCode()},     {40, data.packetCounter()},
    };
    // The field at the offset reads the value; every other field still reads 0.
    for (const auto &[fieldOffset, fieldValue] : fields)
        QCOMPARE(fieldValue, fieldOffset == offset ? value : 0);

    // The writers put the same bytes.
    XcTestData written;
    // The number of bytes in the row picks the setter. The casts keep the bit pattern: -15 becomes
    // 0xFFF1 and is stored as F1 FF, and -2 becomes the byte 0xFE.
    if (bytes.size() == 2)
        written.setWord(offset, quint16(value));
    else
        written.setByte(offset, quint8(value));
    // The whole blocks are compared, so a setter that writes outside its field is noticed as well.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(written.bytes), XcTestData::SIZE),
             QByteArray(reinterpret_cast<const char *>(data.bytes), XcTestData::SIZE));
}

CORVANA_TEST_MAIN(TestSensorData)
#include "tst_sensordata.moc"
