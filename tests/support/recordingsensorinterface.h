#pragma once

#include "control/link/sensorinterface.h"

// The sensor interface the test platform creates: the real queues and mailbox, with the CO2
// module's operations counted and the zero calibration's result scripted, as the platform's
// CO2 module would answer.
class RecordingSensorInterface : public SensorInterface
{
public:
    // What the CO2 operations of every interface of one platform did; it outlives them.
    struct Co2Log
    {
        int pumpStarts = 0;
        int pumpStops = 0;
        int zeroCalibrations = 0;
        bool zeroCalibrationResult = true;
    };

    RecordingSensorInterface(Service::State state, Co2Log &log);

    bool executeCO2Command() override;
    int stopCO2Pump() override;
    int startCO2Pump() override;

private:
    Co2Log &log;
};
