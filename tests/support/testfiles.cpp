#include "testfiles.h"

#include "platform/datadirectory.h"

#include <QFile>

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

} // namespace TestFiles
