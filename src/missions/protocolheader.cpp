/*
 * Converts the protocol header between struct and bytes field by field, so the result does not
 * depend on the processor's byte order. Neither direction computes or checks a checksum; that is
 * left to the caller, with computeHeaderChecksum working on the bytes.
 */
#include "protocolheader.h"

#include "missions/checksum.h"

#include <QtEndian>
#include <cstring>

namespace ExtProt {

void writeProtocolHeader(char *bytes, const ProtocolHeader &header)
{
    bytes[0] = char(header.protocol);
    bytes[1] = char(header.marker);
    bytes[2] = char(header.frameType);
    bytes[3] = char(header.sequence);
    // Low byte first: 0x1234 puts 0x34 at offset 4 and 0x12 at offset 5.
    qToLittleEndian<quint16>(header.headerChecksum, bytes + HEADER_CHECKSUM_OFFSET);
    qToLittleEndian<quint16>(header.dataChecksum, bytes + 6);
    qToLittleEndian<quint32>(header.dataLength, bytes + 8);
    qToLittleEndian<quint16>(header.command, bytes + 12);
    qToLittleEndian<quint16>(header.status, bytes + 14);
}

ProtocolHeader readProtocolHeader(const char *bytes)
{
    ProtocolHeader header;
    header.protocol = quint8(bytes[0]);
    header.marker = quint8(bytes[1]);
    header.frameType = quint8(bytes[2]);
    header.sequence = quint8(bytes[3]);
    header.headerChecksum = qFromLittleEndian<quint16>(bytes + HEADER_CHECKSUM_OFFSET);
    header.dataChecksum = qFromLittleEndian<quint16>(bytes + 6);
    header.dataLength = qFromLittleEndian<quint32>(bytes + 8);
    header.command = qFromLittleEndian<quint16>(bytes + 12);
    header.status = qFromLittleEndian<quint16>(bytes + 14);
    return header;
}

quint16 computeHeaderChecksum(const char *bytes)
{
    char copy[PROTOCOL_HEADER_SIZE];
    // Zeroing the field in a copy keeps the caller's stored checksum intact, and the result is the
    // same whether or not that field was already filled.
    std::memcpy(copy, bytes, sizeof copy);
    copy[HEADER_CHECKSUM_OFFSET] = 0;
    copy[HEADER_CHECKSUM_OFFSET + 1] = 0;
    return checksum16(copy, PROTOCOL_HEADER_SIZE);
}

} // namespace ExtProt
