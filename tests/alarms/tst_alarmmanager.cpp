/*
 * Feeds status records and flag changes into an AlarmManager and checks which alarms become
 * active, what is written to the alarm and error logs and which limits the autoset function
 * stores. Most tests use an AlarmRig, which joins a manager with a data pool, settings and a
 * recording TestIoManager; tests that need no data pool use an io manager alone. The tables at the
 * top fix the order of alarms and logged settings. Header titles, log fields, alarm bits and index
 * constants all rely on that order, so an added alarm or setting has to be entered at the same
 * place in each.
 */
#include "alarms/alarm_basic.h"
#include "alarms/alarmlist.h"
#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "support/alarmrig.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <thread>

using Set = EinstellParameterSet;

namespace {

// The classes in construction order with their log names.
const char *const ORDER[][2] = {
    {"Alarm_Flow_Alarm", "syTavenAlarm"},
    {"Alarm_Flow_Ausfall", "syTavenFailure"},
    {"Alarm_Geraet_Ausfall", "deviceFailure"},
    {"Alarm_Flow_AF_Hoch", "flowFreqHigh"},
    {"Alarm_Flow_MVe_Hoch", "MVeHigh"},
    {"Alarm_Flow_MVe_Tief", "MVeLow"},
    {"Alarm_Abweichung_Flow", "flowUnrealisable"},
    {"Alarm_Volume_inconstant", "volumeInconstant"},
    {"Alarm_Beatmung_Apnoe", "apnoe"},
    {"Alarm_Beatmung_Druckgrenze_Hoch", "pressureHigh"},
    {"Alarm_Beatmung_Druckgrenze_Tief", "pressureLow"},
    {"Alarm_Beatmung_Peep_Hoch", "peepHigh"},
    {"Alarm_CO2_Ausfall", "CO2failure"},
    {"Alarm_CO2_CO2i", "CO2i"},
    {"Alarm_CO2_etCO2_Hoch", "etCO2high"},
    {"Alarm_CO2_etCO2_Tief", "etCO2low"},
    {"Alarm_CO2_Leckage", "CO2leakage"},
    {"Alarm_CO2_Okklusion", "CO2Occlusion"},
    {"Alarm_CO2_Temperatur", "CO2temp"},
    {"Alarm_Energie_Akkubetrieb", "switchToBattery"},
    {"Alarm_Energie_Akkuladung_Tief", "BatteryLow"},
    {"Alarm_Energie_Ausfall", "energyFailure"},
    {"Alarm_Energie_kein_Akku", "noBattery"},
    {"Alarm_Geraet_Stoerung", "deviceError"},
    {"Alarm_Geraet_Logging", "deviceLog"},
    {"Alarm_Mechanik_Eingangsdruck_Hoch", "devicePressureHigh"},
    {"Alarm_Mechanik_Eingangsdruck_Tief", "devicePressureLow"},
    {"Alarm_Mechanik_Leckage", "patientLeakage"},
    {"Alarm_Mechanik_O2_Hoch", "O2unrealisable"},
    {"Alarm_Mechanik_O2_Tief", "O2low"},
    {"Alarm_Mechanik_Temperatur_Hoch", "temperatureHigh"},
    {"Alarm_Mechanik_Temperatur_Kritisch", "temperatureCritical"},
    {"Alarm_Mechanik_Temperatur_Tief", "temperatureLow"},
};

// Nineteen titles in the order of LOGGED. Each is followed by a tab, the last one too, so
// LOG_NAMES can be appended directly.
const QString SETTING_TITLES = QStringLiteral(
    "\"AlarmApnoe /s\"\t\"PEEP /hPa\"\t\"pInsp /hPa\"\t\"pMax /hPa\"\t\"Ti /ms\"\t"
    "\"AF /1/min\"\t\"TV /ml\"\t\"Mode\"\t\"DeltaP /hPa\"\t\"TriggerInsp /l/min\"\t"
    "\"TriggerExsp %dV/dt max\"\t\"O2 concentration /vol%\"\t\"Pressure ramp\"\t"
    "\"Flow ramp\"\t\"NIV\"\t\"Trigger\"\t\"Flow progress decreasing\"\t\"Gas type\"\t"
    "\"PraeOxy /l/min\"\t");

// The 33 names in the order of ORDER, without a tab at the end because they close the header line.
// This is a literal of its own, so a change of order has to be made in both places.
const QString LOG_NAMES = QStringLiteral(
    "\"syTavenAlarm\"\t\"syTavenFailure\"\t\"deviceFailure\"\t\"flowFreqHigh\"\t\"MVeHigh\"\t"
    "\"MVeLow\"\t\"flowUnrealisable\"\t\"volumeInconstant\"\t\"apnoe\"\t\"pressureHigh\"\t"
    "\"pressureLow\"\t\"peepHigh\"\t\"CO2failure\"\t\"CO2i\"\t\"etCO2high\"\t\"etCO2low\"\t"
    "\"CO2leakage\"\t\"CO2Occlusion\"\t\"CO2temp\"\t\"switchToBattery\"\t\"BatteryLow\"\t"
    "\"energyFailure\"\t\"noBattery\"\t\"deviceError\"\t\"deviceLog\"\t"
    "\"devicePressureHigh\"\t\"devicePressureLow\"\t\"patientLeakage\"\t\"O2unrealisable\"\t"
    "\"O2low\"\t\"temperatureHigh\"\t\"temperatureCritical\"\t\"temperatureLow\"");

// The nineteen logged settings with values inside their limits, and their log fields.
struct LoggedSetting
{
    int id;
    int value;
};
// The order is that of the log columns, and the values have to match LOGGED_FIELDS one by one.
const LoggedSetting LOGGED[] = {
    {Set::APNOE_TIME, 20},
    {Set::PEEP, 5},
    {Set::PINSP, 25},
    {Set::PMAX, 40},
    {Set::TI, 1500},
    {Set::FREQ, 12},
    {Set::VT, 500},
    {Set::B_MODE, 6},
    {Set::DELTA_P, 10},
    {Set::TRIGGER_INSP, 4},
    {Set::TRIGGER_EXSP, 25},
    {Set::O2, 60},
    {Set::PRESSURE_RAMP, 0},
    {Set::FLOW_RAMP, 2},
    {Set::NIV, 1},
    {Set::TRIGGER_ON_OFF, 1},
    {Set::FLOW_DECREASING, 1},
    {Set::GAS_TYPE, 2},
    {Set::PRAEOXY, 15},
};
// Most settings are logged as plain numbers. Three appear as text: mode 6 as PCV, pressure ramp 0
// as flach and flow ramp 2 as steil.
const QString LOGGED_FIELDS = QStringLiteral(
    "20\t5\t25\t40\t1500\t12\t500\tPCV\t10\t4\t25\t60\tflach\tsteil\t1\t1\t1\t2\t15\t");

// 33 alarm bits with the one at the index set.
QString bitsWith(int index)
{
    // An index outside the range, such as -1, matches no position and gives 33 zeros. There is no
    // tab at the end; callers using endsWith() put one in front, so that the first bit is compared
    // as a whole field.
    QStringList bits;
    for (int i = 0; i < AlarmManager::ALARM_COUNT; ++i)
        bits << (i == index ? QStringLiteral("1") : QStringLiteral("0"));
    return bits.join(QLatin1Char('\t'));
}

// Zero-based position in ORDER, as is the next constant; both shift when an alarm is inserted
// before them.
constexpr int PEEP_HIGH_INDEX = 11;
constexpr int NO_BATTERY_INDEX = 22;

void setLoggedSettings(AlarmRig &rig)
{
    for (const LoggedSetting &s : LOGGED) {
        rig.setSetting(s.id, s.value);
        // Reads the value back, because a setting can be held at its limit; the expected log
        // fields would then no longer match.
        QCOMPARE(rig.setting(s.id), s.value);
    }
}

} // namespace

// A slot whose name ends in _data supplies the rows for the test of the same name, which then runs
// once for each row.
class TestAlarmManager : public QObject
{
    Q_OBJECT

private slots:
    void constructsTheAlarmsInOrder();
    void dataPoolPointerFollowsTheManager();
    void firstCycleWithoutRecordsChangesNothing();
    void shortConditionInsideTheChainWritesOneLine();
    void oneOnAndOneOffWriteOneLine();
    void alarmLogHeaderAndEntry();
    void errorLogHeaderAndEntry();
    void uptimeField_data();
    void uptimeField();
    void fatalWithoutDataPool();
    void fatalWithDataPoolWritesTheSettings();
    void fatalInsideTheErrorLogWriterIsNotReentered();
    void staticEntryOnAWorkerThread();
    void flagSetterQueuesOnlyChanges();
    void resetClearsAlarmsAndFlagImage();
    void autosetAlarmLimits_data();
    void autosetAlarmLimits();
    void autosetCo2Limits();
    void autosetWithoutValidDataKeepsLimits();
};

void TestAlarmManager::constructsTheAlarmsInOrder()
{
    AlarmRig rig;
    QVERIFY(!rig.io.hasFailure());
    const std::list<IAlarm_Basic *> &all = rig.manager->getAlarmList()->getAlarms();
    QCOMPARE(int(all.size()), AlarmManager::ALARM_COUNT);
    int i = 0;
    for (IAlarm_Basic *alarm : all) {
        // Access by index and the list must lead to the same objects in the same order, since the
        // log uses positions to tell alarms apart.
        QCOMPARE(rig.manager->getAlarm(i), alarm);
        // The repository path is read through Alarm_Basic, hence the cast; an alarm of another
        // type would give null and fail the next check.
        const auto *basic = dynamic_cast<const Alarm_Basic *>(alarm);
        QVERIFY(basic);
        QCOMPARE(basic->getRepositoryPath(), Alarm_Basic::keyPrefix + QLatin1String(ORDER[i][0]));
        QCOMPARE(alarm->getLogName(), QLatin1String(ORDER[i][1]));
        QVERIFY(!alarm->isActive());
        ++i;
    }
    // The first index past the end and a negative one both give null instead of reading outside
    // the list.
    QVERIFY(rig.manager->getAlarm(AlarmManager::ALARM_COUNT) == nullptr);
    QVERIFY(rig.manager->getAlarm(-1) == nullptr);
    QCOMPARE(rig.manager->getAlarmList()->getLogNames(), LOG_NAMES);
}

void TestAlarmManager::dataPoolPointerFollowsTheManager()
{
    AlarmRig rig;
    QCOMPARE(rig.device.datenpool->getAlarmList(), rig.manager->getAlarmList());
    // The data pool lives longer than the manager here, so the manager must withdraw its list on
    // destruction, or the pool would keep a dangling pointer.
    rig.manager.reset();
    QVERIFY(rig.device.datenpool->getAlarmList() == nullptr);
}

void TestAlarmManager::firstCycleWithoutRecordsChangesNothing()
{
    AlarmRig rig;
    QSignalSpy spy(rig.manager.get(), &AlarmManager::onAlarmChanged);
    // Without records there is nothing to evaluate, so neither a log line nor a signal may result,
    // on the first cycle or on the next.
    rig.idleCycle();
    rig.idleCycle();
    QCOMPARE(spy.count(), 0);
    QVERIFY(rig.io.alarmLog.isEmpty());
    QVERIFY(rig.io.errorLog.isEmpty());
    QVERIFY(!rig.io.hasFailure());
    QVERIFY(!rig.manager->isAlarmChanged());
}

void TestAlarmManager::shortConditionInsideTheChainWritesOneLine()
{
    AlarmRig rig;
    QSignalSpy spy(rig.manager.get(), &AlarmManager::onAlarmChanged);
    // Ten records are evaluated in one cycle. Only the one at index 4 carries the flag, so the
    // alarm goes on there and off again at index 5.
    rig.cycle(AlarmRig::records(10, [](int i, AlarmSharedData &r) {
        if (i == 4)
            r.alarmFlags = FLAG_PEEP_HIGH;
    }));
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Beatmung_Peep_Hoch")));
    // Switched on and off inside the cycle: the list changed, so one line with the bit clear.
    QCOMPARE(rig.io.alarmLog.size(), 1);
    QVERIFY(rig.io.alarmLog[0].entry.endsWith(QLatin1Char('\t') + bitsWith(-1)));
    // Signals are counted per cycle and not per switch: on and off together give one.
    QCOMPARE(spy.count(), 1);
    // Taking the flag returns it and clears it, as the next line proves.
    QVERIFY(rig.manager->takeAlarmChanged());
    QVERIFY(!rig.manager->isAlarmChanged());

    // Here the flag is in the last record, so the alarm is still on when the cycle ends and its
    // bit is set in the second line.
    rig.cycle(AlarmRig::records(10, [](int i, AlarmSharedData &r) {
        if (i == 9)
            r.alarmFlags = FLAG_PEEP_HIGH;
    }));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Beatmung_Peep_Hoch")));
    QCOMPARE(rig.io.alarmLog.size(), 2);
    QVERIFY(rig.io.alarmLog[1].entry.endsWith(QLatin1Char('\t') + bitsWith(PEEP_HIGH_INDEX)));

    // Records that were evaluated keep the alarm's state.
    rig.idleCycle();
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Beatmung_Peep_Hoch")));
    QCOMPARE(rig.io.alarmLog.size(), 2);
    QCOMPARE(spy.count(), 2);
}

void TestAlarmManager::oneOnAndOneOffWriteOneLine()
{
    AlarmRig rig;
    rig.cycle(AlarmRig::record(FLAG_PEEP_HIGH));
    QCOMPARE(rig.io.alarmLog.size(), 1);
    // Created after the first cycle, so it counts only the signal of the second.
    QSignalSpy spy(rig.manager.get(), &AlarmManager::onAlarmChanged);
    // This record lacks the first flag and carries another, so one alarm goes off and one goes on
    // in the same cycle. Both changes share one log line.
    rig.cycle(AlarmRig::record(FLAG_O2_HIGH));
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Beatmung_Peep_Hoch")));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Mechanik_O2_Hoch")));
    QCOMPARE(rig.io.alarmLog.size(), 2);
    QCOMPARE(spy.count(), 1);
}

void TestAlarmManager::alarmLogHeaderAndEntry()
{
    AlarmRig rig;
    setLoggedSettings(rig);
    rig.device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = 12345;
    // The uptime counts from this call.
    rig.io.startClock();
    // 90061000 ms are 86400 + 3600 + 60 + 1 seconds, so each part of the uptime field reads 01.
    rig.io.advanceMs(90061000);

    rig.cycle(AlarmRig::record(FLAG_PEEP_HIGH));
    QCOMPARE(rig.io.alarmLog.size(), 1);
    const QString header = QStringLiteral("# S/N 12345 VoDA (r4552)\n"
                                          "# timestamp(YYYY:MM:DD-hh:mm:ss)\tUptime(dd:hh:mm:ss)\t")
        + SETTING_TITLES + LOG_NAMES;
    QCOMPARE(rig.io.alarmLog[0].header, header);
    const QString entry = QStringLiteral("2021.02.03-04:05:06\t01:01:01:01\t") + LOGGED_FIELDS
        + bitsWith(PEEP_HIGH_INDEX);
    QCOMPARE(rig.io.alarmLog[0].entry, entry);
    // 2 time fields, 19 settings and 33 alarm bits make 54.
    QCOMPARE(entry.split(QLatin1Char('\t')).size(), 54);
}

void TestAlarmManager::errorLogHeaderAndEntry()
{
    AlarmRig rig;
    setLoggedSettings(rig);
    // The serial number is written unsigned.
    rig.device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = -2;
    rig.setSetting(Set::B_MODE, 3); // no mode has this id: empty name
    // Switches one alarm on, so that the error entry below has a set bit to show.
    rig.cycle(AlarmRig::record(FLAG_PEEP_HIGH));

    // The error is written directly, without waiting for another cycle, and its negative number is
    // logged with the sign.
    rig.manager->postErrorMessage({-303, "Function check done"});
    QCOMPARE(rig.io.errorLog.size(), 1);
    // 4294967294 is 2^32 - 2, the value of -2 read as an unsigned 32-bit number.
    const QString header = QStringLiteral("# S/N 4294967294 VoDA (r4552)\n"
                                          "# timestamp(YYYY:MM:DD-hh:mm:ss)\tUptime(dd:hh:mm:ss)\t"
                                          "Error-No.\tErrordescription\t")
        + SETTING_TITLES + LOG_NAMES;
    QCOMPARE(rig.io.errorLog[0].header, header);
    QString fields = LOGGED_FIELDS;
    // The unknown mode leaves an empty field but keeps its tab, so the columns after it do not
    // shift.
    fields.replace(QStringLiteral("\tPCV\t"), QStringLiteral("\t\t"));
    const QString entry = QStringLiteral("2021.02.03-04:05:06\t00:00:00:00\t-303\t"
                                         "\"Function check done\"\t")
        + fields + bitsWith(PEEP_HIGH_INDEX);
    QCOMPARE(rig.io.errorLog[0].entry, entry);
    // The 54 fields of an alarm entry plus error number and error text.
    QCOMPARE(entry.split(QLatin1Char('\t')).size(), 56);
}

void TestAlarmManager::uptimeField_data()
{
    // 64 bits are needed: the hundred days in the last row are 8640000000 ms, more than 32 bits
    // can hold.
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("field");
    QTest::newRow("start") << qint64(0) << QStringLiteral("00:00:00:00");
    // Fractions of a second are cut off, not rounded: 59999 ms still reads 59 seconds.
    QTest::newRow("just below a minute") << qint64(59999) << QStringLiteral("00:00:00:59");
    QTest::newRow("day hour minute second") << qint64(90061000) << QStringLiteral("01:01:01:01");
    QTest::newRow("last second of a day") << qint64(86399999) << QStringLiteral("00:23:59:59");
    // The day field is padded to two digits but not limited to them.
    QTest::newRow("hundred days") << qint64(8640000000) << QStringLiteral("100:00:00:00");
}

void TestAlarmManager::uptimeField()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, field);
    AlarmRig rig;
    rig.io.startClock();
    // The row with 59999 ms leaves one millisecond of room, so it holds only while cycle() adds no
    // time before the entry is written.
    rig.io.advanceMs(elapsedMs);
    rig.cycle(AlarmRig::record(FLAG_PEEP_HIGH));
    QCOMPARE(rig.io.alarmLog.size(), 1);
    // Field 1 is the uptime; field 0 is the timestamp.
    QCOMPARE(rig.io.alarmLog[0].entry.section(QLatin1Char('\t'), 1, 1), field);
}

void TestAlarmManager::fatalWithoutDataPool()
{
    TestIoManager io;
    // A precondition: no earlier test may have left a data pool behind, or settings would appear
    // in the entry.
    QVERIFY(global::datenpool == nullptr);
    io.setWallDateTime(AlarmRig::pinnedNow());
    io.fatal(256);

    QCOMPARE(io.errorLog.size(), 1);
    // Without a data pool the settings cannot be read. Their tabs are written all the same, so the
    // entry has as many columns as one with settings.
    const QString entry = QStringLiteral("2021.02.03-04:05:06\t00:00:00:00\t256\t"
                                         "\"VoDA forced system shutdown\"\t")
        + QString(AlarmManager::LOG_SETTING_COUNT, QLatin1Char('\t'));
    QCOMPARE(io.errorLog[0].entry, entry);
    // The fatal path passes no header, unlike postErrorMessage().
    QVERIFY(io.errorLog[0].header.isEmpty());
    QVERIFY(io.hasFailure());
    QVERIFY(io.lines.isEmpty());
}

void TestAlarmManager::fatalWithDataPoolWritesTheSettings()
{
    AlarmRig rig;
    setLoggedSettings(rig);
    rig.io.fatal(256);
    QCOMPARE(rig.io.errorLog.size(), 1);
    // The entry ends after the settings: a fatal entry carries no alarm bits, even though a
    // manager with alarms exists.
    const QString entry = rig.io.errorLog[0].entry;
    QCOMPARE(entry,
             QStringLiteral("2021.02.03-04:05:06\t00:00:00:00\t256\t"
                            "\"VoDA forced system shutdown\"\t")
                 + LOGGED_FIELDS);
    // 23 fields followed by a tab.
    const QStringList fields = entry.split(QLatin1Char('\t'));
    // Timestamp, uptime, number and text plus 19 settings are 23 fields; the tab after the last
    // one makes split() return an empty 24th.
    QCOMPARE(fields.size(), 24);
    QVERIFY(fields.last().isEmpty());
    QVERIFY(rig.io.errorLog[0].header.isEmpty());
}

namespace {

// An error-log writer whose every call fails an assertion, which leads back to the fatal path.
class AssertingWriter : public TestIoManager
{
public:
    void writeErrorLog(const QString &entry, const QString &header) override
    {
        // The entry is recorded before the assertion, so it is kept even when the assertion fails.
        TestIoManager::writeErrorLog(entry, header);
        // With the first entry the size is 1 and the assertion fails, which calls the fatal path
        // from inside itself. From the second entry on it holds and the call returns normally.
        VASSERT(errorLog.size() > 1);
    }
};

} // namespace

void TestAlarmManager::fatalInsideTheErrorLogWriterIsNotReentered()
{
    AssertingWriter io;
    io.fatal(256);
    // The nested failure must not write an entry of its own, as that would call the writer again
    // without end. The one entry is that of the outer call, with number 256.
    QCOMPARE(io.errorLog.size(), 1);
    QCOMPARE(io.errorNumberAt(0), 256);
    // The nested failure is not lost: it leaves a single log line instead of an entry.
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines[0].level, 4);
    QVERIFY(io.hasFailure());

    // The guard is released again: a later failure writes its own entry.
    io.fatal(256);
    QCOMPARE(io.errorLog.size(), 2);
}

void TestAlarmManager::staticEntryOnAWorkerThread()
{
    TestIoManager io;
    io.setWallDateTime(AlarmRig::pinnedNow());
    QString entry;
    // Neither a manager nor a data pool exists here; the static function must work without them
    // and on a thread other than the main one.
    std::thread worker([&entry] {
        entry = AlarmManager::assembleStaticLogEntry(true, {273, "XC watchdog detected error"});
    });
    // The lambda writes to entry by reference, so the thread has to be joined before the text is
    // compared.
    worker.join();
    QCOMPARE(
        entry,
        QStringLiteral("2021.02.03-04:05:06\t00:00:00:00\t273\t\"XC watchdog detected error\"\t")
            + QString(AlarmManager::LOG_SETTING_COUNT, QLatin1Char('\t')));
    // Without an error the number and text are left out.
    QCOMPARE(AlarmManager::assembleStaticLogEntry(false, {0, ""}),
             QStringLiteral("2021.02.03-04:05:06\t00:00:00:00\t")
                 + QString(AlarmManager::LOG_SETTING_COUNT, QLatin1Char('\t')));
}

void TestAlarmManager::flagSetterQueuesOnlyChanges()
{
    AlarmRig rig;
    QSignalSpy spy(rig.manager.get(), &AlarmManager::onAlarmChanged);
    // The setter itself builds a record and has it evaluated, so the alarm, the signal and the log
    // line are there when it returns.
    rig.manager->setFlagNoAkku(true);
    // Evaluated at once, without an alarm tick.
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Energie_kein_Akku")));
    QCOMPARE(spy.count(), 1);
    QVERIFY(rig.io.alarmLog[0].entry.endsWith(QLatin1Char('\t') + bitsWith(NO_BATTERY_INDEX)));
    // The flag already has this value, so no record is queued and neither the signal count nor the
    // log grows.
    rig.manager->setFlagNoAkku(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(rig.io.alarmLog.size(), 1);

    // The image keeps every flag: low alone does nothing, low while discharging alarms.
    rig.manager->setFlagAkkuLow(true);
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Energie_Akkuladung_Tief")));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Energie_kein_Akku")));
    // Completes the condition: the flag set before is still in the image, so this record carries
    // both.
    rig.manager->setFlagAkkuDischarging(true);
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Energie_Akkuladung_Tief")));
    // A further flag must not disturb those already set, so the low-charge alarm stays on.
    rig.manager->setFlagNoAkkuCharging(true);
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Energie_Akkuladung_Tief")));
    // Clearing is a change like setting and is evaluated at once, which switches off the alarm of
    // this flag.
    rig.manager->setFlagNoAkku(false);
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Energie_kein_Akku")));
    QVERIFY(!rig.io.hasFailure());
}

void TestAlarmManager::resetClearsAlarmsAndFlagImage()
{
    AlarmRig rig;
    // Two sources are used on purpose different ways: this alarm comes from the flag image, the
    // next from a status record, and the reset has to clear both.
    rig.manager->setFlagNoAkku(true);
    rig.cycle(AlarmRig::record(FLAG_DEVICE_FAULT));
    QVERIFY(rig.manager->isDeviceFailure());
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Geraet_Stoerung")));

    // Besides switching the alarms off, this must empty the flag image. Otherwise setting the same
    // flag again would count as no change and the alarm would stay off.
    rig.manager->reset();
    QVERIFY(!rig.manager->isDeviceFailure());
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Geraet_Stoerung")));
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Energie_kein_Akku")));

    // The image was cleared, so the same flag queues a new record.
    rig.manager->setFlagNoAkku(true);
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Energie_kein_Akku")));
    QVERIFY(!rig.io.hasFailure());
}

void TestAlarmManager::autosetAlarmLimits_data()
{
    QTest::addColumn<uint>("percent");
    QTest::addColumn<float>("af");
    QTest::addColumn<QList<int>>("expected"); // VT high, low, MV high, low, FSP, apnoea
    QTest::addColumn<bool>("invalid");

    // 500 ± 20 % gives 600 and 400. The minute volume 8.0 is stored times 1000, so 8000 gives 9600
    // and 6400. The rate limit is 12 x 1.2 = 14.4, rounded to 14. The apnoea time equals five
    // breaths of 60 / 12 = 5 s, so 25 s.
    QTest::newRow("20 %") << 20u << 12.0f << QList<int> {600, 400, 9600, 6400, 14, 25} << false;
    // 12 x 1.1 = 13.2 gives 13; the apnoea time is four breaths here, 20 s.
    QTest::newRow("10 %") << 10u << 12.0f << QList<int> {550, 450, 8800, 7200, 13, 20} << false;
    // 12 x 1.3 = 15.6 gives 16, so the rate limit is rounded and not cut off; the apnoea time is
    // six breaths, 30 s.
    QTest::newRow("30 %") << 30u << 12.0f << QList<int> {650, 350, 10400, 5600, 16, 30} << false;
    // A percentage other than the three above is reported as an error, and the limits are set as
    // for 20.
    QTest::newRow("25 % works as 20 %")
        << 25u << 12.0f << QList<int> {600, 400, 9600, 6400, 14, 25} << true;
    // A rate below 1 counts as 1; 300 s is held at the apnoea time's upper limit.
    QTest::newRow("rate below 1") << 20u << 0.5f << QList<int> {600, 400, 9600, 6400, 1, 60}
                                  << false;
}

void TestAlarmManager::autosetAlarmLimits()
{
    QFETCH(uint, percent);
    QFETCH(float, af);
    QFETCH(QList<int>, expected);
    QFETCH(bool, invalid);

    AlarmRig rig;
    // The second record holds clearly different values. Were it used, the upper volume limit at 20
    // % would be 1200 and not 600.
    auto chain = AlarmRig::records(2, [af](int i, AlarmSharedData &r) {
        r.syTaven.valid = true;
        r.syTaven.vte = i == 0 ? 500 : 1000;
        r.syTaven.mve = i == 0 ? 8.0f : 16.0f;
        r.syTaven.af = i == 0 ? af : 30.0f;
    });
    rig.cycle(chain);
    // Drops what the cycle recorded, so the error count below covers only the autoset call.
    rig.io.clearRecords();
    // The oldest record of the cycle counts.
    rig.manager->autosetAlarmLimits(percent);

    QCOMPARE(rig.setting(Set::VT_HIGH), expected[0]);
    QCOMPARE(rig.setting(Set::VT_LOW), expected[1]);
    QCOMPARE(rig.setting(Set::MV_HIGH), expected[2]);
    QCOMPARE(rig.setting(Set::MV_LOW), expected[3]);
    QCOMPARE(rig.setting(Set::FSP_HIGH), expected[4]);
    QCOMPARE(rig.setting(Set::APNOE_TIME), expected[5]);
    // An invalid percentage gives exactly one error line but is no failure, as the last check
    // shows.
    QCOMPARE(rig.io.countLines(QStringLiteral("\"Invalid argument.\""), LOG_LEVEL_ERROR),
             invalid ? 1 : 0);
    QVERIFY(!rig.io.hasFailure());
}

void TestAlarmManager::autosetCo2Limits()
{
    AlarmRig rig;
    // The starting values differ from the expected results, so an unchanged limit cannot pass as a
    // computed one.
    rig.setSetting(Set::ETCO2_HIGH, 700);
    rig.setSetting(Set::ETCO2_LOW, 300);
    rig.setSetting(Set::CO2I_HIGH, 100);
    rig.setSetting(Set::VT_HIGH, 900);
    AlarmSharedData *r = AlarmRig::record();
    r->co2.valid = true;
    // The limits are kept in hundredths of a percent: 5.0 becomes 500, and ± 10 % gives 550 and
    // 450.
    r->co2.etco2Percent = 5.0f;
    rig.cycle(r);
    rig.manager->autosetAlarmLimits(10);
    QCOMPARE(rig.setting(Set::ETCO2_HIGH), 550);
    QCOMPARE(rig.setting(Set::ETCO2_LOW), 450);
    QCOMPARE(rig.setting(Set::CO2I_HIGH), 50);
    // No valid flow data: the volume limits stay.
    QCOMPARE(rig.setting(Set::VT_HIGH), 900);
}

void TestAlarmManager::autosetWithoutValidDataKeepsLimits()
{
    AlarmRig rig;
    rig.setSetting(Set::VT_HIGH, 900);
    rig.setSetting(Set::ETCO2_HIGH, 700);
    // No cycle has run, so there is neither valid flow nor valid CO2 data, and both groups of
    // limits must keep their values.
    rig.manager->autosetAlarmLimits(20);
    QCOMPARE(rig.setting(Set::VT_HIGH), 900);
    QCOMPARE(rig.setting(Set::ETCO2_HIGH), 700);
}

CORVANA_TEST_MAIN(TestAlarmManager)
#include "tst_alarmmanager.moc"
