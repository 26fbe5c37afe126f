/*
 * Checks how an alarm reads its definition from the repository, tells its list about changes,
 * takes a new language and checks its own set-up. Each test builds the same chain: a log recorder,
 * a repository, its publication as the global one, a list, and last the alarm, which reads its
 * definition while it is constructed. The order matters, because the alarm is handed neither
 * recorder nor repository and both have to be in place by then. Results are read from the alarm's
 * getters, the list's change flags and the recorded log lines.
 */
#include "alarms/alarmlist.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/link/alarm_misc_data.h"
#include "control/link/alarmshareddata.h"
#include "datapool/repositoryutilities.h"
#include "support/fixturerepository.h"
#include "support/testalarm.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

namespace {

// The repository over the fixture's alarm section instead of the product definition.
class AlarmFixture : public FixtureRepository
{
public:
    AlarmFixture()
        : FixtureRepository(QStringLiteral(":/fixtures/alarm-fixture.xml"))
    {
    }
};

// Publishes a repository as the global one while it lives.
class Published
{
public:
    // Does not own the repository. The tests declare it after the repository, so it is destroyed
    // first and the global pointer is null again before the repository goes. It sets null and not
    // the former value, so two of these must not nest.
    explicit Published(RepositoryUtilities *repository) { global::repository = repository; }
    ~Published() { global::repository = nullptr; }
};

// Texts of the level-4 lines, without the quotes every log text carries.
QStringList fatalTexts(const TestIoManager &io)
{
    // Keeps the order in which the lines were logged, so that a comparison with an expected list
    // checks the sequence of the messages too.
    QStringList texts;
    for (const TestIoManager::LogLine &line : io.lines) {
        if (line.level != LOG_LEVEL_FATAL)
            continue;
        // One quote is cut from each end, and only when both are there: a quoted abc has five
        // characters and mid(1, 3) leaves abc.
        QString text = line.text;
        if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            text = text.mid(1, text.size() - 2);
        texts << text;
    }
    return texts;
}

// Logged at the end of an incomplete read. Where a more exact message exists, that one comes first
// and this one second, which is the order the rows below expect.
const QString NOT_ALL
    = QStringLiteral("Not all parameters has been read from Repository for alarm '%1'");

} // namespace

class TestAlarmBasic : public QObject
{
    Q_OBJECT

private slots:
    void readsTheDefinition_data();
    void readsTheDefinition();
    void invalidPriorityKeepsThePreviousValue();
    void activateAndDeactivateTellTheListOnce();
    void resetOfAnInactiveAlarmLeavesTheList();
    void resetSwitchesAnActiveAlarmOff();
    void updateLanguage_data();
    void updateLanguage();
    void consistencyCheck_data();
    void consistencyCheck();
};

void TestAlarmBasic::readsTheDefinition_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("logName");
    QTest::addColumn<int>("limitEP");
    QTest::addColumn<QString>("label");
    // What a second read of the same key returns, not the outcome of the construction, which has
    // no return value. The next column lists the messages of the construction alone.
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("fatal");

    const QString invalid = QStringLiteral("invalid priority in alarm '%1'");
    const QString unknownKey = QStringLiteral("Parameters in repository not found for alarm '%1'");
    // The label that stays when the repository gives no text.
    const QString defaultName = QStringLiteral("invalid Alarm_Basic");

    QTest::newRow("complete") << "Alarm_Good" << 4 << "good" << 16 << "gut" << true
                              << QStringList();
    // A rejected priority does not stop the read: the priority stays at its default 0, but log
    // name and text are still taken over. Two messages follow, one for the priority and one for
    // the incomplete read.
    QTest::newRow("priority with a capital")
        << "Alarm_Capital" << 0 << "capital" << -1 << "groß" << false
        << QStringList {invalid.arg("Alarm_Capital"), NOT_ALL.arg("Alarm_Capital")};
    QTest::newRow("priority with a blank")
        << "Alarm_Blank" << 0 << "blank" << -1 << "Leerzeichen" << false
        << QStringList {invalid.arg("Alarm_Blank"), NOT_ALL.arg("Alarm_Blank")};
    QTest::newRow("unknown priority word")
        << "Alarm_Unknown" << 0 << "unknown" << -1 << "unbekannt" << false
        << QStringList {invalid.arg("Alarm_Unknown"), NOT_ALL.arg("Alarm_Unknown")};
    // The one row with a message and a true result: an attribute the alarm does not know is
    // reported, but nothing it needs is missing.
    QTest::newRow("extra attribute")
        << "Alarm_Extra" << 1 << "extra" << -1 << "zusätzlich" << true
        << QStringList {"unrecognized atribute in alarm 'Alarm_Extra': 'colour'"};
    // The translated text comes after the attribute and wins.
    QTest::newRow("LABEL and tr") << "Alarm_Both" << 2 << "both" << -1 << "aus dem Element" << true
                                  << QStringList();
    // The default of the plain alarm shows through here. A missing log name makes the read
    // incomplete even though priority and text were found.
    QTest::newRow("no log name") << "Alarm_NoLogName" << 1 << "unnamedAlarm!" << -1
                                 << "ohne Logname" << false
                                 << QStringList {NOT_ALL.arg("Alarm_NoLogName")};
    QTest::newRow("no text") << "Alarm_NoText" << 1 << "noText" << -1 << defaultName << false
                             << QStringList {NOT_ALL.arg("Alarm_NoText")};
    QTest::newRow("no priority") << "Alarm_NoPriority" << 0 << "noPriority" << -1
                                 << "ohne Priorität" << false
                                 << QStringList {NOT_ALL.arg("Alarm_NoPriority")};
    // No element at all: every field keeps its default, and the message for the key comes before
    // the general one.
    QTest::newRow("unknown key") << "Alarm_Missing" << 0 << "unnamedAlarm!" << -1 << defaultName
                                 << false
                                 << QStringList {unknownKey.arg("Alarm_Missing"),
                                                 NOT_ALL.arg("Alarm_Missing")};
}

// Construction reads the element; every definition error is a level-4 entry with the fatal
// path, and the alarm keeps the defaults for what was missing.
void TestAlarmBasic::readsTheDefinition()
{
    QFETCH(QString, key);
    QFETCH(int, priority);
    QFETCH(QString, logName);
    QFETCH(int, limitEP);
    QFETCH(QString, label);
    QFETCH(bool, result);
    QFETCH(QStringList, fatal);

    TestIoManager io;
    AlarmFixture repository;
    QVERIFY(repository.isLoaded());
    // Has to come before the alarm, whose constructor gets only the key and the list and finds the
    // repository through the global pointer.
    Published published(&repository);
    AlarmList list;
    TestAlarm alarm(key, list);

    QCOMPARE(alarm.getPriority(), priority);
    QCOMPARE(alarm.getLogName(), logName);
    QCOMPARE(alarm.getLimitEP(), limitEP);
    QCOMPARE(alarm.getLabel(), label);
    QVERIFY(!alarm.isActive());
    QCOMPARE(fatalTexts(io), fatal);
    // Ties the three records of an error together: each level-4 line goes with one error log
    // entry, and a single one is enough to set the failure. The row with two messages for
    // Alarm_Missing therefore expects two entries.
    QCOMPARE(io.hasFailure(), !fatal.isEmpty());
    QCOMPARE(io.errorLog.size(), fatal.size());
    // The constructor enters the alarm in the list, once, even when its definition was faulty.
    QCOMPARE(list.getAlarms().size(), size_t(1));
    QCOMPARE(list.getAlarms().front(), static_cast<IAlarm_Basic *>(&alarm));

    // Stays last, because messages of this second read would otherwise mix with those of the
    // construction compared above.
    QCOMPARE(alarm.fillFromRepository(key), result);
}

void TestAlarmBasic::invalidPriorityKeepsThePreviousValue()
{
    TestIoManager io;
    AlarmFixture repository;
    Published published(&repository);
    AlarmList list;
    TestAlarm alarm(QStringLiteral("Alarm_Good"), list);
    QCOMPARE(alarm.getPriority(), int(Alarm::PRIO_HIGH_PLUS));

    // The read fails but is not undone: what the second element does hold replaces the old value,
    // so the log name changes from good to capital, while the rejected priority leaves the 4 of
    // the first read.
    QVERIFY(!alarm.fillFromRepository(QStringLiteral("Alarm_Capital")));
    QCOMPARE(alarm.getPriority(), int(Alarm::PRIO_HIGH_PLUS));
    QCOMPARE(alarm.getLogName(), QStringLiteral("capital"));
    // The limit parameter of the first read stays: the second element has none.
    QCOMPARE(alarm.getLimitEP(), 16);
}

void TestAlarmBasic::activateAndDeactivateTellTheListOnce()
{
    TestIoManager io;
    AlarmFixture repository;
    Published published(&repository);
    AlarmList list;
    TestAlarm alarm(QStringLiteral("Alarm_Good"), list);
    QVERIFY(!list.isListChanged());

    alarm.activate();
    QVERIFY(alarm.isActive());
    // takeListChanged() returns the flag and clears it. Only because of that can the check after
    // the second activate() show that a repeated call reports nothing.
    QVERIFY(list.takeListChanged());
    QCOMPARE(list.getActiveAlarm(), static_cast<Alarm *>(&alarm));
    alarm.activate();
    QVERIFY(!list.isListChanged());

    alarm.deactivate();
    QVERIFY(!alarm.isActive());
    QVERIFY(list.takeListChanged());
    // Without an active alarm the list still returns an alarm object, one with priority 0, so the
    // result is used here without a null check.
    QCOMPARE(list.getActiveAlarm()->getPriority(), 0);
    alarm.deactivate();
    QVERIFY(!list.isListChanged());
    QCOMPARE(io.lines.size(), 0);
}

void TestAlarmBasic::resetOfAnInactiveAlarmLeavesTheList()
{
    TestIoManager io;
    AlarmFixture repository;
    Published published(&repository);
    AlarmList list;
    TestAlarm alarm(QStringLiteral("Alarm_Good"), list);
    // The alarm was never active, so this must be no change for the list: neither of its two flags
    // may rise, and nothing is logged.
    alarm.reset();
    QVERIFY(!alarm.isActive());
    QVERIFY(!list.isListChanged());
    QVERIFY(!list.isShownAlarmChanged());
    QCOMPARE(io.lines.size(), 0);
}

void TestAlarmBasic::resetSwitchesAnActiveAlarmOff()
{
    TestIoManager io;
    AlarmFixture repository;
    Published published(&repository);
    AlarmList list;
    TestAlarm alarm(QStringLiteral("Alarm_Top"), list);
    alarm.activate();
    // Clears both flags that the activation raised; otherwise the checks below would pass even if
    // reset() told the list nothing.
    list.takeListChanged();
    list.takeShownAlarmChanged();

    alarm.reset();
    QVERIFY(!alarm.isActive());
    QVERIFY(list.takeListChanged());
    QVERIFY(list.takeShownAlarmChanged());
    QVERIFY(!list.getActiveAlarm()->isActive());
}

void TestAlarmBasic::updateLanguage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("apnoea EN-GB") << "Alarm_Beatmung_Apnoe"
                                  << "EN-GB"
                                  << "Apnea";
    QTest::newRow("apnoea FR-FR") << "Alarm_Beatmung_Apnoe"
                                  << "FR-FR"
                                  << "Apnée";
    QTest::newRow("battery low RU-RU") << "Alarm_Energie_Akkuladung_Tief"
                                       << "RU-RU"
                                       << "Аккумулятор почти разряжен";
    QTest::newRow("supply pressure EN-GB") << "Alarm_Mechanik_Eingangsdruck_Hoch"
                                           << "EN-GB"
                                           << "Supply pressure > 6 bar";
    QTest::newRow("energy failure EN-GB") << "Alarm_Energie_Ausfall"
                                          << "EN-GB"
                                          << "!!! energy failure !!!";
    // The expected text is English although the language is JA-JA; the TH-TH row below is of the
    // same kind.
    QTest::newRow("device error JA-JA") << "Alarm_Geraet_Ausfall"
                                        << "JA-JA"
                                        << "!!! device error !!!";
    QTest::newRow("logging error TH-TH") << "Alarm_Geraet_Logging"
                                         << "TH-TH"
                                         << "Logging error";
}

void TestAlarmBasic::updateLanguage()
{
    QFETCH(QString, key);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    TestIoManager io;
    // The product definition and not the fixture, since the rows name real alarms and their
    // translated texts.
    RepositoryUtilities repository;
    Published published(&repository);
    AlarmList list;
    TestAlarm alarm(key, list);
    const QString before = alarm.getLabel();

    QVERIFY(repository.setActiveLanguage(language.toLatin1().constData()));
    // The alarm holds its own copy of the text: switching the repository's language changes
    // nothing until updateLanguage() fetches the text again.
    QCOMPARE(alarm.getLabel(), before);
    alarm.updateLanguage();
    QCOMPARE(alarm.getLabel(), expected);
    QCOMPARE(io.lines.size(), 0);
}

void TestAlarmBasic::consistencyCheck_data()
{
    QTest::addColumn<QString>("key");
    // A slot is the address of a record pointer, so two things can be missing: without the slot
    // the alarm gets null, without the record it gets a valid slot whose pointer is null.
    QTest::addColumn<bool>("xcSlot");
    QTest::addColumn<bool>("xcRecord");
    QTest::addColumn<bool>("miscSlot");
    QTest::addColumn<bool>("miscRecord");
    QTest::addColumn<QStringList>("failed");

    // The asserted condition as text. It is compared character by character with the logged
    // message, so a change to the condition's wording needs the same change here.
    const QString validPriority = QStringLiteral(
        "priority == Alarm::PRIO_LOW || priority == Alarm::PRIO_MEDIUM || priority == "
        "Alarm::PRIO_HIGH || priority == Alarm::PRIO_HIGH_PLUS || priority == "
        "Alarm::PRIO_HIGH_PLUS_PLUS");
    QTest::newRow("complete") << "Alarm_Good" << true << true << true << true << QStringList();
    // Only the slots themselves are reported. The conditions on the records, *xcData and
    // *miscData, must not be evaluated through a null slot, and they do not appear in the list.
    QTest::newRow("no slots") << "Alarm_Good" << false << false << false << false
                              << QStringList {"xcData", "miscData"};
    QTest::newRow("empty slots") << "Alarm_Good" << true << false << true << false
                                 << QStringList {"*xcData", "*miscData"};
    QTest::newRow("empty power slot")
        << "Alarm_Good" << true << true << true << false << QStringList {"*miscData"};
    // Slots and records are complete, so only the definition fails: priority 0 is none of the five
    // valid ones, and the text is still the default.
    QTest::newRow("nothing read") << "Alarm_Missing" << true << true << true << true
                                  << QStringList {validPriority, "displayName != defaultName"};
}

void TestAlarmBasic::consistencyCheck()
{
    QFETCH(QString, key);
    QFETCH(bool, xcSlot);
    QFETCH(bool, xcRecord);
    QFETCH(bool, miscSlot);
    QFETCH(bool, miscRecord);
    QFETCH(QStringList, failed);

    TestIoManager io;
    AlarmFixture repository;
    Published published(&repository);
    AlarmList list;
    // The manager's two record slots.
    AlarmSharedData xcRecordOfCycle;
    Alarm_Misc_Data miscRecordOfCycle;
    AlarmSharedData *xcData = xcRecord ? &xcRecordOfCycle : nullptr;
    Alarm_Misc_Data *miscData = miscRecord ? &miscRecordOfCycle : nullptr;
    // The alarm gets the addresses of the two local pointers, not the records, so both have to be
    // declared before it and outlive it.
    TestAlarm alarm(key, list, xcSlot ? &xcData : nullptr, miscSlot ? &miscData : nullptr);
    // Drops what the construction logged. For Alarm_Missing that is two fatal lines, which would
    // otherwise stand before those of the check.
    io.lines.clear();

    alarm.debug_consistencyCheck();
    QStringList expected;
    for (const QString &condition : failed)
        expected << QStringLiteral("Assertion \"%1\" failed.").arg(condition);
    QCOMPARE(fatalTexts(io), expected);
}

CORVANA_TEST_MAIN(TestAlarmBasic)
#include "tst_alarm_basic.moc"
