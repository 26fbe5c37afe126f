/*
 * Converts a mission between its three forms: the fields in memory, the 48-byte index record and
 * the file name. touch() stamps a new mission and fixes its name, and close() brings time offset,
 * last change and checksum up to date when writing ends. toRecord() and fromRecord() must agree on
 * the byte offsets, as must makeFileName() and parseFileName() on the name pattern.
 */
#include "missiondata.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "missions/checksum.h"
#include "missions/metainfo.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtEndian>

namespace {

// Fixed words of the record format.
constexpr quint16 RECORD_WORD_40 = 0;
constexpr quint16 RECORD_WORD_42 = 1;

const QString TIME_FORMAT = QStringLiteral("yyyy-MM-dd-hh-mm-ss");

// Without a platform clock the time is 0, the start of 1970.
qint64 nowSeconds()
{
    if (!global::ioManager)
        return 0;
    return global::ioManager->getDateTime().toSecsSinceEpoch();
}

} // namespace

MissionData::MissionData(quint32 number)
    : number(number)
{
}

// An atomic member rules out the generated copy, so copying goes through the assignment below.
MissionData::MissionData(const MissionData &other)
{
    *this = other;
}

// Fields are copied by hand: a new one must be added here or copies lose it.
MissionData &MissionData::operator=(const MissionData &other)
{
    number = other.number;
    entryCount.store(other.entryCount.load());
    serialNumber = other.serialNumber;
    startTime = other.startTime;
    timeOffset = other.timeOffset;
    lastChange = other.lastChange;
    checksum = other.checksum;
    fileName = other.fileName;
    return *this;
}

void MissionData::touch()
{
    startTime = nowSeconds();
    lastChange = startTime;
    if (global::datenpool)
        serialNumber = global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE];
    // Named once: a change of time zone while it is recorded must not start another file.
    fileName = makeFileName();
}

void MissionData::close()
{
    lastChange = nowSeconds();
    // The offset becomes the time stamp an entry would get at this moment. If the mission is
    // continued, MissionFile adds the pause to it; the sum wraps at 32 bits.
    if (global::ioManager)
        timeOffset += quint32(global::ioManager->getElapsedMs());
    const QByteArray record = toRecord();
    // Taken from the finished record, so it covers the new last change and offset. The entry count
    // must be final by now: MissionFile joins its thread before calling this.
    checksum = qFromLittleEndian<quint16>(record.constData() + CHECKSUM_OFFSET);
}

QString MissionData::getFileName() const
{
    return fileName.isEmpty() ? makeFileName() : fileName;
}

QString MissionData::makeFileName() const
{
    const QString start = QDateTime::fromSecsSinceEpoch(startTime).toString(TIME_FORMAT);
    return QString::asprintf("%d-%s-%u", serialNumber, qUtf8Printable(start), number);
}

// Leaves parsed untouched when the name is refused. The optional minus lets a serial number of -1,
// the default, be read back.
bool MissionData::parseFileName(const QString &name, FileName &parsed)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(-?[0-9]+)-([0-9]{4}-[0-9]{2}-[0-9]{2})-([0-9]{2}-[0-9]{2}-[0-9]{2})-([0-9]+)\\.mbd$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    bool serialOk = false;
    bool numberOk = false;
    // Digits too large for the type clear the flag: 4294967296 is refused as a mission number.
    const qint32 serial = match.captured(1).toInt(&serialOk);
    const quint32 number = match.captured(4).toUInt(&numberOk);
    // A date such as 2014-02-30 fits the pattern but gives an invalid QDate.
    const QDate date = QDate::fromString(match.captured(2), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(match.captured(3), QStringLiteral("hh-mm-ss"));
    // Only the names written here: no leading zeros, no sign on the number, a real date.
    if (!serialOk || !numberOk || !date.isValid() || !time.isValid()
        || match.captured(1) != QString::number(serial)
        || match.captured(4) != QString::number(number))
        return false;
    QDateTime start(date, time);
    // A local time that does not exist (skipped by a change to summer time) is read as UTC.
    if (!start.isValid())
        start = QDateTime(date, time, Qt::UTC);
    parsed.serialNumber = serial;
    parsed.startTime = start.toSecsSinceEpoch();
    parsed.number = number;
    return true;
}

QString MissionData::getFilePath() const
{
    // Without a missions folder the path is empty instead of pointing to the root directory.
    const QString folder = MetaInfo::getMissionsPath();
    return folder.isEmpty()
        ? QString()
        : folder + QLatin1Char('/') + getFileName() + QLatin1String(FILE_SUFFIX);
}

QByteArray MissionData::toRecord() const
{
    // Zero-filled, so the padding has fixed values; bytes 12 to 15 and 28 to 31 lie within the
    // checksum.
    QByteArray record(RECORD_SIZE, '\0');
    auto *out = reinterpret_cast<uchar *>(record.data());
    qToLittleEndian<quint32>(number, out);
    qToLittleEndian<quint32>(entryCount.load(), out + 4);
    qToLittleEndian<qint32>(serialNumber, out + 8);
    qToLittleEndian<qint64>(startTime, out + 16);
    qToLittleEndian<quint32>(timeOffset, out + 24);
    qToLittleEndian<qint64>(lastChange, out + 32);
    qToLittleEndian<quint16>(RECORD_WORD_40, out + 40);
    qToLittleEndian<quint16>(RECORD_WORD_42, out + 42);
    // Written last, since it covers the 44 bytes before it. The checksum member is not used here.
    qToLittleEndian<quint16>(checksum16(out, CHECKSUM_OFFSET), out + CHECKSUM_OFFSET);
    return record;
}

bool MissionData::isRecordOk(const char *record)
{
    const auto *in = reinterpret_cast<const uchar *>(record);
    return checksum16(in, CHECKSUM_OFFSET) == qFromLittleEndian<quint16>(in + CHECKSUM_OFFSET);
}

// Does not verify anything: call isRecordOk() first. The file name stays empty, so getFileName()
// makes one from the fields until setFileName() is called.
MissionData MissionData::fromRecord(const char *record)
{
    const auto *in = reinterpret_cast<const uchar *>(record);
    MissionData md(qFromLittleEndian<quint32>(in));
    md.entryCount.store(qFromLittleEndian<quint32>(in + 4));
    md.serialNumber = qFromLittleEndian<qint32>(in + 8);
    md.startTime = qFromLittleEndian<qint64>(in + 16);
    md.timeOffset = qFromLittleEndian<quint32>(in + 24);
    md.lastChange = qFromLittleEndian<qint64>(in + 32);
    md.checksum = qFromLittleEndian<quint16>(in + CHECKSUM_OFFSET);
    return md;
}
