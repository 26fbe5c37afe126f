// Every language file of the resources against the definition: every translatable key of the
// definition (an element with a child tr) has a non-empty text in every file, apart from the
// deliberate gaps, and nothing else is there. The key set is derived from the definition.
#include "datapool/repositoryutilities.h"
#include "support/testiomanager.h"
#include "support/testlanguages.h"
#include "support/testmain.h"

#include <QDomDocument>
#include <QFile>
#include <QSet>

namespace {

// One row of the expected menu. Both members point at string literals, so rows need no cleanup.
struct Language
{
    // Pure ASCII, read with fromLatin1. The same code names the file under lang/, fills the name
    // attribute inside it and selects the language in the repository.
    const char *code;
    // UTF-8 bytes, so it has to go through fromUtf8; fromLatin1 would garble the Greek, Cyrillic
    // and Thai rows.
    const char *nativeName;
};

// The language menu; its order is the stored language index.
const Language MENU_LANGUAGES[] = {
    {"PT-BR", "Bras. Português"},
    {"CS-CS", "Česky"},
    {"ZH-ZH", "Chinese"},
    {"DA-DK", "Dansk"},
    {"DE-DE", "Deutsch"},
    {"EL-GR", "Ελληνικά"},
    {"EN-GB", "English"},
    {"ES-ES", "Español"},
    {"FR-FR", "Français"},
    {"IT-IT", "Italiano"},
    {"JA-JA", "Japanese"},
    {"HU-HU", "Magyar"},
    {"NL-NL", "Nederlands"},
    {"PL-PL", "Polski"},
    {"PT-PT", "Português"},
    {"RO-RO", "Română"},
    {"RU-RU", "Русский"},
    {"SV-SV", "Svenska"},
    {"TH-TH", "ไทย"},
    {"TR-TR", "Türkçe"},
};

// The one key without a translation anywhere: the German file has no entry for it, every other
// file has an entry with empty text. The repository must report it in both cases.
const QString HYG_FILTER_CHANGE = QStringLiteral("/MainApplication/Strings/HygFilterChange");

// Texts that name different things, which a language must not give one word: the inhalation
// mode and the inspiration that the trigger reacts to.
const QPair<QString, QString> DIFFERENT_THINGS[] = {
    {QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/B_MODE/"
                    "ValueTable/INHALATION"),
     QStringLiteral("/MainApplication/MenuSection/Trigger/insp")},
    {QStringLiteral("/MainApplication/MenuSection/Inhalation/Titel"),
     QStringLiteral("/MainApplication/MenuSection/BeatmungsParameterExt/insp")},
};

// Only the English and German files translate these.
const QStringList GAPS_OUTSIDE_EN_DE = {
    QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/NIV/"
                   "ValueTable/on"),
    QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/"
                   "PRESSURE_RAMP/ValueTable/flat"),
    QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/"
                   "PRESSURE_RAMP/ValueTable/medium"),
    QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/"
                   "PRESSURE_RAMP/ValueTable/steep"),
};

// Returns a null document if the file can't be opened. The error text is written only on failure,
// so callers pass an empty string and test it for emptiness afterwards. Callers that pass no
// pointer have to notice a failure through their later checks.
QDomDocument parse(const QString &path, QString *error = nullptr)
{
    QDomDocument document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open");
        return document;
    }
    QString message;
    int line = 0;
    if (!document.setContent(&file, &message, &line) && error)
        *error = QStringLiteral("line %1: %2").arg(line).arg(message);
    return document;
}

// Elements the repository can reach (the first of each name below its parent), by key.
void walk(const QDomElement &parent, const QString &path, QStringList *translatable,
          QList<QPair<QString, QString>> *references)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // A tr child holds the text of its parent and is not a key of its own.
        if (child.tagName() == QLatin1String("tr"))
            continue;
        // Later siblings of the same name would get the same key, so they are left out together
        // with everything below them. This also keeps the collected keys unique.
        if (parent.firstChildElement(child.tagName()) != child)
            continue;
        const QString key = path + QLatin1Char('/') + child.tagName();
        // The child element tr marks an own text, while the attribute tr read below points at
        // another element's text. An element with both lands in both lists.
        if (!child.firstChildElement(QStringLiteral("tr")).isNull())
            translatable->append(key);
        const QString tr = child.attribute(QStringLiteral("tr"));
        if (!tr.isEmpty())
            references->append({key, tr});
        // Recursion happens also below translatable elements, so keys nested under a text are not
        // lost.
        walk(child, key, translatable, references);
    }
}

// Starts from all translatable keys and takes away what the file of this language may leave out.
// The empty hygiene-filter entry still counts as expected outside German, because the entry itself
// exists there.
QSet<QString> expectedKeys(const QStringList &translatable, const QString &code)
{
    QSet<QString> keys(translatable.begin(), translatable.end());
    if (code != QLatin1String("EN-GB") && code != QLatin1String("DE-DE")) {
        for (const QString &gap : GAPS_OUTSIDE_EN_DE)
            keys.remove(gap);
    }
    if (code == QLatin1String("DE-DE"))
        keys.remove(HYG_FILTER_CHANGE);
    return keys;
}

// Digits, spaces and punctuation belong to the common script and so match none of the tested
// scripts. Han also accepts both kana: U+3042 is Hiragana and passes, which Japanese texts written
// without any kanji need.
bool inScript(uint ucs4, QChar::Script script)
{
    const QChar::Script actual = QChar::script(ucs4);
    if (script == QChar::Script_Han)
        return actual == QChar::Script_Han || actual == QChar::Script_Hiragana
            || actual == QChar::Script_Katakana;
    return actual == script;
}

} // namespace

// Qt Test runs initTestCase first, and the other tests rely on the two lists it fills. Functions
// ending in _data supply the rows for the test of the same name, here one row per language. Tests
// that use the repository also check that nothing was logged.
class TestLanguageFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void languageMenu();
    void file_data();
    void file();
    void translatedThroughTheRepository_data();
    void translatedThroughTheRepository();
    void differentThingsHaveDifferentWords_data();
    void differentThingsHaveDifferentWords();
    void referencesResolve();
    void referenceCount();
    void entryCount_data();
    void entryCount();
    void writtenInTheirScript_data();
    void writtenInTheirScript();

private:
    // Unique keys in document order, filled once and only read afterwards.
    QStringList translatable;
    // Pairs of the referring element's key and the raw value of its tr attribute, still
    // unresolved.
    QList<QPair<QString, QString>> references;
};

// A failure here makes Qt Test skip the other tests, which would otherwise run against empty
// lists.
void TestLanguageFiles::initTestCase()
{
    QString error;
    const QDomDocument definition
        = parse(QStringLiteral(":/Resources/mainapplication.xml"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // walk adds only the names of children, so the root's part of the path is given here.
    walk(definition.documentElement(), QStringLiteral("/MainApplication"), &translatable,
         &references);
    // Removing an unknown key from a set does nothing, so an exception that no longer matches the
    // definition has to be caught here.
    QVERIFY(translatable.contains(HYG_FILTER_CHANGE));
    for (const QString &gap : GAPS_OUTSIDE_EN_DE)
        QVERIFY2(translatable.contains(gap), qPrintable(gap));
}

void TestLanguageFiles::languageMenu()
{
    // Declared before the repository and therefore destroyed after it, so it can record lines for
    // the repository's whole lifetime.
    TestIoManager io;
    RepositoryUtilities repository;
    const QString menu = QStringLiteral("/MainApplication/MenuSection/Sprache");

    QStringList codes;
    for (const Language &language : MENU_LANGUAGES)
        codes << QString::fromLatin1(language.code);
    // Every language file is offered, and only those.
    QCOMPARE(codes, TestLanguages::codes());
    // The comparison is exact, order included: two leading items, the 20 languages, then Back. A
    // language's index is its item position minus 2, so EN-GB at position 8 has index 6. Inserting
    // a language in the middle would shift the indexes after it.
    QStringList expected {QStringLiteral("Global"), QStringLiteral("Titel")};
    expected << codes << QStringLiteral("Back");
    QStringList items;
    QVERIFY(repository.getKeyList(menu, &items));
    QCOMPARE(items, expected);

    QString value;
    QVERIFY(repository.getAttribute(menu + "/Global", "ID", &value));
    QCOMPARE(value, QStringLiteral("5"));
    QVERIFY(repository.getAttribute(menu + "/Global", "MIN_WIDTH", &value));
    QCOMPARE(value, QStringLiteral("300"));
    QVERIFY(repository.getAttribute(menu + "/Titel", "TITLE", &value));
    QCOMPARE(value, QStringLiteral("1"));
    QCOMPARE(repository.getLabel(menu + "/Titel"), QStringLiteral("Sprache"));
    QVERIFY(repository.getAttribute(menu + "/Back", "SUBMENUID", &value));
    QCOMPARE(value, QStringLiteral("-2"));
    QCOMPARE(repository.getLabel(menu + "/Back"), QStringLiteral("back"));

    for (const Language &language : MENU_LANGUAGES) {
        const QString key = menu + QLatin1Char('/') + QString::fromLatin1(language.code);
        std::list<NameValue> list;
        QVERIFY(repository.getAttributes(key, &list));
        // Collected into a map so that the order of the attributes doesn't matter, while a missing
        // or additional one still fails the comparison.
        QMap<QString, QString> attributes;
        for (const NameValue &entry : list) {
            QVERIFY(!entry.translated);
            attributes.insert(entry.name, entry.value);
        }
        const QMap<QString, QString> wanted {{"ACTION_GROUP", "1"},
                                             {"SUBMENUID", "-2"},
                                             {"LABEL", QString::fromUtf8(language.nativeName)}};
        QCOMPARE(attributes, wanted);
    }
    QCOMPARE(io.lines.size(), 0);
}

// The code doubles as row name, so a failure shows its language. Two other tests reuse these rows.
void TestLanguageFiles::file_data()
{
    QTest::addColumn<QString>("code");
    for (const QString &code : TestLanguages::codes())
        QTest::newRow(qPrintable(code)) << code;
}

void TestLanguageFiles::file()
{
    QFETCH(QString, code);
    const QString path = QStringLiteral(":/Resources/lang/") + code + QStringLiteral(".xml");

    // The first line is checked as raw bytes, so a byte order mark or a differently written
    // declaration fails even though the XML parser might accept it.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(raw.readLine().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    QString error;
    const QDomDocument document = parse(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("languages"));
    // childNodes counts comments too, so nothing but the single language element may stand below
    // the root.
    QCOMPARE(root.childNodes().count(), 1);
    const QDomElement language = root.firstChildElement();
    QCOMPARE(language.tagName(), QStringLiteral("language"));
    QCOMPARE(language.attribute(QStringLiteral("name")), code);

    QSet<QString> names;
    // Walks over nodes instead of elements, so that a comment or loose text between the entries is
    // found: toElement turns it into a null element and the check fails.
    for (QDomNode node = language.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement entry = node.toElement();
        QVERIFY2(!entry.isNull() && entry.tagName() == QLatin1String("tr"), "only tr entries");
        // With exactly one attribute allowed, an entry that has some other attribute in place of
        // name yields an empty name and shows up below as extra.
        QCOMPARE(entry.attributes().count(), 1);
        const QString name = entry.attribute(QStringLiteral("name"));
        QVERIFY2(!names.contains(name), qPrintable("twice: " + name));
        names.insert(name);
        // text() would join the text of nested elements, so markup inside an entry must be ruled
        // out separately.
        QVERIFY2(entry.firstChildElement().isNull(), qPrintable(name));
        // Here even a single space is too much, while for the other entries white space alone
        // counts as empty.
        if (name == HYG_FILTER_CHANGE)
            QVERIFY2(entry.text().isEmpty(), "the hygiene-filter entry stays empty");
        else
            QVERIFY2(!entry.text().trimmed().isEmpty(), qPrintable("empty: " + name));
    }

    const QSet<QString> expected = expectedKeys(translatable, code);
    // Both differences are needed: equal counts could hide one missing and one surplus key.
    // Sorting gives a stable message, since a QSet has no fixed order.
    QStringList missing = (expected - names).values();
    QStringList extra = (names - expected).values();
    missing.sort();
    extra.sort();
    QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(QLatin1Char(' '))));
    QVERIFY2(extra.isEmpty(), qPrintable("not in the definition: " + extra.join(QLatin1Char(' '))));
}

void TestLanguageFiles::translatedThroughTheRepository_data()
{
    file_data();
}

// Checks the same files as the repository sees them: every key must give some text, and exactly
// the untranslated ones must be reported.
void TestLanguageFiles::translatedThroughTheRepository()
{
    QFETCH(QString, code);
    TestIoManager io;
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage(code.toLatin1().constData()));
    QStringList reported;
    // Connected after the language is set, so only reports caused by the lookups below are
    // collected.
    connect(&repository, &RepositoryUtilities::translationError,
            [&reported](TransErData data) { reported << data.key; });

    // Applies to the gaps as well: a key without translation must still yield a non-empty label.
    for (const QString &key : translatable)
        QVERIFY2(!repository.getLabel(key).isEmpty(), qPrintable(key));

    // English leaves only the hygiene-filter key. German already has it from the subtraction, so
    // inserting it again changes nothing and one key remains. Every other language has the four
    // gaps plus this key, five in all.
    QSet<QString> untranslated(translatable.begin(), translatable.end());
    untranslated -= expectedKeys(translatable, code);
    untranslated.insert(HYG_FILTER_CHANGE);
    QCOMPARE(QSet<QString>(reported.begin(), reported.end()), untranslated);
    // The set comparison hides repeats; equal sizes on top of it prove that each key was reported
    // exactly once.
    QCOMPARE(reported.size(), untranslated.size());
    QCOMPARE(io.lines.size(), 0);
}

void TestLanguageFiles::differentThingsHaveDifferentWords_data()
{
    file_data();
}

void TestLanguageFiles::differentThingsHaveDifferentWords()
{
    QFETCH(QString, code);
    TestIoManager io;
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage(code.toLatin1().constData()));
    for (const auto &pair : DIFFERENT_THINGS) {
        const QString first = repository.getLabel(pair.first);
        const QString second = repository.getLabel(pair.second);
        // Case is ignored, so a mere capital doesn't count as a different word. The three-argument
        // arg fills all places in one pass, which leaves a percent sign inside a label untouched.
        QVERIFY2(
            first.compare(second, Qt::CaseInsensitive) != 0,
            qPrintable(QStringLiteral("\"%1\" for %2 and %3").arg(first, pair.first, pair.second)));
    }
    QCOMPARE(io.lines.size(), 0);
}

void TestLanguageFiles::referencesResolve()
{
    TestIoManager io;
    RepositoryUtilities repository;
    // Without any reference the loop below would pass without testing anything.
    QVERIFY(!references.isEmpty());
    const QString parameters
        = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");
    for (const auto &reference : references) {
        const QString &value = reference.second;
        // Two forms of reference: IEP:NIV drops its four-character prefix and becomes a key below
        // EINSTELL_PARAMETER, while MenuSection/Trigger/insp is a path below the root.
        const QString target = value.startsWith(QLatin1String("IEP:"))
            ? parameters + value.mid(4)
            : QStringLiteral("/MainApplication/") + value;
        // The target must have a text of its own, so a reference to an element that merely refers
        // onward fails.
        QVERIFY2(translatable.contains(target), qPrintable(reference.first + " -> " + target));
        std::list<NameValue> list;
        QVERIFY2(repository.getAttributes(reference.first, &list), qPrintable(reference.first));
        QCOMPARE(repository.getLabel(reference.first), repository.getLabel(target));
    }
    QCOMPARE(io.lines.size(), 0);
}

// Labels by reference: to another element's text, most of them to a setting's label.
void TestLanguageFiles::referenceCount()
{
    // Counts on the document itself and not on the collected list, so it includes repeated
    // siblings and empty tr attributes, which walk passes over.
    const QDomDocument definition = parse(QStringLiteral(":/Resources/mainapplication.xml"));
    int all = 0;
    int settings = 0;
    // A stack in place of recursion; the visiting order doesn't matter for counting.
    QList<QDomElement> pending {definition.documentElement()};
    while (!pending.isEmpty()) {
        const QDomElement element = pending.takeLast();
        if (element.hasAttribute(QStringLiteral("tr"))) {
            ++all;
            // The bool adds 1 for a reference to a setting and 0 otherwise.
            settings += element.attribute(QStringLiteral("tr")).startsWith(QLatin1String("IEP:"));
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            pending.append(child);
    }
    QCOMPARE(all, 34);
    QCOMPARE(settings, 30);
}

void TestLanguageFiles::entryCount_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("entries");
    // English has the complete set of 252, German 252 - 1 = 251, the rest 252 - 4 = 248.
    for (const QString &code : TestLanguages::codes()) {
        // German lacks the hygiene-filter entry, the others lack the four gaps.
        const int entries = code == QLatin1String("EN-GB") ? 252
            : code == QLatin1String("DE-DE")               ? 251
                                                           : 248;
        QTest::newRow(qPrintable(code)) << code << entries;
    }
}

// The full counts hold once every section of the definition is filled.
void TestLanguageFiles::entryCount()
{
    QFETCH(QString, code);
    QFETCH(int, entries);
    const QDomDocument definition = parse(QStringLiteral(":/Resources/mainapplication.xml"));
    // True both for an absent section and for one without child elements, because the lookup on a
    // null element gives null again.
    if (definition.documentElement()
            .firstChildElement(QStringLiteral("DisplayUnitSection"))
            .firstChildElement()
            .isNull())
        QSKIP("the display units of the definition are not filled yet");
    const QDomDocument document = parse(QStringLiteral(":/Resources/lang/") + code + ".xml");
    // The first comparison counts the entries in the file, the second the keys derived from the
    // definition, so a failure shows which side has changed.
    QCOMPARE(document.documentElement().firstChildElement().elementsByTagName("tr").count(),
             entries);
    QCOMPARE(expectedKeys(translatable, code).size(), entries);
}

// The script is passed as int and cast back in the test. Chinese and Japanese share the Han value,
// which inScript widens to kana.
void TestLanguageFiles::writtenInTheirScript_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("script");
    QTest::newRow("EL-GR") << "EL-GR" << int(QChar::Script_Greek);
    QTest::newRow("RU-RU") << "RU-RU" << int(QChar::Script_Cyrillic);
    QTest::newRow("ZH-ZH") << "ZH-ZH" << int(QChar::Script_Han);
    QTest::newRow("JA-JA") << "JA-JA" << int(QChar::Script_Han);
    QTest::newRow("TH-TH") << "TH-TH" << int(QChar::Script_Thai);
}

void TestLanguageFiles::writtenInTheirScript()
{
    QFETCH(QString, code);
    QFETCH(int, script);
    // Technical abbreviations stay Latin; most texts must be in the language's own script.
    const QDomDocument document = parse(QStringLiteral(":/Resources/lang/") + code + ".xml");
    int texts = 0;
    int native = 0;
    for (QDomElement entry = document.documentElement().firstChildElement().firstChildElement();
         !entry.isNull(); entry = entry.nextSiblingElement()) {
        const QString text = entry.text();
        if (text.isEmpty())
            continue;
        ++texts;
        // Converted to full code points, because a character beyond the 16-bit range would
        // otherwise be seen as two surrogates without a usable script.
        const QList<uint> characters = text.toUcs4();
        for (const uint c : characters) {
            // One matching character is enough, and the break keeps a text from being counted
            // twice.
            if (inScript(c, QChar::Script(script))) {
                ++native;
                break;
            }
        }
    }
    // With no texts at all the next check would compare 0 with 0 and pass.
    QVERIFY(texts > 0);
    // At least half, without rounding: of 247 texts 124 suffice (248 >= 247), while 123 give 246
    // and fail.
    QVERIFY2(native * 2 >= texts, qPrintable(QStringLiteral("%1 of %2").arg(native).arg(texts)));
}

CORVANA_TEST_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
