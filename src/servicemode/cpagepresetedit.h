#pragma once

#include "datapool/integereinstellparameter.h"
#include "servicemode/cstandardpage.h"

#include <vector>

class CDoubleLabel;

// The preset editor of one ventilation mode: the presets of every setting the mode uses, in
// one column per patient group (infant, child, adult), each column with a field that resets
// it to the factory table. Modes with alarm limits have a second sub-page for those, switched
// with SK3. The cursor runs column by column over the value and reset fields, BACK last.
class CPagePresetEdit : public CStandardPage
{
public:
    enum PEditPage { VENTILATION_SETTINGS = 0, ALARM_LIMITS = 1 };

    static constexpr int COLUMN_COUNT = IntegerEinstellParameter::PATIENT_TYPE_COUNT;
    static constexpr int PIXEL_SIZE = 14;
    static constexpr int HEADER_TOP = 55;
    static constexpr int FIRST_ROW_TOP = 78;
    static constexpr int ROW_PITCH = 23;
    static constexpr int ROW_HEIGHT = 22;
    static constexpr int FIELD_WIDTH = 155;
    static constexpr int NAME_X = 83;
    static constexpr int NAME_WIDTH = 165;
    static constexpr float LABEL_FRACTION = 0.75f;
    static constexpr float VALUE_FRACTION = 0.4f;
    // Where BACK returns to.
    static constexpr int VENTILATION_MODES_PAGE = 1;

    CPagePresetEdit(QWidget *parent, int id, CStandardView *view, int vMode, bool hasAlarmLimits);
    ~CPagePresetEdit() override;

    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void enterAction() override;
    void leaveAction() override;

    // Builds the headers, rows, reset fields and BACK of a sub-page; the cursor on BACK.
    void setupLabels(PEditPage page);
    // The factory presets of the shown settings for one patient group.
    void loadDefaults(IntegerEinstellParameter::PATIENT_TYPE patient) const;
    void deleteLabels();
    // Styles the selectable field at index (every one for -1) and redraws value fields.
    void updateLabels(int index) const;

    int getVMode() const { return vMode; }
    bool getHasAlarmLimits() const { return hasAlarmLimits; }
    PEditPage getEditPage() const { return editPage; }
    int getSelectedLabel() const { return selectedLabel; }
    bool isEditing() const { return editing; }
    const std::vector<CDoubleLabel *> &getEditLabels() const { return editLabels; }
    const std::vector<CDoubleLabel *> &getStaticLabels() const { return staticLabels; }
    const std::vector<IntegerEinstellParameter *> &getShownParameters() const
    {
        return shownParameters;
    }
    CDoubleLabel *getResetLabel(int column) const { return resetLabels[column]; }
    CDoubleLabel *getBackLabel() const { return backLabel; }

private:
    bool isShown(const IntegerEinstellParameter *ep, PEditPage page) const;
    QString rowName(const IntegerEinstellParameter *ep, PEditPage page) const;
    CDoubleLabel *addLabel(CDoubleLabel *label, int x, int top, int width);

    PEditPage editPage = VENTILATION_SETTINGS;
    int vMode;
    // Column by column: the value fields, then the reset field; BACK last.
    std::vector<CDoubleLabel *> editLabels;
    // Column headers and row names.
    std::vector<CDoubleLabel *> staticLabels;
    std::vector<IntegerEinstellParameter *> shownParameters;
    CDoubleLabel *resetLabels[COLUMN_COUNT] = {};
    CDoubleLabel *backLabel = nullptr;
    int selectedLabel = -1;
    bool hasAlarmLimits;
    bool editing = false;
};
