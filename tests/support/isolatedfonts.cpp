/*
 * Writes a fontconfig file that names one empty folder and points the environment at it. Both lie
 * in the temporary directory, so the object must live as long as fonts are looked up.
 */
#include "isolatedfonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

IsolatedFonts::IsolatedFonts()
{
    const QString emptyFolder = dir.filePath(QStringLiteral("fonts"));
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    // Any failure returns with the environment unchanged and isValid() false.
    if (!dir.isValid() || !QDir().mkpath(emptyFolder) || !config.open(QIODevice::WriteOnly))
        return;
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir>"
                                "<cachedir>%2</cachedir></fontconfig>\n")
                     .arg(emptyFolder, dir.filePath(QStringLiteral("cache")))
                     .toUtf8());
    config.close();
    qputenv("FONTCONFIG_FILE", config.fileName().toUtf8());
    qunsetenv("FONTCONFIG_PATH");
    qputenv("QT_QPA_FONTDIR", emptyFolder.toUtf8());
    valid = true;
}

int IsolatedFonts::addCompiledInFont()
{
    return QFontDatabase::addApplicationFont(QStringLiteral(":kavixsans.ttf"));
}
