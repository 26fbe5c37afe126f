// Stored missions across switch-ons: each run of the program builds the mission recording
// anew (which reads the index), checks the disk as the controller does at a start, records
// one new mission and ends. Between runs the time zone changes or the index is damaged.

#include "datapool/datenpool.h"
#include "missions/datacontainer.h"
#include "missions/datasender.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/mission.h"
#include "missions/missiondata.h"
#include "support/alarmrig.h"
#include "support/missiondecoder.h"
#include "support/protocolpeer.h"
#include "support/testbluetoothadapter.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <ctime>
#include <memory>
#include <sys/stat.h>

using namespace ProtocolPeer;

namespace {

constexpr qint32 SERIAL = 1234;
// Zones without daylight saving, as POSIX rules: no time zone data needed.
const QByteArray UTC = "UTC0";
// POSIX counts the offset westwards, so JST-9 is nine hours ahead of UTC and EST5 five hours
// behind.
const QByteArray TOKYO = "JST-9";
const QByteArray NEW_YORK = "EST5";

// What happens to the index between two runs.
enum class Damage { None, Removed, CutByAByte, BadRecord };

// Sets the zone for the whole process; tzset() makes the C library take the changed variable up.
void setTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

void damageIndex(Damage damage)
{
    const QString path = MetaInfo::getIndexPath();
    QByteArray index = TestFiles::readFile(path);
    switch (damage) {
    case Damage::None:
        return;
    case Damage::Removed:
        QVERIFY(QFile::remove(path));
        return;
    case Damage::CutByAByte:
        // Leaves the last record one byte short while the ones before it stay whole.
        index.chop(1);
        break;
    // The index is a counter followed by the records. Byte 8 of a record starts the serial number,
    // after the number and the entry count; the file keeps its length, so only the checksum tells
    // of the damage.
    case Damage::BadRecord:
        // The serial number of the first record.
        index[MetaInfo::COUNTER_SIZE + 8] = char(index.at(MetaInfo::COUNTER_SIZE + 8) ^ 0x01);
        break;
    }
    QVERIFY(TestFiles::writeFile(path, index));
}

QList<quint32> indexNumbers(const MissionDecoder::Index &index)
{
    QList<quint32> numbers;
    for (const MissionDecoder::IndexRecord &record : index.records)
        numbers << record.number;
    return numbers;
}

// Returns the permission bits including set-user-ID, set-group-ID and sticky. lstat() looks at a
// link itself and not at its target. A path that cannot be examined gives 0, which matches none of
// the modes expected here.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

// Needed to use the type as a test data column; the macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Damage)

class TestStoredMissions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missionsOutliveTheirIndex_data();
    void missionsOutliveTheirIndex();
    void missionTakenBackIsServed();
    void zoneChangedWhileRecordingContinuesTheSameFile();
    void folderAndFilesAreOwnerOnlyUnderUmaskZero();

private:
    // One switch-on with one recording of a new mission; the number recorded.
    quint32 runProgram(int extraAlarmEntries);
    // Sends bytes as the connected peer and returns the frames written in answer by the time
    // receive() is back.
    QList<Frame> exchange(const QByteArray &bytes);

    std::unique_ptr<AlarmRig> rig;
    // Lives through all tests while the rig is built anew for each, so init() clears its buffers
    // and cleanup() detaches it.
    TestBluetoothAdapter adapter;
    QByteArray savedZone;
    bool zoneWasSet = false;
    // Wall clock in seconds, moved on by runProgram() and set back by init().
    qint64 now = 0;
};

void TestStoredMissions::init()
{
    // An unset variable and an empty one are different things, so both the state and the value are
    // kept for cleanup().
    zoneWasSet = qEnvironmentVariableIsSet("TZ");
    savedZone = qgetenv("TZ");
    rig = std::make_unique<AlarmRig>();
    rig->device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = SERIAL;
    rig->io.btAdapter = &adapter;
    adapter.received.clear();
    adapter.written.clear();
    now = AlarmRig::pinnedNow().toSecsSinceEpoch();
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
}

void TestStoredMissions::cleanup()
{
    // Detached first, so that the rig does not reach the adapter while it is being taken down.
    rig->io.btAdapter = nullptr;
    rig.reset();
    if (zoneWasSet)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
}

quint32 TestStoredMissions::runProgram(int extraAlarmEntries)
{
    // An hour between switch-ons: every mission starts at another time.
    now += 3600;
    rig->io.setWallDateTime(QDateTime::fromSecsSinceEpoch(now));
    // Lives until the function returns, so the next call starts from what is on the disk, as after
    // a switch-on.
    Mission mission(nullptr, *rig->manager);
    mission.getFileManager().checkDiskSpaceAtStart();
    // false begins a new mission, true would continue the last one. The start itself records the
    // settings and one alarm entry.
    mission.start(false);
    const MissionData *recorded = mission.getFileManager().getRecordingMission();
    // 0 stands for no recording; the callers expect numbers from 1, so it fails their comparison.
    if (!recorded)
        return 0;
    // Copied before stop(), after which this mission is no longer the one being recorded.
    const quint32 number = recorded->number;
    for (int i = 0; i < extraAlarmEntries; ++i)
        mission.getAlarmData();
    mission.stop();
    return number;
}

QList<Frame> TestStoredMissions::exchange(const QByteArray &bytes)
{
    adapter.written.clear();
    adapter.receive(bytes);
    return decodeFrames(adapter.takeWritten());
}

void TestStoredMissions::missionsOutliveTheirIndex_data()
{
    QTest::addColumn<QByteArray>("zoneBefore");
    QTest::addColumn<QByteArray>("zoneAfter");
    QTest::addColumn<Damage>("damage");

    // File names carry the start in local time. Names worked out again in the new zone would
    // differ by nine hours and miss the files on the disk.
    QTest::newRow("time zone changed east") << UTC << TOKYO << Damage::None;
    QTest::newRow("time zone changed west") << TOKYO << NEW_YORK << Damage::None;
    QTest::newRow("index removed") << UTC << UTC << Damage::Removed;
    QTest::newRow("index cut short by a byte") << UTC << UTC << Damage::CutByAByte;
    QTest::newRow("one record with a bad checksum") << UTC << UTC << Damage::BadRecord;
    QTest::newRow("index removed and time zone changed") << UTC << TOKYO << Damage::Removed;
}

void TestStoredMissions::missionsOutliveTheirIndex()
{
    QFETCH(QByteArray, zoneBefore);
    QFETCH(QByteArray, zoneAfter);
    QFETCH(Damage, damage);

    setTimeZone(zoneBefore);
    QCOMPARE(runProgram(1), 1u);
    // The start gives two entries and the calls add 1 and 3, so the two missions hold 3 and 5
    // entries.
    QCOMPARE(runProgram(3), 2u);
    // The earlier missions: their files as the recording left them.
    QMap<QString, QByteArray> earlier;
    QMap<QString, quint32> numberOf;
    // The paths are collected while the index is whole and the old zone applies, since the file
    // names were made under both conditions.
    for (const MissionDecoder::IndexRecord &record :
         MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath())).records) {
        const QString path = MetaInfo::getMissionsPath() + '/' + record.fileName();
        earlier[path] = TestFiles::readFile(path);
        numberOf[path] = record.number;
        QVERIFY(MissionDecoder::decodeMission(earlier[path]).entries.size() >= 3);
    }
    QCOMPARE(earlier.size(), 2);

    // No Mission exists at this point, so nothing in memory can cover up the damage.
    damageIndex(damage);
    setTimeZone(zoneAfter);
    rig->io.clearRecords();
    // Numbering goes on after the earlier missions even when the index is gone. The second run
    // shows that the index written by the first can be read again.
    QCOMPARE(runProgram(0), 3u);
    QCOMPARE(runProgram(0), 4u);

    // Compared byte for byte: taking a mission back must not rewrite its file.
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
        QVERIFY2(TestFiles::readFile(it.key()) == it.value(), qPrintable(it.key()));
    const MissionDecoder::Index index
        = MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()));
    QVERIFY(index.valid);
    QCOMPARE(index.counter, 4);
    QCOMPARE(indexNumbers(index), QList<quint32>({1, 2, 3, 4}));
    for (const MissionDecoder::IndexRecord &record : index.records) {
        QVERIFY(record.checksumOk);
        QCOMPARE(record.serialNumber, SERIAL);
    }
    // Every earlier mission is listed with its entries.
    for (int i = 0; i < 2; ++i) {
        const QString path = earlier.keys().at(i);
        // The numbers were just shown to be 1 to 4 in order, so mission n is the record at n - 1.
        const MissionDecoder::IndexRecord &record = index.records.at(int(numberOf[path]) - 1);
        QCOMPARE(record.entryCount,
                 quint32(MissionDecoder::decodeMission(earlier[path]).entries.size()));
    }
    // Two earlier and two new files: none was deleted, and none was written a second time under
    // another name.
    QCOMPARE(QDir(MetaInfo::getMissionsPath()).entryList({"*.mbd"}).size(), 4);
}

void TestStoredMissions::missionTakenBackIsServed()
{
    setTimeZone(UTC);
    QCOMPARE(runProgram(2), 1u);
    QCOMPARE(runProgram(0), 2u);
    // Decoded before the index is removed; it gives the file name and the start time to compare
    // with.
    const MissionDecoder::Index before
        = MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()));
    const MissionDecoder::Mission first = MissionDecoder::decodeMission(
        TestFiles::readFile(MetaInfo::getMissionsPath() + '/' + before.records.first().fileName()));
    // The expected answer: an item is its length, a zero word and the payload. With 20 bytes of
    // payload the length is 24, and one alarm entry from the start plus two extra ones make 3 * 24
    // bytes.
    QByteArray alarmItems;
    for (const MissionDecoder::Entry &entry : first.entries)
        if (entry.type == DataContainer::ALARMS)
            alarmItems += u16(quint16(entry.payload.size() + 4)) + u16(0) + entry.payload;
    QCOMPARE(alarmItems.size(), 3 * 24);
    QVERIFY(QFile::remove(MetaInfo::getIndexPath()));

    // The next switch-on, before any recording.
    Mission mission(nullptr, *rig->manager);
    QList<Frame> frames = exchange(request(DataSender::OPEN));
    QCOMPARE(frames.size(), 2);
    frames = exchange(request(DataSender::GET_MISSION_COUNT));
    QCOMPARE(frames[1].data.toHex(), u32(2).toHex());
    frames = exchange(request(DataSender::GET_MISSION_INFO, u32(1)));
    QCOMPARE(frames[1].status, quint16(0));
    // Bytes 4 to 7 of the mission info hold the start in seconds, cut to 32 bits.
    QCOMPARE(frames[1].data.mid(4, 4).toHex(),
             u32(quint32(before.records.first().startTime)).toHex());
    // The file may still be being read, and the request then answers with STATUS_READING. It is
    // sent again until another status comes, and the last answer stays in frames for the checks
    // below.
    const auto served = [&] {
        frames = exchange(request(DataSender::GET_ALARM_DATA, missionData(1, 0)));
        return frames.size() == 2 && frames[1].status != DataSender::STATUS_READING;
    };
    QVERIFY(QTest::qWaitFor(served, 5000));
    QCOMPARE(frames[1].status, quint16(0));
    QCOMPARE(frames[1].data.toHex(), alarmItems.toHex());
}

void TestStoredMissions::zoneChangedWhileRecordingContinuesTheSameFile()
{
    setTimeZone(UTC);
    Mission mission(nullptr, *rig->manager);
    mission.start(false);
    // Copied while UTC applies. A name worked out again after the change would be nine hours later
    // and split the mission into two files.
    const QString path = mission.getFileManager().getRecordingMission()->getFilePath();
    setTimeZone(TOKYO);
    mission.start(true);
    QCOMPARE(mission.getFileManager().getRecordingMission()->getFilePath(), path);
    mission.getAlarmData();
    mission.stop();
    QCOMPARE(QDir(MetaInfo::getMissionsPath()).entryList({"*.mbd"}), {QFileInfo(path).fileName()});
    // Settings and alarms of the first start, the alarms of the second and one more.
    const MissionDecoder::Mission file = MissionDecoder::decodeMission(TestFiles::readFile(path));
    QVERIFY(file.complete);
    QCOMPARE(file.entries.size(), 4);
}

void TestStoredMissions::folderAndFilesAreOwnerOnlyUnderUmaskZero()
{
    setTimeZone(UTC);
    // With a mask of 0 the system takes no permissions away, so the modes found below are the ones
    // the program asked for.
    const mode_t previous = ::umask(0);
    const quint32 first = runProgram(1);
    const quint32 second = runProgram(1);
    ::umask(previous);
    // Compared only after the mask is restored: a failing comparison leaves the function at once
    // and would keep the mask at 0 for later tests.
    QCOMPARE(first, 1u);
    QCOMPARE(second, 2u);

    const QString folder = MetaInfo::getMissionsPath();
    QCOMPARE(modeOf(folder), mode_t(0700));
    // Hidden files are listed too, so a leftover temporary file would raise the count above the
    // two missions and the index.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 3);
    for (const QFileInfo &file : files)
        QVERIFY2(modeOf(file.filePath()) == 0600, qPrintable(file.fileName()));
}

CORVANA_TEST_MAIN(TestStoredMissions)
#include "tst_storedmissions.moc"
