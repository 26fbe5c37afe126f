#include "datadirectorylock.h"

#include "app/logging.h"
#include "platform/fileaccess.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A process id in decimal and a line end is all the file ever holds.
constexpr int MAX_CONTENT = 32;

qint64 readHolder(int fd)
{
    char buffer[MAX_CONTENT + 1];
    const ssize_t count = ::pread(fd, buffer, MAX_CONTENT, 0);
    if (count <= 0)
        return 0;
    buffer[count] = '\0';
    bool ok = false;
    const qint64 pid = QByteArray(buffer).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

DataDirectoryLock::DataDirectoryLock(const QString &dataPath)
{
    if (dataPath.isEmpty())
        return;
    path = dataPath + QLatin1Char('/') + QLatin1String(FILE_NAME);
    const QByteArray native = QFile::encodeName(path);
    // Opening an existing file changes nothing in it. A link is not followed and a FIFO in the
    // file's place does not block; the check below refuses both.
    fd = ::open(native.constData(),
                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                S_IRUSR | S_IWUSR);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        VLOG_ERROR("cannot open the lock file %s (errno %d)", qUtf8Printable(path), errno);
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            lockState = State::InUse;
            holderPid = readHolder(fd);
        } else {
            VLOG_ERROR("cannot lock %s (errno %d)", qUtf8Printable(path), errno);
        }
        ::close(fd);
        fd = -1;
        return;
    }
    lockState = State::Locked;
    // Owner-only whatever the umask or an earlier program left; then our own id.
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n';
    if (!FileAccess::restrictToOwner(fd) || ::ftruncate(fd, 0) != 0
        || ::pwrite(fd, content.constData(), size_t(content.size()), 0) != content.size())
        VLOG_ERROR("cannot write the lock file %s (errno %d)", qUtf8Printable(path), errno);
}

DataDirectoryLock::~DataDirectoryLock()
{
    // Closing the only descriptor gives the lock up.
    if (fd >= 0)
        ::close(fd);
}

QString DataDirectoryLock::inUseMessage() const
{
    const QString dir = path.left(path.lastIndexOf(QLatin1Char('/')));
    const QString who = holderPid > 0 ? QStringLiteral(" (process %1)").arg(holderPid) : QString();
    return QStringLiteral("Another Corvana program%1 is using the data directory %2.\n"
                          "Only one program can use it at a time: end that one first. "
                          "This one ends now and has changed nothing.")
        .arg(who, dir);
}
