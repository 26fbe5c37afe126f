/*
 * Fills a complete parameter set from the product definition and checks what comes out: element
 * order, lookup by id, forwarded signals, labels and step rules. For each test init() builds a
 * message recorder, a repository and a set in that order, and cleanup() undoes them in reverse.
 * The set finds its definitions through the global repository pointer, so that pointer has to be
 * in place before the fill. Expected errors are checked by counting recorded messages at a given
 * level and asking the recorder whether a failure was noted.
 */
#include "app/globals.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"
#include "datapool/stepfunctions.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <memory>

namespace {

// The slash at the end belongs to the value: element names are appended to it directly to form a
// key.
const QString PARAMETERS
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");

using Set = EinstellParameterSet;

} // namespace

class TestEinstellParameterSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillsInDefinitionOrder();
    void idConstantsNameTheirElements_data();
    void idConstantsNameTheirElements();
    void unknownIdIsFatalAndNull();
    void changeIsReEmittedWithinSetValue();
    void translationsReachEveryParameter();
    void missingSectionIsFatal();
    void stepRulesAreInstalled_data();
    void stepRulesAreInstalled();

private:
    // Declared in order of dependency, so even without cleanup() the members would be destroyed
    // from the set back to the recorder.
    std::unique_ptr<TestIoManager> io;
    std::unique_ptr<RepositoryUtilities> repository;
    std::unique_ptr<Set> set;
};

void TestEinstellParameterSet::init()
{
    // The recorder comes first so that messages from loading and filling are caught too;
    // fillsInDefinitionOrder() relies on this when it expects no lines.
    io = std::make_unique<TestIoManager>();
    repository = std::make_unique<RepositoryUtilities>();
    // A plain pointer without ownership; the unique_ptr above keeps the object alive.
    global::repository = repository.get();
    set = std::make_unique<Set>();
    QVERIFY(set->fillFromRepository(PARAMETERS));
}

void TestEinstellParameterSet::cleanup()
{
    // The set goes while its repository still exists, and the global pointer is cleared before the
    // object behind it is deleted, so it does not dangle between tests.
    set.reset();
    global::repository = nullptr;
    repository.reset();
    io.reset();
}

void TestEinstellParameterSet::fillsInDefinitionOrder()
{
    // Nothing has been called since init(), so this covers loading the repository and filling the
    // set.
    QCOMPARE(io->lines.size(), 0);
    QVERIFY(!io->hasFailure());

    const auto &list = set->getEinstellParameter();
    QCOMPARE(int(list.size()), 66);
    QStringList first;
    for (int i = 0; i < 4; ++i)
        first << list[i]->name();
    QCOMPARE(first, QStringList({"PEEP", "PINSP", "PMAX", "VT"}));
    QCOMPARE(list.back()->name(), QStringLiteral("CO2_SCALE_FACTOR"));
    QCOMPARE(list.back()->id(), 66);

    // Between VT and CO2_SCALE_FACTOR the ids ascend, without 4.
    QList<int> ids;
    // Writing i + 1 on the left keeps the last element out without computing size() - 1, which
    // would wrap around for an empty list.
    for (std::size_t i = 4; i + 1 < list.size(); ++i)
        ids << list[i]->id();
    QList<int> expected;
    // 51 is missing from this run as well as 4. The 63 numbers from 3 to 65 less these two give 61
    // ids, which with the four elements before and the one after make the 66 counted above.
    for (int id = 3; id <= 65; ++id) {
        if (id != 4 && id != 51)
            expected << id;
    }
    QCOMPARE(ids, expected);

    int persistent = 0;
    for (const IntegerEinstellParameter *p : list)
        persistent += p->persistent() ? 1 : 0;
    // The other ten elements of the 66 are not persistent.
    QCOMPARE(persistent, 56);
}

void TestEinstellParameterSet::idConstantsNameTheirElements_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // One row for each of the 66 elements, so an element added to the definition needs a row here
    // besides the new count in fillsInDefinitionOrder(). Constant and element name are spelled
    // alike except for ALARMLED_BRIGHTNESS, whose element is called AlarmLED.
    const QList<QPair<int, const char *>> constants = {
        {Set::PEEP, "PEEP"},
        {Set::PINSP, "PINSP"},
        {Set::VT, "VT"},
        {Set::FREQ, "FREQ"},
        {Set::B_MODE, "B_MODE"},
        {Set::DELTA_P, "DELTA_P"},
        {Set::TRIGGER_INSP, "TRIGGER_INSP"},
        {Set::TRIGGER_EXSP, "TRIGGER_EXSP"},
        {Set::O2, "O2"},
        {Set::PRESSURE_RAMP, "PRESSURE_RAMP"},
        {Set::FLOW_RAMP, "FLOW_RAMP"},
        {Set::FLOW_DECREASING, "FLOW_DECREASING"},
        {Set::NIV, "NIV"},
        {Set::VT_HIGH, "VT_HIGH"},
        {Set::VT_LOW, "VT_LOW"},
        {Set::MV_HIGH, "MV_HIGH"},
        {Set::MV_LOW, "MV_LOW"},
        {Set::FSP_HIGH, "FSP_HIGH"},
        {Set::APNOE_TIME, "APNOE_TIME"},
        {Set::ETCO2_HIGH, "ETCO2_HIGH"},
        {Set::ETCO2_LOW, "ETCO2_LOW"},
        {Set::CO2I_HIGH, "CO2I_HIGH"},
        {Set::PRAEOXY, "PRAEOXY"},
        {Set::GAS_TYPE, "GAS_TYPE"},
        {Set::Absaugrate, "Absaugrate"},
        {Set::TRIGGER_ON_OFF, "TRIGGER_ON_OFF"},
        {Set::Manometer_ON_OFF, "Manometer_ON_OFF"},
        {Set::CO2_UNIT, "CO2_UNIT"},
        {Set::TI, "TI"},
        {Set::AUTO_ALARM_LIMITS, "AUTO_ALARM_LIMITS"},
        {Set::PATIENT, "PATIENT"},
        {Set::BRIGHTNESS, "BRIGHTNESS"},
        {Set::AUDIO_VOLUME, "AUDIO_VOLUME"},
        {Set::NIGHT_MODE, "NIGHT_MODE"},
        {Set::Year, "Year"},
        {Set::Month, "Month"},
        {Set::Day, "Day"},
        {Set::Hour, "Hour"},
        {Set::Minute, "Minute"},
        {Set::CO2Module, "CO2Module"},
        {Set::BRIGHTNESS_NIGHT, "BRIGHTNESS_NIGHT"},
        {Set::CURVE_VIEW, "CURVE_VIEW"},
        {Set::PreoxyPressure, "PreoxyPressure"},
        {Set::BACKUPVENTILATION, "BACKUPVENTILATION"},
        {Set::BACKUP_PEEP, "BACKUP_PEEP"},
        {Set::BACKUP_PINSP, "BACKUP_PINSP"},
        {Set::BACKUP_VT, "BACKUP_VT"},
        {Set::BACKUP_FREQ, "BACKUP_FREQ"},
        {Set::BACKUP_TI, "BACKUP_TI"},
        {Set::BACKUP_PRESS_CONTROL, "BACKUP_PRESS_CONTROL"},
        {Set::PMAX, "PMAX"},
        {Set::CO2_PUMP_ON, "CO2_PUMP_ON"},
        {Set::PLATEAU_TIME_PERCENT, "PLATEAU_TIME_PERCENT"},
        {Set::BLUETOOTH_ENABLE, "BLUETOOTH_ENABLE"},
        {Set::ALARM_MUTE, "ALARM_MUTE"},
        {Set::TRIGGER_WINDOW, "TRIGGER_WINDOW"},
        {Set::FLOWTRIGGERACTIVE, "FLOWTRIGGERACTIVE"},
        {Set::OPMODESETTINGS, "OPMODESETTINGS"},
        {Set::GenderMF, "GenderMF"},
        {Set::BodyHeight, "BodyHeight"},
        {Set::ScreenshotNo, "ScreenshotNo"},
        {Set::VtKg, "VtKg"},
        {Set::HygFilter_s, "HygFilter_s"},
        {Set::HygFilterWear, "HygFilterWear"},
        {Set::ALARMLED_BRIGHTNESS, "AlarmLED"},
        {Set::CO2_SCALE_FACTOR, "CO2_SCALE_FACTOR"},
    };
    for (const auto &constant : constants)
        QTest::newRow(constant.second) << constant.first << QString::fromLatin1(constant.second);
}

void TestEinstellParameterSet::idConstantsNameTheirElements()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    // The cast is needed because the column is an int, and QFETCH must use the same type as
    // addColumn.
    const IntegerEinstellParameter *p = set->getEPByID(unsigned(id));
    QVERIFY(p);
    QCOMPARE(p->name(), name);
}

void TestEinstellParameterSet::unknownIdIsFatalAndNull()
{
    // 4 is the gap in the id sequence, so it lies inside the range of valid ids and still has no
    // element.
    QVERIFY(set->getEPByID(4) == nullptr);
    QCOMPARE(io->countLines(QStringLiteral("\"EinstellParameter 4 not found!\""), 4), 1);
    QVERIFY(io->hasFailure());
}

void TestEinstellParameterSet::changeIsReEmittedWithinSetValue()
{
    IntegerEinstellParameter *vt = set->getEPByID(Set::VT);
    QVERIFY(vt);
    // Raised just around the setValue() call below. A receiver that sees it set ran synchronously;
    // a queued delivery would record 0.
    bool inSetValue = false;
    QStringList heard;
    // Connected before the listener on the set, yet expected second in the list: Qt calls
    // receivers in the order of connection, and the set connected itself to the parameter during
    // the fill.
    connect(vt, &IntegerEinstellParameter::parameterChanged, this, [&](int id, int v) {
        heard << QStringLiteral("parameter %1 %2 %3").arg(id).arg(v).arg(inSetValue);
    });
    connect(set.get(), &Set::einstellParameterChanged, this, [&](int id, int v) {
        // Reading the parameter inside the slot shows that setValue() stores first and emits
        // afterwards.
        heard << QStringLiteral("set %1 %2 %3 stored %4")
                     .arg(id)
                     .arg(v)
                     .arg(inSetValue)
                     .arg(vt->value());
    });

    inSetValue = true;
    vt->setValue(700);
    inSetValue = false;
    // The set is the first receiver of parameterChanged: it re-emits from inside that
    // emission, before receivers connected later, and both arrive within setValue.
    QCOMPARE(heard, QStringList({"set 2 700 1 stored 700", "parameter 2 700 1"}));

    // An unchanged value emits nothing, so the list stays at two entries.
    vt->setValue(700);
    QCOMPARE(heard.size(), 2);

    // The set's signal comes only from the parameter's own emission.
    vt->blockSignals(true);
    // Blocking silences the parameter but does not keep it from storing 800.
    vt->setValue(800);
    vt->blockSignals(false);
    QCOMPARE(heard.size(), 2);
    QCOMPARE(vt->value(), 800);
}

void TestEinstellParameterSet::translationsReachEveryParameter()
{
    // The switch needs no undoing, since the next test gets a new repository.
    QVERIFY(repository->setActiveLanguage("EN-GB"));
    set->updateTranslations();
    for (const IntegerEinstellParameter *p : set->getEinstellParameter()) {
        QCOMPARE(p->label(), repository->getLabel(p->internalKey()));
        // Entry labels have keys of their own below the parameter, such as
        // CO2_SCALE_FACTOR/ValueTable/mmHg after the common prefix.
        for (const ValueTableEntry &entry : p->getValueTable())
            QCOMPARE(
                entry.label,
                repository->getLabel(p->internalKey() + QStringLiteral("/ValueTable/") + entry.id));
    }
    // The loop would also pass if both sides were empty, so two concrete texts are checked as
    // well.
    const IntegerEinstellParameter *ramp = set->getEPByID(Set::PRESSURE_RAMP);
    QVERIFY(ramp);
    QVERIFY(!ramp->getDisplayTextForValue(0).isEmpty());
    QCOMPARE(set->getEPByID(Set::O2)->label(), QString::fromUtf8("O₂ conc."));
}

void TestEinstellParameterSet::missingSectionIsFatal()
{
    // A second set, because the one from init() is already filled.
    Set empty;
    QVERIFY(!empty.fillFromRepository(QStringLiteral("/MainApplication/NoSuchSection/")));
    QCOMPARE(io->countLines(QStringLiteral("\"List of EinstellParameter is empty!\""), 4), 1);
    QVERIFY(io->hasFailure());
    QVERIFY(empty.getEinstellParameter().empty());
}

void TestEinstellParameterSet::stepRulesAreInstalled_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    // From 300 the way up is 50 and the way down 25, so a rule may depend on the direction.
    QTest::newRow("VT") << int(Set::VT) << 300 << 350 << 275;
    QTest::newRow("BACKUP_VT at its lower limit") << int(Set::BACKUP_VT) << 50 << 55 << 50;
    QTest::newRow("MV_LOW") << int(Set::MV_LOW) << 10000 << 10500 << 9900;
    QTest::newRow("O2") << int(Set::O2) << 45 << 50 << 40;
    // Both limits of this parameter are 100, which leaves no room for a step.
    QTest::newRow("AlarmLED") << int(Set::ALARMLED_BRIGHTNESS) << 100 << 100 << 100;
    QTest::newRow("PRAEOXY by 1") << int(Set::PRAEOXY) << 7 << 8 << 6;
}

void TestEinstellParameterSet::stepRulesAreInstalled()
{
    QFETCH(int, id);
    QFETCH(int, from);
    QFETCH(int, up);
    QFETCH(int, down);
    // Filling the set does not install the rules; without this call the VT row would not get its
    // step of 50.
    installStepFunctions(set.get());
    const IntegerEinstellParameter *p = set->getEPByID(unsigned(id));
    QVERIFY(p);
    // The step starts from the argument, not from the stored value, so the parameter need not be
    // set first. False and the null pointer ask for the step without coupling to other settings.
    QCOMPARE(p->getStepUpValue(from, false, nullptr), up);
    QCOMPARE(p->getStepDownValue(from, false, nullptr), down);
    QCOMPARE(io->lines.size(), 0);
}

// The include after this line is needed because a Q_OBJECT class defined in a .cpp file has its
// moc code compiled into the same file.
CORVANA_TEST_MAIN(TestEinstellParameterSet)
#include "tst_einstellparameterset.moc"
