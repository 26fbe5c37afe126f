/*
 * Drives a Mission against the simulated device of an AlarmRig and checks what it writes by
 * decoding the files again. Tests change settings, raise alarms and feed sensor records on a
 * simulated clock; stopping the mission and decoding its file then yields a list of typed entries:
 * 1 for settings, 2 for alarms, 0 for trend. Changes made during a recording reach the file only
 * when the event loop runs, so tests call returnToEventLoop() between a change and the decoding.
 * Trend entries are requested directly with getTrendData() instead of waiting for the timer.
 */
#include "alarms/alarmmanager.h"
#include "control/datenreduzieren.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xcstatusdata.h"
#include "datapool/datenpool.h"
#include "missions/metainfo.h"
#include "missions/mission.h"
#include "support/alarmrig.h"
#include "support/missiondecoder.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <memory>

namespace {

// 2021-01-01 00:00:00 UTC.
constexpr qint64 T0 = 1609459200;

// The settings record's order, written out here so that the test does not read it from the
// code it checks.
const QStringList SETTING_ORDER
    = QStringLiteral(
          "PEEP PINSP PMAX VT FREQ TI PATIENT B_MODE PRAEOXY DELTA_P TRIGGER_ON_OFF "
          "TRIGGER_INSP TRIGGER_EXSP PRESSURE_RAMP FLOW_RAMP FLOW_DECREASING "
          "PLATEAU_TIME_PERCENT O2 NIV VT_HIGH VT_LOW MV_HIGH MV_LOW FSP_HIGH APNOE_TIME "
          "ETCO2_HIGH ETCO2_LOW CO2_UNIT AUTO_ALARM_LIMITS BRIGHTNESS BRIGHTNESS_NIGHT "
          "NIGHT_MODE AUDIO_VOLUME CURVE_VIEW CO2_PUMP_ON BLUETOOTH_ENABLE ALARM_MUTE "
          "BACKUPVENTILATION BACKUP_PEEP BACKUP_PINSP BACKUP_VT BACKUP_FREQ BACKUP_TI "
          "BACKUP_PRESS_CONTROL TRIGGER_WINDOW GAS_TYPE CO2_SCALE_FACTOR")
          .split(QLatin1Char(' '));

// Bits of the alarm record: the alarms' log names in the alarm manager's order.
constexpr int PEEP_HIGH_BIT = 11; // "peepHigh"
constexpr int NO_BATTERY_BIT = 22; // "noBattery"

// Turns a setting's name into its position in the record, so "PEEP" gives 0, "FREQ" 4 and
// "CO2_SCALE_FACTOR" 46, the last of 47. A misspelt name stops at the assert in debug builds.
int slotOf(const char *name)
{
    const int slot = SETTING_ORDER.indexOf(QLatin1String(name));
    Q_ASSERT(slot >= 0);
    return slot;
}

// The factors are compared as whole 32-bit words, after a cast of the setting's int value to
// quint32, so a match must be exact to the last bit.
constexpr quint32 FACTOR_MMHG = 0x40f323d5;
constexpr quint32 FACTOR_VOL_PERCENT = 0x3f800000;
constexpr quint32 FACTOR_KPA = 0x3f81a9fc;

// Keeps file order, so one comparison of the result checks how many entries were written, their
// kinds and their sequence.
QList<quint16> typesOf(const MissionDecoder::Mission &mission)
{
    QList<quint16> types;
    for (const auto &entry : mission.entries)
        types.append(entry.type);
    return types;
}

QList<MissionDecoder::Entry> settingsOf(const MissionDecoder::Mission &mission)
{
    QList<MissionDecoder::Entry> entries;
    for (const auto &entry : mission.entries)
        if (entry.type == 1)
            entries.append(entry);
    return entries;
}

// Zero-time timers started in a handler run once the event loop is back.
void returnToEventLoop()
{
    // Several passes, because a timer that is started while one pass runs its handlers may only
    // fire in the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// One sensor record of a simulated breath.
SensorData *sensorRecord(quint8 phase, float pressure, bool inspirationStart, bool expirationStart)
{
    SyTavenData flow;
    flow.valid = true;
    flow.vti = 500;
    // More out than in: the leak computes as negative.
    flow.vte = 520;
    // A tie on purpose: the trend test expects 15, which shows the rounding direction.
    flow.af = 14.5f;
    flow.mve = 7.5f;
    flow.inspirationStart = inspirationStart;
    flow.expirationStart = expirationStart;
    XcMeasuredData co2;
    co2.valid = true;
    co2.etco2Percent = 5.25f;
    XcStatusData status;
    // The status carries pressure in hundredths, so 10.0 becomes 1000. As a qint16 it can hold
    // values up to about 327.
    status.pressure = qint16(pressure * 100.0f);
    status.phase = phase;
    status.o2Concentration = 40;
    status.inspirationStart = inspirationStart;
    status.expirationStart = expirationStart;
    return new SensorData(flow, co2, status, nullptr);
}

} // namespace

// The test framework runs init() and cleanup() around each test function and each data row, so no
// mission, setting or file is carried over from one to the next.
class TestMission : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionFindsEverySettingAndAlarm();
    void co2ScaleFactorFollowsTheUnit_data();
    void co2ScaleFactorFollowsTheUnit();
    void changesOfOnePassGiveOneSettingsEntry();
    void settingsThatDoNotApply_data();
    void settingsThatDoNotApply();
    void newMissionWithoutChangesBeginsWithAlarmsOnly();
    void nothingIsRecordedWhileIdle();
    void trendEntryCarriesTheReducedValues();
    void recordedMissionDecodes();

private:
    IntegerEinstellParameter *setting(int id) const
    {
        return rig->device.datenpool->getEPByID(unsigned(id));
    }
    // The mission's repeating trend timer.
    QTimer *trendTimer() const;
    // Breaths of the simulated patient through the data pool's data reduction.
    void breathe(int breaths);
    // Stops the recording and decodes the file of the newest mission in the index.
    MissionDecoder::Mission stopAndDecode();

    // Declared before the mission, because members are destroyed in reverse order and the mission
    // was built on a reference to the rig's alarm manager.
    std::unique_ptr<AlarmRig> rig;
    std::unique_ptr<Mission> mission;
};

void TestMission::init()
{
    rig = std::make_unique<AlarmRig>();
    // Leftover files would shift the mission numbers; tests expect the first mission to be number
    // 1 and the idle test expects no index at all.
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    rig->io.setWallDateTime(QDateTime::fromSecsSinceEpoch(T0));
    rig->io.setMonotonicMs(0);
    rig->io.startClock();
    // The mode is set before the mission exists, so it is part of the starting state and not a
    // recorded change.
    setting(EinstellParameterSet::B_MODE)->setValue(Modus::IPPV);
    mission = std::make_unique<Mission>(nullptr, *rig->manager);
    // Drops what the setup itself logged, so that a test sees only records from its own steps.
    rig->io.clearRecords();
}

void TestMission::cleanup()
{
    // The mission goes first, while the alarm manager it refers to is still alive.
    mission.reset();
    rig.reset();
}

QTimer *TestMission::trendTimer() const
{
    // Looks only at direct children and takes the first timer that repeats; single-shot timers are
    // passed over. Without a match the result is null, which the construction test checks before
    // using it.
    for (QTimer *timer : mission->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        if (!timer->isSingleShot())
            return timer;
    return nullptr;
}

// Each breath is ten inspiration records rising from 10 to 19 and ten expiration records at 5,
// with the start flag on the first record of each phase. Three breaths thus queue 61 records,
// counting the closing one. A failed QVERIFY in here marks the test as failed but returns only
// from this helper.
void TestMission::breathe(int breaths)
{
    SensorInterface *sensors = rig->io.getSensors();
    QVERIFY(sensors);
    for (int b = 0; b < breaths; ++b) {
        for (int i = 0; i < 10; ++i)
            QVERIFY(sensors->getSensorFifo().put(
                sensorRecord(PHASE_MANDATORY_INSPIRATION, 10.0f + float(i), i == 0, false)));
        for (int i = 0; i < 10; ++i)
            QVERIFY(
                sensors->getSensorFifo().put(sensorRecord(PHASE_EXPIRATION, 5.0f, false, i == 0)));
    }
    // Starts one more inspiration, so that the last full breath is also followed by a breath
    // start.
    QVERIFY(sensors->getSensorFifo().put(
        sensorRecord(PHASE_MANDATORY_INSPIRATION, 10.0f, true, false)));
    QVERIFY(rig->device.datenpool->getDatenReduzieren()->fetchNewData());
}

// Stops first, then takes the file name from the last index record. An empty index gives a default
// Mission, so the caller's check of the entries fails instead of last() being called on an empty
// list.
MissionDecoder::Mission TestMission::stopAndDecode()
{
    mission->stop();
    const MissionDecoder::Index index
        = MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()));
    if (index.records.isEmpty())
        return MissionDecoder::Mission();
    const QString path
        = MetaInfo::getMissionsPath() + QLatin1Char('/') + index.records.last().fileName();
    return MissionDecoder::decodeMission(TestFiles::readFile(path));
}

void TestMission::constructionFindsEverySettingAndAlarm()
{
    // Removes the mission made by init(), so that the unit is changed while no mission exists and
    // only the constructor can set the factor.
    mission.reset();
    rig->io.clearRecords();
    // The unit chosen before the mission exists sets the factor at construction.
    setting(EinstellParameterSet::CO2_UNIT)->setValue(2);
    mission = std::make_unique<Mission>(nullptr, *rig->manager);
    QCOMPARE(quint32(setting(EinstellParameterSet::CO2_SCALE_FACTOR)->value()), FACTOR_KPA);
    // Every setting and alarm found, no alarm source left over.
    QCOMPARE(rig->io.lines.size(), 0);
    QVERIFY(!rig->io.hasFailure());

    QTimer *timer = trendTimer();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 60000);
    // The timer is idle until start(), as an unstarted mission has no trend to record.
    QVERIFY(!timer->isActive());
}

void TestMission::co2ScaleFactorFollowsTheUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<quint32>("factor");

    QTest::newRow("mmHg") << "mmHg" << FACTOR_MMHG;
    QTest::newRow("kPa") << "kPa" << FACTOR_KPA;
    QTest::newRow("vol %") << "volpercent" << FACTOR_VOL_PERCENT;
}

void TestMission::co2ScaleFactorFollowsTheUnit()
{
    QFETCH(QString, unit);
    QFETCH(quint32, factor);

    IntegerEinstellParameter *co2Unit = setting(EinstellParameterSet::CO2_UNIT);
    // Start from another unit, so that every row is a change.
    co2Unit->setValue(co2Unit->getValueById(unit) == 0 ? 1 : 0);
    // Starting writes the first settings entry, with the other unit; the change after it must give
    // the second.
    mission->start(false);
    co2Unit->setValue(co2Unit->getValueById(unit));
    // Checked before the event loop runs: the factor has to follow within setValue() itself, while
    // the file entry may wait.
    QCOMPARE(quint32(setting(EinstellParameterSet::CO2_SCALE_FACTOR)->value()), factor);
    returnToEventLoop();

    const auto settings = settingsOf(stopAndDecode());
    QCOMPARE(settings.size(), 2);
    QCOMPARE(settings.last().settings().size(), 47);
    // Unit and factor must agree within the same entry, so a reader never meets a new unit with an
    // old factor.
    QCOMPARE(quint32(settings.last().settings().at(slotOf("CO2_SCALE_FACTOR"))), factor);
    QCOMPARE(settings.last().settings().at(slotOf("CO2_UNIT")), co2Unit->getValueById(unit));
}

void TestMission::changesOfOnePassGiveOneSettingsEntry()
{
    mission->start(false);
    // Two settings in one key handling.
    setting(EinstellParameterSet::PEEP)->setValue(8);
    setting(EinstellParameterSet::FREQ)->setValue(17);
    returnToEventLoop();
    // Back and forth within one pass: the values equal the last record.
    IntegerEinstellParameter *night = setting(EinstellParameterSet::NIGHT_MODE);
    // The setting is 0 or 1, so 1 - nightMode is the other value.
    const int nightMode = night->value();
    night->setValue(1 - nightMode);
    night->setValue(nightMode);
    returnToEventLoop();

    const MissionDecoder::Mission file = stopAndDecode();
    QVERIFY(file.complete);
    // Settings and alarms from the start, then one settings entry for PEEP and FREQ together. The
    // night mode toggle adds nothing.
    QCOMPARE(typesOf(file), QList<quint16>({1, 2, 1}));
    const QList<qint32> values = file.entries.last().settings();
    QCOMPARE(values.at(slotOf("PEEP")), 8);
    QCOMPARE(values.at(slotOf("FREQ")), 17);
    QCOMPARE(values.at(slotOf("B_MODE")), Modus::IPPV);
    QCOMPARE(values.at(slotOf("NIGHT_MODE")), nightMode);
}

void TestMission::settingsThatDoNotApply_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("insp");
    QTest::addColumn<int>("exsp");
    QTest::addColumn<int>("freq");

    // The value -1 stands for a setting that does not apply in the mode. The columns insp, exsp
    // and freq are what the file should hold, not what is set.
    QTest::newRow("BiLevel, trigger on") << Modus::BILEVEL << 1 << 7 << 40 << 15;
    QTest::newRow("BiLevel, trigger off") << Modus::BILEVEL << 0 << -1 << -1 << 15;
    QTest::newRow("CPAP + ASB: no rate") << Modus::CPAPASB << 1 << 7 << 40 << -1;
    // The trigger is switched on here, yet the levels are still -1: the mode decides as well as
    // the switch.
    QTest::newRow("IPPV: no trigger levels") << Modus::IPPV << 1 << -1 << -1 << 15;
}

void TestMission::settingsThatDoNotApply()
{
    QFETCH(int, mode);
    QFETCH(int, trigger);
    QFETCH(int, insp);
    QFETCH(int, exsp);
    QFETCH(int, freq);

    setting(EinstellParameterSet::B_MODE)->setValue(mode);
    setting(EinstellParameterSet::TRIGGER_ON_OFF)->setValue(trigger);
    // Real levels are set in every row, so a -1 in the file comes from the recording and not from
    // the setting.
    setting(EinstellParameterSet::TRIGGER_INSP)->setValue(7);
    setting(EinstellParameterSet::TRIGGER_EXSP)->setValue(40);
    setting(EinstellParameterSet::FREQ)->setValue(15);
    mission->start(false);

    const auto settings = settingsOf(stopAndDecode());
    // Changes made before the start produce no entry of their own; they are contained in the first
    // one.
    QCOMPARE(settings.size(), 1);
    const QList<qint32> values = settings.first().settings();
    QCOMPARE(values.size(), 47);
    QCOMPARE(values.at(slotOf("TRIGGER_INSP")), insp);
    QCOMPARE(values.at(slotOf("TRIGGER_EXSP")), exsp);
    QCOMPARE(values.at(slotOf("FREQ")), freq);
    QCOMPARE(values.at(slotOf("B_MODE")), mode);
    QVERIFY(!rig->io.hasFailure());
}

void TestMission::newMissionWithoutChangesBeginsWithAlarmsOnly()
{
    mission->start(false);
    // The first mission has no earlier record to compare with, so it begins with the settings.
    QCOMPARE(typesOf(stopAndDecode()), QList<quint16>({1, 2}));

    rig->io.advanceMs(5000);
    mission->start(false);
    QCOMPARE(mission->getFileManager().getRecordingMission()->number, 2u);
    QVERIFY(trendTimer()->isActive());
    // The QTimer runs on real time, not on the rig's clock, so a fresh 60000 ms interval is
    // checked with a second of slack.
    QVERIFY(trendTimer()->remainingTime() > 59000);
    mission->getTrendData();
    // No settings entry this time, as nothing differs from the last one recorded in mission 1.
    // Alarms are written at every start regardless.
    QCOMPARE(typesOf(stopAndDecode()), QList<quint16>({2, 0}));
    QVERIFY(!trendTimer()->isActive());
}

void TestMission::nothingIsRecordedWhileIdle()
{
    setting(EinstellParameterSet::PEEP)->setValue(9);
    rig->manager->setFlagNoAkku(true);
    returnToEventLoop();
    mission->getTrendData();
    mission->getSettingsData();
    mission->getAlarmData();
    QVERIFY(!mission->getFileManager().isRecording());
    QVERIFY(!QFile::exists(MetaInfo::getIndexPath()));
    // The listing is also empty when the directory does not exist, so either state passes.
    QCOMPARE(QDir(MetaInfo::getMissionsPath()).entryList(QDir::Files).size(), 0);
}

void TestMission::trendEntryCarriesTheReducedValues()
{
    breathe(3);
    const DatenReduzieren *reduction = rig->device.datenpool->getDatenReduzieren();
    const PressureContainer::StatResult pressure = reduction->getPressureContainer().getResult();
    // Three different pressures, so that a mix-up shows.
    QVERIFY(pressure.mean > 0.0f && pressure.peak > 0.0f && pressure.plateau > 0.0f);
    QVERIFY(pressure.mean != pressure.peak && pressure.peak != pressure.plateau
            && pressure.mean != pressure.plateau);
    // Makes sure the input really gives a negative leak; otherwise the expected 0 further down
    // would prove nothing.
    QVERIFY(reduction->getLeakStatistics().leakPercent < 0);

    mission->start(false);
    mission->getTrendData();
    const MissionDecoder::Mission file = stopAndDecode();
    QCOMPARE(typesOf(file), QList<quint16>({1, 2, 0}));
    const MissionDecoder::Entry &trend = file.entries.last();
    // The reduction works in hundredths and the file in whole units, hence the division. Positions
    // advance by 4, the size of one float or qint32.
    QCOMPARE(trend.floatAt(8), pressure.mean / 100.0f);
    QCOMPARE(trend.floatAt(12), pressure.peak / 100.0f);
    QCOMPARE(trend.floatAt(16), pressure.plateau / 100.0f);
    QCOMPARE(trend.floatAt(20), 5.25f);
    QCOMPARE(trend.floatAt(24), 15.0f); // 14.5 rounded half away from zero
    QCOMPARE(trend.floatAt(28), 7.5f);
    // This is the expired volume vte, not the vti of 500.
    QCOMPARE(trend.value(32), 520);
    QCOMPARE(trend.value(36), 0); // a negative leak is recorded as none
    // The first 40 is the position in the entry, the second the oxygen value set in
    // sensorRecord().
    QCOMPARE(trend.value(40), 40);
}

void TestMission::recordedMissionDecodes()
{
    // Ventilation starts: a new mission.
    mission->start(false);
    QVERIFY(trendTimer()->isActive());

    // A setting changed two seconds in.
    rig->io.advanceMs(2000);
    setting(EinstellParameterSet::PEEP)->setValue(6);
    returnToEventLoop();

    // An alarm a second later.
    rig->io.advanceMs(1000);
    rig->cycle(AlarmRig::record(FLAG_PEEP_HIGH));
    // Raised before the event loop runs again, so it shares one entry with the pressure alarm.
    rig->manager->setFlagNoAkku(true);
    returnToEventLoop();

    // The trend tick a minute after the start.
    breathe(2);
    // 2000 + 1000 + 57000 ms brings the clock to 60000, the time expected of the trend entry.
    rig->io.advanceMs(57000);
    mission->getTrendData();

    rig->io.setWallDateTime(QDateTime::fromSecsSinceEpoch(T0 + 60));
    mission->stop();

    const MissionDecoder::Index index
        = MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()));
    QVERIFY(index.valid);
    QCOMPARE(index.counter, 1);
    QCOMPARE(index.records.size(), 1);
    const MissionDecoder::IndexRecord &record = index.records.first();
    QVERIFY(record.checksumOk);
    QVERIFY(record.layoutOk);
    QCOMPARE(record.number, 1u);
    QCOMPARE(record.entryCount, 5u);
    QCOMPARE(record.serialNumber, rig->device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE]);
    QCOMPARE(record.startTime, T0);
    QCOMPARE(record.lastChange, T0 + 60);
    // Start and last change are wall-clock seconds, while this offset is milliseconds since the
    // start.
    QCOMPARE(record.timeOffset, 60000u);

    const MissionDecoder::Mission file = MissionDecoder::decodeMission(
        TestFiles::readFile(MetaInfo::getMissionsPath() + QLatin1Char('/') + record.fileName()));
    QVERIFY(file.complete);
    // Settings and alarms at the start, the change, both alarm changes of one pass in one
    // entry, the trend.
    QCOMPARE(typesOf(file), QList<quint16>({1, 2, 1, 2, 0}));
    const QList<quint32> times {0, 0, 2000, 3000, 60000};
    // A failed QCOMPARE leaves the test, so there are exactly five entries here and times.at(i)
    // stays in range.
    for (int i = 0; i < file.entries.size(); ++i) {
        const MissionDecoder::Entry &entry = file.entries.at(i);
        QVERIFY(entry.checksumOk);
        QCOMPARE(entry.number(), quint32(i));
        QCOMPARE(entry.time(), times.at(i));
    }

    const QList<qint32> first = file.entries.at(0).settings();
    const QList<qint32> changed = file.entries.at(2).settings();
    QCOMPARE(first.size(), 47);
    QCOMPARE(changed.at(slotOf("PEEP")), 6);
    // A settings entry is a full record, not a difference: the 46 untouched settings must be
    // repeated unchanged.
    for (int slot = 0; slot < 47; ++slot)
        if (slot != slotOf("PEEP"))
            QCOMPARE(changed.at(slot), first.at(slot));

    QCOMPARE(file.entries.at(1).word(8), 0u);
    for (int j = 0; j < 64; ++j)
        QCOMPARE(file.entries.at(1).alarmBit(j), false);
    QCOMPARE(file.entries.at(3).word(8), 0u);
    // Tests all 64 bits, so an alarm recorded under a wrong bit shows up as well as a lost one.
    for (int j = 0; j < 64; ++j)
        QCOMPARE(file.entries.at(3).alarmBit(j), j == PEEP_HIGH_BIT || j == NO_BATTERY_BIT);

    const MissionDecoder::Entry &trend = file.entries.at(4);
    QCOMPARE(trend.floatAt(20), 5.25f);
    QCOMPARE(trend.value(40), 40);
    QVERIFY(!rig->io.hasFailure());
}

// Since the Q_OBJECT class is defined in a .cpp file, its moc output has to be included after it,
// or the test does not link.
CORVANA_TEST_MAIN(TestMission)
#include "tst_mission.moc"
