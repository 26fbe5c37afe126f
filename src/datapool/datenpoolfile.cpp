/*
 * Converts between the data pool's state and the bytes of its file, and decides whether such bytes
 * may be used. Encoding writes the head, then the persistent settings in set order, then the
 * checksum. Reading has to go through check, then checkRecords, then importRecords, since each
 * step relies on what the earlier one established. Records carry no id here, so writer and reader
 * must walk the same set in the same order.
 */
#include "datenpoolfile.h"

#include "app/logging.h"
#include "datapool/einstellparameterset.h"

#include <QtEndian>
#include <cstring>

namespace {

// The version takes two bytes, and the two after it stay zero so that the uptime starts at 4.
// Moving an offset makes existing files unreadable in their old meaning, and decodeHeader uses the
// same constants.
constexpr int VERSION_OFFSET = 0;
constexpr int UPTIME_OFFSET = 4;
constexpr int FILTER_CHANGE_TIME_OFFSET = 8;
constexpr int LAST_FUNCTION_CHECK_OFFSET = 16;
constexpr int SERIAL_NUMBERS_OFFSET = 24;
constexpr int BT_ADDRESS_OFFSET = 56;
constexpr int RESERVED_OFFSET = 64;
constexpr int MODE_ENABLED_OFFSET = 76;

// Seven numbers of 4 bytes end at 24 + 28 = 52; the 4 spare bytes lead to 56, a multiple of 8 for
// the 64-bit address.
static_assert(SERIAL_NUMBERS_OFFSET + 4 * DatenPoolFile::SERIAL_NUMBER_COUNT + 4
                  == BT_ADDRESS_OFFSET,
              "serial numbers are followed by 4 zero bytes");
// With 14 modes the bytes end at 76 + 14 = 90, and 6 more fill the head to 96. Adding a mode
// breaks the build here until the layout is adapted.
static_assert(MODE_ENABLED_OFFSET + Modus::COUNT + 6 == DatenPoolFile::HEADER_SIZE,
              "mode bytes are followed by 6 zero bytes");

} // namespace

// This count fixes the file size, so the loops that write and read records must use the same
// persistent() filter. Making one more setting persistent makes older files fail the size check.
int DatenPoolFile::persistentCount(const EinstellParameterSet &set)
{
    int count = 0;
    for (const IntegerEinstellParameter *einstParam : set.getEinstellParameter()) {
        if (einstParam->persistent())
            ++count;
    }
    return count;
}

// A set without persistent settings still gives 100 bytes, 96 for the head and 4 for the checksum.
// The 64-bit type keeps the product from being computed in int.
qint64 DatenPoolFile::fileSize(int persistentCount)
{
    return FIXED_SIZE + qint64(RECORD_SIZE) * persistentCount;
}

quint32 DatenPoolFile::checksum(const char *data, qint64 size)
{
    quint32 s = 0;
    for (qint64 i = 0; i < size; ++i) {
        // The byte is sign extended before the addition, so 0xFF adds -1 on every platform,
        // whether plain char is signed or not. The sum wraps modulo 2^32 by design of unsigned
        // arithmetic.
        s += quint32(qint32(static_cast<signed char>(data[i])));
        // Because a clear top bit brings in a 1, zero bytes change the sum too: starting from 0,
        // one zero byte gives 1 and a second gives 3. An added or lost zero is therefore noticed
        // even at the start.
        const quint32 incoming = (s & 0x80000000u) ? 0u : 1u;
        s = (s << 1) | incoming;
    }
    return s;
}

void DatenPoolFile::encodeHeader(const Header &header, char *buffer)
{
    // Clears the gaps between the fields as well. They are part of the checksum, so the same state
    // always has to give the same bytes. The buffer must hold at least 96 bytes.
    std::memset(buffer, 0, HEADER_SIZE);
    qToLittleEndian<quint16>(header.version, buffer + VERSION_OFFSET);
    qToLittleEndian<quint32>(header.uptime, buffer + UPTIME_OFFSET);
    qToLittleEndian<qint64>(header.filterChangeTime, buffer + FILTER_CHANGE_TIME_OFFSET);
    qToLittleEndian<qint64>(header.lastFunctionCheckTime, buffer + LAST_FUNCTION_CHECK_OFFSET);
    for (int i = 0; i < SERIAL_NUMBER_COUNT; ++i)
        qToLittleEndian<qint32>(header.serialNumbers[i], buffer + SERIAL_NUMBERS_OFFSET + 4 * i);
    qToLittleEndian<qint64>(header.btAddress, buffer + BT_ADDRESS_OFFSET);
    qToLittleEndian<qint64>(header.reserved, buffer + RESERVED_OFFSET);
    qToLittleEndian<qint32>(header.activeLanguageIndex, buffer + LANGUAGE_INDEX_OFFSET);
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        buffer[MODE_ENABLED_OFFSET + mode] = header.modeEnabled[mode] ? 1 : 0;
}

// Reads fixed offsets without any check, so the caller must have made sure of 96 bytes. The gaps
// are ignored, and any mode byte other than 0 counts as enabled.
DatenPoolFile::Header DatenPoolFile::decodeHeader(const char *buffer)
{
    Header header;
    header.version = qFromLittleEndian<quint16>(buffer + VERSION_OFFSET);
    header.uptime = qFromLittleEndian<quint32>(buffer + UPTIME_OFFSET);
    header.filterChangeTime = qFromLittleEndian<qint64>(buffer + FILTER_CHANGE_TIME_OFFSET);
    header.lastFunctionCheckTime = qFromLittleEndian<qint64>(buffer + LAST_FUNCTION_CHECK_OFFSET);
    for (int i = 0; i < SERIAL_NUMBER_COUNT; ++i)
        header.serialNumbers[i] = qFromLittleEndian<qint32>(buffer + SERIAL_NUMBERS_OFFSET + 4 * i);
    header.btAddress = qFromLittleEndian<qint64>(buffer + BT_ADDRESS_OFFSET);
    header.reserved = qFromLittleEndian<qint64>(buffer + RESERVED_OFFSET);
    header.activeLanguageIndex = qFromLittleEndian<qint32>(buffer + LANGUAGE_INDEX_OFFSET);
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        header.modeEnabled[mode] = buffer[MODE_ENABLED_OFFSET + mode] != 0;
    return header;
}

QByteArray DatenPoolFile::encode(const Header &header, EinstellParameterSet &set)
{
    const qint64 size = fileSize(persistentCount(set));
    QByteArray buffer(size, '\0');
    char *data = buffer.data();
    encodeHeader(header, data);
    char *record = data + HEADER_SIZE;
    for (IntegerEinstellParameter *einstParam : set.getEinstellParameter()) {
        if (!einstParam->persistent())
            continue;
        einstParam->exportState(record);
        record += RECORD_SIZE;
    }
    // The checksum covers head and records but not itself, so it can be computed only after the
    // last record has been exported.
    const qint64 checkedSize = size - CHECKSUM_SIZE;
    qToLittleEndian<quint32>(checksum(data, checkedSize), data + checkedSize);
    return buffer;
}

bool DatenPoolFile::check(const QByteArray &data, int persistentCount, int languageCount,
                          Header *header)
{
    // Must come first: only an exact size guarantees that the checksum and head reads below stay
    // inside the data. An empty or cut file ends here.
    if (data.size() != fileSize(persistentCount)) {
        VLOG_ERROR("wrong size of DatenPool!");
        return false;
    }
    const qint64 checkedSize = data.size() - CHECKSUM_SIZE;
    const quint32 saved = qFromLittleEndian<quint32>(data.constData() + checkedSize);
    const quint32 calculated = checksum(data.constData(), checkedSize);
    if (saved != calculated) {
        VLOG_ERROR("chksum is wrong: saved 0x%x calc 0x%x.", saved, calculated);
        return false;
    }
    const Header read = decodeHeader(data.constData());
    // Only the same build revision is accepted; there is no conversion of older files. The
    // checksum has been compared before, so a difference here points to another build rather than
    // damaged bytes.
    if (read.version != BUILD_REVISION_NUMBER) {
        VLOG_INFO("Error: DatenPool version mismatch detected (file is %d should be %d).",
                  int(read.version), BUILD_REVISION_NUMBER);
        return false;
    }
    // Only a file that passed its checksum gets here; its language must still be one we have.
    if (read.activeLanguageIndex < 0 || read.activeLanguageIndex >= languageCount) {
        VLOG_ERROR("language index %d of DatenPool out of range.", int(read.activeLanguageIndex));
        return false;
    }
    // The caller may pass null to learn only whether the file is acceptable.
    if (header)
        *header = read;
    return true;
}

bool DatenPoolFile::checkRecords(const QByteArray &data, const EinstellParameterSet &set)
{
    // check took the count from its caller; this compares the size with the set that is walked
    // below, so the record pointer cannot run past the data.
    if (!VASSERT(data.size() == fileSize(persistentCount(set))))
        return false;
    const char *record = data.constData() + HEADER_SIZE;
    for (const IntegerEinstellParameter *einstParam : set.getEinstellParameter()) {
        if (!einstParam->persistent())
            continue;
        // The definition allows modes up to 25, the tables indexed by mode have 14 rows.
        if (einstParam->id() == EinstellParameterSet::B_MODE) {
            // The mode is taken from the first four bytes of the record, so exportState has to
            // keep the value there in little endian. Modes 0 to 13 pass.
            const qint32 mode = qFromLittleEndian<qint32>(record);
            if (mode < 0 || mode >= Modus::COUNT) {
                VLOG_ERROR("mode %d of DatenPool out of range.", int(mode));
                return false;
            }
        }
        record += RECORD_SIZE;
    }
    return true;
}

// Overwrites the settings one after the other with no way back, so all checks have to be done
// before. If the size does not match the set, nothing is imported.
void DatenPoolFile::importRecords(const QByteArray &data, EinstellParameterSet &set)
{
    if (!VASSERT(data.size() == fileSize(persistentCount(set))))
        return;
    const char *record = data.constData() + HEADER_SIZE;
    for (IntegerEinstellParameter *einstParam : set.getEinstellParameter()) {
        if (!einstParam->persistent())
            continue;
        einstParam->importState(record);
        // Moves on only for persistent settings, as encode does; a step for a skipped one would
        // give every later setting its neighbour's record.
        record += RECORD_SIZE;
    }
}
