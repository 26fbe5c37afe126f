#include "datadirectory.h"

#include "app/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataDirectory {

namespace {
constexpr mode_t OWNER_ONLY = S_IRWXU;
}

bool ensurePrivateDirectory(const QString &path, bool restrictExisting)
{
    const QByteArray native = QFile::encodeName(path);
    // The leaf is looked at itself, never through a link: a link planted in its place would
    // otherwise have its target restricted and filled with our files.
    struct stat st;
    const bool existed = ::lstat(native.constData(), &st) == 0;
    if (!existed) {
        // Created owner-only from the start, so it is never readable by others.
        const bool parentMade = QDir().mkpath(QFileInfo(path).absolutePath());
        if (!parentMade || (::mkdir(native.constData(), OWNER_ONLY) != 0 && errno != EEXIST)
            || ::lstat(native.constData(), &st) != 0) {
            VLOG_ERROR("cannot create directory '%s'", qUtf8Printable(path));
            return false;
        }
    }
    if (S_ISLNK(st.st_mode)) {
        VLOG_ERROR("refused directory '%s': it is a link", qUtf8Printable(path));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        VLOG_ERROR("cannot create directory '%s': another kind of file is in its place",
                   qUtf8Printable(path));
        return false;
    }
    if (existed && !restrictExisting)
        return true;
    // Through a descriptor that refuses a link, so a link swapped in meanwhile is not followed.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool restricted = fd >= 0 && ::fchmod(fd, OWNER_ONLY) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!restricted) {
        VLOG_ERROR("cannot restrict directory '%s'", qUtf8Printable(path));
        return false;
    }
    return true;
}

namespace {

// The folder, or an empty path when it cannot be used (the set-up has logged why).
QString usable(const QString &path, bool restrictExisting)
{
    return ensurePrivateDirectory(path, restrictExisting) ? path : QString();
}

// The operator may name a link to the folder (a data folder kept on another disk). The link
// is resolved the first time its name is used and that target is kept: a link changed while
// the program runs does not move its files elsewhere. Links inside the folder stay refused.
QString resolveNamedLink(const QString &named)
{
    static QMutex mutex;
    static QHash<QString, QString> resolved;
    QMutexLocker locker(&mutex);
    const auto known = resolved.constFind(named);
    if (known != resolved.constEnd())
        return *known;

    struct stat st;
    if (::lstat(QFile::encodeName(named).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return named;
    char target[PATH_MAX];
    if (!::realpath(QFile::encodeName(named).constData(), target)) {
        VLOG_ERROR("refused directory '%s': its link leads nowhere", qUtf8Printable(named));
        return QString();
    }
    const QString path = QFile::decodeName(target);
    resolved.insert(named, path);
    return path;
}

// A folder named by the environment keeps its permissions when it exists.
QString usableNamed(const QString &named)
{
    const QString path = resolveNamedLink(named);
    return path.isEmpty() ? QString() : usable(path, false);
}

} // namespace

QString dataPath()
{
    const QString named = qEnvironmentVariable("CORVANA_DATA_DIR");
    if (!named.isEmpty())
        return usableNamed(named);
    return usable(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), true);
}

QString usbPath()
{
    const QString named = qEnvironmentVariable("CORVANA_USB_DIR");
    if (!named.isEmpty())
        return usableNamed(named);
    const QString data = dataPath();
    return data.isEmpty() ? QString() : usable(data + QStringLiteral("/usb"), true);
}

QString tempPath()
{
    const QString data = dataPath();
    return data.isEmpty() ? QString() : usable(data + QStringLiteral("/tmp"), true);
}

} // namespace DataDirectory
