#pragma once

#include <QtGlobal>

// The flow-sensor block of one cycle, decoded from the flow-measuring accessory's frame.
class SyTavenData
{
public:
    // The frame: 13 bytes, big endian (flow, vte, vti, te, ti, status, extra).
    static constexpr int FRAME_SIZE = 13;
    static constexpr float FLOW_LIMIT = 250.0f; // l/min, either direction
    static constexpr int VTE_LIMIT = 3500; // ml
    static constexpr int VTI_LIMIT = 5000; // ml

    static constexpr quint8 STATUS_INSPIRATION = 0x01;
    static constexpr quint8 STATUS_SENSOR_ALARM = 0x0E;
    static constexpr quint8 STATUS_BIT4 = 0x10;

    SyTavenData() = default;
    // Decodes FRAME_SIZE bytes.
    explicit SyTavenData(const unsigned char *frame);

    bool valid = false;
    bool outOfRange = false;
    bool sensorFailure = false;
    bool noBreathData = false;
    float flow = 0.0f; // l/min
    qint32 rawFlow = 0;
    qint32 vte = 0; // ml
    qint32 vti = 0; // ml
    float te = 0.0f; // s
    float ti = 0.0f; // s
    float mve = -1.0f; // l/min, -1 = none
    float af = -1.0f; // 1/min, -1 = none
    quint8 status = 0;
    bool sensorAlarm = false;
    bool statusBit4 = false;
    quint16 extra = 0;
    bool expirationStart = false;
    bool inspirationStart = false;
};
