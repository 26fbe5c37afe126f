#pragma once

#include "datapool/datenpool.h"
#include "menus/atomcustommenu.h"

#include <QString>

// A menu that can be one half of a double menu: the left half lists the names of settings,
// the right half, drawn directly to its right, their values line for line. Activating a
// setting line moves the cursor into the right half, where the keys step the value as a
// pending value within its limits and those of coupled settings; confirming hands it to
// the setting and returns the cursor to the left half.
class AdvancedMenu : public AtomCustomMenu
{
    Q_OBJECT

public:
    AdvancedMenu(QWidget *parent, const QString &name);

    int getDoubleMenuID() const;
    bool isLeftMenu() const { return isLeft; }
    bool isRightMenu() const { return isRight; }
    void setRightMenu(AdvancedMenu *rMenu);
    void setLeftMenu(AdvancedMenu *lMenu);
    AdvancedMenu *getRightMenu() const { return rightMenu; }
    AdvancedMenu *getLeftMenu() const { return leftMenu; }
    int getItemNoByParameterId(int id) const;

    // Left half: shares the full title between the two halves' title lines.
    void splitDoubleMenuTitle();
    QString getFullTitle() const;
    // Shown until the next hide().
    void setTemporaryTitle(const QString &text);

signals:
    // The settings that limit the value being edited; empty when editing ends.
    void updateViewHighlight(const EntangledList &list);

public slots:
    void readEinstellParameter();
    bool readEinstellParameter(int i, EntangledList *list);
    void hide() override;
    bool updateLanguageFromRepository() override;
    void handleDelayedUpdate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    int rightPartnerWidth() const override;

private:
    void readTokensFromRepository();
    bool handleValueKey(int key);
    void stepValue(AtomCustomMenuItem &line, int setting, bool up);
    void confirmValue();
    bool handleLeftConfirm();
    void adaptTiToNewFrequency(int frequencySetting, int tiSetting, int newFrequency);
    int textWidth(const QString &text) const;

    bool isRight = false;
    bool isLeft = false;
    int double_menu_id = -1;
    // Owned by the menu set.
    AdvancedMenu *rightMenu = nullptr;
    AdvancedMenu *leftMenu = nullptr;
    QString fullTitle;
    QString savedTitle;
};
