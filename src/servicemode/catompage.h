#pragma once

#include <QWidget>

// A service page: one screen of the service mode, created once by the shell and shown while it
// is the current page. In scroll mode the shell moves between pages; in edit mode the page
// gets the keys.
class CAtomPage : public QWidget
{
public:
    static constexpr int NO_REFRESH = -1;
    static constexpr int SLOW_REFRESH_MS = 2000;

    CAtomPage(QWidget *parent, int id);

    int getPageId() const { return pageId; }
    bool isEditMode() const { return editMode; }

    // The row cursor stands on the page's BACK row.
    virtual bool isBackSelected();
    // Refresh period in ms; below 1 means no refresh.
    virtual int getUpdateInterval();
    // Periodic refresh, run by the shell's update timer.
    virtual void timerAction();
    // Handles a key in edit mode. Returns the index of the page to show: the own index to
    // stay, another index to switch (that page starts in edit mode), -1 to leave edit mode.
    virtual int keyPressEvent(int key);
    // The page becomes current.
    virtual void enterAction();
    // The page stops being current.
    virtual void leaveAction();
    virtual void setItemHighlight(int row, int style);
    virtual void showPageNumber(bool scrolling);
    virtual bool enterEditMode();
    virtual void leaveEditMode();

    // The widget's own key handler stays reachable beside the page protocol's.
    using QWidget::keyPressEvent;

protected:
    int pageId;
    bool editMode = false;
};
