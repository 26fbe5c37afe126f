#pragma once

#include "control/corvanatransportsteuernprocess.h"
#include "menus/menuset.h"
#include "support/controllerrig.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The menus of the product definition as the controller owns them, driven by device keys
// through the real controller: an open menu filters the keys first, the controller's key
// table gets the rest. The rig records the soft-key assignments and the signals of the menu
// set, and brings the controller into a start-menu state by the keys and commands that lead
// there. It starts ventilating (the last settings resumed by M on the patient page).
class MenuSetRig : public QObject, public ControllerRig
{
    Q_OBJECT

public:
    using StartMenu = CorvanaTransportSteuernProcess::StartMenuState;

    // beforeMenus runs after the device is up and before the view with its controller and
    // menus is built (configuration).
    explicit MenuSetRig(const std::function<void()> &beforeMenus = {});
    ~MenuSetRig() override;

    MenuSetRig(const MenuSetRig &) = delete;
    MenuSetRig &operator=(const MenuSetRig &) = delete;

    // From ventilation: the patient page by a standby and a recovery (the simulator's key A),
    // a chosen mode by the patient and mode menus (adult, IPPV). The records start empty.
    void setStartMenu(StartMenu state);
    StartMenu startMenu() const { return controller()->getStartMenuState(); }

    // Space-separated device keys (M Tab Return N Up Down F2 F3 F4 L) and stand-ins for what
    // the controller does on other events: "close" (close all menus, as its menu time-out),
    // "fk" (the function check ended with functionCheck, its summary opened), "alarmhold"
    // (the audio-pause key held until its timer opens the alarm menu, then released).
    void keys(const QString &sequence);
    void key(const QString &name);

    // The open menu's half: "none", "plain", "left" or "right".
    QString focus() const;
    AdvancedMenu *menu(int id) const { return menus->findMenu(id); }
    AtomCustomMenuItem *line(int menuId, const QString &name) const;
    int cursor(int menuId) const;
    void setValue(int id, int value) const;
    // The level-4 entries written so far (assertions and the fatal path).
    int fatalEntries() const;
    QString lastFatal() const;

    // Names of the soft-key assignments the menu set emitted, in order ("MENU", ...).
    QStringList softkeys;
    // Signals of the menu set other than the activity report, e.g. "modusChange(6)".
    QStringList signalLog;
    MenuSet::FktStatus functionCheck;

    // The controller's menus.
    MenuSet *menus = nullptr;

private:
    void record(const QString &name) { signalLog << name; }
};
