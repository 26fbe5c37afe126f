/*
 * Turns fixed source lists into binary hint blocks. fillBlock makes a HintCreator per list entry;
 * its constructor chooses by the prefix of the unit text whether label and unit come from the
 * entry's own text sources, from a setting parameter or from an alarm. fillData then serializes
 * the result directly behind the previous record and returns where the next one starts, with null
 * ending the block. The data pool, repository and alarm list are reached through globals, and if
 * one is missing the affected texts stay empty or the block gets no records.
 */
#include "hintcreator.h"

#include "alarms/alarmlist.h"
#include "alarms/ialarm_basic.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"

#include <QByteArray>
#include <QtEndian>
#include <cstring>

namespace {

// Bytes of the record count in front of the records.
constexpr unsigned int BLOCK_COUNT_SIZE = 4;

// Records are written in list order, so moving a row here moves its record in the block. Each text
// chooses its own source: "UTF8:mbar" is taken literally, while a "TMX:" key is looked up in the
// repository.
const HintDataSource MEASURED_VALUE_SOURCES[] = {
    {3, 2, "Pmean", "UTF8:mbar", "TMX:DisplayUnitSection/Measurefields/mess3/Text_0"},
    {3, 1, "Ppeak", "UTF8:mbar", "TMX:DisplayUnitSection/Measurefields/mess1/Text_0"},
    {3, 2, "Pplat", "UTF8:mbar", "TMX:DisplayUnitSection/Measurefields/mess2/Text_0"},
    {3, 1, "etCO2", "UTF8:vol%", "UTF8:etCO\u2082"},
    {3, 1, "f", "UTF8:1/min", "TMX:MenuSection/BeatmungsParameter/FREQ"},
    {3, 1, "MVe", "UTF8:l/min", "TMX:DisplayUnitSection/FIXED_TEXT_FIELD/text2/Text_0"},
    {2, 2, "Vte", "UTF8:ml", "TMX:DisplayUnitSection/FIXED_TEXT_FIELD/text0/Text_0"},
    {2, 2, "Leakage", "UTF8:%Vti", "TMX:DisplayUnitSection/Measurefields/mess4/Text_0"},
    {2, 1, "O2i", "UTF8:%", "UTF8:O\u2082i"},
};

// The name must equal the parameter's name() exactly, since findParameter has no other key. The
// label column is not read for these rows, and the attributes pass unchanged into the record
// header.
const HintDataSource IEP_SOURCES[] = {
    {2, 1, "PEEP", "IEP:", ""},
    {2, 1, "PINSP", "IEP:", ""},
    {2, 1, "PMAX", "IEP:", ""},
    {2, 1, "VT", "IEP:", ""},
    {2, 1, "FREQ", "IEP:", ""},
    {2, 1, "TI", "IEP:", ""},
    {2, 0, "PATIENT", "IEP:", ""},
    {2, 1, "B_MODE", "IEP:", ""},
    {2, 0, "PRAEOXY", "IEP:", ""},
    {2, 1, "DELTA_P", "IEP:", ""},
    {2, 2, "TRIGGER_ON_OFF", "IEP:", ""},
    {2, 2, "TRIGGER_INSP", "IEP:", ""},
    {2, 2, "TRIGGER_EXSP", "IEP:", ""},
    {2, 2, "PRESSURE_RAMP", "IEP:", ""},
    {2, 2, "FLOW_RAMP", "IEP:", ""},
    {2, 2, "FLOW_DECREASING", "IEP:", ""},
    {2, 2, "PLATEAU_TIME_PERCENT", "IEP:", ""},
    {2, 1, "O2", "IEP:", ""},
    {2, 2, "NIV", "IEP:", ""},
    {2, 0, "VT_HIGH", "IEP:", ""},
    {2, 0, "VT_LOW", "IEP:", ""},
    {2, 0x1604, "MV_HIGH", "IEP:", ""},
    {2, 0x1604, "MV_LOW", "IEP:", ""},
    {2, 0x1204, "FSP_HIGH", "IEP:", ""},
    {2, 4, "APNOE_TIME", "IEP:", ""},
    {2, 0x0E04, "ETCO2_HIGH", "IEP:", ""},
    {2, 0x0E04, "ETCO2_LOW", "IEP:", ""},
    {2, 0, "CO2_UNIT", "IEP:", ""},
    {2, 0, "AUTO_ALARM_LIMITS", "IEP:", ""},
    {2, 0, "BRIGHTNESS", "IEP:", ""},
    {2, 0, "BRIGHTNESS_NIGHT", "IEP:", ""},
    {2, 0, "NIGHT_MODE", "IEP:", ""},
    {2, 0, "AUDIO_VOLUME", "IEP:", ""},
    {2, 0, "CURVE_VIEW", "IEP:", ""},
    {2, 0, "CO2_PUMP_ON", "IEP:", ""},
    {2, 0, "BLUETOOTH_ENABLE", "IEP:", ""},
    {2, 0, "ALARM_MUTE", "IEP:", ""},
    {2, 0, "BACKUPVENTILATION", "IEP:", ""},
    {2, 0, "BACKUP_PEEP", "IEP:", ""},
    {2, 0, "BACKUP_PINSP", "IEP:", ""},
    {2, 0, "BACKUP_VT", "IEP:", ""},
    {2, 0, "BACKUP_FREQ", "IEP:", ""},
    {2, 0, "BACKUP_TI", "IEP:", ""},
    {2, 0, "BACKUP_PRESS_CONTROL", "IEP:", ""},
    {2, 2, "TRIGGER_WINDOW", "IEP:", ""},
    {2, 0, "GAS_TYPE", "IEP:", ""},
    {3, 0x0E08, "CO2_SCALE_FACTOR", "IEP:", ""},
};

// Here the name is compared with the alarm's getLogName(); label and unit are both filled in by
// findAlarm.
const HintDataSource ALARM_SOURCES[] = {
    {0, 1, "syTavenAlarm", "ALARM:", ""},
    {0, 1, "syTavenFailure", "ALARM:", ""},
    {0, 0, "deviceFailure", "ALARM:", ""},
    {0, 1, "flowFreqHigh", "ALARM:", ""},
    {0, 1, "MVeHigh", "ALARM:", ""},
    {0, 1, "MVeLow", "ALARM:", ""},
    {0, 1, "flowUnrealisable", "ALARM:", ""},
    {0, 1, "volumeInconstant", "ALARM:", ""},
    {0, 1, "apnoe", "ALARM:", ""},
    {0, 1, "pressureHigh", "ALARM:", ""},
    {0, 1, "pressureLow", "ALARM:", ""},
    {0, 1, "peepHigh", "ALARM:", ""},
    {0, 1, "CO2failure", "ALARM:", ""},
    {0, 1, "CO2i", "ALARM:", ""},
    {0, 1, "etCO2high", "ALARM:", ""},
    {0, 1, "etCO2low", "ALARM:", ""},
    {0, 0, "CO2leakage", "ALARM:", ""},
    {0, 0, "CO2Occlusion", "ALARM:", ""},
    {0, 0, "CO2temp", "ALARM:", ""},
    {0, 1, "switchToBattery", "ALARM:", ""},
    {0, 1, "BatteryLow", "ALARM:", ""},
    {0, 0, "energyFailure", "ALARM:", ""},
    {0, 1, "noBattery", "ALARM:", ""},
    {0, 1, "deviceError", "ALARM:", ""},
    {0, 0, "deviceLog", "ALARM:", ""},
    {0, 1, "devicePressureHigh", "ALARM:", ""},
    {0, 1, "devicePressureLow", "ALARM:", ""},
    {0, 1, "patientLeakage", "ALARM:", ""},
    {0, 1, "O2unrealisable", "ALARM:", ""},
    {0, 1, "O2low", "ALARM:", ""},
    {0, 1, "temperatureHigh", "ALARM:", ""},
    {0, 1, "temperatureCritical", "ALARM:", ""},
    {0, 1, "temperatureLow", "ALARM:", ""},
};

// Written as the unit of an alarm record, indexed by the alarm's priority.
const char *const PRIORITY_NAMES[] = {
    "PRIO_INVALID", "PRIO_LOW", "PRIO_MEDIUM", "PRIO_HIGH", "PRIO_HIGH_PLUS", "PRIO_HIGH_PLUS_PLUS",
};

// Lets a null text in a source count as empty, because strlen and strappend need a real string.
const char *textOf(const char *text)
{
    return text ? text : "";
}

// N is deduced from the array, so a list can gain or lose rows without a separate count to
// maintain.
template<std::size_t N> std::vector<HintDataSource> toVector(const HintDataSource (&sources)[N])
{
    return std::vector<HintDataSource>(sources, sources + N);
}

} // namespace

std::vector<HintDataSource> getMeasuredValueHintSources()
{
    return toVector(MEASURED_VALUE_SOURCES);
}

std::vector<HintDataSource> getIepHintSources()
{
    return toVector(IEP_SOURCES);
}

std::vector<HintDataSource> getAlarmHintSources()
{
    return toVector(ALARM_SOURCES);
}

HintCreator::UVPair HintCreator::splitSource(const char *text)
{
    const QString source = QString::fromUtf8(textOf(text));
    // Only the first colon splits, so later ones stay in the value:
    // "TMX:MenuSection/BeatmungsParameter/FREQ" gives type "TMX" and value
    // "MenuSection/BeatmungsParameter/FREQ". Without a colon the whole text becomes the type and
    // the value is empty.
    const qsizetype colon = source.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {source, QString()};
    return {source.left(colon), source.mid(colon + 1)};
}

QString HintCreator::resolve(const UVPair &source)
{
    if (source.type == QLatin1String("UTF8"))
        return source.value;
    // The key is relative to "/MainApplication/", and the text is that node's LABEL attribute.
    // Without a repository the result is an empty text, and the record is still built.
    if (source.type == QLatin1String("TMX")) {
        QString text;
        if (VCHECK(global::repository))
            global::repository->getAttribute(QStringLiteral("/MainApplication/") + source.value,
                                             QStringLiteral("LABEL"), &text);
        return text;
    }
    // Reached for an unknown prefix and for a text without a colon, an empty one included. The
    // caller carries on with an empty text.
    VLOG_ERROR("No type defined for hint source %s", qPrintable(source.value));
    return QString();
}

// The stored copy of the source holds pointers, not text, so the strings behind them must outlive
// this object.
HintCreator::HintCreator(const HintDataSource &source)
    : source(source)
{
    // The unit's prefix alone decides the kind of lookup. For "IEP" and "ALARM" the lookup
    // supplies the label as well, so source.label is resolved only in the last branch.
    const UVPair unitSource = splitSource(source.unit);
    if (unitSource.type == QLatin1String("IEP")) {
        findParameter();
    } else if (unitSource.type == QLatin1String("ALARM")) {
        findAlarm();
    } else {
        unit = resolve(unitSource);
        label = resolve(splitSource(source.label));
    }
}

void HintCreator::findParameter()
{
    if (!VCHECK(global::datenpool && global::datenpool->getEPSet()))
        return;
    const QString name = QString::fromUtf8(textOf(source.name));
    for (const IntegerEinstellParameter *p :
         global::datenpool->getEPSet()->getEinstellParameter()) {
        if (p && p->name() == name) {
            // The first match wins. The pointer is kept, not a copy: recordSize and fillData read
            // the value table through it, so the parameter must still exist when they run.
            iep = p;
            break;
        }
    }
    if (!iep) {
        VLOG_ERROR("no iep found for %s!", textOf(source.name));
        return;
    }
    if (VCHECK(global::repository))
        global::repository->getAttribute(iep->internalKey(), QStringLiteral("LABEL"), &label);
    unit = iep->unit();
    // Counts the decimal places of a power-of-ten scale. Scale 100 is divided to 10 and then to 1,
    // giving 2 decimals; scale 1 skips the loop and gives 0.
    for (int scale = iep->scale(); scale > 9; scale /= 10)
        ++decimals;
}

void HintCreator::findAlarm()
{
    // Without the alarm list the record stays empty: a peer's request must not stop the
    // device.
    if (!VCHECK(global::datenpool && global::datenpool->getAlarmList()))
        return;
    const QString name = QString::fromUtf8(textOf(source.name));
    bool found = false;
    // The loop does not stop at a match, so if several alarms share a log name the last one
    // supplies label and unit.
    for (const IAlarm_Basic *alarm : global::datenpool->getAlarmList()->getAlarms()) {
        if (!alarm || alarm->getLogName() != name)
            continue;
        found = true;
        label = alarm->getLabel();
        const int priority = alarm->getPriority();
        // The priority indexes PRIORITY_NAMES, so that table needs an entry for each value up to
        // PRIO_HIGH_PLUS_PLUS. A value outside the range is written as "PRIO_INVALID".
        unit = QLatin1String(priority >= 0 && priority <= Alarm::PRIO_HIGH_PLUS_PLUS
                                 ? PRIORITY_NAMES[priority]
                                 : PRIORITY_NAMES[0]);
    }
    if (!found)
        VLOG_ERROR("no name for alarm %s found!", textOf(source.name));
}

// Must add up exactly what fillData writes, because fillData relies on it to decide whether the
// record fits. For "O2i" without a value table: 8 header bytes, 6 for the label (the subscript
// takes three bytes in UTF-8), 2 for "%", 4 for the name and 4 for the value count, 24 in all.
qint64 HintCreator::recordSize() const
{
    qint64 size = ExtProt::HINT_DATA_HEADER_SIZE;
    size += label.toUtf8().size() + 1;
    size += unit.toUtf8().size() + 1;
    size += qint64(std::strlen(textOf(source.name))) + 1;
    // The value count is present in each record, as 0 where there is no parameter.
    size += 4;
    if (iep) {
        for (const ValueTableEntry &entry : iep->getValueTable())
            size += 4 + entry.label.toUtf8().size() + 1;
    }
    return size;
}

char *HintCreator::strappend(char *dest, const char *text, const char *end)
{
    // A null dest is passed on as null, so calls can be chained and the result checked once after
    // the last.
    if (!dest || !end || !text)
        return nullptr;
    const std::size_t len = std::strlen(text) + 1;
    // The order matters: with dest past end the difference is negative and would turn into a huge
    // unsigned number. The length includes the terminating zero, so a four-character text needs
    // five free bytes.
    if (dest > end || len > std::size_t(end - dest)) {
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "dest + len <= end");
        return nullptr;
    }
    std::memcpy(dest, text, len);
    return dest + len;
}

char *HintCreator::fillData(char *data, char *hintHdr, unsigned int size) const
{
    if (!VASSERT(data && hintHdr && data <= hintHdr))
        return nullptr;
    const char *const end = data + size;
    // The whole record is measured first, so that a record that does not fit leaves no
    // partial bytes behind.
    if (hintHdr > end || recordSize() > end - hintHdr) {
        VLOG_ERROR("hint record of %s does not fit the block of %u bytes, block truncated",
                   textOf(source.name), size);
        return nullptr;
    }

    // The header's eight bytes are skipped for now, since endOffset is known only once the texts
    // and values are written.
    char *p = hintHdr + ExtProt::HINT_DATA_HEADER_SIZE;
    p = strappend(p, label.toUtf8().constData(), end);
    p = strappend(p, unit.toUtf8().constData(), end);
    p = strappend(p, textOf(source.name), end);
    if (!p)
        return nullptr;

    const ValueTable *table = iep ? &iep->getValueTable() : nullptr;
    qToLittleEndian<quint32>(quint32(table ? table->size() : 0), p);
    p += 4;
    if (table) {
        for (const ValueTableEntry &entry : *table) {
            qToLittleEndian<qint32>(entry.value, p);
            // Each entry puts its value in the first four bytes and its label right behind them.
            p = strappend(p + 4, entry.label.toUtf8().constData(), end);
            if (!p)
                return nullptr;
        }
    }

    ExtProt::HintDataHeader header;
    // Counted from the block start, not from the record: a 24-byte record written first, at offset
    // 4, gets endOffset 28. A reader finds the next record there.
    header.endOffset = quint32(p - data);
    header.attributes = source.attributes;
    header.kind = quint8(source.kind & 0xff);
    header.decimals = decimals;
    ExtProt::writeHintDataHeader(hintHdr, header);
    return p;
}

unsigned int HintCreator::fillBlock(const std::vector<HintDataSource> &sources, char *block,
                                    unsigned int size)
{
    if (!VASSERT(block))
        return 0;
    // Even an empty block needs room for the count, so a smaller buffer is left untouched and
    // reported as length 0.
    if (size < BLOCK_COUNT_SIZE) {
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "size >= 4");
        return 0;
    }

    // The list is scanned before any record is built, so a missing data pool or alarm list costs
    // one log entry instead of one for each source.
    bool needsPool = false;
    bool needsAlarmList = false;
    for (const HintDataSource &source : sources) {
        const QString type = splitSource(source.unit).type;
        needsPool = needsPool || type == QLatin1String("IEP");
        needsAlarmList = needsAlarmList || type == QLatin1String("ALARM");
    }
    quint32 count = 0;
    char *p = block + BLOCK_COUNT_SIZE;
    if (needsPool && !global::datenpool) {
        VLOG_ERROR("no data pool, hint block left empty");
    } else if (needsAlarmList && !(global::datenpool && global::datenpool->getAlarmList())) {
        VLOG_ERROR("no alarm list, hint block left empty");
    } else {
        for (const HintDataSource &source : sources) {
            char *next = HintCreator(source).fillData(block, p, size);
            // The first record that does not fit ends the block, and later ones are not tried even
            // if they are shorter. The block therefore always holds an unbroken run from the start
            // of the list.
            if (!next)
                break;
            p = next;
            ++count;
        }
    }
    // Written last, when the number of finished records is known. If none was written the count is
    // 0 and the returned length is 4.
    qToLittleEndian<quint32>(count, block);
    return unsigned(p - block);
}
