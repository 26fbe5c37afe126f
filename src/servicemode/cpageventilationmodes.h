#pragma once

#include "servicemode/cstandardpage.h"

#include <QString>
#include <vector>

class CLabel;

// The shown name of a ventilation mode: the display text of that value of B_MODE.
QString getModeName(int mode);

// Switches each ventilation mode on or off for the mode menu and opens the preset editor of an
// enabled mode. Every row has the mode's name, an on/off field and an "edit presets" field;
// the cursor runs over the selectable fields, BACK last.
class CPageVentilationModes : public CStandardPage
{
public:
    struct VentModeEntry
    {
        QString name;
        int mode;
        int presetPage;
    };

    static constexpr int MODE_COUNT = 10;
    static constexpr int FIELD_COUNT = 2 * MODE_COUNT + 1;
    static constexpr int BACK_FIELD = FIELD_COUNT - 1;
    static constexpr int PIXEL_SIZE = 20;
    static constexpr int INDENT = 10;
    static constexpr int FIELD_WIDTH = 206;
    static constexpr int FIELD_HEIGHT = 30;
    static constexpr int NAME_X = 85;
    static constexpr int ON_OFF_X = 297;
    static constexpr int EDIT_X = 509;
    static constexpr int FIRST_ROW_Y = 55;
    static constexpr int ROW_PITCH = 33;

    CPageVentilationModes(QWidget *parent, int id, CStandardView *view);

    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void enterAction() override;
    void leaveAction() override;
    bool enterEditMode() override;
    void leaveEditMode() override;

    const std::vector<CLabel *> &getEditLabels() const { return editLabels; }
    const std::vector<CLabel *> &getNameLabels() const { return nameLabels; }
    const std::vector<VentModeEntry> &getModeEntries() const { return modeEntries; }
    int getSelectedLabel() const { return selectedLabel; }

private:
    CLabel *makeLabel(int x, int y, const QString &text);
    void refresh();

    // Per row the on/off field (2 r) and the "edit presets" field (2 r + 1), BACK last.
    std::vector<CLabel *> editLabels;
    std::vector<CLabel *> nameLabels;
    CLabel *backLabel = nullptr;
    int selectedLabel = -1;
    std::vector<VentModeEntry> modeEntries;
};
