#include "missionfile.h"

#include "app/globals.h"
#include "app/logging.h"
#include "missions/metainfo.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Mission files are private to the device, like everything in the data directory.
const QFile::Permissions NEW_FILE_PERMISSIONS = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

MissionFile::MissionFile(MissionData *md, bool readOnly)
    : MissionFile(readOnly ? nullptr : md, md)
{
}

MissionFile::MissionFile(const MissionData *md)
    : MissionFile(nullptr, md)
{
}

MissionFile::MissionFile(MissionData *target, const MissionData *md)
    : Thread(STACK_SIZE)
    , writeTarget(target)
    , missionData(md)
{
    if (!VASSERT(md)) {
        state.store(Stop);
        return;
    }
    file.setFileName(md->getFilePath());
    missionsFolder = QFile::encodeName(MetaInfo::getMissionsPath());
    storedCount = md->entryCount.load();

    if (writeTarget && global::ioManager) {
        // The entry times of a continued mission go on from where they stopped.
        const qint64 now = global::ioManager->getDateTime().toSecsSinceEpoch();
        // The last change comes from the index: any value, so the pause is computed without
        // signed overflow; the offset wraps like the ms word of the entries.
        if (writeTarget->lastChange < now) {
            const quint64 pause = quint64(now) - quint64(writeTarget->lastChange);
            writeTarget->timeOffset += quint32(pause * 1000u);
        }
    }
    start();
}

MissionFile::~MissionFile()
{
    {
        QMutexLocker lock(&mutex);
        finishing = true;
        // A read-only file has nothing to write: it may stop in the middle of reading.
        if (!writeTarget)
            state.store(Stop);
        condition.wakeAll();
    }
    // Joined, never terminated: a thread cut off inside a write would tear the file.
    wait();
    if (writeTarget)
        writeTarget->close();
}

bool MissionFile::addEntry(DataContainer entry)
{
    if (!writeTarget)
        return false;
    // An entry of no known type would make the rest of the file unreadable.
    if (!VCHECK(DataContainer::payloadLength(entry.type) > 0))
        return false;
    const qint64 elapsed = global::ioManager ? global::ioManager->getElapsedMs() : 0;
    entry.setWord(DataContainer::TIME_OFFSET, quint32(elapsed) + writeTarget->timeOffset);

    QMutexLocker lock(&mutex);
    queue.push_back(entry);
    condition.wakeAll();
    return true;
}

bool MissionFile::requestDelete(const QString &path)
{
    QMutexLocker lock(&mutex);
    if (!pendingDelete.isEmpty())
        return false;
    pendingDelete = path;
    condition.wakeAll();
    return true;
}

void MissionFile::requestFreeSpace()
{
    QMutexLocker lock(&mutex);
    freeSpaceRequested = true;
    condition.wakeAll();
}

MissionFile::State MissionFile::unlessStopped(State next) const
{
    return state.load() == Stop ? Stop : next;
}

void MissionFile::advance(State next)
{
    State current = state.load();
    while (current != Stop && !state.compare_exchange_weak(current, next)) { }
}

void MissionFile::measureFreeSpace()
{
    freeSpace.store(global::ioManager ? global::ioManager->getFreeSpace(missionsFolder.constData())
                                      : -1);
}

void MissionFile::deletePendingFile()
{
    QString path;
    {
        QMutexLocker lock(&mutex);
        path = pendingDelete;
    }
    if (path.isEmpty())
        return;
    QFile::remove(path);
    {
        // Cleared only now, so that no second deletion is accepted while this one runs.
        QMutexLocker lock(&mutex);
        pendingDelete.clear();
    }
    measureFreeSpace();
}

void MissionFile::measureRequestedFreeSpace()
{
    {
        QMutexLocker lock(&mutex);
        if (!freeSpaceRequested)
            return;
        freeSpaceRequested = false;
    }
    measureFreeSpace();
}

void MissionFile::run()
{
    unsigned passes = 0;
    while (state.load() != Stop) {
        deletePendingFile();
        measureRequestedFreeSpace();

        if (state.load() == Start) {
            measureFreeSpace();
            const State result = readFile();
            records.complete.store(true);
            if (!writeTarget) {
                state.store(Stop);
                break;
            }
            if (result != Stop)
                openForWriting(result == Error);
            advance(Writing);
        }

        while (state.load() == Writing) {
            DataContainer entry;
            {
                QMutexLocker lock(&mutex);
                if (queue.empty())
                    break;
                entry = queue.front();
            }
            writeEntry(entry);
            QMutexLocker lock(&mutex);
            queue.pop_front();
        }

        if (state.load() == Stop)
            break;
        if (++passes % FREE_SPACE_PASSES == 0)
            measureFreeSpace();

        QMutexLocker lock(&mutex);
        if (queue.empty() && pendingDelete.isEmpty() && !freeSpaceRequested) {
            // A writer told to end does so only once everything handed to it is written.
            if (finishing) {
                state.store(Stop);
                break;
            }
            if (state.load() != Stop)
                condition.wait(&mutex);
        }
    }
    if (file.isOpen()) {
        file.flush();
        file.close();
    }
}

MissionFile::State MissionFile::readFile()
{
    // A link or anything but a regular file (a FIFO would block the thread) counts as missing.
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return unlessStopped(Writing);
    advance(Reading);
    // Opened only as a regular file: a FIFO put in its place after the check above would
    // otherwise block the thread, and its owner waits for it.
    const bool opened = FileAccess::openRegularFileForReading(file, path);
    if (!opened) {
        file.setFileName(path);
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "!f.open(QIODevice::ReadOnly)");
        return unlessStopped(Writing);
    }
    goodEnd = 0;
    unsigned count = 0;
    State result;
    while ((result = readNextEntry(count)) == Reading)
        ++count;
    file.close();
    // Opened on its descriptor: the name is needed again for writing.
    file.setFileName(path);
    if (result == Error) {
        advance(Error);
        // The entries before the damaged one stay; they are all the file holds from now on.
        if (writeTarget)
            writeTarget->entryCount.store(count);
    }
    return result;
}

MissionFile::State MissionFile::readNextEntry(unsigned count)
{
    if (state.load() == Stop)
        return Stop;
    goodEnd = file.pos();
    if (file.atEnd()) {
        if (count != storedCount) {
            VLOG_ERROR("missionData count %d != last %d", int(storedCount), int(count));
            if (writeTarget)
                writeTarget->entryCount.store(count);
        }
        return unlessStopped(Writing);
    }

    DataContainer entry;
    if (entry.read(file) == DataContainer::ReadResult::Damaged)
        return unlessStopped(Error);

    if (entry.number() != count)
        VLOG_ERROR("real count %d, saved %d", int(count), int(entry.number()));
    if (entry.isChecksumOk())
        records.add(entry);
    else
        VLOG_ERROR("wrong checksum item %u", count);
    return unlessStopped(Reading);
}

void MissionFile::openForWriting(bool cut)
{
    // Never write through a link or into anything but a regular file: such a name is removed
    // (the link itself, not its target) and the mission file started anew.
    const QFileInfo info(file.fileName());
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        QFile::remove(file.fileName());
        writeTarget->entryCount.store(0);
    }
    bool append = true;
    if (cut) {
        // A torn or unreadable entry ends the file: everything before it is kept, and new
        // entries follow the last good one.
        VLOG_ERROR("entry %u damaged, mission file cut to %lld bytes",
                   writeTarget->entryCount.load(), goodEnd);
        if (!file.resize(goodEnd)) {
            // Entries appended behind the damage could never be read: start the file anew.
            append = false;
            writeTarget->entryCount.store(0);
        }
    }
    if (append) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                       NEW_FILE_PERMISSIONS))
            logging::checkFailed(Q_FUNC_INFO, __LINE__,
                                 "!f.open(QIODevice::WriteOnly | QIODevice::Append)");
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                          NEW_FILE_PERMISSIONS)) {
        logging::checkFailed(Q_FUNC_INFO, __LINE__,
                             "!f.open(QIODevice::WriteOnly | QIODevice::Truncate)");
    }
    // Created with the mode cut by the umask: owner read and write, exactly.
    if (file.isOpen())
        FileAccess::restrictToOwner(file.handle());
}

void MissionFile::writeEntry(DataContainer &container)
{
    const quint32 n = writeTarget->entryCount.fetch_add(1);
    container.seal(n);
    // Unbuffered: each entry reaches the file in one write as it comes.
    if (file.isOpen()) {
        const QByteArray bytes = container.toBytes();
        if (file.write(bytes) != bytes.size()) {
            VLOG_ERROR("write error!");
            file.close();
        }
    }
    records.add(container);
}
