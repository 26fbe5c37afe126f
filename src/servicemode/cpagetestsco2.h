#pragma once

#include "servicemode/csensortestpage.h"

// "CO₂ Sensor": the CO2 module's measurement and pressure while its pump runs, its zero
// calibration, and whether the device has a CO2 module at all.
class CPageTestsCO2 : public CSensorTestPage
{
public:
    static constexpr int ROW_MEASUREMENT = 0;
    static constexpr int ROW_PRESSURE = 1;
    static constexpr int ROW_ZERO_CALIBRATION = 2;
    static constexpr int ROW_MODULE_INSTALLED = 3;
    static constexpr int BACK_ROW = 4;
    static constexpr int ROWS = 5;

    CPageTestsCO2(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    void timerAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void leaveAction() override;

private:
    void zeroCalibration();
    void toggleModuleInstalled();

    // A zero calibration succeeded during this visit of the page.
    bool zeroCalibrationDone = false;
};
