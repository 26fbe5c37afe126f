/*
 * Converts mission entries between memory and their stored bytes. To write one, init picks the
 * type, the setters fill fields by offset, and seal comes last, because a later change to type or
 * payload makes the checksum stale. To read one, call read and then isChecksumOk. Both checksum
 * paths serialise the entry through toBytes, so they cover the same bytes.
 */
#include "datacontainer.h"

#include "app/logging.h"
#include "missions/checksum.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

DataContainer::DataContainer(quint16 type)
{
    init(type);
}

int DataContainer::payloadLength(quint16 type)
{
    switch (type) {
    case TREND:
        return TREND_LENGTH;
    case SETTINGS:
        return SETTINGS_LENGTH;
    case ALARMS:
        return ALARM_LENGTH;
    default:
        return 0;
    }
}

void DataContainer::init(quint16 newType)
{
    type = newType;
    length = quint16(payloadLength(newType));
    std::memset(payload, 0, sizeof payload);
}

void DataContainer::seal(quint32 entryNumber)
{
    length = quint16(payloadLength(type));
    // The number is part of the payload the checksum covers, so it has to be in place first.
    setWord(NUMBER_OFFSET, entryNumber);
    checksum = computeChecksum();
}

bool DataContainer::isChecksumOk() const
{
    return checksum == computeChecksum();
}

bool DataContainer::fieldFits(int offset) const
{
    // For the 20-byte alarm payload the last offset accepted is 16. A type that is not valid has
    // length 0, so every offset fails.
    return offset >= 0 && offset + 4 <= payloadLength(type);
}

quint32 DataContainer::word(int offset) const
{
    if (!VASSERT(fieldFits(offset)))
        return 0;
    return qFromLittleEndian<quint32>(payload + offset);
}

void DataContainer::setWord(int offset, quint32 value)
{
    if (!VASSERT(fieldFits(offset)))
        return;
    qToLittleEndian<quint32>(value, payload + offset);
}

float DataContainer::floatAt(int offset) const
{
    const quint32 bits = word(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void DataContainer::setFloat(int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    setWord(offset, bits);
}

QByteArray DataContainer::toBytes() const
{
    // The length field may differ from the type's length only in an entry read from a
    // damaged file, which is never written back; the payload room bounds it either way.
    const int size = qMin<int>(length, MAX_PAYLOAD);
    QByteArray bytes(HEADER_SIZE + size, '\0');
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    qToLittleEndian<quint16>(checksum, out);
    qToLittleEndian<quint16>(type, out + 2);
    qToLittleEndian<quint16>(quint16(size), out + 4);
    std::memcpy(out + HEADER_SIZE, payload, size_t(size));
    return bytes;
}

bool DataContainer::readHeader(const char *header)
{
    const auto *in = reinterpret_cast<const uchar *>(header);
    const quint16 storedType = qFromLittleEndian<quint16>(in + 2);
    const quint16 storedLength = qFromLittleEndian<quint16>(in + 4);
    const int expected = payloadLength(storedType);
    // Tested before a member is assigned: a refused header leaves the entry as it was, and an
    // accepted length never exceeds MAX_PAYLOAD.
    if (expected == 0 || storedLength != expected)
        return false;
    checksum = qFromLittleEndian<quint16>(in);
    type = storedType;
    length = storedLength;
    return true;
}

DataContainer::ReadResult DataContainer::read(QIODevice &device)
{
    if (device.atEnd())
        return ReadResult::End;
    char header[HEADER_SIZE];
    // The order counts: length bounds the payload read only once readHeader has accepted it.
    if (device.read(header, HEADER_SIZE) != HEADER_SIZE || !readHeader(header)
        || device.read(reinterpret_cast<char *>(payload), length) != length)
        return ReadResult::Damaged;
    return ReadResult::Entry;
}

quint16 DataContainer::computeChecksum() const
{
    const QByteArray bytes = toBytes();
    // Leaves out the first two bytes, which hold the checksum itself.
    return checksum16(bytes.constData() + 2, bytes.size() - 2);
}
