#pragma once

#include "servicemode/cstandardpage.h"
#include "servicemode/cxcutils.h"

#include <QString>

// What the sensor test pages share: a refresh every 500 ms from the averaged test data of the
// XC controller, their title in the middle header, the valve keys of encoders 0 and 1 and the
// way back to "Module Tests".
class CSensorTestPage : public CStandardPage
{
public:
    static constexpr int REFRESH_MS = 500;
    // Sensor records averaged for one refresh.
    static constexpr int AVERAGED_RECORDS = 40;
    // "Module Tests", which opened the page.
    static constexpr int BACK_PAGE = 8;
    // Legend: ENTER and the valve control (bit 16 of the original value changes nothing).
    static constexpr int LEGEND_VALVE_PAGE = 28;

    CSensorTestPage(QWidget *parent, int id, CStandardView *view);

    int getUpdateInterval() override;

protected:
    void showTitle(const QString &title);
    // Keys '1' and '2' lower and raise the bypass valve current, '3' and '4' the injector's;
    // false for any other key.
    bool handleValveKey(int key);
    // The averaged channels into out; every channel reads -1 when there are none.
    static bool readChannels(float *out);
};
