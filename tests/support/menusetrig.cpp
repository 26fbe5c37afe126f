#include "menusetrig.h"

#include "app/globals.h"
#include "datapool/datenpool.h"

#include <QKeyEvent>
#include <QMap>
#include <QTest>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

const QMap<QString, Qt::Key> DEVICE_KEYS = {
    {QStringLiteral("M"), Qt::Key_M},           {QStringLiteral("Tab"), Qt::Key_Tab},
    {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("N"), Qt::Key_N},
    {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
    {QStringLiteral("F2"), Qt::Key_F2},         {QStringLiteral("F3"), Qt::Key_F3},
    {QStringLiteral("L"), Qt::Key_L},
};

const char *const SOFTKEY_NAMES[] = {"BEATMUNG", "MENU", "VALUEMENU", "STARTMENU", "AFTER_FK"};

} // namespace

MenuSetRig::MenuSetRig(const std::function<void()> &beforeMenus)
{
    global::fonts = &fonts;
    if (beforeMenus)
        beforeMenus();
    view = std::make_unique<View>();
    menus = std::make_unique<MenuSet>(view.get());
    // Installed before any menu is shown: a shown menu filters the keys first.
    view->installEventFilter(this);

    // The controller's connections as far as the menus go.
    connect(menus.get(), &MenuSet::changeSkBelegung, view.get(), &View::setSkBelegung);
    connect(menus.get(), &MenuSet::changeSkBelegung, this, [this](View::SK_BELEGUNG assignment) {
        softkeys << QLatin1String(SOFTKEY_NAMES[assignment]);
    });
    connect(menus.get(), &MenuSet::modusChange, this, [this](int mode) {
        record(QStringLiteral("modusChange(%1)").arg(mode));
        // The choice becomes the pending mode; in the start menu its values are shown next.
        global::datenpool->getEPByID(Set::B_MODE)->setPreviewValue(mode);
        if (startMenuState != VENTILATING)
            setStartMenu(MODE_CHOSEN);
    });
    connect(menus.get(), &MenuSet::activateBeatmungsModus, this, [this] {
        record(QStringLiteral("activateBeatmungsModus"));
        global::datenpool->endPreview(true);
        if (startMenuState != VENTILATING)
            setStartMenu(VENTILATING);
    });
    connect(menus.get(), &MenuSet::audioVideoChange, this,
            [this] { record(QStringLiteral("audioVideoChange")); });
    connect(menus.get(), &MenuSet::alarmLimitsChange, this,
            [this] { record(QStringLiteral("alarmLimitsChange")); });
    connect(menus.get(), &MenuSet::checkNachtModus, this,
            [this] { record(QStringLiteral("checkNachtModus")); });
    connect(menus.get(), &MenuSet::setAutoAlarmLimits, this,
            [this] { record(QStringLiteral("setAutoAlarmLimits")); });
    connect(menus.get(), &MenuSet::startFunktionskontrolle, this,
            [this] { record(QStringLiteral("startFunktionskontrolle")); });
    connect(menus.get(), &MenuSet::funktionsKontrolleDone, this,
            [this] { record(QStringLiteral("funktionsKontrolleDone")); });
    connect(global::datenpool, &DatenPool::languageChanged, this, [this] {
        menus->updateLanguageFromRepository();
        view->updateLanguageFromRepository();
    });
    view->show();
}

MenuSetRig::~MenuSetRig()
{
    menus.reset();
    view.reset();
    global::fonts = nullptr;
}

void MenuSetRig::setStartMenu(StartMenu state)
{
    startMenuState = state;
    menus->setStartMenuShown(state != VENTILATING);
    menus->setStartMenuModeChosen(state == MODE_CHOSEN);
}

void MenuSetRig::keys(const QString &sequence)
{
    const QStringList names = sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &name : names)
        key(name);
}

void MenuSetRig::key(const QString &name)
{
    if (name == QLatin1String("close")) {
        menus->closeAllMenus();
    } else if (name == QLatin1String("fk")) {
        menus->setFunktionskontrolleStatus(functionCheck);
        menus->openMenu(MenuSet::MENU_FK_ZUSAMMENFASSUNG, 0);
    } else if (name == QLatin1String("alarmhold")) {
        if (startMenuState == VENTILATING && !menus->isAnyMenuOpen())
            menus->openMenuOnLeftLine(MenuSet::MENU_ALARMGRENZEN, 1);
    } else {
        QVERIFY2(DEVICE_KEYS.contains(name), qPrintable(name));
        QTest::keyClick(view.get(), DEVICE_KEYS.value(name));
    }
    // Keys come further apart than the menus' 10-ms navigation delay.
    if (AtomCustomMenu::activeMenu)
        AtomCustomMenu::activeMenu->handlePendingNavigation();
}

bool MenuSetRig::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view.get() && event->type() == QEvent::KeyPress)
        return controllerKey(static_cast<QKeyEvent *>(event)->key());
    return QObject::eventFilter(watched, event);
}

bool MenuSetRig::controllerKey(int key)
{
    const bool menuOpen = menus->isAnyMenuOpen();
    const auto adjustable = [](int id) { return global::datenpool->isAdjustable(id, -1); };
    switch (key) {
    case Qt::Key_M:
        if (startMenuState == VENTILATING && !menuOpen) {
            global::datenpool->beginPreview();
            menus->openMenu(MenuSet::MENU_MODUS, 0);
        }
        return true;
    case Qt::Key_Tab:
        if (menuOpen)
            return true;
        if (startMenuState == MODE_CHOSEN)
            menus->openMenu(MenuSet::MENU_ALARMGRENZEN, 0);
        else if (startMenuState == PATIENT_PAGE)
            menus->openMenu(MenuSet::MENU_NEUER_PATIENT, 0);
        else if (adjustable(Set::TRIGGER_INSP))
            menus->openMenu(MenuSet::MENU_TRIGGER, 1);
        return true;
    case Qt::Key_Return:
        if (menuOpen)
            return true;
        if (startMenuState == MODE_CHOSEN) {
            setStartMenu(PATIENT_PAGE);
            menus->reopenStartModusMenu();
        } else if (startMenuState == PATIENT_PAGE) {
            menus->openMenu(MenuSet::MENU_FUNKTIONSKONTROLLE, 0);
        } else if (adjustable(Set::DELTA_P)) {
            menus->openMenu(MenuSet::MENU_DELTAP, 1);
        } else if (adjustable(Set::TRIGGER_WINDOW)) {
            const int line = menus->getMenu(MenuSet::MENU_TRIGGER)
                                 ->getItemNoByName(QStringLiteral("triggerWindow"));
            menus->openMenu(MenuSet::MENU_TRIGGER, line);
        }
        return true;
    case Qt::Key_F2:
        if (startMenuState == PATIENT_PAGE)
            return true;
        if (menuOpen)
            menus->closeAllMenus();
        else
            menus->openMenu(MenuSet::MENU_MAIN, 0);
        return true;
    case Qt::Key_F3:
        if (startMenuState == VENTILATING && adjustable(Set::O2) && value(Set::GAS_TYPE) != 1
            && menus->getOpenMenuId() != MenuSet::MENU_O2) {
            if (menuOpen)
                menus->closeAllMenus();
            menus->openMenu(MenuSet::MENU_O2, 1);
        }
        return true;
    case Qt::Key_L:
        if (menuOpen)
            menus->closeAllMenus();
        menus->openMenu(MenuSet::MENU_SPRACHE, 0);
        return true;
    default:
        return false;
    }
}

QString MenuSetRig::focus() const
{
    if (!menus->isAnyMenuOpen())
        return QStringLiteral("none");
    const AdvancedMenu *open = menus->findMenu(menus->getOpenMenuId());
    if (!open)
        return QStringLiteral("missing");
    if (open->isLeftMenu())
        return QStringLiteral("left");
    return open->isRightMenu() ? QStringLiteral("right") : QStringLiteral("plain");
}

AtomCustomMenuItem *MenuSetRig::line(int menuId, const QString &name) const
{
    const AdvancedMenu *m = menu(menuId);
    const int index = m ? m->getItemNoByName(name) : -1;
    return index > 0 ? m->getItem(std::size_t(index)) : nullptr;
}

int MenuSetRig::cursor(int menuId) const
{
    const AdvancedMenu *m = menu(menuId);
    return m ? int(m->getActiveItem()) : -1;
}

int MenuSetRig::pending(int id) const
{
    return global::datenpool->getEPByID(unsigned(id))->previewValue();
}

int MenuSetRig::value(int id) const
{
    return global::datenpool->getEPByID(unsigned(id))->value();
}

void MenuSetRig::setValue(int id, int v) const
{
    global::datenpool->getEPByID(unsigned(id))->setValue(v);
}

int MenuSetRig::fatalEntries() const
{
    return device.io.countLines(QString(), LOG_LEVEL_FATAL);
}

QString MenuSetRig::lastFatal() const
{
    for (auto it = device.io.lines.crbegin(); it != device.io.lines.crend(); ++it) {
        if (it->level == LOG_LEVEL_FATAL)
            return it->place + QLatin1Char(' ') + it->text;
    }
    return QString();
}
