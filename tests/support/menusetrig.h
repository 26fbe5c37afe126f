#pragma once

#include "display/corvanatransportsteuernview.h"
#include "display/fontcollection.h"
#include "menus/menuset.h"
#include "support/testdevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The menus of the product definition on a real main view, driven by device keys the way the
// controller passes them on: an open menu filters the keys first, the keys it leaves open or
// close menus as the controller's key table does. The rig records the soft-key assignments
// and the menu set's signals and answers the signals the way the controller does as far as
// the menus see it (start-menu state, pending mode, previews, language).
class MenuSetRig : public QObject
{
    Q_OBJECT

public:
    // The controller's start-menu state: 0 ventilating, 1 patient page, 2 mode chosen.
    enum StartMenu { VENTILATING = 0, PATIENT_PAGE = 1, MODE_CHOSEN = 2 };

    // beforeMenus runs after the device is up and before the menus are built (configuration).
    explicit MenuSetRig(const std::function<void()> &beforeMenus = {});
    ~MenuSetRig() override;

    MenuSetRig(const MenuSetRig &) = delete;
    MenuSetRig &operator=(const MenuSetRig &) = delete;

    void setStartMenu(StartMenu state);
    StartMenu startMenu() const { return startMenuState; }

    // Space-separated device keys (M Tab Return N Up Down F2 F3 L) and stand-ins for what
    // the controller does on other events: "close" (menu time-out: close all menus), "fk"
    // (function check ended, summary opened), "alarmhold" (audio-pause key held).
    void keys(const QString &sequence);
    void key(const QString &name);

    // The open menu's half: "none", "plain", "left" or "right".
    QString focus() const;
    AdvancedMenu *menu(int id) const { return menus->findMenu(id); }
    AtomCustomMenuItem *line(int menuId, const QString &name) const;
    int cursor(int menuId) const;
    int pending(int id) const;
    int value(int id) const;
    void setValue(int id, int value) const;
    // The level-4 entries written so far (assertions and the fatal path).
    int fatalEntries() const;
    QString lastFatal() const;

    // Names of the soft-key assignments emitted, in order ("MENU", "VALUEMENU", ...).
    QStringList softkeys;
    // Signals of the menu set other than the activity report, e.g. "modusChange(6)".
    QStringList signalLog;
    MenuSet::FktStatus functionCheck;

    TestDevice device;
    FontCollection fonts;
    std::unique_ptr<CorvanaTransportSteuernView> view;
    std::unique_ptr<MenuSet> menus;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool controllerKey(int key);
    void record(const QString &name) { signalLog << name; }

    StartMenu startMenuState = VENTILATING;
};
