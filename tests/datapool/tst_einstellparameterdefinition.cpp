/*
 * Checks the setting parameters in the XML definition against two reference tables held here as
 * constant arrays. The definition is read in two ways: straight from the embedded resource as a
 * DOM tree, and through the repository by path keys, so both the raw markup and what the
 * repository returns are tested. The data slots turn each table row into a test row tagged with
 * the parameter's element name, and the test slots use that tag to find the element again. The
 * remaining slots compare whole sets and sequences of names, which row-by-row checks cannot cover.
 */
#include "datapool/repositoryutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <vector>

// The setting parameters of the definition against their reference tables. The rows
// below are transcribed from the tables, cell by cell; an empty cell is an absent attribute.

namespace {

// One parameter as the tables give it. Limits and values stay text because they are compared with
// the attribute text as written, so "0" and "00" would differ. An empty string means the attribute
// must be missing, not present and empty.
struct ParameterRow
{
    // Expected in the ID attribute and also used as the sort key in parameterOrder(). The numbers
    // have a gap: 4 is not used.
    int id;
    // Serves as XML tag name, last part of the repository key and test row tag, so it must match
    // the definition exactly, including case.
    const char *element;
    // Holds UTF-8 text with non-ASCII characters. When filled it takes precedence over tr in the
    // label check; when both are empty, the parameter must have no label at all.
    const char *label;
    const char *unit;
    const char *lowerLimit;
    // "(none)" is handled like an empty cell: no UPPER_LIMIT attribute may exist.
    const char *upperLimit;
    const char *value;
    // "1000 / 2" expects SCALE=1000 and DISPLAY_PREC=2, while a plain "1000" expects SCALE alone
    // and no DISPLAY_PREC.
    const char *scalePrecision; // "SCALE / DISPLAY_PREC" or "SCALE"
    const char *persistent;
    const char *ackBackup;
    // Points to a label kept elsewhere. "IEP:PEEP" means the parameter PEEP; other texts are paths
    // below /MainApplication/.
    const char *tr;
    // The entry order is checked, and entries are split at single spaces, so a doubled space would
    // create an empty entry.
    const char *valueTable; // "id=value ...", or "ref <parameter>"
    // If filled, it needs one label per valueTable entry in the same order, because labels are
    // picked by the entry's index.
    const char *valueLabels; // labels given by the table, "|"-separated
};

// Feeds parameter(), parameterOrder() and onlyTabledParametersHaveDefaults(). The order of rows
// here does not matter to them, but IDs must be unique. Adding or removing a row also means
// changing the row count in parameterOrder().
const ParameterRow PARAMETER_ROWS[] = {
    {0, "PEEP", "PEEP", "mbar", "0", "30", "0", "", "", "1", "", "", ""},
    {1, "PINSP", "pInsp", "mbar", "3", "60", "20", "", "", "1", "", "", ""},
    {2, "VT", "Vt", "ml", "50", "2000", "100", "", "", "1", "", "", ""},
    {3, "FREQ", "Freq", "/min", "0", "60", "30", "", "", "1", "", "", ""},
    {5, "B_MODE", "", "", "0", "25", "2", "", "", "1", "MenuSection/Modus/Titel",
     "IPPV=2 BILEVEL=4 CPAPASB=5 PCV=6 SIMV=7 SIPPV=8 PRVC=9 APCV=11 PREOXYGENATION=12 "
     "INHALATION=13",
     ""},
    {6, "DELTA_P", "ΔpASB", "mbar", "0", "30", "0", "", "", "1", "", "", ""},
    {7, "TRIGGER_INSP", "Trigger insp.", "l/min", "1", "15", "3", "", "", "1", "", "", ""},
    {8, "TRIGGER_EXSP", "Trigger exp.", "% Flow max.", "5", "50", "30", "", "", "1", "", "", ""},
    {9, "O2", "O₂-Konzentr.", "%", "40", "100", "100", "", "", "1", "", "", ""},
    {10, "PRESSURE_RAMP", "Druckrampe", "", "0", "2", "1", "", "", "1", "",
     "flat=0 medium=1 steep=2", ""},
    {11, "FLOW_RAMP", "Flowrampe", "", "0", "2", "2", "", "", "1", "", "ref PRESSURE_RAMP", ""},
    {12, "FLOW_DECREASING", "Flowverlauf", "", "0", "1", "0", "", "", "1", "",
     "constant=0 decreasing=1", ""},
    {13, "NIV", "NIV", "", "0", "1", "0", "", "", "", "", "off=0 on=1", ""},
    {14, "VT_HIGH", "", "", "55", "3000", "120", "", "", "", "", "", ""},
    {15, "VT_LOW", "", "", "4", "2000", "80", "", "", "", "", "", ""},
    {16, "MV_HIGH", "MVe ↑", "l/min", "1000", "160000", "3600", "1000 / 2", "", "", "", "", ""},
    {17, "MV_LOW", "MVe ↓", "l/min", "100", "110000", "2400", "1000 / 2", "", "", "", "", ""},
    {18, "FSP_HIGH", "f ↑", "/min", "1", "150", "36", "", "", "", "", "", ""},
    {19, "APNOE_TIME", "Apnoe", "s", "4", "60", "10", "", "", "", "", "", ""},
    {20, "ETCO2_HIGH", "etCO₂ ↑", "vol%", "260", "990", "600", "100 / 1", "", "", "", "", ""},
    {21, "ETCO2_LOW", "etCO₂ ↓", "vol%", "0", "530", "400", "100 / 1", "", "", "", "", ""},
    {22, "CO2I_HIGH", "", "", "0", "990", "50", "", "", "", "", "", ""},
    {23, "PRAEOXY", "O₂ Flow", "l/min", "0", "200", "0", "", "", "1", "", "", ""},
    {24, "GAS_TYPE", "Druckgasversorgung", "", "0", "2", "0", "", "", "", "", "", ""},
    {25, "Absaugrate", "", "", "0", "1", "0", "", "", "", "", "", ""},
    {26, "TRIGGER_ON_OFF", "Trigger", "", "0", "1", "0", "", "", "1", "", "ref NIV", ""},
    {27, "Manometer_ON_OFF", "", "", "0", "1", "0", "", "", "", "", "", ""},
    {28, "CO2_UNIT", "", "", "0", "2", "1", "", "", "", "", "mmHg=0 volpercent=1 kPa=2",
     "mmHg|Vol%|kPa"},
    {29, "TI", "Ti", "s", "200", "59000", "741", "1000", "", "1", "", "", ""},
    {30, "AUTO_ALARM_LIMITS", "Auto-Alarmgrenzen", "", "10", "30", "30", "", "", "", "", "", ""},
    {31, "PATIENT", "", "", "0", "3", "2", "", "", "", "MenuSection/Neuer_Patient/Titel",
     "infant=0 child=1 adult=2 length=3", "Infant|Child|Adult|Length"},
    {32, "BRIGHTNESS", "Helligkeit Tag", "", "10", "100", "70", "", "", "", "", "", ""},
    {33, "AUDIO_VOLUME", "Lautstärke", "", "0", "100", "80", "", "", "", "", "", ""},
    {34, "NIGHT_MODE", "Nachtfarben", "", "0", "1", "0", "", "", "", "", "", ""},
    {35, "Year", "", "", "2007", "2037", "2007", "", "no", "", "", "", ""},
    {36, "Month", "", "", "1", "12", "1", "", "no", "", "", "", ""},
    {37, "Day", "", "", "1", "31", "1", "", "no", "", "", "", ""},
    {38, "Hour", "", "", "0", "23", "0", "", "no", "", "", "", ""},
    {39, "Minute", "", "", "0", "59", "0", "", "no", "", "", "", ""},
    {40, "CO2Module", "", "", "0", "1", "1", "", "", "", "", "", ""},
    {41, "BRIGHTNESS_NIGHT", "Helligkeit Nacht", "", "10", "100", "50", "", "", "", "", "", ""},
    {42, "CURVE_VIEW", "", "", "0", "4", "0", "", "", "", "MenuSection/Main/Kurven", "", ""},
    {43, "PreoxyPressure", "", "", "4", "60", "10", "", "no", "", "", "", ""},
    {44, "BACKUPVENTILATION", "", "", "0", "1", "1", "", "", "", "", "", ""},
    {45, "BACKUP_PEEP", "", "mbar", "0", "30", "0", "", "", "", "IEP:PEEP", "", ""},
    {46, "BACKUP_PINSP", "", "mbar", "3", "60", "20", "", "", "", "IEP:PINSP", "", ""},
    {47, "BACKUP_VT", "", "ml", "50", "2000", "100", "", "", "", "IEP:VT", "", ""},
    {48, "BACKUP_FREQ", "", "/min", "1", "60", "30", "", "", "", "IEP:FREQ", "", ""},
    {49, "BACKUP_TI", "", "ms", "200", "59000", "741", "", "", "", "IEP:TI", "", ""},
    {50, "BACKUP_PRESS_CONTROL", "", "", "0", "1", "1", "", "", "", "", "", ""},
    {51, "PMAX", "pMax", "mbar", "3", "65", "20", "", "", "1", "", "", ""},
    {52, "CO2_PUMP_ON", "Absaugung aktiviert", "", "0", "1", "1", "", "", "", "", "", ""},
    {53, "PLATEAU_TIME_PERCENT", "Plateau-Zeit", "% Ti", "0", "50", "0", "", "", "1", "", "", ""},
    {54, "BLUETOOTH_ENABLE", "", "", "0", "2", "1", "", "", "", "MenuSection/Optionen/Bluetooth",
     "", ""},
    {55, "ALARM_MUTE", "", "", "0", "1", "0", "", "no", "", "", "", ""},
    {56, "TRIGGER_WINDOW", "Trigger window", "% Te", "0", "100", "20", "", "", "1", "", "", ""},
    {57, "FLOWTRIGGERACTIVE", "", "", "0", "1", "0", "", "", "", "", "", ""},
    {58, "OPMODESETTINGS", "", "", "0", "(none)", "0", "", "", "", "", "", ""},
    {59, "GenderMF", "", "", "0", "1", "1", "", "no", "", "", "male=1 female=0", ""},
    {60, "BodyHeight", "", "", "50", "250", "175", "", "no", "", "", "", ""},
    {61, "ScreenshotNo", "", "", "0", "(none)", "0", "", "", "", "", "", ""},
    {62, "VtKg", "", "", "4", "10", "6", "", "", "", "", "", ""},
    {63, "HygFilter_s", "", "", "0", "(none)", "0", "", "", "", "", "", ""},
    {64, "HygFilterWear", "", "", "2", "4", "2", "", "", "", "", "", ""},
    {65, "AlarmLED", "", "", "100", "100", "100", "", "", "", "", "", ""},
    {66, "CO2_SCALE_FACTOR", "", "", "", "(none)", "", "", "no", "", "",
     "mmHg=0x40f323d5 volpercent=0x3f800000 kPa=0x3f81a9fc", "mmHg|Vol%|kPa"},
};

// Cells in the column order below: adult/child/infant (one number when equal); "*" marks a
// mode in which the parameter is not adjustable.
const char *const DEFAULT_MODES[] = {"IPPV", "SIMV", "SIPPV",   "PRVC",       "BILEVEL",
                                     "PCV",  "APCV", "CPAPASB", "INHALATION", "PREOXYGENATION"};

// Default values of one parameter in the ten modes. For example, the first PINSP cell "20/15/15*"
// belongs to IPPV and expects Erw=20, Kind=15, KlKind=15 and adjustable=0.
struct DefaultRow
{
    const char *parameter;
    // Matched to DEFAULT_MODES by position alone. A row with fewer than ten cells still compiles;
    // the rest become null pointers and then empty expected values.
    const char *cells[10];
};

// Besides supplying the values, this list fixes which parameters may have a DefaultValues element:
// a parameter with defaults but no row here fails onlyTabledParametersHaveDefaults().
const DefaultRow DEFAULT_ROWS[] = {
    {"PEEP", {"0", "0", "0", "5", "5", "5", "5", "5", "0*", "0*"}},
    {"PINSP",
     {"20/15/15*", "30/25/20*", "30/25/20*", "30/25/20*", "20/15/15", "20/15/15", "20/15/15", "5*",
      "20/15/15*", "20/15/15*"}},
    {"PMAX",
     {"30/25/20", "30/25/20", "30/25/20", "30/25/20", "30/25/20", "30/25/20", "30/25/20",
      "30/25/20", "100*", "10*"}},
    {"VT",
     {"600/200/100", "600/200/100", "600/200/100", "600/200/100", "600/200/100*", "600/200/100*",
      "600/200/100*", "600/200/100*", "600/200/100*", "600/200/100*"}},
    {"FREQ",
     {"12/20/30", "6/10/15", "12/20/30", "12/20/30", "12/20/30", "12/20/30", "12/20/30", "0*",
      "12/20/30*", "12/20/30*"}},
    {"DELTA_P", {"0*", "0", "0*", "0", "15/10/10", "0*", "0*", "0", "0*", "0*"}},
    {"TRIGGER_INSP", {"3*", "3", "3", "3", "3", "3*", "3", "3", "3*", "3*"}},
    {"TRIGGER_EXSP", {"30*", "30", "30*", "30", "30", "30*", "30*", "30", "30*", "30*"}},
    {"TRIGGER_WINDOW", {"20*", "20*", "100*", "20*", "20*", "20*", "20", "20*", "20*", "20*"}},
    {"O2", {"100", "40", "100", "40", "40", "40", "40", "40", "100*", "100*"}},
    {"PRESSURE_RAMP", {"1*", "1*", "1*", "1", "1", "1", "1", "1", "1*", "1*"}},
    {"FLOW_RAMP", {"2", "2", "2", "2*", "2*", "2*", "2*", "2*", "2*", "2*"}},
    {"FLOW_DECREASING", {"0", "0", "0", "0*", "0*", "0*", "0*", "0*", "0*", "0*"}},
    {"VT_HIGH",
     {"720/240/120", "720/240/120", "720/240/120", "720/240/120", "720/240/120", "720/240/120",
      "720/240/120", "720/240/120", "720/240/120*", "720/240/120*"}},
    {"VT_LOW",
     {"480/160/80", "480/160/80", "480/160/80", "480/160/80", "480/160/80", "480/160/80",
      "480/160/80", "480/160/80", "480/160/80*", "480/160/80*"}},
    {"MV_HIGH",
     {"8600/4800/3600", "8600/4800/3600", "8600/4800/3600", "8600/4800/3600", "8600/4800/3600",
      "8600/4800/3600", "8600/4800/3600", "8600/4800/3600", "8600/4800/3600*", "8600/4800/3600*"}},
    {"MV_LOW",
     {"5800/3200/2400", "5800/3200/2400", "5800/3200/2400", "5800/3200/2400", "5800/3200/2400",
      "5800/3200/2400", "5800/3200/2400", "5800/3200/2400", "5800/3200/2400*", "5800/3200/2400*"}},
    {"FSP_HIGH",
     {"14/24/36", "14/24/36", "14/24/36", "14/24/36", "14/24/36", "14/24/36", "14/24/36",
      "14/24/36", "14/24/36*", "14/24/36*"}},
    {"APNOE_TIME",
     {"25/15/10", "25/15/10", "25/15/10", "25/15/10", "25/15/10", "25/15/10", "25/15/10",
      "25/15/10", "25/15/10*", "25/15/10*"}},
    {"ETCO2_HIGH", {"600", "600", "600", "600", "600", "600", "600", "600", "600*", "600*"}},
    {"ETCO2_LOW", {"400", "400", "400", "400", "400", "400", "400", "400", "400*", "400*"}},
    {"CO2I_HIGH", {"50", "50", "50", "50", "50", "50", "50", "50", "50*", "50*"}},
    {"PRAEOXY", {"0*", "0*", "0*", "0*", "0*", "0*", "0*", "0*", "1", "10"}},
    {"TRIGGER_ON_OFF", {"0*", "1*", "1*", "0", "1", "0*", "1", "1*", "0*", "0*"}},
    {"TI",
     {"1852/1111/741", "2000/1200/800", "1852/1111/741", "1852/1111/741", "1852/1111/741",
      "1852/1111/741", "1852/1111/741", "1852/1111/741*", "1852/1111/741*", "1852/1111/741*"}},
    {"AUTO_ALARM_LIMITS", {"30", "30", "30", "30", "30", "30", "30", "30", "30*", "30*"}},
    {"PLATEAU_TIME_PERCENT", {"0", "0", "0", "0*", "0*", "0*", "0*", "0*", "0*", "0*"}},
    {"BACKUPVENTILATION", {"0*", "1", "1", "1", "1", "0*", "1", "1", "0*", "0*"}},
};

// Common prefix of the repository keys. Appending "/" and an element name addresses one parameter.
const QString PARAMETERS
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER");

// Returns the parsed document by value. If the resource cannot be opened, the result is an empty
// document, which initTestCase() detects by its missing root element.
QDomDocument loadDefinition()
{
    QDomDocument document;
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    if (file.open(QIODevice::ReadOnly))
        document.setContent(&file);
    return document;
}

// No step is checked on its own: calling firstChildElement() on a null element gives another null
// element, so one isNull() on the result covers a missing section, group or parameter.
QDomElement parameterElement(const QDomDocument &document, const QString &name)
{
    return document.documentElement()
        .firstChildElement(QStringLiteral("EinstellParameterSection"))
        .firstChildElement(QStringLiteral("EINSTELL_PARAMETER"))
        .firstChildElement(name);
}

// Sorting by name in the map makes comparisons independent of the attribute order in the XML. A
// null element gives an empty map, so an empty result does not prove that the element exists.
QMap<QString, QString> attributesOf(const QDomElement &element)
{
    QMap<QString, QString> map;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        map.insert(a.name(), a.value());
    }
    return map;
}

// Keeps document order and repeated names, which lets parameter() detect a child that occurs
// twice. Text and comment nodes are skipped.
QStringList childElementNames(const QDomElement &element)
{
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        names << child.tagName();
    return names;
}

// Integer text with automatic base, as the parameters read value-table values.
qint64 toInteger(const QString &text, bool *ok)
{
    // Base 0 follows the C prefixes: "0x10" is 16, "010" is 8 and "10" is 10. On failure the
    // result is 0, so callers have to look at ok.
    return text.toLongLong(ok, 0);
}

} // namespace

// Qt Test runs initTestCase() first and cleanupTestCase() last, so the slots in between share one
// repository and one document. They only read from both and therefore do not depend on each
// other's order.
class TestEinstellParameterDefinition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parameter_data();
    void parameter();
    void defaultValues_data();
    void defaultValues();
    void onlyTabledParametersHaveDefaults();
    void parameterOrder();
    void modeTexts();

private:
    // Created before the repository and deleted after it, so it exists for the repository's whole
    // lifetime.
    TestIoManager *io = nullptr;
    RepositoryUtilities *repository = nullptr;
    // The raw view of the definition, needed for checks on exact attributes and child elements.
    QDomDocument document;
};

// If a check fails here, Qt Test skips the other test slots, so they can rely on the pointers
// being set and the document having a root.
void TestEinstellParameterDefinition::initTestCase()
{
    io = new TestIoManager;
    repository = new RepositoryUtilities;
    document = loadDefinition();
    QVERIFY(!document.documentElement().isNull());
    // Starting from zero lines gives the check at the end of parameter() its meaning.
    QCOMPARE(io->lines.size(), 0);
}

// Deletes in reverse order of creation. Both pointers start as null, so this also works if setup
// stopped early.
void TestEinstellParameterDefinition::cleanupTestCase()
{
    delete repository;
    delete io;
}

// The column names and types must match the QFETCH calls in parameter(), and the values below must
// be streamed in the same order as the columns are added.
void TestEinstellParameterDefinition::parameter_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("lowerLimit");
    QTest::addColumn<QString>("upperLimit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("scalePrecision");
    QTest::addColumn<QString>("persistent");
    QTest::addColumn<QString>("ackBackup");
    QTest::addColumn<QString>("tr");
    QTest::addColumn<QString>("valueTable");
    QTest::addColumn<QString>("valueLabels");

    for (const ParameterRow &row : PARAMETER_ROWS) {
        // The tag carries the element name, so there is no separate name column. Decoding as UTF-8
        // is needed for labels such as "ΔpASB".
        QTest::newRow(row.element)
            << row.id << QString::fromUtf8(row.label) << QString::fromUtf8(row.unit)
            << QString::fromUtf8(row.lowerLimit) << QString::fromUtf8(row.upperLimit)
            << QString::fromUtf8(row.value) << QString::fromUtf8(row.scalePrecision)
            << QString::fromUtf8(row.persistent) << QString::fromUtf8(row.ackBackup)
            << QString::fromUtf8(row.tr) << QString::fromUtf8(row.valueTable)
            << QString::fromUtf8(row.valueLabels);
    }
}

// Checks one parameter in turn for its attributes, child elements, label and value table. The
// expected state is derived from the row alone, so a surplus in the definition fails as well as a
// gap.
void TestEinstellParameterDefinition::parameter()
{
    QFETCH(int, id);
    QFETCH(QString, label);
    QFETCH(QString, unit);
    QFETCH(QString, lowerLimit);
    QFETCH(QString, upperLimit);
    QFETCH(QString, value);
    QFETCH(QString, scalePrecision);
    QFETCH(QString, persistent);
    QFETCH(QString, ackBackup);
    QFETCH(QString, tr);
    QFETCH(QString, valueTable);
    QFETCH(QString, valueLabels);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QString key = PARAMETERS + QLatin1Char('/') + name;
    const QDomElement element = parameterElement(document, name);
    QVERIFY2(!element.isNull(), qPrintable(name));

    // Attributes: exactly the filled cells.
    QMap<QString, QString> expected;
    expected.insert(QStringLiteral("ID"), QString::number(id));
    if (!lowerLimit.isEmpty())
        expected.insert(QStringLiteral("LOWER_LIMIT"), lowerLimit);
    if (!upperLimit.isEmpty() && upperLimit != QLatin1String("(none)"))
        expected.insert(QStringLiteral("UPPER_LIMIT"), upperLimit);
    if (!value.isEmpty())
        expected.insert(QStringLiteral("value"), value);
    // "100 / 1" splits into "100 " and " 1", hence the trimming. Without a slash there is one
    // part, and reading a second would be out of range.
    if (!scalePrecision.isEmpty()) {
        const QStringList parts = scalePrecision.split(QLatin1Char('/'));
        expected.insert(QStringLiteral("SCALE"), parts.at(0).trimmed());
        if (parts.size() > 1)
            expected.insert(QStringLiteral("DISPLAY_PREC"), parts.at(1).trimmed());
    }
    if (!persistent.isEmpty())
        expected.insert(QStringLiteral("PERSISTENT"), persistent);
    if (!unit.isEmpty())
        expected.insert(QStringLiteral("UNIT"), unit);
    if (!ackBackup.isEmpty())
        expected.insert(QStringLiteral("ackBackup"), ackBackup);
    if (!tr.isEmpty())
        expected.insert(QStringLiteral("tr"), tr);
    // Comparing whole maps also rejects attributes for which the row has an empty cell.
    QCOMPARE(attributesOf(element), expected);

    // Children: each kind at most once, nothing else.
    const QStringList children = childElementNames(element);
    for (const QString &child : children) {
        QVERIFY2(child == QLatin1String("tr") || child == QLatin1String("DefaultValues")
                     || child == QLatin1String("ValueTable"),
                 qPrintable(child));
        QCOMPARE(children.count(child), 1);
    }
    // Works both ways: a table in the definition without a cell fails, and so does a filled cell
    // without a table.
    QCOMPARE(children.contains(QStringLiteral("ValueTable")), !valueTable.isEmpty());

    // Label: own text, a reference, or none.
    if (!label.isEmpty()) {
        QVERIFY(children.contains(QStringLiteral("tr")));
        QCOMPARE(element.firstChildElement(QStringLiteral("tr")).text(), label);
        // The same text must come back through the repository, not just from the DOM.
        QCOMPARE(repository->getLabel(key), label);
    } else if (!tr.isEmpty()) {
        QVERIFY(!children.contains(QStringLiteral("tr")));
        // "IEP:PEEP" loses its four-character prefix and becomes the key of PEEP under PARAMETERS;
        // "MenuSection/Modus/Titel" becomes "/MainApplication/MenuSection/Modus/Titel".
        const QString target = tr.startsWith(QLatin1String("IEP:"))
            ? PARAMETERS + QLatin1Char('/') + tr.mid(4)
            : QStringLiteral("/MainApplication/") + tr;
        const QString resolved = repository->getLabel(key);
        // Checked first because two empty labels would pass the comparison below even if the
        // reference led nowhere.
        QVERIFY2(!resolved.isEmpty(), qPrintable(target));
        QCOMPARE(resolved, repository->getLabel(target));
    } else {
        QVERIFY(!children.contains(QStringLiteral("tr")));
        QCOMPARE(repository->getLabel(key), QString());
    }

    // Value table.
    const QDomElement table = element.firstChildElement(QStringLiteral("ValueTable"));
    if (valueTable.startsWith(QLatin1String("ref "))) {
        // Skips the four characters of "ref ", so "ref NIV" gives "NIV".
        const QString referenced = valueTable.mid(4);
        QCOMPARE(attributesOf(table), (QMap<QString, QString> {{"ref", referenced}}));
        QVERIFY(childElementNames(table).isEmpty());
        // The lending parameter stands earlier in the definition.
        QStringList order;
        QVERIFY(repository->getKeyList(PARAMETERS, &order));
        // A missing name has index -1, which would satisfy the less-than check that follows.
        QVERIFY(order.indexOf(referenced) >= 0);
        QVERIFY(order.indexOf(referenced) < order.indexOf(name));
    } else if (!valueTable.isEmpty()) {
        QVERIFY(attributesOf(table).isEmpty());
        const QStringList entries = valueTable.split(QLatin1Char(' '));
        // Splitting an empty string would give a list with one empty label, and labels.isEmpty()
        // below would then be false. The guard keeps the list truly empty.
        const QStringList labels
            = valueLabels.isEmpty() ? QStringList() : valueLabels.split(QLatin1Char('|'));
        QStringList ids;
        QVERIFY(repository->getKeyList(key + QStringLiteral("/ValueTable"), &ids));
        // Must come before the loop, which reads ids by the index of entries.
        QCOMPARE(ids.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const QStringList pair = entries.at(i).split(QLatin1Char('='));
            QCOMPARE(ids.at(i), pair.at(0));
            const QDomElement entry = table.firstChildElement(pair.at(0));
            bool ok = false;
            // Both sides are compared as numbers, so a value may be written in hexadecimal in one
            // place and in decimal in the other.
            const qint64 expectedValue = toInteger(pair.at(1), &ok);
            QVERIFY(ok);
            const qint64 actualValue = toInteger(entry.attribute(QStringLiteral("value")), &ok);
            QVERIFY2(ok, qPrintable(pair.at(0)));
            QCOMPARE(actualValue, expectedValue);

            const QString entryKey = key + QStringLiteral("/ValueTable/") + pair.at(0);
            QMap<QString, QString> attributes = attributesOf(entry);
            if (!labels.isEmpty()) {
                // The table's label, as a LABEL attribute or a translatable text.
                QCOMPARE(repository->getLabel(entryKey), labels.at(i));
                // Removed because its presence is optional, so that the check after the branches
                // can demand "value" as the only attribute in both cases.
                attributes.remove(QStringLiteral("LABEL"));
            } else {
                // Authored labels are translatable texts.
                QVERIFY(!entry.firstChildElement(QStringLiteral("tr")).text().isEmpty());
            }
            QCOMPARE(attributes.keys(), QStringList({"value"}));
            QVERIFY(!repository->getLabel(entryKey).isEmpty());
        }
    }
    // The count is not reset between rows, so a line added during one row also makes the later
    // rows fail.
    QCOMPARE(io->lines.size(), 0);
}

void TestEinstellParameterDefinition::defaultValues_data()
{
    QTest::addColumn<QStringList>("cells");
    for (const DefaultRow &row : DEFAULT_ROWS) {
        QStringList cells;
        for (const char *cell : row.cells)
            cells << QString::fromLatin1(cell);
        QTest::newRow(row.parameter) << cells;
    }
}

// Checks the default values of one parameter in all ten modes, first in the DOM and then through
// the repository, against the same expected map.
void TestEinstellParameterDefinition::defaultValues()
{
    QFETCH(QStringList, cells);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QDomElement defaults
        = parameterElement(document, name).firstChildElement(QStringLiteral("DefaultValues"));
    // Needed before the attribute check, since a missing element would also show no attributes.
    QVERIFY(!defaults.isNull());
    QVERIFY(attributesOf(defaults).isEmpty());

    QStringList modes;
    for (const char *mode : DEFAULT_MODES)
        modes << QString::fromLatin1(mode);
    QStringList present = childElementNames(defaults);
    QCOMPARE(present.size(), 10);
    // Sorting both lists leaves the order of the modes in the definition open. A repeated mode
    // still fails, because the ten names would then no longer match.
    std::sort(present.begin(), present.end());
    QStringList sortedModes = modes;
    std::sort(sortedModes.begin(), sortedModes.end());
    QCOMPARE(present, sortedModes);

    for (int i = 0; i < modes.size(); ++i) {
        QString cell = cells.at(i);
        const bool adjustable = !cell.endsWith(QLatin1Char('*'));
        // The star has to go before splitting, otherwise it would stay attached to the last
        // number, as in "20/15/15*".
        if (!adjustable)
            cell.chop(1);
        QStringList values = cell.split(QLatin1Char('/'));
        // A single number applies to all three patient groups: "0*" expects 0, 0 and 0 with
        // adjustable=0.
        if (values.size() == 1)
            values = QStringList {values.at(0), values.at(0), values.at(0)};
        QCOMPARE(values.size(), 3);
        const QMap<QString, QString> expected {{"Erw", values.at(0)},
                                               {"Kind", values.at(1)},
                                               {"KlKind", values.at(2)},
                                               {"adjustable", adjustable ? "1" : "0"}};
        const QDomElement mode = defaults.firstChildElement(modes.at(i));
        // The loop covers ten modes within one test row, so the message names the mode that
        // failed.
        QVERIFY2(attributesOf(mode) == expected, qPrintable(modes.at(i)));

        // The repository hands out the same cells.
        std::list<NameValue> list;
        QVERIFY(repository->getAttributes(PARAMETERS + QLatin1Char('/') + name
                                              + QStringLiteral("/DefaultValues/") + modes.at(i),
                                          &list));
        // Collecting into a map makes the order in which the repository lists the attributes
        // irrelevant.
        QMap<QString, QString> read;
        for (const NameValue &entry : list)
            read.insert(entry.name, entry.value);
        QCOMPARE(read, expected);
    }
}

// Compares the two sets in full, so defaults without a table row and a table row without defaults
// both fail. It looks only at parameters named in PARAMETER_ROWS; parameterOrder() ensures that
// the definition has no others.
void TestEinstellParameterDefinition::onlyTabledParametersHaveDefaults()
{
    QSet<QString> tabled;
    for (const DefaultRow &row : DEFAULT_ROWS)
        tabled.insert(QString::fromLatin1(row.parameter));
    // A parameter entered twice would collapse in the set and show up as a smaller count.
    QCOMPARE(tabled.size(), 28);

    QSet<QString> withDefaults;
    for (const ParameterRow &row : PARAMETER_ROWS) {
        const QString name = QString::fromLatin1(row.element);
        // A parameter missing from the definition also ends up here as a null element and is
        // simply not added.
        if (!parameterElement(document, name).firstChildElement("DefaultValues").isNull())
            withDefaults.insert(name);
    }
    QCOMPARE(withDefaults, tabled);
}

// Builds the full expected sequence from the table and compares it with the repository's key list,
// so missing, extra and misplaced parameters all fail.
void TestEinstellParameterDefinition::parameterOrder()
{
    // Pointers are sorted because the table itself is constant; they stay valid as the array has
    // static lifetime.
    std::vector<const ParameterRow *> rows;
    for (const ParameterRow &row : PARAMETER_ROWS)
        rows.push_back(&row);
    QCOMPARE(rows.size(), size_t(66));

    // PEEP, PINSP, PMAX and VT lead; the rest follow by ascending ID.
    const QStringList leading {"PEEP", "PINSP", "PMAX", "VT"};
    QStringList expected = leading;
    // With unique IDs the result is unambiguous. The expected list then starts PEEP, PINSP, PMAX,
    // VT, FREQ, B_MODE, where PMAX comes forward despite its ID 51.
    std::sort(rows.begin(), rows.end(),
              [](const ParameterRow *a, const ParameterRow *b) { return a->id < b->id; });
    for (const ParameterRow *row : rows) {
        if (!leading.contains(QString::fromLatin1(row->element)))
            expected << QString::fromLatin1(row->element);
    }
    // Guards the expected list itself: the row with the highest ID, 66, must end it.
    QCOMPARE(expected.last(), QStringLiteral("CO2_SCALE_FACTOR"));

    QStringList actual;
    QVERIFY(repository->getKeyList(PARAMETERS, &actual));
    QCOMPARE(actual, expected);
}

// The mode texts cover the ten modes of DEFAULT_MODES and also CPPV, which has no column in the
// defaults table.
void TestEinstellParameterDefinition::modeTexts()
{
    const QString key
        = QStringLiteral("/MainApplication/EinstellParameterSection/BeatmungsmodusTexte");
    QStringList names;
    QVERIFY(repository->getKeyList(key, &names));
    // A sorted copy is compared, so the order of the texts in the definition is left open.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted,
             QStringList({"APCV", "BILEVEL", "CPAPASB", "CPPV", "INHALATION", "IPPV", "PCV",
                          "PREOXYGENATION", "PRVC", "SIMV", "SIPPV"}));
    for (const QString &name : names) {
        std::list<NameValue> list;
        QVERIFY(repository->getAttributes(key + QLatin1Char('/') + name, &list));
        // Ensures exactly one attribute per mode, and also that front() below is not called on an
        // empty list.
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(list.front().translated);
        QVERIFY(!list.front().value.isEmpty());
    }
    // These two labels differ from their element names, so a lookup that returned just the name
    // would fail here.
    QCOMPARE(repository->getLabel(key + QStringLiteral("/CPAPASB")), QStringLiteral("CPAP + ASB"));
    QCOMPARE(repository->getLabel(key + QStringLiteral("/SIPPV")), QStringLiteral("S-IPPV"));
}

// The test class is declared in a source file, so its generated moc code is included below, where
// the full class definition is already known.
CORVANA_TEST_MAIN(TestEinstellParameterDefinition)
#include "tst_einstellparameterdefinition.moc"
