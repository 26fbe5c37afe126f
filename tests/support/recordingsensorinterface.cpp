/*
 * Counts each CO2 operation in a log owned elsewhere; pump calls then go on to the base class,
 * while the zero calibration only returns the scripted result.
 */
#include "recordingsensorinterface.h"

RecordingSensorInterface::RecordingSensorInterface(Service::State state, Co2Log &log)
    : SensorInterface(state)
    , log(log)
{
}

bool RecordingSensorInterface::executeCO2Command()
{
    ++log.zeroCalibrations;
    return log.zeroCalibrationResult;
}

int RecordingSensorInterface::stopCO2Pump()
{
    ++log.pumpStops;
    return SensorInterface::stopCO2Pump();
}

int RecordingSensorInterface::startCO2Pump()
{
    ++log.pumpStarts;
    return SensorInterface::startCO2Pump();
}
