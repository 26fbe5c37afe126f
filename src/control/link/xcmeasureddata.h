/*
 * Holds one cycle's CO2 readings as plain fields; nothing here converts between percent, mmHg and
 * kPa, so the writer must fill all three consistently.
 */
#pragma once

#include <QtGlobal>

// The CO2 block of the XC controller for one cycle.
class XcMeasuredData
{
public:
    static constexpr quint32 INITIAL_HEADER = 256;

    XcMeasuredData() = default;

    quint32 header = INITIAL_HEADER;
    // False until a writer such as BreathSimulationModel::fillCo2 sets it, which tells default
    // zeros from measured ones.
    bool valid = false;
    quint8 status1 = 0;
    quint8 status2 = 0;
    float co2Percent = 0.0f;
    float co2mmHg = 0.0f;
    float co2kPa = 0.0f;
    float co2iPercent = 0.0f;
    float co2immHg = 0.0f;
    float co2ikPa = 0.0f;
    float etco2Percent = 0.0f;
    float etco2mmHg = 0.0f;
    float etco2kPa = 0.0f;
    quint16 co2Pressure = 0; // hPa
    qint32 co2Aux1 = -1;
    qint32 co2Aux2 = -1;
    bool co2Failure = false;
    bool co2Temperature = false;
    bool co2Occlusion = false;
    bool co2Leakage = false;
    quint32 reserved = 0;
};
