#pragma once

#include "servicemode/cstandardpage.h"

struct kavix_battery_info;

// "Battery Info": the platform's battery record, refreshed every two seconds. Display only:
// the page never enters edit mode, so Up and Down always scroll the menu.
class CPageAkku : public CStandardPage
{
public:
    static constexpr int REFRESH_MS = 2000;
    static constexpr int ROW_COUNT = 10;
    // Longest firmware text shown; the record's field may lack its terminator.
    static constexpr int FIRMWARE_TEXT_MAX = 31;

    CPageAkku(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    void timerAction() override;
    int getUpdateInterval() override;
    bool enterEditMode() override;
    void fillBatteryRows();

    // The packed manufacturing date (day bits 0-4, month bits 5-8, year - 1980 bits 9-15) as
    // year-month-day without leading zeros.
    static QString manufactureDateText(int packed);
    static QString firmwareText(const kavix_battery_info &info);
};
