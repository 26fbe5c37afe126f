#include "datadirectorylock.h"

#include "app/logging.h"
#include "platform/fileaccess.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A process id in decimal and a line end is all the note ever holds.
constexpr int MAX_CONTENT = 32;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The process id in the note; 0 when there is none to read. Only a regular file is read: a
// link is not followed and a FIFO is not waited on.
qint64 readHolder(const QString &path)
{
    QFile note;
    if (!FileAccess::openRegularFileForReading(note, path))
        return 0;
    bool ok = false;
    const qint64 pid = note.read(MAX_CONTENT).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

DataDirectoryLock::DataDirectoryLock(const QString &dataPath)
{
    if (dataPath.isEmpty()) {
        failure = QStringLiteral("no data directory");
        return;
    }
    directory = dataPath;
    path = dataPath + QLatin1Char('/') + QLatin1String(FILE_NAME);
    // The directory itself carries the lock: nothing put into it can take the lock's place.
    fd = ::open(QFile::encodeName(directory).constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockState = State::Locked;
        writeHolder();
        return;
    }
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) {
        lockState = State::InUse;
        holderPid = readHolder(path);
        return;
    }
    failure = errorText(error);
    VLOG_ERROR("cannot lock the data directory %s: %s", qUtf8Printable(directory),
               qUtf8Printable(failure));
}

DataDirectoryLock::~DataDirectoryLock()
{
    // Closing the only descriptor gives the lock up.
    if (fd >= 0)
        ::close(fd);
}

void DataDirectoryLock::writeHolder()
{
    // Whatever has the note's name is replaced: unlink removes a link or a FIFO itself, and a
    // file left by another user (or by a start as root) goes as well, since the folder is
    // ours. The new note is created afresh and owner-only. A folder in its place stays; the
    // note is then missing, which only leaves the holder out of the message.
    ::unlink(QFile::encodeName(path).constData());
    QFile note;
    if (!FileAccess::createOwnerOnlyFile(note, path)) {
        VLOG_ERROR("cannot write the process id into %s: %s; the lock holds all the same",
                   qUtf8Printable(path), qUtf8Printable(errorText(errno)));
        return;
    }
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n';
    if (note.write(content) != content.size() || !note.flush())
        VLOG_ERROR("cannot write the process id into %s: %s; the lock holds all the same",
                   qUtf8Printable(path), qUtf8Printable(note.errorString()));
}

QString DataDirectoryLock::refusalMessage() const
{
    if (lockState == State::InUse) {
        const QString who
            = holderPid > 0 ? QStringLiteral(" (process %1)").arg(holderPid) : QString();
        return QStringLiteral("Another Corvana program%1 is using the data directory %2.\n"
                              "Only one program can use it at a time: end that one first. "
                              "This one ends now and has changed nothing.")
            .arg(who, directory);
    }
    return QStringLiteral("The data directory %1 cannot be locked for this program alone: %2.\n"
                          "Only one program can use it at a time, and without the lock another "
                          "one could be using it. This one ends now and has changed nothing.")
        .arg(directory.isEmpty() ? QStringLiteral("(none)") : directory, failure);
}
