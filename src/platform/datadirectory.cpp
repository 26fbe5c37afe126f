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
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataDirectory {

namespace {

constexpr mode_t OWNER_ONLY = S_IRWXU;

// What became of making a folder private; the error number with it where the system gave one.
struct Outcome
{
    enum Kind { Made, CannotCreate, Link, OtherKind, CannotRestrict } kind = Made;
    int error = 0;
};

Outcome makePrivateDirectory(const QString &path, bool restrictExisting)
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
            || ::lstat(native.constData(), &st) != 0)
            return {Outcome::CannotCreate, errno};
    }
    if (S_ISLNK(st.st_mode))
        return {Outcome::Link, 0};
    if (!S_ISDIR(st.st_mode))
        return {Outcome::OtherKind, 0};
    if (existed && !restrictExisting)
        return {};
    // Through a descriptor that refuses a link, so a link swapped in meanwhile is not followed.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool restricted = fd >= 0 && ::fchmod(fd, OWNER_ONLY) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    return restricted ? Outcome() : Outcome {Outcome::CannotRestrict, error};
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a user is told of a folder that is there but cannot be used; empty when it can.
QString problemOfExisting(const QString &path, const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    // Asked of the system, which knows the permissions, the user's rights and a read-only disk.
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("it cannot be written (%1)").arg(errorText(errno));
    return QString();
}

} // namespace

bool ensurePrivateDirectory(const QString &path, bool restrictExisting)
{
    const Outcome outcome = makePrivateDirectory(path, restrictExisting);
    switch (outcome.kind) {
    case Outcome::Made:
        return true;
    case Outcome::CannotCreate:
        VLOG_ERROR("cannot create directory '%s'", qUtf8Printable(path));
        break;
    case Outcome::Link:
        VLOG_ERROR("refused directory '%s': it is a link", qUtf8Printable(path));
        break;
    case Outcome::OtherKind:
        VLOG_ERROR("cannot create directory '%s': another kind of file is in its place",
                   qUtf8Printable(path));
        break;
    case Outcome::CannotRestrict:
        VLOG_ERROR("cannot restrict directory '%s'", qUtf8Printable(path));
        break;
    }
    return false;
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
    if (!::realpath(QFile::encodeName(named).constData(), target))
        return QString();
    const QString path = QFile::decodeName(target);
    resolved.insert(named, path);
    return path;
}

// A folder named by the environment keeps its permissions when it exists.
QString usableNamed(const QString &named)
{
    const QString path = resolveNamedLink(named);
    if (path.isEmpty()) {
        VLOG_ERROR("refused directory '%s': its link leads nowhere", qUtf8Printable(named));
        return QString();
    }
    return usable(path, false);
}

QString defaultDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

QString dataPath()
{
    const QString named = qEnvironmentVariable("CORVANA_DATA_DIR");
    if (!named.isEmpty())
        return usableNamed(named);
    return usable(defaultDataPath(), true);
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

QString Problem::message() const
{
    return QStringLiteral("The folder %1 cannot be used for the program's data: %2.\n"
                          "Nothing done in this run would be kept, so this program ends now.")
        .arg(folder, reason);
}

Problem findProblem(const QStringList &insideFolders)
{
    const QString named = qEnvironmentVariable("CORVANA_DATA_DIR");
    const QString data = named.isEmpty() ? defaultDataPath() : resolveNamedLink(named);
    if (data.isEmpty())
        return {named, QStringLiteral("its link leads nowhere")};
    // Made as dataPath() makes it; a named folder keeps its permissions.
    const Outcome outcome = makePrivateDirectory(data, named.isEmpty());
    switch (outcome.kind) {
    case Outcome::Made:
        break;
    case Outcome::CannotCreate:
        return {data, QStringLiteral("it cannot be made (%1)").arg(errorText(outcome.error))};
    case Outcome::Link:
        return {data, QStringLiteral("it is a link")};
    case Outcome::OtherKind:
        return {data, QStringLiteral("it is not a folder")};
    case Outcome::CannotRestrict:
        return {data,
                QStringLiteral("it cannot be made private (%1)").arg(errorText(outcome.error))};
    }

    QStringList paths {data};
    for (const QString &folder : QStringList {QStringLiteral("tmp")} + insideFolders)
        paths.append(data + QLatin1Char('/') + folder);
    if (qEnvironmentVariableIsEmpty("CORVANA_USB_DIR"))
        paths.append(data + QStringLiteral("/usb"));
    for (const QString &path : paths) {
        struct stat st;
        // A missing folder inside is made when it is needed, in a folder that can be written.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const QString reason = problemOfExisting(path, st);
        if (!reason.isEmpty())
            return {path, reason};
    }
    return Problem();
}

} // namespace DataDirectory
