#pragma once

#include "servicemode/csensortestpage.h"

#include <QString>

// "Pressure Sensors": the six pressure sensors of the device, their zero calibrations, the
// calibration of the atmospheric sensor against an entered pressure, the reset of the
// calibration memory and the valve control.
class CPageTestsPressure : public CSensorTestPage
{
public:
    static constexpr int ROW_INPUT = 0;
    static constexpr int ROW_VALVE = 1;
    static constexpr int ROW_PEEP = 2;
    static constexpr int ROW_DEVICE = 3;
    static constexpr int ROW_PATIENT = 4;
    static constexpr int ROW_ATMOSPHERIC = 5;
    static constexpr int ROW_RESET_EEPROM = 6;
    static constexpr int BACK_ROW = 7;
    static constexpr int LEFT_ROWS = 7;
    static constexpr int RIGHT_ROWS = 8;
    // Legend: UP, DOWN, ENTER and the valve control (bit 16 changes nothing).
    static constexpr int LEGEND_PRESSURE_PAGE = 31;
    static constexpr QRect HINT_GEOMETRY {85, 340, 625, 60};

    CPageTestsPressure(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    void timerAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    bool isAtmosphericEntryActive() const { return atmosphericEntry; }
    int getAtmosphericTarget() const { return atmosphericTarget; }

private:
    int navigate(int key);
    void editAtmosphericTarget(int key);
    void startAtmosphericEntry();
    // A calibration of the sensor against the actual value, or the reset of the calibration
    // memory for a negative sensor, with the keys and the refresh held meanwhile.
    void calibrate(int sensor, int actual);
    void showHint();

    const QString rowNames[LEFT_ROWS];
    const QString rowHints[RIGHT_ROWS];
    // The channels of the last refresh.
    float averagedSensors[CXCUtils::SENSOR_CHANNELS];
    bool atmosphericEntry = false;
    int atmosphericTarget = 0; // hPa
    bool calibrationRunning = false;
};
