#include "control/link/nonblockingfifo.h"
#include "control/link/sensordata.h"
#include "control/link/xccmdmanager.h"
#include "control/link/xccommandack.h"
#include "control/link/xcstatusdata.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

class TestSensorData : public QObject
{
    Q_OBJECT

private slots:
    void takesStatusFieldsAndBlocks();
    void keepsAcknowledgement();
    void initialBlocks();
    void deletingTheHeadDeletesTheChain();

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
    QCOMPARE(data.phase, quint8(5));
    QVERIFY(data.inspirationStart);
    QVERIFY(!data.expirationStart);
    QVERIFY(data.syTaven.valid);
    QCOMPARE(data.syTaven.flow, 12.5f);
    QCOMPARE(data.syTaven.vte, 480);
    QVERIFY(data.co2.valid);
    QCOMPARE(data.co2.etco2Percent, 4.5f);
    QVERIFY(data.cmdAck == nullptr);
    QVERIFY(data.xcDataPruef == nullptr);
    QVERIFY(data.next == nullptr);
}

void TestSensorData::keepsAcknowledgement()
{
    auto *ack = new XcCommandAck(XCCmdManager::CMD_VERSION_REQUEST);
    const SensorData data(SyTavenData(), XcMeasuredData(), XcStatusData(), ack);
    QCOMPARE(data.cmdAck, ack);
    QVERIFY(data.cmdAck->checksumOk());
    QCOMPARE(data.cmdAck->command(), quint8(0x47));
}

void TestSensorData::initialBlocks()
{
    const XcMeasuredData co2;
    QCOMPARE(co2.header, quint32(256));
    QVERIFY(!co2.valid);
    QCOMPARE(co2.status1, quint8(0));
    QCOMPARE(co2.status2, quint8(0));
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
    // A full queue's worth of records, each with an acknowledgement; the sanitizer build
    // reports any record or acknowledgement left behind.
    NonBlockingFifo<SensorData> fifo(150);
    for (int i = 0; i < 150; ++i) {
        XcStatusData status;
        status.pressure = qint16(i);
        QVERIFY(fifo.put(
            new SensorData(SyTavenData(), XcMeasuredData(), status, new XcCommandAck(quint8(i)))));
    }
    SensorData *head = fifo.takeAll();
    QVERIFY(head);
    int length = 0;
    for (SensorData *record = head; record; record = record->next) {
        QCOMPARE(record->pressure, float(length) / 100.0f);
        ++length;
    }
    QCOMPARE(length, 150);
    delete head;
    QVERIFY(fifo.isEmpty());
}

CORVANA_TEST_MAIN(TestSensorData)
#include "tst_sensordata.moc"
