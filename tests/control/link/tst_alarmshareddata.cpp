/*
 * Checks the alarm record and the power record as plain data. One test builds an alarm record
 * without arguments and one builds it from a flow block, a CO2 block and a status block, comparing
 * its fields with what went in. The remaining two cover the bit layout of the alarm flags and the
 * initial state of the power record. The slots share no state, so they can run in any order.
 */
#include "control/link/alarm_misc_data.h"
#include "control/link/alarmshareddata.h"
#include "control/link/xcstatusdata.h"
#include "support/testmain.h"

class TestAlarmSharedData : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecordIsUntouchedAndEmpty();
    void takesStatusFieldsAndBlocks();
    void flagsAreDistinctBitsTwoToFifteen();
    void powerRecordStartsUntouched();
};

void TestAlarmSharedData::defaultRecordIsUntouchedAndEmpty()
{
    const AlarmSharedData data;
    QVERIFY(data.untouched);
    QVERIFY(data.next == nullptr);
    // 255 can't be mistaken for expiration, whose phase value is 0 as the next test shows.
    QCOMPARE(data.phase, quint8(255));
    QCOMPARE(data.xcErrorCode, 0);
    QCOMPARE(data.alarmFlags, quint16(0));
    QVERIFY(!data.syTaven.valid);
    QVERIFY(!data.syTaven.outOfRange);
    QVERIFY(!data.syTaven.sensorFailure);
    QVERIFY(!data.syTaven.noBreathData);
    QVERIFY(!data.syTaven.sensorAlarm);
    QVERIFY(!data.syTaven.statusBit4);
    QVERIFY(!data.syTaven.expirationStart);
    QVERIFY(!data.syTaven.inspirationStart);
    // Minus one lets a reader tell a value that was not set from a measured zero.
    QCOMPARE(data.syTaven.mve, -1.0f);
    QCOMPARE(data.syTaven.af, -1.0f);
    QCOMPARE(data.co2.header, quint32(256));
    QVERIFY(!data.co2.valid);
    QCOMPARE(data.co2.co2Aux1, -1);
    QCOMPARE(data.co2.co2Aux2, -1);
}

void TestAlarmSharedData::takesStatusFieldsAndBlocks()
{
    SyTavenData flowBlock;
    flowBlock.valid = true;
    flowBlock.mve = 7.5f;
    XcMeasuredData co2;
    co2.co2Occlusion = true;
    XcStatusData status;
    // The status carries the pressure in hundredths, so 2550 must arrive in the record as 25.5.
    status.pressure = 2550;
    status.alarmFlags = FLAG_APNOEA | FLAG_PRESSURE_LIMIT_HIGH;
    status.phase = PHASE_EXPIRATION;
    status.xcErrorNumber = 17;
    status.ambientPressure = 1013;
    status.xcAuxValue = 20;
    status.cycleCount = -5;
    status.expirationStart = true;

    const AlarmSharedData data(flowBlock, co2, status);

    QVERIFY(data.untouched);
    QVERIFY(data.next == nullptr);
    // The error code stays 0 although the status brings error number 17; the two are separate
    // fields.
    QCOMPARE(data.xcErrorCode, 0);
    QCOMPARE(data.pressure, 25.5f);
    // The high pressure limit is bit 2 (0x0004) and apnoea is bit 9 (0x0200), which together give
    // 0x0204.
    QCOMPARE(data.alarmFlags, quint16(0x0204));
    QCOMPARE(data.phase, quint8(0));
    QCOMPARE(data.xcErrorNumber, quint8(17));
    QCOMPARE(data.ambientPressure, 1013);
    QCOMPARE(data.xcAuxValue, 20);
    QCOMPARE(data.cycleCount, qint16(-5));
    QVERIFY(data.expirationStart);
    QVERIFY(!data.inspirationStart);
    QVERIFY(data.syTaven.valid);
    QCOMPARE(data.syTaven.mve, 7.5f);
    QVERIFY(data.co2.co2Occlusion);
}

void TestAlarmSharedData::flagsAreDistinctBitsTwoToFifteen()
{
    const quint16 flags[] = {FLAG_PRESSURE_LIMIT_HIGH,
                             FLAG_VOLUME_INCONSTANT,
                             FLAG_TEMPERATURE_LOW,
                             FLAG_TEMPERATURE_CRITICAL,
                             FLAG_TEMPERATURE_HIGH,
                             FLAG_FLOW_DEVIATION,
                             FLAG_DEVICE_FAULT,
                             FLAG_APNOEA,
                             FLAG_PRESSURE_LIMIT_LOW,
                             FLAG_PEEP_HIGH,
                             FLAG_O2_HIGH,
                             FLAG_O2_LOW,
                             FLAG_SUPPLY_PRESSURE_HIGH,
                             FLAG_SUPPLY_PRESSURE_LOW};
    // In table order each flag is the next bit, starting at bit 2.
    quint16 expected = 0x0004;
    for (quint16 flag : flags) {
        QCOMPARE(flag, expected);
        // The 14th and last flag is compared with 0x8000. The shift after it gives 0x10000, which
        // the cast cuts to 0, but the loop has ended by then.
        expected = quint16(expected << 1);
    }
}

void TestAlarmSharedData::powerRecordStartsUntouched()
{
    const Alarm_Misc_Data data;
    QVERIFY(data.untouched);
    QVERIFY(!data.deviceError && !data.energyFailure && !data.akkuDischarging && !data.noAkku
            && !data.akkuLow && !data.noAkkuCharging);
}

CORVANA_TEST_MAIN(TestAlarmSharedData)
#include "tst_alarmshareddata.moc"
