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
// Puts something of this kind where the program expects a file or a folder of its own: "file"
// (empty), "unopenable" (the file there, or a new empty one, with no rights for anybody),
// "link" (to linkTarget, which need not exist), "fifo", "folder" or "read-only" (a folder with
// mode 0500). Apart from "unopenable", nothing may be at path yet. False when it could not be
// made, or for an unknown kind.
bool putInPlace(const QString &path, const QString &kind, const QString &linkTarget = QString());
} // namespace TestFiles
