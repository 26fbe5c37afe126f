#include "filemanager.h"

#include "app/globals.h"
#include "app/logging.h"
#include "missions/datacontainer.h"
#include "missions/missiondata.h"
#include "missions/missionfile.h"
#include "platform/datadirectory.h"
#include "platform/iomanager.h"

#include <QFile>
#include <QStringList>

FileManager::FileManager(QObject *parent)
    : QObject(parent)
    , checkDiskSpaceTimer(this)
{
    VASSERT(connect(&checkDiskSpaceTimer, &QTimer::timeout, this, &FileManager::checkDiskSpace));
    if (!VASSERT(global::ioManager))
        return;
    // Made owner-only when missing. A link or another kind of file in its place is refused
    // (logged): nothing is then recorded, taken back or given up through it.
    const QString folder = MetaInfo::getMissionsPath();
    folderUsable = !folder.isEmpty() && DataDirectory::ensurePrivateDirectory(folder, false);
    if (folderUsable)
        missions = MetaInfo::getMissions(missionCounter);
}

FileManager::~FileManager()
{
    stopMission();
}

const MissionData *FileManager::getRecordingMission() const
{
    return missionFile ? missionFile->getMissionData() : nullptr;
}

void FileManager::startMission(bool continueLast)
{
    if (stopLogging || !folderUsable)
        return;
    // Only one writer at a time: a running recording is ended in order first.
    stopMission();

    if (!continueLast || missions.empty()) {
        // Wraps like the stored 32-bit counter; a negative number is never handed out.
        missionCounter = qint32(quint32(missionCounter) + 1u);
        if (missionCounter < 0)
            missionCounter = 0;
        auto newMission = std::make_unique<MissionData>(quint32(missionCounter));
        newMission->touch();
        missions.push_back(std::move(newMission));
    }

    missionFile = std::make_unique<MissionFile>(missions.back().get(), false);

    // More than one beyond the limit only after missions were taken back into the index.
    QStringList givenUp;
    while (missions.size() > size_t(MAX_MISSIONS)) {
        givenUp.append(missions.front()->getFilePath());
        missions.erase(missions.begin());
    }
    // At once, so that after a power loss the next start finds this mission with the record
    // it was stamped with, not one rebuilt from its file. The files given up go only once the
    // index no longer names them: cut short before, they are taken back and given up at the
    // next start.
    if (writeIndexData()) {
        for (const QString &oldest : givenUp)
            if (!missionFile->requestDelete(oldest))
                QFile::remove(oldest);
    }
    checkDiskSpaceTimer.start(DISK_CHECK_INTERVAL_MS);
}

void FileManager::stopMission()
{
    if (!missionFile)
        return;
    // Writes what is queued, joins the thread and closes the mission's record.
    missionFile.reset();
    writeIndexData();
}

bool FileManager::addEntry(const DataContainer &entry)
{
    if (stopLogging || !missionFile)
        return false;
    return missionFile->addEntry(entry);
}

void FileManager::checkDiskSpace()
{
    if (!missionFile)
        return;
    const int freeSpace = missionFile->getFreeSpace();
    if (freeSpace < 0) {
        VLOG_ERROR("error, stop logging.");
        stopLogging = true;
    } else if (freeSpace > MIN_FREE_SPACE) {
        stopLogging = false;
    } else if (missions.size() >= 2) {
        // One mission per check; the recorded one is the newest and never the oldest here.
        if (missionFile->requestDelete(missions.front()->getFilePath()))
            missions.erase(missions.begin());
    } else {
        VLOG_ERROR("Disk full, stop logging.");
        stopLogging = true;
    }
    // While nothing is written the writer measures nothing: ask it for the next check, so
    // that logging resumes once space is freed.
    if (stopLogging)
        missionFile->requestFreeSpace();
}

void FileManager::checkDiskSpaceAtStart()
{
    if (!VASSERT(global::ioManager))
        return;
    const QString folder = MetaInfo::getMissionsPath();
    const QByteArray folderName = QFile::encodeName(folder);
    for (;;) {
        const int freeSpace = global::ioManager->getFreeSpace(folderName.constData());
        if (freeSpace > MIN_FREE_SPACE)
            break;
        // An unknown free space deletes nothing: it says nothing about a full disk.
        // The mission being recorded is never deleted under its writer.
        if (freeSpace < 0 || missions.size() <= (missionFile ? 1u : 0u)) {
            stopLogging = true;
            break;
        }
        QFile::remove(missions.front()->getFilePath());
        missions.erase(missions.begin());
    }
}

bool FileManager::writeIndexData()
{
    return MetaInfo::writeIndexData(missionCounter, missions);
}
