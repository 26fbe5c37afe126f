#pragma once

#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcphase.h"

#include <QtGlobal>

class XcStatusData;

// Alarm bits of the XC controller (AlarmSharedData::alarmFlags); bits 0 and 1 carry no meaning.
constexpr quint16 FLAG_PRESSURE_LIMIT_HIGH = 0x0004;
constexpr quint16 FLAG_VOLUME_INCONSTANT = 0x0008;
constexpr quint16 FLAG_TEMPERATURE_LOW = 0x0010;
constexpr quint16 FLAG_TEMPERATURE_CRITICAL = 0x0020;
constexpr quint16 FLAG_TEMPERATURE_HIGH = 0x0040;
constexpr quint16 FLAG_FLOW_DEVIATION = 0x0080;
constexpr quint16 FLAG_DEVICE_FAULT = 0x0100;
constexpr quint16 FLAG_APNOEA = 0x0200;
constexpr quint16 FLAG_PRESSURE_LIMIT_LOW = 0x0400;
constexpr quint16 FLAG_PEEP_HIGH = 0x0800;
constexpr quint16 FLAG_O2_HIGH = 0x1000;
constexpr quint16 FLAG_O2_LOW = 0x2000;
constexpr quint16 FLAG_SUPPLY_PRESSURE_HIGH = 0x4000;
constexpr quint16 FLAG_SUPPLY_PRESSURE_LOW = 0x8000;

// The alarm-relevant values of one XC cycle, handed from the sensor side to the alarm
// manager. Owns the rest of a taken chain.
class AlarmSharedData
{
public:
    // The empty record of the alarm manager.
    AlarmSharedData() = default;
    AlarmSharedData(const SyTavenData &syTaven, const XcMeasuredData &co2,
                    const XcStatusData &status);
    ~AlarmSharedData();

    AlarmSharedData(const AlarmSharedData &) = delete;
    AlarmSharedData &operator=(const AlarmSharedData &) = delete;

    // True until the alarm manager has evaluated the record.
    bool untouched = true;
    AlarmSharedData *next = nullptr;
    qint32 xcErrorCode = 0;
    qint32 ambientPressure = 0; // hPa
    qint32 xcAuxValue = 0;
    float pressure = 0.0f; // mbar
    quint16 alarmFlags = 0;
    quint8 phase = PHASE_UNKNOWN;
    quint8 xcErrorNumber = 0;
    bool inspirationStart = false;
    bool expirationStart = false;
    qint16 cycleCount = 0;
    SyTavenData syTaven;
    XcMeasuredData co2;
};
