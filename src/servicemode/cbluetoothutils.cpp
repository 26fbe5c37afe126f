#include "cbluetoothutils.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"

#include <QFile>

namespace {

bool writeDevice(const QString &path, const QByteArray &text)
{
    // Never created: the file belongs to the driver.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly)
        && file.write(text) == text.size() && file.flush();
}

} // namespace

void CBluetoothUtils::resetModule()
{
    const QString device = QString::fromLatin1(RESET_DEVICE);
    const QString path = global::ioManager ? global::ioManager->devicePath(device) : device;
    // Both writes are made whatever the first gave, so the line never stays in reset.
    const bool set = writeDevice(path, QByteArrayLiteral("2\n"));
    const bool cleared = writeDevice(path, QByteArrayLiteral("0\n"));
    const int result = set && cleared ? 0 : 1;
    if (result != 0) {
        VLOG_ERROR("Expected %d from \"%s\" but got %d", 0,
                   qPrintable(QStringLiteral("write 2, then 0, to ") + device), result);
    }
}
