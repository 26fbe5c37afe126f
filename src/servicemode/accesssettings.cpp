#include "accesssettings.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"
#include "servicemode/passwordentry.h"

#include <QSettings>

namespace {

const QString GROUP = QStringLiteral("access");
// Only what the password page can type: a code of any other form could never be entered.
bool isTypableCode(const QString &code)
{
    if (code.size() != PasswordEntry::TEMPLATE.size())
        return false;
    for (const QChar c : code) {
        if (!PasswordEntry::CHARACTER_SET.contains(c))
            return false;
    }
    return true;
}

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
    const QString builtIn = QString::fromLatin1(defaultValue);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(GROUP);
    const QVariant configured = settings.value(QLatin1String(key));
    if (!configured.isValid())
        return builtIn;
    // A list ("a,b") is no code either. The value itself is never logged.
    const QString code
        = configured.typeId() == QMetaType::QString ? configured.toString() : QString();
    if (!isTypableCode(code)) {
        VLOG_ERROR("%s in %s ignored: not four characters of 0-9 and a-z, the built-in code "
                   "stays",
                   key, FILE_NAME);
        return builtIn;
    }
    return code;
}
