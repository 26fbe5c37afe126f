#include "fileaccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileAccess {

namespace {

constexpr mode_t OWNER_READ_WRITE = S_IRUSR | S_IWUSR;

// A descriptor of the path when it is a regular file; -1 otherwise. Opening a FIFO without a
// writer would wait, so the open does not block; the check then refuses it.
int openRegular(const QByteArray &native)
{
    const int fd
        = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool openRegularFileForReading(QFile &file, const QString &path)
{
    if (path.isEmpty() || file.isOpen())
        return false;
    const int fd = openRegular(QFile::encodeName(path));
    if (fd < 0)
        return false;
    // Reads of a regular file never wait anyway; the flag only served the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // With AutoCloseHandle the descriptor belongs to the file from here on, even on failure.
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

bool createOwnerOnlyFile(QFile &file, const QString &path, QIODevice::OpenMode extraFlags)
{
    if (path.isEmpty() || file.isOpen())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails on anything already there, a dangling link too.
    const int fd
        = ::open(native.constData(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, OWNER_READ_WRITE);
    if (fd < 0)
        return false;
    // The umask may have taken the owner's bits away; the mode is set exactly.
    if (!restrictToOwner(fd)) {
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | extraFlags, QFileDevice::AutoCloseHandle)) {
        ::unlink(native.constData());
        return false;
    }
    return true;
}

bool restrictToOwner(int fd)
{
    return fd >= 0 && ::fchmod(fd, OWNER_READ_WRITE) == 0;
}

bool restrictToOwner(const QString &path)
{
    if (path.isEmpty())
        return false;
    const int fd = openRegular(QFile::encodeName(path));
    if (fd < 0)
        return false;
    const bool restricted = restrictToOwner(fd);
    ::close(fd);
    return restricted;
}

} // namespace FileAccess
