/*
 * Edits the preset tables of one ventilation mode in a grid of fields that is built for each
 * sub-page and deleted again when the sub-page changes or the page is left. setupLabels() picks
 * the parameters and creates the fields; editLabels then holds the selectable ones in cursor
 * order, and selectedLabel and editing describe the cursor. keyPressEvent() moves that cursor,
 * passes steps to the value field being edited, or resets a column through loadDefaults(). After a
 * change of this state updateLabels() must run, since it alone turns the state into field styles.
 */
#include "cpagepresetedit.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"
#include "datapool/xmldatenpool.h"
#include "display/fontcollection.h"
#include "servicemode/cpageventilationmodes.h"
#include "servicemode/cpreseteditlabel.h"

namespace {

using Set = EinstellParameterSet;

// Left edges of the infant, child and adult columns.
constexpr int COLUMN_X[CPagePresetEdit::COLUMN_COUNT] = {249, 405, 561};

// Indexed by column like COLUMN_X. The column number is also cast to PATIENT_TYPE, so the order
// here must match that enum.
const char *const PATIENT_GROUP_KEYS[CPagePresetEdit::COLUMN_COUNT] = {"infant", "child", "adult"};
const QString PATIENT_GROUP_PATH = QStringLiteral(
    "/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/PATIENT/ValueTable/");
const QString ALARM_MENU_PATH = QStringLiteral("/MainApplication/MenuSection/Alarmgrenzen/");

struct AlarmLimitRow
{
    int id;
    const char *menuName;
};

// The alarm limits of the second sub-page and the menu lines that name them.
const AlarmLimitRow ALARM_LIMIT_ROWS[] = {
    {Set::MV_HIGH, "MVUp"},     {Set::MV_LOW, "MVDown"},      {Set::FSP_HIGH, "fSpontan"},
    {Set::APNOE_TIME, "Apnoe"}, {Set::ETCO2_HIGH, "etCO2UP"}, {Set::ETCO2_LOW, "etCO2Down"},
};

// Null means that the parameter is not in the table. isShown() uses this as the filter of the
// alarm sub-page, so rowName() finds a menu name for each row there.
const char *alarmMenuName(int id)
{
    for (const AlarmLimitRow &row : ALARM_LIMIT_ROWS) {
        if (row.id == id)
            return row.menuName;
    }
    return nullptr;
}

QFont labelFont()
{
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(CPagePresetEdit::PIXEL_SIZE);
    return font;
}

} // namespace

CPagePresetEdit::CPagePresetEdit(QWidget *parent, int id, CStandardView *view, int vMode,
                                 bool hasAlarmLimits)
    : CStandardPage(parent, id, view)
    , vMode(vMode)
    , hasAlarmLimits(hasAlarmLimits)
{
}

CPagePresetEdit::~CPagePresetEdit()
{
    // The fields are children of the screen and not of this page, so deleting the page would not
    // remove them. After leaveAction() the lists are empty and this does nothing.
    deleteLabels();
}

bool CPagePresetEdit::isShown(const IntegerEinstellParameter *ep, PEditPage page) const
{
    if (page == ALARM_LIMITS)
        return alarmMenuName(ep->id()) != nullptr;
    // A setting needs both an XML name and to be adjustable in this mode. The alarm sub-page above
    // does not look at the mode.
    return XmlDatenPool::parameterXmlName(ep->id()) && ep->isAdjustable(vMode);
}

QString CPagePresetEdit::rowName(const IntegerEinstellParameter *ep, PEditPage page) const
{
    if (page == VENTILATION_SETTINGS)
        return ep->label();
    const QString path = ALARM_MENU_PATH + QLatin1String(alarmMenuName(ep->id()));
    QString alarmName;
    if (VASSERT(global::repository)) {
        // clang-format off
        VASSERT(global::repository->getAttribute( path, "LABEL", &alarmName));
        // clang-format on
    }
    // Stays empty when there is no repository to read the label from.
    return alarmName;
}

CDoubleLabel *CPagePresetEdit::addLabel(CDoubleLabel *label, int x, int top, int width)
{
    label->setFont(labelFont());
    label->setGeometry(x, top, width, ROW_HEIGHT);
    label->setStyle(CLabel::STYLE_NORMAL);
    // A child widget created after its parent became visible stays hidden until show(); raise()
    // puts it above its siblings on the screen.
    label->show();
    label->raise();
    return label;
}

// Appends to the label lists without emptying them, so deleteLabels() must have run since the last
// call. With n parameters a column takes n + 1 entries of editLabels: for n = 6 the columns start
// at 0, 7 and 14, their reset fields are at 6, 13 and 20, and BACK is at 21.
void CPagePresetEdit::setupLabels(PEditPage page)
{
    // The fields belong to the shell's screen, like the shared view's labels.
    QWidget *screen = parentWidget();
    shownParameters.clear();
    std::vector<IntegerEinstellParameter *> parameters;
    if (DatenPool *dp = global::datenpool; VASSERT(dp) && VASSERT(dp->getEPSet())) {
        for (IntegerEinstellParameter *ep : dp->getEPSet()->getEinstellParameter()) {
            if (ep && isShown(ep, page))
                parameters.push_back(ep);
        }
    }

    int resetTop = FIRST_ROW_TOP;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        const auto patient = IntegerEinstellParameter::PATIENT_TYPE(column);
        // The columns are 156 pixels apart and a field is 155 wide, which leaves one pixel between
        // neighbours.
        const int x = COLUMN_X[column];

        const QString text = global::repository ? global::repository->getLabel(
                                 PATIENT_GROUP_PATH + QLatin1String(PATIENT_GROUP_KEYS[column]))
                                                : QString();
        VASSERT(!text.isEmpty());
        CDoubleLabel *header
            = addLabel(new CDoubleLabel(screen, LABEL_FRACTION), x, HEADER_TOP, FIELD_WIDTH);
        header->setPlainText(text);
        staticLabels.push_back(header);

        int top = FIRST_ROW_TOP;
        for (IntegerEinstellParameter *ep : parameters) {
            // Names and shownParameters are filled in the first column only, so each parameter is
            // listed once although it gets a value field in every column.
            if (column == 0) {
                shownParameters.push_back(ep);
                CDoubleLabel *name
                    = addLabel(new CDoubleLabel(screen, LABEL_FRACTION), NAME_X, top, NAME_WIDTH);
                name->setPlainText(rowName(ep, page));
                staticLabels.push_back(name);
            }
            auto *value = new CPresetEditLabel(screen, ep->id(), patient, vMode);
            value->setFraction(VALUE_FRACTION);
            editLabels.push_back(addLabel(value, x, top, FIELD_WIDTH));
            top += ROW_PITCH;
        }

        CDoubleLabel *reset
            = addLabel(new CDoubleLabel(screen, LABEL_FRACTION), x, top, FIELD_WIDTH);
        reset->setPlainText(page == VENTILATION_SETTINGS ? QStringLiteral("reset vent. settings")
                                                         : QStringLiteral("reset alarm limits"));
        resetLabels[column] = reset;
        editLabels.push_back(reset);
        // Each column has the same number of rows, so the last one gives the line for BACK too.
        // Six parameters put the reset fields at 78 + 6 * 23 = 216 and BACK at 239.
        resetTop = top;
    }

    backLabel = addLabel(new CDoubleLabel(screen, LABEL_FRACTION), COLUMN_X[COLUMN_COUNT - 1],
                         resetTop + ROW_PITCH, FIELD_WIDTH);
    backLabel->setPlainText(QStringLiteral("BACK"));
    editLabels.push_back(backLabel);

    if (hasAlarmLimits) {
        softkeyLabels[0]->setText(page == VENTILATION_SETTINGS
                                      ? QStringLiteral("Edit\nalarm\nlimits")
                                      : QStringLiteral("Edit\nventilation\nsettings"));
        // A switch while a field was being changed ends the change: SK3 is active again.
        softkeyLabels[0]->setStyle(CLabel::STYLE_SELECTED);
    }
    editPage = page;
    editing = false;
    // BACK was added last, so the last index selects it.
    selectedLabel = int(editLabels.size()) - 1;
    updateLabels(-1);
}

void CPagePresetEdit::deleteLabels()
{
    for (CDoubleLabel *label : staticLabels)
        delete label;
    for (CDoubleLabel *label : editLabels)
        delete label;
    staticLabels.clear();
    editLabels.clear();
    // The pointers are reset with the lists, so a second call deletes nothing twice and no key is
    // compared with a deleted field.
    std::fill(std::begin(resetLabels), std::end(resetLabels), nullptr);
    backLabel = nullptr;
}

void CPagePresetEdit::updateLabels(int index) const
{
    for (int i = 0; i < int(editLabels.size()); ++i) {
        if (index != -1 && i != index)
            continue;
        CDoubleLabel *label = editLabels[i];
        int style = CLabel::STYLE_NORMAL;
        if (i == selectedLabel)
            style = editing ? CLabel::STYLE_PASSED : CLabel::STYLE_SELECTED;
        label->setStyle(style);
        // After the style: a ramp picture follows the field's colours.
        if (auto *value = dynamic_cast<CPresetEditLabel *>(label))
            value->draw();
    }
}

// Covers the parameters of the current sub-page only. One without a default for this mode and
// patient group keeps its preset.
void CPagePresetEdit::loadDefaults(IntegerEinstellParameter::PATIENT_TYPE patient) const
{
    for (IntegerEinstellParameter *ep : shownParameters) {
        int value = 0;
        if (VASSERT(ep->getDefaultTableValue(vMode, patient, &value)))
            ep->setPresetTableValue(vMode, patient, value);
    }
    updateLabels(-1);
}

void CPagePresetEdit::enterAction()
{
    CStandardPage::enterAction();
    setupLabels(VENTILATION_SETTINGS);
    headerLabels[0]->setText(getModeName(vMode) + QStringLiteral(" Presets"));
    setSoftkeyLegend(LEGEND_USUAL);
    if (hasAlarmLimits)
        softkeyLabels[0]->setStyle(CLabel::STYLE_SELECTED);
    // The oxygen flow steps as in this mode.
    if (global::datenpool)
        global::datenpool->setPraeoxyStepFunction(vMode);
}

void CPagePresetEdit::leaveAction()
{
    deleteLabels();
    // With -1 keyPressEvent() rejects keys until setupLabels() has built fields again.
    selectedLabel = -1;
    softkeyLabels[0]->setStyle(CLabel::STYLE_NORMAL);
    softkeyLabels[0]->setText(QString());
    CStandardPage::leaveAction();
}

int CPagePresetEdit::keyPressEvent(int key)
{
    if (!VASSERT(selectedLabel >= 0) || !VASSERT(selectedLabel < (int)editLabels.size()))
        return pageId;

    if (hasAlarmLimits && key == Qt::Key_F11) {
        // The old fields go first because setupLabels() appends. It also ends editing and puts the
        // cursor on BACK, so the rest of this method runs on the new state.
        deleteLabels();
        setupLabels(editPage == VENTILATION_SETTINGS ? ALARM_LIMITS : VENTILATION_SETTINGS);
    }

    // Read after a possible switch, as the sub-pages can differ in their number of fields.
    const int count = int(editLabels.size());
    if (editing) {
        auto *slp = dynamic_cast<CPresetEditLabel *>(editLabels[selectedLabel]);
        if (!VASSERT(slp))
            return pageId;
        // Enter only ends the change; no key here brings the former value back.
        if (isEnterKey(key)) {
            editing = false;
            updateLabels(-1);
            if (hasAlarmLimits)
                softkeyLabels[0]->setStyle(CLabel::STYLE_SELECTED);
        } else if (key == Qt::Key_Up) {
            // The encoder sends Up when turned down.
            slp->upDown(false);
        } else if (key == Qt::Key_Down) {
            slp->upDown(true);
        }
        return pageId;
    }

    if (isEnterKey(key)) {
        CDoubleLabel *selected = editLabels[selectedLabel];
        if (selected == backLabel)
            return VENTILATION_MODES_PAGE;
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            if (selected == resetLabels[column]) {
                loadDefaults(IntegerEinstellParameter::PATIENT_TYPE(column));
                return pageId;
            }
        }
        // BACK and the reset fields have returned above, so the field edited from here on is a
        // value field, as the cast in the editing branch requires.
        editing = true;
        softkeyLabels[0]->setStyle(CLabel::STYLE_NORMAL);
        updateLabels(selectedLabel);
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int previous = selectedLabel;
        // Adding count - 1 steps back without a negative operand, whose remainder would be
        // negative. With 22 fields, Up from 0 gives 21 % 22 = 21, and Down from 21 gives 22 % 22 =
        // 0.
        selectedLabel = (selectedLabel + (key == Qt::Key_Up ? count - 1 : 1)) % count;
        // Called after selectedLabel has moved, so the field that was left gets the normal style.
        updateLabels(previous);
        updateLabels(selectedLabel);
    }
    return pageId;
}
