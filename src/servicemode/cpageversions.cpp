/*
 * Fills a two-column, read-only table when the page is entered. Fixed texts, valve type and
 * operating hours are set first, with dashes standing in for the versions. After a forced paint, a
 * blocking call reads the versions into CVersionUtils, and a table of kinds and indices then maps
 * them onto the rows. Leaving undoes the texts and the column split.
 */
#include "cpageversions.h"

#include "app/globals.h"
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xctestdata.h"
#include "platform/iomanager.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cversionutils.h"
#include "servicemode/cxcutils.h"

#include <iterator>
#include <memory>

namespace {

// The order is binding: the first seven texts pair with VERSION_ROWS by index, and the last two
// with ROW_VALVE_TYPE and ROW_OPERATING_HOURS.
const char *const ROW_TEXTS[CPageVersions::ROW_COUNT] = {
    "Controller (SwRev)",
    "Mainboard (Software / Hardware)",
    "Powerboard (Software / Hardware)",
    "Displaycontroller (Hardware)",
    "SyTaven (Software / Hardware)",
    "CO\u2082 Module (Software)",
    "embedded PC (Software / SwRev)",
    "Valve type",
    "Operating hours",
};

// Value and unit part of the version rows 0 to 6: a kind and index of CVersionUtils, or an
// empty part where the kind is null.
struct VersionRow
{
    const char *valueKind;
    int valueIndex;
    const char *unitKind;
    int unitIndex;
};

constexpr VersionRow VERSION_ROWS[] = {
    {nullptr, 0, "sw", 1}, {"sw", 2, "hw", 2},    {"sw", 3, "hw", 3}, {nullptr, 0, "hw", 5},
    {"sw", 6, "hw", 6},    {"sw", 7, nullptr, 0}, {"sw", 8, "sw", 9},
};
// Seven rows, so the loops over them end just before ROW_VALVE_TYPE and leave the last two rows
// untouched.
constexpr int VERSION_ROW_COUNT = int(std::size(VERSION_ROWS));
constexpr int VERSION_DECIMALS = 1;

QString versionPart(const char *kind, int index)
{
    return kind ? CVersionUtils::getVersion(QString::fromLatin1(kind), index) : QString();
}

} // namespace

CPageVersions::CPageVersions(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

QString CPageVersions::operatingHoursText(quint32 seconds)
{
    // Hours are not folded into days: 3725 s gives 1:02:05 and 90000 s gives 25:00:00.
    return QString::asprintf("(h:m:s)  %d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                             int(seconds % 60));
}

QString CPageVersions::valveType()
{
    SensorInterface *sensors = CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING);
    if (!sensors)
        return QStringLiteral("n/a");
    // The record taken from the FIFO is owned here and is deleted on every return path, including
    // the one where it carries no test data.
    std::unique_ptr<SensorData> record(sensors->getSensorFifo().get());
    if (!record || !record->xcDataPruef)
        return QStringLiteral("n/a");
    return QString::number(record->xcDataPruef->valveType());
}

void CPageVersions::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("Version Information"));
    for (int row = 0; row < ROW_COUNT; ++row)
        leftLabels[row]->setPlainText(QString::fromUtf8(ROW_TEXTS[row]));
    leftRowCount = ROW_COUNT;
    for (int row = 0; row < VERSION_ROW_COUNT; ++row)
        rightLabels[row]->setPlainText(QStringLiteral("-"));
    rightLabels[ROW_VALVE_TYPE]->setPlainText(valveType());
    // Without an I/O manager the row reads 0:00:00.
    const quint32 uptime = global::ioManager ? global::ioManager->getUptime() : 0;
    rightLabels[ROW_OPERATING_HOURS]->setPlainText(operatingHoursText(uptime));
    rightRowCount = ROW_COUNT;
    for (CDoubleLabel *label : rightLabels)
        label->setFraction(VERSION_FRACTION);
    setSoftkeyLegend(LEGEND_UP | LEGEND_DOWN);

    hintLabel->setGeometry(HINT_GEOMETRY);
    hintLabel->setText(QStringLiteral("Reading version numbers ..."));
    hintLabel->show();
    // The rows must be visible before the repaint() below, which draws at once; a queued update()
    // would not be painted until the read had finished.
    showRows();
    // Reading blocks without processing events: the rows and the hint are painted first.
    if (QWidget *screen = hintLabel->parentWidget())
        screen->repaint();

    allVersionsRead = CVersionUtils::getAllVersions();
    hintLabel->setText(allVersionsRead
                           ? QStringLiteral("Got all version numbers.")
                           : QStringLiteral("Error: could not read in all version numbers"));
    // Runs after a failed read too, so the dashes are replaced in either case.
    fillVersionRows();
}

void CPageVersions::fillVersionRows()
{
    for (int row = 0; row < VERSION_ROW_COUNT; ++row) {
        const VersionRow &r = VERSION_ROWS[row];
        // Row 1, for example, shows "sw" 2 as its value and "hw" 2 as its unit part, while row 5
        // has an empty unit part.
        rightLabels[row]->setTextValue(versionPart(r.valueKind, r.valueIndex),
                                       versionPart(r.unitKind, r.unitIndex), VERSION_DECIMALS);
    }
}

bool CPageVersions::enterEditMode()
{
    return false;
}

void CPageVersions::leaveEditMode()
{
    // Covers all right labels, as enterAction() changed the fraction on each of them, not just on
    // the rows it filled.
    for (CDoubleLabel *label : rightLabels) {
        label->setPlainText(QString());
        label->setFraction(CStandardView::ROW_FRACTION);
    }
    CStandardPage::leaveEditMode();
}
