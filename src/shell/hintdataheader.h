#pragma once

#include <QtEndian>
#include <QtGlobal>

namespace ExtProt {

// The first eight bytes of a hint record, little endian on the wire.
struct HintDataHeader
{
    // Offset of the byte after the record, counted from the start of the block.
    quint32 endOffset = 0;
    quint16 attributes = 0;
    quint8 kind = 0;
    quint8 decimals = 0;
};

constexpr unsigned int HINT_DATA_HEADER_SIZE = 8;
static_assert(sizeof(HintDataHeader) == HINT_DATA_HEADER_SIZE, "hint record header layout");

inline void writeHintDataHeader(char *record, const HintDataHeader &header)
{
    qToLittleEndian<quint32>(header.endOffset, record);
    qToLittleEndian<quint16>(header.attributes, record + 4);
    record[6] = char(header.kind);
    record[7] = char(header.decimals);
}

inline HintDataHeader readHintDataHeader(const char *record)
{
    HintDataHeader header;
    header.endOffset = qFromLittleEndian<quint32>(record);
    header.attributes = qFromLittleEndian<quint16>(record + 4);
    header.kind = quint8(record[6]);
    header.decimals = quint8(record[7]);
    return header;
}

} // namespace ExtProt
