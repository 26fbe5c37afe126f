/*
 * Drives the controller's menu set by named keys and records what it emits. The constructor
 * connects the recorders, waits out the key lock and resumes ventilation, then empties the records
 * so that a test sees only its own signals. Keys go to the view as real key events, followed by
 * any pending menu navigation. The query methods read menus and log without changing them.
 */
#include "menusetrig.h"

#include "app/globals.h"
#include "datapool/datenpool.h"

#include <QMap>
#include <QTest>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;
using Process = CorvanaTransportSteuernProcess;

const QMap<QString, Qt::Key> DEVICE_KEYS = {
    {QStringLiteral("M"), Qt::Key_M},           {QStringLiteral("Tab"), Qt::Key_Tab},
    {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("N"), Qt::Key_N},
    {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
    {QStringLiteral("F2"), Qt::Key_F2},         {QStringLiteral("F3"), Qt::Key_F3},
    {QStringLiteral("F4"), Qt::Key_F4},         {QStringLiteral("L"), Qt::Key_L},
    {QStringLiteral("A"), Qt::Key_A},
};

// Indexed by the SK_BELEGUNG value, so the order must follow that enumeration.
const char *const SOFTKEY_NAMES[] = {"BEATMUNG", "MENU", "VALUEMENU", "STARTMENU", "AFTER_FK"};

// The board's answers between the keys: the key lock ends and sensor data arrives.
constexpr int SETTLE_MS = 50;

} // namespace

MenuSetRig::MenuSetRig(const std::function<void()> &beforeMenus)
    : ControllerRig(Board::Scripted, true, nullptr, StartOptions(), beforeMenus)
{
    menus = &controller()->getMenuSet();
    // Soft-key assignments go to a list of their own, so their order relative to the entries in
    // signalLog is not recorded.
    connect(menus, &MenuSet::changeSkBelegung, this, [this](View::SK_BELEGUNG assignment) {
        softkeys << QLatin1String(SOFTKEY_NAMES[assignment]);
    });
    // The only recorder that keeps its argument: mode 6 is logged as "modusChange(6)". The others
    // log the bare signal name.
    connect(menus, &MenuSet::modusChange, this,
            [this](int mode) { record(QStringLiteral("modusChange(%1)").arg(mode)); });
    connect(menus, &MenuSet::activateBeatmungsModus, this,
            [this] { record(QStringLiteral("activateBeatmungsModus")); });
    connect(menus, &MenuSet::audioVideoChange, this,
            [this] { record(QStringLiteral("audioVideoChange")); });
    connect(menus, &MenuSet::alarmLimitsChange, this,
            [this] { record(QStringLiteral("alarmLimitsChange")); });
    connect(menus, &MenuSet::checkNachtModus, this,
            [this] { record(QStringLiteral("checkNachtModus")); });
    connect(menus, &MenuSet::setAutoAlarmLimits, this,
            [this] { record(QStringLiteral("setAutoAlarmLimits")); });
    connect(menus, &MenuSet::startFunktionskontrolle, this,
            [this] { record(QStringLiteral("startFunktionskontrolle")); });
    connect(menus, &MenuSet::funktionsKontrolleDone, this,
            [this] { record(QStringLiteral("funktionsKontrolleDone")); });

    // On the patient page once the keys are let through; M resumes the last settings.
    run(int(Process::KEY_LOCK_MS) + SETTLE_MS);
    key(QStringLiteral("M"));
    run(SETTLE_MS);
    // If the start menu is still shown, the check fails the test and leaves the constructor before
    // the records are emptied.
    QVERIFY(startMenu() == StartMenu::NotShown);
    softkeys.clear();
    signalLog.clear();
}

// Members are destroyed before the base classes, and the QObject base, which would drop the
// connections, goes last. Without this call the view would still be alive, and able to emit, after
// softkeys and signalLog are gone.
MenuSetRig::~MenuSetRig()
{
    // The recorders above are members of this rig: no signal may reach them afterwards.
    destroyView();
}

// Does nothing when the state is already reached, and then keeps the records. Otherwise it must
// start from NotShown: going from one start-menu state to another fails the check.
void MenuSetRig::setStartMenu(StartMenu state)
{
    if (state == startMenu())
        return;
    QVERIFY(startMenu() == StartMenu::NotShown);
    // A standby shows the patient page, the recovery keeps it.
    key(QStringLiteral("A"));
    run(SETTLE_MS);
    // The sequence counts cursor steps, so reordering the lines of these menus would choose
    // another patient or mode.
    if (state == StartMenu::ModeChosen)
        keys(QStringLiteral("Tab Return Down Down Down Down Down Return"));
    QVERIFY(startMenu() == state);
    softkeys.clear();
    signalLog.clear();
}

// Splits at spaces and skips empty parts, so repeated spaces do no harm. A name that fails in
// key() does not stop the ones after it.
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
        // Passes on the result the test has put into functionCheck before asking for "fk".
        menus->setFunktionskontrolleStatus(functionCheck);
        menus->openMenu(MenuSet::MENU_FK_ZUSAMMENFASSUNG, 0);
    } else if (name == QLatin1String("alarmhold")) {
        // An active timer shows that the controller took the press as the start of a hold. The
        // menu is then opened directly instead of moving the clock; otherwise only press and
        // release take place.
        QTest::keyPress(view.get(), Qt::Key_F4);
        if (controller()->getAlarmMenuTimer().isActive())
            controller()->openAlarmMenu();
        QTest::keyRelease(view.get(), Qt::Key_F4);
    } else {
        QVERIFY2(DEVICE_KEYS.contains(name), qPrintable(name));
        QTest::keyClick(view.get(), DEVICE_KEYS.value(name));
    }
    // Keys come further apart than the menus' 10-ms navigation delay.
    if (AtomCustomMenu::activeMenu)
        AtomCustomMenu::activeMenu->handlePendingNavigation();
}

// "missing" means that the menu set reports an open menu whose id it cannot find. "plain" is a
// menu that is neither a left nor a right half.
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

// Null for an unknown menu or name, and also for index 0, so the item at index 0 cannot be fetched
// this way.
AtomCustomMenuItem *MenuSetRig::line(int menuId, const QString &name) const
{
    const AdvancedMenu *m = menu(menuId);
    const int index = m ? m->getItemNoByName(name) : -1;
    return index > 0 ? m->getItem(std::size_t(index)) : nullptr;
}

// The active item's index, or -1 when there is no such menu.
int MenuSetRig::cursor(int menuId) const
{
    const AdvancedMenu *m = menu(menuId);
    return m ? int(m->getActiveItem()) : -1;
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
    // Walks the log from its newest line back and returns the first fatal one as place and text;
    // empty when there is none.
    for (auto it = device.io.lines.crbegin(); it != device.io.lines.crend(); ++it) {
        if (it->level == LOG_LEVEL_FATAL)
            return it->place + QLatin1Char(' ') + it->text;
    }
    return QString();
}
