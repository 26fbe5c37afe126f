#pragma once

#include <QString>
#include <QtGlobal>

// One program per data directory: an exclusive lock on the owner-only file "corvana.lock" in
// it, held as long as the object lives. The holder writes its process id into the file. The
// system drops the lock when its holder ends in any way (ended, killed, crashed), so a lock
// file left behind is simply taken over by the next program. A program that finds the lock
// held has changed nothing in the directory: it only opened the existing file to try.
class DataDirectoryLock
{
public:
    static constexpr const char *FILE_NAME = "corvana.lock";

    enum class State {
        // This object holds the lock.
        Locked,
        // Another program holds it.
        InUse,
        // No usable data directory, or the lock file cannot be made or locked (logged).
        Unavailable,
    };

    // Tries to take the lock of the directory at once, without waiting.
    explicit DataDirectoryLock(const QString &dataPath);
    // Gives the lock up; the file stays for the next program.
    ~DataDirectoryLock();

    DataDirectoryLock(const DataDirectoryLock &) = delete;
    DataDirectoryLock &operator=(const DataDirectoryLock &) = delete;

    State state() const { return lockState; }
    const QString &filePath() const { return path; }
    // The process id the holder wrote into the file (while InUse); 0 when unknown.
    qint64 holder() const { return holderPid; }
    // What a user is told when the directory is in use.
    QString inUseMessage() const;

private:
    QString path;
    int fd = -1;
    State lockState = State::Unavailable;
    qint64 holderPid = 0;
};
