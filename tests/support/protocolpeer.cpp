/*
 * Builds request frames byte by byte and splits a byte stream back into frames. Fields of more
 * than one byte are little-endian in both directions. request() computes the data checksum and
 * hands it to header(), which then computes the checksum of the finished header. decodeFrames()
 * verifies only the header checksum and leaves the data checksum to the caller.
 */
#include "protocolpeer.h"

#include "support/missiondecoder.h"

#include <QtEndian>

namespace ProtocolPeer {

QByteArray u16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray u32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray header(quint8 protocol, quint8 sequence, quint16 dataChecksum, quint32 dataLength,
                  quint16 command)
{
    QByteArray bytes;
    bytes.append(char(protocol)).append(char(0)).append(char(1)).append(char(sequence));
    bytes.append(u16(0)).append(u16(dataChecksum)).append(u32(dataLength));
    bytes.append(u16(command)).append(u16(0));
    // The checksum runs over all 16 header bytes while its own field at offsets 4 and 5 is still
    // zero, so it has to be computed last and patched in afterwards.
    const QByteArray checksum = u16(MissionDecoder::checksum(bytes));
    bytes[4] = checksum[0];
    bytes[5] = checksum[1];
    return bytes;
}

QByteArray request(quint16 command, const QByteArray &data, quint8 protocol, quint8 sequence)
{
    // Empty data carry the checksum 0, without running the checksum over nothing.
    const quint16 dataChecksum = data.isEmpty() ? 0 : MissionDecoder::checksum(data);
    return header(protocol, sequence, dataChecksum, quint32(data.size()), command) + data;
}

QByteArray missionData(quint32 mission, quint32 startTime)
{
    return u32(mission) + u32(startTime);
}

QList<Frame> decodeFrames(const QByteArray &bytes)
{
    constexpr int headerSize = 16;
    QList<Frame> frames;
    qsizetype at = 0;
    while (bytes.size() - at >= headerSize) {
        const char *p = bytes.constData() + at;
        Frame f;
        f.protocol = quint8(p[0]);
        f.marker = quint8(p[1]);
        f.frameType = quint8(p[2]);
        f.sequence = quint8(p[3]);
        f.headerChecksum = qFromLittleEndian<quint16>(p + 4);
        f.dataChecksum = qFromLittleEndian<quint16>(p + 6);
        f.dataLength = qFromLittleEndian<quint32>(p + 8);
        f.command = qFromLittleEndian<quint16>(p + 12);
        f.status = qFromLittleEndian<quint16>(p + 14);
        // Repeats the sender's calculation on a copy whose checksum field is zeroed again.
        QByteArray zeroed(p, headerSize);
        zeroed[4] = 0;
        zeroed[5] = 0;
        f.headerChecksumOk = MissionDecoder::checksum(zeroed) == f.headerChecksum;
        at += headerSize;
        // mid() stops at the end of the input: a dataLength of 100 with 30 bytes left gives 30
        // bytes, and at advances by those 30, which ends the loop.
        f.data = bytes.mid(at, qsizetype(f.dataLength));
        at += f.data.size();
        frames.append(f);
    }
    return frames;
}

} // namespace ProtocolPeer
