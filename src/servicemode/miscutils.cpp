#include "miscutils.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"
#include "servicemode/cxcutils.h"

#include <QFile>

#include <cstdlib>

namespace {

// The number is a few digits; more is not read.
constexpr qint64 MAX_TEXT = 31;

QString vcomPath()
{
    const QString device = QString::fromLatin1(MiscUtils::VCOM_DEVICE);
    return global::ioManager ? global::ioManager->devicePath(device) : device;
}

// The leading decimal number of the text, 0 when there is none.
int readNumber(QFile &file)
{
    const QByteArray text = file.read(MAX_TEXT);
    return int(std::strtol(text.constData(), nullptr, 10));
}

bool ready(int number)
{
    return (number & 1) != 0;
}

} // namespace

int MiscUtils::getVcom()
{
    int number = -1;
    for (int attempt = 0; attempt < READ_TRIES; ++attempt) {
        QFile file(vcomPath());
        if (!file.open(QIODevice::ReadOnly)) {
            VLOG_ERROR("cannot open vcom-device");
            return -1;
        }
        number = readNumber(file);
        file.close();
        if (ready(number))
            return number;
        VLOG_ERROR("eeprom programming in progress");
        if (attempt + 1 < READ_TRIES)
            CXCUtils::sleepMs(BUSY_WAIT_MS);
    }
    return number;
}

int MiscUtils::setVcom(int value)
{
    // Never created: the file belongs to the display's driver.
    QFile file(vcomPath());
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        VLOG_ERROR("cannot open vcom-device");
        return -1;
    }
    const int previous = readNumber(file);
    if (!ready(previous)) {
        VLOG_ERROR("eeprom programming in progress");
        return -1;
    }
    if (value >= 0) {
        const QByteArray text = QByteArray::number(value);
        file.seek(0);
        file.write(text);
        // A regular file keeps no rest of a longer number; a device ignores this.
        file.resize(text.size());
    }
    file.close();
    if (value >= 0 && value % 2 == 0)
        CXCUtils::sleepMs(STORE_WAIT_MS);
    return previous;
}
