// The mission index "index.dat" as the file manager reads it at the controller's start, with
// the check of the disk at a start and the continued recording that writes it again.
//
// Input: one byte, then the index. Bit 0 puts the right checksum into every 48-byte record,
// bit 1 creates the mission file that each intact record names (named by a decoder of the
// tests, not by the code under test), bit 2 continues the newest mission and ends it again.
//
// Reading and the check at a start change nothing; every intact record whose file exists is
// found under its file; every mission file is found, unless a mission found has its number;
// the counter is past every number found; the index written again names every mission found
// (but the oldest beyond the limit).

#include "fuzzsupport.h"

#include "datapool/datenpool.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/missiondata.h"
#include "support/missiondecoder.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {

FuzzSupport::Device *device = nullptr;
// A mission file that no record names, unless the input names it.
const QString ORPHAN = QStringLiteral("1-2020-01-01-00-00-00-1.mbd");
// Not a mission file: left alone.
const QString OTHER = QStringLiteral("notes.txt");

QString missionsFile(const QString &name)
{
    return MetaInfo::getMissionsPath() + QLatin1Char('/') + name;
}

QString describe(const MissionData &md)
{
    return QStringLiteral("mission %1 (%2)").arg(md.number).arg(md.getFileName());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();
    device->switchOn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const quint8 choice = input.byte();
    QByteArray index = input.rest();
    const int recordCount = index.size() >= MetaInfo::COUNTER_SIZE
        ? (index.size() - MetaInfo::COUNTER_SIZE) / MissionData::RECORD_SIZE
        : 0;
    if (choice & 1) {
        for (int i = 0; i < recordCount; ++i) {
            char *record = index.data() + MetaInfo::COUNTER_SIZE + i * MissionData::RECORD_SIZE;
            qToLittleEndian<quint16>(
                MissionDecoder::checksum(QByteArray(record, MissionData::CHECKSUM_OFFSET)),
                record + MissionData::CHECKSUM_OFFSET);
        }
    }

    const MissionDecoder::Index decoded = MissionDecoder::decodeIndex(index);
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    QDir().mkpath(MetaInfo::getMissionsPath());
    FuzzSupport::writeFile(MetaInfo::getIndexPath(), index);
    FuzzSupport::writeFile(missionsFile(ORPHAN), QByteArray(6, '\0'));
    FuzzSupport::writeFile(missionsFile(OTHER), QByteArray("kept"));
    if (choice & 2) {
        for (const MissionDecoder::IndexRecord &record : decoded.records) {
            if (record.checksumOk && !QFile::exists(missionsFile(record.fileName())))
                FuzzSupport::writeFile(missionsFile(record.fileName()), QByteArray());
        }
    }
    const auto before = FuzzSupport::snapshot(MetaInfo::getMissionsPath());

    FileManager fileManager;
    auto after = FuzzSupport::snapshot(MetaInfo::getMissionsPath());
    FUZZ_CHECK(before == after, FuzzSupport::differences(before, after));

    QStringList found;
    QList<quint32> numbers;
    for (const auto &md : fileManager.getMissions()) {
        found << md->getFileName() + QLatin1String(MissionData::FILE_SUFFIX);
        numbers << md->number;
        if (md->number <= quint32(std::numeric_limits<qint32>::max()))
            FUZZ_CHECK(qint32(md->number) <= fileManager.getMissionCounter(), describe(*md));
    }
    const bool readable = decoded.valid && decoded.records.size() <= MetaInfo::MAX_INDEX_RECORDS;
    if (readable) {
        FUZZ_CHECK(fileManager.getMissionCounter() >= decoded.counter, QString());
        for (const MissionDecoder::IndexRecord &record : decoded.records) {
            if (record.checksumOk && before.contains(record.fileName()))
                FUZZ_CHECK(found.contains(record.fileName()),
                           QStringLiteral("lost %1").arg(record.fileName()));
        }
    }
    FUZZ_CHECK(found.contains(ORPHAN) || numbers.contains(1),
               QStringLiteral("a mission file was not taken back"));

    fileManager.checkDiskSpaceAtStart();
    after = FuzzSupport::snapshot(MetaInfo::getMissionsPath());
    FUZZ_CHECK(before == after,
               QStringLiteral("the start cost files: ") + FuzzSupport::differences(before, after));

    if (choice & 4) {
        // The oldest beyond the limit are given up.
        const int kept = std::min(int(found.size()), FileManager::MAX_MISSIONS);
        fileManager.startMission(true);
        fileManager.stopMission();
        const MissionDecoder::Index written
            = MissionDecoder::decodeIndex(FuzzSupport::readFile(MetaInfo::getIndexPath()));
        FUZZ_CHECK(written.valid, QString());
        QList<quint32> writtenNumbers;
        for (const MissionDecoder::IndexRecord &record : written.records) {
            FUZZ_CHECK(record.checksumOk && record.layoutOk, QString::number(record.number));
            writtenNumbers << record.number;
        }
        // The missions stay in their order, the recorded one last; a new one only without any.
        const QList<quint32> newest = numbers.mid(numbers.size() - kept);
        if (found.isEmpty())
            FUZZ_CHECK(writtenNumbers.size() == 1, QString());
        else
            FUZZ_CHECK(writtenNumbers == newest, QStringLiteral("the index names other missions"));
    }
    return 0;
}
