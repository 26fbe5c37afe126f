/*
 * Builds a list of settings rows and changes them through the data pool. enterAction adds the rows
 * in the order the ROW_ constants expect, and rowBits records which row stands for which bit.
 * navigate flips bit rows at once, while language, VtKg and the password first switch to
 * editValue, where selectedLanguage, vtKg or entry holds the pending value until Enter. A correct
 * password sets alarmOptionsUnlocked and rebuilds the rows through enterAction.
 */
#include "cpagesettings.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "servicemode/accesssettings.h"
#include "servicemode/cdoublelabel.h"

#include <algorithm>

namespace {

const QString LANGUAGE_MENU = QStringLiteral("/MainApplication/MenuSection/Sprache/");
const QRect HINT_GEOMETRY {85, 400, 300, 30};

IntegerEinstellParameter *parameter(int id)
{
    return global::datenpool ? global::datenpool->getEPByID(id) : nullptr;
}

// Without the parameter all bits read as clear, so the rows show "no" and "IPPV".
int opModeSettings()
{
    const IntegerEinstellParameter *p = parameter(EinstellParameterSet::OPMODESETTINGS);
    return p ? p->value() : 0;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

QString emergencyMode(bool biLevel)
{
    return biLevel ? QStringLiteral("BiLevel") : QStringLiteral("IPPV");
}

int languageCount()
{
    return global::datenpool ? int(global::datenpool->getLanguageList().size()) : 0;
}

} // namespace

CPageSettings::CPageSettings(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
    , entry(PasswordEntry::CHARACTER_SET, PasswordEntry::TEMPLATE)
{
    if (const IntegerEinstellParameter *p = parameter(EinstellParameterSet::VtKg))
        vtKg = p->value();
}

// Without a repository the label part stays empty, and only the code in brackets is shown.
QString CPageSettings::languageLabel(const QString &code)
{
    QString label;
    if (global::repository)
        global::repository->getAttribute(LANGUAGE_MENU + code, QStringLiteral("LABEL"), &label);
    return label + QStringLiteral(" (") + code + QLatin1Char(')');
}

void CPageSettings::setOpModeSettings(int value)
{
    if (IntegerEinstellParameter *p = parameter(EinstellParameterSet::OPMODESETTINGS))
        p->setValue(value);
}

// The exclusive or leaves the other bits alone: 20 (16 + 4) with bit 16 gives 4, so the result is
// false. The value is read back after the write, so the row shows what the parameter holds, and a
// missing parameter gives false.
bool CPageSettings::toggleOpModeSetting(int bit)
{
    setOpModeSettings(opModeSettings() ^ bit);
    return (opModeSettings() & bit) != 0;
}

QString CPageSettings::selectedCode() const
{
    // languageCount is 0 without a data pool, so this check also guards the pointer used below.
    if (selectedLanguage < 0 || selectedLanguage >= languageCount())
        return QString();
    return global::datenpool->getLanguageList()[size_t(selectedLanguage)];
}

void CPageSettings::addRow(const QString &left, const QString &right)
{
    leftLabels[leftRowCount++]->setPlainText(left);
    rightLabels[rightRowCount++]->setPlainText(right);
}

void CPageSettings::addBitRow(const char *left, int bit)
{
    // Must come before addRow, which advances rightRowCount; afterwards the bit would be filed
    // under the next row.
    rowBits[rightRowCount] = bit;
    addRow(QString::fromLatin1(left), yesNo(opModeSettings() & bit));
}

void CPageSettings::enterAction()
{
    CStandardPage::enterAction();

    selectedLanguage = 0;
    if (global::datenpool) {
        const auto &languages = global::datenpool->getLanguageList();
        const QString active = global::datenpool->getActiveLanguage();
        auto found = std::find(languages.begin(), languages.end(), active);
        if (found != languages.end())
            selectedLanguage = int(found - languages.begin());
        else
            VLOG_ERROR("active language not found");
    }
    if (const IntegerEinstellParameter *p = parameter(EinstellParameterSet::VtKg))
        vtKg = p->value();

    headerLabels[0]->setText(QStringLiteral("User Settings"));
    leftRowCount = 0;
    rightRowCount = 0;
    rowBits.clear();
    addRow(QStringLiteral("Language"), languageLabel(selectedCode()));
    addRow(QStringLiteral("Emergency mode"),
           emergencyMode(opModeSettings() & BIT_EMERGENCY_BILEVEL));
    addRow(QStringLiteral("Vt/kg body weight"), QString::number(vtKg));
    addBitRow("Allow patient height entry", BIT_PATIENT_HEIGHT);
    addBitRow("Allow gas type selection", BIT_GAS_TYPE);
    addRow(QStringLiteral("Unlock alarm options"),
           alarmOptionsUnlocked ? QStringLiteral("unlocked") : entry.text());
    // These two take rows 6 and 7, after the fixed rows, so unlocking moves only BACK, from right
    // row 6 to 8.
    if (alarmOptionsUnlocked) {
        addBitRow("Allow 0% audio volume", BIT_AUDIO_VOLUME_ZERO);
        addBitRow("Allow alarm led off", BIT_ALARM_LED_OFF);
    }
    rightLabels[rightRowCount++]->setPlainText(QStringLiteral("BACK"));

    setSoftkeyLegend(LEGEND_USUAL);
    // A message the hint label shows stays.
    if (hintLabel->isHidden()) {
        hintLabel->setGeometry(HINT_GEOMETRY);
        hintLabel->setText(QString());
        hintLabel->show();
    }
    showRows();
}

int CPageSettings::keyPressEvent(int key)
{
    // Keys within the guard time after an action are dropped, never taken as value steps.
    if (keyEventKillTimer.isActive())
        return pageId;
    return keyEventsEnabled ? navigate(key) : editValue(key);
}

int CPageSettings::navigate(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
        return pageId;
    }
    if (!isEnterKey(key))
        return pageId;
    if (isBackSelected())
        return -1;

    // These rows only enter editing here; the value is written when Enter arrives in editLanguage
    // or editVtKg.
    if (cursorRow == ROW_LANGUAGE || cursorRow == ROW_VT_KG) {
        setItemHighlight(cursorRow, CLabel::STYLE_PASSED);
        startKeyRepeat(false);
    } else if (cursorRow == ROW_EMERGENCY_MODE) {
        rightLabels[cursorRow]->setPlainText(
            emergencyMode(toggleOpModeSetting(BIT_EMERGENCY_BILEVEL)));
    } else if (auto bit = rowBits.find(cursorRow); bit != rowBits.end()) {
        // The map gives row 3 bit 8 and row 4 bit 4 and, once the options are unlocked, row 6 bit
        // 32 and row 7 bit 64.
        rightLabels[cursorRow]->setPlainText(yesNo(toggleOpModeSetting(bit->second)));
    } else if (cursorRow == ROW_ALARM_OPTIONS) {
        startKeyRepeat(false);
        hintLabel->setText(QStringLiteral("Enter password"));
        entry.reset();
        rightLabels[cursorRow]->setPlainText(entry.text());
    }
    return pageId;
}

int CPageSettings::editValue(int key)
{
    // cursorRow stays on the edited row, as Up and Down change the value here instead of the
    // selection.
    switch (cursorRow) {
    case ROW_LANGUAGE:
        editLanguage(key);
        break;
    case ROW_VT_KG:
        editVtKg(key);
        break;
    case ROW_ALARM_OPTIONS:
        editAlarmOptionsPassword(key);
        break;
    default:
        break;
    }
    return pageId;
}

// Stops at both ends of the list instead of wrapping: with three languages the index stays within
// 0 to 2. Up and Down change only the shown text; the active language is set on Enter, and only
// when a code is selected.
void CPageSettings::editLanguage(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (key == Qt::Key_Up && selectedLanguage > 0)
            --selectedLanguage;
        else if (key == Qt::Key_Down && selectedLanguage < languageCount() - 1)
            ++selectedLanguage;
        rightLabels[cursorRow]->setPlainText(languageLabel(selectedCode()));
    } else if (isEnterKey(key)) {
        if (global::datenpool && !selectedCode().isEmpty())
            global::datenpool->setActiveLanguage(selectedCode());
        setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
        startKeyRepeat(true);
    }
}

void CPageSettings::editVtKg(int key)
{
    IntegerEinstellParameter *p = parameter(EinstellParameterSet::VtKg);
    if (!p)
        return;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Key_Up lowers the value and Key_Down raises it. The parameter supplies the steps, but
        // only the page's copy changes until Enter.
        vtKg = key == Qt::Key_Up ? p->getStepDownValue(vtKg, false, nullptr)
                                 : p->getStepUpValue(vtKg, false, nullptr);
        rightLabels[cursorRow]->setPlainText(QString::number(vtKg));
    } else if (isEnterKey(key)) {
        p->setValue(vtKg);
        setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
        startKeyRepeat(true);
    }
}

void CPageSettings::editAlarmOptionsPassword(int key)
{
    if (key == Qt::Key_Up) {
        entry.previous();
    } else if (key == Qt::Key_Down) {
        entry.next();
    } else if (isEnterKey(key)) {
        if (entry.accept()) {
            // The result has to be compared before clear resets the entry, and clear has to run
            // before enterAction, which draws entry.text() while the options are locked.
            const bool accepted = entry.result() == AccessSettings::alarmOptionsPassword();
            entry.clear();
            // Set but never taken back: a wrong password entered later leaves the options open.
            if (accepted)
                alarmOptionsUnlocked = true;
            // The prompt goes once the options are open.
            hintLabel->setText(accepted ? QString() : QStringLiteral("Wrong password"));
            enterAction();
            startKeyRepeat(true);
            // Falling through would write entry.text() over the right label of the cursor's row,
            // although enterAction has just filled the rows.
            return;
        }
    } else {
        return;
    }
    rightLabels[cursorRow]->setPlainText(entry.text());
}
