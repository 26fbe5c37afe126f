#pragma once

#include <QString>

// The versions of the device's modules: two device files of the display controller and the
// mainboard, two version answers of the XC controller, the flow-sensor and CO2-module values
// of its test data, the overall product version and the build revision. The texts live for
// the whole program; each is "-" until a source has given it.
class CVersionUtils
{
public:
    static constexpr const char *DISPLAY_DEVICE = "/dev/kavix/i2cport";
    static constexpr const char *MAINBOARD_DEVICE = "/dev/kavix/i2cmbport";
    static constexpr int CMD_VERSION = 0x47;
    static constexpr int CMD_VERSION_DETAILS = 0x4C;
    // Answer bytes taken from each version answer.
    static constexpr int VERSION_ANSWER_BYTES = 10;

    // Reads every source; true when each of them answered. A source that fails keeps its
    // previous text.
    static bool getAllVersions();
    // The text of a kind ("sw" or "hw") and index; "-" for any pair without a source.
    static QString getVersion(const QString &kind, int index);
    // Whether the last getAllVersions read everything.
    static bool allVersionsRead() { return lastReadComplete; }
    // Every text back to "-", as at program start.
    static void clearVersions();

private:
    static bool lastReadComplete;
};
