#pragma once

#include "datapool/datenpool.h"
#include "display/corvanatransportsteuernview.h"
#include "menus/advancedmenu.h"
#include "menus/menuhandler.h"

#include <QObject>
#include <QPixmap>
#include <QString>
#include <map>
#include <memory>
#include <vector>

// Every menu of the device screen, built from the definition's MenuSection, and the walk
// through them: opens a menu for the controller, follows the SUBMENUID codes of activated
// lines, moves the focus between the halves of double menus, closes menus, decides the
// soft-key assignment while menus come and go, applies the device configuration and tells
// the controller by signals what the user did. The main view is the parent of every menu.
class MenuSet : public QObject
{
    Q_OBJECT

public:
    // Menu ids: the ID of each menu's Global element.
    enum MENU_ENUM {
        MENU_MAIN = 0,
        MENU_ALARMGRENZEN = 1,
        MENU_KURVEN = 2,
        MENU_OPTIONEN = 3,
        MENU_CO2KONFIG = 4,
        MENU_SPRACHE = 5,
        MENU_BEATMUNGSPARAMETER_EXT = 6,
        MENU_O2 = 7,
        MENU_DELTAP = 8,
        MENU_TRIGGER = 9,
        MENU_AUDIO_VIDEO = 10,
        MENU_GERAETEDATEN = 11,
        MENU_MODUS = 12,
        MENU_PRAEOXYGENIERUNG = 13,
        MENU_GASTYPE = 14,
        MENU_NEUER_PATIENT = 15,
        MENU_FUNKTIONSKONTROLLE = 16,
        MENU_INHALATION = 17,
        MENU_INHALATION_RIGHT = 18,
        MENU_ALARMGRENZEN_RIGHT = 20,
        MENU_BEATMUNGSPARAMETER_EXT_RIGHT = 21,
        MENU_PRAEOXYGENIERUNG_RIGHT = 22,
        MENU_DELTAP_RIGHT = 23,
        MENU_O2_RIGHT = 24,
        MENU_FK_ZUSAMMENFASSUNG = 26,
        MENU_AUDIO_VIDEO_RIGHT = 27,
        MENU_TIMEDATE = 28,
        MENU_TIMEDATE_RIGHT = 29,
        MENU_BACKUPVENTILATION = 30,
        MENU_BACKUPVENTILATION_RIGHT = 31,
        MENU_TRIGGER_RIGHT = 32,
        MENU_FK_ZUSAMMENFASSUNG_RIGHT = 33,
        MENU_FILTERCHANGE = 34,
        MENU_BLUETOOTH = 35,
        MENU_BEATMUNGSPARAMETER = 37,
        MENU_BEATMUNGSPARAMETER_RIGHT = 38,
        MENU_BODYLENGTH = 39,
        MENU_BODYLENGTH_RIGHT = 40,
    };

    // Function-check results: 2 passed, 1 failed, anything else not tested.
    struct FktStatus
    {
        int Keypad = 0;
        int SyTaven = 0;
        int HoseSystem = 0;
        int Sensors = 0;
        int Pneumatic = 0;
        int Filter = 0;
    };
    static constexpr int FKT_PASSED = 2;
    static constexpr int FKT_FAILED = 1;

    // Lines of the results in both halves of the function-check summary.
    struct FktMenu
    {
        static constexpr int SyTaven = 2;
        static constexpr int HoseSystem = 3;
        static constexpr int Pneumatic = 4;
        static constexpr int Sensors = 5;
        static constexpr int Keypad = 6;
        static constexpr int Filter = 7;
    };

    // Background of the right-hand lines whose setting limits the value being edited.
    static constexpr int COUPLED_HIGHLIGHT_COLOR = 7;

    explicit MenuSet(CorvanaTransportSteuernView *view);
    ~MenuSet() override;

    MenuSet(const MenuSet &) = delete;
    MenuSet &operator=(const MenuSet &) = delete;

    // A missing menu is fatal.
    AdvancedMenu *getMenu(int id) const;
    // Null for an id without a menu, without logging.
    AdvancedMenu *findMenu(int id) const;
    void insertMenu(std::unique_ptr<AdvancedMenu> menu);
    std::size_t menuCount() const { return menuMap.size(); }

    void openMenu(MenuSet::MENU_ENUM id, int item);
    // Opens a double menu with the keys in its left half on that line, never in the right
    // (the alarm limits on a held audio-pause key: their first right-hand line has no value).
    void openMenuOnLeftLine(MenuSet::MENU_ENUM id, int line);
    void showMenu(int id, int item);
    void closeAllMenus();
    // Back from the start menu's mode menu leads to the patient menu.
    void reopenStartModusMenu();
    // The controller's start menu stands behind the menus (on its patient page, without a
    // chosen mode, when it comes): a closing menu brings its soft keys back, and a mode chosen
    // ends the menus instead of opening its parameters.
    void setStartMenuShown(bool shown)
    {
        startMenuShown = shown;
        startMenuModeChosen = false;
    }
    bool isStartMenuShown() const { return startMenuShown; }
    // The start menu shows the values of a chosen mode (its soft keys: start ventilation,
    // alarm limits, back) rather than its patient page.
    void setStartMenuModeChosen(bool chosen) { startMenuModeChosen = chosen; }
    void setFunktionskontrolleStatus(const FktStatus &status);
    void updateLanguageFromRepository();
    void layoutMenus();
    // Loads a picture and keeps it for the life of the menus.
    const QPixmap *allocBitmap(const QString &file);
    void hideCo2Items();

    int getOpenMenuId() const { return openMenuId; }
    bool isAnyMenuOpen() const { return anyMenuOpen; }
    CorvanaTransportSteuernView *getView() const { return view; }
    MenuHandler &getMenuHandler() { return handler; }

    const QPixmap &getTestOkPicture() const { return testOkP; }
    const QPixmap &getTestFailedPicture() const { return testFailedP; }
    const QPixmap &getTestUnknownPicture() const { return testUnknownP; }

    // The controller owns the menu set and connects, directly:
    // changeSkBelegung -> view setSkBelegung; menuActivity -> its menu time-out restart;
    // modusChange -> setBeatmungsModus; audioVideoChange and checkNachtModus ->
    // updateAudioVideo (checkNachtModus also -> view updateNachtModus); setAutoAlarmLimits,
    // startFunktionskontrolle -> enterFunktionsKontrolle, funktionsKontrolleDone ->
    // enterStartMenu_afterFunktionskontrolleDone, activateBeatmungsModus; and the backup
    // handler's updateModusMenu -> highlightBackupMode. The language change reaches the
    // menus through its updateLanguageFromRepository.
signals:
    void changeSkBelegung(CorvanaTransportSteuernView::SK_BELEGUNG assignment);
    void menuActivity();
    void modusChange(int mode);
    void audioVideoChange();
    void alarmLimitsChange();
    void checkNachtModus();
    void setAutoAlarmLimits();
    void showPreOxygenation(int value);
    void startFunktionskontrolle();
    void funktionsKontrolleDone();
    void activateBeatmungsModus();

public slots:
    void menuActivation(int i);
    void resetFilterTimer(int i);
    void reReadAlarmLimits();
    void highlightBackupMode(int mode);
    void updateViewHighlight(const EntangledList &list);

private:
    bool fillFromRepository();
    void connectMenuHandler();
    void applyDeviceConfiguration();
    void limitBodyHeight();
    void setRampPictures();
    // The patient menu's refresh shows every patient line; the configuration hides one.
    void applyBodyLengthConfiguration();
    void menuClosed(int id);
    // The function-check summary's filter line: days until the change, or the hygiene
    // filter's remaining life.
    void showFilterLine();
    void setMenuItemVisible(int menuId, const QString &name, bool visible);

    CorvanaTransportSteuernView *view;
    MenuHandler handler;
    bool startMenuShown = false;
    bool startMenuModeChosen = false;
    QPixmap testOkP;
    QPixmap testFailedP;
    QPixmap testUnknownP;
    std::vector<std::unique_ptr<QPixmap>> allocatedBitmaps;
    int openMenuId = -1;
    bool anyMenuOpen = false;
    // Widgets on the view, owned here. Declared last, so destroyed first: before the handler
    // that serves them and the pictures their lines show. The controller that owns the menu
    // set goes before the view.
    std::map<int, std::unique_ptr<AdvancedMenu>> menuMap;
};
