/*
 * Presents the ventilation modes as a table built once in the constructor and redrawn from two
 * pieces of state: the cursor index and the enable flags in the global data pool. Entering the
 * page shows the labels, and edit mode places the cursor. Each key then moves it, flips a flag
 * directly in the pool, or returns a page number. The key handler's result steers the caller: the
 * page's own id means stay, -1 means BACK, and another number is the preset page to open.
 */
#include "cpageventilationmodes.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/fontcollection.h"
#include "servicemode/clabel.h"

namespace {

const QString BALLOT_BOX_WITH_CHECK = QStringLiteral("\u2611");
const QString BALLOT_BOX = QStringLiteral("\u2610");

struct ModeRow
{
    int mode;
    int presetPage;
};

// The rows in the order of the preset pages 19 to 28.
const ModeRow MODE_ROWS[CPageVentilationModes::MODE_COUNT] = {
    {Modus::IPPV, 19},       {Modus::BILEVEL, 20},        {Modus::CPAPASB, 21}, {Modus::APCV, 22},
    {Modus::PCV, 23},        {Modus::SIMV, 24},           {Modus::SIPPV, 25},   {Modus::PRVC, 26},
    {Modus::INHALATION, 27}, {Modus::PREOXYGENATION, 28},
};

// A missing pool or an out-of-range mode counts as disabled, so its box is drawn empty and its
// presets can't be opened.
bool modeIsEnabled(int mode)
{
    return global::datenpool && mode >= 0 && mode < Modus::COUNT
        && global::datenpool->modeEnabled[mode];
}

} // namespace

QString getModeName(int mode)
{
    // The constructor reads the names just once, so a page built before the data pool exists keeps
    // empty names.
    if (!global::datenpool)
        return QString();
    IntegerEinstellParameter *parameter
        = global::datenpool->getEPByID(EinstellParameterSet::B_MODE);
    return parameter ? parameter->getDisplayTextForValue(mode) : QString();
}

CPageVentilationModes::CPageVentilationModes(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
    for (const ModeRow &row : MODE_ROWS)
        modeEntries.push_back({getModeName(row.mode), row.mode, row.presetPage});

    // The push order fixes the index scheme used by refresh() and keyPressEvent(): row 3 sits at y
    // = 55 + 33 * 3 = 154 and owns fields 6 and 7. BACK must be pushed last to land on index 20,
    // BACK_FIELD.
    for (int r = 0; r < MODE_COUNT; ++r) {
        const int y = FIRST_ROW_Y + ROW_PITCH * r;
        nameLabels.push_back(makeLabel(NAME_X, y, modeEntries[r].name));
        editLabels.push_back(makeLabel(ON_OFF_X, y, QString()));
        editLabels.push_back(makeLabel(EDIT_X, y, QStringLiteral("edit presets")));
    }
    backLabel = makeLabel(EDIT_X, FIRST_ROW_Y + ROW_PITCH * MODE_COUNT, QStringLiteral("BACK"));
    editLabels.push_back(backLabel);

    leaveAction();
}

CLabel *CPageVentilationModes::makeLabel(int x, int y, const QString &text)
{
    // The labels belong to the shell's screen, not to the page widget, which is hidden
    // whenever the page leaves edit mode.
    auto *label = new CLabel(parentWidget());
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(PIXEL_SIZE);
    label->setFont(font);
    label->setIndent(INDENT);
    label->setGeometry(x, y, FIELD_WIDTH, FIELD_HEIGHT);
    label->setText(text);
    label->setStyle(CLabel::STYLE_NORMAL);
    label->hide();
    return label;
}

void CPageVentilationModes::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("Ventilation Modes"));
    leftRowCount = 0;
    rightRowCount = 0;
    showRows();
    setSoftkeyLegend(LEGEND_USUAL);
    // Hiding the page widget doesn't affect these labels, so they are shown here and hidden again
    // in leaveAction(); raise() puts them above their sibling widgets.
    for (CLabel *label : nameLabels) {
        label->setStyle(CLabel::STYLE_NORMAL);
        label->show();
        label->raise();
    }
    for (CLabel *label : editLabels) {
        label->show();
        label->raise();
    }
    refresh();
}

void CPageVentilationModes::leaveAction()
{
    for (CLabel *label : nameLabels)
        label->hide();
    for (CLabel *label : editLabels)
        label->hide();
    CStandardPage::leaveAction();
}

bool CPageVentilationModes::enterEditMode()
{
    const bool result = CStandardPage::enterEditMode();
    // With no earlier selection the cursor starts on BACK, so an immediate Enter changes no mode.
    if (selectedLabel == -1)
        selectedLabel = BACK_FIELD;
    refresh();
    // The hint line sits under the rows here.
    hintLabel->move(85, 380);
    hintLabel->resize(630, 30);
    hintLabel->setIndent(5);
    return result;
}

void CPageVentilationModes::leaveEditMode()
{
    CStandardPage::leaveEditMode();
    // No field has index -1, so the following refresh() removes the highlight.
    selectedLabel = -1;
    refresh();
}

void CPageVentilationModes::refresh()
{
    for (int i = 0; i < int(editLabels.size()); ++i)
        editLabels[i]->setStyle(i == selectedLabel ? CLabel::STYLE_SELECTED : CLabel::STYLE_NORMAL);
    for (int r = 0; r < MODE_COUNT; ++r) {
        editLabels[2 * r]->setText(modeIsEnabled(modeEntries[r].mode) ? BALLOT_BOX_WITH_CHECK
                                                                      : BALLOT_BOX);
    }
}

int CPageVentilationModes::keyPressEvent(int key)
{
    hintLabel->hide();
    // The index is checked before any use; on failure the page stays open and nothing changes.
    if (!VASSERT(selectedLabel >= 0) || !VASSERT(selectedLabel < (int)editLabels.size()))
        return pageId;

    const int count = int(editLabels.size());
    if (isEnterKey(key)) {
        // BACK has to be handled before the division below, since 20 / 2 = 10 is past the last
        // entry, 9.
        if (selectedLabel == BACK_FIELD)
            return -1;
        // Even fields toggle and odd ones open presets: field 13 gives entry 6 and remainder 1,
        // hence SIPPV and page 25.
        const VentModeEntry &entry = modeEntries[selectedLabel / 2];
        if (selectedLabel % 2 == 0) {
            if (global::datenpool) {
                bool &enabled = global::datenpool->modeEnabled[entry.mode];
                enabled = !enabled;
            }
            refresh();
        } else if (modeIsEnabled(entry.mode)) {
            return entry.presetPage;
        }
    } else if (key == Qt::Key_Up) {
        // Adding count keeps the remainder from going negative: from field 0, (0 + 21 - 1) % 21 =
        // 20, so Up wraps to BACK.
        selectedLabel = (selectedLabel + count - 1) % count;
        refresh();
    } else if (key == Qt::Key_Down) {
        selectedLabel = (selectedLabel + 1) % count;
        refresh();
    }
    return pageId;
}
