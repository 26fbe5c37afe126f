#pragma once

#include <QFile>
#include <QString>

// Opening files in folders that others may write to (a shared data directory, a USB stick):
// no link is followed, nothing blocks, and what the program creates is owner-only. A file is
// opened on its descriptor, so QFile::fileName() of it is empty.
namespace FileAccess {

// Opens the file read-only only when it is a regular file. A link is not followed and a FIFO
// or device never blocks; anything that is not a regular file fails like a missing file.
// False also for an empty path or a file that is open already.
bool openRegularFileForReading(QFile &file, const QString &path);

// Creates the file anew, owner read and write only whatever the umask, and opens it write-only
// (with extraFlags added, e.g. Unbuffered). Fails when anything of that name exists, a link
// included, so it never writes through a planted link. False also for an empty path or a file
// that is open already.
bool createOwnerOnlyFile(QFile &file, const QString &path,
                         QIODevice::OpenMode extraFlags = QIODevice::NotOpen);

// Makes an open file owner read and write only.
bool restrictToOwner(int fd);
// Makes an existing regular file owner read and write only; a link or anything else is left
// alone and gives false.
bool restrictToOwner(const QString &path);

} // namespace FileAccess
