// The mission index "index.dat" as the file manager reads it at the controller's start, with
// the clean-up of files no mission names and the continued recording that writes it again.
//
// Input: one byte, then the index. Bit 0 puts the right checksum into every 48-byte record,
// bit 1 creates the mission file that each intact record names (named by a decoder of the
// tests, not by the code under test), bit 2 continues the newest mission and ends it again.
//
// Reading changes nothing; the missions found are exactly the intact records whose file exists;
// the clean-up removes no file of a mission found, and nothing at all when the index could not
// be read; the index written again names every mission found (but the oldest beyond the limit).

#include "fuzzsupport.h"

#include "datapool/datenpool.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/missiondata.h"
#include "support/missiondecoder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

FuzzSupport::Device *device = nullptr;
// A file that no record names, unless the input names it.
const QString ORPHAN = QStringLiteral("1-2020-01-01-00-00-00-1.mbd");
// Not a mission file: the clean-up leaves it alone.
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

    // The intact records whose file exists, in their order.
    QStringList expected;
    const bool readable = decoded.valid && decoded.records.size() <= MetaInfo::MAX_INDEX_RECORDS;
    if (readable) {
        for (const MissionDecoder::IndexRecord &record : decoded.records) {
            if (record.checksumOk && before.contains(record.fileName()))
                expected << record.fileName();
        }
    }
    QStringList found;
    for (const auto &md : fileManager.getMissions())
        found << md->getFileName() + QLatin1String(MissionData::FILE_SUFFIX);
    FUZZ_CHECK(found == expected,
               QStringLiteral("found %1, expected %2").arg(found.join(' '), expected.join(' ')));
    if (readable)
        FUZZ_CHECK(fileManager.getMissionCounter() == decoded.counter, QString());

    fileManager.deleteOrphans();
    after = FuzzSupport::snapshot(MetaInfo::getMissionsPath());
    if (!readable) {
        FUZZ_CHECK(before == after,
                   QStringLiteral("an unreadable index cost files: ")
                       + FuzzSupport::differences(before, after));
        return 0;
    }
    for (const auto &md : fileManager.getMissions()) {
        const QString name = md->getFileName() + QLatin1String(MissionData::FILE_SUFFIX);
        FUZZ_CHECK(after.value(name) == before.value(name) && after.contains(name),
                   describe(*md) + QStringLiteral(" lost its file"));
    }
    FUZZ_CHECK(after.value(OTHER) == before.value(OTHER),
               QStringLiteral("a foreign file was removed"));
    FUZZ_CHECK(found.contains(ORPHAN) || !after.contains(ORPHAN),
               QStringLiteral("an orphan was kept"));

    if (choice & 4) {
        // One mission is given up per start beyond the limit.
        const int kept = found.size() > FileManager::MAX_MISSIONS ? found.size() - 1 : found.size();
        fileManager.startMission(true);
        fileManager.stopMission();
        const MissionDecoder::Index written
            = MissionDecoder::decodeIndex(FuzzSupport::readFile(MetaInfo::getIndexPath()));
        FUZZ_CHECK(written.valid, QString());
        QStringList names;
        for (const MissionDecoder::IndexRecord &record : written.records) {
            FUZZ_CHECK(record.checksumOk && record.layoutOk, QString::number(record.number));
            names << record.fileName();
        }
        // The missions stay in their order, the recorded one last; a new one only without any.
        const QStringList newest = found.mid(found.size() - kept);
        if (found.isEmpty())
            FUZZ_CHECK(names.size() == 1, names.join(' '));
        else
            FUZZ_CHECK(
                names == newest,
                QStringLiteral("written %1, expected %2").arg(names.join(' '), newest.join(' ')));
    }
    return 0;
}
