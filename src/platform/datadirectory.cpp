#include "datadirectory.h"

#include "app/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataDirectory {

namespace {
constexpr QFileDevice::Permissions OWNER_ONLY
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

bool ensurePrivateDirectory(const QString &path, bool restrictExisting)
{
    // The leaf is created owner-only from the start, so it is never readable by others.
    if (QFileInfo(path).isDir()) {
        if (!restrictExisting)
            return true;
    } else {
        QDir dir;
        const QString parent = QFileInfo(path).absolutePath();
        if (!dir.mkpath(parent) || (!dir.mkdir(path, OWNER_ONLY) && !QFileInfo(path).isDir())) {
            VLOG_ERROR("cannot create directory '%s'", qUtf8Printable(path));
            return false;
        }
    }
    if (!QFile::setPermissions(path, OWNER_ONLY)) {
        VLOG_ERROR("cannot restrict directory '%s'", qUtf8Printable(path));
        return false;
    }
    return true;
}

namespace {

// The folder an environment variable names, left as it is when it exists; empty without one.
QString overridden(const char *variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (!path.isEmpty())
        ensurePrivateDirectory(path, false);
    return path;
}

} // namespace

QString dataPath()
{
    QString path = overridden("CORVANA_DATA_DIR");
    if (path.isEmpty()) {
        path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        ensurePrivateDirectory(path);
    }
    return path;
}

QString usbPath()
{
    QString path = overridden("CORVANA_USB_DIR");
    if (path.isEmpty()) {
        path = dataPath() + QStringLiteral("/usb");
        ensurePrivateDirectory(path);
    }
    return path;
}

QString tempPath()
{
    const QString path = dataPath() + QStringLiteral("/tmp");
    ensurePrivateDirectory(path);
    return path;
}

} // namespace DataDirectory
