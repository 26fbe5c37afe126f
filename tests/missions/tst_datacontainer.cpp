/*
 * Checks the byte form of mission entries in both directions: fields are set, sealed and compared
 * with fixed bytes, and the same bytes are read back into fields. Because the expected bytes are
 * literals and not results of the class being tested, a mistake shared by writing and reading
 * still shows. Further cases cover the checksum alone, headers that must be refused and field
 * access past the end of an entry. Reading goes through one helper, which copies a payload after
 * its header has been accepted.
 */
#include "missions/checksum.h"
#include "missions/datacontainer.h"
#include "support/missionentries.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

// Stored entries, each written out by hand from the entry layout: checksum, type, length,
// payload, all little endian.
namespace {

// Time 60000, number 1.
const QByteArray &TREND_ENTRY = missionentries::TREND_1;

// Alarm entry: time 1000, number 5, zero word, alarms 0, 9 and 32 active.
const QByteArray ALARM_ENTRY = QByteArray::fromHex("faf9"
                                                   "0200"
                                                   "1400"
                                                   "e8030000"
                                                   "05000000"
                                                   "00000000"
                                                   "0102000001000000");

// Settings entry: time 2000, number 2, count 47, value i = 10 i except -1 at 9 and 46.
const QByteArray SETTINGS_ENTRY
    = QByteArray::fromHex("21cf0100c800d0070000020000002f000000000000000a000000140000001e00"
                          "000028000000320000003c0000004600000050000000ffffffff640000006e00"
                          "000078000000820000008c00000096000000a0000000aa000000b4000000be00"
                          "0000c8000000d2000000dc000000e6000000f0000000fa000000040100000e01"
                          "000018010000220100002c01000036010000400100004a010000540100005e01"
                          "000068010000720100007c01000086010000900100009a010000a4010000ae01"
                          "0000b8010000c2010000ffffffff");

// Does not look at the checksum, so a damaged entry still comes back and the caller can ask
// isChecksumOk() itself. The array must hold the header and as many payload bytes as the header
// states. After a refused header the entry is returned as constructed, with no payload copied.
DataContainer fromBytes(const QByteArray &bytes)
{
    DataContainer entry;
    if (!entry.readHeader(bytes.constData()))
        return entry;
    // The copy relies on readHeader having set entry.length from the bytes and having refused a
    // length that does not fit the type.
    std::copy_n(bytes.constData() + DataContainer::HEADER_SIZE, entry.length, entry.payload);
    return entry;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once per row. Q_OBJECT in a source file is also why the
// .moc file is included at the end.
class TestDataContainer : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void sealedEntriesAreStoredExactly_data();
    void sealedEntriesAreStoredExactly();
    void storedEntriesAreRead_data();
    void storedEntriesAreRead();
    void flippedBitFailsTheChecksum_data();
    void flippedBitFailsTheChecksum();
    void invalidHeadersAreRefused_data();
    void invalidHeadersAreRefused();
    void initZeroesThePayload();
    void fieldsOutsideThePayloadAreRefused();
};

void TestDataContainer::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");

    // The result is the complement of the sum, so an empty sum of 0 gives 0xFFFF.
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    QTest::newRow("one byte counts as high byte") << QByteArray::fromHex("01") << 0xFEFF;
    QTest::newRow("one little-endian word") << QByteArray::fromHex("0102") << 0xFDFE;
    // The words are 0x0201 and, for the lone last byte, 0x0300. Their sum 0x0501 has the
    // complement 0xFAFE.
    QTest::newRow("odd length") << QByteArray::fromHex("010203") << 0xFAFE;
    // 0xFFFF + 0x0001 is 0x10000. The carry is added back at the bottom, which leaves 0x0001 and
    // so 0xFFFE.
    QTest::newRow("carry folded back") << QByteArray::fromHex("ffff0100") << 0xFFFE;
    QTest::newRow("all ones") << QByteArray::fromHex("ffffffff") << 0x0000;
    // 16383 words 0x0101 and a last 0x0100: 0x403FFF, folded 0x403F.
    QTest::newRow("largest count") << QByteArray(32767, '\x01') << 0xBFC0;
    // 32768 is negative as a signed 16-bit number; the expected result is that of an empty sum.
    QTest::newRow("negative count") << QByteArray(32768, '\x01') << 0xFFFF;
    // Cut to 16 bits this count would be 1 and give 0xFEFF, as in the one-byte row. 0xFFFF tells
    // the two apart.
    QTest::newRow("beyond 16 bits") << QByteArray(65537, '\x01') << 0xFFFF;
}

void TestDataContainer::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    QCOMPARE(int(checksum16(bytes.constData(), bytes.size())), expected);
}

void TestDataContainer::sealedEntriesAreStoredExactly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("trend") << int(DataContainer::TREND) << TREND_ENTRY;
    QTest::newRow("settings") << int(DataContainer::SETTINGS) << SETTINGS_ENTRY;
    QTest::newRow("alarms") << int(DataContainer::ALARMS) << ALARM_ENTRY;
}

void TestDataContainer::sealedEntriesAreStoredExactly()
{
    QFETCH(int, type);
    QFETCH(QByteArray, expected);

    DataContainer entry {quint16(type)};
    quint32 number = 0;
    switch (type) {
    case DataContainer::TREND: {
        entry.setWord(DataContainer::TIME_OFFSET, 60000);
        const float values[] = {12.5f, 25.0f, 20.0f, 5.25f, 15.0f, 7.5f};
        for (int i = 0; i < 6; ++i)
            entry.setFloat(DataContainer::TREND_VALUES_OFFSET + 4 * i, values[i]);
        entry.setWord(32, 500);
        entry.setWord(36, 0);
        entry.setWord(40, 21);
        number = 1;
        break;
    }
    case DataContainer::SETTINGS:
        entry.setWord(DataContainer::TIME_OFFSET, 2000);
        entry.setWord(DataContainer::SETTINGS_COUNT_OFFSET, DataContainer::SETTINGS_VALUE_COUNT);
        // The values at 9 and 46 are stored as ffffffff, since -1 converted to quint32 is
        // 0xFFFFFFFF. The index 46 is the last one, so it also covers the end of the payload.
        for (int i = 0; i < DataContainer::SETTINGS_VALUE_COUNT; ++i)
            entry.setWord(DataContainer::SETTINGS_VALUES_OFFSET + 4 * i,
                          quint32(i == 9 || i == 46 ? -1 : 10 * i));
        number = 2;
        break;
    default:
        entry.setWord(DataContainer::TIME_OFFSET, 1000);
        // Each alarm is one bit, lowest bit first: alarm 9 is bit 1 of byte 1, and alarm 32 is bit
        // 0 of byte 4.
        for (int alarm : {0, 9, 32})
            entry.payload[DataContainer::ALARM_BITS_OFFSET + alarm / 8] |= quint8(1 << (alarm % 8));
        number = 5;
        break;
    }
    // Sealing comes last because the checksum covers type, length and payload, including the
    // number passed here. The words of the alarm entry add up to 0x0605; the complement 0xF9FA is
    // stored low byte first as fa f9.
    entry.seal(number);

    QCOMPARE(entry.toBytes().toHex(), expected.toHex());
    QVERIFY(entry.isChecksumOk());
}

void TestDataContainer::storedEntriesAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<quint32>("number");
    QTest::newRow("trend") << TREND_ENTRY << int(DataContainer::TREND) << 60000u << 1u;
    QTest::newRow("settings") << SETTINGS_ENTRY << int(DataContainer::SETTINGS) << 2000u << 2u;
    QTest::newRow("alarms") << ALARM_ENTRY << int(DataContainer::ALARMS) << 1000u << 5u;
}

void TestDataContainer::storedEntriesAreRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(quint32, time);
    QFETCH(quint32, number);

    const DataContainer entry = fromBytes(bytes);
    QCOMPARE(int(entry.type), type);
    QCOMPARE(int(entry.length), bytes.size() - DataContainer::HEADER_SIZE);
    QVERIFY(entry.isChecksumOk());
    QCOMPARE(entry.time(), time);
    QCOMPARE(entry.number(), number);
    QCOMPARE(entry.toBytes(), bytes);
}

void TestDataContainer::flippedBitFailsTheChecksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    // The offsets avoid bytes 2 to 5, which hold type and length, so the header still passes and
    // the checksum is what fails. Offset 205 is 6 header bytes plus the last index of a 200-byte
    // payload.
    QTest::newRow("payload bit") << TREND_ENTRY << 20;
    QTest::newRow("last payload byte") << SETTINGS_ENTRY << 205;
    QTest::newRow("checksum itself") << ALARM_ENTRY << 0;
}

void TestDataContainer::flippedBitFailsTheChecksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    bytes[offset] = char(bytes[offset] ^ 0x10);
    QVERIFY(!fromBytes(bytes).isChecksumOk());
}

void TestDataContainer::invalidHeadersAreRefused_data()
{
    QTest::addColumn<QByteArray>("header");
    // The rows differ in type and length: type 7 with 20 bytes, type 1 with 300, type 0 with the
    // 200 that belong to type 1, and type 2 with 0.
    QTest::newRow("unknown type") << QByteArray::fromHex("000007001400");
    QTest::newRow("oversized length") << QByteArray::fromHex("000001002c01");
    QTest::newRow("length of another type") << QByteArray::fromHex("00000000c800");
    QTest::newRow("zero length") << QByteArray::fromHex("000002000000");
}

void TestDataContainer::invalidHeadersAreRefused()
{
    QFETCH(QByteArray, header);
    DataContainer entry(DataContainer::ALARMS);
    QVERIFY(!entry.readHeader(header.constData()));
    // A refused header leaves the entry as it was.
    QCOMPARE(int(entry.type), int(DataContainer::ALARMS));
    QCOMPARE(int(entry.length), DataContainer::ALARM_LENGTH);
}

void TestDataContainer::initZeroesThePayload()
{
    DataContainer entry(DataContainer::SETTINGS);
    // Filling the whole buffer first shows that init clears all of it, beyond the length of the
    // new type too.
    std::fill_n(entry.payload, DataContainer::MAX_PAYLOAD, quint8(0xAB));
    entry.init(DataContainer::TREND);
    QCOMPARE(int(entry.length), DataContainer::TREND_LENGTH);
    QVERIFY(std::all_of(entry.payload, entry.payload + DataContainer::MAX_PAYLOAD,
                        [](quint8 b) { return b == 0; }));

    // An unknown type is given the length 0.
    entry.init(3);
    QCOMPARE(int(entry.length), 0);
}

void TestDataContainer::fieldsOutsideThePayloadAreRefused()
{
    TestIoManager io;
    DataContainer entry(DataContainer::ALARMS);
    // A word at 18 would cover bytes 18 to 21 of a 20-byte entry. It is refused as a whole, so the
    // two bytes that would fit stay zero as well.
    entry.setWord(DataContainer::ALARM_LENGTH - 2, 0xFFFFFFFF);
    QCOMPARE(io.countLines("Assertion", 4), 1);
    QVERIFY(std::all_of(entry.payload, entry.payload + DataContainer::MAX_PAYLOAD,
                        [](quint8 b) { return b == 0; }));
    // Offset 16 is the last one at which a word fits. A negative offset reads as 0.
    QCOMPARE(entry.word(16), 0u);
    QCOMPARE(entry.word(-1), 0u);
}

CORVANA_TEST_MAIN(TestDataContainer)
#include "tst_datacontainer.moc"
