/*
 * Checks how a mission file is written, continued, repaired and read, by comparing the bytes on
 * disk, the records in memory and the mission data with known entries. A writer works in its own
 * thread: addEntry() queues an entry, the thread stores it, and destroying the writer stores what
 * is still queued and closes the mission. For that reason many tests hold the writer in an inner
 * scope and look at the file after it. Tests that look at the records of a live writer first wait
 * until the stored entries have been read. The writer updates the MissionData it was given, so
 * that object must outlive it.
 */
#include "missions/metainfo.h"
#include "missions/missionfile.h"
#include "support/fifowatchdog.h"
#include "support/missionentries.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QtEndian>
#include <csignal>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace missionentries;
// Alarm entry at 71500 ms, number 3, no alarm.
const QByteArray ALARM_3_CONTINUED = QByteArray::fromHex("99e8"
                                                         "0200"
                                                         "1400"
                                                         "4c170100"
                                                         "03000000"
                                                         "00000000"
                                                         "0000000000000000");

// Alarm entries at 1000 (n + 1) ms, number n, alarm n active.
const QByteArray A0 = QByteArray::fromHex("00fc02001400e803000000000000000000000100000000000000");
// An entry is 26 bytes: checksum, type and length of two bytes each, then 20 bytes of payload. The
// payload starts with the time and the number, and the alarm bits follow at payload byte 12, so
// alarm 1 gives the value 02.
const QByteArray A1 = QByteArray::fromHex("16f802001400d007000001000000000000000200000000000000");
const QByteArray A2 = QByteArray::fromHex("2bf402001400b80b000002000000000000000400000000000000");
// Alarm entries at 5000 ms without alarms, numbers 0, 2 and 3.
const QByteArray NEW_0
    = QByteArray::fromHex("61ec020014008813000000000000000000000000000000000000");
const QByteArray NEW_2
    = QByteArray::fromHex("5fec020014008813000002000000000000000000000000000000");
const QByteArray NEW_3
    = QByteArray::fromHex("5eec020014008813000003000000000000000000000000000000");

// 2021-01-01 00:00:00 UTC.
constexpr qint64 T0 = 1609459200;

// Builds an alarm entry with the given alarms set. Time, number and checksum are left to the
// writer. Alarm 9 goes to byte 1, bit 1 (value 2), and alarm 32 to byte 4, bit 0. The index is not
// checked; the tests use 0 to 63, which fill the eight bytes of alarm bits.
DataContainer alarmEntry(std::initializer_list<int> active = {})
{
    DataContainer entry(DataContainer::ALARMS);
    for (int alarm : active)
        entry.payload[DataContainer::ALARM_BITS_OFFSET + alarm / 8] |= quint8(1 << (alarm % 8));
    return entry;
}

DataContainer trendEntry()
{
    DataContainer entry(DataContainer::TREND);
    // These values have exact binary forms, so the stored bytes can be compared without rounding.
    const float values[] = {12.5f, 25.0f, 20.0f, 5.25f, 15.0f, 7.5f};
    for (int i = 0; i < 6; ++i)
        entry.setFloat(DataContainer::TREND_VALUES_OFFSET + 4 * i, values[i]);
    entry.setWord(32, 500);
    entry.setWord(40, 21);
    return entry;
}

DataContainer settingsEntry()
{
    DataContainer entry(DataContainer::SETTINGS);
    entry.setWord(DataContainer::SETTINGS_COUNT_OFFSET, DataContainer::SETTINGS_VALUE_COUNT);
    // Value i is 10 * i, so a shifted or swapped value shows up; the two values of -1 are stored
    // as ffffffff.
    for (int i = 0; i < DataContainer::SETTINGS_VALUE_COUNT; ++i)
        entry.setWord(DataContainer::SETTINGS_VALUES_OFFSET + 4 * i,
                      quint32(i == 9 || i == 46 ? -1 : 10 * i));
    return entry;
}

// A stored payload as the entry bytes carry it.
QByteArray payloadOf(const QByteArray &entry)
{
    // Drops the six header bytes, because the records in memory hold payloads only.
    return entry.mid(DataContainer::HEADER_SIZE);
}

// A template, because the alarm, trend and settings lists may hold payloads of different types.
// The bytes are copied, so the result does not depend on the records any more.
template<typename Payload> QList<QByteArray> toList(const std::vector<Payload> &payloads)
{
    QList<QByteArray> list;
    for (const Payload &p : payloads)
        list.append(QByteArray(reinterpret_cast<const char *>(p.data()), int(p.size())));
    return list;
}

QList<QByteArray> alarmPayloads(const MissionRecords &records)
{
    // The conversion happens inside the callback, so no reference into the lists is kept once
    // read() returns.
    return records.read([](const MissionRecords::Lists &lists) { return toList(lists.alarms); });
}

} // namespace

class TestMissionFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writerStoresEntriesExactly();
    void continuedMissionKeepsNumbersAndTimes();
    void pauseSinceTheLastChange_data();
    void pauseSinceTheLastChange();
    void writerRepairsItsFile_data();
    void writerRepairsItsFile();
    void readerLeavesTheFileAlone_data();
    void readerLeavesTheFileAlone();
    void queuedEntriesAreWrittenBeforeTheThreadEnds();
    void recordsCanBeReadWhileTheWriterAppends();
    void writeErrorClosesTheFile();
    void writerDeletesFilesAndMeasuresFreeSpace();
    void idleWriterMeasuresFreeSpaceOnRequest();
    void invalidEntriesAreRefused();
    void plantedNamesAreNeverFollowed_data();
    void plantedNamesAreNeverFollowed();

private:
    // A mission stamped by hand with start and last change at T0. As init() sets the wall clock to
    // T0 as well, a writer finds no pause to add and entry times begin at 0.
    MissionData mission(quint32 number) const;
    // Waits up to 5 s until the file's thread has read the stored entries, and returns false
    // instead of hanging if it does not get there.
    static bool waitComplete(const MissionFile &file);

    std::unique_ptr<TestIoManager> io;
};

void TestMissionFile::init()
{
    // The manager comes first: the mission paths start with its data path. With both clocks pinned
    // and the running clock started at 0, an entry's time is simply the sum of the advances before
    // it.
    io = std::make_unique<TestIoManager>();
    io->setWallDateTime(QDateTime::fromSecsSinceEpoch(T0));
    io->setMonotonicMs(0);
    io->startClock();
    // Files of an earlier test would be continued under the same name, since the missions here
    // share their serial number and start.
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(MetaInfo::getMissionsPath()));
}

void TestMissionFile::cleanup()
{
    // Destroyed here and not by the assignment in init(), which would build the new manager while
    // the old one still exists.
    io.reset();
}

MissionData TestMissionFile::mission(quint32 number) const
{
    MissionData md(number);
    md.serialNumber = 1234;
    md.startTime = T0;
    md.lastChange = T0;
    return md;
}

bool TestMissionFile::waitComplete(const MissionFile &file)
{
    QElapsedTimer timer;
    timer.start();
    while (!file.getRecords().complete.load()) {
        if (timer.elapsed() > 5000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

void TestMissionFile::writerStoresEntriesExactly()
{
    MissionData md = mission(7);
    const QString path = md.getFilePath();
    {
        // The scope ends the writer before the file is compared.
        MissionFile writer(&md, false);
        QVERIFY(!writer.isReadOnly());
        io->advanceMs(1000);
        QVERIFY(writer.addEntry(alarmEntry({0, 9, 32})));
        // The times add up to 1000, 60000 and 61000 ms, as the expected entries carry them.
        io->advanceMs(59000);
        QVERIFY(writer.addEntry(trendEntry()));
        io->advanceMs(1000);
        QVERIFY(writer.addEntry(settingsEntry()));
        // Set before the writer goes, because closing takes the last change from the wall clock.
        io->setWallDateTime(QDateTime::fromSecsSinceEpoch(T0 + 61));
    }
    QCOMPARE(TestFiles::readFile(path).toHex(), (ALARM_0 + TREND_1 + SETTINGS_2).toHex());
    // The keyword struct is needed, since the function stat() hides the type of the same name; the
    // braces clear the fields.
    struct stat info
    {
    };
    QVERIFY(stat(QFile::encodeName(path).constData(), &info) == 0);
    // The mask removes the file type bits and leaves the permissions: read and write for the owner
    // alone.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(md.entryCount.load(), 3u);
    // Closed: the next session's entry times continue from the last one.
    QCOMPARE(md.timeOffset, 61000u);
    QCOMPARE(md.lastChange, T0 + 61);
    QCOMPARE(io->lines.size(), 0);
}

void TestMissionFile::continuedMissionKeepsNumbersAndTimes()
{
    MissionData md = mission(7);
    md.entryCount = 3;
    md.timeOffset = 61000;
    md.lastChange = T0 + 61;
    QVERIFY(TestFiles::writeFile(md.getFilePath(), ALARM_0 + TREND_1 + SETTINGS_2));

    // Ten seconds later the clock starts anew with the next ventilation.
    io->setWallDateTime(QDateTime::fromSecsSinceEpoch(T0 + 71));
    // Entry times count from startClock(), so the monotonic value of 500000 must not show up in
    // them.
    io->setMonotonicMs(500000);
    io->startClock();
    {
        MissionFile writer(&md, false);
        // The constructor adds the pause at once: 61000 ms plus the 10 s between T0 + 61 and T0 +
        // 71.
        QCOMPARE(md.timeOffset, 71000u);
        // The stored entries are read in the thread, so the lists are filled only once it reports
        // completion.
        QVERIFY(waitComplete(writer));
        {
            const MissionRecords::Lists records = writer.getRecords().copy();
            QCOMPARE(toList(records.alarms), QList<QByteArray>({payloadOf(ALARM_0)}));
            QCOMPARE(toList(records.trend), QList<QByteArray>({payloadOf(TREND_1)}));
            QCOMPARE(toList(records.settings), QList<QByteArray>({payloadOf(SETTINGS_2)}));
        }
        // 71000 + 500 gives the 71500 ms of ALARM_3_CONTINUED.
        io->advanceMs(500);
        QVERIFY(writer.addEntry(alarmEntry()));
    }
    QCOMPARE(TestFiles::readFile(md.getFilePath()).toHex(),
             (ALARM_0 + TREND_1 + SETTINGS_2 + ALARM_3_CONTINUED).toHex());
    QCOMPARE(md.entryCount.load(), 4u);
    QCOMPARE(io->lines.size(), 0);
}

void TestMissionFile::pauseSinceTheLastChange_data()
{
    QTest::addColumn<qint64>("lastChange");
    QTest::addColumn<quint32>("timeOffset");

    QTest::newRow("ten seconds ago") << T0 - 10 << 10000u;
    QTest::newRow("now") << T0 << 0u;
    // A last change in the future counts as no pause, so the offset never runs backwards.
    QTest::newRow("ahead of the clock") << T0 + 3600 << 0u;
    // 4294968000 ms: the offset has wrapped past 2^32 once.
    QTest::newRow("offset wraps") << T0 - 4294968 << 704u;
    // From a damaged or planted index: the pause in ms does not fit 64 bits; it wraps alike.
    QTest::newRow("before any date") << std::numeric_limits<qint64>::min() << 3141431296u;
}

void TestMissionFile::pauseSinceTheLastChange()
{
    QFETCH(qint64, lastChange);
    QFETCH(quint32, timeOffset);

    // The mission's own offset is still 0, so what the constructor leaves there is the pause
    // alone.
    MissionData md = mission(7);
    md.entryCount = 3;
    md.lastChange = lastChange;
    QVERIFY(TestFiles::writeFile(md.getFilePath(), ALARM_0 + TREND_1 + SETTINGS_2));
    {
        MissionFile writer(&md, false);
        QCOMPARE(md.timeOffset, timeOffset);
        QVERIFY(writer.addEntry(alarmEntry()));
    }
    // The mission goes on after its entries.
    QCOMPARE(md.entryCount.load(), 4u);
    // Only the old entries are compared, because the time of the added one differs from row to
    // row.
    QCOMPARE(TestFiles::readFile(md.getFilePath())
                 .left(ALARM_0.size() + TREND_1.size() + SETTINGS_2.size()),
             ALARM_0 + TREND_1 + SETTINGS_2);
    QVERIFY(!io->hasFailure());
}

void TestMissionFile::writerRepairsItsFile_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("storedCount");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("message");

    // Only the payload is damaged, so the length in the header still leads to the next entry. The
    // damaged one is missing from the records but stays in the file and keeps its number, and the
    // new entry gets number 3.
    QByteArray flipped = A1;
    flipped[14] = char(flipped[14] ^ 0x04);
    QTest::newRow("flipped payload bit")
        << A0 + flipped + A2 << 3 << QList<QByteArray>({payloadOf(A0), payloadOf(A2)})
        << A0 + flipped + A2 + NEW_3 << "\"wrong checksum item 1\"";

    const QList<QByteArray> firstTwo = {payloadOf(A0), payloadOf(A1)};
    // Two whole entries of 26 bytes remain, which makes 52.
    const QString cut = "\"entry 2 damaged, mission file cut to 52 bytes\"";
    // Three bytes are less than the six of a header, so not even the length can be read.
    QTest::newRow("torn header") << A0 + A1 + A2.left(3) << 3 << firstTwo << A0 + A1 + NEW_2 << cut;
    QTest::newRow("torn payload") << A0 + A1 + A2.left(20) << 3 << firstTwo << A0 + A1 + NEW_2
                                  << cut;
    // The intact entry behind the unknown one is lost with it: the file is cut where reading
    // stops, and the new entry takes number 2.
    QByteArray unknownType = A2;
    unknownType[2] = 7;
    QTest::newRow("unknown type") << A0 + A1 + unknownType + A0 << 4 << firstTwo << A0 + A1 + NEW_2
                                  << cut;
    // The length becomes 0x012c, 300 bytes. The 300 zeros added below make sure that many bytes do
    // follow, so the entry fails on its length and not at the end of the file.
    QByteArray oversized = A2;
    oversized[4] = char(0x2c);
    oversized[5] = char(0x01);
    QTest::newRow("oversized length")
        << A0 + A1 + oversized + QByteArray(300, '\0') << 3 << firstTwo << A0 + A1 + NEW_2 << cut;

    const QList<QByteArray> all = {payloadOf(A0), payloadOf(A1), payloadOf(A2)};
    // What the file holds wins over the stored count in both directions: 1 and 12 both become 3,
    // and the new entry gets number 3.
    QTest::newRow("more entries than stored")
        << A0 + A1 + A2 << 1 << all << A0 + A1 + A2 + NEW_3 << "\"missionData count 1 != last 3\"";
    QTest::newRow("fewer entries than stored") << A0 + A1 + A2 << 12 << all << A0 + A1 + A2 + NEW_3
                                               << "\"missionData count 12 != last 3\"";
    QTest::newRow("empty file") << QByteArray() << 5 << QList<QByteArray>() << NEW_0
                                << "\"missionData count 5 != last 0\"";
    // The second entry carries number 2 in place 1. Both are kept, and numbering goes on by place,
    // so the new entry also gets number 2.
    QTest::newRow("entry out of place")
        << A0 + A2 << 2 << QList<QByteArray>({payloadOf(A0), payloadOf(A2)}) << A0 + A2 + NEW_2
        << "\"real count 1, saved 2\"";
}

void TestMissionFile::writerRepairsItsFile()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, storedCount);
    QFETCH(QList<QByteArray>, records);
    QFETCH(QByteArray, expected);
    QFETCH(QString, message);

    MissionData md = mission(2);
    md.entryCount = quint32(storedCount);
    QVERIFY(TestFiles::writeFile(md.getFilePath(), stored));
    // Advanced before the writer exists; the entry added later carries the 5000 ms of the NEW
    // entries.
    io->advanceMs(5000);
    {
        MissionFile writer(&md, false);
        QVERIFY(waitComplete(writer));
        // Read before the new entry is added, so the list shows only what was recovered from the
        // file.
        QCOMPARE(alarmPayloads(writer.getRecords()), records);
        QVERIFY(writer.addEntry(alarmEntry()));
    }
    QCOMPARE(TestFiles::readFile(md.getFilePath()).toHex(), expected.toHex());
    // All entries in these rows are 26 bytes long. The damaged one that stays in the file counts
    // too: 104 / 26 = 4.
    QCOMPARE(md.entryCount.load(), quint32(expected.size() / A0.size()));
    // One kind of damage gives exactly one message, not a second one about the count that follows
    // from it.
    QCOMPARE(io->lines.size(), 1);
    QCOMPARE(io->lines[0].level, 3);
    QCOMPARE(io->lines[0].text, message);
}

void TestMissionFile::readerLeavesTheFileAlone_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("entries");
    QTest::newRow("intact") << A0 + A1 + A2 << 3;
    QTest::newRow("torn") << A0 + A1 + A2.left(10) << 2;
    // Empty stored bytes mean that no file is written at all, not an empty one.
    QTest::newRow("missing") << QByteArray() << 0;
}

void TestMissionFile::readerLeavesTheFileAlone()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, entries);

    MissionData md = mission(4);
    md.entryCount = 3;
    if (!stored.isEmpty())
        QVERIFY(TestFiles::writeFile(md.getFilePath(), stored));
    // The copy shows later that the reader left the mission data alone, even where it found 2 or 0
    // entries instead of the stored 3.
    const MissionData before = md;

    // The pointer to const selects the read-only constructor; a plain pointer would not show that
    // intent.
    MissionFile reader(static_cast<const MissionData *>(&md));
    QVERIFY(reader.isReadOnly());
    // A read-only file's thread ends by itself once the records are there.
    QVERIFY(reader.wait(5000));
    QVERIFY(reader.getRecords().complete.load());
    QCOMPARE(reader.getState(), MissionFile::Stop);
    QCOMPARE(int(reader.getRecords().copy().alarms.size()), entries);
    QVERIFY(!reader.addEntry(alarmEntry()));

    // A missing file must stay missing: reading does not create it.
    QCOMPARE(QFile::exists(md.getFilePath()), !stored.isEmpty());
    if (!stored.isEmpty())
        QCOMPARE(TestFiles::readFile(md.getFilePath()), stored);
    QCOMPARE(md.toRecord(), before.toRecord());
}

void TestMissionFile::queuedEntriesAreWrittenBeforeTheThreadEnds()
{
    constexpr int COUNT = 300;
    MissionData md = mission(9);
    {
        MissionFile writer(&md, false);
        // No waiting here: the writer is destroyed right after the last call, so entries may still
        // be queued and must be stored before its thread ends.
        for (int i = 0; i < COUNT; ++i)
            writer.addEntry(alarmEntry({i % 64}));
    }
    const QByteArray file = TestFiles::readFile(md.getFilePath());
    QCOMPARE(file.size(), COUNT * A0.size());
    QCOMPARE(md.entryCount.load(), quint32(COUNT));
    // The last entry carries the last number.
    QCOMPARE(file.right(A0.size()).mid(10, 4), QByteArray::fromHex("2b010000"));
}

void TestMissionFile::recordsCanBeReadWhileTheWriterAppends()
{
    constexpr int COUNT = 2000;
    // Declared before the writer and so destroyed after it, because the writer keeps using it.
    MissionData md = mission(11);
    MissionFile writer(&md, false);
    QVERIFY(waitComplete(writer));

    int seen = 0;
    for (int i = 0; i < COUNT; ++i) {
        // One millisecond per entry: entry j has number j and time j + 1. The time must be taken
        // when the entry is added, since the thread may store it later, when the clock has moved
        // on.
        io->advanceMs(1);
        writer.addEntry(alarmEntry());
        // Looking at the records after every 50th entry is enough to meet the writer at work,
        // without copying the whole list 2000 times.
        if (i % 50 != 0)
            continue;
        // What the writer has added so far, in order and whole.
        const QList<QByteArray> payloads = alarmPayloads(writer.getRecords());
        // The list may lag behind the entries added, but it never shrinks and never holds more
        // than i + 1.
        QVERIFY(payloads.size() >= seen);
        QVERIFY(payloads.size() <= i + 1);
        for (int j = seen; j < payloads.size(); ++j) {
            const QByteArray &p = payloads[j];
            QCOMPARE(qFromLittleEndian<quint32>(p.constData() + 4), quint32(j));
            QCOMPARE(qFromLittleEndian<quint32>(p.constData()), quint32(j + 1));
        }
        // Entries already checked are not checked again in the next round.
        seen = int(payloads.size());
    }
    QElapsedTimer timer;
    timer.start();
    while (alarmPayloads(writer.getRecords()).size() < COUNT && timer.elapsed() < 5000)
        QThread::msleep(1);
    QCOMPARE(int(alarmPayloads(writer.getRecords()).size()), COUNT);
    QCOMPARE(md.entryCount.load(), quint32(COUNT));
    // The writer is still open, so the bytes must be in the file without the help of its closing.
    QCOMPARE(TestFiles::readFile(md.getFilePath()).size(), COUNT * A0.size());
}

void TestMissionFile::writeErrorClosesTheFile()
{
    MissionData md = mission(5);
    io->advanceMs(5000);

    // The file-size limit stops the second entry part way, as a full disk would.
    rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the writer can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Room for the first entry of 26 bytes and 10 bytes of the second. Only the soft limit is
    // lowered, so it can be raised again without special rights.
    limited.rlim_cur = 26 + 10;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    int recorded = 0;
    {
        MissionFile writer(&md, false);
        for (int i = 0; i < 3; ++i)
            writer.addEntry(alarmEntry());
        QVERIFY(waitComplete(writer));
        QElapsedTimer timer;
        timer.start();
        // The count reaches 3 although the file takes only one whole entry, because recording goes
        // on in memory.
        while (md.entryCount.load() < 3 && timer.elapsed() < 5000)
            QThread::msleep(1);
        // Taken while the writer still exists; its records go with it.
        recorded = int(alarmPayloads(writer.getRecords()).size());
    }
    // Limit and signal handling apply to the whole process, so both are restored before the next
    // session and the remaining tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // Recording went on in memory; the file holds the first entry and a torn second one.
    QCOMPARE(recorded, 3);
    // Reported once, although neither the second nor the third entry could be stored.
    QCOMPARE(io->countLines("\"write error!\"", 3), 1);
    QCOMPARE(io->lines.size(), 1);
    const QByteArray torn = TestFiles::readFile(md.getFilePath());
    QCOMPARE(torn.size(), 36);
    QCOMPARE(torn.left(26).toHex(), NEW_0.toHex());

    // The next session cuts the torn entry off and numbers on from the good one.
    io->clearRecords();
    {
        MissionFile writer(&md, false);
        QVERIFY(waitComplete(writer));
        // The count now follows the file and no longer the three entries the first session had in
        // memory.
        QCOMPARE(md.entryCount.load(), 1u);
    }
    QCOMPARE(TestFiles::readFile(md.getFilePath()).toHex(), NEW_0.toHex());
    QCOMPARE(io->countLines("\"entry 1 damaged, mission file cut to 26 bytes\"", 3), 1);
}

void TestMissionFile::writerDeletesFilesAndMeasuresFreeSpace()
{
    io->setFreeSpace(3145729);
    MissionData oldest = mission(1);
    QVERIFY(TestFiles::writeFile(oldest.getFilePath(), A0));
    MissionData md = mission(2);
    // A different start gives this mission a file name that differs in more than its number.
    md.startTime = T0 + 1;

    MissionFile writer(&md, false);
    QVERIFY(waitComplete(writer));
    QCOMPARE(writer.getFreeSpace(), 3145729);
    QVERIFY(writer.requestDelete(oldest.getFilePath()));
    QElapsedTimer timer;
    timer.start();
    // The writer's thread deletes the file, so the request returns before the file is gone.
    while (QFile::exists(oldest.getFilePath()) && timer.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY(!QFile::exists(oldest.getFilePath()));
    QVERIFY(QFile::exists(md.getFilePath()));
    // Accepted again once the deletion is done.
    timer.restart();
    while (!writer.requestDelete(QString()) && timer.elapsed() < 5000)
        QThread::msleep(1);
}

void TestMissionFile::idleWriterMeasuresFreeSpaceOnRequest()
{
    io->setFreeSpace(-1);
    MissionData md = mission(2);
    MissionFile writer(&md, false);
    QVERIFY(waitComplete(writer));
    // The first measurement must be over before the value changes below; otherwise it could pick
    // up the new value and the request would not be tested.
    QTRY_COMPARE_WITH_TIMEOUT(writer.getState(), MissionFile::Writing, 5000);
    QCOMPARE(writer.getFreeSpace(), -1);

    // Nothing is written, so the thread sleeps; only the request has it measure again.
    io->setFreeSpace(3145729);
    writer.requestFreeSpace();
    QTRY_COMPARE_WITH_TIMEOUT(writer.getFreeSpace(), 3145729, 5000);
}

void TestMissionFile::invalidEntriesAreRefused()
{
    MissionData md = mission(3);
    {
        MissionFile writer(&md, false);
        QVERIFY(waitComplete(writer));
        DataContainer unknown(7);
        // The entry is refused on the calling side, so nothing is queued and no number is used up.
        QVERIFY(!writer.addEntry(unknown));
    }
    QCOMPARE(io->countLines("DataContainer::payloadLength(entry.type) > 0", 3), 1);
    QCOMPARE(TestFiles::readFile(md.getFilePath()), QByteArray());
    QCOMPARE(md.entryCount.load(), 0u);
}

void TestMissionFile::plantedNamesAreNeverFollowed_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("link to a file outside") << false;
    QTest::newRow("FIFO") << true;
}

// A link or a FIFO in place of the mission file is neither read (it would block the thread)
// nor written through: the mission starts a fresh file and the link's target stays as it was.
void TestMissionFile::plantedNamesAreNeverFollowed()
{
    QFETCH(bool, fifo);
    MissionData md = mission(7);
    // The mission data claims three entries, but nothing usable is found, so the count starts
    // again at 0 and ends at 1.
    md.entryCount = 3;
    const QString path = md.getFilePath();
    // One level above the missions folder, so init() does not clear it away and the test has to
    // remove it itself.
    const QString outside = QDir(MetaInfo::getMissionsPath()).filePath("../outside.txt");
    QVERIFY(TestFiles::writeFile(outside, "keep me"));
    if (fifo)
        QVERIFY(FifoWatchdog::makeFifo(path));
    else
        QVERIFY(QFile::link(outside, path));
    FifoWatchdog watchdog(fifo ? QStringList {path} : QStringList {});
    {
        MissionFile writer(&md, false);
        QVERIFY(waitComplete(writer));
        io->advanceMs(1000);
        QVERIFY(writer.addEntry(alarmEntry({0, 9, 32})));
    }
    QVERIFY(!watchdog.fired());
    QCOMPARE(TestFiles::readFile(outside), QByteArray("keep me"));
    // Created after the writer has closed, because QFileInfo may keep what it has read. isFile()
    // is also true for a link to a file, hence the separate check for a link.
    const QFileInfo info(path);
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    QCOMPARE(TestFiles::readFile(path).toHex(), ALARM_0.toHex());
    QCOMPARE(md.entryCount.load(), 1u);
    QFile::remove(outside);
}

CORVANA_TEST_MAIN(TestMissionFile)
#include "tst_missionfile.moc"
