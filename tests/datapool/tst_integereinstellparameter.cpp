/*
 * Tests single parameters, each constructed by name from the definition: their limits, signals,
 * previews, steps, mode tables, saved state and value tables. The product repository is loaded
 * once for the whole run, while init() supplies a new message recorder and points the global
 * repository pointer at the shared object. Tests that need a prepared document or a language
 * switch direct that pointer to a local repository before they construct the parameter, and
 * cleanup() clears it again. A test passes on the messages as well as on the values: many expect
 * the recorder to stay empty, others count one message at its level.
 */
#include "app/globals.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "datapool/stepfunctions.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QtEndian>
#include <array>
#include <cstring>
#include <memory>

namespace {

// Key prefix shared by the product definition and the fixture document, so the same construction
// works with either repository.
const QString PARAMETERS
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");

// Marks an empty table cell and a parameter that remembers nothing. It is distinct from 0, which
// is a valid value for many parameters.
constexpr int NONE = IntegerEinstellParameter::NO_VALUE;
// The largest 32-bit int, reported as upper limit where the definition gives none.
constexpr int INT_MAXIMUM = 2147483647;

using IEP = IntegerEinstellParameter;
using StateRecord = std::array<char, IEP::STATE_RECORD_SIZE>;

// The repository over the fixture document instead of the product definition.
class FixtureRepository : public RepositoryUtilities
{
public:
    // A constructor cannot return the result of loading, so it is kept in a member; the tests
    // check it before they point the global at the object.
    FixtureRepository()
    {
        loaded = loadXML(QStringLiteral(":/fixtures/parameter-fixture.xml"), document);
    }
    bool loaded = false;
};

// Byte position of a table cell in a state record. The first 8 bytes hold the value and the
// remembered value, 4 bytes each; after them come the modes in ascending order with one cell per
// patient type. Mode 7 and patient type 2 give 8 + 4 * (7 * 3 + 2) = 100.
int cellOffset(int mode, int pt)
{
    return 8 + 4 * (mode * IEP::PATIENT_TYPE_COUNT + pt);
}

// Reads a cell as little-endian whatever the host's byte order. The Qt function also accepts
// unaligned addresses, which matters for a plain char array.
int readCell(const StateRecord &record, int offset)
{
    return qFromLittleEndian<qint32>(record.data() + offset);
}

// Counterpart of readCell(), used to put values into a record that exportState() would not have
// written.
void writeCell(StateRecord &record, int offset, int v)
{
    qToLittleEndian<qint32>(v, record.data() + offset);
}

} // namespace

class TestIntegerEinstellParameter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() and cleanupTestCase() once, but init() and cleanup() around each
    // test and each data row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void factoryValues_data();
    void factoryValues();
    void defaultTable_data();
    void defaultTable();
    void adjustability_data();
    void adjustability();
    void emptyCellsAreReported_data();
    void emptyCellsAreReported();
    void presetsAreLimitedAndNeedADefault();
    void modusNames();

    void setValueLimitsAndEmitsOnlyOnChange();
    void previewCommit();
    void previewDiscard();
    void previewValueWithoutPreviewSetsValue();
    void lowerLimitAboveValueEmitsBeforeStoring();
    void upperLimitBelowValueEmitsBeforeStoring();
    void crossedLimitsAreLogged();

    void stepping_data();
    void stepping();

    void applyPresetValue();
    void adaptToModusChange();

    void stateRecordLayout();
    void stateRecordRoundTrip();
    void forgedStateRecordIsLimited();
    void stateRecordWithoutDefaultValues();

    void valueTableInHexadecimal();
    void valueTableLookupsFailSoftly();
    void valueTableRefUsesEarlierParameter();
    void valueTableRefWithoutSetIsFatal();
    void translationsOfLabels();

    void fixtureReadsWithinLimits();
    void definitionErrors_data();
    void definitionErrors();

private:
    std::unique_ptr<TestIoManager> io;
    // Owned by this class: created in initTestCase(), deleted in cleanupTestCase(). Tests share
    // it, so those that switch the language use a repository of their own.
    RepositoryUtilities *productRepository = nullptr;
};

void TestIntegerEinstellParameter::initTestCase()
{
    // Has to exist before the repository so that messages from loading the product definition are
    // recorded and the check below can see them.
    io = std::make_unique<TestIoManager>();
    productRepository = new RepositoryUtilities;
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::init()
{
    // A fresh platform object per test: its failure flag does not reset.
    io.reset();
    // With the reset above, the old recorder is gone before the new one is constructed. The
    // assignment alone would let both exist for a moment.
    io = std::make_unique<TestIoManager>();
    global::repository = productRepository;
}

void TestIntegerEinstellParameter::cleanup()
{
    global::repository = nullptr;
    // A variable outside this class that keeps its value between tests, so it is put back to 10
    // after each one.
    co2StepFactor = 10.0f;
}

void TestIntegerEinstellParameter::cleanupTestCase()
{
    // cleanup() has already cleared the global pointer here, and the recorder outlives the
    // repository.
    delete productRepository;
    io.reset();
}

// The rows cover the shapes a definition can take: full limits with default tables, no tables, not
// persistent, no upper limit, and no limits at all. The last one ends up with the range from 0 to
// INT_MAXIMUM.
void TestIntegerEinstellParameter::factoryValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("prec");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("persistent");
    QTest::addColumn<bool>("ackBackup");
    QTest::addColumn<bool>("hasDefaults");
    QTest::addColumn<QString>("label");

    QTest::newRow("TI") << "TI" << 29 << 200 << 59000 << 741 << 1000 << 0 << "s" << true << true
                        << true << "Ti";
    QTest::newRow("PEEP") << "PEEP" << 0 << 0 << 30 << 0 << 0 << 0 << "mbar" << true << true << true
                          << "PEEP";
    QTest::newRow("MV_HIGH") << "MV_HIGH" << 16 << 1000 << 160000 << 3600 << 1000 << 2 << "l/min"
                             << true << false << true << QString::fromUtf8("MVe ↑");
    QTest::newRow("Year not persistent")
        << "Year" << 35 << 2007 << 2037 << 2007 << 0 << 0 << "" << false << false << false << "";
    QTest::newRow("OPMODESETTINGS without upper limit")
        << "OPMODESETTINGS" << 58 << 0 << INT_MAXIMUM << 0 << 0 << 0 << "" << true << false << false
        << "";
    // Equal limits pin the value: 100 is the only one that fits.
    QTest::newRow("AlarmLED fixed")
        << "AlarmLED" << 65 << 100 << 100 << 100 << 0 << 0 << "" << true << false << false << "";
    QTest::newRow("CO2_SCALE_FACTOR without limits")
        << "CO2_SCALE_FACTOR" << 66 << 0 << INT_MAXIMUM << 0 << 0 << 0 << "" << false << false
        << false << "";
}

void TestIntegerEinstellParameter::factoryValues()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, value);
    QFETCH(int, scale);
    QFETCH(int, prec);
    QFETCH(QString, unit);
    QFETCH(bool, persistent);
    QFETCH(bool, ackBackup);
    QFETCH(bool, hasDefaults);
    QFETCH(QString, label);

    // The constructor alone reads the definition; neither a set nor a further call is needed.
    IEP p(PARAMETERS, name);
    QCOMPARE(p.name(), name);
    QCOMPARE(p.internalKey(), PARAMETERS + name);
    QCOMPARE(p.id(), id);
    QCOMPARE(p.lowerLimit(), lower);
    QCOMPARE(p.upperLimit(), upper);
    // Value, pending value, default and last saved value all start out equal. The remembered value
    // starts empty, because no mode change has happened yet.
    QCOMPARE(p.value(), value);
    QCOMPARE(p.previewValue(), value);
    QCOMPARE(p.defaultValue(), value);
    QCOMPARE(p.lastSavedValue(), value);
    QCOMPARE(p.rememberedValue(), NONE);
    QCOMPARE(p.scale(), scale);
    QCOMPARE(p.displayPrec(), prec);
    QCOMPARE(p.unit(), unit);
    QCOMPARE(p.persistent(), persistent);
    QCOMPARE(p.ackBackup(), ackBackup);
    QCOMPARE(p.hasDefaultValues(), hasDefaults);
    QCOMPARE(p.label(), label);
    QVERIFY(!p.isPreviewOpen());
    // Step rules are not part of the definition and have to be set separately, as stepping() does.
    QVERIFY(p.stepFunction() == nullptr);
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::defaultTable_data()
{
    // Columns run from adult to infant, the reverse of the patient type numbering; defaultTable()
    // turns them round.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("adult");
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("infant");

    QTest::newRow("TI IPPV") << "TI" << 2 << 1852 << 1111 << 741;
    QTest::newRow("TI SIMV") << "TI" << 7 << 2000 << 1200 << 800;
    QTest::newRow("FREQ SIMV") << "FREQ" << 7 << 6 << 10 << 15;
    QTest::newRow("PINSP CPAPASB") << "PINSP" << 5 << 5 << 5 << 5;
    QTest::newRow("PEEP PRVC") << "PEEP" << 9 << 5 << 5 << 5;
    QTest::newRow("DELTA_P BILEVEL") << "DELTA_P" << 4 << 15 << 10 << 10;
    QTest::newRow("PRAEOXY PREOXYGENATION") << "PRAEOXY" << 12 << 10 << 10 << 10;
    QTest::newRow("TRIGGER_WINDOW SIPPV") << "TRIGGER_WINDOW" << 8 << 100 << 100 << 100;
    // The definition's 100 lies above the upper limit 65: tables are limited.
    QTest::newRow("PMAX INHALATION limited") << "PMAX" << 13 << 65 << 65 << 65;
}

void TestIntegerEinstellParameter::defaultTable()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, adult);
    QFETCH(int, child);
    QFETCH(int, infant);

    IEP p(PARAMETERS, name);
    // Indexed by patient type, where KlKind is 0 and Erw is 2, hence infant first.
    const int expected[] = {infant, child, adult};
    for (int pt = 0; pt < IEP::PATIENT_TYPE_COUNT; ++pt) {
        // A number that none of the rows expects, so a cell left unwritten is noticed.
        int cell = -1;
        QVERIFY(p.getDefaultTableValue(mode, IEP::PATIENT_TYPE(pt), &cell));
        QCOMPARE(cell, expected[pt]);
        // Presets start as a copy of the defaults, including the limiting, and separate from them
        // when setPresetTableValue() is called.
        QVERIFY(p.getPresetTableValue(mode, IEP::PATIENT_TYPE(pt), &cell));
        QCOMPARE(cell, expected[pt]);
    }
    QCOMPARE(io->lines.size(), 0);
}

// Whether a parameter can be set depends on the mode. A parameter without tables, such as
// BRIGHTNESS, is not restricted by the mode.
void TestIntegerEinstellParameter::adjustability_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("adjustable");

    QTest::newRow("PINSP in IPPV") << "PINSP" << 2 << false;
    QTest::newRow("PINSP in PCV") << "PINSP" << 6 << true;
    QTest::newRow("PINSP in BILEVEL") << "PINSP" << 4 << true;
    QTest::newRow("PEEP in IPPV") << "PEEP" << 2 << true;
    QTest::newRow("PEEP in INHALATION") << "PEEP" << 13 << false;
    QTest::newRow("PEEP in mode 0 (no mode)") << "PEEP" << 0 << false;
    QTest::newRow("TRIGGER_WINDOW only in APCV") << "TRIGGER_WINDOW" << 11 << true;
    QTest::newRow("TRIGGER_WINDOW in SIMV") << "TRIGGER_WINDOW" << 7 << false;
    QTest::newRow("PRAEOXY in INHALATION") << "PRAEOXY" << 13 << true;
    QTest::newRow("PRAEOXY in PCV") << "PRAEOXY" << 6 << false;
    QTest::newRow("BRIGHTNESS has no table") << "BRIGHTNESS" << 13 << true;
}

void TestIntegerEinstellParameter::adjustability()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, adjustable);

    IEP p(PARAMETERS, name);
    QCOMPARE(p.isAdjustable(mode), adjustable);
    // The switch can take adjustability away but not grant it. PINSP in mode 2 stays not
    // adjustable after setAdjustable(true), since the mode still decides.
    p.setAdjustable(false);
    QVERIFY(!p.isAdjustable(mode));
    p.setAdjustable(true);
    QCOMPARE(p.isAdjustable(mode), adjustable);
}

void TestIntegerEinstellParameter::emptyCellsAreReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("text");

    // The two messages differ: the one for defaults leaves out the mode, the one for presets names
    // it.
    QTest::newRow("default, no mode 0")
        << "TI" << 0 << false << "\"No default value for patientType=2, iep=29\"";
    QTest::newRow("preset, no mode 10")
        << "TI" << 10 << true << "\"No preset value for mode=10 patientType=2, iep=29\"";
    QTest::newRow("preset of a parameter without tables")
        << "BRIGHTNESS" << 2 << true << "\"No preset value for mode=2 patientType=2, iep=32\"";
}

void TestIntegerEinstellParameter::emptyCellsAreReported()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, preset);
    QFETCH(QString, text);

    IEP p(PARAMETERS, name);
    // Neither a table value nor 0, so the check below shows that a failed lookup writes 0 instead
    // of leaving the variable alone.
    int cell = 1234;
    const bool found = preset ? p.getPresetTableValue(mode, IEP::Erw, &cell)
                              : p.getDefaultTableValue(mode, IEP::Erw, &cell);
    QVERIFY(!found);
    QCOMPARE(cell, 0);
    QCOMPARE(io->countLines(text, 4), 1);
    // A message at level 4 also raises the recorder's failure flag; those at level 3 leave it
    // down, as valueTableLookupsFailSoftly() shows.
    QVERIFY(io->hasFailure());
}

void TestIntegerEinstellParameter::presetsAreLimitedAndNeedADefault()
{
    IEP p(PARAMETERS, QStringLiteral("VT"));
    int cell = 0;
    QVERIFY(p.setPresetTableValue(Modus::PCV, IEP::Kind, 250));
    QVERIFY(p.getPresetTableValue(Modus::PCV, IEP::Kind, &cell));
    QCOMPARE(cell, 250);
    // The default stays at 200 although the preset is now 250: the tables are separate.
    QVERIFY(p.getDefaultTableValue(Modus::PCV, IEP::Kind, &cell));
    QCOMPARE(cell, 200);

    // A value out of range is no error. 5000 is cut to the upper limit 2000 and the call still
    // returns true, without a message.
    QVERIFY(p.setPresetTableValue(Modus::PCV, IEP::Erw, 5000));
    QVERIFY(p.getPresetTableValue(Modus::PCV, IEP::Erw, &cell));
    QCOMPARE(cell, 2000);
    QCOMPARE(io->lines.size(), 0);

    // Mode 10 has no default, and a preset is accepted just where a default exists. Here the call
    // returns false and reports the error.
    QVERIFY(!p.setPresetTableValue(10, IEP::KlKind, 300));
    QCOMPARE(
        io->countLines(QStringLiteral("\"Can't set preset value for patientType=0, iep=2\""), 4),
        1);
    QVERIFY(io->hasFailure());
}

void TestIntegerEinstellParameter::modusNames()
{
    QCOMPARE(int(modusNameMap.size()), 11);
    QCOMPARE(modusNameMap.at(QStringLiteral("PREOXYGENATION")), 12);
    // CPPV is a name for display and maps to -1, which cannot index a table row.
    QCOMPARE(modusNameMap.at(QStringLiteral("CPPV")), -1);
    QCOMPARE(getModusName(7), QStringLiteral("SIMV"));
    QCOMPARE(getModusName(11), QStringLiteral("APCV"));
    QCOMPARE(getModusName(-1), QStringLiteral("CPPV"));
    // A number without a name gives an empty string; nothing maps to 3.
    QCOMPARE(getModusName(3), QString());
}

void TestIntegerEinstellParameter::setValueLimitsAndEmitsOnlyOnChange()
{
    IEP p(PARAMETERS, QStringLiteral("PEEP"));
    QSignalSpy spy(&p, &IEP::parameterChanged);

    // 45 lies above the upper limit 30. The signal carries the limited 30, not the number passed
    // in; its first argument is the id, which is 0 for PEEP.
    p.setValue(45);
    QCOMPARE(p.value(), 30);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), QList<QVariant>({0, 30}));

    QVERIFY(p.beginPreview());
    p.setPreviewValue(12);
    QCOMPARE(p.previewValue(), 12);
    // The same value again: no signal, but the pending value follows.
    p.setValue(30);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(p.previewValue(), 30);

    p.setValue(-4);
    QCOMPARE(p.value(), 0);
    QCOMPARE(spy.size(), 2);
    // The two zeros are different things: the id of PEEP and its lower limit, to which -4 was
    // raised.
    QCOMPARE(spy.at(1), QList<QVariant>({0, 0}));
}

void TestIntegerEinstellParameter::previewCommit()
{
    IEP p(PARAMETERS, QStringLiteral("FREQ"));
    QSignalSpy spy(&p, &IEP::parameterChanged);

    QVERIFY(p.beginPreview());
    // Previews do not nest: a second begin is refused and leaves the first one open.
    QVERIFY(!p.beginPreview());
    // Limiting happens while the value is still pending, so 75 shows as 60 at once. The value
    // stays at 30 and no signal goes out before the commit.
    p.setPreviewValue(75);
    QCOMPARE(p.previewValue(), 60);
    QCOMPARE(p.value(), 30);
    QCOMPARE(spy.size(), 0);

    // The commit stores the pending 60 and emits once. Calling it again returns false because no
    // preview is open any more.
    QVERIFY(p.endPreview(true));
    QCOMPARE(p.value(), 60);
    QCOMPARE(p.previewValue(), 60);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), QList<QVariant>({3, 60}));
    QVERIFY(!p.isPreviewOpen());
    QVERIFY(!p.endPreview(true));
}

void TestIntegerEinstellParameter::previewDiscard()
{
    IEP p(PARAMETERS, QStringLiteral("FREQ"));
    QSignalSpy spy(&p, &IEP::parameterChanged);

    QVERIFY(p.beginPreview());
    p.setPreviewValue(12);
    // The return value says that a preview was open, not that something was stored.
    QVERIFY(p.endPreview(false));
    QCOMPARE(p.value(), 30);
    QCOMPARE(p.previewValue(), 30);
    QCOMPARE(spy.size(), 0);
    QVERIFY(!p.endPreview(false));
    // A new preview starts from the value.
    QVERIFY(p.beginPreview());
    QCOMPARE(p.previewValue(), 30);
}

void TestIntegerEinstellParameter::previewValueWithoutPreviewSetsValue()
{
    IEP p(PARAMETERS, QStringLiteral("FREQ"));
    QSignalSpy spy(&p, &IEP::parameterChanged);
    // With no preview open the call acts like setValue(): -3 is raised to 0, stored and signalled,
    // and the pending value follows.
    p.setPreviewValue(-3);
    QCOMPARE(p.value(), 0);
    QCOMPARE(p.previewValue(), 0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), QList<QVariant>({3, 0}));
}

void TestIntegerEinstellParameter::lowerLimitAboveValueEmitsBeforeStoring()
{
    IEP p(PARAMETERS, QStringLiteral("FREQ"));
    // Done before connecting, so this change does not show up in the lists.
    p.setValue(10);
    QList<int> valueDuringSignal;
    QList<QList<int>> emitted;
    connect(&p, &IEP::parameterChanged, this, [&](int id, int v) {
        emitted.append({id, v});
        valueDuringSignal.append(p.value());
    });

    // The new limit 40 lifts the value from 10. Unlike in setValue(), the signal goes out before
    // the value is stored: a receiver gets 40 as argument while value() still returns 10, so it
    // has to use the argument.
    p.setLowerLimit(40);
    QCOMPARE(emitted, QList<QList<int>>({{3, 40}}));
    QCOMPARE(valueDuringSignal, QList<int>({10}));
    QCOMPARE(p.value(), 40);
    QCOMPARE(p.previewValue(), 40);
    // The default moves too, from 30 to 40, and it does not return when the limit is lowered again
    // below.
    QCOMPARE(p.defaultValue(), 40);
    QCOMPARE(p.lowerLimit(), 40);

    // A limit below the value changes nothing but the limit.
    p.setLowerLimit(5);
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(p.value(), 40);
    QCOMPARE(p.defaultValue(), 40);
}

void TestIntegerEinstellParameter::upperLimitBelowValueEmitsBeforeStoring()
{
    IEP p(PARAMETERS, QStringLiteral("FREQ"));
    p.setValue(50);
    QList<int> valueDuringSignal;
    QList<QList<int>> emitted;
    connect(&p, &IEP::parameterChanged, this, [&](int id, int v) {
        emitted.append({id, v});
        valueDuringSignal.append(p.value());
    });

    // The mirror case: 50 is pulled down to 20, the signal again precedes the store, and the
    // default drops from 30 to 20.
    p.setUpperLimit(20);
    QCOMPARE(emitted, QList<QList<int>>({{3, 20}}));
    QCOMPARE(valueDuringSignal, QList<int>({50}));
    QCOMPARE(p.value(), 20);
    QCOMPARE(p.previewValue(), 20);
    QCOMPARE(p.defaultValue(), 20);
    QCOMPARE(p.upperLimit(), 20);
}

void TestIntegerEinstellParameter::crossedLimitsAreLogged()
{
    IEP p(PARAMETERS, QStringLiteral("PEEP"));
    // A lower limit above the upper limit 30 is accepted and leaves the range crossed.
    p.setLowerLimit(40);
    // In a crossed range the lower limit wins, so 10 becomes 40. The message about it is a warning
    // at level 3.
    QCOMPARE(p.getLimitedValue(10), 40);
    QCOMPARE(io->countLines(QStringLiteral("\"lowerLimit > upperLimit (40 > 30)\""), 3), 1);

    int v = 35;
    // Changes its argument in place and returns true here, where it had to alter it. 35 is above
    // the upper and below the lower limit, and again the lower one decides.
    QVERIFY(p.clampToLimits(v));
    QCOMPARE(v, 40);
}

void TestIntegerEinstellParameter::stepping_data()
{
    // With withRule the parameter's own step rule is installed first; without it the step is 1.
    // The columns up and down hold the result after limiting, so at a limit they equal the
    // starting value.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withRule");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");

    // The rule's 48 is raised to the lower limit 50.
    QTest::newRow("VT at 50") << "VT" << true << 50 << 55 << 50;
    QTest::newRow("VT at 300") << "VT" << true << 300 << 350 << 275;
    QTest::newRow("VT at 2000") << "VT" << true << 2000 << 2000 << 1950;
    QTest::newRow("MV_HIGH at 1000") << "MV_HIGH" << true << 1000 << 1100 << 1000;
    // At 10000 the step up is 500 but the step down 100: the width changes at this value, and each
    // direction uses the width of the range it enters.
    QTest::newRow("MV_HIGH at 10000") << "MV_HIGH" << true << 10000 << 10500 << 9900;
    QTest::newRow("ETCO2_HIGH at 600") << "ETCO2_HIGH" << true << 600 << 610 << 590;
    QTest::newRow("FREQ by 1") << "FREQ" << false << 30 << 31 << 29;
    QTest::newRow("FREQ at its limits") << "FREQ" << false << 60 << 60 << 59;
    QTest::newRow("PEEP at 0") << "PEEP" << false << 0 << 1 << 0;
    // Without an upper limit the step saturates instead of overflowing.
    QTest::newRow("OPMODESETTINGS at the top")
        << "OPMODESETTINGS" << false << INT_MAXIMUM << INT_MAXIMUM << INT_MAXIMUM - 1;
}

void TestIntegerEinstellParameter::stepping()
{
    QFETCH(QString, name);
    QFETCH(bool, withRule);
    QFETCH(int, from);
    QFETCH(int, up);
    QFETCH(int, down);

    IEP p(PARAMETERS, name);
    if (withRule) {
        p.setStepFunction(stepFunctionForParameter(p.id()));
        // Without this check a missing rule would quietly leave the parameter stepping by 1.
        QVERIFY(p.stepFunction() != nullptr);
    }
    // Taken before the steps to show that asking for a step computes a result and leaves the
    // stored value alone.
    const int before = p.value();
    // Receives the settings that a coupled step would affect; it must stay empty here.
    std::set<int> entangled;
    QCOMPARE(p.getStepUpValue(from, false, nullptr), up);
    QCOMPARE(p.getStepDownValue(from, false, nullptr), down);
    // Without a data pool coupling leaves the step alone and names no setting.
    QCOMPARE(p.getStepUpValue(from, true, &entangled), up);
    QCOMPARE(p.getStepDownValue(from, true, &entangled), down);
    QVERIFY(entangled.empty());
    QCOMPARE(p.value(), before);
    // With no data pool there is nothing to couple with, so the result is the plain value.
    QCOMPARE(p.getCoupledLimitedValue(), before);
}

void TestIntegerEinstellParameter::applyPresetValue()
{
    IEP p(PARAMETERS, QStringLiteral("VT"));
    QVERIFY(p.setPresetTableValue(Modus::IPPV, IEP::Erw, 550));
    // Called here for its side effect: leaving IPPV, where VT can be set, makes the parameter
    // remember its value of 100.
    p.adaptToModusChange(IEP::Erw, Modus::IPPV, Modus::SIMV);
    QCOMPARE(p.rememberedValue(), 100);

    // Created after the mode change so that it counts just the signal from applying the preset.
    QSignalSpy spy(&p, &IEP::parameterChanged);
    // Takes the 550 stored above and forgets the remembered 100, so a later mode change cannot
    // bring that back.
    p.applyPresetValue(IEP::Erw, Modus::IPPV);
    QCOMPARE(p.value(), 550);
    QCOMPARE(p.rememberedValue(), NONE);
    QCOMPARE(spy.size(), 1);

    // In an open preview only the pending value takes the preset.
    QVERIFY(p.beginPreview());
    p.applyPresetValue(IEP::KlKind, Modus::PCV);
    QCOMPARE(p.previewValue(), 100);
    QCOMPARE(p.value(), 550);
    // Discarding the preview keeps the value at 550, which makes the fall to 100 in the next step
    // visible.
    QVERIFY(p.endPreview(false));

    // An empty cell falls back to the default, reported as an error of the caller.
    p.applyPresetValue(IEP::Erw, 3);
    QCOMPARE(p.value(), 100);
    QCOMPARE(
        io->countLines(QStringLiteral("\"No preset value for mode=3 patientType=2, iep=2\""), 4),
        1);
}

void TestIntegerEinstellParameter::adaptToModusChange()
{
    IEP pinsp(PARAMETERS, QStringLiteral("PINSP"));
    // Not adjustable in IPPV: nothing is remembered, PCV takes its preset.
    pinsp.setValue(33);
    pinsp.adaptToModusChange(IEP::Erw, Modus::IPPV, Modus::PCV);
    QCOMPARE(pinsp.rememberedValue(), NONE);
    // The 33 is lost: it was neither remembered nor kept, and 20 is the preset for PCV.
    QCOMPARE(pinsp.value(), 20);

    // Adjustable in PCV: remembered; SIMV does not let it be set and takes its preset.
    pinsp.setValue(25);
    pinsp.adaptToModusChange(IEP::Erw, Modus::PCV, Modus::SIMV);
    QCOMPARE(pinsp.rememberedValue(), 25);
    QCOMPARE(pinsp.value(), 30);
    // The 30 from SIMV is not remembered, because PINSP cannot be set there. That is why the 25
    // from PCV survives this change.
    pinsp.adaptToModusChange(IEP::Erw, Modus::SIMV, Modus::CPAPASB);
    QCOMPARE(pinsp.value(), 5);

    // Back in an adjustable mode the remembered value returns.
    pinsp.adaptToModusChange(IEP::Erw, Modus::CPAPASB, Modus::BILEVEL);
    // The 25 was set in PCV and comes back in BILEVEL: there is one remembered value per
    // parameter, not one per mode.
    QCOMPARE(pinsp.value(), 25);
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::stateRecordLayout()
{
    IEP p(PARAMETERS, QStringLiteral("TI"));
    // This value is remembered by the mode change below and then replaced by 1600, so the first
    // two fields of the record hold different numbers.
    p.setValue(1500);
    QVERIFY(p.setPresetTableValue(Modus::SIMV, IEP::Erw, 2100));
    p.adaptToModusChange(IEP::Erw, Modus::IPPV, Modus::SIMV);
    QCOMPARE(p.rememberedValue(), 1500);
    p.setValue(1600);
    // setValue() does not touch the last saved value; exportState() does, as the check after the
    // export shows.
    QCOMPARE(p.lastSavedValue(), 741);

    StateRecord record;
    // Filled with a pattern first, so that bytes the export failed to write would not pass by
    // accident.
    record.fill('\x55');
    p.exportState(record.data());
    QCOMPARE(p.lastSavedValue(), 1600);

    const QByteArray bytes(record.data(), int(record.size()));
    // Value and remembered value in little-endian order: 1600 is 0x640, hence 40 06 00 00, and
    // 1500 is 0x5dc, hence dc 05 00 00.
    QCOMPARE(bytes.left(8), QByteArray::fromHex("40060000dc050000"));
    QCOMPARE(readCell(record, cellOffset(Modus::SIMV, IEP::Erw)), 2100);
    QCOMPARE(readCell(record, cellOffset(Modus::SIMV, IEP::Kind)), 1200);
    QCOMPARE(readCell(record, cellOffset(Modus::IPPV, IEP::KlKind)), 741);
    // Read as little-endian this is 0x80000000, the smallest 32-bit int. It is what an empty cell
    // looks like in the record, here because mode 0 has no default.
    QCOMPARE(bytes.mid(cellOffset(0, IEP::KlKind), 4), QByteArray::fromHex("00000080"));
    QCOMPARE(readCell(record, cellOffset(13, IEP::Erw)), 1852);
    QCOMPARE(readCell(record, cellOffset(10, IEP::Erw)), NONE);
}

void TestIntegerEinstellParameter::stateRecordRoundTrip()
{
    IEP source(PARAMETERS, QStringLiteral("PEEP"));
    source.setValue(7);
    // Makes the source remember 7. The 9 set afterwards keeps value and remembered value apart, so
    // the import cannot mix them up unnoticed.
    source.adaptToModusChange(IEP::Erw, Modus::PCV, Modus::INHALATION);
    source.setValue(9);
    QVERIFY(source.setPresetTableValue(Modus::APCV, IEP::KlKind, 12));
    StateRecord record;
    source.exportState(record.data());

    IEP target(PARAMETERS, QStringLiteral("PEEP"));
    QSignalSpy spy(&target, &IEP::parameterChanged);
    // Overwrites value, pending value, last saved and remembered value, and emits one signal
    // because 9 differs from the initial 0.
    target.importState(record.data());
    QCOMPARE(target.value(), 9);
    QCOMPARE(target.previewValue(), 9);
    QCOMPARE(target.lastSavedValue(), 9);
    QCOMPARE(target.rememberedValue(), 7);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), QList<QVariant>({0, 9}));

    // Exporting once more and comparing all bytes also covers the preset cells, among them the 12
    // set above, without reading each one.
    StateRecord again;
    target.exportState(again.data());
    QCOMPARE(QByteArray(again.data(), int(again.size())),
             QByteArray(record.data(), int(record.size())));
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::forgedStateRecordIsLimited()
{
    IEP source(PARAMETERS, QStringLiteral("PEEP"));
    StateRecord record;
    // Starts from a valid record so that the cells not overwritten below keep plausible content.
    source.exportState(record.data());
    writeCell(record, 0, 99999);
    // Limited to 0 and then kept as a remembered value: a negative number is not taken for the
    // empty marker.
    writeCell(record, 4, -5);
    writeCell(record, cellOffset(Modus::IPPV, IEP::Erw), 1000);
    writeCell(record, cellOffset(Modus::SIMV, IEP::Kind), -1000);
    // Lies within 0 to 30, so it has to come through unchanged beside the cells that get limited.
    writeCell(record, cellOffset(Modus::PCV, IEP::KlKind), 17);
    // Cells where the definition has no default must stay empty.
    writeCell(record, cellOffset(0, IEP::Erw), 7);
    writeCell(record, cellOffset(10, IEP::Kind), 8);

    IEP target(PARAMETERS, QStringLiteral("PEEP"));
    target.importState(record.data());
    QCOMPARE(target.value(), 30);
    QCOMPARE(target.lastSavedValue(), 30);
    QCOMPARE(target.rememberedValue(), 0);

    StateRecord stored;
    // The import shows its effect on the tables through a second export, which can be read with
    // the same offsets.
    target.exportState(stored.data());
    QCOMPARE(readCell(stored, cellOffset(Modus::IPPV, IEP::Erw)), 30);
    QCOMPARE(readCell(stored, cellOffset(Modus::SIMV, IEP::Kind)), 0);
    QCOMPARE(readCell(stored, cellOffset(Modus::PCV, IEP::KlKind)), 17);
    QCOMPARE(readCell(stored, cellOffset(0, IEP::Erw)), NONE);
    QCOMPARE(readCell(stored, cellOffset(10, IEP::Kind)), NONE);
    // Numbers out of range in a record are corrected without a message, unlike a preset set for a
    // cell that has no default.
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::stateRecordWithoutDefaultValues()
{
    IEP source(PARAMETERS, QStringLiteral("BRIGHTNESS"));
    source.setValue(40);
    StateRecord record;
    source.exportState(record.data());
    QCOMPARE(readCell(record, 0), 40);
    QCOMPARE(readCell(record, 4), NONE);
    // The record has the same size for a parameter without tables; the cells are present and all
    // marked empty.
    for (int mode = 0; mode < Modus::COUNT; ++mode) {
        for (int pt = 0; pt < IEP::PATIENT_TYPE_COUNT; ++pt)
            QCOMPARE(readCell(record, cellOffset(mode, pt)), NONE);
    }

    // An import does not create a table: the 55 is dropped while the value 40 from the same record
    // is taken over.
    writeCell(record, cellOffset(Modus::IPPV, IEP::Erw), 55);
    IEP target(PARAMETERS, QStringLiteral("BRIGHTNESS"));
    target.importState(record.data());
    QCOMPARE(target.value(), 40);
    QCOMPARE(target.rememberedValue(), NONE);
    StateRecord stored;
    target.exportState(stored.data());
    QCOMPARE(readCell(stored, cellOffset(Modus::IPPV, IEP::Erw)), NONE);
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::valueTableInHexadecimal()
{
    IEP p(PARAMETERS, QStringLiteral("CO2_SCALE_FACTOR"));
    QVERIFY(p.hasValueTable());
    // The table holds the bit patterns of floats as integers. All three are below 0x80000000 and
    // therefore fit a signed int; 0x3f800000, for instance, is 1.0.
    QCOMPARE(p.getValueById(QStringLiteral("mmHg")), 0x40f323d5);
    QCOMPARE(p.getValueById(QStringLiteral("volpercent")), 0x3f800000);
    QCOMPARE(p.getValueById(QStringLiteral("kPa")), 0x3f81a9fc);
    QCOMPARE(p.getIdByValue(0x3f81a9fc), QStringLiteral("kPa"));
    float factor = 0;
    const quint32 bits = quint32(p.getValueById(QStringLiteral("mmHg")));
    // Copying the bytes turns the integer into the float with the same bits; a numeric conversion
    // would give a number above one billion instead of 7.598124.
    std::memcpy(&factor, &bits, sizeof factor);
    QCOMPARE(factor, 7.598124f);
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::valueTableLookupsFailSoftly()
{
    IEP p(PARAMETERS, QStringLiteral("CO2_UNIT"));
    // An unknown key returns -1 and an unknown value an empty string, each with a warning at level
    // 3, so callers have to check the result themselves.
    QCOMPARE(p.getValueById(QStringLiteral("bar")), -1);
    QCOMPARE(io->countLines(QStringLiteral("\"value not found for key bar\""), 3), 1);
    QCOMPARE(p.getIdByValue(7), QString());
    QCOMPARE(io->countLines(QStringLiteral("\"id not found for value 7\""), 3), 1);
    QCOMPARE(p.getDisplayTextForValue(7), QString());
    QVERIFY(!io->hasFailure());

    IEP none(PARAMETERS, QStringLiteral("FREQ"));
    QVERIFY(!none.hasValueTable());
    QCOMPARE(none.getDisplayTextForValue(0), QString());
    // Asking for a display text without any table is a failed assertion at level 4, in contrast to
    // the warnings above. The call still returns, with an empty string.
    QCOMPARE(io->countLines(QStringLiteral("\"Assertion \"hasValueTable()\" failed.\""), 4), 1);
}

void TestIntegerEinstellParameter::valueTableRefUsesEarlierParameter()
{
    EinstellParameterSet set;
    QVERIFY(set.fillFromRepository(PARAMETERS));
    // Entry labels are empty until the translations are loaded, and a display text is checked
    // further down.
    set.updateTranslations();
    IEP *pressureRamp = set.getEPByID(EinstellParameterSet::PRESSURE_RAMP);
    IEP *flowRamp = set.getEPByID(EinstellParameterSet::FLOW_RAMP);
    IEP *triggerOnOff = set.getEPByID(EinstellParameterSet::TRIGGER_ON_OFF);
    IEP *niv = set.getEPByID(EinstellParameterSet::NIV);
    QVERIFY(pressureRamp && flowRamp && triggerOnOff && niv);

    // Comparing addresses shows that the table is borrowed, not copied: FLOW_RAMP points at the
    // table inside PRESSURE_RAMP, which therefore has to live as long as it.
    QVERIFY(flowRamp->getActiveValueTable() == &pressureRamp->getValueTable());
    QVERIFY(triggerOnOff->getActiveValueTable() == &niv->getValueTable());
    QVERIFY(flowRamp->hasValueTable());
    // getValueTable() returns the parameter's own entries, getActiveValueTable() the table in use.
    // For a borrower the first is empty while hasValueTable() is still true.
    QVERIFY(flowRamp->getValueTable().empty());
    QCOMPARE(pressureRamp->getValueById(QStringLiteral("medium")), 1);
    QVERIFY(!pressureRamp->getDisplayTextForValue(2).isEmpty());
    // Has to come before the lookups below, which add warnings.
    QCOMPARE(io->lines.size(), 0);

    // The own-entry lookups of a borrowing parameter find nothing.
    QCOMPARE(flowRamp->getDisplayTextForValue(1), QString());
    QCOMPARE(flowRamp->getValueById(QStringLiteral("medium")), -1);
    QCOMPARE(flowRamp->getIdByValue(1), QString());
    QCOMPARE(io->countLines(QStringLiteral("\"value not found for key medium\""), 3), 1);
    QVERIFY(!io->hasFailure());
}

void TestIntegerEinstellParameter::valueTableRefWithoutSetIsFatal()
{
    // The reference is resolved through a set. A parameter constructed alone has nowhere to look,
    // so it stays without a table and reports the missing name.
    IEP p(PARAMETERS, QStringLiteral("FLOW_RAMP"));
    QVERIFY(!p.hasValueTable());
    QCOMPARE(io->countLines(QStringLiteral("\"ref PRESSURE_RAMP not found!\""), 4), 1);
    QVERIFY(io->hasFailure());
}

void TestIntegerEinstellParameter::translationsOfLabels()
{
    // A repository of its own: the language stays switched.
    RepositoryUtilities repository;
    global::repository = &repository;
    IEP p(PARAMETERS, QStringLiteral("CO2_UNIT"));
    QCOMPARE(p.getDisplayTextForValue(0), QString());
    // The constructor fills the parameter's own label but not those of its table entries; this
    // call supplies them.
    p.updateTranslations();
    QCOMPARE(p.getDisplayTextForValue(0), QStringLiteral("mmHg"));
    QCOMPARE(p.getDisplayTextForValue(1), QStringLiteral("Vol%"));
    QCOMPARE(p.getDisplayTextForValue(2), QStringLiteral("kPa"));

    IEP o2(PARAMETERS, QStringLiteral("O2"));
    const QString german = o2.label();
    QCOMPARE(german, QString::fromUtf8("O₂-Konzentr."));
    QVERIFY(repository.setActiveLanguage("EN-GB"));
    o2.updateTranslations();
    QCOMPARE(o2.label(), repository.getLabel(PARAMETERS + QStringLiteral("O2")));
    // Guards the comparison above: had the switch no effect, repository and parameter would still
    // agree with each other.
    QVERIFY(o2.label() != german);
    // Going back and updating again shows that a label is replaced each time and does not stay at
    // the first translation.
    QVERIFY(repository.setActiveLanguage("DE-DE"));
    o2.updateTranslations();
    QCOMPARE(o2.label(), german);
}

void TestIntegerEinstellParameter::fixtureReadsWithinLimits()
{
    FixtureRepository fixture;
    QVERIFY(fixture.loaded);
    // Has to precede the construction below, because the parameter reads its definition through
    // this pointer.
    global::repository = &fixture;

    IEP p(PARAMETERS, QStringLiteral("GOOD"));
    QCOMPARE(p.id(), 90);
    QCOMPARE(p.defaultValue(), 50);
    QCOMPARE(p.value(), 50);
    QCOMPARE(p.scale(), 0);
    QCOMPARE(p.displayPrec(), 2);
    QCOMPARE(p.label(), QStringLiteral("Gut"));
    int cell = 0;
    // The three patient types hold 50, 10 and 20, so cells swapped between them would be noticed.
    QVERIFY(p.getDefaultTableValue(Modus::IPPV, IEP::Erw, &cell));
    QCOMPARE(cell, 50);
    QVERIFY(p.getDefaultTableValue(Modus::IPPV, IEP::Kind, &cell));
    QCOMPARE(cell, 10);
    QVERIFY(p.getDefaultTableValue(Modus::IPPV, IEP::KlKind, &cell));
    QCOMPARE(cell, 20);
    // Automatic base: a leading 0 is octal, "0x" hexadecimal.
    QCOMPARE(p.getValueById(QStringLiteral("low")), 8);
    QCOMPARE(p.getValueById(QStringLiteral("mid")), 30);
    QCOMPARE(p.getValueById(QStringLiteral("high")), 50);
    p.updateTranslations();
    QCOMPARE(p.getDisplayTextForValue(50), QStringLiteral("hoch"));
    QCOMPARE(io->lines.size(), 0);
}

void TestIntegerEinstellParameter::definitionErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");

    // The messages quote the full key of the element, so it is put together here. The outer
    // quotation marks are part of the recorded text.
    const QString key = PARAMETERS;
    QTest::newRow("unknown attribute")
        << "BADATTR" << 4 << "\"unknown attribute in \"" + key + "BADATTR\": \"COLOR\":\"red\"\"";
    QTest::newRow("unknown mode") << "BADMODE" << 4 << "\"Unknown breathing modus: \"FOO\"\"";
    QTest::newRow("unknown mode attribute") << "BADMODEATTR" << 4
                                            << "\"Unknown attribute in key \"" + key
            + "BADMODEATTR/DefaultValues/IPPV\": Name = Foo; Value = 2\"";
    QTest::newRow("missing ref") << "BADREF" << 4 << "\"ref NOPE not found!\"";
    QTest::newRow("missing element")
        << "MISSING" << 4 << "\"tokenList is empty for entry=<" + key + "MISSING>\"";
    // The one warning among the rows: an unknown child is reported at level 3, the rest at level
    // 4.
    QTest::newRow("unknown child")
        << "ODDCHILD" << 3 << "\"" + key + "ODDCHILD: unknown subkey Extra\"";
    // A display-only mode name has no table row.
    QTest::newRow("display mode in the tables") << "DISPLAYMODE" << 4 << "\"Assertion \"";
}

void TestIntegerEinstellParameter::definitionErrors()
{
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(QString, text);

    FixtureRepository fixture;
    QVERIFY(fixture.loaded);
    global::repository = &fixture;
    // Drops what loading may have recorded, so that the count below covers just the constructor.
    // It does not lower the failure flag, so the last check also needs a load without failure.
    io->clearRecords();

    // The constructor does all the reading, so the expected message exists as soon as it returns.
    // It returns for faulty definitions too.
    IEP p(PARAMETERS, name);
    QCOMPARE(io->countLines(text, level), 1);
    // Works in both directions: level 4 must raise the flag and level 3 must not.
    QCOMPARE(io->hasFailure(), level == 4);
}

CORVANA_TEST_MAIN(TestIntegerEinstellParameter)
#include "tst_integereinstellparameter.moc"
