/*
 * Turns the trend, settings and alarm entries of a mission into one tab-separated text. Format
 * writes a header line per kind, then merges the three lists by repeatedly taking the lowest entry
 * number among their heads. The merge does not sort, so each list must already be in ascending
 * number order. The helpers decode fields straight from the raw payload bytes at the DataContainer
 * offsets and append them to the shared text stream.
 */
#include "missiontext.h"

#include "missions/hintcreator.h"

#include "app/logging.h"

#include <QIODevice>
#include <QTextStream>
#include <QtEndian>

namespace {

constexpr char TAB = '\t';
const char *const LINE_END = "\r\n";

// Decodes little-endian bytes whatever the host's byte order. The offset counts bytes, and the
// caller must keep all four bytes inside the payload.
template<typename Payload> quint32 wordAt(const Payload &payload, int offset)
{
    return qFromLittleEndian<quint32>(payload.data() + offset);
}

template<typename Payload> qint32 intAt(const Payload &payload, int offset)
{
    return qFromLittleEndian<qint32>(payload.data() + offset);
}

template<typename Payload> float floatAt(const Payload &payload, int offset)
{
    return qFromLittleEndian<float>(payload.data() + offset);
}

template<typename Payload> quint32 numberOf(const Payload &payload)
{
    return wordAt(payload, DataContainer::NUMBER_OFFSET);
}

void writeHeader(QTextStream &out, const char *tag, const QStringList &names)
{
    out << tag << TAB << "Index" << TAB << "Time";
    for (const QString &name : names)
        out << TAB << name;
    out << LINE_END;
}

// Tag, entry number and time, the start of every entry line.
template<typename Payload> void writeLineStart(QTextStream &out, char tag, const Payload &payload)
{
    out << tag << TAB << numberOf(payload) << TAB << wordAt(payload, DataContainer::TIME_OFFSET);
}

void writeTrend(QTextStream &out, const MissionRecords::TrendPayload &payload)
{
    writeLineStart(out, 'T', payload);
    // The offset runs on through both loops: six floats take 24 bytes, so the first integer is
    // read at TREND_VALUES_OFFSET + 24. The number of values is fixed here, so the header lines up
    // only when columns.trend has nine names.
    int offset = DataContainer::TREND_VALUES_OFFSET;
    for (int i = 0; i < MissionText::TREND_FLOAT_COUNT; ++i, offset += 4)
        out << TAB << floatAt(payload, offset);
    for (int i = 0; i < MissionText::TREND_INT_COUNT; ++i, offset += 4)
        out << TAB << intAt(payload, offset);
    out << LINE_END;
}

void writeSettings(QTextStream &out, const MissionRecords::SettingsPayload &payload)
{
    writeLineStart(out, 'S', payload);
    for (int i = 0; i < DataContainer::SETTINGS_VALUE_COUNT; ++i)
        out << TAB << intAt(payload, DataContainer::SETTINGS_VALUES_OFFSET + 4 * i);
    out << LINE_END;
}

void writeAlarms(QTextStream &out, const MissionRecords::AlarmPayload &payload, int columns)
{
    writeLineStart(out, 'A', payload);
    for (int j = 0; j < columns; ++j) {
        // Bits are taken from the lowest upwards: column 10 is bit 2 of the second byte.
        const quint8 byte = payload[DataContainer::ALARM_BITS_OFFSET + j / 8];
        out << TAB << ((byte >> (j % 8)) & 1);
    }
    out << LINE_END;
}

} // namespace

MissionText::Columns MissionText::hintColumns()
{
    const auto names = [](const std::vector<HintDataSource> &sources) {
        QStringList list;
        for (const HintDataSource &source : sources)
            list << QString::fromLatin1(source.name);
        return list;
    };
    Columns columns;
    columns.trend = names(getMeasuredValueHintSources());
    columns.settings = names(getIepHintSources());
    columns.alarms = names(getAlarmHintSources());
    return columns;
}

QByteArray MissionText::format(const MissionRecords::Lists &records, quint32 entryCount,
                               const Columns &columns, const QString &name)
{
    QByteArray text;
    QTextStream out(&text, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Latin1);

    writeHeader(out, "# T", columns.trend);
    writeHeader(out, "# S", columns.settings);
    // The same shortened list sizes the header and the alarm rows, which keeps them aligned and
    // the bit reads within eight bytes.
    const QStringList alarmColumns = columns.alarms.mid(0, MAX_ALARM_COLUMNS);
    writeHeader(out, "# A", alarmColumns);

    const auto &trend = records.trend;
    const auto &settings = records.settings;
    const auto &alarms = records.alarms;
    size_t t = 0;
    size_t s = 0;
    size_t a = 0;
    quint64 written = 0;
    // Every entry read is written: an entry lost to a bad checksum leaves only its own number
    // out, and a mission whose index count fell behind its file still exports in full.
    while (t < trend.size() || s < settings.size() || a < alarms.size()) {
        // One above the largest 32-bit entry number, so an exhausted list never wins against one
        // that still has entries. This is why the comparison needs 64 bits.
        const quint64 none = quint64(1) << 32;
        const quint64 nextTrend = t < trend.size() ? numberOf(trend[t]) : none;
        const quint64 nextSettings = s < settings.size() ? numberOf(settings[s]) : none;
        const quint64 nextAlarm = a < alarms.size() ? numberOf(alarms[a]) : none;
        if (nextTrend <= nextSettings && nextTrend <= nextAlarm)
            writeTrend(out, trend[t++]);
        else if (nextSettings <= nextAlarm)
            writeSettings(out, settings[s++]);
        else
            writeAlarms(out, alarms[a++], int(alarmColumns.size()));
        ++written;
    }
    // A shortfall is only logged; the text is still returned with the entries that were read.
    if (written < entryCount)
        VLOG_ERROR("ran beyound indexed count for %s!", qUtf8Printable(name));
    // The stream buffers its output, so the text may be incomplete before this.
    out.flush();
    return text;
}
