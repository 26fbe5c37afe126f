/*
 * Builds the menus from the repository, owns them and keeps track of which one holds the keys.
 * openMenu starts a path, showMenu displays a menu or a left and right pair, and menuActivation
 * follows an activated line to a submenu, into the right half, back to the parent or out of the
 * menus. anyMenuOpen and openMenuId go together: with no menu open the id is -1. Parent ids set on
 * the way in decide where Back leads, and -1 ends the path there. What particular lines mean is
 * left to the handler, which is connected once the menus exist.
 */
#include "menuset.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/autovtf.h"
#include "datapool/opmodesettings.h"
#include "datapool/repositoryutilities.h"
#include "platform/iomanager.h"

#include <QStringList>
#include <new>

namespace {

using Set = EinstellParameterSet;
using SK = CorvanaTransportSteuernView;
using Item = AtomCustomMenuItem;

const QString MENU_SECTION = QStringLiteral("/MainApplication/MenuSection");

IntegerEinstellParameter *parameter(int id)
{
    if (!VASSERT(global::datenpool))
        return nullptr;
    return global::datenpool->getEPByID(unsigned(id));
}

bool isModePreviewOpen()
{
    const IntegerEinstellParameter *mode = parameter(Set::B_MODE);
    return mode && mode->isPreviewOpen();
}

// Menus whose second-last line starts the ventilation.
bool isStartVentMenu(int id)
{
    return id == MenuSet::MENU_BEATMUNGSPARAMETER_EXT || id == MenuSet::MENU_PRAEOXYGENIERUNG
        || id == MenuSet::MENU_INHALATION || id == MenuSet::MENU_BEATMUNGSPARAMETER;
}

// Menus whose second-last line ("cont", "StartVent") is offered only while a mode is chosen.
bool hasModeChoiceLine(int id)
{
    return id == MenuSet::MENU_ALARMGRENZEN || id == MenuSet::MENU_BEATMUNGSPARAMETER_EXT
        || id == MenuSet::MENU_BACKUPVENTILATION;
}

// Called where a path through the menus ends, in closeAllMenus and menuActivation, so that pending
// values don't outlast the menus they were edited in.
void endAllPreviews()
{
    if (VASSERT(global::datenpool))
        global::datenpool->endPreview(false);
}

} // namespace

// The handler gets this pointer before any menu exists and only stores it. If the menus can't be
// read, construction stops early, and the device options and the body height limit aren't applied.
MenuSet::MenuSet(CorvanaTransportSteuernView *view)
    : view(view)
    , handler(this)
{
    testOkP.load(QStringLiteral(":/Resources/test_success.png"));
    VASSERT(!testOkP.isNull());
    testFailedP.load(QStringLiteral(":/Resources/test_failed.png"));
    VASSERT(!testFailedP.isNull());
    testUnknownP.load(QStringLiteral(":/Resources/test_unknown.png"));
    VASSERT(!testUnknownP.isNull());
    openMenuId = -1;

    if (!fillFromRepository())
        return;
    applyDeviceConfiguration();
    limitBodyHeight();
}

MenuSet::~MenuSet() = default;

// Works in two passes: first one AdvancedMenu for each key of the menu section, then signals and
// pairing. A half can find its partner only when both are in the map. The handler's connections
// and the hidden lines come later still, since they look menus up by id.
bool MenuSet::fillFromRepository()
{
    QStringList keys;
    if (!VASSERT(global::repository) || !global::repository->getKeyList(MENU_SECTION, &keys)) {
        VLOG(LOG_LEVEL_FATAL, "failed to read menues from repository");
        fatalError();
        return false;
    }

    for (const QString &key : qAsConst(keys)) {
        std::unique_ptr<AdvancedMenu> menu(new (std::nothrow) AdvancedMenu(view, key));
        if (!VASSERT(menu))
            continue;
        if (!connect(menu.get(), &AdvancedMenu::updateViewHighlight, this,
                     &MenuSet::updateViewHighlight, Qt::DirectConnection)) {
            logging::assertionFailed(
                Q_FUNC_INFO, __LINE__,
                "connect(menu, SIGNAL(updateViewHighlight(const EntangledList "
                "&)), this, SLOT(updateViewHighlight(const EntangledList &)))");
        }
        insertMenu(std::move(menu));
    }

    for (auto &entry : menuMap) {
        AdvancedMenu *menu = entry.second.get();
        VASSERT(connect(menu, &AtomCustomMenu::activated2, this, &MenuSet::menuActivation,
                        Qt::DirectConnection));
        VASSERT(connect(menu, &AtomCustomMenu::reportActivity, this, &MenuSet::menuActivity,
                        Qt::DirectConnection));
        if (menu->isLeftMenu()) {
            if (AdvancedMenu *right = getMenu(menu->getDoubleMenuID()))
                menu->setRightMenu(right);
        } else if (menu->isRightMenu()) {
            if (AdvancedMenu *left = getMenu(menu->getDoubleMenuID()))
                menu->setLeftMenu(left);
        }
    }

    connectMenuHandler();

    const IntegerEinstellParameter *co2Module = parameter(Set::CO2Module);
    if (co2Module && co2Module->value() == 0)
        hideCo2Items();

    if (!isOpModeSettingSet(OpModeSettings::GAS_TYPE_SELECTION))
        setMenuItemVisible(MENU_OPTIONEN, QStringLiteral("GasType"), false);
    if (!isOpModeSettingSet(OpModeSettings::HYGIENE_FILTER))
        setMenuItemVisible(MENU_OPTIONEN, QStringLiteral("HygFilter"), false);

    layoutMenus();
    setRampPictures();
    return true;
}

void MenuSet::setRampPictures()
{
    AdvancedMenu *menu = getMenu(MENU_BEATMUNGSPARAMETER_EXT_RIGHT);
    if (!menu)
        return;
    AtomCustomMenuItem *pressRamp = menu->getItemCount() > 1 ? menu->getItem(1) : nullptr;
    AtomCustomMenuItem *flowRamp = menu->getItemCount() > 2 ? menu->getItem(2) : nullptr;
    const bool pressOk = VASSERT(pressRamp && pressRamp->getName() == QLatin1String("Druckrampe"));
    const bool flowOk = VASSERT(flowRamp && flowRamp->getName() == QLatin1String("Flowrampe"));
    if (!pressOk || !flowOk)
        return;

    // Value of PRESSURE_RAMP and FLOW_RAMP -> picture, normal and under the cursor.
    static const char *const RAMPS[][2] = {
        {":/Resources/flowRampeFull.png", ":/Resources/flowRampeFullCursor.png"},
        {":/Resources/flowRampeMedium.png", ":/Resources/flowRampeMediumCursor.png"},
        {":/Resources/flowRampeLow.png", ":/Resources/flowRampeLowCursor.png"},
    };
    for (int value = 0; value < 3; ++value) {
        const QPixmap *picture = allocBitmap(QLatin1String(RAMPS[value][0]));
        const QPixmap *cursorPicture = allocBitmap(QLatin1String(RAMPS[value][1]));
        pressRamp->setBitmaps(picture, cursorPicture, value);
        flowRamp->setBitmaps(picture, cursorPicture, value);
    }
}

// Narrows the settings to what the operating mode options allow. Without the gas choice GAS_TYPE
// is set to 0, so no other value stays set behind the hidden line. Without the low volume option
// the volume can't go below 50. The alarm LED may either be dimmed down to 0 or isn't adjustable.
void MenuSet::applyDeviceConfiguration()
{
    applyBodyLengthConfiguration();
    if (!isOpModeSettingSet(OpModeSettings::GAS_TYPE_SELECTION)) {
        setMenuItemVisible(MENU_OPTIONEN, QStringLiteral("GasType"), false);
        if (IntegerEinstellParameter *gasType = parameter(Set::GAS_TYPE))
            gasType->setValue(0);
    }
    if (!isOpModeSettingSet(OpModeSettings::LOW_AUDIO_VOLUME)) {
        if (IntegerEinstellParameter *volume = parameter(Set::AUDIO_VOLUME))
            volume->setLowerLimit(50);
    }
    if (IntegerEinstellParameter *alarmLed = parameter(Set::ALARMLED_BRIGHTNESS)) {
        if (isOpModeSettingSet(OpModeSettings::ALARM_LED_OFF))
            alarmLed->setLowerLimit(0);
        else
            alarmLed->setAdjustable(false);
    }
}

// Called at construction and again by showMenu whenever the patient menu is shown, so the line is
// hidden afresh at each opening.
void MenuSet::applyBodyLengthConfiguration()
{
    if (!isOpModeSettingSet(OpModeSettings::BODY_LENGTH_ENTRY))
        setMenuItemVisible(MENU_NEUER_PATIENT, QStringLiteral("BodyLength"), false);
}

// Raises the lower limit of BodyHeight to the first height whose computed volume reaches the lower
// limit of VT. The heights tried are the setting's own steps from getStepUpValue. If none below
// the upper limit qualifies, the limit stays as it was.
void MenuSet::limitBodyHeight()
{
    IntegerEinstellParameter *bodyHeight = parameter(Set::BodyHeight);
    const IntegerEinstellParameter *vt = parameter(Set::VT);
    if (!bodyHeight || !vt)
        return;
    // The smallest body height whose female volume the VT setting can deliver.
    for (int height = bodyHeight->lowerLimit(); height < bodyHeight->upperLimit();) {
        if (AutoVtF::getAutoVtF(height, false).vt >= vt->lowerLimit()) {
            bodyHeight->setLowerLimit(height);
            return;
        }
        const int next = bodyHeight->getStepUpValue(height, false, nullptr);
        // A step that doesn't lead upwards would repeat forever, so it ends the search.
        if (next <= height)
            return;
        height = next;
    }
}

// Finds the line by name; an index of 0 or less counts as not found and leaves the menu alone. The
// menu itself has to exist, since getMenu treats an unknown id as fatal.
void MenuSet::setMenuItemVisible(int menuId, const QString &name, bool visible)
{
    AdvancedMenu *menu = getMenu(menuId);
    if (!menu)
        return;
    const int index = menu->getItemNoByName(name);
    if (VASSERT(index > 0))
        menu->setItemVisible(std::size_t(index), visible);
}

// Called when CO2Module is 0. The etCO2 limits can no longer be adjusted, and the lines that lead
// to the CO2 configuration or to CO2 curves disappear.
void MenuSet::hideCo2Items()
{
    if (IntegerEinstellParameter *high = parameter(Set::ETCO2_HIGH))
        high->setAdjustable(false);
    if (IntegerEinstellParameter *low = parameter(Set::ETCO2_LOW))
        low->setAdjustable(false);
    setMenuItemVisible(MENU_OPTIONEN, QStringLiteral("CO2Konfig"), false);
    // The curve views with CO2.
    setMenuItemVisible(MENU_KURVEN, QStringLiteral("view2"), false);
    setMenuItemVisible(MENU_KURVEN, QStringLiteral("view3"), false);
    setMenuItemVisible(MENU_KURVEN, QStringLiteral("view5"), false);
}

// If one of the needed menus is missing, no connection is made at all. Direct connections run the
// slots inside the emit, so what an aboutToShow slot changes is done before the menu goes on. The
// main menu's activated signal has two receivers, and Qt calls them in the order of connection:
// the handler first, then checkNachtModus.
void MenuSet::connectMenuHandler()
{
    MenuHandler *h = &handler;
    const auto menu = [this](int id) { return getMenu(id); };
    constexpr auto direct = Qt::DirectConnection;
    // The menus exist: getMenu has taken the fatal path for a missing one.
    if (!menu(MENU_ALARMGRENZEN_RIGHT) || !menu(MENU_SPRACHE) || !menu(MENU_GERAETEDATEN)
        || !menu(MENU_ALARMGRENZEN) || !menu(MENU_MAIN) || !menu(MENU_KURVEN)
        || !menu(MENU_FUNKTIONSKONTROLLE) || !menu(MENU_MODUS) || !menu(MENU_FILTERCHANGE)
        || !menu(MENU_NEUER_PATIENT) || !menu(MENU_TIMEDATE_RIGHT) || !menu(MENU_BACKUPVENTILATION)
        || !menu(MENU_AUDIO_VIDEO_RIGHT))
        return;

    VASSERT(connect(menu(MENU_ALARMGRENZEN_RIGHT), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_ALARMGRENZEN, direct));
    VASSERT(connect(menu(MENU_SPRACHE), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_SPRACHE, direct));
    VASSERT(connect(menu(MENU_SPRACHE), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_SPRACHE, direct));
    VASSERT(connect(menu(MENU_GERAETEDATEN), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_GERAETEDATEN, direct));
    VASSERT(connect(menu(MENU_ALARMGRENZEN), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_ALARMLIMITS, direct));
    VASSERT(connect(menu(MENU_MAIN), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_MAIN, direct));
    VASSERT(connect(menu(MENU_KURVEN), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_KURVEN, direct));
    VASSERT(connect(menu(MENU_KURVEN), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_KURVEN, direct));
    VASSERT(connect(menu(MENU_FUNKTIONSKONTROLLE), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_FUNKTIONSKONTROLLE, direct));
    VASSERT(connect(menu(MENU_MODUS), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_MODUS, direct));
    VASSERT(connect(menu(MENU_MODUS), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_MODUS, direct));
    VASSERT(connect(menu(MENU_FILTERCHANGE), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_FILTERCHANGE, direct));
    VASSERT(connect(menu(MENU_NEUER_PATIENT), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_NEUER_PATIENT, direct));
    VASSERT(connect(menu(MENU_TIMEDATE_RIGHT), &AtomCustomMenu::aboutToShow, h,
                    &MenuHandler::menu_open_TIMEDATE_RIGHT, direct));
    VASSERT(connect(menu(MENU_TIMEDATE_RIGHT), &AtomCustomMenu::activated, h,
                    &MenuHandler::item_activated_TIMEDATE_RIGHT, direct));
    // The slot has two overloads, so qOverload picks one for each signal: the one without an
    // argument for aboutToShow, the one with the line number for activated.
    VASSERT(connect(menu(MENU_BACKUPVENTILATION), &AtomCustomMenu::aboutToShow, h,
                    qOverload<>(&MenuHandler::menu_update_BACKUPVENTILATION), direct));
    VASSERT(connect(menu(MENU_BACKUPVENTILATION), &AtomCustomMenu::activated, h,
                    qOverload<int>(&MenuHandler::menu_update_BACKUPVENTILATION), direct));
    VASSERT(connect(menu(MENU_AUDIO_VIDEO_RIGHT), &AtomCustomMenu::activated, this,
                    &MenuSet::audioVideoChange, direct));
    VASSERT(connect(menu(MENU_ALARMGRENZEN_RIGHT), &AtomCustomMenu::activated, this,
                    &MenuSet::alarmLimitsChange, direct));
    VASSERT(connect(menu(MENU_MAIN), &AtomCustomMenu::activated, this, &MenuSet::checkNachtModus,
                    direct));
    VASSERT(connect(menu(MENU_FILTERCHANGE), &AtomCustomMenu::activated, this,
                    &MenuSet::resetFilterTimer, direct));
    VASSERT(connect(h, &MenuHandler::modusChange, this, &MenuSet::modusChange, direct));
    VASSERT(
        connect(h, &MenuHandler::setAutoAlarmLimits, this, &MenuSet::setAutoAlarmLimits, direct));
    VASSERT(connect(h, &MenuHandler::startFunktionskontrolle, this,
                    &MenuSet::startFunktionskontrolle, direct));
}

// The quiet lookup for an id that may be missing: it returns null and reports nothing. getMenu is
// for menus the program can't do without; it takes the fatal path and still returns null after it,
// so its callers test the result as well.
AdvancedMenu *MenuSet::findMenu(int id) const
{
    const auto it = menuMap.find(id);
    return it == menuMap.end() ? nullptr : it->second.get();
}

AdvancedMenu *MenuSet::getMenu(int id) const
{
    const auto it = menuMap.find(id);
    if (it == menuMap.end()) {
        VLOG(LOG_LEVEL_FATAL, "failed to get menu, menuId=%d", id);
        fatalError();
        return nullptr;
    }
    AdvancedMenu *menu = it->second.get();
    VASSERT(menu != 0);
    return menu;
}

// Takes ownership. A second menu with the same id is refused and destroyed together with the
// parameter, so the first one and the pointers to it stay valid.
void MenuSet::insertMenu(std::unique_ptr<AdvancedMenu> menu)
{
    if (!VASSERT(menu))
        return;
    const int id = menu->getId();
    if (!VASSERT(menuMap.find(id) == menuMap.end()))
        return;
    menuMap[id] = std::move(menu);
}

void MenuSet::layoutMenus()
{
    for (auto &entry : menuMap) {
        if (entry.second)
            entry.second->splitDoubleMenuTitle();
    }
    for (auto &entry : menuMap) {
        if (entry.second)
            entry.second->updatePosition();
    }
}

// The pixmap stays owned by allocatedBitmaps. Each one is held by its own unique_ptr, so the
// returned pointer remains valid when the vector grows and moves its elements.
const QPixmap *MenuSet::allocBitmap(const QString &file)
{
    auto picture = std::make_unique<QPixmap>(file);
    if (picture->isNull()) {
        VLOG(LOG_LEVEL_FATAL, "failed to load %s!", qPrintable(file));
        fatalError();
    }
    allocatedBitmaps.push_back(std::move(picture));
    return allocatedBitmaps.back().get();
}

// Starts a new path and is refused while a menu is open. The state is set after the menu is found
// but before showMenu, which may move openMenuId on to the right half. Parent -1 makes Back end
// the path instead of leading to the parent of an earlier visit.
void MenuSet::openMenu(MenuSet::MENU_ENUM id, int item)
{
    if (!VASSERT(!anyMenuOpen))
        return;
    AdvancedMenu *menu = getMenu(id);
    if (!menu)
        return;
    anyMenuOpen = true;
    menu->setParentMenuId(-1);
    openMenuId = id;
    showMenu(id, item);
    emit menuActivity();
}

void MenuSet::openMenuOnLeftLine(MenuSet::MENU_ENUM id, int line)
{
    // Item 0 keeps the keys in the left half; the cursor then moves to the line.
    openMenu(id, 0);
    if (AdvancedMenu *menu = findMenu(id); menu && anyMenuOpen && openMenuId == id)
        menu->setSelectedItem(line);
}

// Shows one menu or both halves of a pair and places the cursor and the keys. item is the wanted
// line; 0 asks for the last item unless a rule below picks a line. For a pair the method calls
// itself for the right half if the row has a setting there.
void MenuSet::showMenu(int id, int item)
{
    AdvancedMenu *menu = getMenu(id);
    if (!VASSERT(menu))
        return;
    handler.onShowMenu(menu, id);
    // A temporary title may have changed the width since the menu was last placed.
    menu->updatePosition();
    menu->show();
    if (id == MENU_NEUER_PATIENT)
        applyBodyLengthConfiguration();

    const bool modePreview = isModePreviewOpen();
    // Converted to int before the subtraction, so a menu with fewer than two items gives a
    // negative number instead of a huge unsigned one, and the tests for more than 0 catch it. With
    // 8 items the line is 6.
    const int secondLast = int(menu->getItemCount()) - 2;
    int c = item;
    if (id == MENU_MODUS || id == MENU_NEUER_PATIENT || id == MENU_BODYLENGTH)
        c = 1;
    else if (modePreview && isStartVentMenu(id) && secondLast > 0)
        c = secondLast;
    if (hasModeChoiceLine(id) && secondLast > 0) {
        menu->setItemVisible(std::size_t(secondLast), modePreview);
        if (modePreview)
            c = secondLast;
    }

    if (c == 0)
        menu->selectLastItem();
    else
        menu->setSelectedItem(c);

    emit changeSkBelegung(menu->isRightMenu() ? SK::SK_VALUEMENU : SK::SK_MENU);

    if (!menu->isLeftMenu())
        return;
    AdvancedMenu *right = menu->getRightMenu();
    if (!VASSERT(right))
        return;
    // The right half edits the setting of its line: on a row without one the keys stay left.
    const bool rowHasSetting = item >= 1 && std::size_t(item) < right->getItemCount()
        && right->getItem(std::size_t(item))->getParameterID() >= 0;
    // Depends on item, not on c: when an open mode choice moved the cursor to the start line of a
    // menu opened with item 0, the keys stay in the left half.
    if (rowHasSetting) {
        // The focus starts in the right half on that line. A pair opened on a value has no
        // parent and goes on with the next value; otherwise a confirm returns to the left.
        right->setParentMenuId(menu->getParentMenuId() == -1 ? -1 : id);
        openMenuId = right->getId();
        showMenu(openMenuId, item);
    } else {
        right->setActiveItem(0);
        right->show();
        // Shown last, the left half keeps the keys.
        menu->show();
    }
}

// Ends the previews, hides all menus and resets the state. The id is copied beforehand because
// menuClosed still has to know which menu it was. If nothing was open, only the soft keys are set
// and no menu is reported as closed.
void MenuSet::closeAllMenus()
{
    endAllPreviews();
    for (auto &entry : menuMap) {
        if (entry.second)
            entry.second->hide();
    }
    const bool wasOpen = anyMenuOpen;
    const int closedId = openMenuId;
    // Cleared first: the receivers of menuClosed may close the menus again.
    openMenuId = -1;
    anyMenuOpen = false;
    if (!wasOpen)
        emit changeSkBelegung(SK::SK_BEATMUNG);
    else
        menuClosed(closedId);
}

void MenuSet::menuClosed(int id)
{
    // Whatever menu closed, the start menu's soft keys are those of its current state.
    if (!startMenuShown)
        emit changeSkBelegung(SK::SK_BEATMUNG);
    else if (startMenuModeChosen)
        emit changeSkBelegung(SK::SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE);
    else
        emit changeSkBelegung(SK::SK_STARTMENU);
    if (id == MENU_FK_ZUSAMMENFASSUNG)
        emit funktionsKontrolleDone();
}

// openMenu sets the parent to -1, so the parents are changed after it: Back in the mode menu then
// leads to the patient menu, and Back there ends the path.
void MenuSet::reopenStartModusMenu()
{
    openMenu(MENU_MODUS, 0);
    AdvancedMenu *modus = findMenu(MENU_MODUS);
    AdvancedMenu *patient = findMenu(MENU_NEUER_PATIENT);
    VASSERT(modus);
    VASSERT(patient);
    if (modus)
        modus->setParentMenuId(MENU_NEUER_PATIENT);
    if (patient)
        patient->setParentMenuId(-1);
}

// Decides the next step from the line's submenu code a and the menu's parent p: back or close, a
// value confirmed in a right half, a move into the right half, or opening submenu a. A code that
// fits none of these leaves the menu open as it is.
void MenuSet::menuActivation(int i)
{
    if (!anyMenuOpen)
        return;
    AdvancedMenu *menu = getMenu(openMenuId);
    if (!VASSERT(menu))
        return;
    AtomCustomMenuItem *line
        = i >= 0 && std::size_t(i) < menu->getItemCount() ? menu->getItem(std::size_t(i)) : nullptr;
    if (!VASSERT(line))
        return;
    const int menuId = openMenuId;
    const int a = line->getSubMenuId();
    const int p = menu->getParentMenuId();

    if (a >= Item::NO_SUBMENU) {
        handler.onMenuActivation(menu, menuId, line, i);
        // The hook may have ended the path.
        if (!anyMenuOpen) {
            endAllPreviews();
            return;
        }
    }

    // In a right half these codes close nothing; an activation there is a confirmed value and goes
    // to the next branch.
    if ((a == Item::SUBMENU_BACK || a == Item::SUBMENU_CLOSE_ALL) && !menu->isRightMenu()) {
        menu->hide();
        if (menu->isLeftMenu() && menu->getRightMenu())
            menu->getRightMenu()->hide();
        if (a == Item::SUBMENU_CLOSE_ALL || p == -1) {
            openMenuId = -1;
            anyMenuOpen = false;
            // "start" of the function check: the check takes the screen and the soft keys.
            if (!(a == Item::SUBMENU_CLOSE_ALL && menuId == MENU_FUNKTIONSKONTROLLE))
                menuClosed(menuId);
            // Only this line starts the ventilation, never closing the menus otherwise.
            if (a == Item::SUBMENU_CLOSE_ALL && isStartVentMenu(menuId)
                && line->getName() == QLatin1String("StartVent"))
                emit activateBeatmungsModus();
        } else {
            openMenuId = p;
            showMenu(p, 0);
        }
    } else if (menu->isRightMenu()) {
        // A value was confirmed.
        AdvancedMenu *left = menu->getLeftMenu();
        if (!VASSERT(left))
            return;
        if (p == -1) {
            const unsigned int confirmed = left->getActiveItem();
            left->moveCursorDown(1);
            const unsigned int next = left->getActiveItem();
            left->hide();
            menu->hide();
            openMenuId = -1;
            anyMenuOpen = false;
            emit changeSkBelegung(SK::SK_BEATMUNG);
            // Opened on a value: go on with the next one.
            if (next > confirmed)
                openMenu(MENU_ENUM(left->getId()), int(next));
        } else {
            emit changeSkBelegung(SK::SK_MENU);
            openMenuId = p;
        }
    } else if (a == Item::SUBMENU_RIGHT_HALF) {
        if (!VASSERT(menu->isLeftMenu()))
            return;
        AdvancedMenu *right = menu->getRightMenu();
        if (!VASSERT(right))
            return;
        // The left half becomes the parent, so confirming the value gives the keys back to it.
        right->setParentMenuId(openMenuId);
        openMenuId = right->getId();
        emit changeSkBelegung(SK::SK_VALUEMENU);
    } else if (a >= 0) {
        // On the start menu a line of the mode menu ends the path whatever submenu it names, so
        // that submenu doesn't have to exist.
        const bool endOfStartPath = startMenuShown && menuId == MENU_MODUS;
        AdvancedMenu *subMenu = findMenu(a);
        // Tested before anything is hidden, so an id that matches no menu leaves the current one
        // on screen.
        if (!endOfStartPath && !subMenu) {
            VLOG_ERROR("no menu with id %d, line '%s' ignored", a, qPrintable(line->getName()));
            return;
        }
        if (menu->isLeftMenu() && menu->getRightMenu())
            menu->getRightMenu()->hide();
        menu->hide();
        if (endOfStartPath) {
            openMenuId = -1;
            anyMenuOpen = false;
            emit changeSkBelegung(SK::SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE);
        } else {
            subMenu->setParentMenuId(openMenuId);
            openMenuId = a;
            showMenu(a, 0);
        }
    }

    // Comes last, so the signals above, the start of the ventilation included, are sent before the
    // previews end. A pair that reopened on its next value has set the flag again and keeps its
    // previews.
    if (!anyMenuOpen)
        endAllPreviews();
}

// Shows the results of the function check as pictures in the right half of the summary. The line
// numbers are checked by name in the left half, and the same numbers address the right half. A
// result that is neither passed nor failed gets the unknown picture.
void MenuSet::setFunktionskontrolleStatus(const FktStatus &status)
{
    AdvancedMenu *summary = getMenu(MENU_FK_ZUSAMMENFASSUNG);
    AdvancedMenu *pictures = getMenu(MENU_FK_ZUSAMMENFASSUNG_RIGHT);
    if (!summary || !pictures)
        return;
    const auto named = [](AdvancedMenu *menu, int line, const char *name) {
        return std::size_t(line) < menu->getItemCount()
            && menu->getItem(std::size_t(line))->getName() == QLatin1String(name);
    };
    bool names = VASSERT(named(summary, FktMenu::SyTaven, "SyTaven_good"));
    names = VASSERT(named(summary, FktMenu::HoseSystem, "Hose_good")) && names;
    names = VASSERT(named(summary, FktMenu::Pneumatic, "Pneumatic_good")) && names;
    names = VASSERT(named(summary, FktMenu::Sensors, "Sensors_good")) && names;
    names = VASSERT(named(summary, FktMenu::Keypad, "Keypad_good")) && names;
    names = VASSERT(named(summary, FktMenu::Filter, "Filter_good")) && names;
    if (!names)
        return;

    showFilterLine();

    const auto pictureFor = [this](int result) -> const QPixmap * {
        if (result == FKT_PASSED)
            return &testOkP;
        if (result == FKT_FAILED)
            return &testFailedP;
        return &testUnknownP;
    };
    const std::pair<int, int> results[] = {
        {FktMenu::SyTaven, status.SyTaven},     {FktMenu::HoseSystem, status.HoseSystem},
        {FktMenu::Pneumatic, status.Pneumatic}, {FktMenu::Sensors, status.Sensors},
        {FktMenu::Keypad, status.Keypad},       {FktMenu::Filter, status.Filter},
    };
    for (const auto &result : results) {
        if (std::size_t(result.first) < pictures->getItemCount())
            pictures->getItem(std::size_t(result.first))->setBitmap(pictureFor(result.second));
    }
    pictures->update();
}

void MenuSet::showFilterLine()
{
    AdvancedMenu *summary = getMenu(MENU_FK_ZUSAMMENFASSUNG);
    if (!summary || std::size_t(FktMenu::Filter) >= summary->getItemCount())
        return;
    AtomCustomMenuItem *filter = summary->getItem(FktMenu::Filter);
    if (isOpModeSettingSet(OpModeSettings::HYGIENE_FILTER)) {
        filter->setLabel(MenuHandler::getHygPercentString());
    } else if (VASSERT(global::datenpool) && VASSERT(global::ioManager)) {
        const qint64 now = global::ioManager->getDateTime().toSecsSinceEpoch();
        // Whole days left, with the fraction cut off towards zero: 200000 seconds ahead gives 2,
        // and 100000 seconds overdue gives -1. Less than a day either way gives 0.
        const qint64 days = (global::datenpool->filterChangeTime - now) / 86400;
        filter->setArguments(QStringList(QString::number(days)));
    }
    summary->layoutItems();
    summary->updatePosition();
}

// The order matters: labels are read again, the filter line is filled, and then titles and
// positions are worked out from the new texts. A menu that is open is shown again last, on the
// line it was at.
void MenuSet::updateLanguageFromRepository()
{
    for (auto &entry : menuMap) {
        if (entry.second)
            entry.second->updateLanguageFromRepository();
    }
    // The re-read label of the filter line holds the placeholder of its days again.
    showFilterLine();
    layoutMenus();
    if (anyMenuOpen) {
        if (AdvancedMenu *menu = getMenu(openMenuId))
            showMenu(openMenuId, int(menu->getActiveItem()));
    }
}

// Receives each activated line of the filter menu, but only "yes" counts. It stores the next due
// time, now plus the interval, from which showFilterLine derives the days left, and sets
// HygFilter_s to 0.
void MenuSet::resetFilterTimer(int i)
{
    AdvancedMenu *menu = findMenu(MENU_FILTERCHANGE);
    if (!menu || i < 0 || std::size_t(i) >= menu->getItemCount()
        || menu->getItem(std::size_t(i))->getName() != QLatin1String("yes"))
        return;
    if (!VASSERT(global::datenpool) || !VASSERT(global::ioManager))
        return;
    global::datenpool->filterChangeTime
        = global::ioManager->getDateTime().toSecsSinceEpoch() + DatenPool::FILTER_CHANGE_INTERVAL;
    if (IntegerEinstellParameter *wear = parameter(Set::HygFilter_s))
        wear->setValue(0);
}

void MenuSet::reReadAlarmLimits()
{
    if (openMenuId != MENU_ALARMGRENZEN && openMenuId != MENU_ALARMGRENZEN_RIGHT)
        return;
    AdvancedMenu *limits = getMenu(MENU_ALARMGRENZEN_RIGHT);
    if (!limits)
        return;
    limits->readEinstellParameter();
    limits->updateItem(3);
}

void MenuSet::highlightBackupMode(int mode)
{
    handler.highlightBackupMode(mode);
}

// Marks the settings contained in the list: by line colour in the two value menus named below, and
// in the view by handing the list on. Nothing happens while no menu is open or a left half holds
// the keys.
void MenuSet::updateViewHighlight(const EntangledList &list)
{
    if (!anyMenuOpen)
        return;
    AdvancedMenu *menu = findMenu(openMenuId);
    if (!menu || menu->isLeftMenu())
        return;
    if (openMenuId == MENU_BEATMUNGSPARAMETER_RIGHT || openMenuId == MENU_BACKUPVENTILATION_RIGHT) {
        for (std::size_t i = 1; i < menu->getItemCount(); ++i) {
            AtomCustomMenuItem *line = menu->getItem(i);
            const int id = line->getParameterID();
            if (id < 0)
                continue;
            const int color = list.count(id) != 0 ? COUPLED_HIGHLIGHT_COLOR : 0;
            // Only lines whose colour changes are redrawn. A line whose setting isn't in the list
            // gets 0, which replaces the colour of an earlier list.
            if (line->getBackgroundOverride() != color) {
                line->setBackgroundOverride(color);
                menu->updateItem(i);
            }
        }
    }
    if (view)
        view->highlightDuForEpId(list);
}
