#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// One entry of a mission file in memory. The payload is kept in its stored form (little
// endian); the accessors read and write its fields.
//
// Stored entry: checksum (2), type (2), length (2), payload (length bytes); the checksum
// covers the type, the length and the payload.
class DataContainer
{
public:
    enum Type : quint16 { TREND = 0, SETTINGS = 1, ALARMS = 2 };
    // What reading the next stored entry of a file found.
    enum class ReadResult { End, Entry, Damaged };

    static constexpr int HEADER_SIZE = 6;
    static constexpr int TREND_LENGTH = 44;
    static constexpr int SETTINGS_LENGTH = 200;
    static constexpr int ALARM_LENGTH = 20;
    static constexpr int MAX_PAYLOAD = SETTINGS_LENGTH;

    // Every payload begins with the entry's time (ms) and its position in the file.
    static constexpr int TIME_OFFSET = 0;
    static constexpr int NUMBER_OFFSET = 4;
    // Trend payload: six floats ("Pmean", "Ppeak", "Pplat", "etCO2", "f", "MVe"), then three
    // signed words ("Vte", "Leakage", "O2i").
    static constexpr int TREND_VALUES_OFFSET = 8;
    // Settings payload: the number of values, then the values (-1 where a setting does not
    // apply).
    static constexpr int SETTINGS_COUNT_OFFSET = 8;
    static constexpr int SETTINGS_VALUES_OFFSET = 12;
    static constexpr int SETTINGS_VALUE_COUNT = 47;
    // Alarm payload: a zero word, then 8 bytes of alarm bits.
    static constexpr int ALARM_BITS_OFFSET = 12;
    static constexpr int ALARM_BITS_BYTES = 8;

    explicit DataContainer(quint16 type = TREND);

    // The payload length of a type; 0 for a type that is not valid.
    static int payloadLength(quint16 type);

    // Sets the type and its length and zeroes the payload.
    void init(quint16 type);
    // Numbers the entry and computes its checksum.
    void seal(quint32 number);
    bool isChecksumOk() const;

    // Little-endian fields of the payload; offsets outside the type's payload are refused.
    quint32 word(int offset) const;
    void setWord(int offset, quint32 value);
    float floatAt(int offset) const;
    void setFloat(int offset, float value);

    quint32 time() const { return word(TIME_OFFSET); }
    quint32 number() const { return word(NUMBER_OFFSET); }

    // The entry as stored: header and payload.
    QByteArray toBytes() const;
    // Takes type and length from a stored header; false when they do not name a valid entry.
    bool readHeader(const char *header);
    // Reads the next stored entry, its checksum unchecked: End at the end of the device,
    // Damaged for a torn entry or one of no known type.
    ReadResult read(QIODevice &device);

    quint16 checksum = 0;
    quint16 type = TREND;
    quint16 length = 0;
    quint8 payload[MAX_PAYLOAD] = {};

private:
    quint16 computeChecksum() const;
    bool fieldFits(int offset) const;
};
