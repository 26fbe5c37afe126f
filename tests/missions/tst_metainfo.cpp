#include "missions/metainfo.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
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
    void recordWithBadChecksumIsSkipped();
    void recordWithoutFileIsDropped();
    void indexSize_data();
    void indexSize();
    void missingIndex();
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

void TestMetaInfo::recordWithBadChecksumIsSkipped()
{
    QByteArray bad = RECORD_2;
    bad[8] = char(bad[8] ^ 0x40);
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), counter(3) + RECORD_1 + bad + RECORD_3));
    for (const QByteArray &record : {RECORD_1, RECORD_2, RECORD_3})
        createFileOf(record);

    qint32 missionCounter = -5;
    bool indexRead = false;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter, &indexRead);

    QVERIFY(indexRead);
    QCOMPARE(missionCounter, 3);
    QCOMPARE(int(missions.size()), 2);
    QCOMPARE(missions[0]->toRecord(), RECORD_1);
    QCOMPARE(missions[1]->toRecord(), RECORD_3);
    QCOMPARE(io->countLines("\"missiondata 1/3 checksum error!\"", 3), 1);
    QCOMPARE(io->lines.size(), 1);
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
    bool indexRead = true;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(missionCounter, &indexRead);

    if (records >= 0) {
        QVERIFY(indexRead);
        QCOMPARE(missionCounter, 3);
        QCOMPARE(int(missions.size()), records);
        return;
    }
    // Rejected: nothing read, nothing changed, nothing deleted.
    QVERIFY(!indexRead);
    QCOMPARE(missionCounter, -7);
    QVERIFY(missions.empty());
    QCOMPARE(io->countLines("index.dat has a wrong size", 3), 1);
    QCOMPARE(indexBytes(), index);
    QCOMPARE(QDir(MetaInfo::getMissionsPath()).entryList({"*.mbd"}).size(), 2);
}

void TestMetaInfo::missingIndex()
{
    createFileOf(RECORD_1);
    qint32 missionCounter = 12;
    bool indexRead = true;
    QVERIFY(MetaInfo::getMissions(missionCounter, &indexRead).empty());
    QVERIFY(!indexRead);
    QCOMPARE(missionCounter, 12);
    QCOMPARE(io->lines.size(), 0);
}

void TestMetaInfo::indexIsWrittenExactly()
{
    // Mission 3 is being recorded: stamped, never closed. Its record must still be intact,
    // or a recording cut short would be taken for an orphan.
    MetaInfo::MissionList missions;
    missions.push_back(
        std::make_unique<MissionData>(MissionData::fromRecord(RECORD_1.constData())));
    auto recording = std::make_unique<MissionData>(3);
    recording->entryCount = 3;
    recording->serialNumber = 4711;
    recording->startTime = 1609459200 + 3 * 3600;
    recording->lastChange = recording->startTime + 60;
    missions.push_back(std::move(recording));

    QVERIFY(MetaInfo::writeIndexData(-9, missions));
    QCOMPARE(indexBytes().toHex(), (QByteArray::fromHex("f7ffffff") + RECORD_1 + RECORD_3).toHex());
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath() + "~"));

    createFileOf(RECORD_1);
    createFileOf(RECORD_3);
    qint32 missionCounter = 0;
    const MetaInfo::MissionList read = MetaInfo::getMissions(missionCounter);
    QCOMPARE(missionCounter, -9);
    QCOMPARE(int(read.size()), 2);
    QCOMPARE(read[1]->toRecord(), RECORD_3);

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
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4 + 48 + 20;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const bool written = MetaInfo::writeIndexData(3, missions);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QCOMPARE(io->countLines("\"fwrite-error in writeIndexData.\"", 3), 1);
    QCOMPARE(indexBytes(), previous);
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath() + "~"));
}

CORVANA_TEST_MAIN(TestMetaInfo)
#include "tst_metainfo.moc"
