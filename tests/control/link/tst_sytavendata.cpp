/*
 * Tests how a raw flow sensor frame is decoded into a data block. A helper builds the frame, a
 * table gives the expected result for flow limits, volume caps and status bits, and one test slot
 * checks a row at a time, including the log output. Two smaller slots cover the times, the extra
 * word and the default block. The platform collects the log lines and is cleared before each run,
 * so a row sees only its own.
 */
#include "control/link/sytavendata.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

class TestSyTavenData : public QObject
{
    Q_OBJECT

private slots:
    void init() { platform.clearRecords(); }
    void decodesFrame_data();
    void decodesFrame();
    void decodesTimesAndExtraWord();
    void defaultBlockHasNoBreathValues();

private:
    TestIoManager platform;
};

// flow, vte, vti, te, ti (big endian words), status, extra word.
static QByteArray frame(quint16 flow, quint16 vte, quint16 vti, quint8 status)
{
    QByteArray bytes;
    // The times are the same in all frames: 1200 and 800 are thousandths and decode to 1.2 and
    // 0.8.
    const quint16 words[] = {flow, vte, vti, 1200, 800};
    for (quint16 w : words) {
        // The high byte goes first. Five words fill bytes 0 to 9, the status is byte 10 and the
        // extra word fills bytes 11 and 12, 13 bytes in all.
        bytes.append(char(w >> 8));
        bytes.append(char(w & 0xFF));
    }
    bytes.append(char(status));
    bytes.append(char(0x12));
    bytes.append(char(0x34));
    return bytes;
}

void TestSyTavenData::decodesFrame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<float>("flow");
    QTest::addColumn<int>("rawFlow");
    QTest::addColumn<int>("vte");
    QTest::addColumn<int>("vti");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("outOfRange");
    QTest::addColumn<bool>("sensorAlarm");
    QTest::addColumn<bool>("statusBit4");
    QTest::addColumn<QString>("logged");

    // The raw word counts 1/128 steps, so 32767 / 128 = 255.9921875. The record becomes invalid,
    // but flow and volumes still hold their decoded values.
    QTest::newRow("largest word is out of range")
        << frame(0x7FFF, 400, 420, 0x00) << 255.9921875f << 32767 << 400 << 420 << false << true
        << false << false
        << QStringLiteral("\"'Flow'=255.992188 out of range, invalidating data\"");
    QTest::newRow("smallest word is out of range")
        << frame(0x8000, 400, 420, 0x00) << -256.0f << -32768 << 400 << 420 << false << true
        << false << false
        << QStringLiteral("\"'Flow'=-256.000000 out of range, invalidating data\"");
    // 0xFE40 is 65088 - 65536 = -448 as a signed word, and -448 / 128 = -3.5.
    QTest::newRow("negative flow keeps its sign")
        << frame(0xFE40, 400, 420, 0x00) << -3.5f << -448 << 400 << 420 << true << false << false
        << false << QString();
    // 32000 / 128 is exactly 250.
    QTest::newRow("250 l/min is still in range")
        << frame(32000, 0, 0, 0x01) << 250.0f << 32000 << 0 << 0 << true << false << false << false
        << QString();
    // Volumes are unsigned, so 0xFFFF is 65535 and not -1. It is cut to 3500 for vte and 5000 for
    // vti, and the record stays valid without a log line.
    QTest::newRow("volumes above the limits are capped")
        << frame(0x0100, 0xFFFF, 0xFFFF, 0x00) << 2.0f << 256 << 3500 << 5000 << true << false
        << false << false << QString();
    QTest::newRow("volumes just below the caps are kept")
        << frame(0x0100, 3499, 4999, 0x00) << 2.0f << 256 << 3499 << 4999 << true << false << false
        << false << QString();
    QTest::newRow("status 0x01 is a valid inspiration")
        << frame(0x0100, 10, 20, 0x01) << 2.0f << 256 << 10 << 20 << true << false << false << false
        << QString();
    // Bits 1, 2 and 3 are tried one by one in this and the next two rows; any one of them makes
    // the record invalid and raises the sensor alarm.
    QTest::newRow("status 0x02 is a sensor alarm")
        << frame(0x0100, 10, 20, 0x02) << 2.0f << 256 << 10 << 20 << false << false << true << false
        << QString();
    QTest::newRow("status 0x04 is a sensor alarm")
        << frame(0x0100, 10, 20, 0x04) << 2.0f << 256 << 10 << 20 << false << false << true << false
        << QString();
    QTest::newRow("status 0x08 is a sensor alarm")
        << frame(0x0100, 10, 20, 0x08) << 2.0f << 256 << 10 << 20 << false << false << true << false
        << QString();
    // Bit 4 has its own flag: the record is invalid, but the sensor alarm stays off.
    QTest::newRow("status 0x10 invalidates without a sensor alarm")
        << frame(0x0100, 10, 20, 0x10) << 2.0f << 256 << 10 << 20 << false << false << false << true
        << QString();
    // 0xE1 sets bits 5, 6 and 7 plus bit 0, and none of these affects validity.
    QTest::newRow("status bits 5-7 leave the record valid")
        << frame(0x0100, 10, 20, 0xE1) << 2.0f << 256 << 10 << 20 << true << false << false << false
        << QString();
}

void TestSyTavenData::decodesFrame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(float, flow);
    QFETCH(int, rawFlow);
    QFETCH(int, vte);
    QFETCH(int, vti);
    QFETCH(bool, valid);
    QFETCH(bool, outOfRange);
    QFETCH(bool, sensorAlarm);
    QFETCH(bool, statusBit4);
    QFETCH(QString, logged);
    // The constructor gets a bare pointer without a length, so the frame size must be right before
    // it reads.
    QCOMPARE(bytes.size(), SyTavenData::FRAME_SIZE);

    const SyTavenData data(reinterpret_cast<const unsigned char *>(bytes.constData()));

    QCOMPARE(data.flow, flow);
    QCOMPARE(data.rawFlow, rawFlow);
    QCOMPARE(data.vte, vte);
    QCOMPARE(data.vti, vti);
    QCOMPARE(data.valid, valid);
    QCOMPARE(data.outOfRange, outOfRange);
    QCOMPARE(data.sensorAlarm, sensorAlarm);
    QCOMPARE(data.statusBit4, statusBit4);
    // The status byte is kept unchanged next to the flags derived from it.
    QCOMPARE(data.status, quint8(bytes.at(10)));
    QVERIFY(!data.sensorFailure);
    QVERIFY(!data.noBreathData);
    QVERIFY(!data.expirationStart);
    QVERIFY(!data.inspirationStart);
    // The frame has no field for these two, so decoding leaves them at -1 as in a default block.
    QCOMPARE(data.mve, -1.0f);
    QCOMPARE(data.af, -1.0f);

    // Only a flow out of range is logged; the rows with a sensor alarm or status bit 4 expect an
    // empty log.
    if (logged.isEmpty()) {
        QVERIFY(platform.lines.isEmpty());
    } else {
        QCOMPARE(platform.lines.size(), 1);
        QCOMPARE(platform.lines.first().level, int(LOG_LEVEL_ERROR));
        QCOMPARE(platform.lines.first().text, logged);
    }
}

void TestSyTavenData::decodesTimesAndExtraWord()
{
    const QByteArray bytes = frame(0x0080, 1, 2, 0x00);
    const SyTavenData data(reinterpret_cast<const unsigned char *>(bytes.constData()));
    // 0x0080 is 128, exactly one whole unit of flow.
    QCOMPARE(data.flow, 1.0f);
    QCOMPARE(data.te, 1.2f);
    QCOMPARE(data.ti, 0.8f);
    QCOMPARE(data.extra, quint16(0x1234));
}

void TestSyTavenData::defaultBlockHasNoBreathValues()
{
    const SyTavenData data;
    // A block that was not decoded from a frame must not pass as a measurement, so it starts
    // invalid with no cause flagged.
    QVERIFY(!data.valid);
    QVERIFY(!data.outOfRange);
    QVERIFY(!data.sensorFailure);
    QVERIFY(!data.noBreathData);
    QVERIFY(!data.sensorAlarm);
    QVERIFY(!data.statusBit4);
    QVERIFY(!data.expirationStart);
    QVERIFY(!data.inspirationStart);
    QCOMPARE(data.mve, -1.0f);
    QCOMPARE(data.af, -1.0f);
}

CORVANA_TEST_MAIN(TestSyTavenData)
#include "tst_sytavendata.moc"
