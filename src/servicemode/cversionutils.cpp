/*
 * Collects the version texts of the modules in one static table and hands them out by kind and
 * index. getAllVersions fills the table from device files, controller answers, sensor values and
 * build data; getVersion finds the slot through SLOT_KEYS, and clearVersions puts the placeholder
 * back. The table and lastReadComplete are shared by all callers and have no lock.
 */
#include "cversionutils.h"

#include "app/buildrevision.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/overallversion.h"
#include "platform/iomanager.h"
#include "servicemode/cxcutils.h"

#include <QFile>

#include <algorithm>
#include <iterator>

bool CVersionUtils::lastReadComplete = false;

namespace {

// One text per source, in the order of the sources.
enum Slot {
    SW0, // first version answer bytes 3 and 4
    SW1, // controller's software revision
    SW2,
    HW2, // mainboard device file
    SW3,
    HW3,
    HW5, // display controller device file
    SW6, // flow-sensor extra value
    HW6, // flow-sensor status bits
    SW7, // CO2 module aux values
    HW7,
    SW4, // second version answer
    HW4,
    SW8, // overall product version
    SW9, // build revision
    SLOT_COUNT
};

struct SlotKey
{
    bool hardware;
    int index;
    Slot slot;
};

// Pairs that are not listed, such as hw 0 or hw 8, have no source, and getVersion answers them
// with "-".
constexpr SlotKey SLOT_KEYS[] = {
    {false, 0, SW0}, {false, 1, SW1}, {false, 2, SW2}, {true, 2, HW2},  {false, 3, SW3},
    {true, 3, HW3},  {true, 5, HW5},  {false, 6, SW6}, {true, 6, HW6},  {false, 7, SW7},
    {true, 7, HW7},  {false, 4, SW4}, {true, 4, HW4},  {false, 8, SW8}, {false, 9, SW9},
};
// This compares the number of entries only: a slot listed twice in place of another still
// compiles.
static_assert(std::size(SLOT_KEYS) == SLOT_COUNT, "one key per version text");

const QString UNKNOWN = QStringLiteral("-");

// A device file holds a short text; a longer first line is cut here.
constexpr qint64 MAX_LINE_BYTES = 255;

QString (&versionTexts())[SLOT_COUNT]
{
    // The list needs one UNKNOWN for each slot; a slot added without one would start as an empty
    // text instead of "-".
    static QString texts[SLOT_COUNT]
        = {UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN,
           UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN};
    return texts;
}

void set(Slot slot, const QString &text)
{
    versionTexts()[slot] = text;
}

QString number(int value)
{
    return QString::number(value);
}

// The first line of a device file, without its line end, into the slot.
bool readDeviceLine(const char *device, Slot slot, const char *failure)
{
    const QString name = QString::fromLatin1(device);
    QFile file(global::ioManager ? global::ioManager->devicePath(name) : name);
    if (!file.open(QIODevice::ReadOnly)) {
        VLOG_ERROR("%s", failure);
        return false;
    }
    // An empty file gives an empty line and still counts as read, so the slot then holds an empty
    // text and not "-".
    QByteArray line = file.readLine(MAX_LINE_BYTES + 1);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    set(slot, QString::fromLatin1(line));
    return true;
}

} // namespace

bool CVersionUtils::getAllVersions()
{
    bool complete = true;

    // The read stands to the left of &&, so a source that failed earlier does not keep this one
    // from being read.
    complete
        = readDeviceLine(DISPLAY_DEVICE, HW5, "Cannot open Display Device i2cport") && complete;
    complete = readDeviceLine(MAINBOARD_DEVICE, HW2, "Cannot open Mainboard Device i2cmbport")
        && complete;

    unsigned char answer[VERSION_ANSWER_BYTES] = {};
    // Bytes 5 and 6 form one number, high byte first: 1 and 44 give 1 * 256 + 44 = 300 for SW1.
    // The overall version below is looked up from SW1, so this answer has to be handled first; if
    // it fails, the lookup uses the older SW1 text.
    if (CXCUtils::sendCommand(CMD_VERSION, 0, answer, VERSION_ANSWER_BYTES)) {
        set(HW3, number(answer[0]));
        set(SW3, number(answer[1]));
        set(SW2, number(answer[2]));
        set(SW0, QStringLiteral("%1.%2").arg(answer[3]).arg(answer[4]));
        set(SW1, number(answer[5] * 256 + answer[6]));
    } else {
        complete = false;
    }

    set(SW9, QString::fromLatin1(BUILD_REVISION));
    set(SW8, OverallVersion::getOverallVersion(versionTexts()[SW1]).name);

    std::fill(std::begin(answer), std::end(answer), 0);
    if (CXCUtils::sendCommand(CMD_VERSION_DETAILS, 0, answer, VERSION_ANSWER_BYTES)) {
        set(SW4,
            QStringLiteral("%1.%2.%3.%4")
                .arg(answer[4])
                .arg(answer[5])
                .arg(answer[6])
                .arg(answer[7]));
        set(HW4, number(answer[8]));
    } else {
        complete = false;
    }

    float channels[CXCUtils::SENSOR_CHANNELS];
    // This needs the sensor interface in SERVICE_RUNNING. The queue is not flushed, so a record
    // that is already waiting will do.
    if (CXCUtils::getAverageSensors(1, channels, false)) {
        set(SW6, number(int(channels[CXCUtils::CH_FLOW_EXTRA])));
        set(HW6, number(int(channels[CXCUtils::CH_FLOW_STATUS])));
        set(SW7, number(int(channels[CXCUtils::CH_CO2_AUX1])));
        set(HW7, number(int(channels[CXCUtils::CH_CO2_AUX2])));
    } else {
        complete = false;
    }

    lastReadComplete = complete;
    return complete;
}

QString CVersionUtils::getVersion(const QString &kind, int index)
{
    // The comparison is case-sensitive: "HW" is neither kind and gives "-".
    const bool hardware = kind == QLatin1String("hw");
    if (!hardware && kind != QLatin1String("sw"))
        return UNKNOWN;
    for (const SlotKey &key : SLOT_KEYS) {
        if (key.hardware == hardware && key.index == index)
            return versionTexts()[key.slot];
    }
    return UNKNOWN;
}

void CVersionUtils::clearVersions()
{
    for (QString &text : versionTexts())
        text = UNKNOWN;
    lastReadComplete = false;
}
