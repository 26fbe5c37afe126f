/*
 * Fills particular menus just before they appear and turns the activation of particular lines into
 * setting changes or signals. The menu_open slots run on a menu's aboutToShow and the
 * item_activated slots on its activated signal, both connected directly by the menu set. Many
 * lines are found by name, because the menus come from the repository. Several choices are written
 * as preview values, which stand beside the value in force. Mode changes, automatic alarm limits
 * and the start of the function check leave as signals connected to the menu set.
 */
#include "menuhandler.h"

#include "app/buildrevision.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/datenreduzieren.h"
#include "datapool/datenpool.h"
#include "datapool/opmodesettings.h"
#include "datapool/repositoryutilities.h"
#include "datapool/stepfunctions.h"
#include "menus/menuset.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <array>
#include <ctime>
#include <iterator>

namespace {

using Set = EinstellParameterSet;

IntegerEinstellParameter *parameter(int id)
{
    if (!VASSERT(global::datenpool))
        return nullptr;
    return global::datenpool->getEPByID(unsigned(id));
}

// Reads the value being edited, not the one in force. A missing setting also reads as 0, which
// callers can't tell from a real 0.
int pendingValue(int id)
{
    const IntegerEinstellParameter *iep = parameter(id);
    return iep ? iep->previewValue() : 0;
}

void setPending(int id, int value)
{
    if (IntegerEinstellParameter *iep = parameter(id))
        iep->setPreviewValue(value);
}

// The line of a menu; null when either is missing.
AtomCustomMenuItem *lineOf(AdvancedMenu *menu, int index)
{
    // A negative index, such as the -1 that getItemNoForBeatmungsmodus returns for an unknown
    // mode, ends here as null, and so does an index equal to the item count. A null menu is
    // accepted too, so callers can pass a lookup result straight in.
    if (!menu || index < 0 || std::size_t(index) >= menu->getItemCount())
        return nullptr;
    return menu->getItem(std::size_t(index));
}

// The CO2 unit of the etCO2 limits: text, shown value = stored value / scale, decimals, and
// one encoder step of the limits in stored units (hundredths of vol%) per shown unit step.
struct Co2UnitRow
{
    const char *unit;
    float scale;
    int precision;
    float stepFactor;
};

// Indexed by the value of CO2_UNIT, so the order of the rows must match that setting: 0 is mmHg, 1
// Vol% and 2 kPa. A stored 500 shows as 500 / 13.161143 = 38 mmHg, 500 / 100 = 5.0 Vol% or 500 /
// 98.71668 = 5.1 kPa. One shown step of 0.1 kPa is 9.871668 stored units.
constexpr Co2UnitRow CO2_UNITS[] = {
    {"mmHg", 13.161143f, 0, 13.161143f},
    {"Vol%", 100.0f, 1, 10.0f},
    {"kPa", 98.71668f, 1, 9.871668f},
};
constexpr Co2UnitRow CO2_UNIT_UNKNOWN = {"?", 1.0f, 0, 10.0f};

// Mode lines and the mode each stands for.
const std::pair<const char *, int> MODE_LINES[] = {
    {"IPPV", Modus::IPPV},
    {"BILEVEL", Modus::BILEVEL},
    {"CPAPASB", Modus::CPAPASB},
    {"PCV", Modus::PCV},
    {"SIMV", Modus::SIMV},
    {"SIPPV", Modus::SIPPV},
    {"PRVC", Modus::PRVC},
    {"APCV", Modus::APCV},
    {"PREOXYGENATION", Modus::PREOXYGENATION},
    {"INHALATION", Modus::INHALATION},
};

// Modes without a non-invasive variant.
const char *const INVASIVE_ONLY_LINES[] = {"IPPV", "SIMV", "SIPPV", "PRVC"};

// The position in this list is the value of CURVE_VIEW: view1 is 0 and view5 is 4. Opening the
// curve menu goes from value to name and activating a line goes from name to value, so a new order
// would change the meaning of the setting.
const char *const CURVE_VIEW_LINES[] = {"view1", "view2", "view3", "view4", "view5"};

constexpr int SEPARATOR_LINE = 2;

} // namespace

// Only keeps the pointer. The menu set constructs its handler in its own initializer list, before
// it has filled in any menus, so nothing may be looked up here.
MenuHandler::MenuHandler(MenuSet *menuSet)
    : menuSet(menuSet)
{
}

// Uses findMenu, which returns null for an unknown id where getMenu would take the fatal path. The
// empty result equals none of the names the slots compare with, so a bad index triggers no line's
// action.
QString MenuHandler::itemName(int menuId, int index) const
{
    const AtomCustomMenuItem *line = lineOf(menuSet->findMenu(menuId), index);
    return line ? line->getName() : QString();
}

void MenuHandler::onShowMenu(AdvancedMenu *menu, int id)
{
    if (id != MenuSet::MENU_BEATMUNGSPARAMETER || !menu)
        return;
    const IntegerEinstellParameter *mode = parameter(Set::B_MODE);
    AdvancedMenu *modus = menuSet->findMenu(MenuSet::MENU_MODUS);
    // A value equal to its preview means that no other mode is being chosen, so the plain title
    // stays.
    if (!mode || !modus || mode->value() == mode->previewValue())
        return;
    const AtomCustomMenuItem *chosen = lineOf(modus, int(modus->getActiveItem()));
    if (!chosen || modus->getActiveItem() == 0)
        return;
    // The title names the mode being chosen until the menu is hidden.
    menu->setTemporaryTitle(menu->getFullTitle() + QLatin1Char(' ') + chosen->getValueText());
}

// Called by menuActivation before it follows the line's submenu code. Closing the menus clears the
// menu set's open flag, which menuActivation tests right after this call, so it stops there
// instead of going on with a closed menu.
void MenuHandler::onMenuActivation(AdvancedMenu *menu, int openMenuId, AtomCustomMenuItem *line,
                                   int index)
{
    Q_UNUSED(menu);
    Q_UNUSED(line);
    Q_UNUSED(index);
    // A gas line sets GAS_TYPE by its action value; the choice ends the menus.
    if (openMenuId == MenuSet::MENU_GASTYPE)
        menuSet->closeAllMenus();
}

void MenuHandler::menu_open_ALARMGRENZEN()
{
    AdvancedMenu *left = menuSet->getMenu(MenuSet::MENU_ALARMGRENZEN);
    AdvancedMenu *right = menuSet->getMenu(MenuSet::MENU_ALARMGRENZEN_RIGHT);
    if (!left || !right)
        return;

    // From the main menu the line is hidden: the main menu has its own.
    const int autoLine = left->getItemNoByName(QStringLiteral("SetAutoAlarmLimits"));
    // The line shows only if the menu was opened directly, with parent -1, and the start menu
    // isn't up. The same row is switched in both halves so that they stay level; the count is
    // tested because the right half may have fewer rows.
    if (autoLine > 0) {
        const bool visible = !menuSet->isStartMenuShown() && left->getParentMenuId() == -1;
        left->setItemVisible(std::size_t(autoLine), visible);
        if (std::size_t(autoLine) < right->getItemCount())
            right->setItemVisible(std::size_t(autoLine), visible);
    }

    const int co2Unit = pendingValue(Set::CO2_UNIT);
    // Starts with the fallback row, so an unknown unit still replaces the unit and scale set at an
    // earlier opening.
    Co2UnitRow row = CO2_UNIT_UNKNOWN;
    if (co2Unit >= 0 && co2Unit < int(std::size(CO2_UNITS))) {
        row = CO2_UNITS[co2Unit];
    } else {
        VLOG_ERROR("unknown co2unit");
    }
    for (const char *name : {"etCO2UP", "etCO2Down"}) {
        AtomCustomMenuItem *line = lineOf(right, right->getItemNoByName(QLatin1String(name)));
        if (!line)
            continue;
        line->setUnit(QLatin1String(row.unit));
        line->setScale(row.scale);
        line->setPrecision(row.precision);
    }
    co2StepFactor = row.stepFactor;
}

// Marks the line of the active language. The line names in this menu are the language names of the
// data pool, so the name serves both ways: here from language to line, in item_activated_SPRACHE
// from line to language.
void MenuHandler::menu_open_SPRACHE()
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_SPRACHE);
    if (!menu || !VASSERT(global::datenpool))
        return;
    const int line = menu->getItemNoByName(global::datenpool->getActiveLanguage());
    if (line < 0) {
        VLOG_ERROR("language not found");
        return;
    }
    menu->activateItem(std::size_t(line));
}

void MenuHandler::item_activated_SPRACHE(int index)
{
    const QString name = itemName(MenuSet::MENU_SPRACHE, index);
    if (name.isEmpty() || name == QLatin1String("Back") || !VASSERT(global::datenpool))
        return;
    if (name == global::datenpool->getActiveLanguage())
        return;
    if (!global::datenpool->setActiveLanguage(name))
        VLOG_ERROR("failed to set language");
}

// Writes versions, serial number, device id and the time of the last function check into fixed
// lines. The positions are constants while the lines come from the repository, so the names are
// compared first and nothing is written if one differs.
void MenuHandler::menu_open_GERAETEDATEN()
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_GERAETEDATEN);
    if (!menu || !VASSERT(global::datenpool))
        return;
    const auto named = [menu](int line, const char *name) {
        const AtomCustomMenuItem *item = lineOf(menu, line);
        return item && item->getName() == QLatin1String(name);
    };
    bool names = VASSERT(named(PosVoDA, "Software2"));
    // The check stands before "&& names" so that it is evaluated even after an earlier mismatch;
    // the other way round, the first wrong line would hide the rest.
    names = VASSERT(named(PosXC, "Software3")) && names;
    names = VASSERT(named(PosSerial, "Serial")) && names;
    names = VASSERT(named(PosDeviceId, "DeviceId")) && names;
    names = VASSERT(named(PosFktTime, "FktTime")) && names;
    if (!names)
        return;

    DatenReduzieren *reduction = global::datenpool->getDatenReduzieren();
    const OverallVersion version = reduction ? reduction->getOverallVersion() : OverallVersion();
    if (version.found) {
        menu->getItem(PosVoDA)->setLabel(version.name);
    } else {
        menu->getItem(PosVoDA)->setLabel(QStringLiteral("Device: ") + version.name
                                         + QStringLiteral(" VoDA ")
                                         + QLatin1String(BUILD_REVISION));
        // Zeros remain when there is no reduction object, which gives "XC V0.0+r0". The revision
        // takes two bytes, high byte first: 1 and 44 give 1 * 256 + 44 = 300.
        std::array<quint8, DatenReduzieren::VERSION_BYTE_COUNT> bytes {};
        if (reduction)
            bytes = reduction->getVersionBytes();
        menu->getItem(PosXC)->setLabel(QStringLiteral("XC V%1.%2+r%3")
                                           .arg(bytes[3])
                                           .arg(bytes[4])
                                           .arg(bytes[5] * 256 + bytes[6]));
    }

    const quint32 serial = quint32(global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE]);
    menu->getItem(PosSerial)->setLabel(QStringLiteral("S/N: ") + QString::number(serial));
    menu->getItem(PosDeviceId)
        ->setLabel(QString::asprintf(
            "Device ID: %012llx", static_cast<unsigned long long>(global::datenpool->btAddress)));
    const qint64 checked = global::datenpool->lastFunctionCheckTime;
    menu->getItem(PosFktTime)
        ->setLabel(checked == 0 ? QStringLiteral("--")
                                : QDateTime::fromSecsSinceEpoch(checked).toLocalTime().toString(
                                    QStringLiteral("(yyyy-MM-dd hh:mm)")));
    // Laid out with every line filled: the device address is wider than the menu's minimum.
    menu->layoutItems();
    menu->updatePosition();
}

void MenuHandler::item_activated_ALARMLIMITS(int index)
{
    if (itemName(MenuSet::MENU_ALARMGRENZEN, index) == QLatin1String("SetAutoAlarmLimits"))
        emit setAutoAlarmLimits();
}

void MenuHandler::item_activated_MAIN(int index)
{
    if (itemName(MenuSet::MENU_MAIN, index) == QLatin1String("SetAutoAlarmLimits"))
        emit setAutoAlarmLimits();
}

// Marks the view in use. The manometer takes precedence: while Manometer_ON_OFF isn't 0 and its
// line exists, that line is marked and CURVE_VIEW isn't looked at.
void MenuHandler::menu_open_KURVEN()
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_KURVEN);
    if (!menu || !VASSERT(global::datenpool))
        return;
    const int manometer = menu->getItemNoByName(QStringLiteral("ManometerView"));
    if (manometer > 0) {
        menu->setItemVisible(std::size_t(manometer),
                             global::datenpool->isVolumeControlled(pendingValue(Set::B_MODE)));
    }

    const IntegerEinstellParameter *manometerOn = parameter(Set::Manometer_ON_OFF);
    if (manometerOn && manometerOn->value() != 0 && manometer > 0) {
        menu->activateItem(std::size_t(manometer));
        return;
    }
    const int view = pendingValue(Set::CURVE_VIEW);
    if (view < 0 || view >= int(std::size(CURVE_VIEW_LINES))) {
        VLOG_ERROR("invalid curveView");
        return;
    }
    const int line = menu->getItemNoByName(QLatin1String(CURVE_VIEW_LINES[view]));
    if (line > 0)
        menu->activateItem(std::size_t(line));
}

void MenuHandler::item_activated_KURVEN(int index)
{
    const QString name = itemName(MenuSet::MENU_KURVEN, index);
    IntegerEinstellParameter *manometerOn = parameter(Set::Manometer_ON_OFF);
    if (name == QLatin1String("ManometerView")) {
        if (manometerOn)
            manometerOn->setValue(1);
        return;
    }
    // Tested before the manometer is switched off, so leaving the menu with Back changes nothing.
    if (name == QLatin1String("Back"))
        return;
    if (manometerOn)
        manometerOn->setValue(0);
    for (int view = 0; view < int(std::size(CURVE_VIEW_LINES)); ++view) {
        if (name == QLatin1String(CURVE_VIEW_LINES[view])) {
            setPending(Set::CURVE_VIEW, view);
            return;
        }
    }
    VLOG_ERROR("unknown item '%s'", qPrintable(name));
}

void MenuHandler::item_activated_FUNKTIONSKONTROLLE(int index)
{
    const QString name = itemName(MenuSet::MENU_FUNKTIONSKONTROLLE, index);
    if (name == QLatin1String("start"))
        emit startFunktionskontrolle();
    else if (name != QLatin1String("Back"))
        VLOG_ERROR("unknown item '%s'", qPrintable(name));
}

// Settles which lines are visible first, then marks the line of the mode in force, not of a mode
// that is only pending.
void MenuHandler::menu_open_MODUS()
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_MODUS);
    if (!menu)
        return;
    menu_MODUS_setNivType();
    if (menuSet->isStartMenuShown()) {
        // The start menu offers a new choice: no mode is marked.
        const int ippv = menu->getItemNoByName(QStringLiteral("IPPV"));
        if (VASSERT(ippv > 0))
            menu->clearAllItemsInGroup(std::size_t(ippv));
        return;
    }
    const IntegerEinstellParameter *mode = parameter(Set::B_MODE);
    const int line = mode ? getItemNoForBeatmungsmodus(mode->value()) : -1;
    if (line > 0)
        menu->activateItem(std::size_t(line));
}

// Goes from mode number to name and from name to line, and returns -1 when either step fails.
// highlightBackupMode can pass that result on because lineOf accepts it.
int MenuHandler::getItemNoForBeatmungsmodus(int mode)
{
    const QString name = getModusName(mode);
    if (name.isEmpty()) {
        VLOG_ERROR("Ventilationmode %d not found!", mode);
        return -1;
    }
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_MODUS);
    const int line = menu ? menu->getItemNoByName(name) : -1;
    if (line < 0)
        VLOG_ERROR("item not found, bmodus = %d", mode);
    return line;
}

void MenuHandler::item_activated_MODUS(int index)
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_MODUS);
    const AtomCustomMenuItem *line = lineOf(menu, index);
    if (!line)
        return;
    const QString name = line->getName();

    if (name == QLatin1String("NIV")) {
        // Comes first, because the loop below judges the checked mode by its visibility under the
        // new variant.
        menu_MODUS_setNivType();
        // The first checked mode ends the search whether it is visible or not. If the new variant
        // hides it, as the non-invasive one hides PRVC, NIV isn't applied here and stays a pending
        // value.
        for (std::size_t i = 1; i < menu->getItemCount(); ++i) {
            const AtomCustomMenuItem *modeLine = menu->getItem(i);
            if (!modeLine->isInActionGroup() || !modeLine->isChecked())
                continue;
            // The checked mode still exists in the new variant: the variant applies.
            if (modeLine->isVisible()) {
                IntegerEinstellParameter *niv = parameter(Set::NIV);
                if (niv && niv->value() != niv->previewValue())
                    niv->setValue(niv->previewValue());
            }
            break;
        }
        return;
    }
    if (!line->isInActionGroup())
        return;
    const auto it = modusNameMap.find(name);
    if (it == modusNameMap.end()) {
        VLOG_ERROR("unknown mode, item=%d, name=%s", index, qPrintable(name));
        emit modusChange(0);
        return;
    }
    emit modusChange(it->second);
}

// Shows or hides mode lines by the pending NIV value: with 0 the invasive-only modes are offered,
// with any other value they are hidden. Runs when the mode menu opens and when its NIV line is
// activated.
void MenuHandler::menu_MODUS_setNivType()
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_MODUS);
    if (!menu || !VASSERT(global::datenpool))
        return;
    const int niv = pendingValue(Set::NIV);
    if (menuSet->isStartMenuShown())
        setPending(Set::FLOWTRIGGERACTIVE, niv);

    for (const char *name : INVASIVE_ONLY_LINES) {
        const int x = menu->getItemNoByName(QLatin1String(name));
        if (VASSERT(x > 0))
            menu->setItemVisible(std::size_t(x), niv == 0);
    }
    // Disabled modes stay hidden whatever the variant.
    for (const auto &modeLine : MODE_LINES) {
        const int x = menu->getItemNoByName(QLatin1String(modeLine.first));
        if (!VASSERT(x > 0))
            continue;
        // Must follow the loop above, which would show a disabled IPPV again when NIV is 0. This
        // loop only hides, so an enabled mode keeps the visibility it got there.
        if (!global::datenpool->modeEnabled[modeLine.second])
            menu->setItemVisible(std::size_t(x), false);
    }
    menu->update();
}

void MenuHandler::menu_open_FILTERCHANGE()
{
    if (!isOpModeSettingSet(OpModeSettings::HYGIENE_FILTER))
        return;
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_FILTERCHANGE);
    if (!menu || !VASSERT(global::repository))
        return;
    QString title;
    if (!VASSERT(global::repository->getAttribute(
            QStringLiteral("/MainApplication/Strings/HygFilterChange"), QStringLiteral("LABEL"),
            &title)))
        return;
    AtomCustomMenuItem *state = lineOf(menu, menu->getItemNoByName(QStringLiteral("StateText")));
    if (state)
        state->setLabel(getHygPercentString());
    menu->updateTitle(title);
    menu->updatePosition();
}

// Runs with -1 when the menu opens and with the line number on activation. Lines other than the
// two control choices return at once, as they don't affect which setting applies.
void MenuHandler::menu_update_BACKUPVENTILATION(int index)
{
    if (index != -1 && index != BACKUP_PRESS_LINE && index != BACKUP_VOL_LINE)
        return;
    AdvancedMenu *left = menuSet->getMenu(MenuSet::MENU_BACKUPVENTILATION);
    AdvancedMenu *right = menuSet->getMenu(MenuSet::MENU_BACKUPVENTILATION_RIGHT);
    if (!left || !right)
        return;
    bool names = VASSERT(itemName(MenuSet::MENU_BACKUPVENTILATION, BACKUP_PRESS_LINE)
                         == QLatin1String("Backpress"));
    names = VASSERT(itemName(MenuSet::MENU_BACKUPVENTILATION, BACKUP_VOL_LINE)
                    == QLatin1String("Backvol"))
        && names;
    if (!names)
        return;

    // Only the setting of the chosen kind of control is offered.
    const bool pressureControl = pendingValue(Set::BACKUP_PRESS_CONTROL) != 0;
    // The two calls take opposite values, so BACKUP_VT and BACKUP_PINSP aren't adjustable
    // together. The halves read their settings again afterwards, so this change has to come first.
    if (IntegerEinstellParameter *vt = parameter(Set::BACKUP_VT))
        vt->setAdjustable(!pressureControl);
    if (IntegerEinstellParameter *pinsp = parameter(Set::BACKUP_PINSP))
        pinsp->setAdjustable(pressureControl);
    left->readEinstellParameter();
    right->readEinstellParameter();
}

void MenuHandler::menu_update_BACKUPVENTILATION()
{
    menu_update_BACKUPVENTILATION(-1);
}

// Turns the line name into the pending patient group. The pending NIV goes to 0 whatever line is
// activated. BodyLength stores PATIENT_TYPE_COUNT instead of one of the three groups, and another
// name leaves PATIENT as it was.
void MenuHandler::item_activated_NEUER_PATIENT(int index)
{
    setPending(Set::NIV, 0);
    const QString name = itemName(MenuSet::MENU_NEUER_PATIENT, index);
    if (name == QLatin1String("Erwachsener"))
        setPending(Set::PATIENT, IntegerEinstellParameter::Erw);
    else if (name == QLatin1String("Kind"))
        setPending(Set::PATIENT, IntegerEinstellParameter::Kind);
    else if (name == QLatin1String("Kleinkind"))
        setPending(Set::PATIENT, IntegerEinstellParameter::KlKind);
    else if (name == QLatin1String("BodyLength"))
        setPending(Set::PATIENT, IntegerEinstellParameter::PATIENT_TYPE_COUNT);
}

// Loads the clock into the five date and time settings as pending values. struct tm counts years
// from 1900 and months from 0: March 2024 arrives as 124 and 2 and is stored as 2024 and 3. If the
// time is invalid or can't be converted, all five become 0.
void MenuHandler::setEinstellParameterToSystemTime()
{
    if (!VASSERT(global::ioManager))
        return;
    const QDateTime now = global::ioManager->getDateTime();
    const time_t timeStamp = now.isValid() ? time_t(now.toSecsSinceEpoch()) : time_t(-1);
    VASSERT(timeStamp != time_t(-1));
    struct tm local = {};
    const bool converted = timeStamp != time_t(-1) && localtime_r(&timeStamp, &local);
    setPending(Set::Year, converted ? local.tm_year + 1900 : 0);
    setPending(Set::Month, converted ? local.tm_mon + 1 : 0);
    setPending(Set::Day, converted ? local.tm_mday : 0);
    setPending(Set::Hour, converted ? local.tm_hour : 0);
    setPending(Set::Minute, converted ? local.tm_min : 0);
}

void MenuHandler::menu_open_TIMEDATE_RIGHT()
{
    setEinstellParameterToSystemTime();
    if (AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_TIMEDATE_RIGHT))
        menu->readEinstellParameter();
}

// Any activated line sets the clock from all five pending values, with the offsets of struct tm
// taken off again: 2024 and 3 become 124 and 2. mktime normalizes days that don't exist, so 31
// April becomes 1 May, and the reload at the end shows the resulting date.
void MenuHandler::item_activated_TIMEDATE_RIGHT(int index)
{
    Q_UNUSED(index);
    struct tm local = {};
    local.tm_year = pendingValue(Set::Year) - 1900;
    local.tm_mon = pendingValue(Set::Month) - 1;
    local.tm_mday = pendingValue(Set::Day);
    local.tm_hour = pendingValue(Set::Hour);
    local.tm_min = pendingValue(Set::Minute);
    local.tm_sec = 0;
    // Daylight saving as the C library finds it for that date.
    local.tm_isdst = -1;
    const time_t time = mktime(&local);
    if (time == time_t(-1))
        VLOG_ERROR("failed to convert time");
    else if (VASSERT(global::ioManager) && !global::ioManager->setDateTime(qint64(time)))
        VLOG_ERROR("failed to set new date");

    // Shows the clock as it is now, unchanged when setting it failed.
    setEinstellParameterToSystemTime();
    if (AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_TIMEDATE_RIGHT))
        menu->readEinstellParameter();
}

// Colours the separator and the line of the given mode while backup ventilation is active, and
// writes 0 to both otherwise. No other mode line is touched, so taking a mark away needs a call
// with the mode that was marked.
void MenuHandler::highlightBackupMode(int mode)
{
    AdvancedMenu *menu = menuSet->getMenu(MenuSet::MENU_MODUS);
    if (!menu || !VASSERT(global::datenpool))
        return;
    const int color = global::datenpool->getBackupModeHandler().isActive() ? BACKUP_MODE_COLOR : 0;
    if (AtomCustomMenuItem *separator = lineOf(menu, SEPARATOR_LINE))
        separator->setBackgroundOverride(color);
    if (AtomCustomMenuItem *line = lineOf(menu, getItemNoForBeatmungsmodus(mode)))
        line->setBackgroundOverride(color);
    menu->update();
}

// Reads the label and appends the percentage; the last percent sign in the pattern is literal, so
// 80 gives "(80%)". Without a repository only the bracketed number is returned. The menu set's
// filter line uses this text too.
QString MenuHandler::getHygPercentString()
{
    QString label;
    if (VASSERT(global::repository)) {
        VASSERT(global::repository->getAttribute(
            QStringLiteral("/MainApplication/MenuSection/Optionen/HygFilter"),
            QStringLiteral("LABEL"), &label));
    }
    return label + QStringLiteral(" (%1%)").arg(getHygFilterPercent());
}
