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
} // namespace TestFiles
