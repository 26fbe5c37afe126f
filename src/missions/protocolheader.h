#pragma once

#include <QtGlobal>

namespace ExtProt {

// The 16 bytes in front of every request and answer of the transfer protocol, little endian:
// protocol (1), marker (1), frameType (1), sequence (1), headerChecksum (2), dataChecksum (2),
// dataLength (4), command (2), status (2).
struct ProtocolHeader
{
    quint8 protocol = 0;
    quint8 marker = 0;
    quint8 frameType = 0;
    quint8 sequence = 0;
    // Checksum of the 16 header bytes with this field taken as 0.
    quint16 headerChecksum = 0;
    // Checksum of the data bytes; 0 without data.
    quint16 dataChecksum = 0;
    // Data bytes following the header.
    quint32 dataLength = 0;
    quint16 command = 0;
    quint16 status = 0;
};

constexpr int PROTOCOL_HEADER_SIZE = 16;
static_assert(sizeof(ProtocolHeader) == PROTOCOL_HEADER_SIZE, "protocol header layout");

constexpr int HEADER_CHECKSUM_OFFSET = 4;

void writeProtocolHeader(char *bytes, const ProtocolHeader &header);
ProtocolHeader readProtocolHeader(const char *bytes);
// The checksum of the 16 header bytes with the header checksum field taken as 0.
quint16 computeHeaderChecksum(const char *bytes);

} // namespace ExtProt
