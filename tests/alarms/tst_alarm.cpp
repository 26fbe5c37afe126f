/*
 * Checks the plain alarm value type: what a default-constructed one holds and which fields
 * assignment takes over. A small subclass fills the fields, and the assignments go through a base
 * reference, so that the base class's operator is the one under test.
 */
#include "alarms/alarm.h"
#include "support/testmain.h"

namespace {

// An alarm whose fields the test sets directly.
class FieldAlarm : public Alarm
{
public:
    FieldAlarm(const QString &text, const QString &log, int prio, int limit, bool on)
    {
        displayName = text;
        logName = log;
        priority = prio;
        limitEP = limit;
        active = on;
    }
};

} // namespace

class TestPlainAlarm : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void assignmentKeepsTheLimitParameter();
    void selfAssignmentChangesNothing();
};

void TestPlainAlarm::defaults()
{
    const Alarm alarm;
    QVERIFY(!alarm.isActive());
    QCOMPARE(alarm.getLabel(), QStringLiteral("Uninitialisierter Alarm!"));
    QCOMPARE(alarm.getLogName(), QStringLiteral("unnamedAlarm!"));
    QCOMPARE(alarm.getPriority(), 0);
    QCOMPARE(alarm.getLimitEP(), -1);
}

void TestPlainAlarm::assignmentKeepsTheLimitParameter()
{
    FieldAlarm target("MVe ↑", "MVeHigh", Alarm::PRIO_HIGH, 16, false);
    const FieldAlarm source("etCO₂ ↓", "etCO2low", Alarm::PRIO_MEDIUM, 21, true);
    Alarm &base = target;
    // Through the base reference Alarm's own operator= runs. Text, log name, priority and the
    // active state come from the source, but the limit belongs to the target: it stays 16 and does
    // not become 21.
    base = source;
    QCOMPARE(target.getLabel(), QStringLiteral("etCO₂ ↓"));
    QCOMPARE(target.getLogName(), QStringLiteral("etCO2low"));
    QCOMPARE(target.getPriority(), int(Alarm::PRIO_MEDIUM));
    QVERIFY(target.isActive());
    QCOMPARE(target.getLimitEP(), 16);
}

void TestPlainAlarm::selfAssignmentChangesNothing()
{
    FieldAlarm alarm("f ↑", "flowFreqHigh", Alarm::PRIO_MEDIUM, 18, true);
    Alarm &base = alarm;
    // Source and target are one object here, so every field must still read as the constructor set
    // it.
    base = alarm;
    QCOMPARE(alarm.getLabel(), QStringLiteral("f ↑"));
    QCOMPARE(alarm.getLogName(), QStringLiteral("flowFreqHigh"));
    QCOMPARE(alarm.getPriority(), int(Alarm::PRIO_MEDIUM));
    QCOMPARE(alarm.getLimitEP(), 18);
    QVERIFY(alarm.isActive());
}

CORVANA_TEST_MAIN(TestPlainAlarm)
#include "tst_alarm.moc"
