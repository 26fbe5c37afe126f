#include "datadirectory.h"

#include "app/logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace DataDirectory {

bool ensurePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path)) {
        VLOG_ERROR("cannot create directory '%s'", qUtf8Printable(path));
        return false;
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | QFileDevice::ExeOwner);
}

QString dataPath()
{
    QString path = qEnvironmentVariable("CORVANA_DATA_DIR");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ensurePrivateDirectory(path);
    return path;
}

QString usbPath()
{
    QString path = qEnvironmentVariable("CORVANA_USB_DIR");
    if (path.isEmpty())
        path = dataPath() + QStringLiteral("/usb");
    ensurePrivateDirectory(path);
    return path;
}

} // namespace DataDirectory
