#include "metainfo.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/savefile.h"
#include "missions/datacontainer.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <sys/stat.h>

QString MetaInfo::getMissionsPath()
{
    // Without a data directory there is no missions folder, least of all one below "/".
    const QString dataPath = global::ioManager ? global::ioManager->getDataPath() : QString();
    return dataPath.isEmpty() ? QString()
                              : dataPath + QLatin1Char('/') + QLatin1String(MISSIONS_FOLDER);
}

QString MetaInfo::getIndexPath()
{
    const QString folder = getMissionsPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(INDEX_FILE);
}

namespace {

// The missions folder itself, not a link to one nor anything else in its place.
bool isMissionsFolder()
{
    struct stat st;
    const QString folder = MetaInfo::getMissionsPath();
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &st) == 0
        && S_ISDIR(st.st_mode);
}

// A ".mbd" file of the missions folder; `parsed` holds what its name says when it is a
// mission file name.
struct MissionFileName
{
    QString name;
    MissionData::FileName parsed;
};

// The files of the folder ending in ".mbd"; those whose name is a mission file name come
// first, in the order of their names, the others after them unparsed.
std::vector<MissionFileName> listMissionFiles(size_t &parsedCount)
{
    std::vector<MissionFileName> files;
    std::vector<MissionFileName> others;
    const QStringList names
        = QDir(MetaInfo::getMissionsPath())
              .entryList({QLatin1Char('*') + QLatin1String(MissionData::FILE_SUFFIX)},
                         QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString &name : names) {
        MissionFileName file {name, {}};
        if (MissionData::parseFileName(name, file.parsed))
            files.push_back(file);
        else
            others.push_back(file);
    }
    parsedCount = files.size();
    // Never taken back, but listed: a record whose own name the parser refuses (a start
    // beyond the year 9999) finds its file by that name.
    files.insert(files.end(), others.begin(), others.end());
    return files;
}

quint64 distance(qint64 a, qint64 b)
{
    return a > b ? quint64(a) - quint64(b) : quint64(b) - quint64(a);
}

// The file of a stored mission: the name its start gives in the local time of now when there
// is such a file, else the one of its serial number and number whose named start is nearest
// to the record's. -1 when there is none.
int findFile(const std::vector<MissionFileName> &files, size_t parsedCount, const MissionData &md)
{
    // Among all the files, the unparsed names too: the only way to a file whose name the
    // parser refuses.
    const QString expected = md.getFileName() + QLatin1String(MissionData::FILE_SUFFIX);
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name == expected)
            return int(i);
    int found = -1;
    for (int i = 0; i < int(parsedCount); ++i) {
        const MissionFileName &file = files[size_t(i)];
        if (file.parsed.serialNumber != md.serialNumber || file.parsed.number != md.number)
            continue;
        if (found < 0
            || distance(file.parsed.startTime, md.startTime)
                < distance(files[size_t(found)].parsed.startTime, md.startTime))
            found = i;
    }
    return found;
}

// A number above the largest the counter gives is not one of ours and moves nothing.
void moveCounterPast(qint32 &counter, quint32 number)
{
    if (number <= quint32(std::numeric_limits<qint32>::max()) && qint32(number) > counter)
        counter = qint32(number);
}

// The intact records of the index; the counter is set only from an index of a valid size.
MetaInfo::MissionList readIndex(qint32 &counter)
{
    MetaInfo::MissionList missions;
    QFile f;
    if (!FileAccess::openRegularFileForReading(f, MetaInfo::getIndexPath()))
        return missions;

    constexpr qint64 maxSize
        = MetaInfo::COUNTER_SIZE + qint64(MetaInfo::MAX_INDEX_RECORDS) * MissionData::RECORD_SIZE;
    const qint64 size = f.size();
    if (size < MetaInfo::COUNTER_SIZE || size > maxSize
        || (size - MetaInfo::COUNTER_SIZE) % MissionData::RECORD_SIZE != 0) {
        VLOG_ERROR("index.dat has a wrong size (%lld bytes)", size);
        return missions;
    }
    const QByteArray data = f.readAll();
    if (data.size() != size) {
        VLOG_ERROR("index.dat has a wrong size (%lld bytes)", qint64(data.size()));
        return missions;
    }

    counter = qFromLittleEndian<qint32>(data.constData());
    const int n = int((size - MetaInfo::COUNTER_SIZE) / MissionData::RECORD_SIZE);
    for (int i = 0; i < n; ++i) {
        const char *record
            = data.constData() + MetaInfo::COUNTER_SIZE + i * MissionData::RECORD_SIZE;
        if (!MissionData::isRecordOk(record)) {
            VLOG_ERROR("missiondata %d/%d checksum error!", i, n);
            continue;
        }
        missions.push_back(std::make_unique<MissionData>(MissionData::fromRecord(record)));
    }
    return missions;
}

} // namespace

MetaInfo::MissionList MetaInfo::getMissions(qint32 &counter)
{
    // Behind a link nothing is read, so nothing there is taken back or later given up.
    if (!isMissionsFolder())
        return MissionList();
    size_t parsedCount = 0;
    const std::vector<MissionFileName> files = listMissionFiles(parsedCount);
    std::vector<bool> named(files.size(), false);
    QSet<quint32> numbers;

    MissionList missions;
    for (auto &md : readIndex(counter)) {
        const int file = findFile(files, parsedCount, *md);
        // A record whose file is gone is dropped without a word.
        if (file < 0)
            continue;
        named[size_t(file)] = true;
        md->setFileName(files[size_t(file)].name.chopped(int(qstrlen(MissionData::FILE_SUFFIX))));
        numbers.insert(md->number);
        moveCounterPast(counter, md->number);
        missions.push_back(std::move(md));
    }

    // A mission file is never an orphan: whatever became of the index, its mission is taken
    // back. Only a number that a stored mission has already is not given to a second one.
    MissionList adopted;
    for (size_t i = 0; i < parsedCount; ++i) {
        const MissionFileName &file = files[i];
        moveCounterPast(counter, file.parsed.number);
        if (named[i])
            continue;
        if (numbers.contains(file.parsed.number)) {
            VLOG_ERROR("mission file %s left alone: mission %u exists", qUtf8Printable(file.name),
                       file.parsed.number);
            continue;
        }
        std::unique_ptr<MissionData> md = adoptFile(file.name);
        if (!md)
            continue;
        VLOG_ERROR("mission file %s not in the index, taken back", qUtf8Printable(file.name));
        numbers.insert(md->number);
        adopted.push_back(std::move(md));
    }

    // Oldest first, by number, among the missions of the index.
    std::sort(adopted.begin(), adopted.end(),
              [](const auto &a, const auto &b) { return a->number < b->number; });
    for (auto &md : adopted) {
        const auto newer = std::find_if(missions.begin(), missions.end(),
                                        [&md](const auto &m) { return m->number > md->number; });
        missions.insert(newer, std::move(md));
    }
    return missions;
}

std::unique_ptr<MissionData> MetaInfo::adoptFile(const QString &name)
{
    MissionData::FileName parsed;
    if (!MissionData::parseFileName(name, parsed))
        return nullptr;
    QFile f;
    // A link or anything but a regular file is left alone.
    if (!FileAccess::openRegularFileForReading(f, getMissionsPath() + QLatin1Char('/') + name))
        return nullptr;

    // Counted as the writer of a continued mission counts: up to a torn entry, which that
    // writer cuts off; an entry with a wrong checksum counts, but its time is not trusted.
    quint32 count = 0;
    quint32 lastTime = 0;
    DataContainer entry;
    while (entry.read(f) == DataContainer::ReadResult::Entry) {
        ++count;
        if (entry.isChecksumOk())
            lastTime = entry.time();
    }

    auto md = std::make_unique<MissionData>(parsed.number);
    md->serialNumber = parsed.serialNumber;
    md->startTime = parsed.startTime;
    md->entryCount.store(count);
    // The entry times of a continued mission go on from the last one.
    md->timeOffset = lastTime;
    md->lastChange = parsed.startTime + lastTime / 1000;
    md->setFileName(name.chopped(int(qstrlen(MissionData::FILE_SUFFIX))));
    md->checksum
        = qFromLittleEndian<quint16>(md->toRecord().constData() + MissionData::CHECKSUM_OFFSET);
    return md;
}

bool MetaInfo::writeIndexData(qint32 counter, const MissionList &missions)
{
    SaveFile f(getIndexPath());
    if (!VCHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)))
        return false;

    char word[COUNTER_SIZE];
    qToLittleEndian<qint32>(counter, word);
    if (f.write(word, COUNTER_SIZE) != COUNTER_SIZE) {
        VLOG_ERROR("fwrite-error in writeIndexData.");
        return false;
    }
    for (const auto &md : missions) {
        if (!md)
            continue;
        const QByteArray record = md->toRecord();
        if (f.write(record) != record.size()) {
            VLOG_ERROR("fwrite-error in writeIndexData.");
            // The writer's close drops the temporary file and keeps the previous index.
            return false;
        }
    }
    f.close();
    return f.committed();
}
