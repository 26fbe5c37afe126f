/*
 * Tests how FileManager starts, continues and stops missions, keeps at most fifty of them, reacts
 * to a full disk and recovers after a power cut or a damaged index. Typically a test fills the
 * missions folder with storeMissions(), builds a FileManager, which reads that folder, drives it,
 * and compares its list with the index and mission files decoded from disk. The writer behind the
 * manager works asynchronously, so several tests wait for a measured free space or a vanished file
 * before they go on. Time and free space come from the TestIoManager in io, which is rebuilt for
 * each test.
 */
#include "missions/datacontainer.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/missionfile.h"
#include "support/missiondecoder.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QScopeGuard>
#include <memory>
#include <sys/stat.h>

namespace {

// 2021-01-01 00:00:00 UTC.
constexpr qint64 T0 = 1609459200;
// Free space in bytes at which logging stops: 3 * 1024 * 1024. The next constant is one byte more,
// the smallest value that lets logging go on, so the pair pins the boundary exactly.
constexpr int FULL = 3145728;
constexpr int ENOUGH = 3145729;

QString missionPath(const QString &fileName)
{
    return MetaInfo::getMissionsPath() + QLatin1Char('/') + fileName;
}

// Reads the file anew at each call, so it shows what has reached the disk by then and not what a
// manager holds in memory.
MissionDecoder::Index storedIndex()
{
    return MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()));
}

// Keeps the order of the records, so that comparing with range() checks the sorting as well as the
// numbers.
QList<quint32> numbersOf(const MissionDecoder::Index &index)
{
    QList<quint32> numbers;
    for (const auto &record : index.records)
        numbers.append(record.number);
    return numbers;
}

QList<quint32> numbersOf(const MetaInfo::MissionList &missions)
{
    QList<quint32> numbers;
    for (const auto &md : missions)
        numbers.append(md->number);
    return numbers;
}

// Both ends are included: range(2, 51) has fifty numbers and range(4, 4) has one. A first above
// last gives an empty list.
QList<quint32> range(quint32 first, quint32 last)
{
    QList<quint32> numbers;
    for (quint32 n = first; n <= last; ++n)
        numbers.append(n);
    return numbers;
}

// The entry is not sealed. Tests that write a whole entry into a file themselves seal it first,
// while addEntry() is given it as it is.
DataContainer alarmEntry()
{
    return DataContainer(DataContainer::ALARMS);
}

// The files of a folder with their content and modification time in nanoseconds.
QMap<QString, QPair<QByteArray, qint64>> filesOf(const QString &folder)
{
    QMap<QString, QPair<QByteArray, qint64>> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::System)) {
        const QString path = folder + QLatin1Char('/') + name;
        // lstat() looks at a link itself and not at its target. The time is kept in nanoseconds so
        // that a file rewritten with the same bytes within the same second still counts as
        // changed; 1609459200 seconds become about 1.6e18, which fits qint64.
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            files.insert(name,
                         {TestFiles::readFile(path),
                          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return files;
}

} // namespace

// Each test builds its FileManager as a local object, so the manager is gone before cleanup()
// drops io. Where a test needs a restart, it ends an inner scope and builds a second manager over
// the same folder.
class TestFileManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startNumbersTheMission_data();
    void startNumbersTheMission();
    void fiftyMissionsAreKept();
    void stopClosesTheMissionAndWritesTheIndex();
    void diskCheckThresholds_data();
    void diskCheckThresholds();
    void fullDiskGivesUpOldestMissionsOneByOne();
    void filesTheIndexDoesNotNameAreTakenBack_data();
    void filesTheIndexDoesNotNameAreTakenBack();
    void missionsTakenBackCountTowardsTheLimit();
    void tornMissionTakenBackContinuesAfterItsLastGoodEntry();
    void fullDiskAtStartStopsLoggingUntilNextSwitchOn();
    void unknownFreeSpaceAtStartDeletesNothing();
    void missionCutOffWithoutStopSurvivesTheNextStart();
    void somethingElseInPlaceOfTheMissionsFolder_data();
    void somethingElseInPlaceOfTheMissionsFolder();
    void givenUpFilesGoOnlyOnceTheIndexDropsThem_data();
    void givenUpFilesGoOnlyOnceTheIndexDropsThem();

private:
    // Missions first to last, each with a file of one alarm entry, and the index with the
    // counter.
    void storeMissions(qint32 counter, quint32 first, quint32 last);
    // Waits until the recording writer has measured the given free space.
    static bool waitForFreeSpace(const FileManager &manager, int bytes);
    // While logging is stopped the writer measures only when a check asks it to: the disk
    // changes to the given free space, one check asks, and the writer measures.
    bool changeFreeSpaceWhileStopped(FileManager &manager, int bytes);

    std::unique_ptr<TestIoManager> io;
};

void TestFileManager::init()
{
    // Must come before the folder is cleared, because the missions path lies under the data path
    // of this object.
    io = std::make_unique<TestIoManager>();
    io->setWallDateTime(QDateTime::fromSecsSinceEpoch(T0));
    io->setMonotonicMs(0);
    io->startClock();
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
}

void TestFileManager::cleanup()
{
    io.reset();
}

// The helper is void because QVERIFY leaves the function with a plain return. With last below
// first, as for missions 1 to 0, only the folder and an index with the bare counter are made.
void TestFileManager::storeMissions(qint32 counter, quint32 first, quint32 last)
{
    QVERIFY(QDir().mkpath(MetaInfo::getMissionsPath()));
    MetaInfo::MissionList missions;
    for (quint32 n = first; n <= last; ++n) {
        auto md = std::make_unique<MissionData>(n);
        md->serialNumber = 1234;
        // Missions start one minute apart on the day before T0: mission 3 starts at T0 - 86400 +
        // 180, which is 2020-12-31 00:03:00 UTC. The starts so run in the order of the numbers.
        md->startTime = T0 - 86400 + qint64(n) * 60;
        md->lastChange = md->startTime + 30;
        md->entryCount = 1;
        DataContainer entry = alarmEntry();
        entry.seal(0);
        QVERIFY(TestFiles::writeFile(md->getFilePath(), entry.toBytes()));
        missions.push_back(std::move(md));
    }
    // The counter is passed separately so that a test can store one ahead of the last mission, as
    // if later missions had been given up: counter 7 with missions 1 to 3.
    QVERIFY(MetaInfo::writeIndexData(counter, missions));
}

// Polls for up to five seconds and returns a bool, so that the QVERIFY in the caller ends the
// test. A value measured earlier that equals bytes satisfies it at once, so proof of a new
// measurement needs a value not used just before. Without a writer the result is false.
bool TestFileManager::waitForFreeSpace(const FileManager &manager, int bytes)
{
    const MissionFile *writer = manager.getMissionFile();
    return writer
        && QTest::qWaitFor([writer, bytes] { return writer->getFreeSpace() == bytes; }, 5000);
}

bool TestFileManager::changeFreeSpaceWhileStopped(FileManager &manager, int bytes)
{
    // The order matters: the new space is set first, then the check asks the writer to measure it.
    // That check may still decide by the old measurement, so the lines it logged are cleared and
    // the caller counts only those of its next check.
    io->setFreeSpace(bytes);
    manager.checkDiskSpace();
    const bool measured = waitForFreeSpace(manager, bytes);
    io->clearRecords();
    return measured;
}

void TestFileManager::startNumbersTheMission_data()
{
    QTest::addColumn<qint32>("counter");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("continueLast");
    QTest::addColumn<quint32>("expectedNumber");
    QTest::addColumn<qint32>("expectedCounter");
    QTest::addColumn<int>("expectedMissions");

    QTest::newRow("first mission of a new device") << 0 << 0 << false << 1u << 1 << 1;
    QTest::newRow("continuing without a mission starts mission 1")
        << 0 << 0 << true << 1u << 1 << 1;
    // Counter 7 and missions 1 to 3: a new mission takes 7 + 1 = 8 and makes a fourth, while
    // continuing keeps number 3, counter 7 and three missions.
    QTest::newRow("new patient") << 7 << 3 << false << 8u << 8 << 4;
    QTest::newRow("continuing the last patient") << 7 << 3 << true << 3u << 7 << 3;
    // Past 2147483647 the next value would not fit qint32, so numbering goes on at 0. A negative
    // stored counter also leads to 0, not to -5 + 1 = -4.
    QTest::newRow("the counter never turns negative") << 2147483647 << 1 << false << 0u << 0 << 2;
    QTest::newRow("a negative stored counter") << -5 << 0 << false << 0u << 0 << 1;
}

void TestFileManager::startNumbersTheMission()
{
    QFETCH(qint32, counter);
    QFETCH(int, stored);
    QFETCH(bool, continueLast);
    QFETCH(quint32, expectedNumber);
    QFETCH(qint32, expectedCounter);
    QFETCH(int, expectedMissions);

    storeMissions(counter, 1, quint32(stored));
    FileManager manager;
    QCOMPARE(int(manager.getMissions().size()), stored);
    manager.startMission(continueLast);

    QVERIFY(manager.isRecording());
    QVERIFY(manager.getRecordingMission());
    QCOMPARE(manager.getRecordingMission(), manager.getMissions().back().get());
    QCOMPARE(manager.getRecordingMission()->number, expectedNumber);
    QCOMPARE(manager.getMissionCounter(), expectedCounter);
    QCOMPARE(int(manager.getMissions().size()), expectedMissions);
    QCOMPARE(manager.getCheckDiskSpaceTimer().interval(), 60000);
    QVERIFY(manager.getCheckDiskSpaceTimer().isActive());

    // The index names the recorded mission before anything is written into it.
    const MissionDecoder::Index index = storedIndex();
    QVERIFY(index.valid);
    QCOMPARE(index.counter, expectedCounter);
    QCOMPARE(index.records.size(), expectedMissions);
    QCOMPARE(index.records.last().number, expectedNumber);
    QVERIFY(index.records.last().checksumOk);

    QVERIFY(manager.addEntry(alarmEntry()));
    // The path is taken while the mission is recorded. The file is decoded right after the stop
    // without waiting, so stopMission() must not return before the entries are in the file.
    const QString path = manager.getRecordingMission()->getFilePath();
    manager.stopMission();
    // A continued mission already holds the entry of storeMissions(), so the new one is the second
    // and has number 1, since entries count from 0. Continuing with nothing stored starts a new
    // file with a single entry.
    const int expectedEntries = (continueLast && stored > 0) ? 2 : 1;
    const MissionDecoder::Mission file = MissionDecoder::decodeMission(TestFiles::readFile(path));
    QVERIFY(file.complete);
    QCOMPARE(file.entries.size(), expectedEntries);
    QCOMPARE(file.entries.last().number(), quint32(expectedEntries - 1));
}

void TestFileManager::fiftyMissionsAreKept()
{
    storeMissions(50, 1, 50);
    const QString oldest
        = missionPath(MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()))
                          .records.first()
                          .fileName());
    QVERIFY(QFile::exists(oldest));

    FileManager manager;
    manager.startMission(false);
    // Mission 51 is one too many, so mission 1 leaves the list and the index at once. Its file
    // goes a little later, on the writer's side, hence the check that waits.
    QCOMPARE(numbersOf(manager.getMissions()), range(2, 51));
    QCOMPARE(numbersOf(storedIndex()), range(2, 51));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(oldest), 5000);

    // Continuing the newest keeps the fifty.
    manager.startMission(true);
    QCOMPARE(numbersOf(manager.getMissions()), range(2, 51));
}

void TestFileManager::stopClosesTheMissionAndWritesTheIndex()
{
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath()));
    {
        FileManager manager;
        // Nothing recorded: no entry is taken and stopping writes nothing.
        QVERIFY(!manager.addEntry(alarmEntry()));
        manager.stopMission();
        QVERIFY(!QFile::exists(MetaInfo::getIndexPath()));

        manager.startMission(false);
        // The monotonic clock gives the time offset of the entries, 1500 ms, while the wall clock
        // gives the start and the last change of the mission, T0 and T0 + 90.
        io->advanceMs(1500);
        for (int i = 0; i < 3; ++i)
            QVERIFY(manager.addEntry(alarmEntry()));
        io->setWallDateTime(QDateTime::fromSecsSinceEpoch(T0 + 90));
        manager.stopMission();
        QVERIFY(!manager.isRecording());
        QVERIFY(!manager.addEntry(alarmEntry()));
        // The disk check goes on after the recording.
        QVERIFY(manager.getCheckDiskSpaceTimer().isActive());
    }
    const MissionDecoder::Index index = storedIndex();
    QCOMPARE(index.counter, 1);
    QCOMPARE(index.records.size(), 1);
    const MissionDecoder::IndexRecord &record = index.records.first();
    QVERIFY(record.checksumOk);
    QVERIFY(record.layoutOk);
    QCOMPARE(record.number, 1u);
    QCOMPARE(record.entryCount, 3u);
    QCOMPARE(record.serialNumber, -1);
    QCOMPARE(record.startTime, T0);
    QCOMPARE(record.lastChange, T0 + 90);
    QCOMPARE(record.timeOffset, 1500u);
    const MissionDecoder::Mission file
        = MissionDecoder::decodeMission(TestFiles::readFile(missionPath(record.fileName())));
    QVERIFY(file.complete);
    QCOMPARE(file.entries.size(), 3);
    for (const auto &entry : file.entries) {
        QVERIFY(entry.checksumOk);
        QCOMPARE(entry.time(), 1500u);
    }
}

void TestFileManager::diskCheckThresholds_data()
{
    QTest::addColumn<int>("freeSpace");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<QString>("message");

    QTest::newRow("3145728 bytes is full") << FULL << false << "Disk full, stop logging.";
    QTest::newRow("3145729 bytes is enough") << ENOUGH << true << "";
    // -1 stands for a free space that could not be found out. It stops logging like a full disk,
    // but with a message of its own.
    QTest::newRow("unknown free space") << -1 << false << "error, stop logging.";
}

void TestFileManager::diskCheckThresholds()
{
    QFETCH(int, freeSpace);
    QFETCH(bool, logging);
    QFETCH(QString, message);

    // One mission, the one recorded: a full disk stops logging first.
    io->setFreeSpace(FULL);
    FileManager manager;
    manager.startMission(false);
    QVERIFY(waitForFreeSpace(manager, FULL));
    manager.checkDiskSpace();
    QVERIFY(manager.isLoggingStopped());
    QVERIFY(!manager.addEntry(alarmEntry()));
    QCOMPARE(io->countLines("Disk full, stop logging.", 3), 1);
    QCOMPARE(int(manager.getMissions().size()), 1);

    // Each row starts from stopped logging, so the ENOUGH row shows logging resuming and the
    // others that it stays stopped. In the FULL row the wait ends at once, the value being
    // measured already.
    QVERIFY(changeFreeSpaceWhileStopped(manager, freeSpace));
    manager.checkDiskSpace();
    QCOMPARE(!manager.isLoggingStopped(), logging);
    QCOMPARE(manager.addEntry(alarmEntry()), logging);
    QCOMPARE(io->lines.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(io->countLines(message, 3), 1);
    QCOMPARE(int(manager.getMissions().size()), 1);
}

void TestFileManager::fullDiskGivesUpOldestMissionsOneByOne()
{
    storeMissions(3, 1, 3);
    const MissionDecoder::Index before = storedIndex();
    io->setFreeSpace(FULL);
    FileManager manager;
    manager.startMission(false);
    QVERIFY(waitForFreeSpace(manager, FULL));

    for (quint32 oldest = 1; oldest <= 3; ++oldest) {
        // Still full after each deletion; the writer measures once it has deleted.
        const int stillFull = FULL - int(oldest);
        io->setFreeSpace(stillFull);
        manager.checkDiskSpace();
        QVERIFY(!manager.isLoggingStopped());
        QCOMPARE(numbersOf(manager.getMissions()), range(oldest + 1, 4));
        QVERIFY(waitForFreeSpace(manager, stillFull));
        QVERIFY(!QFile::exists(missionPath(before.records.at(int(oldest - 1)).fileName())));
    }
    // The recorded mission is never given up.
    manager.checkDiskSpace();
    QVERIFY(manager.isLoggingStopped());
    QCOMPARE(numbersOf(manager.getMissions()), range(4, 4));
    QCOMPARE(io->countLines("Disk full, stop logging.", 3), 1);

    // Space freed elsewhere: logging resumes by itself.
    QVERIFY(changeFreeSpaceWhileStopped(manager, ENOUGH));
    manager.checkDiskSpace();
    QVERIFY(!manager.isLoggingStopped());
    QVERIFY(manager.addEntry(alarmEntry()));

    // Without a recording the check does nothing.
    manager.stopMission();
    io->clearRecords();
    manager.checkDiskSpace();
    QCOMPARE(io->lines.size(), 0);
}

void TestFileManager::filesTheIndexDoesNotNameAreTakenBack_data()
{
    QTest::addColumn<QByteArray>("index");

    // The stored missions are numbers 1 and 2, the index counter 2; the folder also holds
    // mission 3's file, which the index does not name, and files of other names.
    QTest::newRow("readable index") << QByteArray("keep");
    // 99 bytes are no counter plus whole records of 48 bytes (99 - 4 = 95), so the size alone
    // makes the index unreadable.
    QTest::newRow("damaged index") << QByteArray(99, '\0');
    QTest::newRow("missing index") << QByteArray();
}

void TestFileManager::filesTheIndexDoesNotNameAreTakenBack()
{
    QFETCH(QByteArray, index);

    storeMissions(2, 1, 2);
    QStringList files;
    for (const auto &record : storedIndex().records)
        files.append(record.fileName());
    const QString unnamed = "1234-2020-12-31-00-03-00-3.mbd";
    const QStringList others {"notes.txt", "X.MBD"};
    for (const QString &name : others + QStringList {unnamed})
        QVERIFY(TestFiles::writeFile(missionPath(name), QByteArray("x")));
    if (index.isEmpty())
        QVERIFY(QFile::remove(MetaInfo::getIndexPath()));
    else if (index != "keep")
        QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), index));

    FileManager manager;
    manager.checkDiskSpaceAtStart();
    QCOMPARE(numbersOf(manager.getMissions()), range(1, 3));
    // The counter moves from 2 to 3, since otherwise the next mission would take number 3 again,
    // whose file exists. With a damaged or missing index the same 3 is found from the file names.
    QCOMPARE(manager.getMissionCounter(), 3);
    for (const QString &name : files + others + QStringList {unnamed})
        QVERIFY2(QFile::exists(missionPath(name)), qPrintable(name));
    // "x" is a torn entry: nothing counted.
    QCOMPARE(manager.getMissions().back()->entryCount.load(), 0u);
    QVERIFY(!manager.isLoggingStopped());

    manager.startMission(false);
    QCOMPARE(manager.getRecordingMission()->number, 4u);
    manager.stopMission();
    QCOMPARE(numbersOf(storedIndex()), range(1, 4));
}

void TestFileManager::missionsTakenBackCountTowardsTheLimit()
{
    // Mission 1 was given up, but its file was left when the program was cut off.
    storeMissions(51, 1, 51);
    const MissionDecoder::Index before = storedIndex();
    // Cuts out the 48 bytes behind the 4-byte counter, which are the record of mission 1; its file
    // remains.
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(),
                                 TestFiles::readFile(MetaInfo::getIndexPath()).remove(4, 48)));

    FileManager manager;
    QCOMPARE(numbersOf(manager.getMissions()), range(1, 51));
    manager.startMission(false);
    // The fifty-one missions found and the new one make 52, so the two oldest go, 1 and 2. Mission
    // 3 is the first to keep its file.
    QCOMPARE(numbersOf(manager.getMissions()), range(3, 52));
    QCOMPARE(numbersOf(storedIndex()), range(3, 52));
    for (int i = 0; i < 2; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(missionPath(before.records.at(i).fileName())),
                                 5000);
    QVERIFY(QFile::exists(missionPath(before.records.at(2).fileName())));
}

void TestFileManager::tornMissionTakenBackContinuesAfterItsLastGoodEntry()
{
    storeMissions(1, 1, 1);
    // Mission 2, cut off in its second entry before any index named it.
    const QString path = missionPath(
        "1234-" + QDateTime::fromSecsSinceEpoch(T0).toString("yyyy-MM-dd-hh-mm-ss") + "-2.mbd");
    DataContainer first = alarmEntry();
    first.setWord(DataContainer::TIME_OFFSET, 4000);
    first.seal(0);
    // One whole entry of 26 bytes and the first 10 bytes of a second one. Continuing must replace
    // those 10 bytes, or the file would not decode as complete.
    QVERIFY(TestFiles::writeFile(path, first.toBytes() + alarmEntry().toBytes().left(10)));

    FileManager manager;
    QCOMPARE(numbersOf(manager.getMissions()), range(1, 2));
    QCOMPARE(manager.getMissions().back()->entryCount.load(), 1u);
    QCOMPARE(manager.getMissions().back()->lastChange, T0 + 4);
    manager.startMission(true);
    QCOMPARE(manager.getRecordingMission()->getFilePath(), path);
    QVERIFY(manager.addEntry(alarmEntry()));
    manager.stopMission();

    const MissionDecoder::Mission file = MissionDecoder::decodeMission(TestFiles::readFile(path));
    QVERIFY(file.complete);
    QCOMPARE(file.entries.size(), 2);
    QCOMPARE(file.entries.at(0).time(), 4000u);
    QCOMPARE(file.entries.at(1).number(), 1u);
    QVERIFY(file.entries.at(1).checksumOk);
    QCOMPARE(storedIndex().records.last().number, 2u);
    QCOMPARE(storedIndex().records.last().entryCount, 2u);
}

void TestFileManager::fullDiskAtStartStopsLoggingUntilNextSwitchOn()
{
    storeMissions(2, 1, 2);
    QStringList stored;
    for (const auto &record : storedIndex().records)
        stored.append(record.fileName());
    io->setFreeSpace(FULL);
    {
        FileManager manager;
        manager.checkDiskSpaceAtStart();
        // The files must be gone when the call returns, without waiting for a writer. With the
        // disk still full after both deletions there is nothing left to give up, so logging stops.
        for (const QString &name : stored)
            QVERIFY(!QFile::exists(missionPath(name)));
        QVERIFY(manager.getMissions().empty());
        QVERIFY(manager.isLoggingStopped());

        // Free space alone does not bring logging back after a stop at start, unlike during a
        // recording, where the next check resumes it.
        io->setFreeSpace(ENOUGH);
        manager.startMission(false);
        QVERIFY(!manager.isRecording());
        QVERIFY(!manager.addEntry(alarmEntry()));
    }
    // The next switch-on builds the file manager anew.
    FileManager manager;
    manager.startMission(false);
    QVERIFY(manager.isRecording());
    // Number 3 shows that the counter 2 outlived the missions, whose files are gone.
    QCOMPARE(manager.getRecordingMission()->number, 3u);
}

void TestFileManager::unknownFreeSpaceAtStartDeletesNothing()
{
    storeMissions(2, 1, 2);
    io->setFreeSpace(-1);
    FileManager manager;
    manager.checkDiskSpaceAtStart();
    QCOMPARE(numbersOf(manager.getMissions()), range(1, 2));
    for (const auto &md : manager.getMissions())
        QVERIFY(QFile::exists(md->getFilePath()));
    QVERIFY(manager.isLoggingStopped());
}

void TestFileManager::missionCutOffWithoutStopSurvivesTheNextStart()
{
    QString indexAtCut;
    QByteArray indexBytes;
    QByteArray fileBytes;
    QString path;
    {
        FileManager manager;
        manager.startMission(false);
        path = manager.getRecordingMission()->getFilePath();
        for (int i = 0; i < 2; ++i)
            QVERIFY(manager.addEntry(alarmEntry()));
        // An alarm entry takes 26 bytes: 2 for the checksum, 4 for type and length, 20 of payload.
        // The wait is needed because the writer works behind addEntry().
        QTRY_COMPARE_WITH_TIMEOUT(TestFiles::readFile(path).size(), 2 * 26, 5000);
        // What a power loss leaves behind: the files as they are in the middle of the run.
        indexBytes = TestFiles::readFile(MetaInfo::getIndexPath());
        fileBytes = TestFiles::readFile(path);
    }
    QVERIFY(TestFiles::writeFile(MetaInfo::getIndexPath(), indexBytes));
    QVERIFY(TestFiles::writeFile(path, fileBytes));
    io->clearRecords();

    FileManager manager;
    QCOMPARE(numbersOf(manager.getMissions()), range(1, 1));
    manager.checkDiskSpaceAtStart();
    QVERIFY(QFile::exists(path));

    // Continued, the mission goes on after its two entries.
    manager.startMission(true);
    QCOMPARE(manager.getRecordingMission()->getFilePath(), path);
    QVERIFY(manager.addEntry(alarmEntry()));
    manager.stopMission();
    const MissionDecoder::Mission file = MissionDecoder::decodeMission(TestFiles::readFile(path));
    QVERIFY(file.complete);
    QCOMPARE(file.entries.size(), 3);
    QCOMPARE(file.entries.last().number(), 2u);
    QCOMPARE(storedIndex().records.first().entryCount, 3u);
}

void TestFileManager::somethingElseInPlaceOfTheMissionsFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::newRow("link to a folder of missions") << "link"
                                                  << "it is a link";
    QTest::newRow("file") << "file"
                          << "another kind of file is in its place";
}

void TestFileManager::somethingElseInPlaceOfTheMissionsFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    const QString folder = MetaInfo::getMissionsPath();
    // Behind it: the fifty missions of an index and one file the index does not name, so that
    // following the link would take back, record and give up missions there.
    storeMissions(50, 1, 50);
    MissionData unnamed(60);
    unnamed.serialNumber = 1234;
    unnamed.startTime = T0 - 3600;
    DataContainer entry = alarmEntry();
    entry.seal(0);
    QVERIFY(TestFiles::writeFile(unnamed.getFilePath(), entry.toBytes()));
    const QString elsewhere = folder + QStringLiteral("-elsewhere");
    QVERIFY(QDir().rename(folder, elsewhere));
    // Also when a check fails: the next test must not find the link.
    const auto removeBoth = qScopeGuard([&] {
        // Removes the link or the plain file. For a link the folder behind it is not touched, so
        // that one has to be removed separately.
        QFile::remove(folder);
        QDir(elsewhere).removeRecursively();
    });
    if (kind == "link")
        QVERIFY(QFile::link(elsewhere, folder));
    else
        QVERIFY(TestFiles::writeFile(folder, "not a folder"));
    const auto behind = filesOf(elsewhere);
    // Fifty missions, the one unnamed file and index.dat make 52.
    QCOMPARE(behind.size(), 52);
    const QByteArray inPlace = TestFiles::readFile(folder);

    {
        FileManager manager;
        QCOMPARE(io->countLines(QStringLiteral("'%1': %2").arg(folder, logged), 3), 1);
        QVERIFY(manager.getMissions().empty());
        manager.startMission(false);
        QVERIFY(!manager.isRecording());
        QVERIFY(!manager.addEntry(alarmEntry()));
        manager.startMission(true);
        QVERIFY(!manager.isRecording());
        manager.checkDiskSpaceAtStart();
        manager.stopMission();
    }
    // Nor does the list the file export reads look behind it.
    qint32 counter = 0;
    QVERIFY(MetaInfo::getMissions(counter).empty());
    QCOMPARE(counter, 0);

    // Names, bytes and modification times must all be equal, so even rewriting a file unchanged
    // behind the link would fail here.
    QCOMPARE(filesOf(elsewhere), behind);
    QCOMPARE(QFileInfo(folder).isSymLink(), kind == "link");
    QCOMPARE(TestFiles::readFile(folder), inPlace);
}

void TestFileManager::givenUpFilesGoOnlyOnceTheIndexDropsThem_data()
{
    // Files exist for missions 1 to stored. takenBack says how many of the oldest the index does
    // not name, and kept lists the missions that remain after the second start.
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<int>("takenBack");
    QTest::addColumn<QList<quint32>>("kept");

    QTest::newRow("the 51st mission") << 50u << 0 << range(2, 51);
    // Mission 1 was given up before, but its file was left when the program was cut off.
    QTest::newRow("after a mission taken back") << 51u << 1 << range(3, 52);
}

void TestFileManager::givenUpFilesGoOnlyOnceTheIndexDropsThem()
{
    QFETCH(quint32, stored);
    QFETCH(int, takenBack);
    QFETCH(QList<quint32>, kept);

    storeMissions(qint32(stored), 1, stored);
    QVERIFY(TestFiles::writeFile(
        MetaInfo::getIndexPath(),
        TestFiles::readFile(MetaInfo::getIndexPath()).remove(4, 48 * takenBack)));
    const MissionDecoder::Index before = storedIndex();
    QCOMPARE(before.records.size(), int(stored) - takenBack);

    // Something in the way of the index's temporary file: the index stays as it was, as when
    // the power fails before it is written. Every mission it names must keep its file.
    QVERIFY(QDir().mkdir(MetaInfo::getIndexPath() + QLatin1Char('~')));
    {
        FileManager manager;
        manager.startMission(false);
        QVERIFY(manager.addEntry(alarmEntry()));
        manager.stopMission();
    }
    // The first manager gave up the oldest missions in memory, but their removal never reached the
    // index. Deleting the files anyway would leave records that name missing files.
    QCOMPARE(numbersOf(storedIndex()), numbersOf(before));
    for (const auto &record : before.records)
        QVERIFY2(QFile::exists(missionPath(record.fileName())), qPrintable(record.fileName()));

    // The next start takes the new mission back and gives up the oldest again.
    QVERIFY(QDir().rmdir(MetaInfo::getIndexPath() + QLatin1Char('~')));
    FileManager manager;
    manager.startMission(true);
    // The mission of the first run has its file but no index record. It is taken back as the
    // newest, so continuing picks it: number 51 or 52.
    QCOMPARE(manager.getRecordingMission()->number, stored + 1);
    QCOMPARE(numbersOf(manager.getMissions()), kept);
    QCOMPARE(numbersOf(storedIndex()), kept);
    manager.stopMission();
    // Nothing waits here, so the files of the given-up missions must be deleted by the time
    // stopMission() returns.
    QCOMPARE(int(QDir(MetaInfo::getMissionsPath()).entryList({"*.mbd"}).size()), int(kept.size()));
}

CORVANA_TEST_MAIN(TestFileManager)
#include "tst_filemanager.moc"
