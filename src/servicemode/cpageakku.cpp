/*
 * Shows the battery record as rows of a name and a value. Entering the page and the timer take the
 * same path: fillBatteryRows fetches a fresh record and rewrites the labels and the row counts,
 * then showRows is called to bring them up. A battery that appears or vanishes therefore changes
 * the page at the next refresh.
 */
#include "cpageakku.h"

#include "app/globals.h"
#include "platform/iomanager.h"
#include "platform/kavixbatteryinfo.h"
#include "servicemode/cdoublelabel.h"

#include <cstring>

namespace {

// Text n names the value that fillBatteryRows puts into rightLabels[n], so both must be changed
// together.
const char *const ROW_TEXTS[CPageAkku::ROW_COUNT] = {
    "Serial Number",
    "Manufacturing Date",
    "Firmware Version",
    "Charging Cycles",
    "Design / Last full capacity",
    "Actual Capacity",
    "Voltage",
    "Current",
    "Temperature",
    "Battery status word",
};

// Integers and texts line up under the first decimal of the floats.
constexpr int INTEGER_DECIMALS = 1;
constexpr int YEAR_BASE = 1980;
constexpr float KELVIN_OFFSET = 273.15f;

} // namespace

CPageAkku::CPageAkku(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

void CPageAkku::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("Battery Info"));
    setSoftkeyLegend(LEGEND_UP | LEGEND_DOWN);
    fillBatteryRows();
    showRows();
}

void CPageAkku::timerAction()
{
    fillBatteryRows();
    showRows();
}

int CPageAkku::getUpdateInterval()
{
    return REFRESH_MS;
}

bool CPageAkku::enterEditMode()
{
    return false;
}

QString CPageAkku::manufactureDateText(int packed)
{
    // For example 22639 is 44 * 512 + 3 * 32 + 15: day 15, month 3 and year 44 + 1980, shown as
    // "2024-3-15".
    const int day = packed & 0x1F;
    const int month = (packed >> 5) & 0x0F;
    const int year = ((packed >> 9) & 0x7F) + YEAR_BASE;
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

QString CPageAkku::firmwareText(const kavix_battery_info &info)
{
    return QString::fromLatin1(info.firmwareVersion,
                               int(qstrnlen(info.firmwareVersion, FIRMWARE_TEXT_MAX)));
}

void CPageAkku::fillBatteryRows()
{
    const kavix_battery_info info
        = global::ioManager ? global::ioManager->getBatteryInfo() : kavix_battery_info();
    // Both outcomes set both row counts, since the previous refresh may have left those of the
    // other one. The first left label is shared with the message and gets its row name back when a
    // battery returns.
    if (info.present == 0) {
        leftLabels[0]->setPlainText(QStringLiteral("no battery available"));
        leftRowCount = 1;
        rightRowCount = 0;
        return;
    }

    for (int row = 0; row < ROW_COUNT; ++row)
        leftLabels[row]->setPlainText(QString::fromLatin1(ROW_TEXTS[row]));
    const QString none;
    rightLabels[0]->setIntValue(info.serialNumber, none, INTEGER_DECIMALS);
    rightLabels[1]->setTextValue(manufactureDateText(info.manufactureDate), none, INTEGER_DECIMALS);
    rightLabels[2]->setTextValue(firmwareText(info), none, INTEGER_DECIMALS);
    rightLabels[3]->setIntValue(info.cycleCount, none, INTEGER_DECIMALS);
    rightLabels[4]->setTextValue(
        QStringLiteral("%1 / %2").arg(info.designCapacity).arg(info.fullChargeCapacity),
        QStringLiteral("mAh"), INTEGER_DECIMALS);
    rightLabels[5]->setIntValue(info.relativeCharge, QStringLiteral("%"), INTEGER_DECIMALS);
    // The record's value is divided by 1000 for display in volts: 12600 shows as 12.60 V.
    rightLabels[6]->setFloatValue(float(info.voltage) / 1000.0f, QStringLiteral("V"), 2);
    rightLabels[7]->setIntValue(info.current, QStringLiteral("mA"), INTEGER_DECIMALS);
    // The record counts tenths of a kelvin, so 2982 is 298.2 K, about 25 degrees Celsius.
    rightLabels[8]->setFloatValue(float(info.temperature) / 10.0f - KELVIN_OFFSET,
                                  QStringLiteral("\u00B0C"), 1);
    // The mask keeps the low 16 bits, so the word always has four hex digits: 0x80 shows as
    // 0x0080.
    rightLabels[9]->setTextValue(QString::asprintf("0x%04x", info.statusFlags & 0xFFFFu), none,
                                 INTEGER_DECIMALS);
    leftRowCount = ROW_COUNT;
    rightRowCount = ROW_COUNT;
}
