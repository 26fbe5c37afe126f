#include "metainfo.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/savefile.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

QString MetaInfo::getMissionsPath()
{
    const QString dataPath = global::ioManager ? global::ioManager->getDataPath() : QString();
    return dataPath + QLatin1Char('/') + QLatin1String(MISSIONS_FOLDER);
}

QString MetaInfo::getIndexPath()
{
    return getMissionsPath() + QLatin1Char('/') + QLatin1String(INDEX_FILE);
}

MetaInfo::MissionList MetaInfo::getMissions(qint32 &counter, bool *indexRead)
{
    if (indexRead)
        *indexRead = false;
    MissionList missions;

    QFile f;
    if (!FileAccess::openRegularFileForReading(f, getIndexPath()))
        return missions;

    constexpr qint64 maxSize = COUNTER_SIZE + qint64(MAX_INDEX_RECORDS) * MissionData::RECORD_SIZE;
    const qint64 size = f.size();
    if (size < COUNTER_SIZE || size > maxSize
        || (size - COUNTER_SIZE) % MissionData::RECORD_SIZE != 0) {
        VLOG_ERROR("index.dat has a wrong size (%lld bytes)", size);
        return missions;
    }
    const QByteArray data = f.readAll();
    if (data.size() != size) {
        VLOG_ERROR("index.dat has a wrong size (%lld bytes)", qint64(data.size()));
        return missions;
    }

    counter = qFromLittleEndian<qint32>(data.constData());
    const int n = int((size - COUNTER_SIZE) / MissionData::RECORD_SIZE);
    for (int i = 0; i < n; ++i) {
        const char *record = data.constData() + COUNTER_SIZE + i * MissionData::RECORD_SIZE;
        if (!MissionData::isRecordOk(record)) {
            VLOG_ERROR("missiondata %d/%d checksum error!", i, n);
            continue;
        }
        auto md = std::make_unique<MissionData>(MissionData::fromRecord(record));
        if (!VASSERT(md))
            continue;
        // A record whose file is gone is dropped without a word.
        if (!QFileInfo::exists(md->getFilePath()))
            continue;
        missions.push_back(std::move(md));
    }
    if (indexRead)
        *indexRead = true;
    return missions;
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
