// The alarm section of the definition against its reference table, row by row, and
// every alarm class name reading its priority, log name and limit parameter through the
// alarm base class.
#include "alarms/alarmlist.h"
#include "app/globals.h"
#include "datapool/repositoryutilities.h"
#include "display/fontcollection.h"
#include "support/testalarm.h"
#include "support/testiomanager.h"
#include "support/testlanguages.h"
#include "support/testmain.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>

namespace {

// What one child element of the alarm section must contain. A row has either a label, with german
// and english null, or both texts and a null label; element() and text_data() rely on this.
struct AlarmRow
{
    const char *element;
    // False for the three elements that are in the definition without an alarm class. They are
    // still checked as XML, text and width, but alarmReadsItsDefinition leaves them out.
    bool hasClass;
    // The word as written in the definition; PRIORITY_VALUES turns it into the number an alarm
    // reports.
    const char *priority;
    const char *logName;
    // The -1 is also what getLimitEP() must return when the attribute is absent, so the same value
    // serves both checks.
    int limitEP; // -1: no attribute
    const char *label; // the untranslated LABEL attribute, else null
    const char *german; // the tr text of the definition, else null
    const char *english; // the EN-GB text, else null
};

// Transcribed cell by cell; the escapes of the table are written as the characters they stand for.
const AlarmRow ALARM_ROWS[] = {
    {"Alarm_Abweichung_Flow", true, "low", "flowUnrealisable", -1, nullptr, "Vt nicht realisierbar",
     "Vt not achievable"},
    {"Alarm_Volume_inconstant", true, "low", "volumeInconstant", -1, nullptr,
     "Vt nicht realisierbar", "Vt not achievable"},
    {"Alarm_Beatmung_Apnoe", true, "high", "apnoe", 19, nullptr, "Apnoe", "Apnea"},
    {"Alarm_Beatmung_Druckgrenze_Hoch", true, "high", "pressureHigh", 51, nullptr,
     "Atemwegsdruck ↑", "Airway pressure ↑"},
    {"Alarm_Beatmung_Druckgrenze_Tief", true, "high", "pressureLow", -1, nullptr, "Atemwegsdruck ↓",
     "Airway pressure ↓"},
    {"Alarm_Beatmung_Peep_Hoch", true, "high", "peepHigh", -1, nullptr, "PEEP ↑", "PEEP ↑"},
    {"Alarm_CO2_Ausfall", true, "low", "CO2failure", -1, nullptr, "CO₂-Modul defekt",
     "CO₂ module defective"},
    {"Alarm_CO2_CO2i", true, "medium", "CO2i", 22, nullptr, "CO₂ i ↑", "CO₂ i ↑"},
    {"Alarm_CO2_etCO2_Hoch", true, "medium", "etCO2high", 20, nullptr, "etCO₂ ↑", "etCO2 ↑"},
    {"Alarm_CO2_etCO2_Tief", true, "medium", "etCO2low", 21, nullptr, "etCO₂ ↓", "etCO2 ↓"},
    {"Alarm_CO2_Leckage", true, "medium", "CO2leakage", -1, nullptr, "CO₂ Filter prüfen",
     "Check CO₂ filter"},
    {"Alarm_CO2_Okklusion", true, "medium", "CO2Occlusion", -1, nullptr, "CO₂ Okklusion",
     "CO₂ Occlusion"},
    {"Alarm_CO2_Temperatur", true, "low", "CO2temp", -1, nullptr,
     "CO₂ Temperaturbereich unterschritten", "below CO₂ temperature range"},
    {"Alarm_Energie_Akkubetrieb", true, "low", "switchToBattery", -1, nullptr, "Akkubetrieb",
     "Battery operation"},
    {"Alarm_Energie_Ausfall", true, "high", "energyFailure", -1, "!!! energy failure !!!", nullptr,
     nullptr},
    {"Alarm_Energie_Akkuladung_Tief", true, "high+", "BatteryLow", -1, nullptr, "Akku fast leer",
     "Battery almost empty"},
    {"Alarm_Energie_kein_Akku", true, "medium", "noBattery", -1, nullptr, "kein Akku",
     "No battery"},
    {"Alarm_Energie_keine_Akkuladung", false, "low", "noBatteryCharging", -1, nullptr,
     "keine Akkuladung möglich", "Battery charging not possible"},
    {"Alarm_Flow_AF_Hoch", true, "medium", "flowFreqHigh", 18, nullptr, "f ↑", "f ↑"},
    {"Alarm_Flow_Alarm", true, "medium", "syTavenAlarm", -1, nullptr, "SyTaven prüfen",
     "Check SyTaven"},
    {"Alarm_Flow_Ausfall", true, "medium", "syTavenFailure", -1, nullptr, "Flow-Modul defekt",
     "Flow module defective"},
    {"Alarm_Flow_MVe_Hoch", true, "high", "MVeHigh", 16, nullptr, "MVe ↑", "MVe ↑"},
    {"Alarm_Flow_MVe_Tief", true, "high", "MVeLow", 17, nullptr, "MVe ↓", "MVe ↓"},
    {"Alarm_Flow_TVe_Hoch", false, "high", "TVeHigh", 14, nullptr, "Vte ↑", "Vte ↑"},
    {"Alarm_Flow_TVe_Tief", false, "high", "TVeLow", 15, nullptr, "Vte ↓", "Vte ↓"},
    {"Alarm_Geraet_Ausfall", true, "high++", "deviceFailure", -1, "!!! device error !!!", nullptr,
     nullptr},
    {"Alarm_Geraet_Stoerung", true, "high++", "deviceError", -1, nullptr, "Gerätestörung",
     "Device malfunction"},
    {"Alarm_Geraet_Logging", true, "medium", "deviceLog", -1, "Logging error", nullptr, nullptr},
    {"Alarm_Mechanik_Eingangsdruck_Tief", true, "high+", "devicePressureLow", -1, nullptr,
     "Versorgungsdruck < 2,7 bar", "Supply pressure < 2.7 bar"},
    {"Alarm_Mechanik_Eingangsdruck_Hoch", true, "high+", "devicePressureHigh", -1, nullptr,
     "Versorgungsdruck> 6 bar", "Supply pressure > 6 bar"},
    {"Alarm_Mechanik_Leckage", true, "high", "patientLeakage", -1, nullptr,
     "Patientenseitige Leckage", "Leakage on patient side"},
    {"Alarm_Mechanik_O2_Hoch", true, "medium", "O2unrealisable", 9, nullptr,
     "FiO₂ nicht realisierbar", "FiO₂ not achievable"},
    {"Alarm_Mechanik_O2_Tief", true, "high", "O2low", -1, nullptr, "O₂-Konzentration ↓",
     "O₂ Concentration ↓"},
    {"Alarm_Mechanik_Temperatur_Hoch", true, "low", "temperatureHigh", -1, nullptr,
     "Gerätetemperatur ↑", "Device temperature ↑"},
    {"Alarm_Mechanik_Temperatur_Kritisch", true, "high", "temperatureCritical", -1, nullptr,
     "Gerätetemperatur kritisch", "Device temperature critical"},
    {"Alarm_Mechanik_Temperatur_Tief", true, "high", "temperatureLow", -1, nullptr,
     "Gerätetemperatur ↓", "Device temperature ↓"},
};

// The priority words of the definition and the values they stand for.
const QMap<QString, int> PRIORITY_VALUES = {
    {QStringLiteral("low"), 1},   {QStringLiteral("medium"), 2}, {QStringLiteral("high"), 3},
    {QStringLiteral("high+"), 4}, {QStringLiteral("high++"), 5},
};

// Ends in a slash so that an element name can be appended directly. The result is both the key for
// getLabel() and the path an alarm must report.
const QString SECTION = QStringLiteral("/MainApplication/AlarmSection/");

// The alarm line's text: 455 pixels wide, drawn in font 13.
constexpr int ALARM_LINE_WIDTH = 455;
constexpr int ALARM_LINE_FONT = 13;

// The pointer leads into the static table and stays valid for the whole run. Data rows pass only
// the element name, and the tests find the rest through this.
const AlarmRow *findRow(const QString &element)
{
    for (const AlarmRow &row : ALARM_ROWS) {
        if (element == QLatin1String(row.element))
            return &row;
    }
    // Callers check for null before they use the row.
    return nullptr;
}

// Reads the compiled-in XML directly and not through RepositoryUtilities, so the structure tests
// hold even if the repository misreads the definition. The document is parsed anew on each call.
QDomElement alarmSection()
{
    QDomDocument document;
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    // Opening comes first and parsing only if that worked. Either failure gives a null element,
    // whose children are null too, so callers fail on their isNull() checks and do not crash.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QDomElement();
    // The element keeps its own subtree alive by reference counting, so it may outlive the local
    // document.
    return document.documentElement().firstChildElement(QStringLiteral("AlarmSection"));
}

// The repository for one test, published as the global one while it lives.
class GlobalRepository
{
public:
    // The member is complete before this body runs, so the global never points at a half-built
    // repository. The destructor likewise clears the pointer before the member is destroyed.
    GlobalRepository() { global::repository = &repository; }
    ~GlobalRepository() { global::repository = nullptr; }
    RepositoryUtilities repository;
};

} // namespace

// The tests climb from the raw XML through the repository to the alarm base class, each against
// the same table. The lowest one that fails shows where a mismatch starts.
class TestAlarmDefinition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sectionHoldsTheElementsInOrder();
    void element_data();
    void element();
    void text_data();
    void text();
    void alarmReadsItsDefinition_data();
    void alarmReadsItsDefinition();
    void textsFitTheAlarmLine_data();
    void textsFitTheAlarmLine();
};

void TestAlarmDefinition::initTestCase()
{
    // Qt Test runs this slot once before the others and skips them all if it fails. That is wanted
    // here, as widths measured in a substitute font would mean nothing.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestAlarmDefinition::sectionHoldsTheElementsInOrder()
{
    const QDomElement section = alarmSection();
    QVERIFY(!section.isNull());
    QStringList names;
    // Stepping by element passes over comments and whitespace in the XML, so only real entries are
    // compared.
    for (QDomElement child = section.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        names << child.tagName();
    QStringList expected;
    for (const AlarmRow &row : ALARM_ROWS)
        expected << QString::fromLatin1(row.element);
    // The fixed number catches an alarm that was dropped from both the definition and the table,
    // which the comparison of the lists below would miss.
    QCOMPARE(names.size(), 36);
    QCOMPARE(names, expected);
    // The section itself may carry no attributes; all of them belong to its children.
    QCOMPARE(section.attributes().count(), 0);
}

void TestAlarmDefinition::element_data()
{
    QTest::addColumn<QString>("element");
    for (const AlarmRow &row : ALARM_ROWS)
        QTest::newRow(row.element) << QString::fromLatin1(row.element);
}

void TestAlarmDefinition::element()
{
    QFETCH(QString, element);
    const AlarmRow *row = findRow(element);
    QVERIFY(row);
    const QDomElement node = alarmSection().firstChildElement(element);
    QVERIFY(!node.isNull());

    // Collected into a map because the attributes of a DOM node have no fixed order. Comparing
    // whole maps also finds an attribute too many, not just a missing or wrong one.
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap map = node.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    QMap<QString, QString> expected {{"priority", row->priority}, {"logName", row->logName}};
    // An absent limit must mean no attribute at all; a limitEP of -1 written in the XML would fail
    // here.
    if (row->limitEP >= 0)
        expected.insert("limitEP", QString::number(row->limitEP));
    if (row->label)
        expected.insert("LABEL", QString::fromUtf8(row->label));
    QCOMPARE(attributes, expected);
    // Guards the lookup in alarmReadsItsDefinition, where value() would quietly give 0 for an
    // unknown word.
    QVERIFY(PRIORITY_VALUES.contains(row->priority));

    // Exactly one of LABEL and a tr child gives the text.
    QVERIFY((row->label == nullptr) != (row->german == nullptr));
    const QDomElement tr = node.firstChildElement(QStringLiteral("tr"));
    if (row->german) {
        QVERIFY(!tr.isNull());
        QCOMPARE(tr.text(), QString::fromUtf8(row->german));
        // Together with the check for a previous sibling at the end, this makes tr the only child
        // element.
        QVERIFY(tr.nextSiblingElement().isNull());
    } else {
        QVERIFY(node.firstChildElement().isNull());
    }
    QVERIFY(tr.isNull() || tr.previousSiblingElement().isNull());
}

void TestAlarmDefinition::text_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    for (const AlarmRow &row : ALARM_ROWS) {
        // A LABEL is not translated, so the same text is expected in both languages.
        const QString german = QString::fromUtf8(row.label ? row.label : row.german);
        const QString english = QString::fromUtf8(row.label ? row.label : row.english);
        // The empty language stands for a repository on which none was set, and that must give the
        // German text.
        QTest::addRow("%s default", row.element) << row.element << QString() << german;
        QTest::addRow("%s EN-GB", row.element) << row.element << "EN-GB" << english;
    }
}

// The text through the repository, translated under the element's own key.
void TestAlarmDefinition::text()
{
    QFETCH(QString, element);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    TestIoManager io;
    RepositoryUtilities repository;
    if (!language.isEmpty())
        QVERIFY(repository.setActiveLanguage(language.toLatin1().constData()));
    QStringList missing;
    // Comparing texts alone cannot show a missing translation where the languages agree: PEEP ↑ is
    // the same in German and English. The collected keys make such a gap visible.
    connect(&repository, &RepositoryUtilities::translationError,
            [&missing](TransErData data) { missing << data.key; });
    QCOMPARE(repository.getLabel(SECTION + element), expected);
    QCOMPARE(missing, QStringList());
    // Looking up a label must not write anything through the IO manager.
    QCOMPARE(io.lines.size(), 0);
}

void TestAlarmDefinition::alarmReadsItsDefinition_data()
{
    QTest::addColumn<QString>("element");
    int classes = 0;
    for (const AlarmRow &row : ALARM_ROWS) {
        if (!row.hasClass)
            continue;
        ++classes;
        QTest::newRow(row.element) << QString::fromLatin1(row.element);
    }
    // 36 elements less the three without a class. A hasClass flag changed by mistake shows up here
    // and does not silently drop a test row.
    QCOMPARE(classes, 33);
}

void TestAlarmDefinition::alarmReadsItsDefinition()
{
    QFETCH(QString, element);
    const AlarmRow *row = findRow(element);
    QVERIFY(row);
    // The order of these objects matters: the alarm reads its definition through the global
    // repository and enters itself in the list, so both must exist before it and be destroyed
    // after it.
    TestIoManager io;
    GlobalRepository global;
    AlarmList list;
    TestAlarm alarm(element, list);

    QCOMPARE(alarm.getPriority(), PRIORITY_VALUES.value(row->priority));
    QCOMPARE(alarm.getLogName(), QString::fromLatin1(row->logName));
    QCOMPARE(alarm.getLimitEP(), row->limitEP);
    // No language was set, so the text is the label or the German one.
    QCOMPARE(alarm.getLabel(), QString::fromUtf8(row->label ? row->label : row->german));
    QCOMPARE(alarm.getRepositoryPath(), SECTION + element);
    QVERIFY(!alarm.isActive());
    // The test adds nothing to the list itself, so the constructor must have registered the alarm,
    // and just once.
    QCOMPARE(list.getAlarms().size(), size_t(1));
    QCOMPARE(io.lines.size(), 0);
    QVERIFY(!io.hasFailure());
}

void TestAlarmDefinition::textsFitTheAlarmLine_data()
{
    // One row per language, so a report names the language whose translation is too long.
    QTest::addColumn<QString>("language");
    for (const QString &code : TestLanguages::codes())
        QTest::newRow(qPrintable(code)) << code;
}

void TestAlarmDefinition::textsFitTheAlarmLine()
{
    QFETCH(QString, language);
    TestIoManager io;
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage(language.toLatin1().constData()));
    const FontCollection fonts;
    // Gathered over all rows, so one run lists every text to be shortened and does not stop at the
    // first.
    QStringList tooWide;
    for (const AlarmRow &row : ALARM_ROWS) {
        const QString text = repository.getLabel(SECTION + row.element);
        // An empty text has no width and would pass the check below unnoticed.
        QVERIFY(!text.isEmpty());
        const int width = fonts.getLengthInPixel(ALARM_LINE_FONT, text);
        // A text of exactly 455 pixels still fits; 456 is too wide.
        if (width > ALARM_LINE_WIDTH)
            tooWide << QStringLiteral("%1 (%2 px)").arg(text).arg(width);
    }
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QStringLiteral(", "))));
    QCOMPARE(io.lines.size(), 0);
}

// The text widths are measured in the compiled-in font only, whatever the host has.
CORVANA_TEST_MAIN_ISOLATED_FONTS(TestAlarmDefinition)
#include "tst_alarmdefinition.moc"
