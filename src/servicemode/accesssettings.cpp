#include "accesssettings.h"

#include "app/globals.h"
#include "platform/iomanager.h"

#include <QSettings>

namespace {

const QString GROUP = QStringLiteral("access");

} // namespace

QString AccessSettings::defaultOperatorPassword()
{
    return value("defaultOperatorPassword", "9172");
}

QString AccessSettings::defaultServicePassword()
{
    return value("defaultServicePassword", "4w71");
}

QString AccessSettings::serviceMasterCode()
{
    return value("serviceMasterCode", "3807");
}

QString AccessSettings::operatorMasterCode()
{
    return value("operatorMasterCode", "k7mw");
}

QString AccessSettings::alarmOptionsPassword()
{
    return value("alarmOptionsPassword", "572u");
}

QString AccessSettings::filePath()
{
    if (!global::ioManager)
        return QString();
    return global::ioManager->getDataPath() + QLatin1Char('/') + QLatin1String(FILE_NAME);
}

QString AccessSettings::value(const char *key, const char *defaultValue)
{
    const QString path = filePath();
    if (path.isEmpty())
        return QString::fromLatin1(defaultValue);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(GROUP);
    return settings.value(QLatin1String(key), QString::fromLatin1(defaultValue)).toString();
}
