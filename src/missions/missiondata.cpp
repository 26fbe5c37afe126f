#include "missiondata.h"

#include "app/globals.h"
#include "datapool/datenpool.h"
#include "missions/checksum.h"
#include "missions/metainfo.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QtEndian>

namespace {

// Fixed words of the record format.
constexpr quint16 RECORD_WORD_40 = 0;
constexpr quint16 RECORD_WORD_42 = 1;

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

MissionData::MissionData(const MissionData &other)
{
    *this = other;
}

MissionData &MissionData::operator=(const MissionData &other)
{
    number = other.number;
    entryCount.store(other.entryCount.load());
    serialNumber = other.serialNumber;
    startTime = other.startTime;
    timeOffset = other.timeOffset;
    lastChange = other.lastChange;
    checksum = other.checksum;
    return *this;
}

void MissionData::touch()
{
    startTime = nowSeconds();
    lastChange = startTime;
    if (global::datenpool)
        serialNumber = global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE];
}

void MissionData::close()
{
    lastChange = nowSeconds();
    if (global::ioManager)
        timeOffset += quint32(global::ioManager->getElapsedMs());
    const QByteArray record = toRecord();
    checksum = qFromLittleEndian<quint16>(record.constData() + CHECKSUM_OFFSET);
}

QString MissionData::getFileName() const
{
    const QString start
        = QDateTime::fromSecsSinceEpoch(startTime).toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    return QString::asprintf("%d-%s-%u", serialNumber, qUtf8Printable(start), number);
}

QString MissionData::getFilePath() const
{
    return MetaInfo::getMissionsPath() + QLatin1Char('/') + getFileName()
        + QLatin1String(FILE_SUFFIX);
}

QByteArray MissionData::toRecord() const
{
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
    qToLittleEndian<quint16>(checksum16(out, CHECKSUM_OFFSET), out + CHECKSUM_OFFSET);
    return record;
}

bool MissionData::isRecordOk(const char *record)
{
    const auto *in = reinterpret_cast<const uchar *>(record);
    return checksum16(in, CHECKSUM_OFFSET) == qFromLittleEndian<quint16>(in + CHECKSUM_OFFSET);
}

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
