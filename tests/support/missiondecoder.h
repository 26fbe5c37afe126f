#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Reads "index.dat" and mission files byte by byte, apart from the system's own reading
// code, so that tests check the stored form rather than one implementation against itself.
namespace MissionDecoder {

// One's-complement sum of the little-endian 16-bit words, complemented.
quint16 checksum(const QByteArray &bytes);

struct IndexRecord
{
    quint32 number = 0;
    quint32 entryCount = 0;
    qint32 serialNumber = 0;
    qint64 startTime = 0;
    quint32 timeOffset = 0;
    qint64 lastChange = 0;
    bool checksumOk = false;
    // Padding zero and the fixed words 0 and 1 where the format puts them.
    bool layoutOk = false;

    // "<serial>-<yyyy-MM-dd-hh-mm-ss local>-<number>.mbd"
    QString fileName() const;
};

struct Index
{
    // The size is 4 plus a multiple of 48.
    bool valid = false;
    qint32 counter = 0;
    QList<IndexRecord> records;
};

Index decodeIndex(const QByteArray &bytes);

struct Entry
{
    quint16 type = 0;
    quint16 length = 0;
    bool checksumOk = false;
    QByteArray payload;

    quint32 time() const { return word(0); }
    quint32 number() const { return word(4); }
    quint32 word(int offset) const;
    qint32 value(int offset) const { return qint32(word(offset)); }
    float floatAt(int offset) const;
    // Settings: the values after the count; alarms: whether bit j is set.
    QList<qint32> settings() const;
    bool alarmBit(int j) const;
};

struct Mission
{
    QList<Entry> entries;
    // Every byte belongs to a complete entry of a known type with its length.
    bool complete = false;
};

Mission decodeMission(const QByteArray &bytes);

} // namespace MissionDecoder
