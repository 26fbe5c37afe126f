/*
 * Exercises the lookup of keys, attributes and labels in the XML definition, the translation of
 * labels into the active language, and the messages logged when something fails. Each test creates
 * its TestIoManager before the repository, so that the messages of the load are recorded too, and
 * then checks results and log lines together. Level 3 lines stand for problems the repository
 * carries on from, level 4 lines for failures that also set hasFailure(). Cases that the product
 * definition doesn't contain come from FixtureRepository, and ErrorRecorder catches the
 * translationError signals, which take the place of the log line while a receiver is connected.
 */
#include "datapool/repositoryutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QPixmap>

namespace {

// Ends with a slash, so a test appends just the element name: PARAMETERS + "PEEP" is a complete
// key.
const QString PARAMETERS
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");
// A key with an empty entry in the EN-GB and JA-JA language files, which makes it the usual probe
// for a missing translation.
const QString HYG_FILTER_CHANGE = QStringLiteral("/MainApplication/Strings/HygFilterChange");

// The repository over a fixture document instead of the product definition.
class FixtureRepository : public RepositoryUtilities
{
public:
    // The base class is constructed first, and its own load has to succeed quietly; only then is
    // the document at path loaded into the inherited member.
    explicit FixtureRepository(const QString &path
                               = QStringLiteral(":/fixtures/repository-fixture.xml"))
    {
        // A constructor can't return the result, so it is kept for the test to check.
        loaded = loadXML(path, document);
    }
    // Stays false if the fixture couldn't be opened or parsed; lookups mean nothing until it has
    // been checked.
    bool loaded = false;
};

// Collects the translation errors while connected.
struct ErrorRecorder
{
    // The lambda holds this and the connection has no receiver object to end it, so the recorder
    // must stay alive and unmoved for as long as the repository may emit.
    explicit ErrorRecorder(RepositoryUtilities &repository)
    {
        QObject::connect(&repository, &RepositoryUtilities::translationError,
                         [this](TransErData data) {
                             reports.append(data);
                             // Evaluated during the emission, so no test has to follow the stored
                             // pointer later. A null pointer records false, so true means that a
                             // pixmap was passed and that it was empty.
                             pixmapWasNull.append(data.pixmap && data.pixmap->isNull());
                         });
    }
    QList<TransErData> reports;
    // Runs parallel to reports: entry i belongs to report i.
    QList<bool> pixmapWasNull;
};

// Counts the lines of the given level or higher, so countAtLeast(io, 4) == 0 rules out failures
// while still allowing level 3 lines.
int countAtLeast(const TestIoManager &io, int level)
{
    int n = 0;
    for (const TestIoManager::LogLine &line : io.lines)
        n += line.level >= level ? 1 : 0;
    return n;
}

// Keeps the order and the duplicates of the LABEL entries and marks the translated ones, so one
// comparison covers text, order and flag: a translated "Fréq" becomes "Fréq [tr]".
QStringList labelsOf(const std::list<NameValue> &list)
{
    QStringList labels;
    for (const NameValue &entry : list) {
        if (entry.name == QLatin1String("LABEL"))
            labels << entry.value + (entry.translated ? QStringLiteral(" [tr]") : QString());
    }
    return labels;
}

} // namespace

class TestRepositoryUtilities : public QObject
{
    Q_OBJECT

private slots:
    void loadsDefinitionQuietly();
    // Qt Test finds the rows for a test through the slot of the same name with _data appended,
    // then runs the test once for each row; the two names have to change together.
    void findsKeys_data();
    void findsKeys();
    void firstElementOfANameIsTaken();
    void keyLengthIsAsserted_data();
    void keyLengthIsAsserted();
    void keyListSkipsCommentsSilently();
    void keyListReportsOtherNodes();
    void attributesAndTranslatedLabel();
    void iepRedirectTranslatesUnderTheReferencedKey();
    void pathRedirect();
    void unresolvableRedirectFails();
    void emptyRedirectIsIgnored();
    void bothLabelEntriesInOrder();
    void missingTranslationKeepsDefault_data();
    void missingTranslationKeepsDefault();
    void missingTranslationWithoutReceiverIsLogged();
    void noActiveLanguageKeepsDefinitionTexts();
    void unknownLanguageKeepsPreviousLanguage();
    void switchingLanguages();
    void missingFileTakesFatalPath();
    void brokenFileTakesFatalPath();
};

void TestRepositoryUtilities::loadsDefinitionQuietly()
{
    TestIoManager io;
    RepositoryUtilities repository;
    QCOMPARE(io.lines.size(), 0);
    QVERIFY(!io.hasFailure());

    QStringList sections;
    // The key of the root itself, with its trailing slash, lists the sections directly below it in
    // document order.
    QVERIFY(repository.getKeyList(QStringLiteral("/MainApplication/"), &sections));
    QCOMPARE(sections,
             QStringList({"MenuSection", "DisplayUnitSection", "EinstellParameterSection",
                          "AlarmSection", "Strings"}));
}

void TestRepositoryUtilities::findsKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("label");

    QTest::newRow("plain key") << PARAMETERS + "PEEP" << true << "PEEP";
    QTest::newRow("trailing slash") << PARAMETERS + "FREQ/" << true << "Freq";
    // The walk skips the first component whatever it says, so a wrong root name still reaches the
    // element.
    QTest::newRow("root name not compared")
        << "/Anything/MenuSection/Sprache/Titel" << true << "Sprache";
    QTest::newRow("missing element") << PARAMETERS + "NOPE" << false << "";
    QTest::newRow("missing below existing") << PARAMETERS + "PEEP/NOPE/" << false << "";
    // An empty component in the middle fails, although slashes at the end of a key are ignored.
    QTest::newRow("empty component") << "/MainApplication//Strings" << false << "";
    QTest::newRow("no component below root") << "/MainApplication" << false << "";
}

void TestRepositoryUtilities::findsKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, label);

    TestIoManager io;
    RepositoryUtilities repository;
    std::list<NameValue> list;
    QCOMPARE(repository.getAttributes(key, &list), found);
    // An unknown key gives an empty label instead of an error value, which is why the rows that
    // aren't found expect "".
    QCOMPARE(repository.getLabel(key), label);
    if (found) {
        QCOMPARE(io.lines.size(), 0);
    } else {
        QVERIFY(list.empty());
        // Both getAttributes and getLabel look up the missing key, and each logs the pair of
        // messages, hence two of each. The quotes are part of the logged text.
        QCOMPARE(io.countLines(QStringLiteral("\"key not found: ") + key + "\"", 3), 2);
        QCOMPARE(io.countLines(QStringLiteral("\"not found\""), 3), 2);
    }
    // A missing key is worth a level 3 line at most and must not count as a failure.
    QCOMPARE(countAtLeast(io, 4), 0);
}

void TestRepositoryUtilities::firstElementOfANameIsTaken()
{
    TestIoManager io;
    FixtureRepository repository;
    QVERIFY(repository.loaded);
    QString value;
    QVERIFY(repository.getAttribute(QStringLiteral("/MainApplication/Section/Twice"),
                                    QStringLiteral("A"), &value));
    // When siblings share a name, the first one in the document answers the key.
    QCOMPARE(value, QStringLiteral("first"));
}

void TestRepositoryUtilities::keyLengthIsAsserted_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("asserted");
    // The asserted condition is a strict "less than": 149 is the last length accepted and 150 the
    // first one reported.
    QTest::newRow("149 characters") << 149 << false;
    QTest::newRow("150 characters") << 150 << true;
    QTest::newRow("400 characters") << 400 << true;
}

void TestRepositoryUtilities::keyLengthIsAsserted()
{
    QFETCH(int, length);
    QFETCH(bool, asserted);

    TestIoManager io;
    RepositoryUtilities repository;
    // A real key padded with trailing slashes, which the walk ignores.
    const QString base = PARAMETERS + QStringLiteral("PEEP");
    // The base has 65 characters, so 84 slashes make 149 and 85 make 150. A length below 65 would
    // ask for a negative count, so new rows must stay above it.
    const QString key = base + QString(length - base.size(), QLatin1Char('/'));
    QCOMPARE(key.size(), length);

    QStringList list;
    // The returned value is of no interest here; the call is made for the assertion it may
    // trigger.
    repository.getKeyList(key, &list);
    const QString failure = QStringLiteral("\"Assertion \"name.length() < SIZE\" failed.\"");
    // The assertion is recorded as a level 4 line and the call still returns, so the checks below
    // are reached.
    QCOMPARE(io.countLines(failure, 4), asserted ? 1 : 0);
    QCOMPARE(io.hasFailure(), asserted);
    QCOMPARE(io.errorLog.size(), asserted ? 1 : 0);
}

void TestRepositoryUtilities::keyListSkipsCommentsSilently()
{
    TestIoManager io;
    RepositoryUtilities repository;
    QStringList list;
    QVERIFY(repository.getKeyList(PARAMETERS + "CO2_SCALE_FACTOR/ValueTable", &list));
    QCOMPARE(list, QStringList({"mmHg", "volpercent", "kPa"}));
    QCOMPARE(io.lines.size(), 0);

    // The list still holds three names from the first call. Expecting exactly three again shows
    // that getKeyList replaces the content instead of appending to it.
    QVERIFY(repository.getKeyList(PARAMETERS + "PRESSURE_RAMP", &list));
    QCOMPARE(list, QStringList({"tr", "DefaultValues", "ValueTable"}));
}

void TestRepositoryUtilities::keyListReportsOtherNodes()
{
    TestIoManager io;
    FixtureRepository repository;
    // The stale entry has to vanish, since the list is cleared before it is filled.
    QStringList list {QStringLiteral("stale")};
    const QString key = QStringLiteral("/MainApplication/Section/Mixed");
    QVERIFY(repository.getKeyList(key, &list));
    QCOMPARE(list, QStringList({"a", "b"}));
    // The text node and the processing instruction.
    QCOMPARE(io.countLines("\"in key '" + key
                               + "': expected an Element but found something else. Ignored\"",
                           3),
             2);

    // A failed lookup clears the list as well, so "a" and "b" from the previous call can't be
    // mistaken for a result.
    QVERIFY(!repository.getKeyList(key + "/c", &list));
    QVERIFY(list.isEmpty());
}

void TestRepositoryUtilities::attributesAndTranslatedLabel()
{
    TestIoManager io;
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage("EN-GB"));

    std::list<NameValue> list;
    QVERIFY(repository.getAttributes(PARAMETERS + "TRIGGER_WINDOW", &list));
    // The map drops the order of the attributes, so the comparison below doesn't depend on it; the
    // position of LABEL is checked separately.
    QMap<QString, QString> plain;
    int labels = 0;
    for (const NameValue &entry : list) {
        if (entry.name == QLatin1String("LABEL")) {
            ++labels;
            QVERIFY(entry.translated);
            QCOMPARE(entry.value, QStringLiteral("Trigger window"));
        } else {
            QVERIFY(!entry.translated);
            plain.insert(entry.name, entry.value);
        }
    }
    QCOMPARE(labels, 1);
    // The label is appended after the plain attributes, so it is the last entry.
    QCOMPARE(list.back().name, QStringLiteral("LABEL"));
    const QMap<QString, QString> expected {{"ID", "56"},           {"LOWER_LIMIT", "0"},
                                           {"UPPER_LIMIT", "100"}, {"value", "20"},
                                           {"UNIT", "% Te"},       {"ackBackup", "1"}};
    QCOMPARE(plain, expected);

    QString value;
    QVERIFY(repository.getAttribute(PARAMETERS + "TRIGGER_WINDOW", "UNIT", &value));
    QCOMPARE(value, QStringLiteral("% Te"));
    // A marker value: when the attribute is missing, the output must keep what the caller put
    // there. The missing attribute isn't logged either, as the line count below shows.
    value = QStringLiteral("unchanged");
    QVERIFY(!repository.getAttribute(PARAMETERS + "TRIGGER_WINDOW", "SCALE", &value));
    QCOMPARE(value, QStringLiteral("unchanged"));
    QCOMPARE(io.lines.size(), 0);
}

void TestRepositoryUtilities::iepRedirectTranslatesUnderTheReferencedKey()
{
    TestIoManager io;
    RepositoryUtilities repository;
    // Without an active language the default text already comes from the referenced element, FREQ,
    // not from BACKUP_FREQ.
    QCOMPARE(repository.getLabel(PARAMETERS + "BACKUP_FREQ"), QStringLiteral("Freq"));

    QVERIFY(repository.setActiveLanguage("FR-FR"));
    QCOMPARE(repository.getLabel(PARAMETERS + "BACKUP_FREQ"), QStringLiteral("Fréq"));
    QCOMPARE(repository.getLabel(PARAMETERS + "BACKUP_PEEP"),
             repository.getLabel(PARAMETERS + "PEEP"));

    std::list<NameValue> list;
    QVERIFY(repository.getAttributes(PARAMETERS + "BACKUP_FREQ", &list));
    for (const NameValue &entry : list)
        QVERIFY2(entry.name != QLatin1String("tr"), "the tr attribute is never listed");
    // One label, flagged as translated: the redirect replaces the text and adds no second LABEL
    // entry.
    QCOMPARE(labelsOf(list), QStringList({"Fréq [tr]"}));
    QCOMPARE(io.lines.size(), 0);

    // The fixture's PEEP has its own default text, so a translation under the wrong key shows.
    FixtureRepository fixture;
    const QString redirect = QStringLiteral("/MainApplication/Section/Redirect");
    QCOMPARE(fixture.getLabel(redirect), QStringLiteral("Fixture-PEEP"));
    QVERIFY(fixture.setActiveLanguage("FR-FR"));
    ErrorRecorder recorder(fixture);
    // "PEEP" can only come from the language file here, because the default text is
    // "Fixture-PEEP"; the lookup therefore used the key of the referenced element.
    QCOMPARE(fixture.getLabel(redirect), QStringLiteral("PEEP"));
    QVERIFY(recorder.reports.isEmpty());

    // Only the tr child of the referenced element moves over; a gap is reported under its key.
    QCOMPARE(fixture.getLabel(QStringLiteral("/MainApplication/Section/RedirectGap")),
             QStringLiteral("aus dem Element"));
    // The recorder has been connected since before the first redirect, so a count of one also
    // shows that the translated label reported nothing.
    QCOMPARE(recorder.reports.size(), 1);
    // The report names Both, the referenced element, and not RedirectGap. The LABEL attribute
    // "explicit" of Both isn't taken over.
    QCOMPARE(recorder.reports.first().key, QStringLiteral("/MainApplication/Section/Both"));
}

void TestRepositoryUtilities::pathRedirect()
{
    TestIoManager io;
    RepositoryUtilities repository;
    QCOMPARE(repository.getLabel(PARAMETERS + "B_MODE"), QStringLiteral("Modus"));
    QVERIFY(repository.setActiveLanguage("FR-FR"));
    QCOMPARE(repository.getLabel(PARAMETERS + "B_MODE"),
             repository.getLabel(QStringLiteral("/MainApplication/MenuSection/Modus/Titel")));
    // Equality alone would also hold if both labels had stayed at their default, so the French
    // text is pinned too.
    QCOMPARE(repository.getLabel(PARAMETERS + "B_MODE"), QStringLiteral("Mode"));
    QCOMPARE(io.lines.size(), 0);
}

void TestRepositoryUtilities::unresolvableRedirectFails()
{
    TestIoManager io;
    FixtureRepository repository;
    std::list<NameValue> list;
    // The element itself exists; the call fails because its reference leads nowhere, and the
    // message gives the full key that was tried.
    QVERIFY(!repository.getAttributes(QStringLiteral("/MainApplication/Section/BadRef"), &list));
    QCOMPARE(io.countLines(QStringLiteral("\"refkey not found: /MainApplication/"
                                          "EinstellParameterSection/EINSTELL_PARAMETER/NOPE\""),
                           3),
             1);
    // Only labels are checked, so attributes collected before the failure may remain in the list.
    QCOMPARE(labelsOf(list), QStringList());
}

void TestRepositoryUtilities::emptyRedirectIsIgnored()
{
    TestIoManager io;
    FixtureRepository repository;
    std::list<NameValue> list;
    QVERIFY(repository.getAttributes(QStringLiteral("/MainApplication/Section/EmptyRef"), &list));
    // The UNIT attribute and the label; the empty reference itself isn't listed.
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list.front().name, QStringLiteral("UNIT"));
    // The flag marks a text taken from the tr element. It is set even though no language is
    // active.
    QCOMPARE(labelsOf(list), QStringList({"eigener Text [tr]"}));
    QCOMPARE(io.lines.size(), 0);
}

void TestRepositoryUtilities::bothLabelEntriesInOrder()
{
    TestIoManager io;
    FixtureRepository repository;
    const QString key = QStringLiteral("/MainApplication/Section/Both");
    std::list<NameValue> list;
    QVERIFY(repository.getAttributes(key, &list));
    // The LABEL attribute comes first and unflagged, the text of the tr element second.
    // getAttribute and getLabel both return the first match, so the explicit text wins.
    QCOMPARE(labelsOf(list), QStringList({"explicit", "aus dem Element [tr]"}));
    QString value;
    QVERIFY(repository.getAttribute(key, QStringLiteral("LABEL"), &value));
    QCOMPARE(value, QStringLiteral("explicit"));
    QCOMPARE(repository.getLabel(key), QStringLiteral("explicit"));
}

void TestRepositoryUtilities::missingTranslationKeepsDefault_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("definitionText");

    // An entry with an empty text and an entry that doesn't exist are treated alike: the
    // definition text is kept and one report is sent.
    QTest::newRow("empty entry, EN-GB")
        << QByteArray("EN-GB") << HYG_FILTER_CHANGE << "Hygienefilter wechseln";
    QTest::newRow("empty entry, JA-JA")
        << QByteArray("JA-JA") << HYG_FILTER_CHANGE << "Hygienefilter wechseln";
    QTest::newRow("no entry, FR-FR")
        << QByteArray("FR-FR") << PARAMETERS + "PRESSURE_RAMP/ValueTable/flat"
        << "flach";
    QTest::newRow("no entry, RU-RU") << QByteArray("RU-RU") << PARAMETERS + "NIV/ValueTable/on"
                                     << "ein";
}

void TestRepositoryUtilities::missingTranslationKeepsDefault()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, key);
    QFETCH(QString, definitionText);

    TestIoManager io;
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage(language.constData()));
    // Connecting a receiver diverts the report from the log, which is why the log must stay empty
    // at the end.
    ErrorRecorder recorder(repository);

    QCOMPARE(repository.getLabel(key), definitionText);
    QCOMPARE(recorder.reports.size(), 1);
    const TransErData &report = recorder.reports.first();
    QCOMPARE(report.language, QString::fromLatin1(language));
    QCOMPARE(report.key, key);
    QCOMPARE(report.error, QStringLiteral("not found"));
    QCOMPARE(report.detail, QStringLiteral("-"));
    // True here means that the report carried a pixmap object without an image, not a null
    // pointer.
    QVERIFY(recorder.pixmapWasNull.first());
    // Reported to the receiver only.
    QCOMPARE(io.lines.size(), 0);
}

void TestRepositoryUtilities::missingTranslationWithoutReceiverIsLogged()
{
    TestIoManager io;
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage("EN-GB"));
    // No recorder is connected, so the same gap that is otherwise signalled ends up as one level 3
    // line; the returned text is no different.
    QCOMPARE(repository.getLabel(HYG_FILTER_CHANGE), QStringLiteral("Hygienefilter wechseln"));
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines.first().level, 3);
    QCOMPARE(io.lines.first().text,
             "\"translation for key '" + HYG_FILTER_CHANGE + "' not found, using default value\"");
}

void TestRepositoryUtilities::noActiveLanguageKeepsDefinitionTexts()
{
    TestIoManager io;
    RepositoryUtilities repository;
    // Connected only to show that nothing is reported: without a language there is no translation
    // to miss.
    ErrorRecorder recorder(repository);
    QCOMPARE(repository.getLabel(HYG_FILTER_CHANGE), QStringLiteral("Hygienefilter wechseln"));
    QCOMPARE(repository.getLabel(QStringLiteral("/MainApplication/MenuSection/Sprache/Back")),
             QStringLiteral("back"));
    QVERIFY(recorder.reports.isEmpty());
    QCOMPARE(io.lines.size(), 0);
}

void TestRepositoryUtilities::unknownLanguageKeepsPreviousLanguage()
{
    TestIoManager io;
    RepositoryUtilities repository;
    const QString title = QStringLiteral("/MainApplication/MenuSection/Sprache/Titel");
    QVERIFY(repository.setActiveLanguage("EN-GB"));
    QCOMPARE(repository.getLabel(title), QStringLiteral("Language"));

    // The failure is logged twice: at level 4 for the file that can't be opened, and at level 3
    // for the language that wasn't loaded.
    QVERIFY(!repository.setActiveLanguage("XX-XX"));
    const QString path = QStringLiteral(":/Resources/lang/XX-XX.xml");
    QCOMPARE(io.countLines("\"Failed to open xml file '" + path + "'\"", 4), 1);
    QCOMPARE(io.countLines("\"failed to load language file '" + path + "'!\"", 3), 1);
    QVERIFY(io.hasFailure());

    QCOMPARE(repository.getLabel(title), QStringLiteral("Language"));
    ErrorRecorder recorder(repository);
    // The label is ignored; the call is made for its report, whose language shows that the code of
    // the previous language was kept along with its texts.
    repository.getLabel(HYG_FILTER_CHANGE);
    QCOMPARE(recorder.reports.size(), 1);
    QCOMPARE(recorder.reports.first().language, QStringLiteral("EN-GB"));
}

void TestRepositoryUtilities::switchingLanguages()
{
    TestIoManager io;
    RepositoryUtilities repository;
    const QString title = QStringLiteral("/MainApplication/MenuSection/Sprache/Titel");
    QVERIFY(repository.setActiveLanguage("RU-RU"));
    QCOMPARE(repository.getLabel(title), QStringLiteral("Язык"));
    QVERIFY(repository.setActiveLanguage("DE-DE"));
    QCOMPARE(repository.getLabel(title), QStringLiteral("Sprache"));
    // "Sprache" is also the definition text of the title, so it wouldn't prove the switch. The
    // definition text here is "back", so "zurück" must come from the DE-DE file.
    QCOMPARE(repository.getLabel(QStringLiteral("/MainApplication/MenuSection/Sprache/Back")),
             QStringLiteral("zurück"));
    QCOMPARE(io.lines.size(), 0);
}

void TestRepositoryUtilities::missingFileTakesFatalPath()
{
    TestIoManager io;
    // The base class has already loaded its own definition without a message, so the single
    // failure counted below belongs to this path.
    FixtureRepository repository(QStringLiteral(":/fixtures/absent.xml"));
    QVERIFY(!repository.loaded);
    QCOMPARE(
        io.countLines(QStringLiteral("\"Failed to open xml file ':/fixtures/absent.xml'\""), 4), 1);
    QVERIFY(io.hasFailure());
    QCOMPARE(io.errorLog.size(), 1);
}

void TestRepositoryUtilities::brokenFileTakesFatalPath()
{
    TestIoManager io;
    FixtureRepository repository(QStringLiteral(":/fixtures/repository-broken.xml"));
    QVERIFY(!repository.loaded);
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines.first().level, 4);
    const QString text = io.lines.first().text;
    // The line number is pinned, but the column is left open, so the text is matched by its
    // beginning and its end.
    QVERIFY2(
        text.startsWith(QStringLiteral("\"Error reading xml file "
                                       "':/fixtures/repository-broken.xml' at line 3, column ")),
        qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral(".\"")));
    QVERIFY(io.hasFailure());
}

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be found.
CORVANA_TEST_MAIN(TestRepositoryUtilities)
#include "tst_repositoryutilities.moc"
