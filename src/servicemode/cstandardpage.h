#pragma once

#include "servicemode/catompage.h"
#include "servicemode/cstandardview.h"

#include <QTimer>

class CLabel;
class CDoubleLabel;

// A page of rows on the shared view: a cursor over the right column, the soft-key legend, the
// page number, a 20-ms key guard after blocking actions and the valve control of encoders 0
// and 1.
class CStandardPage : public CAtomPage
{
    Q_OBJECT

public:
    // Valve ids of controlValve.
    enum t_Valves { BYPASS_VALVE = 2, INJECTOR_VALVE = 3 };

    // Soft-key legend bits.
    static constexpr int LEGEND_UP = 1;
    static constexpr int LEGEND_DOWN = 2;
    static constexpr int LEGEND_ENTER = 4;
    static constexpr int LEGEND_VALVES = 8;
    static constexpr int LEGEND_USUAL = LEGEND_UP | LEGEND_DOWN | LEGEND_ENTER;

    static constexpr int KEY_GUARD_MS = 20;
    static constexpr int VALVE_REPEAT_MS = 20;
    static constexpr int VALVE_FINE_STEP_MA = 1;
    static constexpr int VALVE_COARSE_STEP_MA = 10;
    static constexpr int VALVE_MAX_MA = 1000;
    // Sensor records averaged for the measured valve currents.
    static constexpr int VALVE_CURRENT_RECORDS = 40;

    // Valve setpoints in mA, shared by every page that controls the valves.
    static int bypassCurrent;
    static int injectorCurrent;

    CStandardPage(QWidget *parent, int id, CStandardView *view);

    // True: the Enter that opens edit mode goes no further.
    virtual bool consumeFirstEnter();

    // The pages of the scroll menu that end in a BACK row.
    bool isTopLevelPage() const;
    // Moves the cursor with Up and Down over the right rows, wrapping; with a mask (one byte
    // per right row, 0 = disabled) disabled rows are passed over.
    void moveSelection(int key, const char *enabledMask = nullptr, int maskLength = 0);
    void setSoftkeyLegend(int flags);
    // false drops keys at once; true accepts them again KEY_GUARD_MS later.
    void startKeyRepeat(bool on);
    void showRows();
    void clearRows();
    void showValveCurrents(bool on);

    int getCursorRow() const { return cursorRow; }
    bool areKeyEventsEnabled() const { return keyEventsEnabled; }

    static bool isEnterKey(int key) { return key == Qt::Key_N || key == Qt::Key_Return; }

    bool isBackSelected() override;
    void leaveAction() override;
    void setItemHighlight(int row, int style) override;
    void showPageNumber(bool scrolling) override;
    bool enterEditMode() override;
    void leaveEditMode() override;

public slots:
    void keyEventKillTimerExpired();

protected:
    // Writes a test page's own title into the page-number field, where it stays in edit mode.
    void showOwnTitle(const QString &title);

    // Steps a valve setpoint: direction 1 down, 0 up, -1 to zero, anything else keeps it.
    // Steps within VALVE_REPEAT_MS of the previous one are coarse.
    void controlValve(t_Valves valve, int direction);

    int cursorRow = 0;
    int leftRowCount = 0;
    int rightRowCount = 0;
    CLabel *softkeyLabels[CStandardView::SOFTKEY_LABEL_COUNT];
    CLabel *headerLabels[CStandardView::HEADER_LABEL_COUNT];
    CDoubleLabel *leftLabels[CStandardView::ROW_COUNT];
    CDoubleLabel *rightLabels[CStandardView::ROW_COUNT];
    CLabel *hintLabel;
    bool keyEventsEnabled = false;
    QTimer keyEventKillTimer;
    QTimer valveRepeatTimer;

private:
    QString ownTitle;
};
