#pragma once

#include <QtGlobal>

// The 16-bit checksum of the mission entries, the index records and the transfer protocol:
// the one's-complement sum of the little-endian 16-bit words (an odd last byte counts as the
// high byte of a word), complemented. The length is a signed 16-bit count, so an empty range
// and one of 32768 bytes or more sum nothing and give 0xFFFF.
quint16 checksum16(const void *data, qint64 length);
