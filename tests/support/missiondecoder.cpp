/*
 * Decodes the index and mission files from raw bytes into plain structures. Both decoders read
 * numbers through readLittleEndian() and compare stored checksums with checksum(). A bad checksum
 * is only flagged and decoding goes on, whereas a wrong size or unknown entry type ends it. Entry
 * keeps its raw payload, and its accessors pick values out by byte offset.
 */
#include "missiondecoder.h"

#include <QDateTime>
#include <cstring>

namespace MissionDecoder {

namespace {

// Starts at the highest byte: 34 12 gives 0x12 and then 0x1234. The caller must make sure that
// offset + size lies within the bytes.
quint64 readLittleEndian(const QByteArray &bytes, int offset, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The one length allowed for each entry type. The -1 for an unknown type equals no stored length,
// since those are unsigned.
int payloadLengthOf(quint16 type)
{
    switch (type) {
    case 0:
        return 44;
    case 1:
        return 200;
    case 2:
        return 20;
    default:
        return -1;
    }
}

} // namespace

quint16 checksum(const QByteArray &bytes)
{
    // Up to 32767 bytes the 32-bit sum cannot overflow. Empty and longer input gives 0xFFFF, the
    // same as bytes that are all zero.
    if (bytes.isEmpty() || bytes.size() > 32767)
        return 0xFFFF;
    quint32 sum = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const quint32 byte = quint8(bytes.at(i));
        // Even offsets are low bytes, odd ones high bytes, and an odd last byte counts as a low
        // one: 01 02 03 sums to 0x0204, giving 0xFDFB.
        sum += (i % 2 == 0) ? byte : byte << 8;
    }
    // One fold can carry again: 0x1FFFF becomes 0x10000 and then 1.
    while (sum > 0xFFFF)
        sum = (sum >> 16) + (sum & 0xFFFF);
    return quint16(~sum & 0xFFFF);
}

// Uses local time, so the name depends on the time zone of the machine.
QString IndexRecord::fileName() const
{
    const QString start = QDateTime::fromSecsSinceEpoch(startTime).toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    return QString::number(serialNumber) + QLatin1Char('-') + start + QLatin1Char('-')
        + QString::number(number) + QStringLiteral(".mbd");
}

Index decodeIndex(const QByteArray &bytes)
{
    Index index;
    // A 4-byte counter comes first, then records of 48 bytes: 100 bytes hold two, at 4 and 52. The
    // counter alone is a valid, empty index.
    if (bytes.size() < 4 || (bytes.size() - 4) % 48 != 0)
        return index;
    index.valid = true;
    index.counter = qint32(readLittleEndian(bytes, 0, 4));
    for (int at = 4; at < bytes.size(); at += 48) {
        const QByteArray r = bytes.mid(at, 48);
        IndexRecord record;
        record.number = quint32(readLittleEndian(r, 0, 4));
        record.entryCount = quint32(readLittleEndian(r, 4, 4));
        record.serialNumber = qint32(readLittleEndian(r, 8, 4));
        record.startTime = qint64(readLittleEndian(r, 16, 8));
        record.timeOffset = quint32(readLittleEndian(r, 24, 4));
        record.lastChange = qint64(readLittleEndian(r, 32, 8));
        // The checksum covers the 44 bytes in front of it.
        record.checksumOk = checksum(r.left(44)) == quint16(readLittleEndian(r, 44, 2));
        record.layoutOk = readLittleEndian(r, 12, 4) == 0 && readLittleEndian(r, 28, 4) == 0
            && readLittleEndian(r, 40, 2) == 0 && readLittleEndian(r, 42, 2) == 1
            && readLittleEndian(r, 46, 2) == 0;
        index.records.append(record);
    }
    return index;
}

// Offsets outside the payload give 0, which cannot be told from a stored zero.
quint32 Entry::word(int offset) const
{
    if (offset < 0 || offset + 4 > payload.size())
        return 0;
    return quint32(readLittleEndian(payload, offset, 4));
}

// Copies the bit pattern, as a numeric conversion would change the value.
float Entry::floatAt(int offset) const
{
    const quint32 bits = word(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QList<qint32> Entry::settings() const
{
    QList<qint32> values;
    if (type != 1)
        return values;
    // The count at offset 8 is not relied on alone: the payload's end also stops the loop, after
    // at most 47 values in 200 bytes.
    for (quint32 i = 0; i < word(8) && 12 + 4 * int(i) + 4 <= payload.size(); ++i)
        values.append(value(12 + 4 * int(i)));
    return values;
}

bool Entry::alarmBit(int j) const
{
    if (type != 2 || j < 0 || j >= 64)
        return false;
    // Bit 10 is bit 2 of byte 13. The 64 bits fill bytes 12 to 19 of the 20-byte payload that
    // decodeMission() has checked.
    return (quint8(payload.at(12 + j / 8)) >> (j % 8)) & 1;
}

Mission decodeMission(const QByteArray &bytes)
{
    Mission mission;
    int at = 0;
    while (at + 6 <= bytes.size()) {
        Entry entry;
        const quint16 stored = quint16(readLittleEndian(bytes, at, 2));
        entry.type = quint16(readLittleEndian(bytes, at + 2, 2));
        entry.length = quint16(readLittleEndian(bytes, at + 4, 2));
        // The next entry's position depends on this length, so a mismatch ends the walk; the
        // entries before it are kept and complete stays false.
        if (payloadLengthOf(entry.type) != entry.length || at + 6 + entry.length > bytes.size())
            return mission;
        entry.payload = bytes.mid(at + 6, entry.length);
        // Covers type, length and payload, but not the checksum itself.
        entry.checksumOk = checksum(bytes.mid(at + 2, 4 + entry.length)) == stored;
        mission.entries.append(entry);
        at += 6 + entry.length;
    }
    // False when fewer than six bytes are left over; an empty file counts as complete.
    mission.complete = at == bytes.size();
    return mission;
}

} // namespace MissionDecoder
