/*
 * Tests how MetaInfo reads the mission index, matches it with the mission files in the folder and
 * writes it back. A test composes index bytes from counter() and the RECORD constants, creates
 * mission files beside them and calls getMissions(), then compares the missions, the counter and
 * the logged lines. The counter passed in is both input and output: it keeps its value where the
 * folder gives no reason to change it. The last two tests go the other way and compare the bytes
 * that writeIndexData() leaves. Each test starts with a new TestIoManager and an empty missions
 * folder.
 */
#include "missions/metainfo.h"
#include "support/missiondecoder.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QtEndian>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Records of missions 1 to 3: entry count n, serial number 4711, started n hours after
// 2021-01-01 00:00 UTC, last change a minute later, no time offset.
const QByteArray RECORD_1 = QByteArray::fromHex("01000000"
                                                "01000000"
                                                "67120000"
                                                "00000000"
                                                "1074ee5f00000000"
                                                "00000000"
                                                "00000000"
                                                "4c74ee5f00000000"
                                                "0000"
                                                "0100"
                                                "5c45"
                                                "0000");
// Each number is stored with its low byte first: 67120000 reads as 0x1267 = 4711, and the start
// 2082ee5f00000000 as 0x5fee8220 = 1609466400, two hours after midnight. A record is 48 bytes
// long; changing a field by hand means changing its checksum too.
const QByteArray RECORD_2 = QByteArray::fromHex("02000000"
                                                "02000000"
                                                "67120000"
                                                "00000000"
                                                "2082ee5f00000000"
                                                "00000000"
                                                "00000000"
                                                "5c82ee5f00000000"
                                                "0000"
                                                "0100"
                                                "3a29"
                                                "0000");
const QByteArray RECORD_3 = QByteArray::fromHex("03000000"
                                                "03000000"
                                                "67120000"
                                                "00000000"
                                                "3090ee5f00000000"
                                                "00000000"
                                                "00000000"
                                                "6c90ee5f00000000"
                                                "0000"
                                                "0100"
                                                "180d"
                                                "0000");

constexpr quint16 TREND = 0;
constexpr quint16 ALARMS = 2;

// A stored entry: the payload is its time, its number and zeros.
QByteArray entryBytes(quint16 type, quint32 time, quint32 number)
{
    const int length = type == TREND ? 44 : 20;
    QByteArray payload(length, '\0');
    qToLittleEndian<quint32>(time, payload.data());
    qToLittleEndian<quint32>(number, payload.data() + 4);
    QByteArray body(4, '\0');
    qToLittleEndian<quint16>(type, body.data());
    qToLittleEndian<quint16>(quint16(length), body.data() + 2);
    body += payload;
    // The checksum covers type, length and payload but not itself, and it stands in front. An
    // alarm entry so takes 2 + 4 + 20 = 26 bytes and a trend entry 2 + 4 + 44 = 50.
    QByteArray sum(2, '\0');
    qToLittleEndian<quint16>(MissionDecoder::checksum(body), sum.data());
    return sum + body;
}

// The start of mission 3 of the records above.
constexpr qint64 START_3 = 1609459200 + 3 * 3600;
constexpr qint64 HOUR = 3600;
// A start in the year 10000: its file name has a five-digit year.
constexpr qint64 YEAR_10000 = 253402300800 + 200 * 86400;

// A mission stamped with that serial number, number and start.
MissionData stamped(qint32 serial, quint32 number, qint64 start)
{
    MissionData md(number);
    md.serialNumber = serial;
    md.startTime = start;
    md.lastChange = start;
    return md;
}

// The name is built by MissionData from the serial number, number and start, so a test states a
// start in seconds and need not know how the name spells it.
QString fileName(qint32 serial, quint32 number, qint64 start)
{
    return stamped(serial, number, start).getFileName() + ".mbd";
}

// Low byte first, as in the index. The cast makes the shift work on an unsigned value: -9 becomes
// f7 ff ff ff.
QByteArray counter(qint32 value)
{
    QByteArray word(4, '\0');
    for (int i = 0; i < 4; ++i)
        word[i] = char(quint32(value) >> (8 * i));
    return word;
}

} // namespace

class TestMetaInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void paths();
    void recordWithBadChecksumIsRebuiltFromItsFile();
    void recordWithoutFileIsDropped();
    void indexSize_data();
    void indexSize();
    void missingIndex();
    void fileIsAdopted_data();
    void fileIsAdopted();
    void onlyMissionFileNamesAreAdopted();
    void fileOfATakenNumberIsLeftAlone();
    void recordFindsItsFile_data();
    void recordFindsItsFile();
    void indexIsWrittenExactly();
    void failedWriteKeepsThePreviousIndex();

private:
    // Creates the mission file that a record names.
    void createFileOf(const QByteArray &record);
    QByteArray indexBytes() const { return TestFiles::readFile(MetaInfo::getIndexPath()); }

    std::unique_ptr<TestIoManager> io;
};

void TestMetaInfo::init()
{
    io = std::make_unique<TestIoManager>();
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(MetaInfo::getMissionsPath()));
}

void TestMetaInfo::cleanup()
{
    io.reset();
}

// The record must be a whole one of 48 bytes, because fromRecord() gets only a pointer and no
// length. An empty file is enough: for an intact record the entry count is taken from the record
// and not from the file.
void TestMetaInfo::createFileOf(const QByteArray &record)
{
    const MissionData md = MissionData::fromRecord(record.constData());
    QVERIFY(TestFiles::writeFile(md.getFilePath(), QByteArray()));
}

void TestMetaInfo::paths()
{
    QCOMPARE(MetaInfo::getMissionsPath(), io->getDataPath() + "/missions");
    QCOMPARE(MetaInfo::getIndexPath(), io->getDataPath() + "/missions/index.dat");
}

void TestMetaInfo::recordWithBadChecksumIsRebuiltFromItsFile()
{
    QByteArray bad = RECORD_2;
    // Byte 8 is the low byte of the serial number: 0x67 becomes 0x27, so 4711 would read as 4647.
    // Only the checksum reveals it.
    bad[8] = char(bad[8] ^ 0x40);
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), counter(3) + RECORD_1 + bad + RECORD_3));
    for (const QByteArray &record : {RECORD_1, RECORD_2, RECORD_3})
        createFileOf(record);

    qint32 missionCounter = -5;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter);

    QCOMPARE(missionCounter, 3);
    QCOMPARE(int(missions.size()), 3);
    QCOMPARE(missions[0]->toRecord(), RECORD_1);
    QCOMPARE(missions[2]->toRecord(), RECORD_3);
    // Mission 2 is taken back in its place, its record rebuilt from its (empty) file.
    const MissionData expected = MissionData::fromRecord(RECORD_2.constData());
    QCOMPARE(missions[1]->number, 2u);
    QCOMPARE(missions[1]->serialNumber, expected.serialNumber);
    QCOMPARE(missions[1]->startTime, expected.startTime);
    // The damaged record said two entries; the rebuilt one says what the file holds, which is
    // none. Without entry times the last change falls back to the start.
    QCOMPARE(missions[1]->entryCount.load(), 0u);
    QCOMPARE(missions[1]->lastChange, expected.startTime);
    QCOMPARE(missions[1]->getFilePath(), expected.getFilePath());
    QCOMPARE(io->countLines("\"missiondata 1/3 checksum error!\"", 3), 1);
    QCOMPARE(io->countLines(expected.getFileName() + ".mbd not in the index, taken back", 3), 1);
    QCOMPARE(io->lines.size(), 2);
}

void TestMetaInfo::recordWithoutFileIsDropped()
{
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(),
                                 counter(3) + RECORD_1 + RECORD_2 + RECORD_3));
    createFileOf(RECORD_1);
    createFileOf(RECORD_3);

    qint32 missionCounter = 0;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter);
    QCOMPARE(int(missions.size()), 2);
    QCOMPARE(missions[0]->number, 1u);
    QCOMPARE(missions[1]->number, 3u);
    QCOMPARE(io->lines.size(), 0);
}

// A valid size is 4 + 48 * n bytes. The column records says how many are read, with -1 for an
// index that is rejected as a whole: the 101-byte row holds two whole records, yet neither is
// used.
void TestMetaInfo::indexSize_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<int>("records");

    const QByteArray two = counter(3) + RECORD_1 + RECORD_2;
    QTest::newRow("100 bytes: two records") << two << 2;
    QTest::newRow("counter only") << counter(3) << 0;
    QTest::newRow("99 bytes") << two.left(99) << -1;
    QTest::newRow("101 bytes") << two + QByteArray(1, '\0') << -1;
    QTest::newRow("shorter than the counter") << counter(3).left(3) << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    QByteArray huge = counter(3);
    // The loop runs once more than the limit, so the file has a valid size and the number of
    // records alone gets it refused.
    for (int i = 0; i <= MetaInfo::MAX_INDEX_RECORDS; ++i)
        huge += RECORD_1;
    QTest::newRow("more records than an index holds") << huge << -1;
}

void TestMetaInfo::indexSize()
{
    QFETCH(QByteArray, index);
    QFETCH(int, records);

    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), index));
    createFileOf(RECORD_1);
    createFileOf(RECORD_2);

    qint32 missionCounter = -7;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter);

    // Whatever the index, both missions are there: from their records or from their files.
    QCOMPARE(int(missions.size()), 2);
    QCOMPARE(missions[0]->number, 1u);
    QCOMPARE(missions[1]->number, 2u);
    QCOMPARE(io->countLines("not in the index, taken back", 3), 2 - qMax(records, 0));
    // An accepted counter stays at 3 although the largest number in the folder is 2; for a
    // rejected index only that 2 is left to go by.
    if (records >= 0) {
        QCOMPARE(missionCounter, 3);
        return;
    }
    // Rejected: the counter goes on from the largest mission number found; nothing changed,
    // nothing deleted.
    QCOMPARE(missionCounter, 2);
    QCOMPARE(io->countLines("index.dat has a wrong size", 3), 1);
    QCOMPARE(indexBytes(), index);
    QCOMPARE(QDir(MetaInfo::getMissionsPath()).entryList({"*.mbd"}).size(), 2);
}

void TestMetaInfo::missingIndex()
{
    qint32 missionCounter = 12;
    QVERIFY(MetaInfo::getMissions(missionCounter).empty());
    QCOMPARE(missionCounter, 12);
    QCOMPARE(io->lines.size(), 0);

    createFileOf(RECORD_1);
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter);
    QCOMPARE(int(missions.size()), 1);
    QCOMPARE(missions[0]->number, 1u);
    // A larger counter stays: numbers given to missions given up since are not given again.
    QCOMPARE(missionCounter, 12);
    // Reading alone writes no index, even when it has taken a mission back.
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath()));
}

void TestMetaInfo::fileIsAdopted_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<quint32>("entries");
    QTest::addColumn<quint32>("lastTime");

    // Times are milliseconds since the start of the mission. The types are mixed, so the reader
    // has to step over entries of different size: 26, 50 and 26 bytes.
    const QByteArray three
        = entryBytes(ALARMS, 1000, 0) + entryBytes(TREND, 61000, 1) + entryBytes(ALARMS, 90500, 2);
    QTest::newRow("empty") << QByteArray() << 0u << 0u;
    QTest::newRow("three entries") << three << 3u << 90500u;
    // Counted as a continued recording counts: the torn entry is not, and is cut off by the
    // writer that continues the mission.
    QTest::newRow("torn last entry")
        << three + entryBytes(TREND, 120000, 3).left(20) << 3u << 90500u;
    // Byte 2 is the low byte of the type, right after the two checksum bytes, so type 2 becomes 7.
    // Counting ends there, and the three entries before it stand.
    QTest::newRow("entry of no known type")
        << three + entryBytes(ALARMS, 120000, 3).replace(2, 1, "\x07") << 3u << 90500u;
    // An entry with a wrong checksum is counted, but its time is not trusted.
    QByteArray flipped = three;
    // The last byte belongs to the payload of entry 2, so its type and length stay right and it
    // can still be counted. The last good time is then that of entry 1, 61000.
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
    QTest::newRow("wrong checksum last") << flipped << 3u << 61000u;
}

void TestMetaInfo::fileIsAdopted()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, entries);
    QFETCH(quint32, lastTime);

    const MissionData named = MissionData::fromRecord(RECORD_3.constData());
    const QString name = named.getFileName() + ".mbd";
    QVERIFY(TestFiles::writeFile(MetaInfo::getMissionsPath() + '/' + name, file));

    // adoptFile() takes the bare name of a file in the missions folder, not a path. Serial number,
    // number and start must come from the name, entry count and last time from the content.
    const std::unique_ptr<MissionData> md = MetaInfo::adoptFile(name);
    QVERIFY(md);
    QCOMPARE(md->number, 3u);
    QCOMPARE(md->serialNumber, 4711);
    QCOMPARE(md->startTime, named.startTime);
    QCOMPARE(md->entryCount.load(), entries);
    QCOMPARE(md->timeOffset, lastTime);
    // Whole seconds only: 90500 ms add 90 to the start, since the integer division drops the half
    // second.
    QCOMPARE(md->lastChange, named.startTime + lastTime / 1000);
    QCOMPARE(md->getFileName() + ".mbd", name);
    QVERIFY(MissionData::isRecordOk(md->toRecord().constData()));
    // Taking it back reads the file and changes nothing.
    QCOMPARE(TestFiles::readFile(MetaInfo::getMissionsPath() + '/' + name), file);
}

void TestMetaInfo::onlyMissionFileNamesAreAdopted()
{
    // Near misses of a mission file name among them: 4294967296 is one more than quint32 holds and
    // 2147483648 one more than qint32. Others have a leading zero, a plus sign, a two-digit year,
    // a further suffix, or a day or hour that does not exist, such as 30 February.
    const QStringList others {"notes.txt",
                              "X.MBD",
                              "1234-2020-12-31-00-03-00-3.mbd.bak",
                              "01234-2020-12-31-00-03-00-3.mbd",
                              "1234-2020-12-31-00-03-00-03.mbd",
                              "1234-2020-02-30-00-03-00-3.mbd",
                              "1234-2020-12-31-24-03-00-3.mbd",
                              "1234-20-12-31-00-03-00-3.mbd",
                              "1234-2020-12-31-00-03-00-+3.mbd",
                              "1234-2020-12-31-00-03-00-4294967296.mbd",
                              "2147483648-2020-12-31-00-03-00-3.mbd"};
    for (const QString &name : others)
        QVERIFY(TestFiles::writeFile(MetaInfo::getMissionsPath() + '/' + name, "x"));
    // The target exists and the name of the link is well formed, so being a link is the one thing
    // that keeps it from being read.
    QVERIFY(QFile::link(MetaInfo::getMissionsPath() + "/notes.txt",
                        MetaInfo::getMissionsPath() + "/-1-2020-12-31-00-03-00-8.mbd"));
    QVERIFY(TestFiles::writeFile(MetaInfo::getMissionsPath() + "/-1-2020-12-31-00-03-00-5.mbd",
                                 QByteArray()));

    qint32 missionCounter = 0;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter);
    // A mission never stamped has serial number -1; a link is not read.
    QCOMPARE(int(missions.size()), 1);
    QCOMPARE(missions[0]->number, 5u);
    QCOMPARE(missions[0]->serialNumber, -1);
    // The 8 comes from the name of the link. It is not taken as a mission, but its number counts
    // as used, so the counter moves past the 5 of the only mission read.
    QCOMPARE(missionCounter, 8);
    for (const QString &name : others)
        QVERIFY2(QFile::exists(MetaInfo::getMissionsPath() + '/' + name), qPrintable(name));
}

void TestMetaInfo::fileOfATakenNumberIsLeftAlone()
{
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), counter(3) + RECORD_1 + RECORD_3));
    createFileOf(RECORD_1);
    createFileOf(RECORD_3);
    // Mission 1 under another serial number, and a second file of mission 3 started later.
    const QString other = MetaInfo::getMissionsPath() + "/99-2021-01-01-00-00-00-1.mbd";
    MissionData later = MissionData::fromRecord(RECORD_3.constData());
    // One day more changes the date in the name, so this file shares serial number and number with
    // record 3 but not its name.
    later.startTime += 86400;
    QVERIFY(TestFiles::writeFile(other, QByteArray()));
    QVERIFY(TestFiles::writeFile(later.getFilePath(), QByteArray()));

    qint32 missionCounter = 0;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter);
    QCOMPARE(int(missions.size()), 2);
    QCOMPARE(missions[0]->toRecord(), RECORD_1);
    QCOMPARE(missions[1]->toRecord(), RECORD_3);
    QCOMPARE(missions[1]->getFilePath(),
             MissionData::fromRecord(RECORD_3.constData()).getFilePath());
    // One number is one mission to a peer; the files stay where they are.
    QCOMPARE(io->countLines("left alone", 3), 2);
    QVERIFY(QFile::exists(other));
    QVERIFY(QFile::exists(later.getFilePath()));
}

void TestMetaInfo::recordFindsItsFile_data()
{
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("missions");
    QTest::addColumn<int>("leftAlone");

    const QByteArray third = stamped(4711, 3, START_3).toRecord();
    const QString own = fileName(4711, 3, START_3);
    QTest::newRow("its own file") << QList<QByteArray> {third} << QStringList {own}
                                  << QStringList {own} << 0;
    // Files whose start is not the record's: the time zone changed since.
    QTest::newRow("of its own serial number, not another device's nearer one")
        << QList<QByteArray> {third}
        << QStringList {fileName(99, 3, START_3), fileName(4711, 3, START_3 + 2 * HOUR)}
        << QStringList {fileName(4711, 3, START_3 + 2 * HOUR)} << 1;
    // One hour against three. The next row has three hours before the start against one hour after
    // it, so the distance counts in both directions and the order of the names does not.
    QTest::newRow("the nearer of two, named first")
        << QList<QByteArray> {third}
        << QStringList {fileName(4711, 3, START_3 + HOUR), fileName(4711, 3, START_3 + 3 * HOUR)}
        << QStringList {fileName(4711, 3, START_3 + HOUR)} << 1;
    QTest::newRow("the nearer of two, named last")
        << QList<QByteArray> {third}
        << QStringList {fileName(4711, 3, START_3 - 3 * HOUR), fileName(4711, 3, START_3 + HOUR)}
        << QStringList {fileName(4711, 3, START_3 + HOUR)} << 1;
    // Neither named by the index: the first is taken back, and then its number is taken.
    QTest::newRow("a second file of a number taken back")
        << QList<QByteArray>()
        << QStringList {fileName(4711, 3, START_3), fileName(4711, 3, START_3 + HOUR)}
        << QStringList {fileName(4711, 3, START_3)} << 1;
    // The record leads to this file by its exact name. Without the record the file would be passed
    // over, since the parser refuses its five-digit year.
    QTest::newRow("its own name, which the parser refuses")
        << QList<QByteArray> {stamped(4711, 3, YEAR_10000).toRecord()}
        << QStringList {fileName(4711, 3, YEAR_10000)}
        << QStringList {fileName(4711, 3, YEAR_10000)} << 0;
}

// An index record and the mission files of its number: which file is the mission's, and
// that the others stay where they are.
void TestMetaInfo::recordFindsItsFile()
{
    QFETCH(QList<QByteArray>, records);
    QFETCH(QStringList, files);
    QFETCH(QStringList, missions);
    QFETCH(int, leftAlone);

    QByteArray index = counter(3);
    for (const QByteArray &record : records)
        index += record;
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), index));
    for (const QString &name : files)
        QVERIFY(TestFiles::writeFile(MetaInfo::getMissionsPath() + '/' + name, QByteArray()));

    qint32 missionCounter = 0;
    const MetaInfo::MissionList read = MetaInfo::getMissions(missionCounter);
    QStringList named;
    for (const auto &md : read)
        named << md->getFileName() + ".mbd";
    // getFileName() must give the name of the file that was found, even where the start in the
    // record would give another one. The record itself, compared at the end, keeps its own start.
    QCOMPARE(named, missions);
    QCOMPARE(io->countLines("left alone", 3), leftAlone);
    for (const QString &name : files)
        QVERIFY2(QFile::exists(MetaInfo::getMissionsPath() + '/' + name), qPrintable(name));
    // A record of the index is kept as it was.
    if (!records.isEmpty())
        QCOMPARE(read.front()->toRecord(), records.front());
}

void TestMetaInfo::indexIsWrittenExactly()
{
    // Mission 3 is being recorded: stamped, never closed. Its record must still be intact,
    // or after a power loss it would be dropped and the mission rebuilt from its file.
    MetaInfo::MissionList missions;
    missions.push_back(
        std::make_unique<MissionData>(MissionData::fromRecord(RECORD_1.constData())));
    // Built field by field with the values of RECORD_3 instead of from its bytes, so the checksum
    // has to be worked out when the index is written.
    auto recording = std::make_unique<MissionData>(3);
    recording->entryCount = 3;
    recording->serialNumber = 4711;
    recording->startTime = 1609459200 + 3 * 3600;
    recording->lastChange = recording->startTime + 60;
    missions.push_back(std::move(recording));

    // A negative counter is written as it is, as f7ffffff. Correcting it is left to reading, which
    // returns 3 further down.
    QVERIFY(MetaInfo::writeIndexData(-9, missions));
    QCOMPARE(indexBytes().toHex(), (QByteArray::fromHex("f7ffffff") + RECORD_1 + RECORD_3).toHex());
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath() + "~"));

    createFileOf(RECORD_1);
    createFileOf(RECORD_3);
    qint32 missionCounter = 0;
    const MetaInfo::MissionList read = MetaInfo::getMissions(missionCounter);
    // Moved past the largest mission number of the folder.
    QCOMPARE(missionCounter, 3);
    QCOMPARE(int(read.size()), 2);
    QCOMPARE(read[1]->toRecord(), RECORD_3);

    // An empty list writes the 4 bytes of the counter alone, which getMissions() accepts as an
    // index without records.
    QVERIFY(MetaInfo::writeIndexData(4, {}));
    QCOMPARE(indexBytes(), counter(4));
}

void TestMetaInfo::failedWriteKeepsThePreviousIndex()
{
    const QByteArray previous = counter(1) + RECORD_1;
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), previous));
    MetaInfo::MissionList missions;
    for (const QByteArray &record : {RECORD_1, RECORD_2, RECORD_3})
        missions.push_back(
            std::make_unique<MissionData>(MissionData::fromRecord(record.constData())));

    // The file-size limit stops the second record part way, as a full disk would.
    rlimit saved {};
    // The limit holds for the whole process, so it is set just around the one call. Only the soft
    // limit is lowered, because a process may raise it again up to the unchanged hard limit.
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // The default action of SIGXFSZ would end the test program. With the signal ignored, the write
    // fails with an error that writeIndexData() can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 72 bytes: the counter, the whole first record and 20 of the 48 bytes of the second.
    limited.rlim_cur = 4 + 48 + 20;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const bool written = MetaInfo::writeIndexData(3, missions);
    // Restored before the result is checked, since a failed QVERIFY returns at once and would
    // leave the limit on for the rest of the run.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QCOMPARE(io->countLines("\"fwrite-error in writeIndexData.\"", 3), 1);
    QCOMPARE(indexBytes(), previous);
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath() + "~"));
}

CORVANA_TEST_MAIN(TestMetaInfo)
#include "tst_metainfo.moc"
