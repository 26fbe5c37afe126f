#pragma once

#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcphase.h"

#include <QtGlobal>

class XcCommandAck;
class XcStatusData;
class XcTestData;

// The measured values of one XC cycle, handed from the sensor side to the data reduction.
// Owns its acknowledgement, its test data and the rest of a taken chain.
class SensorData
{
public:
    SensorData(const SyTavenData &syTaven, const XcMeasuredData &co2, const XcStatusData &status,
               XcCommandAck *ack);
    ~SensorData();

    SensorData(const SensorData &) = delete;
    SensorData &operator=(const SensorData &) = delete;

    SyTavenData syTaven;
    XcMeasuredData co2;
    float pressure = 0.0f; // mbar
    qint32 o2Concentration = 0;
    qint32 xcErrorNumber = 0;
    quint8 phase = PHASE_UNKNOWN;
    bool expirationStart = false;
    bool inspirationStart = false;
    XcCommandAck *cmdAck = nullptr;
    // The controller's test data in its service states; null on the normal road.
    XcTestData *xcDataPruef = nullptr;
    SensorData *next = nullptr;
};
