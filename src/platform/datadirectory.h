#pragma once

#include <QString>
#include <QStringList>

// The private per-user data directory and the USB-stick directory (mode 0700).
// CORVANA_DATA_DIR and CORVANA_USB_DIR override both; an existing folder they name keeps its
// permissions (only a folder the program creates is made owner-only). A folder they name may
// be a link: it is resolved once, and the path given is its target's. Each path is empty when
// its folder cannot be used (a link or another kind of file in the place of a folder the
// program makes, a link leading nowhere, or it cannot be created): nothing is then read or
// written there.
namespace DataDirectory {
QString dataPath();
QString usbPath();
// Private scratch space inside the data directory.
QString tempPath();
// Creates the directory (and its parents) owner-only. An existing directory is restricted
// too unless restrictExisting is false (a folder the operator named may be shared). A link or
// another kind of file in the directory's place is refused and left as it is.
bool ensurePrivateDirectory(const QString &path, bool restrictExisting = true);

// A folder of the data directory that the program cannot use, and why; both empty when every
// one can be used.
struct Problem
{
    QString folder;
    QString reason;

    bool isEmpty() const { return reason.isEmpty(); }
    // What a user is told: the folder, the reason, and that the program ends since nothing of
    // the run would be kept.
    QString message() const;
};

// Checks the data directory (made as dataPath() makes it when missing) and the folders the
// program keeps in it: "tmp", "usb" unless CORVANA_USB_DIR names the stick, and insideFolders.
// The data directory must be a folder the program can write into, and so must each of the
// others that exists (a missing one is made when needed); a link in the place of one is
// refused. Logs nothing; the first problem found is returned.
Problem findProblem(const QStringList &insideFolders = QStringList());
} // namespace DataDirectory
