#pragma once

#include "servicemode/cstandardpage.h"

// "Version Information": the hardware and software versions of the device's modules, the
// valve type and the operating hours. Display only: the page never enters edit mode, so Up
// and Down always scroll the menu.
class CPageVersions : public CStandardPage
{
public:
    static constexpr int ROW_VALVE_TYPE = 7;
    static constexpr int ROW_OPERATING_HOURS = 8;
    static constexpr int ROW_COUNT = 9;
    static constexpr float VERSION_FRACTION = 0.55f;
    static constexpr QRect HINT_GEOMETRY {85, 400, 630, 30};

    CPageVersions(QWidget *parent, int id, CStandardView *view);

    // Builds the rows and reads every version, which may take several seconds when the
    // controller does not answer.
    void enterAction() override;
    bool enterEditMode() override;
    void leaveEditMode() override;
    void fillVersionRows();

    bool areAllVersionsRead() const { return allVersionsRead; }
    // "(h:m:s)  " followed by the hours, minutes and seconds.
    static QString operatingHoursText(quint32 seconds);

private:
    // The valve type of the controller's test data; "n/a" unless its service mode runs and
    // a record is queued.
    static QString valveType();

    bool allVersionsRead = false;
};
