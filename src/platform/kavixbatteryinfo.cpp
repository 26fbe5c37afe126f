/*
 * Converts the battery record to and from its 156-byte form. Both directions use the same fixed
 * offsets: 16 reserved words from 0, the version text from 64 and 15 words from 96, so a change to
 * one has to be made in the other.
 */
#include "kavixbatteryinfo.h"

#include <QByteArray>
#include <QtEndian>
#include <cstring>

namespace {

// The offset counts bytes and is not checked; four bytes from it must lie inside the array.
void putWord(QByteArray &out, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, out.data() + offset);
}

quint32 word(const QByteArray &in, int offset)
{
    return qFromLittleEndian<quint32>(in.constData() + offset);
}

} // namespace

QByteArray kavix_battery_info::encode() const
{
    QByteArray out(RECORD_SIZE, '\0');
    for (int i = 0; i < 16; ++i)
        putWord(out, i * 4, reserved0[i]);
    std::memcpy(out.data() + 64, firmwareVersion, sizeof firmwareVersion);
    // The order is the layout: entry i lands at byte 96 + i * 4, so relativeCharge, entry 5, goes
    // to 116, where decode reads it.
    const quint32 words[] = {quint32(serialNumber),       quint32(manufactureDate),
                             statusFlags,                 quint32(present),
                             quint32(current),            quint32(relativeCharge),
                             quint32(voltage),            quint32(temperature),
                             quint32(fullChargeCapacity), reserved1,
                             quint32(designCapacity),     quint32(cycleCount),
                             reserved2[0],                reserved2[1],
                             reserved2[2]};
    for (int i = 0; i < 15; ++i)
        putWord(out, 96 + i * 4, words[i]);
    return out;
}

kavix_battery_info kavix_battery_info::decode(const QByteArray &in, bool *ok)
{
    kavix_battery_info info;
    if (ok)
        *ok = in.size() == RECORD_SIZE;
    // A record of the wrong size gives an all-zero result; only ok tells it from a real one.
    if (in.size() != RECORD_SIZE)
        return info;
    for (int i = 0; i < 16; ++i)
        info.reserved0[i] = word(in, i * 4);
    std::memcpy(info.firmwareVersion, in.constData() + 64, sizeof info.firmwareVersion);
    // The text may fill all 32 bytes without a terminator; its last byte is given up for one.
    info.firmwareVersion[sizeof info.firmwareVersion - 1] = '\0';
    info.serialNumber = qint32(word(in, 96));
    info.manufactureDate = qint32(word(in, 100));
    info.statusFlags = word(in, 104);
    info.present = qint32(word(in, 108));
    // The cast restores the sign: 0xFFFFFFFF becomes -1 mA.
    info.current = qint32(word(in, 112));
    info.relativeCharge = qint32(word(in, 116));
    info.voltage = qint32(word(in, 120));
    info.temperature = qint32(word(in, 124));
    info.fullChargeCapacity = qint32(word(in, 128));
    info.reserved1 = word(in, 132);
    info.designCapacity = qint32(word(in, 136));
    info.cycleCount = qint32(word(in, 140));
    for (int i = 0; i < 3; ++i)
        info.reserved2[i] = word(in, 144 + i * 4);
    return info;
}
