/*
 * Feeds single alarms to the alarm view state and reads back what it derives from them: the active
 * flag, shown priority, colour, text and the priority that was shown before. In each test a
 * TestIoManager is built ahead of the view, so that log lines and the failure flag caused by a bad
 * alarm can be checked next to the getters. Valid alarms must leave no log line, contradictory or
 * out-of-range ones a fatal one. The alarms are locals that have to outlive their use by the view,
 * which hands back the very pointer it was given.
 */
#include "alarms/alarm.h"
#include "alarms/alarmlist.h"
#include "alarms/alarmviewmanager.h"
#include "app/logging.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

namespace {

// An alarm with the priority and state the test gives it.
class FixedAlarm : public Alarm
{
public:
    FixedAlarm(int prio, bool on, const QString &text = QString())
    {
        priority = prio;
        active = on;
        // Without a text the base class's own displayName stays, so tests that look at priorities
        // alone need not name one.
        if (!text.isEmpty())
            displayName = text;
    }
};

const QColor DARK_GREY(80, 80, 80);

} // namespace

class TestAlarmViewManager : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutAnAlarm();
    void setActiveAlarm_data();
    void setActiveAlarm();
    void previousPriorityFollowsEachCall();
    void activeAlarmWithoutPriorityIsAnAssertion();
    void invalidPriorityIsFatalAndKeepsTheColour();
    void resetReturnsToNoAlarm();
    void holdsTheAlarmListForTheView();
};

void TestAlarmViewManager::startsWithoutAnAlarm()
{
    TestIoManager io;
    const AlarmViewManager view;
    QVERIFY(!view.isAnyAlarmActive());
    QCOMPARE(view.getActiveAlarmPrio(), 0);
    QCOMPARE(view.getPreviousPriority(), 0);
    QCOMPARE(view.getColour(), DARK_GREY);
    QVERIFY(!view.getShownAlarm());
    QVERIFY(!view.getAlarmList());
    QCOMPARE(view.getShownAlarmString(), QString());
    QCOMPARE(view.getNoAlarmColour(), DARK_GREY);
    QCOMPARE(view.getLowColour(), QColor(Qt::cyan));
    QCOMPARE(view.getMediumColour(), QColor(Qt::yellow));
    QCOMPARE(view.getHighColour(), QColor(Qt::red));
    QCOMPARE(io.lines.size(), 0);
}

void TestAlarmViewManager::setActiveAlarm_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("shownPriority");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("no alarm") << 0 << false << 0 << DARK_GREY;
    QTest::newRow("low") << 1 << true << 1 << QColor(Qt::cyan);
    QTest::newRow("medium") << 2 << true << 2 << QColor(Qt::yellow);
    QTest::newRow("high") << 3 << true << 3 << QColor(Qt::red);
    QTest::newRow("high+") << 4 << true << 4 << QColor(Qt::red);
    // Priority 5 is handed in and 4 is shown: the top step is folded into the one below, and the
    // colour is red for both.
    QTest::newRow("high++ counts as high+") << 5 << true << 4 << QColor(Qt::red);
    // The active flag changes nothing but isAnyAlarmActive(): an inactive alarm of priority 2 is
    // still shown as 2 and yellow.
    QTest::newRow("inactive medium") << 2 << false << 2 << QColor(Qt::yellow);
}

void TestAlarmViewManager::setActiveAlarm()
{
    QFETCH(int, priority);
    QFETCH(bool, active);
    QFETCH(int, shownPriority);
    QFETCH(QColor, colour);
    TestIoManager io;
    AlarmViewManager view;
    const FixedAlarm alarm(priority, active, QStringLiteral("Alarmtext"));
    view.setActiveAlarm(&alarm);
    QCOMPARE(view.isAnyAlarmActive(), active);
    QCOMPARE(view.getActiveAlarmPrio(), shownPriority);
    QCOMPARE(view.getColour(), colour);
    // The cast gives both sides the same pointer type, which QCOMPARE needs; the check is for
    // identity, not for equal content.
    QCOMPARE(view.getShownAlarm(), static_cast<const Alarm *>(&alarm));
    QCOMPARE(view.getShownAlarmString(), QStringLiteral("Alarmtext"));
    QCOMPARE(view.getPreviousPriority(), 0);
    QCOMPARE(io.lines.size(), 0);
}

void TestAlarmViewManager::previousPriorityFollowsEachCall()
{
    TestIoManager io;
    AlarmViewManager view;
    const FixedAlarm low(1, true);
    const FixedAlarm top(5, true);
    const FixedAlarm none(0, false);
    view.setActiveAlarm(&low);
    // The priority shown until now becomes the previous one: after low (1) and top (5, shown as 4)
    // the pair is 4 and 1.
    view.setActiveAlarm(&top);
    QCOMPARE(view.getActiveAlarmPrio(), 4);
    QCOMPARE(view.getPreviousPriority(), 1);
    view.setPreviousPriority(view.getActiveAlarmPrio());
    QCOMPARE(view.getPreviousPriority(), 4);
    view.setActiveAlarm(&none);
    QCOMPARE(view.getActiveAlarmPrio(), 0);
    QCOMPARE(view.getPreviousPriority(), 4);
    QCOMPARE(view.getColour(), DARK_GREY);
}

void TestAlarmViewManager::activeAlarmWithoutPriorityIsAnAssertion()
{
    TestIoManager io;
    AlarmViewManager view;
    // Active with priority 0 contradicts itself. The assertion is logged and the call carries on,
    // so the colour can still be checked afterwards.
    const FixedAlarm broken(0, true);
    view.setActiveAlarm(&broken);
    QCOMPARE(io.countLines("Assertion \"!anyAlarmActive\" failed.", LOG_LEVEL_FATAL), 1);
    QVERIFY(io.hasFailure());
    QCOMPARE(view.getColour(), DARK_GREY);
}

void TestAlarmViewManager::invalidPriorityIsFatalAndKeepsTheColour()
{
    TestIoManager io;
    AlarmViewManager view;
    const FixedAlarm medium(2, true);
    // 7 is beyond the known priorities, so no colour is chosen and the yellow of the call before
    // stays, while the number itself is stored unchanged instead of being limited to 4.
    const FixedAlarm invalid(7, true);
    view.setActiveAlarm(&medium);
    QCOMPARE(io.lines.size(), 0);
    view.setActiveAlarm(&invalid);
    QCOMPARE(io.countLines("Alarm has invalid priority.", LOG_LEVEL_FATAL), 1);
    QVERIFY(io.hasFailure());
    QCOMPARE(view.getColour(), QColor(Qt::yellow));
    QCOMPARE(view.getActiveAlarmPrio(), 7);
}

void TestAlarmViewManager::resetReturnsToNoAlarm()
{
    TestIoManager io;
    AlarmViewManager view;
    const FixedAlarm high(3, true);
    view.setActiveAlarm(&high);
    // The second call moves 3 into the previous priority as well; after a single call it would
    // still be 0 and the check after reset() would show nothing.
    view.setActiveAlarm(&high);
    view.reset();
    QVERIFY(!view.isAnyAlarmActive());
    QVERIFY(!view.getShownAlarm());
    QCOMPARE(view.getShownAlarmString(), QString());
    QCOMPARE(view.getActiveAlarmPrio(), 0);
    QCOMPARE(view.getPreviousPriority(), 0);
    QCOMPARE(view.getColour(), DARK_GREY);
}

void TestAlarmViewManager::holdsTheAlarmListForTheView()
{
    TestIoManager io;
    AlarmList list;
    AlarmViewManager view;
    view.setAlarmList(&list);
    QCOMPARE(view.getAlarmList(), &list);
    // reset() drops the alarm but keeps the list, which therefore need not be set again.
    view.reset();
    QCOMPARE(view.getAlarmList(), &list);
}

CORVANA_TEST_MAIN(TestAlarmViewManager)
#include "tst_alarmviewmanager.moc"
