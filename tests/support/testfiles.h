#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for tests working in the data directory.
namespace TestFiles {
// The path of a file in the data directory.
QString dataFile(const char *name);
// The whole file, empty when it cannot be read.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);
// The permission bits of the entry itself (a link is not followed); -1 when it is missing.
int modeOf(const QString &path);
} // namespace TestFiles
