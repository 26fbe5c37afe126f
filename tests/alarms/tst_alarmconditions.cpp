// The alarm conditions that follow a record flag and the counting alarms, driven through
// the alarm manager with record chains.
#include "alarms/alarm_co2_co2i.h"
#include "alarms/alarm_co2_etco2_hoch.h"
#include "alarms/alarm_co2_etco2_tief.h"
#include "alarms/alarm_flow_af_hoch.h"
#include "alarms/alarm_flow_mve_hoch.h"
#include "alarms/alarm_flow_mve_tief.h"
#include "alarms/alarm_mechanik_leckage.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "support/alarmrig.h"
#include "support/testmain.h"

using Set = EinstellParameterSet;

namespace {

using RecordSetter = void (*)(AlarmSharedData &);

// Settings under which every condition can be present.
void enableEverything(AlarmRig &rig)
{
    // INHALATION would hold Alarm_Flow_Alarm off, NIV at 1 the low O2 and leakage alarms, a
    // nonzero PRAEOXY the counting alarms, and a missing module or stopped pump the CO2 alarms.
    // Tests call this first and then change just the setting they are about.
    rig.setSetting(Set::B_MODE, Modus::IPPV);
    rig.setSetting(Set::NIV, 0);
    rig.setSetting(Set::PRAEOXY, 0);
    rig.setSetting(Set::CO2Module, 1);
    rig.setSetting(Set::CO2_PUMP_ON, 1);
}

// An alarm that mirrors one condition: each record of a chain switches it on or off in turn, with
// no counting, so the state after a cycle is that of the last record.
struct FollowCase
{
    const char *className;
    // Puts the condition into an otherwise untouched record. The lambdas of the table capture
    // nothing, which is what lets them convert to this plain function pointer.
    RecordSetter set;
    // Logged at every switch-on, not once per test, so two switch-ons must leave two entries.
    int errorOnSwitchOn; // 0: none
};

// Alarm_Flow_Ausfall has no row here because a condition in an older record of the chain does not
// switch it on; flowFailureTakesTheNewestRecord covers it. A new row needs no other change, as the
// data function walks the whole array.
const FollowCase FOLLOW_CASES[] = {
    {"Alarm_Abweichung_Flow", [](AlarmSharedData &r) { r.alarmFlags |= FLAG_FLOW_DEVIATION; }, 0},
    {"Alarm_Volume_inconstant", [](AlarmSharedData &r) { r.alarmFlags |= FLAG_VOLUME_INCONSTANT; },
     0},
    {"Alarm_Beatmung_Druckgrenze_Hoch",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_PRESSURE_LIMIT_HIGH; }, 0},
    {"Alarm_Beatmung_Druckgrenze_Tief",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_PRESSURE_LIMIT_LOW; }, 0},
    {"Alarm_Beatmung_Peep_Hoch", [](AlarmSharedData &r) { r.alarmFlags |= FLAG_PEEP_HIGH; }, 0},
    {"Alarm_Mechanik_Eingangsdruck_Hoch",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_SUPPLY_PRESSURE_HIGH; }, 0},
    {"Alarm_Mechanik_Eingangsdruck_Tief",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_SUPPLY_PRESSURE_LOW; }, 0},
    {"Alarm_Mechanik_O2_Hoch", [](AlarmSharedData &r) { r.alarmFlags |= FLAG_O2_HIGH; }, 0},
    {"Alarm_Mechanik_O2_Tief", [](AlarmSharedData &r) { r.alarmFlags |= FLAG_O2_LOW; }, 0},
    {"Alarm_Mechanik_Temperatur_Hoch",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_TEMPERATURE_HIGH; }, 0},
    {"Alarm_Mechanik_Temperatur_Kritisch",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_TEMPERATURE_CRITICAL; }, 0},
    {"Alarm_Mechanik_Temperatur_Tief",
     [](AlarmSharedData &r) { r.alarmFlags |= FLAG_TEMPERATURE_LOW; }, 0},
    {"Alarm_CO2_Leckage", [](AlarmSharedData &r) { r.co2.co2Leakage = true; }, 0},
    {"Alarm_CO2_Okklusion", [](AlarmSharedData &r) { r.co2.co2Occlusion = true; }, 0},
    {"Alarm_CO2_Temperatur", [](AlarmSharedData &r) { r.co2.co2Temperature = true; }, 0},
    {"Alarm_Flow_Alarm", [](AlarmSharedData &r) { r.syTaven.sensorAlarm = true; }, 0},
    {"Alarm_CO2_Ausfall", [](AlarmSharedData &r) { r.co2.co2Failure = true; }, -310},
};

// n records with the condition set in those at the given indexes.
std::vector<AlarmSharedData *> chainWith(int n, RecordSetter set, std::initializer_list<int> at)
{
    // Indexes start at 0 with the oldest record, so n - 1 is the newest: chainWith(3, set, {2})
    // ends with the condition present, chainWith(10, set, {4}) ends with it gone.
    const std::vector<int> indexes(at);
    return AlarmRig::records(n, [&](int i, AlarmSharedData &r) {
        if (std::find(indexes.begin(), indexes.end(), i) != indexes.end())
            set(r);
    });
}

// An alarm that adds up breath edges while its condition holds and switches on when the count
// reaches 4. The two setters sit on either side of the limit, so together they pin down where the
// comparison flips.
struct CountCase
{
    const char *className;
    // True if the alarm counts the edges in syTaven, false if it counts those of the record
    // itself. edgeRecord uses this to choose the fields it fills.
    bool flowEdges;
    // Sets the limit that the two setters below are built around. It must run after
    // enableEverything and before the first cycle, or the alarm is judged against another limit.
    void (*settings)(AlarmRig &);
    RecordSetter meets; // valid data beyond the limit
    RecordSetter fails; // valid data exactly at the limit
};

// The order matters: co2CountersOffWithoutModuleOrPump takes rows 0 to 2 as the CO2 alarms,
// minuteVolumeLowNotDuringApnoea takes row 5 and leakageOffDuringNiv row 6. Insert or move a row
// and those indexes must follow.
const CountCase COUNT_CASES[] = {
    {"Alarm_CO2_CO2i", false, [](AlarmRig &rig) { rig.setSetting(Set::CO2I_HIGH, 50); },
     [](AlarmSharedData &r) {
         r.co2.valid = true;
         // The CO2 settings are hundredths of the record's value: a limit of 50 stands for 0.5, so
         // 0.6 is above it, and 600 stands for 6.0.
         r.co2.co2iPercent = 0.6f;
     },
     [](AlarmSharedData &r) {
         r.co2.valid = true;
         r.co2.co2iPercent = 0.5f;
     }},
    {"Alarm_CO2_etCO2_Hoch", false, [](AlarmRig &rig) { rig.setSetting(Set::ETCO2_HIGH, 600); },
     [](AlarmSharedData &r) {
         r.co2.valid = true;
         r.co2.etco2Percent = 6.1f;
     },
     [](AlarmSharedData &r) {
         r.co2.valid = true;
         r.co2.etco2Percent = 6.0f;
     }},
    {"Alarm_CO2_etCO2_Tief", false, [](AlarmRig &rig) { rig.setSetting(Set::ETCO2_LOW, 400); },
     [](AlarmSharedData &r) {
         r.co2.valid = true;
         r.co2.etco2Percent = 3.9f;
     },
     [](AlarmSharedData &r) {
         r.co2.valid = true;
         r.co2.etco2Percent = 4.0f;
     }},
    {"Alarm_Flow_AF_Hoch", true, [](AlarmRig &rig) { rig.setSetting(Set::FSP_HIGH, 30); },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         // Half a breath above the limit of 30 must count, so the alarm may not cut the rate to a
         // whole number before it compares.
         r.syTaven.af = 30.5f;
     },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         r.syTaven.af = 30.0f;
     }},
    {"Alarm_Flow_MVe_Hoch", true, [](AlarmRig &rig) { rig.setSetting(Set::MV_HIGH, 9600); },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         // The volume settings are thousandths of the record's value: 9600 stands for 9.6 and 2400
         // for 2.4.
         r.syTaven.mve = 9.7f;
     },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         // 9.6 has no exact float; the stored value is about 9.6000004. Compared with the double
         // 9.6 it would already lie above the limit, so this row also checks that the alarm treats
         // the two as equal.
         r.syTaven.mve = 9.6f;
     }},
    {"Alarm_Flow_MVe_Tief", true, [](AlarmRig &rig) { rig.setSetting(Set::MV_LOW, 2400); },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         r.syTaven.mve = 2.3f;
     },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         r.syTaven.mve = 2.4f;
     }},
    {"Alarm_Mechanik_Leckage", true, [](AlarmRig &) {},
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         // 299 of 500 coming back is a loss of 201, or 40.2 %; the 300 below is a loss of exactly
         // 200, or 40 %, and does not count. The pair does not tell a limit on the share from one
         // on the difference.
         r.syTaven.vti = 500;
         r.syTaven.vte = 299;
     },
     [](AlarmSharedData &r) {
         r.syTaven.valid = true;
         r.syTaven.vti = 500;
         r.syTaven.vte = 300;
     }},
};

// Tries each counting class in turn, since the count is read from the concrete class. A new
// counting alarm needs a branch here as well as a row in COUNT_CASES.
int countOf(const IAlarm_Basic *alarm)
{
    if (const auto *a = dynamic_cast<const Alarm_CO2_CO2i *>(alarm))
        return a->getCount();
    if (const auto *a = dynamic_cast<const Alarm_CO2_etCO2_Hoch *>(alarm))
        return a->getCount();
    if (const auto *a = dynamic_cast<const Alarm_CO2_etCO2_Tief *>(alarm))
        return a->getCount();
    if (const auto *a = dynamic_cast<const Alarm_Flow_AF_Hoch *>(alarm))
        return a->getCount();
    if (const auto *a = dynamic_cast<const Alarm_Flow_MVe_Hoch *>(alarm))
        return a->getCount();
    if (const auto *a = dynamic_cast<const Alarm_Flow_MVe_Tief *>(alarm))
        return a->getCount();
    if (const auto *a = dynamic_cast<const Alarm_Mechanik_Leckage *>(alarm))
        return a->getCount();
    // Reached for a null pointer or any other alarm class. No test expects -1, so the comparison
    // fails instead of passing by chance.
    return -1;
}

// A record of a counting case: the condition met or not, and its breath edges.
AlarmSharedData *edgeRecord(const CountCase &c, bool meets, bool inspiration, bool expiration,
                            bool otherSource = false)
{
    AlarmSharedData *r = AlarmRig::record();
    (meets ? c.meets : c.fails)(*r);
    // otherSource flips the choice: for Alarm_CO2_CO2i, whose flowEdges is false, the edges then
    // land in syTaven, where that alarm must not look.
    const bool flow = otherSource ? !c.flowEdges : c.flowEdges;
    if (flow) {
        // Both edges may be set in one record and then count as two, so two such records are
        // enough to reach 4.
        r->syTaven.inspirationStart = inspiration;
        r->syTaven.expirationStart = expiration;
    } else {
        r->inspirationStart = inspiration;
        r->expirationStart = expiration;
    }
    return r;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to get the rows.
// Every test, and every row of it, builds its own AlarmRig, so no alarm state, setting or log
// carries over to the next.
class TestAlarmConditions : public QObject
{
    Q_OBJECT

private slots:
    void followsTheNewestRecord_data();
    void followsTheNewestRecord();
    void o2LowNotDuringNiv();
    void flowAlarmGuards_data();
    void flowAlarmGuards();
    void co2GuardsRunWithoutNewRecords();
    void co2FailureIgnoredWithoutModule();
    void flowFailureTakesTheNewestRecord();

    void countsBreathEdges_data();
    void countsBreathEdges();
    void preOxygenationGuard_data();
    void preOxygenationGuard();
    void co2CountersOffWithoutModuleOrPump_data();
    void co2CountersOffWithoutModuleOrPump();
    void leakageOffDuringNiv();
    void minuteVolumeLowWithoutBreathData();
    void minuteVolumeLowNotDuringApnoea();

private:
    // Kept out of the slots, or Qt Test would run it as a test of its own.
    static void addCountCases();
};

void TestAlarmConditions::followsTheNewestRecord_data()
{
    // The rows carry only an index, because a FollowCase column would need the struct registered
    // as a metatype. The class name serves as the row name in the report.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(FOLLOW_CASES)); ++i)
        QTest::newRow(FOLLOW_CASES[i].className) << i;
}

void TestAlarmConditions::followsTheNewestRecord()
{
    QFETCH(int, index);
    const FollowCase &c = FOLLOW_CASES[index];
    const QString name = QLatin1String(c.className);
    AlarmRig rig;
    enableEverything(rig);
    const int entriesPerSwitchOn = c.errorOnSwitchOn != 0 ? 1 : 0;

    // Only the fifth of ten records: on and off inside the cycle, one alarm-log line.
    rig.cycle(chainWith(10, c.set, {4}));
    QVERIFY(!rig.isActive(name));
    // Going on and off within one cycle gives a single line, whereas across cycles the two get a
    // line each. The expected sizes are therefore 1 here, 2 after the switch-on below and 3 after
    // the final switch-off.
    QCOMPARE(rig.io.alarmLog.size(), 1);
    QCOMPARE(rig.io.errorLog.size(), entriesPerSwitchOn);
    // Rows without an error number leave the log empty, so there is no entry 0 to read.
    if (entriesPerSwitchOn)
        QCOMPARE(rig.io.errorNumberAt(0), c.errorOnSwitchOn);

    // The newest record decides.
    rig.cycle(chainWith(3, c.set, {2}));
    QVERIFY(rig.isActive(name));
    QCOMPARE(rig.io.alarmLog.size(), 2);
    // Evaluated records leave the state alone.
    rig.idleCycle();
    QVERIFY(rig.isActive(name));
    // Staying on logs nothing.
    rig.cycle(chainWith(2, c.set, {0, 1}));
    QVERIFY(rig.isActive(name));
    QCOMPARE(rig.io.alarmLog.size(), 2);
    // Two switch-ons so far, the short one inside the first cycle and the lasting one:
    // Alarm_CO2_Ausfall has logged -310 twice, the other alarms nothing.
    QCOMPARE(rig.io.errorLog.size(), 2 * entriesPerSwitchOn);

    rig.cycle(AlarmRig::record());
    QVERIFY(!rig.isActive(name));
    QCOMPARE(rig.io.alarmLog.size(), 3);
    QVERIFY(!rig.io.hasFailure());
}

void TestAlarmConditions::o2LowNotDuringNiv()
{
    // The same flag is sent twice and only NIV differs, which shows that the setting held the
    // alarm off and not the record.
    AlarmRig rig;
    enableEverything(rig);
    rig.setSetting(Set::NIV, 1);
    rig.cycle(AlarmRig::record(FLAG_O2_LOW));
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Mechanik_O2_Tief")));
    rig.setSetting(Set::NIV, 0);
    rig.cycle(AlarmRig::record(FLAG_O2_LOW));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Mechanik_O2_Tief")));
}

void TestAlarmConditions::flowAlarmGuards_data()
{
    QTest::addColumn<bool>("sensorFailure");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("active");
    // The control row: without it the other two would also pass if the alarm never came on at all.
    QTest::newRow("sensor alarm") << false << Modus::IPPV << true;
    QTest::newRow("sensor failure") << true << Modus::IPPV << false;
    QTest::newRow("inhalation") << false << Modus::INHALATION << false;
}

void TestAlarmConditions::flowAlarmGuards()
{
    QFETCH(bool, sensorFailure);
    QFETCH(int, mode);
    QFETCH(bool, active);
    AlarmRig rig;
    enableEverything(rig);
    rig.setSetting(Set::B_MODE, mode);
    AlarmSharedData *r = AlarmRig::record();
    // Set in all rows, so whatever keeps the alarm off is the failure flag or the mode.
    r->syTaven.sensorAlarm = true;
    r->syTaven.sensorFailure = sensorFailure;
    rig.cycle(r);
    QCOMPARE(rig.isActive(QStringLiteral("Alarm_Flow_Alarm")), active);
}

void TestAlarmConditions::co2GuardsRunWithoutNewRecords()
{
    AlarmRig rig;
    enableEverything(rig);
    AlarmSharedData *r = AlarmRig::record();
    // One record brings all four alarms on, so the checks after the guards start from a known
    // active state.
    r->co2.co2Failure = r->co2.co2Leakage = r->co2.co2Occlusion = r->co2.co2Temperature = true;
    rig.cycle(r);
    const QStringList followers
        = {QStringLiteral("Alarm_CO2_Leckage"), QStringLiteral("Alarm_CO2_Okklusion"),
           QStringLiteral("Alarm_CO2_Temperatur")};
    for (const QString &name : followers)
        QVERIFY2(rig.isActive(name), qPrintable(name));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_CO2_Ausfall")));

    // The pump off: the sample-line alarms go off at once; the module failure stays.
    rig.setSetting(Set::CO2_PUMP_ON, 0);
    rig.idleCycle();
    for (const QString &name : followers)
        QVERIFY2(!rig.isActive(name), qPrintable(name));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_CO2_Ausfall")));

    // No module: the failure alarm keeps its state even with new records.
    rig.setSetting(Set::CO2_PUMP_ON, 1);
    rig.setSetting(Set::CO2Module, 0);
    // This record carries no CO2 failure and would end the alarm if it were looked at. That the
    // alarm stays on proves the record is passed over.
    rig.cycle(AlarmRig::record());
    QVERIFY(rig.isActive(QStringLiteral("Alarm_CO2_Ausfall")));
    for (const QString &name : followers)
        QVERIFY2(!rig.isActive(name), qPrintable(name));
}

void TestAlarmConditions::co2FailureIgnoredWithoutModule()
{
    AlarmRig rig;
    enableEverything(rig);
    // The counterpart of the frozen state in co2GuardsRunWithoutNewRecords: without a module an
    // alarm that is off stays off, and no error entry is written either.
    rig.setSetting(Set::CO2Module, 0);
    AlarmSharedData *r = AlarmRig::record();
    r->co2.co2Failure = true;
    rig.cycle(r);
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_CO2_Ausfall")));
    QVERIFY(rig.io.errorLog.isEmpty());
}

void TestAlarmConditions::flowFailureTakesTheNewestRecord()
{
    const QString name = QStringLiteral("Alarm_Flow_Ausfall");
    const RecordSetter failure = [](AlarmSharedData &r) { r.syTaven.sensorFailure = true; };
    AlarmRig rig;
    enableEverything(rig);

    // The newest record, index 2, is clean. The two before it leave no trace in either log,
    // whereas the alarms of FOLLOW_CASES would log a short on and off.
    rig.cycle(chainWith(3, failure, {0, 1}));
    QVERIFY(!rig.isActive(name));
    QVERIFY(rig.io.alarmLog.isEmpty());
    QVERIFY(rig.io.errorLog.isEmpty());

    rig.cycle(chainWith(2, failure, {1}));
    QVERIFY(rig.isActive(name));
    QCOMPARE(rig.io.errorLog.size(), 1);
    QCOMPARE(rig.io.errorNumberAt(0), -311);
    // The tabs and quotes are part of the check: the text has to stand as a quoted field of its
    // own within the entry.
    QVERIFY(rig.io.errorLog[0].entry.contains(QStringLiteral("\t\"SyTaven module fault\"\t")));

    rig.cycle(chainWith(1, failure, {0}));
    QVERIFY(rig.isActive(name));
    QCOMPARE(rig.io.errorLog.size(), 1);

    rig.cycle(AlarmRig::record());
    QVERIFY(!rig.isActive(name));
    // The error entry belongs to the change from off to on, so it comes again after the alarm has
    // been off, but not in the cycle above, where it was already on.
    rig.cycle(chainWith(1, failure, {0}));
    QCOMPARE(rig.io.errorLog.size(), 2);
}

void TestAlarmConditions::addCountCases()
{
    // Must run inside a _data slot, as Qt Test builds the table of the current test only there.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(COUNT_CASES)); ++i)
        QTest::newRow(COUNT_CASES[i].className) << i;
}

void TestAlarmConditions::countsBreathEdges_data()
{
    addCountCases();
}

void TestAlarmConditions::countsBreathEdges()
{
    // One rig runs through all stages, and each stage relies on the state the last one left. A new
    // stage has to end with count 0 and the alarm off, or the numbers after it shift.
    QFETCH(int, index);
    const CountCase &c = COUNT_CASES[index];
    const QString name = QLatin1String(c.className);
    AlarmRig rig;
    enableEverything(rig);
    c.settings(rig);
    IAlarm_Basic *alarm = rig.alarm(name);
    // The pointer is used directly from here on, so an unknown class name has to stop the test
    // now.
    QVERIFY(alarm);

    // Three edges, then a record at the limit: the count starts again.
    rig.cycle(edgeRecord(c, true, true, false));
    rig.cycle(edgeRecord(c, true, false, true));
    rig.cycle(edgeRecord(c, true, true, false));
    QCOMPARE(countOf(alarm), 3);
    QVERIFY(!alarm->isActive());
    // This record has an expiration edge, yet the count goes to 0 and not to 1: an edge without
    // the condition is not counted.
    rig.cycle(edgeRecord(c, false, false, true));
    QCOMPARE(countOf(alarm), 0);
    QVERIFY(!alarm->isActive());

    // Four edges in a row switch it on at the fourth; records without an edge keep the count.
    rig.cycle(edgeRecord(c, true, true, true));
    // No edge here, so the trace is 2, 2, 3 and then 4 with the next cycle, where the alarm comes
    // on.
    rig.cycle(edgeRecord(c, true, false, false));
    rig.cycle(edgeRecord(c, true, true, false));
    QCOMPARE(countOf(alarm), 3);
    QVERIFY(!alarm->isActive());
    rig.cycle(edgeRecord(c, true, false, true));
    QCOMPARE(countOf(alarm), 4);
    QVERIFY(alarm->isActive());
    rig.idleCycle();
    QVERIFY(alarm->isActive());

    // One clean record ends it.
    rig.cycle(edgeRecord(c, false, false, false));
    // The clean record had no edge, so the reset does not wait for one. The alarm also goes off at
    // once instead of counting down.
    QCOMPARE(countOf(alarm), 0);
    QVERIFY(!alarm->isActive());

    // The other source's edges are not counted.
    for (int i = 0; i < 4; ++i)
        rig.cycle(edgeRecord(c, true, true, true, true));
    QCOMPARE(countOf(alarm), 0);
    QVERIFY(!alarm->isActive());

    // The count stops at 100 however long the condition lasts.
    std::vector<AlarmSharedData *> chain;
    // 80 records with two edges each offer 160 edges, well past the cap.
    for (int i = 0; i < 80; ++i)
        chain.push_back(edgeRecord(c, true, true, true));
    rig.cycle(chain);
    QCOMPARE(countOf(alarm), AlarmCondition::COUNT_MAX);
    QVERIFY(alarm->isActive());
    // Even from the cap a single record at the limit brings the count straight to 0.
    rig.cycle(edgeRecord(c, false, true, true));
    QCOMPARE(countOf(alarm), 0);
    QVERIFY(!alarm->isActive());

    // Outside ventilation the condition is absent.
    chain.clear();
    // Eight edges with the condition met would be twice what is needed, so the phase alone keeps
    // the count at 0. The vector was emptied first because its 80 records have already been
    // through a cycle.
    for (int i = 0; i < 4; ++i) {
        chain.push_back(edgeRecord(c, true, true, true));
        chain.back()->phase = PHASE_STOPPED;
    }
    rig.cycle(chain);
    QCOMPARE(countOf(alarm), 0);
    QVERIFY(!alarm->isActive());
    QVERIFY(!rig.io.hasFailure());
}

void TestAlarmConditions::preOxygenationGuard_data()
{
    QTest::addColumn<int>("index");
    // The etCO2 alarms test for new records before the pre-oxygenation guard.
    QTest::addColumn<bool>("offWithoutNewRecords");
    for (int i = 0; i < int(std::size(COUNT_CASES)); ++i) {
        const QString name = QLatin1String(COUNT_CASES[i].className);
        // True for five of the seven alarms. The etCO2 pair returns early in a cycle without new
        // records and so keeps its state until the next record arrives.
        QTest::newRow(COUNT_CASES[i].className)
            << i << !name.startsWith(QLatin1String("Alarm_CO2_etCO2"));
    }
}

void TestAlarmConditions::preOxygenationGuard()
{
    QFETCH(int, index);
    QFETCH(bool, offWithoutNewRecords);
    const CountCase &c = COUNT_CASES[index];
    AlarmRig rig;
    enableEverything(rig);
    c.settings(rig);
    IAlarm_Basic *alarm = rig.alarm(QLatin1String(c.className));
    // Two records with two edges each make 4, so a single cycle switches the alarm on.
    rig.cycle({edgeRecord(c, true, true, true), edgeRecord(c, true, true, true)});
    QVERIFY(alarm->isActive());

    rig.setSetting(Set::PRAEOXY, 15);
    rig.idleCycle();
    QCOMPARE(alarm->isActive(), !offWithoutNewRecords);
    // The count goes with the state: cleared where the guard was reached, still 4 for the etCO2
    // alarms.
    QCOMPARE(countOf(alarm), offWithoutNewRecords ? 0 : 4);

    // With new records every counting alarm reaches the guard. It wins over the four edges offered
    // here, which would otherwise be enough to switch on.
    rig.cycle({edgeRecord(c, true, true, true), edgeRecord(c, true, true, true)});
    QVERIFY(!alarm->isActive());
    QCOMPARE(countOf(alarm), 0);
}

void TestAlarmConditions::co2CountersOffWithoutModuleOrPump_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("setting");
    // Rows 0 to 2 of COUNT_CASES are the CO2 alarms; the others do not depend on the module or the
    // pump.
    for (int i = 0; i < 3; ++i) {
        // A QByteArray, so that the suffix can be joined on with +. newRow copies the name, so the
        // temporary may go.
        const QByteArray name = COUNT_CASES[i].className;
        QTest::newRow(name + " module") << i << Set::CO2Module;
        QTest::newRow(name + " pump") << i << Set::CO2_PUMP_ON;
    }
}

void TestAlarmConditions::co2CountersOffWithoutModuleOrPump()
{
    QFETCH(int, index);
    QFETCH(int, setting);
    const CountCase &c = COUNT_CASES[index];
    AlarmRig rig;
    enableEverything(rig);
    c.settings(rig);
    IAlarm_Basic *alarm = rig.alarm(QLatin1String(c.className));
    rig.cycle({edgeRecord(c, true, true, true), edgeRecord(c, true, true, true)});
    QVERIFY(alarm->isActive());

    rig.setSetting(setting, 0);
    rig.idleCycle();
    QVERIFY(!alarm->isActive());
    // This guard leaves the count alone.
    QCOMPARE(countOf(alarm), 4);
    // Two further edges arrive on top of the kept count of 4, and still the alarm may not return
    // while the setting is 0.
    rig.cycle({edgeRecord(c, true, true, true)});
    QVERIFY(!alarm->isActive());
}

void TestAlarmConditions::leakageOffDuringNiv()
{
    // The leakage row. Its settings function does nothing, so it is not called here.
    const CountCase &c = COUNT_CASES[6];
    AlarmRig rig;
    enableEverything(rig);
    IAlarm_Basic *alarm = rig.alarm(QStringLiteral("Alarm_Mechanik_Leckage"));
    rig.cycle({edgeRecord(c, true, true, true), edgeRecord(c, true, true, true)});
    QVERIFY(alarm->isActive());
    rig.setSetting(Set::NIV, 1);
    // No new record is needed: this guard runs in an idle cycle too and, unlike the one for module
    // and pump, clears the count.
    rig.idleCycle();
    QVERIFY(!alarm->isActive());
    QCOMPARE(countOf(alarm), 0);
}

void TestAlarmConditions::minuteVolumeLowWithoutBreathData()
{
    AlarmRig rig;
    enableEverything(rig);
    const QString name = QStringLiteral("Alarm_Flow_MVe_Tief");
    AlarmSharedData *r = AlarmRig::record();
    r->syTaven.noBreathData = true;
    rig.cycle(r);
    QVERIFY(rig.isActive(name));
    // The alarm is on with a count of 0, so missing breath data is a second way in that needs
    // neither edges nor a volume below the limit.
    QCOMPARE(countOf(rig.alarm(name)), 0);

    // During an apnoea the missing breath data is not this alarm's business.
    r = AlarmRig::record(FLAG_APNOEA);
    r->syTaven.noBreathData = true;
    rig.cycle(r);
    QVERIFY(!rig.isActive(name));

    rig.cycle(AlarmRig::record());
    r = AlarmRig::record();
    r->syTaven.noBreathData = true;
    rig.cycle(r);
    QVERIFY(rig.isActive(name));
    rig.setSetting(Set::PRAEOXY, 15);
    // The guard acts on this second way in as well, and without a new record.
    rig.idleCycle();
    QVERIFY(!rig.isActive(name));
    // The guard cleared the flag too.
    rig.setSetting(Set::PRAEOXY, 0);
    rig.cycle(AlarmRig::record());
    QVERIFY(!rig.isActive(name));
}

void TestAlarmConditions::minuteVolumeLowNotDuringApnoea()
{
    // The row of Alarm_Flow_MVe_Tief.
    const CountCase &c = COUNT_CASES[5];
    AlarmRig rig;
    enableEverything(rig);
    c.settings(rig);
    std::vector<AlarmSharedData *> chain;
    for (int i = 0; i < 4; ++i) {
        chain.push_back(edgeRecord(c, true, true, true));
        // The volume is below the limit and eight edges are on offer, so only the apnoea flag in
        // each record keeps the count at 0.
        chain.back()->alarmFlags = FLAG_APNOEA;
    }
    rig.cycle(chain);
    QCOMPARE(countOf(rig.alarm(QStringLiteral("Alarm_Flow_MVe_Tief"))), 0);
    QVERIFY(!rig.isActive(QStringLiteral("Alarm_Flow_MVe_Tief")));
}

// The moc include after this line is required because a class with Q_OBJECT is defined in a .cpp;
// without it the meta-object is missing at link time.
CORVANA_TEST_MAIN(TestAlarmConditions)
#include "tst_alarmconditions.moc"
