/*
 * Checks which of the active alarms AlarmList shows, how it rotates between alarms of equal
 * priority, and which of its two flags (list changed, shown alarm changed) an event raises. A test
 * builds its own Fixture, adds alarms by definition key and drives them in one of two ways:
 * setCondition() leaves the switching to the next updateAlarms(), while switchOn() and switchOff()
 * take effect at once. Time comes from the fixture's TestIoManager and is advanced by the tests,
 * so rotation times are exact. The flags stay set until they are taken, so tests clear them after
 * the set-up to see only the step under test.
 */
#include "alarms/alarmlist.h"
#include "alarms/alarmviewmanager.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/repositoryutilities.h"
#include "support/testalarm.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <memory>

namespace {

// Alarms of the definition by priority.
const QString LOW = QStringLiteral("Alarm_Abweichung_Flow");
const QString MEDIUM = QStringLiteral("Alarm_CO2_etCO2_Hoch"); // limit 20
const QString HIGH_A = QStringLiteral("Alarm_Beatmung_Druckgrenze_Tief");
const QString HIGH_B = QStringLiteral("Alarm_Flow_MVe_Hoch"); // limit 16
const QString HIGH_C = QStringLiteral("Alarm_Mechanik_Temperatur_Tief");
const QString HIGH_PLUS = QStringLiteral("Alarm_Energie_Akkuladung_Tief");
const QString HIGH_PLUS_PLUS = QStringLiteral("Alarm_Geraet_Stoerung");

// A rotation needs more than 3000 ms, so at this step a switch comes after 31 cycles; the loops of
// 100 cycles below cover 10 s, or three rotations.
constexpr qint64 CYCLE_MS = 100;

// The clock, the definition and an alarm list; alarms are added by name.
class Fixture
{
public:
    Fixture()
    {
        // The clock starts at a non-zero value; the times named in the tests are counted from
        // here.
        io.setMonotonicMs(50000);
        // Alarms are given only a key and the list, so the definition must be reachable through
        // this global before the first add().
        global::repository = &repository;
    }
    ~Fixture()
    {
        // Destroys the alarms while the global repository and the list still exist. Left to member
        // destruction, they would go only after the pointer below is reset.
        alarms.clear();
        global::repository = nullptr;
    }

    // The fixture owns the alarm. The returned pointer stays valid when the vector grows, because
    // only the unique_ptrs move. The same key may be added more than once.
    TestAlarm *add(const QString &key)
    {
        alarms.push_back(std::make_unique<TestAlarm>(key, list));
        return alarms.back().get();
    }
    void clearFlags()
    {
        // Taking a flag also resets it; the returned values are of no interest here.
        list.takeListChanged();
        list.takeShownAlarmChanged();
    }
    // One alarm cycle after 100 ms; true when the shown alarm changed.
    bool cycle()
    {
        // The clock moves before the evaluation, so the first cycle of a fixture runs at 100 ms,
        // not at 0. Only the shown-alarm flag is taken below; the list flag stays set for the test
        // to check.
        io.advanceMs(CYCLE_MS);
        list.updateAlarms();
        return list.takeShownAlarmChanged();
    }

    // The order of these members matters: the alarms refer to the list, so they are declared after
    // it and destroyed before it.
    TestIoManager io;
    RepositoryUtilities repository;
    AlarmList list;
    std::vector<std::unique_ptr<TestAlarm>> alarms;
};

QString shownName(const AlarmList &list)
{
    // Needs no null check: with nothing active the list returns an inactive placeholder.
    return list.getActiveAlarm()->getLogName();
}

} // namespace

// Qt Test runs each private slot as a test of its own. No state is carried from one to the next,
// since each builds a new Fixture.
class TestAlarmList : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutAnAlarm();
    void updateEvaluatesEveryAlarmInOrder();
    void mediumWhileHighIsShownOnlyChangesTheList();
    void moreUrgentAlarmIsShownAtOnce();
    void twoHighAlarmsAlternateEveryThreeSeconds();
    void newAlarmOfTheShownPriorityComesSecond();
    void lowerAlarmsAreNotShownWhileAHigherIsActive();
    void singleAlarmDoesNotChangeOnRotation();
    void disablingTheShownHighShowsTheWaitingLowAtOnce();
    void disablingAWaitingAlarmKeepsTheShownOne();
    void disablingTheOnlyAlarmShowsNoAlarm();
    void highestPriorityShownAsFourInRed();
    void invalidPriorityIsFatalAndListsNothing();
    void resetSwitchesEveryAlarmOff();
    void activeLimitAlarms();
    void laterAlarmWithTheSameLimitWins();
    void logNamesAndStates();
    void updateLanguageRedrawsOnlyAShownAlarm();
};

void TestAlarmList::startsWithoutAnAlarm()
{
    Fixture f;
    // The placeholder is a real object with priority 0. Its address is kept to prove below that
    // idle cycles do not replace it.
    const Alarm *shown = f.list.getActiveAlarm();
    QVERIFY(shown);
    QVERIFY(!shown->isActive());
    QCOMPARE(shown->getPriority(), 0);
    QCOMPARE(shown->getLabel(), QStringLiteral("Uninitialisierter Alarm!"));
    QVERIFY(!f.list.isListChanged());
    QVERIFY(!f.list.isShownAlarmChanged());

    f.add(HIGH_A);
    // An alarm that was added but whose condition is not met must not raise a flag, even over
    // several rotation periods.
    for (int i = 0; i < 100; ++i)
        QVERIFY(!f.cycle());
    QCOMPARE(f.list.getActiveAlarm(), shown);
    QVERIFY(!f.list.isListChanged());
}

void TestAlarmList::updateEvaluatesEveryAlarmInOrder()
{
    Fixture f;
    TestAlarm *low = f.add(LOW);
    TestAlarm *high = f.add(HIGH_A);
    low->setCondition(true);
    high->setCondition(true);
    // Both alarms switch on within this one cycle. The low one is added first, yet the high one
    // must be shown at the end, so the result depends on priority and not on the order of
    // evaluation.
    QVERIFY(f.cycle());
    QCOMPARE(low->updateCount(), 1);
    QCOMPARE(high->updateCount(), 1);
    QVERIFY(low->isActive());
    QVERIFY(high->isActive());
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(high));
    QVERIFY(f.list.takeListChanged());
}

void TestAlarmList::mediumWhileHighIsShownOnlyChangesTheList()
{
    Fixture f;
    TestAlarm *high = f.add(HIGH_A);
    TestAlarm *medium = f.add(MEDIUM);
    high->switchOn();
    f.clearFlags();

    // A less urgent alarm joins the list without touching the display, so only the list flag may
    // be raised.
    medium->switchOn();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(high));
    QVERIFY(f.list.isListChanged());
    QVERIFY(!f.list.isShownAlarmChanged());

    // The medium alarm waits: it is shown once the high one is gone.
    high->switchOff();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(medium));
    QVERIFY(f.list.isShownAlarmChanged());
    // Switching between valid priorities is normal operation and must not write a log line.
    QCOMPARE(f.io.lines.size(), 0);
}

void TestAlarmList::moreUrgentAlarmIsShownAtOnce()
{
    Fixture f;
    TestAlarm *low = f.add(LOW);
    TestAlarm *highPlus = f.add(HIGH_PLUS);
    TestAlarm *highPlusPlus = f.add(HIGH_PLUS_PLUS);
    low->switchOn();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(low));
    f.clearFlags();

    // No updateAlarms() runs in this test: a more urgent alarm takes over inside switchOn() and
    // does not wait for the rotation.
    highPlus->switchOn();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(highPlus));
    QVERIFY(f.list.takeShownAlarmChanged());
    highPlusPlus->switchOn();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(highPlusPlus));
    QVERIFY(f.list.takeShownAlarmChanged());
    QCOMPARE(f.io.lines.size(), 0);
}

void TestAlarmList::twoHighAlarmsAlternateEveryThreeSeconds()
{
    Fixture f;
    TestAlarm *first = f.add(HIGH_A);
    TestAlarm *second = f.add(HIGH_B);
    first->setCondition(true);
    QVERIFY(f.cycle()); // t = 100 ms: the first is shown, the rotation count-down starts
    // The second alarm switches on in the cycle at 200 ms. That must not restart the count-down
    // begun at 100 ms, or the first switch would come at 3300 instead of 3200.
    second->setCondition(true);

    QStringList switches;
    // At 3100 exactly 3000 ms have passed since the start at 100, which is not yet enough, so the
    // switch comes at 3200. Counting again from there, 6200 is too early and 6300 switches, then
    // 9400. The next would be at 12500, after the loop.
    for (int t = 200; t <= 10000; t += CYCLE_MS) {
        if (f.cycle())
            switches << QStringLiteral("%1 %2").arg(t).arg(shownName(f.list));
    }
    // More than 3000 ms after the last start, on the 100-ms cycle.
    QCOMPARE(switches, QStringList({"3200 MVeHigh", "6300 pressureLow", "9400 MVeHigh"}));
    QVERIFY(first->isActive());
    QVERIFY(second->isActive());
    QCOMPARE(f.io.lines.size(), 0);
}

void TestAlarmList::newAlarmOfTheShownPriorityComesSecond()
{
    Fixture f;
    TestAlarm *a = f.add(HIGH_A);
    TestAlarm *b = f.add(HIGH_B);
    TestAlarm *c = f.add(HIGH_C);
    a->switchOn();
    b->switchOn(); // a, b
    c->switchOn(); // a, c, b
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(a));
    f.clearFlags();

    QStringList order;
    // Four switches need about 4 x 3.1 s = 12.4 s; the bound of 200 cycles (20 s) ends the loop if
    // the rotation stands still.
    for (int i = 0; i < 200 && order.size() < 4; ++i) {
        if (f.cycle())
            order << shownName(f.list);
    }
    // The newest alarm was put directly behind the shown one, so it comes first, then the older
    // waiting one, then the rotation starts over.
    QCOMPARE(order, QStringList({"temperatureLow", "MVeHigh", "pressureLow", "temperatureLow"}));
}

void TestAlarmList::lowerAlarmsAreNotShownWhileAHigherIsActive()
{
    Fixture f;
    TestAlarm *lowA = f.add(LOW);
    TestAlarm *lowB = f.add(QStringLiteral("Alarm_CO2_Ausfall"));
    TestAlarm *high = f.add(HIGH_A);
    lowA->switchOn();
    lowB->switchOn();
    high->switchOn();
    f.clearFlags();

    // Two lower alarms are waiting, and the rotation periods that pass here must not bring either
    // of them up.
    for (int i = 0; i < 100; ++i) {
        QVERIFY(!f.cycle());
        QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(high));
    }
}

void TestAlarmList::singleAlarmDoesNotChangeOnRotation()
{
    Fixture f;
    TestAlarm *medium = f.add(MEDIUM);
    medium->switchOn();
    f.clearFlags();
    // Rotating a single alarm leads back to itself, which must not count as a change, or the
    // display would be redrawn for nothing.
    for (int i = 0; i < 100; ++i)
        QVERIFY(!f.cycle());
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(medium));
    QCOMPARE(f.io.lines.size(), 0);
}

void TestAlarmList::disablingTheShownHighShowsTheWaitingLowAtOnce()
{
    Fixture f;
    TestAlarm *low = f.add(LOW);
    TestAlarm *high = f.add(HIGH_A);
    low->switchOn();
    high->switchOn();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(high));
    f.clearFlags();

    // The waiting alarm comes up inside switchOff(), without a cycle in between. Both flags are
    // raised: the list lost an entry and another alarm is shown.
    high->switchOff();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(low));
    QVERIFY(f.list.isShownAlarmChanged());
    QVERIFY(f.list.isListChanged());

    // The rotation count-down restarted with the change.
    f.clearFlags();
    f.io.advanceMs(3000);
    f.list.updateAlarms();
    QVERIFY(!f.list.isShownAlarmChanged());
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(low));
}

void TestAlarmList::disablingAWaitingAlarmKeepsTheShownOne()
{
    Fixture f;
    TestAlarm *a = f.add(HIGH_A);
    TestAlarm *b = f.add(HIGH_B);
    TestAlarm *medium = f.add(MEDIUM);
    a->switchOn();
    b->switchOn();
    medium->switchOn();
    f.clearFlags();

    // This alarm would have been next in the rotation, so it must leave the rotation as well as
    // the list. The 40 cycles below last 4 s, long enough for a switch to show.
    b->switchOff();
    medium->switchOff();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(a));
    QVERIFY(f.list.isListChanged());
    QVERIFY(!f.list.isShownAlarmChanged());
    // Only the shown alarm is left to rotate.
    for (int i = 0; i < 40; ++i)
        QVERIFY(!f.cycle());
}

void TestAlarmList::disablingTheOnlyAlarmShowsNoAlarm()
{
    Fixture f;
    TestAlarm *high = f.add(HIGH_A);
    high->switchOn();
    f.clearFlags();

    high->switchOff();
    QVERIFY(f.list.takeShownAlarmChanged());
    const Alarm *shown = f.list.getActiveAlarm();
    // The list must fall back to its placeholder and not keep pointing to the alarm just switched
    // off.
    QVERIFY(shown != high);
    QVERIFY(!shown->isActive());
    QCOMPARE(shown->getPriority(), 0);

    AlarmViewManager view;
    // The view is given the active alarm first, so the checks below prove that it returns to the
    // idle state and does not merely start in it.
    view.setActiveAlarm(high);
    view.setActiveAlarm(shown);
    QVERIFY(!view.isAnyAlarmActive());
    QCOMPARE(view.getActiveAlarmPrio(), 0);
    QCOMPARE(view.getColour(), QColor(80, 80, 80));
    QCOMPARE(f.io.lines.size(), 0);
}

void TestAlarmList::highestPriorityShownAsFourInRed()
{
    Fixture f;
    TestAlarm *highPlusPlus = f.add(HIGH_PLUS_PLUS);
    highPlusPlus->switchOn();
    QVERIFY(f.list.takeShownAlarmChanged());
    // The list reports the priority as the enum value; the number 4 checked below is the view's
    // own.
    QCOMPARE(f.list.getActiveAlarm()->getPriority(), int(Alarm::PRIO_HIGH_PLUS_PLUS));

    AlarmViewManager view;
    // The view does not follow the list by itself; the shown alarm has to be handed to it.
    view.setActiveAlarm(f.list.getActiveAlarm());
    QCOMPARE(view.getActiveAlarmPrio(), 4);
    QCOMPARE(view.getColour(), QColor(Qt::red));
    QVERIFY(view.isAnyAlarmActive());
    QCOMPARE(view.getShownAlarmString(), QStringLiteral("Gerätestörung"));
}

void TestAlarmList::invalidPriorityIsFatalAndListsNothing()
{
    Fixture f;
    // The key is missing from the definition, so the priority stays 0, which no real alarm may
    // have.
    TestAlarm *unread = f.add(QStringLiteral("Alarm_Not_In_The_Definition"));
    TestAlarm *low = f.add(LOW);
    QCOMPARE(unread->getPriority(), 0);
    // Drops what was recorded while the alarms were built, so the counts below cover only the
    // switching.
    f.io.clearRecords();

    unread->switchOn();
    // The list flag is raised although the alarm was not listed; the shown alarm stays the
    // placeholder.
    QVERIFY(f.list.takeListChanged());
    QVERIFY(!f.list.isShownAlarmChanged());
    QVERIFY(!f.list.getActiveAlarm()->isActive());
    QCOMPARE(f.io.countLines("The Alarm to be enabled has an invalid priority.", LOG_LEVEL_FATAL),
             1);
    QVERIFY(f.io.hasFailure());

    // The list still works for the others.
    low->switchOn();
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(low));
    // Switching off reports the invalid priority too, and must leave the valid alarm on display.
    unread->switchOff();
    QCOMPARE(f.io.countLines("The Alarm to be disabled has an invalid priority.", LOG_LEVEL_FATAL),
             1);
    QCOMPARE(f.list.getActiveAlarm(), static_cast<Alarm *>(low));
}

void TestAlarmList::resetSwitchesEveryAlarmOff()
{
    Fixture f;
    TestAlarm *low = f.add(LOW);
    TestAlarm *high = f.add(HIGH_A);
    // Never switched on, so the reset also has to cope with an alarm that is already off.
    TestAlarm *other = f.add(HIGH_B);
    low->switchOn();
    high->switchOn();
    f.clearFlags();

    f.list.resetAlarms();
    QVERIFY(!low->isActive());
    QVERIFY(!high->isActive());
    QVERIFY(!other->isActive());
    QVERIFY(!f.list.getActiveAlarm()->isActive());
    QVERIFY(f.list.isShownAlarmChanged());
    QVERIFY(f.list.isListChanged());
    // One digit for each added alarm, active or not, in the order of adding.
    QCOMPARE(f.list.getActiveStates(), QStringLiteral("0\t0\t0"));
}

void TestAlarmList::activeLimitAlarms()
{
    Fixture f;
    TestAlarm *mveHigh = f.add(HIGH_B);
    TestAlarm *etco2High = f.add(MEDIUM);
    TestAlarm *withoutLimit = f.add(HIGH_A);
    f.add(QStringLiteral("Alarm_Beatmung_Apnoe")); // limit 19, stays inactive
    QVERIFY(f.list.getActiveLimitAlarms().isEmpty());

    mveHigh->switchOn();
    withoutLimit->switchOn();
    // The map is keyed by limit number and holds active alarms only. It is a copy, so it is
    // fetched again after each switch.
    QMap<int, IAlarm_Basic *> map = f.list.getActiveLimitAlarms();
    // The third alarm is active too but has no limit, so it must not appear under any key.
    QCOMPARE(map.keys(), QList<int>({16}));
    QCOMPARE(map.value(16), static_cast<IAlarm_Basic *>(mveHigh));

    etco2High->switchOn();
    map = f.list.getActiveLimitAlarms();
    // QMap returns its keys in ascending order, whatever the order of switching on.
    QCOMPARE(map.keys(), QList<int>({16, 20}));
    QCOMPARE(map.value(20), static_cast<IAlarm_Basic *>(etco2High));

    mveHigh->switchOff();
    QCOMPARE(f.list.getActiveLimitAlarms().keys(), QList<int>({20}));
}

void TestAlarmList::laterAlarmWithTheSameLimitWins()
{
    Fixture f;
    TestAlarm *earlier = f.add(HIGH_B);
    TestAlarm *later = f.add(HIGH_B);
    // Both alarms come from the same key and so share limit 16, of which the map can hold only
    // one. The winner is the later one both in adding and in switching on.
    earlier->switchOn();
    later->switchOn();
    const QMap<int, IAlarm_Basic *> map = f.list.getActiveLimitAlarms();
    QCOMPARE(map.size(), 1);
    QCOMPARE(map.value(16), static_cast<IAlarm_Basic *>(later));
}

void TestAlarmList::logNamesAndStates()
{
    Fixture f;
    // Without alarms the result is empty, with no stray separator.
    QCOMPARE(f.list.getLogNames(), QString());
    QCOMPARE(f.list.getActiveStates(), QString());
    f.add(QStringLiteral("Alarm_Beatmung_Apnoe"));
    TestAlarm *mve = f.add(HIGH_B);
    f.add(LOW);
    mve->switchOn();
    // Names are quoted and separated by tabs, with none at the end. They stand in the same order
    // as the states, so the two strings line up as columns.
    QCOMPARE(f.list.getLogNames(), QStringLiteral("\"apnoe\"\t\"MVeHigh\"\t\"flowUnrealisable\""));
    QCOMPARE(f.list.getActiveStates(), QStringLiteral("0\t1\t0"));
}

void TestAlarmList::updateLanguageRedrawsOnlyAShownAlarm()
{
    Fixture f;
    TestAlarm *apnoea = f.add(QStringLiteral("Alarm_Beatmung_Apnoe"));
    TestAlarm *failure = f.add(QStringLiteral("Alarm_Energie_Ausfall"));
    QVERIFY(f.repository.setActiveLanguage("EN-GB"));

    // Carries the new language to all alarms, active or not. Nothing is shown yet, so no redraw
    // may be requested.
    f.list.updateLanguage();
    QCOMPARE(apnoea->getLabel(), QStringLiteral("Apnea"));
    QCOMPARE(failure->getLabel(), QStringLiteral("!!! energy failure !!!"));
    QVERIFY(!f.list.isShownAlarmChanged());

    apnoea->switchOn();
    f.clearFlags();
    QVERIFY(f.repository.setActiveLanguage("PL-PL"));
    f.list.updateLanguage();
    QCOMPARE(apnoea->getLabel(), QStringLiteral("Bezdech"));
    // The text on display has changed but the set of active alarms has not, so only the
    // shown-alarm flag is raised.
    QVERIFY(f.list.isShownAlarmChanged());
    QVERIFY(!f.list.isListChanged());
    QCOMPARE(f.io.lines.size(), 0);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
CORVANA_TEST_MAIN(TestAlarmList)
#include "tst_alarmlist.moc"
