#pragma once

#include <QString>
#include <QtGlobal>

// One program per data directory: an exclusive lock on the directory itself, held as long as
// the object lives. No file in the directory can defeat it: the holder also writes its process
// id into "corvana.lock", but that file is only a note for the message a second program shows;
// whatever lies in its place (a file nobody can open, a link, a folder, a FIFO, or nothing at
// all) neither stops the lock nor is followed or waited on. The system drops the lock when its
// holder ends in any way (ended, killed, crashed), so the next program simply takes it. A
// program that does not get the lock has changed nothing in the directory.
class DataDirectoryLock
{
public:
    static constexpr const char *FILE_NAME = "corvana.lock";

    enum class State {
        // This object holds the lock.
        Locked,
        // Another program holds it.
        InUse,
        // The lock cannot be taken (no data directory, or the system refused it; see reason()).
        Unavailable,
    };

    // Tries to take the lock of the directory at once, without waiting.
    explicit DataDirectoryLock(const QString &dataPath);
    // Gives the lock up; the note stays.
    ~DataDirectoryLock();

    DataDirectoryLock(const DataDirectoryLock &) = delete;
    DataDirectoryLock &operator=(const DataDirectoryLock &) = delete;

    State state() const { return lockState; }
    // The note with the holder's process id.
    const QString &filePath() const { return path; }
    // The process id the holder wrote into the note (while InUse); 0 when unknown.
    qint64 holder() const { return holderPid; }
    // Why the lock could not be taken (while Unavailable).
    const QString &reason() const { return failure; }
    // What a user is told when the start is refused for want of the lock (InUse or
    // Unavailable).
    QString refusalMessage() const;

private:
    void writeHolder();

    QString directory;
    QString path;
    int fd = -1;
    State lockState = State::Unavailable;
    qint64 holderPid = 0;
    QString failure;
};
