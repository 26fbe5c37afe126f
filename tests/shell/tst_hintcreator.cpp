/*
 * Checks the hint blocks that HintCreator::fillBlock() builds for measured values, settings and
 * alarms. A source list names what goes in; build() has it written into a guarded buffer, and
 * decode() reads the bytes back as records without using the creator's code, so the tests can
 * compare single fields. Further tests cover unresolved sources, buffers that are too small, a
 * missing pool or alarm list, and every listed language. The rig made in init() supplies the data
 * pool and collects the message lines the tests count, so leftover lines must be cleared before a
 * count.
 */
#include "alarms/alarmlist.h"
#include "alarms/ialarm_basic.h"
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "shell/hintcreator.h"
#include "support/alarmrig.h"
#include "support/fixturerepository.h"
#include "support/testmain.h"

#include <QSet>
#include <QtEndian>
#include <memory>

namespace {

// The block size the transfer protocol serves.
constexpr unsigned int PROTOCOL_BLOCK_SIZE = 3936;
constexpr char CANARY = char(0xA5);
constexpr int CANARY_SIZE = 32;

// One decoded record. On the wire come the 8-byte header (endOffset, attributes, kind, decimals),
// then label, unit and name as zero-terminated texts, then a value count and the value pairs.
struct HintRecord
{
    // Offset of the header in the block, set by decode() and not part of the record's bytes.
    int start = 0;
    // Counted from the start of the block, not of the record, so it is also where a following
    // record starts.
    quint32 endOffset = 0;
    quint16 attributes = 0;
    quint8 kind = 0;
    quint8 decimals = 0;
    QByteArray label;
    QByteArray unit;
    QByteArray name;
    // Number and label of each entry in a value table; for the setting of kind 3 the number is the
    // bit pattern of a float.
    QList<QPair<qint32, QByteArray>> values;
};

// count is the number read from the block's first four bytes. After an error, records holds just
// the records before the bad one, so check error before relying on either.
struct HintBlock
{
    quint32 count = 0;
    QList<HintRecord> records;
    // Empty when the block parsed exactly.
    QString error;

    // Returns a pointer into records, or nullptr for an unknown name; it is valid only as long as
    // this HintBlock lives and records is not changed.
    const HintRecord *find(const char *name) const
    {
        for (const HintRecord &r : records) {
            if (r.name == name)
                return &r;
        }
        return nullptr;
    }
    QByteArrayList names() const
    {
        QByteArrayList list;
        for (const HintRecord &r : records)
            list << r.name;
        return list;
    }
};

// Reads one zero-terminated text at pos and moves pos behind its zero. On failure pos and text
// stay as they were. For a two-letter text at offset 12 the zero is at 14 and pos becomes 15.
bool readText(const QByteArray &block, int &pos, int end, QByteArray *text)
{
    const int zero = int(block.indexOf('\0', pos));
    // indexOf() searches the whole block and may find a zero of a later record, so a hit at or
    // past end is refused.
    if (zero < 0 || zero >= end)
        return false;
    *text = block.mid(pos, zero - pos);
    pos = zero + 1;
    return true;
}

// An independent reader of the wire format: every record must end exactly at its endOffset
// and the last one at the end of the block.
HintBlock decode(const QByteArray &block)
{
    HintBlock result;
    if (block.size() < 4) {
        result.error = QStringLiteral("no record count");
        return result;
    }
    const char *d = block.constData();
    result.count = qFromLittleEndian<quint32>(d);
    int pos = 4;
    for (quint32 i = 0; i < result.count; ++i) {
        HintRecord r;
        r.start = pos;
        // The header must be complete before its fields are read from the raw pointer, which has
        // no bounds check of its own.
        if (pos + 8 > block.size()) {
            result.error = QStringLiteral("record %1: no header").arg(i);
            return result;
        }
        r.endOffset = qFromLittleEndian<quint32>(d + pos);
        r.attributes = qFromLittleEndian<quint16>(d + pos + 4);
        r.kind = quint8(d[pos + 6]);
        r.decimals = quint8(d[pos + 7]);
        const int end = int(r.endOffset);
        // The unsigned comparison comes first and catches offsets that would turn negative as int.
        // The lower limit makes each record at least a header long, so the loop moves forward.
        if (r.endOffset > quint32(block.size()) || end < pos + 8) {
            result.error = QStringLiteral("record %1: endOffset %2 outside").arg(i).arg(end);
            return result;
        }
        int p = pos + 8;
        // The order of the calls is the order on the wire, since each one moves p; the chain stops
        // at the first failure. The last condition makes sure that the value count fits.
        if (!readText(block, p, end, &r.label) || !readText(block, p, end, &r.unit)
            || !readText(block, p, end, &r.name) || p + 4 > end) {
            result.error = QStringLiteral("record %1: texts pass endOffset").arg(i);
            return result;
        }
        const quint32 n = qFromLittleEndian<quint32>(d + p);
        p += 4;
        // n comes from the block, so each value is checked against end before it is read; a count
        // that is too big ends in an error instead of a read outside the record.
        for (quint32 k = 0; k < n; ++k) {
            QByteArray label;
            if (p + 4 > end) {
                result.error = QStringLiteral("record %1: value %2 passes endOffset").arg(i).arg(k);
                return result;
            }
            const qint32 value = qFromLittleEndian<qint32>(d + p);
            p += 4;
            if (!readText(block, p, end, &label)) {
                result.error = QStringLiteral("record %1: value label %2").arg(i).arg(k);
                return result;
            }
            r.values.append({value, label});
        }
        // Bytes left between the last value and endOffset are an error too, not just reading too
        // far.
        if (p != end) {
            result.error
                = QStringLiteral("record %1 ends at %2, endOffset %3").arg(i).arg(p).arg(end);
            return result;
        }
        result.records.append(r);
        pos = end;
    }
    if (pos != block.size())
        result.error = QStringLiteral("%1 bytes after the last record").arg(block.size() - pos);
    return result;
}

// Low byte first on any host: le32(31) gives 1F 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

// Text with its terminating zero as on the wire: a two-letter text gives 3 bytes, an empty one 1.
QByteArray z(const char *text)
{
    return QByteArray(text) + '\0';
}

} // namespace

class tst_HintCreator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sourceLists_data();
    void sourceLists();
    void measuredValueBlock();
    void measuredValueLabelsFromDefinition();
    void settingsBlock_data();
    void settingsBlock();
    void alarmBlock_data();
    void alarmBlock();
    void unresolvedSource_data();
    void unresolvedSource();
    void overflowTruncates_data();
    void overflowTruncates();
    void emptyBlockWithoutPoolOrAlarmList_data();
    void emptyBlockWithoutPoolOrAlarmList();
    void everyLanguageFits();
    void strappend_data();
    void strappend();

private:
    // Builds the block in a buffer of the size followed by canary bytes, and checks that
    // nothing was written past the size.
    QByteArray build(const std::vector<HintDataSource> &sources,
                     unsigned int size = PROTOCOL_BLOCK_SIZE, bool *inside = nullptr);

    // Made new for each test and each data row, so a changed language does not reach the next one.
    std::unique_ptr<AlarmRig> rig;
};

void tst_HintCreator::init()
{
    rig = std::make_unique<AlarmRig>();
    // Drops what building the rig logged, so that the tests count only their own messages.
    rig->io.clearRecords();
}

void tst_HintCreator::cleanup()
{
    rig.reset();
}

// fillBlock() is told only size, although the buffer is longer by the canary bytes. The result is
// cut to the returned length, so its size is the used length of the block. A caller that passes no
// inside pointer gets no overrun check.
QByteArray tst_HintCreator::build(const std::vector<HintDataSource> &sources, unsigned int size,
                                  bool *inside)
{
    QByteArray buffer(int(size) + CANARY_SIZE, CANARY);
    const unsigned int length = HintCreator::fillBlock(sources, buffer.data(), size);
    if (inside)
        *inside = length <= size && buffer.mid(int(size)) == QByteArray(CANARY_SIZE, CANARY);
    return buffer.left(int(length));
}

void tst_HintCreator::sourceLists_data()
{
    // The number picks the source function in sourceLists(): 0 measured values, 1 settings, 2
    // alarms. The tables further down use the same numbers.
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("expected");

    // name kind attributes unit label, one source per line.
    QTest::newRow("measured values")
        << 0
        << QStringLiteral(
               "Pmean 3 2 UTF8:mbar TMX:DisplayUnitSection/Measurefields/mess3/Text_0\n"
               "Ppeak 3 1 UTF8:mbar TMX:DisplayUnitSection/Measurefields/mess1/Text_0\n"
               "Pplat 3 2 UTF8:mbar TMX:DisplayUnitSection/Measurefields/mess2/Text_0\n"
               "etCO2 3 1 UTF8:vol% UTF8:etCO₂\n"
               "f 3 1 UTF8:1/min TMX:MenuSection/BeatmungsParameter/FREQ\n"
               "MVe 3 1 UTF8:l/min TMX:DisplayUnitSection/FIXED_TEXT_FIELD/text2/Text_0\n"
               "Vte 2 2 UTF8:ml TMX:DisplayUnitSection/FIXED_TEXT_FIELD/text0/Text_0\n"
               "Leakage 2 2 UTF8:%Vti TMX:DisplayUnitSection/Measurefields/mess4/Text_0\n"
               "O2i 2 1 UTF8:% UTF8:O₂i");

    // The settings by attribute group; every other one has 0.
    const QMap<QString, int> groups = {
        {QStringLiteral("PEEP PINSP PMAX VT FREQ TI B_MODE DELTA_P O2"), 1},
        {QStringLiteral("TRIGGER_ON_OFF TRIGGER_INSP TRIGGER_EXSP PRESSURE_RAMP FLOW_RAMP "
                        "FLOW_DECREASING PLATEAU_TIME_PERCENT NIV TRIGGER_WINDOW"),
         2},
        {QStringLiteral("APNOE_TIME"), 4},
        {QStringLiteral("MV_HIGH MV_LOW"), 0x1604},
        {QStringLiteral("FSP_HIGH"), 0x1204},
        {QStringLiteral("ETCO2_HIGH ETCO2_LOW"), 0x0E04},
        {QStringLiteral("CO2_SCALE_FACTOR"), 0x0E08},
    };
    const QStringList settings
        = QStringLiteral(
              "PEEP PINSP PMAX VT FREQ TI PATIENT B_MODE PRAEOXY DELTA_P TRIGGER_ON_OFF "
              "TRIGGER_INSP "
              "TRIGGER_EXSP PRESSURE_RAMP FLOW_RAMP FLOW_DECREASING PLATEAU_TIME_PERCENT O2 NIV "
              "VT_HIGH VT_LOW MV_HIGH MV_LOW FSP_HIGH APNOE_TIME ETCO2_HIGH ETCO2_LOW CO2_UNIT "
              "AUTO_ALARM_LIMITS BRIGHTNESS BRIGHTNESS_NIGHT NIGHT_MODE AUDIO_VOLUME CURVE_VIEW "
              "CO2_PUMP_ON BLUETOOTH_ENABLE ALARM_MUTE BACKUPVENTILATION BACKUP_PEEP BACKUP_PINSP "
              "BACKUP_VT BACKUP_FREQ BACKUP_TI BACKUP_PRESS_CONTROL TRIGGER_WINDOW GAS_TYPE "
              "CO2_SCALE_FACTOR")
              .split(QLatin1Char(' '));
    QStringList lines;
    for (const QString &name : settings) {
        int attributes = 0;
        // Keys are split into whole names before comparing. A substring search would also find TI
        // in PLATEAU_TIME_PERCENT, and as the last match wins, TI would get 2 instead of 1.
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            if (it.key().split(QLatin1Char(' ')).contains(name))
                attributes = it.value();
        }
        const int kind = name == QLatin1String("CO2_SCALE_FACTOR") ? 3 : 2;
        // The sources hold IEP: as unit and an empty label, so each line ends in a space.
        lines << QStringLiteral("%1 %2 %3 IEP: ").arg(name).arg(kind).arg(attributes);
    }
    QCOMPARE(lines.size(), 47);
    QTest::newRow("settings") << 1 << lines.join(QLatin1Char('\n'));

    const QStringList alarms
        = QStringLiteral(
              "syTavenAlarm syTavenFailure deviceFailure flowFreqHigh MVeHigh MVeLow "
              "flowUnrealisable volumeInconstant apnoe pressureHigh pressureLow peepHigh "
              "CO2failure "
              "CO2i etCO2high etCO2low CO2leakage CO2Occlusion CO2temp switchToBattery BatteryLow "
              "energyFailure noBattery deviceError deviceLog devicePressureHigh devicePressureLow "
              "patientLeakage O2unrealisable O2low temperatureHigh temperatureCritical "
              "temperatureLow")
              .split(QLatin1Char(' '));
    const QStringList zeroAttributes
        = QStringLiteral("deviceFailure CO2leakage CO2Occlusion CO2temp energyFailure deviceLog")
              .split(QLatin1Char(' '));
    lines.clear();
    for (const QString &name : alarms)
        lines << QStringLiteral("%1 0 %2 ALARM: ")
                     .arg(name)
                     .arg(zeroAttributes.contains(name) ? 0 : 1);
    QCOMPARE(lines.size(), 33);
    QTest::newRow("alarms") << 2 << lines.join(QLatin1Char('\n'));
}

void tst_HintCreator::sourceLists()
{
    QFETCH(int, list);
    QFETCH(QString, expected);

    const std::vector<HintDataSource> sources = list == 0 ? getMeasuredValueHintSources()
        : list == 1                                       ? getIepHintSources()
                                                          : getAlarmHintSources();
    QStringList lines;
    for (const HintDataSource &s : sources) {
        // Unit and label are filled in by one call, so a percent sign in the unit, as in
        // UTF8:%Vti, is not taken for a place marker.
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(QString::fromUtf8(s.name))
                     .arg(s.kind)
                     .arg(s.attributes)
                     .arg(QString::fromUtf8(s.unit), QString::fromUtf8(s.label));
    }
    QCOMPARE(lines.join(QLatin1Char('\n')), expected);
}

void tst_HintCreator::measuredValueBlock()
{
    bool inside = false;
    const QByteArray block = build(getMeasuredValueHintSources(), PROTOCOL_BLOCK_SIZE, &inside);
    QVERIFY(inside);
    const HintBlock decoded = decode(block);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.count, 9u);
    QCOMPARE(
        decoded.names(),
        QByteArrayList({"Pmean", "Ppeak", "Pplat", "etCO2", "f", "MVe", "Vte", "Leakage", "O2i"}));
    QCOMPARE(decoded.records.first().start, 4);
    QCOMPARE(decoded.records.last().endOffset, quint32(block.size()));

    // etCO2, byte by byte: the subscript two is three bytes of UTF-8.
    const HintRecord *etco2 = decoded.find("etCO2");
    QVERIFY(etco2);
    // Label 7 bytes, unit 4, name 5, each with a zero, and the 4-byte value count: 8 + 5 + 6 + 4 =
    // 23.
    const QByteArray texts = z("etCO\xE2\x82\x82") + z("vol%") + z("etCO2") + le32(0);
    QCOMPARE(texts.size(), 23);
    // The header adds 8 bytes, so the record is 31 bytes long and its endOffset is start + 31.
    const QByteArray expected
        = le32(quint32(etco2->start + 8 + texts.size())) + le16(1) + '\x03' + '\x00' + texts;
    QCOMPARE(block.mid(etco2->start, expected.size()), expected);
    QCOMPARE(int(etco2->endOffset), etco2->start + expected.size());

    const HintRecord *o2i = decoded.find("O2i");
    QCOMPARE(o2i->label, QByteArray("O\xE2\x82\x82i"));
    QCOMPARE(o2i->unit, QByteArray("%"));
    QCOMPARE(o2i->attributes, quint16(1));
    QCOMPARE(o2i->kind, quint8(2));
}

void tst_HintCreator::measuredValueLabelsFromDefinition()
{
    FixtureRepository fixture(QStringLiteral(":/fixtures/hint-fixture.xml"));
    QVERIFY(fixture.isLoaded());
    // The fixture replaces the global repository only while the block is built. The count is
    // stored and the old pointer put back before the results are checked, because a failed check
    // returns at once and would leave the global pointing at the destroyed fixture.
    RepositoryUtilities *product = global::repository;
    global::repository = &fixture;
    const HintBlock decoded = decode(build(getMeasuredValueHintSources()));
    const int missing = rig->io.countLines(QStringLiteral("mess4/Text_0"), 3);
    global::repository = product;

    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QByteArrayList labels;
    for (const HintRecord &r : decoded.records)
        labels << r.label;
    // The labels of etCO2 and O2i are UTF8: texts in the source list, so they do not depend on
    // this definition.
    QCOMPARE(labels,
             QByteArrayList({"Mitteldruck", "Spitzendruck", "Plateaudruck", "etCO\xE2\x82\x82",
                             "Frequenz", "MVe", "Vte", "", "O\xE2\x82\x82i"}));
    // The one key the definition lacks: an empty label and the repository's message.
    QCOMPARE(missing, 1);
}

void tst_HintCreator::settingsBlock_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("values");

    QTest::newRow("no scale, no value table") << QByteArray("PEEP") << QByteArray("PEEP")
                                              << QByteArray("mbar") << 0 << 2 << 1 << QString();
    // The scale gives the decimals: 1000 means 3 places, 100 in the next row 2.
    QTest::newRow("scale 1000") << QByteArray("MV_HIGH") << QByteArray("MVe \xE2\x86\x91")
                                << QByteArray("l/min") << 3 << 2 << 0x1604 << QString();
    QTest::newRow("scale 100") << QByteArray("ETCO2_HIGH")
                               << QByteArray("etCO\xE2\x82\x82 \xE2\x86\x91") << QByteArray("vol%")
                               << 2 << 2 << 0x0E04 << QString();
    QTest::newRow("value table") << QByteArray("CO2_UNIT") << QByteArray() << QByteArray() << 0 << 2
                                 << 0 << QStringLiteral("0=mmHg 1=Vol% 2=kPa");
    // The numbers are IEEE 754 single-precision bits: 1065353216 is 0x3F800000, which is 1.0, and
    // 1065462268 is about 1.013.
    QTest::newRow("float bits, kind 3")
        << QByteArray("CO2_SCALE_FACTOR") << QByteArray() << QByteArray() << 0 << 3 << 0x0E08
        << QStringLiteral("1089676245=mmHg 1065353216=Vol% 1065462268=kPa");
    // A table shared by reference is not the setting's own.
    QTest::newRow("referenced table") << QByteArray("FLOW_RAMP") << QByteArray("Flow ramp")
                                      << QByteArray() << 0 << 2 << 2 << QString();
}

void tst_HintCreator::settingsBlock()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, unit);
    QFETCH(int, decimals);
    QFETCH(int, kind);
    QFETCH(int, attributes);
    QFETCH(QString, values);

    bool inside = false;
    const HintBlock decoded = decode(build(getIepHintSources(), PROTOCOL_BLOCK_SIZE, &inside));
    QVERIFY(inside);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.count, 47u);
    // Every setting in the list has to resolve: a source without a match would log a level 3 line.
    QCOMPARE(rig->io.countLines(QString(), 3), 0);

    const HintRecord *r = decoded.find(name.constData());
    QVERIFY(r);
    // Looks up the live parameter by the same name, so the label is compared both with the row's
    // text and with what the pool holds now.
    const IntegerEinstellParameter *iep = nullptr;
    for (const IntegerEinstellParameter *p :
         global::datenpool->getEPSet()->getEinstellParameter()) {
        if (p->name() == QLatin1String(name))
            iep = p;
    }
    QVERIFY(iep);
    QCOMPARE(r->label, label);
    QCOMPARE(r->label, iep->label().toUtf8());
    QCOMPARE(r->unit, unit);
    QCOMPARE(int(r->decimals), decimals);
    QCOMPARE(int(r->kind), kind);
    QCOMPARE(int(r->attributes), attributes);
    QStringList table;
    for (const auto &v : r->values)
        table << QStringLiteral("%1=%2").arg(v.first).arg(QString::fromUtf8(v.second));
    QCOMPARE(table.join(QLatin1Char(' ')), values);
}

// For alarms the unit field carries the priority as text; the rows take one alarm for each of five
// priorities.
void tst_HintCreator::alarmBlock_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("attributes");

    QTest::newRow("low") << QByteArray("switchToBattery") << QByteArray("Battery operation")
                         << QByteArray("PRIO_LOW") << 1;
    QTest::newRow("medium") << QByteArray("CO2leakage") << QByteArray("Check CO\xE2\x82\x82 filter")
                            << QByteArray("PRIO_MEDIUM") << 0;
    QTest::newRow("high") << QByteArray("apnoe") << QByteArray("Apnea") << QByteArray("PRIO_HIGH")
                          << 1;
    QTest::newRow("high+") << QByteArray("BatteryLow") << QByteArray("Battery almost empty")
                           << QByteArray("PRIO_HIGH_PLUS") << 1;
    QTest::newRow("high++, untranslated label")
        << QByteArray("deviceFailure") << QByteArray("!!! device error !!!")
        << QByteArray("PRIO_HIGH_PLUS_PLUS") << 0;
}

void tst_HintCreator::alarmBlock()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, unit);
    QFETCH(int, attributes);

    // The label texts in the rows are those of this language, so a different one would make them
    // fail; this check shows the cause first.
    QCOMPARE(global::datenpool->getActiveLanguage(), QStringLiteral("EN-GB"));
    const HintBlock decoded = decode(build(getAlarmHintSources()));
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.count, 33u);
    QCOMPARE(rig->io.countLines(QString(), 3), 0);
    // The records follow the alarm list's order.
    QByteArrayList logNames;
    for (const IAlarm_Basic *a : global::datenpool->getAlarmList()->getAlarms())
        logNames << a->getLogName().toUtf8();
    QCOMPARE(decoded.names(), logNames);

    const HintRecord *r = decoded.find(name.constData());
    QVERIFY(r);
    QCOMPARE(r->label, label);
    QCOMPARE(r->unit, unit);
    QCOMPARE(int(r->attributes), attributes);
    QCOMPARE(int(r->kind), 0);
    QCOMPARE(int(r->decimals), 0);
    QVERIFY(r->values.isEmpty());
}

// An alarm or setting that cannot be found still gives a record, with empty texts; an unknown
// prefix empties only its own field, so the label ok stays.
void tst_HintCreator::unresolvedSource_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("unitSource");
    QTest::addColumn<QByteArray>("labelSource");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("message");

    QTest::newRow("alarm without match")
        << QByteArray("noSuchAlarm") << QByteArray("ALARM:") << QByteArray("") << QByteArray()
        << QStringLiteral("\"no name for alarm noSuchAlarm found!\"");
    QTest::newRow("setting without match")
        << QByteArray("NO_SUCH_SETTING") << QByteArray("IEP:") << QByteArray("") << QByteArray()
        << QStringLiteral("\"no iep found for NO_SUCH_SETTING!\"");
    QTest::newRow("unknown text type")
        << QByteArray("x") << QByteArray("RAW:cm") << QByteArray("UTF8:ok") << QByteArray("ok")
        << QStringLiteral("\"No type defined for hint source cm\"");
}

void tst_HintCreator::unresolvedSource()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, unitSource);
    QFETCH(QByteArray, labelSource);
    QFETCH(QByteArray, label);
    QFETCH(QString, message);

    // The attributes value 7 must come through to the record even when the texts cannot be
    // resolved.
    const std::vector<HintDataSource> sources
        = {{0, 7, name.constData(), unitSource.constData(), labelSource.constData()}};
    const QByteArray block = build(sources);
    const HintBlock decoded = decode(block);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.count, 1u);

    // Empty texts are one zero byte each.
    const QByteArray expected = le32(quint32(block.size())) + le16(7) + '\0' + '\0'
        + z(label.constData()) + '\0' + z(name.constData()) + le32(0);
    // The single record ends the block, so endOffset equals the block size. For noSuchAlarm that
    // is 4 + 8 + 1 + 1 + 12 + 4 = 30: count, header, label, unit, name, value count.
    QCOMPARE(block.mid(4), expected);
    QCOMPARE(rig->io.lines.size(), 1);
    QCOMPARE(rig->io.lines.first().level, 3);
    QCOMPARE(rig->io.lines.first().text, message);
}

void tst_HintCreator::overflowTruncates_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("shortBy");

    QTest::newRow("alarms, exact fit") << 2 << 0;
    QTest::newRow("alarms, one byte short") << 2 << 1;
    QTest::newRow("alarms, half the block") << 2 << -2;
    // Size 8 leaves 4 bytes after the count, too few for the 8-byte header of a record.
    QTest::newRow("settings, no room for one record") << 1 << -1;
    QTest::newRow("settings, one byte short") << 1 << 1;
}

void tst_HintCreator::overflowTruncates()
{
    QFETCH(int, list);
    QFETCH(int, shortBy);

    const std::vector<HintDataSource> sources
        = list == 1 ? getIepHintSources() : getAlarmHintSources();
    const int full = build(sources).size();
    // -1: only the count fits; -2: half of what the whole block needs.
    const unsigned int size = shortBy == -1 ? 8u
        : shortBy == -2                     ? unsigned(full / 2)
                                            : unsigned(full - shortBy);
    // Messages of the measuring build above must not count below.
    rig->io.clearRecords();

    bool inside = false;
    const QByteArray block = build(sources, size, &inside);
    QVERIFY(inside);
    const HintBlock decoded = decode(block);
    // A shortened block still has to parse exactly: the count is that of the records really
    // written, and no partial record is left behind.
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(rig->io.countLines(QString(), 4), 0);
    QCOMPARE(rig->io.errorLog.size(), 0);
    if (shortBy == 0) {
        QCOMPARE(decoded.count, quint32(sources.size()));
        QCOMPARE(rig->io.countLines(QString(), 3), 0);
        return;
    }
    QVERIFY(decoded.count < sources.size());
    // The last record lacks one byte and is left out as a whole; the ones before it stay.
    if (shortBy == 1)
        QCOMPARE(decoded.count, quint32(sources.size() - 1));
    if (shortBy == -1)
        QCOMPARE(block.size(), 4);
    // One message for the whole block, not one for each record left out.
    QCOMPARE(rig->io.countLines(QStringLiteral("block truncated"), 3), 1);
    QCOMPARE(rig->io.lines.size(), 1);
}

void tst_HintCreator::emptyBlockWithoutPoolOrAlarmList_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<bool>("withPool");
    QTest::addColumn<int>("count");

    QTest::newRow("alarms without alarm list") << 2 << true << 0;
    QTest::newRow("alarms without data pool") << 2 << false << 0;
    QTest::newRow("settings without data pool") << 1 << false << 0;
    // These sources use fixed texts and definition keys, so all nine records are built without a
    // pool.
    QTest::newRow("measured values need neither") << 0 << false << 9;
}

void tst_HintCreator::emptyBlockWithoutPoolOrAlarmList()
{
    QFETCH(int, list);
    QFETCH(bool, withPool);
    QFETCH(int, count);

    AlarmList *alarmList = global::datenpool->getAlarmList();
    // The alarm list has to be taken out through the pool while the global still points to it.
    global::datenpool->setAlarmList(nullptr);
    if (!withPool)
        global::datenpool = nullptr;
    const std::vector<HintDataSource> sources = list == 0 ? getMeasuredValueHintSources()
        : list == 1                                       ? getIepHintSources()
                                                          : getAlarmHintSources();
    bool inside = false;
    const QByteArray block = build(sources, PROTOCOL_BLOCK_SIZE, &inside);
    // Pool and alarm list are put back before the first check, since a failed check leaves the
    // function and cleanup() would then run with a null pool.
    global::datenpool = rig->device.datenpool.get();
    global::datenpool->setAlarmList(alarmList);

    QVERIFY(inside);
    const HintBlock decoded = decode(block);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(int(decoded.count), count);
    QCOMPARE(rig->io.countLines(QString(), 4), 0);
    if (count == 0) {
        QCOMPARE(block.size(), 4);
        QCOMPARE(rig->io.countLines(QStringLiteral("hint block left empty"), 3), 1);
    }
}

void tst_HintCreator::everyLanguageFits()
{
    const std::vector<QString> languages = global::datenpool->getLanguageList();
    QCOMPARE(languages.size(), std::size_t(20));
    AlarmList *alarmList = global::datenpool->getAlarmList();
    // Distinct labels of one alarm over all languages. More than 10 are asked for rather than 20,
    // which leaves room for languages that share a word.
    QSet<QByteArray> apnoeLabels;
    for (const QString &language : languages) {
        QVERIFY(global::datenpool->setActiveLanguage(language));
        alarmList->updateLanguage();
        rig->io.clearRecords();
        for (const auto &sources :
             {getMeasuredValueHintSources(), getIepHintSources(), getAlarmHintSources()}) {
            bool inside = false;
            const HintBlock decoded = decode(build(sources, PROTOCOL_BLOCK_SIZE, &inside));
            QVERIFY(inside);
            QVERIFY2(decoded.error.isEmpty(),
                     qPrintable(language + QLatin1String(": ") + decoded.error));
            // The equal count shows that no record was left out in this language, however long its
            // texts are.
            QVERIFY2(decoded.count == sources.size(), qPrintable(language));
            if (const HintRecord *apnoe = decoded.find("apnoe"))
                apnoeLabels.insert(apnoe->label);
        }
        QCOMPARE(rig->io.countLines(QStringLiteral("block truncated")), 0);
    }
    // The records really followed the language.
    QVERIFY(apnoeLabels.size() > 10);
    QVERIFY(global::datenpool->setActiveLanguage(QStringLiteral("EN-GB")));
}

void tst_HintCreator::strappend_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("fits");

    // Four letters and the zero need 5 bytes; the returned pointer is then equal to end.
    QTest::newRow("text and zero fill it exactly") << 5 << true;
    QTest::newRow("no room for the zero") << 4 << false;
    QTest::newRow("no room at all") << 0 << false;
}

void tst_HintCreator::strappend()
{
    QFETCH(int, room);
    QFETCH(bool, fits);

    QByteArray buffer(16, CANARY);
    char *const end = buffer.data() + room;
    char *const next = HintCreator::strappend(buffer.data(), "abcd", end);
    if (fits) {
        QCOMPARE(next, end);
        QCOMPARE(buffer.left(room), z("abcd"));
    } else {
        QCOMPARE(next, static_cast<char *>(nullptr));
        // The message contains the failed condition as text.
        QCOMPARE(rig->io.countLines(QStringLiteral("dest + len <= end"), 3), 1);
    }
    // Only the bytes from end on are checked; what a failed call leaves before end stays open.
    QCOMPARE(buffer.mid(room), QByteArray(16 - room, CANARY));
}

CORVANA_TEST_MAIN(tst_HintCreator)
#include "tst_hintcreator.moc"
