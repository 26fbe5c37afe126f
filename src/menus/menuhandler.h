#pragma once

#include <QObject>
#include <QString>

class AdvancedMenu;
class AtomCustomMenuItem;
class MenuSet;

// The behaviour of particular menus: prepares their contents before they are shown (check
// marks, hidden lines, units, the device data) and carries out what particular lines mean
// (mode, patient group, language, curve view, date and time, automatic alarm limits,
// function check). Value editing, toggles, radio entries bound to a setting and the walk
// through the menu tree are generic and live in the menus and the menu set.
class MenuHandler : public QObject
{
    Q_OBJECT

public:
    // Lines of the device data menu filled here.
    enum GeraeteDatenLine {
        PosVoDA = 2,
        PosXC = 3,
        PosSerial = 4,
        PosDeviceId = 5,
        PosFktTime = 8,
    };
    // Lines of the backup ventilation menu that choose the kind of control.
    static constexpr int BACKUP_PRESS_LINE = 3;
    static constexpr int BACKUP_VOL_LINE = 4;
    // Background of the mode lines while backup ventilation runs (red).
    static constexpr int BACKUP_MODE_COLOR = 2;

    explicit MenuHandler(MenuSet *menuSet);

    // Before a menu is shown: the mode being chosen in the ventilation parameters' title.
    void onShowMenu(AdvancedMenu *menu, int id);
    // Before the menu set handles the activation of a line with a code of -1 or more.
    void onMenuActivation(AdvancedMenu *menu, int openMenuId, AtomCustomMenuItem *line, int index);
    // Marks the backup mode's line in the mode menu while backup ventilation runs.
    void highlightBackupMode(int mode);

    // The hygiene-filter text with the remaining filter life, e.g. "... (80%)".
    static QString getHygPercentString();

signals:
    void modusChange(int mode);
    void setAutoAlarmLimits();
    void startFunktionskontrolle();
    void restoreStartMenu();

public slots:
    void menu_open_ALARMGRENZEN();
    void menu_open_SPRACHE();
    void item_activated_SPRACHE(int index);
    void menu_open_GERAETEDATEN();
    void item_activated_ALARMLIMITS(int index);
    void item_activated_MAIN(int index);
    void menu_open_KURVEN();
    void item_activated_KURVEN(int index);
    void item_activated_FUNKTIONSKONTROLLE(int index);
    void menu_open_MODUS();
    int getItemNoForBeatmungsmodus(int mode);
    void item_activated_MODUS(int index);
    void menu_MODUS_setNivType();
    void menu_open_FILTERCHANGE();
    void menu_update_BACKUPVENTILATION(int index);
    void menu_update_BACKUPVENTILATION();
    void item_activated_NEUER_PATIENT(int index);
    void setEinstellParameterToSystemTime();
    void menu_open_TIMEDATE_RIGHT();
    void item_activated_TIMEDATE_RIGHT(int index);

private:
    // The name of a line of a menu; empty when either is missing.
    QString itemName(int menuId, int index) const;

    MenuSet *menuSet;
};
