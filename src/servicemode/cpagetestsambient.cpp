/*
 * Shows four sensor values driven by one table, ROWS: entry i gives the label, channel, unit and
 * decimals of row i. enterAction lays the rows out with 0.0, and timerAction replaces those with
 * fresh channel values. The cursor stays on BACK, so a key either works the valve or, with Enter,
 * leaves the page.
 */
#include "cpagetestsambient.h"

#include "servicemode/cdoublelabel.h"

namespace {

// channel is an index into the array readChannels fills, so it must be below
// CXCUtils::SENSOR_CHANNELS.
struct ValueRow
{
    const char *name;
    int channel;
    const char *unit;
    int decimals;
};

const ValueRow ROWS[CPageTestsAmbient::VALUE_ROWS] = {
    {"Device Temperature", CXCUtils::CH_DEVICE_TEMPERATURE, "\u00B0C", 1},
    {"Internal Gas Temperature", CXCUtils::CH_GAS_TEMPERATURE, "\u00B0C", 1},
    {"O2 Concentration", CXCUtils::CH_O2_CONCENTRATION, "%", 1},
    {"Gas Molar Mass", CXCUtils::CH_MOLAR_MASS, "g/mol", 2},
};

} // namespace

CPageTestsAmbient::CPageTestsAmbient(QWidget *parent, int id, CStandardView *view)
    : CSensorTestPage(parent, id, view)
{
}

void CPageTestsAmbient::enterAction()
{
    CSensorTestPage::enterAction();
    showTitle(QStringLiteral("Temperature and Gas Props"));
    leftRowCount = VALUE_ROWS;
    rightRowCount = VALUE_ROWS + 1;
    // BACK is included, so five right labels get the wide fraction; leaveAction sets the same ones
    // back.
    for (int i = 0; i < rightRowCount; ++i)
        rightLabels[i]->setFraction(VALUE_FRACTION);
    for (int i = 0; i < VALUE_ROWS; ++i) {
        leftLabels[i]->setPlainText(QString::fromUtf8(ROWS[i].name));
        rightLabels[i]->setFloatValue(0.0f, QString::fromUtf8(ROWS[i].unit), ROWS[i].decimals);
    }
    rightLabels[BACK_ROW]->setTextValue(QString(), QStringLiteral("BACK"), 0);
    // No key moves the cursor: it stands on BACK, which Enter takes from every row.
    cursorRow = BACK_ROW;
    setItemHighlight(BACK_ROW, CLabel::STYLE_SELECTED);
    setSoftkeyLegend(LEGEND_VALVE_PAGE);
    showRows();
}

void CPageTestsAmbient::timerAction()
{
    float channels[CXCUtils::SENSOR_CHANNELS];
    readChannels(channels);
    for (int i = 0; i < VALUE_ROWS; ++i) {
        rightLabels[i]->setFloatValue(channels[ROWS[i].channel], QString::fromUtf8(ROWS[i].unit),
                                      ROWS[i].decimals);
    }
    showValveCurrents(true);
}

int CPageTestsAmbient::keyPressEvent(int key)
{
    if (!keyEventsEnabled)
        return pageId;
    // The valve control is asked first, so a key it uses never reaches the Enter test.
    if (handleValveKey(key))
        return pageId;
    if (isEnterKey(key))
        return BACK_PAGE;
    return pageId;
}

void CPageTestsAmbient::leaveAction()
{
    // rightRowCount must still be the 5 from enterAction here, or a label would keep the wide
    // fraction.
    for (int i = 0; i < rightRowCount; ++i)
        rightLabels[i]->setFraction(CStandardView::ROW_FRACTION);
    CSensorTestPage::leaveAction();
}
