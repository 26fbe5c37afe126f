/*
 * Sums a byte range into a 16-bit value.
 */
#include "checksum.h"

quint16 checksum16(const void *data, qint64 length)
{
    constexpr qint64 MAX_COUNT = 32767;
    if (length <= 0 || length > MAX_COUNT)
        return 0xFFFF;

    const auto *bytes = static_cast<const quint8 *>(data);
    // At most 16384 words of 0xFFFF: the sum stays far below 2^32.
    quint32 sum = 0;
    qint64 i = 0;
    for (; i + 1 < length; i += 2)
        sum += quint32(bytes[i]) | (quint32(bytes[i + 1]) << 8);
    if (i < length)
        sum += quint32(bytes[i]) << 8;
    // Adds the carries back in at the low end: 0x1FFFF becomes 0x10000, then 1, so one pass may
    // not be enough.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}
