#include "filemanager.h"

#include "app/globals.h"
#include "app/logging.h"
#include "missions/datacontainer.h"
#include "missions/missiondata.h"
#include "missions/missionfile.h"
#include "platform/iomanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The missions folder and any missing folder above it, each owner-only whatever the umask.
bool createOwnerOnlyFolder(const QString &path)
{
    constexpr QFile::Permissions OWNER_ONLY
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath() && !createOwnerOnlyFolder(parent))
        return false;
    // The mode given to mkdir is cut by the umask; set again, it is exact.
    return QDir().mkdir(path, OWNER_ONLY) && QFile::setPermissions(path, OWNER_ONLY);
}

} // namespace

FileManager::FileManager(QObject *parent)
    : QObject(parent)
    , checkDiskSpaceTimer(this)
{
    VASSERT(connect(&checkDiskSpaceTimer, &QTimer::timeout, this, &FileManager::checkDiskSpace));
    if (!VASSERT(global::ioManager))
        return;
    const QString folder = MetaInfo::getMissionsPath();
    if (!QDir(folder).exists())
        VCHECK(createOwnerOnlyFolder(folder));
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
    if (stopLogging)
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
    while (missions.size() > size_t(MAX_MISSIONS)) {
        const QString oldest = missions.front()->getFilePath();
        if (!missionFile->requestDelete(oldest))
            QFile::remove(oldest);
        missions.erase(missions.begin());
    }
    // At once, so that a recording cut short by a power loss is found at the next start
    // instead of being taken for an orphan.
    writeIndexData();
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
