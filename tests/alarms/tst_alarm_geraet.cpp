// The device alarms: communication failure, device fault and the XC state logging.
#include "alarms/alarm_geraet_ausfall.h"
#include "alarms/alarm_geraet_stoerung.h"
#include "alarms/alarmlist.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "support/alarmrig.h"
#include "support/testmain.h"

namespace {

const QString FAILURE = QStringLiteral("Alarm_Geraet_Ausfall");
const QString FAULT = QStringLiteral("Alarm_Geraet_Stoerung");
const QString LOGGING = QStringLiteral("Alarm_Geraet_Logging");
// The quotes are part of the logged text, and the comparisons below take the whole line.
const QString SWITCHING_OFF = QStringLiteral("\"got xc communication error, switching off!\"");

// The numbers in the order of the entries, so that the tests can check the sequence as well as the
// set.
QList<int> errorNumbers(const TestIoManager &io)
{
    QList<int> numbers;
    for (int i = 0; i < io.errorLog.size(); ++i)
        numbers << io.errorNumberAt(i);
    return numbers;
}

// Code and number are separate fields: the code stands for the communication failure, the number
// is logged on its own. 0 means none in both.
AlarmSharedData *xcError(int code, int number = 0)
{
    AlarmSharedData *r = AlarmRig::record();
    r->xcErrorCode = code;
    r->xcErrorNumber = quint8(number);
    return r;
}

AlarmSharedData *withPhase(quint8 phase, int number = 0)
{
    AlarmSharedData *r = AlarmRig::record();
    r->phase = phase;
    r->xcErrorNumber = quint8(number);
    return r;
}

// One alarm on slots of the test's own, so the power record can carry any flag.
template<typename A> class Standalone
{
public:
    // The alarm gets the addresses of the slots, not the records, so evaluate() can exchange a
    // record without telling it.
    explicit Standalone(AlarmManager *manager)
        : xcData(AlarmRig::record())
        , alarm(manager, &xcData, &miscData, list)
    {
        // The starting records count as handled. evaluate() brings in new ones with their own mark
        // and clears both marks again after the update.
        xcData->untouched = false;
        miscData->untouched = false;
    }
    ~Standalone() { delete xcData; }

    // One evaluation of the record and the power record, as the manager would run it.
    void evaluate(AlarmSharedData *record, const Alarm_Misc_Data &power)
    {
        // Takes over the record: the one before is deleted here, the last one by the destructor.
        // Every call therefore needs a fresh record; passing the same pointer twice would leave
        // the slot on deleted memory.
        delete xcData;
        xcData = record;
        *miscData = power;
        alarm.update();
        xcData->untouched = false;
        miscData->untouched = false;
    }

    // Members are initialised in the order of declaration, so the alarm has to stay last: its
    // constructor gets the list and the addresses of both slots. For the same reason misc stands
    // before miscData, which takes its pointer.
    AlarmList list;
    AlarmSharedData *xcData;
    std::unique_ptr<Alarm_Misc_Data> misc = std::make_unique<Alarm_Misc_Data>();
    Alarm_Misc_Data *miscData = misc.get();
    A alarm;
};

} // namespace

class TestAlarmGeraet : public QObject
{
    Q_OBJECT

private slots:
    void watchdogErrorLogsNumberCodeAndStops();
    void everyRecordWithACodeRunsTheFatalPath();
    void communicationFailureIgnoredDuringEnergyFailure();
    void communicationFailureSurvivesReset();

    void deviceFaultLogsOnceAndMarksTheDevice();
    void deviceErrorOfThePowerRecord();

    void selfCheckDoneEntry();
    void phaseEndsAreLogged_data();
    void phaseEndsAreLogged();
    void statusCodeLoggedOnceUntilZero();
    void resetForgetsLoggedCodes();
};

void TestAlarmGeraet::watchdogErrorLogsNumberCodeAndStops()
{
    AlarmRig rig;
    // Code 13 is logged as 273, which is 260 + 13; the codes 1 and 2 further down give 261 and 262
    // in the same way. The number 7 gets an entry of its own before it.
    rig.cycle(xcError(13, 7));
    QVERIFY(rig.isActive(FAILURE));
    // In order: the level-3 line, the entry for 7, for 273, and the fatal entry for 256.
    QCOMPARE(rig.io.countLines(SWITCHING_OFF, LOG_LEVEL_ERROR), 1);
    // The logging alarm, evaluated later in the cycle, reports the number as a status code.
    QCOMPARE(errorNumbers(rig.io), (QList<int> {7, 273, 256, -7}));
    int lineIndex = -1;
    for (int i = 0; i < rig.io.lines.size(); ++i) {
        if (rig.io.lines[i].text == SWITCHING_OFF)
            lineIndex = i;
    }
    // linesBefore counts the log lines that existed when the entry was written. A line at index 0
    // came earlier only if that count is at least 1, hence greater and not equal.
    QVERIFY(rig.io.errorLog[0].linesBefore > lineIndex);
    QVERIFY(rig.io.errorLog[0].entry.contains(
        QStringLiteral("\t\"Error internal flow sensor or humidity sensor\"\t")));
    QVERIFY(
        rig.io.errorLog[1].entry.contains(QStringLiteral("\t\"XC watchdog detected error\"\t")));
    QVERIFY(!rig.io.errorLog[0].header.isEmpty());
    QVERIFY(!rig.io.errorLog[1].header.isEmpty());
    // The entries for 7 and 273 carry a header, the closing fatal entry for 256 does not.
    QVERIFY(rig.io.errorLog[2].header.isEmpty());
    QVERIFY(rig.io.hasFailure());

    // The manager learns of it from the next evaluation on, also without new records.
    QVERIFY(!rig.manager->isDeviceFailure());
    rig.idleCycle();
    QVERIFY(rig.manager->isDeviceFailure());
    // The idle cycle evaluated the same record again but must not log it a second time, so the
    // four entries from above remain.
    QCOMPARE(rig.io.errorLog.size(), 4);
}

void TestAlarmGeraet::everyRecordWithACodeRunsTheFatalPath()
{
    AlarmRig rig;
    // Each record with a code adds its own pair, 261 and 256, then 262 and 256, although the alarm
    // is already on by the second. The record between them has code 0 and adds nothing.
    rig.cycle({xcError(1), xcError(0), xcError(2)});
    QCOMPARE(errorNumbers(rig.io), (QList<int> {261, 256, 262, 256}));
    QCOMPARE(rig.io.countLines(SWITCHING_OFF, LOG_LEVEL_ERROR), 2);
    // A record without a code does not switch it off.
    rig.cycle(xcError(0));
    QVERIFY(rig.isActive(FAILURE));
}

void TestAlarmGeraet::communicationFailureIgnoredDuringEnergyFailure()
{
    AlarmRig rig;
    Standalone<Alarm_Geraet_Ausfall> standalone(rig.manager.get());
    Alarm_Misc_Data power;
    power.energyFailure = true;
    // The record of the watchdog test, which would log three entries. The energy failure in the
    // power record suppresses the alarm, its entries and the failure mark.
    standalone.evaluate(xcError(13, 7), power);
    QVERIFY(!standalone.alarm.isActive());
    QVERIFY(rig.io.errorLog.isEmpty());
    QVERIFY(!rig.io.hasFailure());

    power.energyFailure = false;
    standalone.evaluate(xcError(13, 7), power);
    QVERIFY(standalone.alarm.isActive());
    // Without the -7 of the watchdog test, because no logging alarm runs here beside this one.
    QCOMPARE(errorNumbers(rig.io), (QList<int> {7, 273, 256}));
}

void TestAlarmGeraet::communicationFailureSurvivesReset()
{
    AlarmRig rig;
    rig.cycle(xcError(4));
    // A reset of the manager does not end this alarm, unlike the device fault further down.
    rig.manager->reset();
    QVERIFY(rig.isActive(FAILURE));
    // The reset forgot the device failure, the still active alarm sets it again.
    QVERIFY(!rig.manager->isDeviceFailure());
    rig.idleCycle();
    QVERIFY(rig.manager->isDeviceFailure());
}

void TestAlarmGeraet::deviceFaultLogsOnceAndMarksTheDevice()
{
    AlarmRig rig;
    AlarmSharedData *first = AlarmRig::record(FLAG_DEVICE_FAULT);
    first->xcErrorNumber = 22;
    // The fault sits in the middle record, so the whole chain has to be searched and the record
    // after it must not clear the fault.
    rig.cycle({AlarmRig::record(), first, AlarmRig::record()});
    QVERIFY(rig.isActive(FAULT));
    // Known within the same cycle, whereas the communication failure above reaches the manager
    // only with the next evaluation.
    QVERIFY(rig.manager->isDeviceFailure());
    // The entry shows the fault's own bit set (bit 24).
    // The second entry is the logging alarm's report of the same number.
    QCOMPARE(errorNumbers(rig.io), (QList<int> {22, -22}));
    // section() counts from 0. The bits begin at field 4 + 19 = 23, and 23 fields further, at
    // field 46, stands the 24th of them.
    QCOMPARE(rig.io.errorLog[0].entry.section(QLatin1Char('\t'), 4 + 19 + 23, 4 + 19 + 23),
             QStringLiteral("1"));
    QVERIFY(!rig.io.hasFailure());

    AlarmSharedData *again = AlarmRig::record(FLAG_DEVICE_FAULT);
    again->xcErrorNumber = 23;
    // The alarm is still on from the first fault, so it writes no entry of its own for 23.
    rig.cycle(again);
    rig.cycle(AlarmRig::record());
    QVERIFY(rig.isActive(FAULT));
    // Only the logging alarm's report of the new number.
    QCOMPARE(errorNumbers(rig.io), (QList<int> {22, -22, -23}));

    // For this alarm the reset is the way out: it ends the fault and the manager forgets the
    // device failure, with no idle cycle to bring it back.
    rig.manager->reset();
    QVERIFY(!rig.isActive(FAULT));
    QVERIFY(!rig.manager->isDeviceFailure());
}

void TestAlarmGeraet::deviceErrorOfThePowerRecord()
{
    AlarmRig rig;
    Standalone<Alarm_Geraet_Stoerung> standalone(rig.manager.get());
    Alarm_Misc_Data power;
    power.deviceError = true;
    standalone.evaluate(AlarmRig::record(), power);
    QVERIFY(standalone.alarm.isActive());
    // A fault from the power record switches the alarm on without an error log entry, unlike one
    // from an XC record.
    QVERIFY(rig.io.errorLog.isEmpty());
    QVERIFY(standalone.list.isListChanged());

    // It never switches itself off.
    power.deviceError = false;
    standalone.evaluate(AlarmRig::record(), power);
    QVERIFY(standalone.alarm.isActive());
    // The flag is gone by now, but only the reset switches the alarm off.
    standalone.alarm.reset();
    QVERIFY(!standalone.alarm.isActive());
}

void TestAlarmGeraet::selfCheckDoneEntry()
{
    AlarmRig rig;
    rig.device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = 12345;
    // 7300 s are two whole hours and 100 s, which the entry below shows as OpHours 2.
    rig.io.setUptimeBase(7300);
    // Two records in phase 20 and then another phase: the entry is written at the change, so it
    // appears once and not per record.
    rig.cycle({withPhase(20), withPhase(20), withPhase(PHASE_STOPPED)});
    QCOMPARE(errorNumbers(rig.io), QList<int> {-302});
    // No version answer yet: the revision bytes are 0.
    QCOMPARE(rig.io.errorLog[0].entry.section(QLatin1Char('\t'), 3, 3),
             QStringLiteral("\"Selfcheck done: S/N 12345 OpHours 2 XC r0-V0.0 VoDA r4552\""));
    QVERIFY(!rig.isActive(LOGGING));
}

void TestAlarmGeraet::phaseEndsAreLogged_data()
{
    QTest::addColumn<QList<int>>("phases");
    QTest::addColumn<QList<int>>("numbers");
    // The phase that ends chooses the entry: leaving 10 gives -303, leaving the ventilating phases
    // 0 to 5 gives -304, leaving 20 gives -302. Which phase follows matters only in that it must
    // lie outside the old group.
    QTest::newRow("function check ended") << QList<int> {10, 11} << QList<int> {-303};
    QTest::newRow("function check to ventilation") << QList<int> {10, 0} << QList<int> {-303};
    QTest::newRow("ventilation ended") << QList<int> {1, 11} << QList<int> {-304};
    QTest::newRow("ventilation to unknown") << QList<int> {5, 255} << QList<int> {-304};
    QTest::newRow("self test to function check") << QList<int> {20, 10} << QList<int> {-302};
    // Changes within the ventilating group are breathing and not an end, so nothing is logged.
    QTest::newRow("ventilating phases") << QList<int> {0, 1, 2, 3, 4, 5, 0} << QList<int> {};
    // The first record has no phase before it that could have ended.
    QTest::newRow("from the start") << QList<int> {11, 11} << QList<int> {};
    // 10 to 10 is no change, 10 to 1 logs -303, 1 to 0 stays in ventilation and 0 to 11 logs -304.
    QTest::newRow("check, ventilation, stop")
        << QList<int> {10, 10, 1, 0, 11} << QList<int> {-303, -304};
}

void TestAlarmGeraet::phaseEndsAreLogged()
{
    QFETCH(QList<int>, phases);
    QFETCH(QList<int>, numbers);
    AlarmRig rig;
    std::vector<AlarmSharedData *> chain;
    for (int phase : phases)
        chain.push_back(withPhase(quint8(phase)));
    // The whole chain goes in as one cycle, so each record has to be compared with the one before
    // it; comparing only the last records of two cycles would miss the changes.
    rig.cycle(chain);
    QCOMPARE(errorNumbers(rig.io), numbers);
    QVERIFY(rig.io.alarmLog.isEmpty());
}

void TestAlarmGeraet::statusCodeLoggedOnceUntilZero()
{
    AlarmRig rig;
    std::vector<AlarmSharedData *> chain;
    // Fifty records with the same number in one cycle must give a single entry.
    for (int i = 0; i < 50; ++i)
        chain.push_back(withPhase(PHASE_EXPIRATION, 7));
    rig.cycle(chain);
    QCOMPARE(errorNumbers(rig.io), QList<int> {-7});
    QVERIFY(rig.io.errorLog[0].entry.contains(
        QStringLiteral("\t\"Error internal flow sensor or humidity sensor\"\t")));

    // Another code in between does not make it new again; 0 does.
    rig.cycle({withPhase(0, 12), withPhase(0, 7)});
    // 7 was logged in the cycle before and is still remembered, so only 12 is new: the alarm
    // remembers all numbers since the last 0, not just the latest.
    QCOMPARE(errorNumbers(rig.io), (QList<int> {-7, -12}));
    rig.cycle({withPhase(0, 0), withPhase(0, 7)});
    QCOMPARE(errorNumbers(rig.io), (QList<int> {-7, -12, -7}));
    QVERIFY(!rig.isActive(LOGGING));
    QVERIFY(rig.io.alarmLog.isEmpty());
}

void TestAlarmGeraet::resetForgetsLoggedCodes()
{
    AlarmRig rig;
    // Phase 0 is a ventilating one, so no entry for an ended phase mixes with the numbers.
    rig.cycle(withPhase(0, 7));
    rig.manager->reset();
    // No record with number 0 came in between, so it is the reset that made 7 new again.
    rig.cycle(withPhase(0, 7));
    QCOMPARE(errorNumbers(rig.io), (QList<int> {-7, -7}));
}

CORVANA_TEST_MAIN(TestAlarmGeraet)
#include "tst_alarm_geraet.moc"
