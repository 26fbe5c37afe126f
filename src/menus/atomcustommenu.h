#pragma once

#include "menus/atomcustommenuitem.h"

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class Ticker;

// One menu of the device screen, built from its element below MenuSection: lists its lines,
// draws them itself, moves a cursor over them with the device keys, scrolls when it is too
// tall and reports the activation of a line by signals. Created hidden, as a child of the
// widget that receives the device keys.
class AtomCustomMenu : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *MENU_SECTION = "/MainApplication/MenuSection/";
    // The menu stands below the screen's top line, its right edge (or its pair's) at x 714.
    static constexpr int MENU_TOP = 55;
    static constexpr int RIGHT_EDGE = 715;
    // Room for a menu on the screen; a taller one scrolls.
    static constexpr int MAX_WIDTH = 700;
    // A taller menu scrolls; its window then ends above the row of setting fields at the
    // bottom of the screen (y 430).
    static constexpr int MAX_HEIGHT = 415;
    static constexpr int MAX_SCROLLED_HEIGHT = 375;
    // Keys arriving within this time are applied as one move.
    static constexpr int NAVIGATION_DELAY_MS = 10;

    // The menu that has the keys: the last one shown or given a cursor below its title.
    static AtomCustomMenu *activeMenu;

    AtomCustomMenu(QWidget *parent, const QString &name);
    ~AtomCustomMenu() override;

    const QString &getKey() const { return key; }
    int getId() const { return ownId; }
    int getParentMenuId() const { return parentMenuId; }
    void setParentMenuId(int id) { parentMenuId = id; }
    int getMinWidth() const { return minWidth; }
    int getHiddenItemCount() const { return hiddenItemCount; }
    unsigned int getActiveItem() const { return currentItem; }
    std::size_t getItemCount() const { return items.size(); }
    const MenuProperties &getMenuProperties() const { return menuProperties; }
    const ITEM_PROPERTIES &getItemProperties() const { return itemProperties; }
    // Steps summed while the navigation ticker runs; negative is up.
    int getPendingNavigation() const { return pendingNavigation; }
    bool isNavigationPending() const;

    AtomCustomMenuItem *getItem(std::size_t id) const;
    int getItemNoByName(const QString &text) const;
    QRect getItemRect(std::size_t nr) const;
    void setActiveItem(std::size_t nr);
    void setSelectedItem(int n);
    void activateItem(std::size_t nr);
    void clearAllItemsInGroup(std::size_t nr);
    void setItemVisible(std::size_t id, bool visible);
    void updateItem(std::size_t i);
    QString getTitle() const;
    void updateTitle(const QString &text);

    void layoutItems();
    void updatePosition();
    void moveCursorDown(int n);
    void moveCursorUp(int n);
    bool scrollDown(bool toEnd);
    bool scrollUp(bool toEnd);
    int selectLastItem();

public slots:
    virtual void show();
    virtual void hide();
    virtual bool updateLanguageFromRepository();
    void handlePendingNavigation();

signals:
    void reportActivity();
    void activated(int index);
    void activated2(int index);
    void aboutToShow();
    void aboutToHide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The width of a right-hand partner this menu stands beside; 0 for a single menu.
    virtual int rightPartnerWidth() const { return 0; }
    bool isSelectable(std::size_t i) const;

    Ticker *navigationTicker = nullptr;

private:
    void readGlobalTokensFromRepository();
    void fillFromRepository();
    void prepareScrollable();
    // One cursor step from the index; scrolls when the step reaches a scroll mark.
    unsigned int stepDown(unsigned int from);
    unsigned int stepUp(unsigned int from);
    void addNavigation(int steps);

    QString key;
    int pendingNavigation = 0;
    int parentMenuId = -1;
    int ownId = -1;
    int hiddenItemCount = 0;
    unsigned int currentItem = 0;
    std::vector<std::unique_ptr<AtomCustomMenuItem>> items;
    // Group number -> indices of its items, in item order.
    std::map<int, std::vector<std::size_t>> actionGroups;
    MenuProperties menuProperties;
    ITEM_PROPERTIES itemProperties;
    int minWidth = 0;
};
