#pragma once

#include "app/buildrevision.h"
#include "datapool/integereinstellparameter.h"

#include <QByteArray>
#include <QtGlobal>

class EinstellParameterSet;

// The layout of "Datenpool.dat": a 96-byte head, one state record per persistent setting in
// set order, and a 32-bit checksum over everything before it. Little endian throughout.
class DatenPoolFile
{
public:
    static constexpr int SERIAL_NUMBER_COUNT = 7;
    static constexpr int HEADER_SIZE = 96;
    static constexpr int CHECKSUM_SIZE = 4;
    static constexpr int FIXED_SIZE = HEADER_SIZE + CHECKSUM_SIZE;
    static constexpr int RECORD_SIZE = IntegerEinstellParameter::STATE_RECORD_SIZE;
    static constexpr int LANGUAGE_INDEX_OFFSET = 72;

    // The head's fields; what the data pool stores besides the settings.
    struct Header
    {
        quint16 version = BUILD_REVISION_NUMBER;
        quint32 uptime = 0;
        qint64 filterChangeTime = 0;
        qint64 lastFunctionCheckTime = 0;
        qint32 serialNumbers[SERIAL_NUMBER_COUNT] = {};
        qint64 btAddress = 0;
        qint64 reserved = 0;
        qint32 activeLanguageIndex = 0;
        bool modeEnabled[Modus::COUNT] = {};
    };

    static int persistentCount(const EinstellParameterSet &set);
    static qint64 fileSize(int persistentCount);

    // Sum of the bytes taken as signed, rotated left by one after each byte with the
    // inverse of the outgoing top bit coming in.
    static quint32 checksum(const char *data, qint64 size);

    static void encodeHeader(const Header &header, char *buffer);
    static Header decodeHeader(const char *buffer);

    // The whole file; the state records come from exportState of each persistent setting.
    static QByteArray encode(const Header &header, EinstellParameterSet &set);

    // Checks size, checksum, version and language index in this order; logs the first
    // failure. The head goes to header only when every check passed.
    static bool check(const QByteArray &data, int persistentCount, int languageCount,
                      Header *header);

    // Checks the stored values that the limits do not cover: the ventilation mode must have a
    // row in the mode tables. Logs the first failure. For a file that passed check.
    static bool checkRecords(const QByteArray &data, const EinstellParameterSet &set);

    // importState of each persistent setting from its record of a checked file.
    static void importRecords(const QByteArray &data, EinstellParameterSet &set);
};
