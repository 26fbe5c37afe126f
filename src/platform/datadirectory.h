#pragma once

#include <QString>

// The private per-user data directory and the USB-stick directory (mode 0700).
// CORVANA_DATA_DIR and CORVANA_USB_DIR override both.
namespace DataDirectory {
QString dataPath();
QString usbPath();
// Private scratch space inside the data directory.
QString tempPath();
// Creates the directory (and its parents) and restricts it to its owner.
bool ensurePrivateDirectory(const QString &path);
} // namespace DataDirectory
