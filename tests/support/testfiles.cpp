/*
 * Reads, writes and inspects files for tests and creates file system entries of a chosen kind. Qt
 * does the opening and folder creation; the system calls get the path through encodeName(), so
 * that both name the same entry.
 */
#include "testfiles.h"

#include "platform/datadirectory.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace TestFiles {

QString dataFile(const char *name)
{
    return DataDirectory::dataPath() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits beside
    // the access rights.
    return int(st.st_mode & 07777);
}

bool putInPlace(const QString &path, const QString &kind, const QString &linkTarget)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("file") || kind == QLatin1String("unopenable")) {
        QFile file(path);
        // Append mode creates a missing file and leaves the content of an existing one alone.
        if (!file.open(QIODevice::Append))
            return false;
        file.close();
        return kind == QLatin1String("file") || ::chmod(native.constData(), 0) == 0;
    }
    // QFile::link takes the target first and the path of the link itself second.
    if (kind == QLatin1String("link"))
        return QFile::link(linkTarget, path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    // The mode is set after the folder exists; missing parents that mkpath() creates keep their
    // normal mode.
    if (kind == QLatin1String("read-only"))
        return QDir().mkpath(path) && ::chmod(native.constData(), 0500) == 0;
    return false;
}

} // namespace TestFiles
