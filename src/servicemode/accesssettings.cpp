#include "accesssettings.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"
#include "servicemode/passwordentry.h"

#include <QFile>
#include <QFileInfo>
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

// Reading a FIFO would block and a folder has nothing to read: only a regular file (a link
// to one included) is read, and a missing one gives the built-in codes.
bool isRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Blank lines, comments, [group] headers and key=value lines: anything else is no INI file,
// even where QSettings passes it over without a word (binary bytes, a line of text).
bool isIniText(const QByteArray &content)
{
    for (const QByteArray &line : content.split('\n')) {
        const QByteArray text = line.trimmed();
        const bool group = text.startsWith('[') && text.endsWith(']');
        if (!text.isEmpty() && !text.startsWith(';') && !group && !text.contains('='))
            return false;
    }
    return true;
}

} // namespace

void AccessSettings::check()
{
    const QString path = filePath();
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return;
    if (!isRegularFile(path)) {
        VLOG_ERROR("%s is not a regular file: the built-in access codes stay",
                   qUtf8Printable(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        VLOG_ERROR("%s cannot be read (%s): the built-in access codes stay", qUtf8Printable(path),
                   qUtf8Printable(file.errorString()));
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::FormatError || !isIniText(content)) {
        VLOG_ERROR("%s is not a valid INI file: what is no setting in it is ignored",
                   qUtf8Printable(path));
    }
    // Each code of the wrong form reports itself.
    for (QString (*code)() : {defaultOperatorPassword, defaultServicePassword, serviceMasterCode,
                              operatorMasterCode, alarmOptionsPassword})
        code();
}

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
    const QString data = global::ioManager ? global::ioManager->getDataPath() : QString();
    // Without a data directory there is no file: never one at the root of the file system.
    if (data.isEmpty())
        return QString();
    return data + QLatin1Char('/') + QLatin1String(FILE_NAME);
}

QString AccessSettings::value(const char *key, const char *defaultValue)
{
    const QString path = filePath();
    const QString builtIn = QString::fromLatin1(defaultValue);
    if (path.isEmpty() || !isRegularFile(path))
        return builtIn;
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
