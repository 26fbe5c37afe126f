#pragma once

#include <QtGlobal>

// The battery and power record of the device platform: 39 little-endian 32-bit words.
struct kavix_battery_info
{
    quint32 reserved0[16] = {};
    char firmwareVersion[32] = {};
    qint32 serialNumber = 0;
    qint32 manufactureDate = 0; // day bits 0-4, month bits 5-8, year - 1980 bits 9-15
    quint32 statusFlags = 0;    // bit 1 low, bit 5 discharging, bit 7 charging, bit 8 not charging
    qint32 present = 0;
    qint32 current = 0; // mA, negative while discharging
    qint32 relativeCharge = 0;
    qint32 voltage = 0;     // mV
    qint32 temperature = 0; // 0.1 K
    qint32 fullChargeCapacity = 0;
    quint32 reserved1 = 0;
    qint32 designCapacity = 0;
    qint32 cycleCount = 0;
    quint32 reserved2[3] = {};

    static constexpr quint32 STATUS_LOW = 1u << 1;
    static constexpr quint32 STATUS_DISCHARGING = 1u << 5;
    static constexpr quint32 STATUS_CHARGING = 1u << 7;
    static constexpr quint32 STATUS_NOT_CHARGING = 1u << 8;
    static constexpr int RECORD_SIZE = 156;

    // Field by field, little endian.
    QByteArray encode() const;
    static kavix_battery_info decode(const QByteArray &bytes, bool *ok = nullptr);
};
static_assert(sizeof(kavix_battery_info) == kavix_battery_info::RECORD_SIZE,
              "battery record must keep its 156-byte layout");
