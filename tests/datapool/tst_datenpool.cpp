/*
 * Checks the data pool: its start without stored data, the factory reset, the languages, the rules
 * that couple settings, and the record built for the XC board. Most tests write settings through
 * apply or ep and then ask the pool for a limited value, a trigger window or the encoded record,
 * which follows the settings only after updateXcModulData. Settings pending in a preview count for
 * the coupling rules before they are taken over. Two start-up tests drop the common device and
 * build their own pool, because they must prepare its surroundings before init. SyncData is tested
 * here as well, including with a second thread writing.
 */
#include "app/globals.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "datapool/stepfunctions.h"
#include "support/testbluetoothadapter.h"
#include "support/testdevice.h"
#include "support/testiomanager.h"
#include "support/testlanguages.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <memory>
#include <utility>

namespace {

using Set = EinstellParameterSet;

// Pairs of (setting id, value).
using Settings = QList<int>;

// Payload for the SyncData tests. The writer thread keeps b equal to -a, so a mixture of two
// records can be recognised.
struct Counted
{
    int a;
    int b;
};

} // namespace

class TestDatenPool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithFactoryDefaultsWithoutStoredData();
    void keepsAFilterDueTimeThatIsSet();
    void bluetoothAddressIsReadWithoutStoredData_data();
    void bluetoothAddressIsReadWithoutStoredData();
    void factoryResetReplacesTheParameterSet();
    void deletingThePoolStopsTheSensorSide();

    void languageChangeTranslatesAndSignalsOnce();
    void unknownLanguageChangesNothing();

    void couplingRules_data();
    void couplingRules();
    void couplingReadsPendingValues();
    void stepOfPeepStopsAtPinspInPcv();

    void adjustableInCurrentMode_data();
    void adjustableInCurrentMode();

    void effectiveTriggerWindow_data();
    void effectiveTriggerWindow();

    void xcRecordPressureAndMode_data();
    void xcRecordPressureAndMode();
    void xcRecordEveryByte();
    void xcRecordLongTiIsUnsigned();
    void xcRecordAtFrequency60AndTi1000();

    void syncDataReturnsTheLatestPut();
    void syncDataSequenceRule_data();
    void syncDataSequenceRule();
    void syncDataNeverTearsARecord();

    void endPreviewInstallsTheOxygenFlowRule();
    void historiesKeepTheirNewest4000Pairs();

private:
    void apply(const Settings &settings);
    // Looks the parameter up on each call. This matters after a factory reset, which replaces the
    // whole set and with it the parameter objects.
    IntegerEinstellParameter *ep(int id) { return device->datenpool->getEPByID(unsigned(id)); }
    DatenPool *pool() { return device->datenpool.get(); }

    std::unique_ptr<TestDevice> device;
};

void TestDatenPool::init()
{
    device = std::make_unique<TestDevice>();
}

void TestDatenPool::cleanup()
{
    // Some tests reset the device themselves, so there may be no log left to look at.
    if (device)
        QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
    device.reset();
}

void TestDatenPool::apply(const Settings &settings)
{
    // Writes the pairs in list order; an id without a value at the end is skipped. The coupling
    // rules do not stop these writes, so a row can set up PINSP 8 below PEEP 10.
    for (int i = 0; i + 1 < settings.size(); i += 2)
        ep(settings[i])->setValue(settings[i + 1]);
}

void TestDatenPool::startsWithFactoryDefaultsWithoutStoredData()
{
    const auto &languages = pool()->getLanguageList();
    QCOMPARE(QStringList(languages.begin(), languages.end()), TestLanguages::codes());
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("EN-GB"));
    QCOMPARE(pool()->getActiveLanguageIndex(), 6);
    QVERIFY(pool()->factoryDefaultsLoaded);
    QCOMPARE(ep(Set::PATIENT)->value(), 0);
    // A fresh pool enables each mode except APCV and INHALATION.
    for (int mode = 0; mode < Modus::COUNT; ++mode)
        QCOMPARE(pool()->modeEnabled[mode], mode != Modus::APCV && mode != Modus::INHALATION);
    // The filter falls due 15768000 s after the device's clock time, which is 182.5 days or half a
    // year.
    QCOMPARE(pool()->filterChangeTime, TestDevice::DEFAULT_NOW + 15768000);
    QCOMPARE(device->io.factoryDefaultsCount, 1);
    // Missing stored data is logged as an error but must not be fatal, as the next check shows.
    QCOMPARE(device->io.countLines("invalid or non existent DatenPoolFile.", LOG_LEVEL_ERROR), 1);
    QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
    // Value-table labels are translated by the language change at the end of start-up.
    QCOMPARE(ep(Set::PRESSURE_RAMP)->getDisplayTextForValue(2), QStringLiteral("steep"));
    // The step rules are installed.
    QVERIFY(ep(Set::VT)->stepFunction() == StepFunction(stepVt));
    QVERIFY(ep(Set::ALARMLED_BRIGHTNESS)->stepFunction() == StepFunction(step100));
    // The flags of a fresh pool.
    QVERIFY(pool()->saveXmlToo);
    QVERIFY(pool()->showStartNotices);
    QVERIFY(!pool()->savingEnabled);
    QVERIFY(!pool()->getAlarmList());
    QVERIFY(pool()->getDatenReduzieren());
    // The record was handed over.
    QCOMPARE(pool()->getXcModulData().vt, qint16(ep(Set::VT)->value()));
}

void TestDatenPool::keepsAFilterDueTimeThatIsSet()
{
    // The common device has already initialised its pool. This test needs one whose due time is
    // set before init.
    device.reset();
    TestDevice::removeStoredData();
    TestIoManager io;
    RepositoryUtilities repository;
    // The globals are in place before init runs, as they would be in the application.
    global::repository = &repository;
    {
        DatenPool datenpool;
        global::datenpool = &datenpool;
        // At this clock time a newly calculated due time would be far from 1234, so the two cannot
        // be confused.
        io.setWallDateTime(QDateTime::fromSecsSinceEpoch(2000000000));
        datenpool.filterChangeTime = 1234;
        datenpool.init();
        QCOMPARE(datenpool.filterChangeTime, qint64(1234));
        // Cleared while the pool still exists, so the global does not point to a destroyed object
        // once the scope ends.
        global::datenpool = nullptr;
    }
    global::repository = nullptr;
}

void TestDatenPool::bluetoothAddressIsReadWithoutStoredData_data()
{
    QTest::addColumn<quint64>("address");
    QTest::newRow("module answers") << quint64(0x0012345678ABull);
    // An address of 0 stands for no answer: init then logs an error and stores nothing.
    QTest::newRow("module silent") << quint64(0);
}

void TestDatenPool::bluetoothAddressIsReadWithoutStoredData()
{
    QFETCH(quint64, address);
    device.reset();
    TestIoManager io;
    TestBluetoothAdapter adapter;
    adapter.localAddress = address;
    // Has to be set before init, which is where the pool asks the adapter for the address.
    io.btAdapter = &adapter;
    RepositoryUtilities repository;
    global::repository = &repository;
    {
        DatenPool datenpool;
        global::datenpool = &datenpool;
        datenpool.init();
        // Exactly one standby call, with false, and one address request with a timeout of 5000,
        // whether the module answers or not.
        QCOMPARE(adapter.standbyCalls, QList<bool>({false}));
        QCOMPARE(adapter.addressTimeouts, QList<int>({5000}));
        QCOMPARE(datenpool.btAddress, qint64(address));
        QCOMPARE(adapter.addressStoredCount, address ? 1 : 0);
        QCOMPARE(io.countLines("Could not get internal BT address!", LOG_LEVEL_ERROR),
                 address ? 0 : 1);
        global::datenpool = nullptr;
    }
    // The adapter is declared after io and so destroyed before it; without this line io would be
    // left with a dangling pointer.
    io.btAdapter = nullptr;
    global::repository = nullptr;
}

void TestDatenPool::factoryResetReplacesTheParameterSet()
{
    // Moves one value of each kind away from its default, so that the reset has something to undo.
    // The Bluetooth address is the exception that must survive.
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 4711;
    pool()->modeEnabled[Modus::APCV] = true;
    pool()->btAddress = 99;
    pool()->factoryDefaultsLoaded = false;
    ep(Set::PEEP)->setValue(12);
    // Kept only to compare addresses; it must not be dereferenced after the reset.
    const EinstellParameterSet *old = pool()->getEPSet();
    QVERIFY(pool()->setActiveLanguage("DE-DE"));

    pool()->loadFactoryDefaults();

    QVERIFY(pool()->getEPSet() != old);
    QCOMPARE(ep(Set::PEEP)->value(), 0);
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_DEVICE], 0);
    QVERIFY(!pool()->modeEnabled[Modus::APCV]);
    QCOMPARE(pool()->btAddress, qint64(99));
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("EN-GB"));
    QVERIFY(pool()->factoryDefaultsLoaded);
    // Labels come with the new set, value-table labels only with the next language change.
    QCOMPARE(ep(Set::PRESSURE_RAMP)->label(), QStringLiteral("Pressure ramp"));
    QCOMPARE(ep(Set::PRESSURE_RAMP)->getDisplayTextForValue(2), QString());
}

void TestDatenPool::deletingThePoolStopsTheSensorSide()
{
    // There has to be a sensor side first, or the final check would hold without the pool doing
    // anything.
    QVERIFY(device->io.createSensors(SensorInterface::Service::SERVICE_IDLE));
    // The global goes first, so that it never points to a pool that is being destroyed.
    global::datenpool = nullptr;
    device->datenpool.reset();
    QVERIFY(!device->io.getSensors());
}

void TestDatenPool::languageChangeTranslatesAndSignalsOnce()
{
    QSignalSpy changed(pool(), &DatenPool::languageChanged);
    QVERIFY(pool()->setActiveLanguage("DE-DE"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pool()->getActiveLanguageIndex(), 4);
    // One change has to reach both the parameter's own label and the texts of its value table.
    QCOMPARE(ep(Set::PRESSURE_RAMP)->label(), QStringLiteral("Druckrampe"));
    QCOMPARE(ep(Set::PRESSURE_RAMP)->getDisplayTextForValue(0), QStringLiteral("flach"));
}

void TestDatenPool::unknownLanguageChangesNothing()
{
    QSignalSpy changed(pool(), &DatenPool::languageChanged);
    QVERIFY(!pool()->setActiveLanguage("XX-XX"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("EN-GB"));
    QCOMPARE(device->io.countLines("language XX-XX not found", LOG_LEVEL_ERROR), 1);
    // The old texts stay as well, so the language is not left half changed.
    QCOMPARE(ep(Set::PRESSURE_RAMP)->label(), QStringLiteral("Pressure ramp"));
}

// A row applies its settings and then proposes a value for one id. The rules act in two ways:
// between PEEP and PINSP, and between their backup pair, the value is held at the partner, while a
// conflict with PMAX or DELTA_P lets the value pass. In both cases marks names the settings in
// conflict.
void TestDatenPool::couplingRules_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<int>>("marks");

    const int mode = Set::B_MODE;
    QTest::newRow("PEEP up to PINSP in PCV is held there")
        << Settings {mode, Modus::PCV, Set::PMAX, 30, Set::PINSP, 20, Set::PEEP, 19} << Set::PEEP
        << 21 << 20 << QList<int> {Set::PINSP};
    QTest::newRow("PEEP in CPAPASB is not held by PINSP")
        << Settings {mode, Modus::CPAPASB, Set::PMAX, 30, Set::PINSP, 20, Set::PEEP, 19}
        << Set::PEEP << 21 << 21 << QList<int> {};
    QTest::newRow("PEEP above PMAX is only marked")
        << Settings {mode, Modus::IPPV, Set::PMAX, 20, Set::PEEP, 20} << Set::PEEP << 21 << 21
        << QList<int> {Set::PMAX};
    // The limit for PEEP is PMAX - DELTA_P = 25 - 15 = 10, so 11 is over it. PINSP at 30 is far
    // enough away to play no part.
    QTest::newRow("PEEP above PMAX - dP in BILEVEL marks PMAX and DELTA_P")
        << Settings {mode, Modus::BILEVEL, Set::PMAX, 25,           Set::PINSP,
                     30,   Set::PEEP,      10,        Set::DELTA_P, 15}
        << Set::PEEP << 11 << 11 << QList<int> {Set::PMAX, Set::DELTA_P};
    // The same numbers as in the row above. PCV has no DELTA_P, so the limit is 25 - 0 = 25 and 11
    // raises no mark.
    QTest::newRow("dP of a mode without it counts as 0")
        << Settings {mode, Modus::PCV, Set::PMAX, 25,           Set::PINSP,
                     30,   Set::PEEP,  10,        Set::DELTA_P, 15}
        << Set::PEEP << 11 << 11 << QList<int> {};
    QTest::newRow("PINSP below PEEP is held at PEEP")
        << Settings {mode, Modus::PCV, Set::PMAX, 30, Set::PEEP, 10, Set::PINSP, 11} << Set::PINSP
        << 9 << 10 << QList<int> {Set::PEEP};
    QTest::newRow("PINSP above PMAX is only marked")
        << Settings {mode, Modus::PCV, Set::PMAX, 30, Set::PEEP, 5, Set::PINSP, 30} << Set::PINSP
        << 31 << 31 << QList<int> {Set::PMAX};
    QTest::newRow("DELTA_P above PMAX - PEEP is only marked")
        << Settings {mode, Modus::BILEVEL, Set::PMAX, 25, Set::PEEP, 10, Set::DELTA_P, 15}
        << Set::DELTA_P << 16 << 16 << QList<int> {Set::PMAX, Set::PEEP};
    QTest::newRow("PMAX below PINSP is not blocked")
        << Settings {mode, Modus::PCV, Set::PMAX, 20, Set::PEEP, 5, Set::PINSP, 20} << Set::PMAX
        << 19 << 19 << QList<int> {Set::PINSP};
    // PEEP + DELTA_P = 10 + 15 = 25 is above the proposed 24. PINSP at 20 still fits and is not
    // marked.
    QTest::newRow("PMAX below PEEP + dP marks PEEP and DELTA_P")
        << Settings {mode, Modus::BILEVEL, Set::PMAX, 30,           Set::PINSP,
                     20,   Set::PEEP,      10,        Set::DELTA_P, 15}
        << Set::PMAX << 24 << 24 << QList<int> {Set::PEEP, Set::DELTA_P};
    QTest::newRow("PMAX below PINSP in IPPV, where PINSP is not set")
        << Settings {mode, Modus::IPPV, Set::PMAX, 30, Set::PEEP, 0, Set::PINSP, 20} << Set::PMAX
        << 10 << 10 << QList<int> {};
    QTest::newRow("BACKUP_PEEP held at BACKUP_PINSP under pressure control")
        << Settings {Set::PMAX,         30, Set::BACKUP_PRESS_CONTROL, 1,
                     Set::BACKUP_PINSP, 15, Set::BACKUP_PEEP,          14}
        << Set::BACKUP_PEEP << 16 << 15 << QList<int> {Set::BACKUP_PINSP};
    QTest::newRow("BACKUP_PEEP free without pressure control")
        << Settings {Set::PMAX,         30, Set::BACKUP_PRESS_CONTROL, 0,
                     Set::BACKUP_PINSP, 15, Set::BACKUP_PEEP,          14}
        << Set::BACKUP_PEEP << 16 << 16 << QList<int> {};
    // BACKUP_PINSP is put at 40 so that it does not hold the value, which leaves PMAX as the only
    // conflict.
    QTest::newRow("BACKUP_PEEP above PMAX is only marked")
        << Settings {Set::PMAX,         20, Set::BACKUP_PRESS_CONTROL, 1,
                     Set::BACKUP_PINSP, 40, Set::BACKUP_PEEP,          20}
        << Set::BACKUP_PEEP << 21 << 21 << QList<int> {Set::PMAX};
    QTest::newRow("BACKUP_PINSP below BACKUP_PEEP is held")
        << Settings {Set::PMAX,        30, Set::BACKUP_PRESS_CONTROL, 1,
                     Set::BACKUP_PEEP, 10, Set::BACKUP_PINSP,         11}
        << Set::BACKUP_PINSP << 9 << 10 << QList<int> {Set::BACKUP_PEEP};
    // The two backup rules differ: BACKUP_PEEP is held only under pressure control, BACKUP_PINSP
    // in either case.
    QTest::newRow("BACKUP_PINSP held also without pressure control")
        << Settings {Set::PMAX,        30, Set::BACKUP_PRESS_CONTROL, 0,
                     Set::BACKUP_PEEP, 10, Set::BACKUP_PINSP,         11}
        << Set::BACKUP_PINSP << 9 << 10 << QList<int> {Set::BACKUP_PEEP};
    QTest::newRow("BACKUP_PINSP above PMAX is only marked")
        << Settings {Set::PMAX,        20, Set::BACKUP_PRESS_CONTROL, 0,
                     Set::BACKUP_PEEP, 10, Set::BACKUP_PINSP,         20}
        << Set::BACKUP_PINSP << 25 << 25 << QList<int> {Set::PMAX};
    // The proposed 19 is itself below PMAX 20, but it is held at BACKUP_PEEP 25. The result
    // therefore marks both settings.
    QTest::newRow("BACKUP_PINSP with its PEEP above PMAX under pressure control")
        << Settings {Set::PMAX,         20, Set::BACKUP_PRESS_CONTROL, 1,
                     Set::BACKUP_PINSP, 25, Set::BACKUP_PEEP,          25}
        << Set::BACKUP_PINSP << 19 << 25 << QList<int> {Set::BACKUP_PEEP, Set::PMAX};
    QTest::newRow("other settings are free")
        << Settings {Set::FREQ, 12} << Set::FREQ << 99 << 99 << QList<int> {};
}

void TestDatenPool::couplingRules()
{
    QFETCH(Settings, settings);
    QFETCH(int, id);
    QFETCH(int, proposed);
    QFETCH(int, expected);
    QFETCH(QList<int>, marks);
    apply(settings);

    EntangledList list;
    QCOMPARE(pool()->limitToCoupledParameters(id, proposed, &list), expected);
    QCOMPARE(list, EntangledList(marks.begin(), marks.end()));
    // Without a list the value is the same.
    QCOMPARE(pool()->limitToCoupledParameters(id, proposed, nullptr), expected);
}

void TestDatenPool::couplingReadsPendingValues()
{
    apply({Set::B_MODE, Modus::PCV, Set::PMAX, 40, Set::PINSP, 20, Set::PEEP, 10});
    pool()->beginPreview();
    // The stored PINSP of 20 would hold PEEP at 20. That 24 passes without a mark shows that the
    // pending 25 is used.
    ep(Set::PINSP)->setPreviewValue(25);
    EntangledList list;
    QCOMPARE(pool()->limitToCoupledParameters(Set::PEEP, 24, &list), 24);
    QVERIFY(list.empty());
    // A pending mode without PINSP frees PEEP from it.
    ep(Set::B_MODE)->setPreviewValue(Modus::CPAPASB);
    // 30 is above the pending PINSP of 25 and below PMAX 40, so only the pending mode can explain
    // that it passes.
    QCOMPARE(pool()->limitToCoupledParameters(Set::PEEP, 30, &list), 30);
    // Drops the pending values, so the preview does not outlast the test.
    pool()->endPreview(false);
}

void TestDatenPool::stepOfPeepStopsAtPinspInPcv()
{
    apply({Set::B_MODE, Modus::PCV, Set::PMAX, 30, Set::PINSP, 10, Set::PEEP, 10});
    IntegerEinstellParameter *peep = ep(Set::PEEP);
    EntangledList list;
    // With true the step obeys the coupling: 11 would be above PINSP, so PEEP stays at 10. With
    // false, below, the same step reaches 11.
    QCOMPARE(peep->getStepUpValue(10, true, &list), 10);
    QCOMPARE(list, EntangledList({Set::PINSP}));
    QCOMPARE(peep->getStepUpValue(10, false, nullptr), 11);
    QCOMPARE(peep->getStepDownValue(10, true, nullptr), 9);
    // The parameter's coupled value follows the same rules.
    peep->setValue(12);
    QCOMPARE(peep->getCoupledLimitedValue(), 10);
}

void TestDatenPool::adjustableInCurrentMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("pinsp");
    QTest::addColumn<bool>("volumeControlled");
    QTest::newRow("IPPV") << Modus::IPPV << false << true;
    QTest::newRow("PCV") << Modus::PCV << true << false;
    QTest::newRow("CPAPASB") << Modus::CPAPASB << false << false;
}

void TestDatenPool::adjustableInCurrentMode()
{
    QFETCH(int, mode);
    QFETCH(bool, pinsp);
    QFETCH(bool, volumeControlled);
    ep(Set::B_MODE)->setValue(mode);
    QCOMPARE(pool()->isAdjustable(Set::PINSP), pinsp);
    // -1 stands for the current mode and must agree with the call that gives no mode.
    QCOMPARE(pool()->isAdjustable(Set::PINSP, -1), pinsp);
    QCOMPARE(pool()->isVolumeControlled(-1), volumeControlled);
    // An explicit mode wins over the current one.
    QCOMPARE(pool()->isAdjustable(Set::PINSP, Modus::PCV), true);
}

void TestDatenPool::effectiveTriggerWindow_data()
{
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("expected");
    // The limit is the share of the expiration left after 600 ms. The cycle is 60000 / 12 = 5000
    // ms, the expiration 5000 - 1852 = 3148 ms, and (3148 - 600) / 3148 gives 81 %.
    QTest::newRow("12/min, Ti 1852: 100 is sent as 81") << 12 << 1852 << 100 << 81;
    QTest::newRow("12/min, Ti 1852: 20 stays") << 12 << 1852 << 20 << 20;
    // The expiration is 3000 - 1000 = 2000 ms, and 1400 / 2000 gives 70 %.
    QTest::newRow("20/min, Ti 1000: limit 70") << 20 << 1000 << 100 << 70;
    // A rate of 0 has no cycle length to divide by, so the window is passed on as set.
    QTest::newRow("rate 0: no limit") << 0 << 1852 << 100 << 100;
    QTest::newRow("60/min, Ti 1000: no expiration, no window") << 60 << 1000 << 20 << 0;
    // The cycle is 3000 ms, so the expiration would be -2000 ms; the window must become 0 and not
    // negative.
    QTest::newRow("Ti longer than the cycle") << 20 << 5000 << 20 << 0;
    QTest::newRow("expiration shorter than 600 ms") << 60 << 500 << 20 << 0;
}

void TestDatenPool::effectiveTriggerWindow()
{
    QFETCH(int, freq);
    QFETCH(int, ti);
    QFETCH(int, window);
    QFETCH(int, expected);
    apply({Set::FREQ, freq, Set::TI, ti, Set::TRIGGER_WINDOW, window});
    QCOMPARE(pool()->getEffectiveTriggerWindow(), expected);
}

void TestDatenPool::xcRecordPressureAndMode_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<int>("peepByte");
    QTest::addColumn<int>("pressureByte");
    QTest::addColumn<int>("modeByte");

    // Three different pressures, so the byte shows which setting the mode sends as its pressure.
    const Settings pressures {Set::PMAX, 35, Set::PEEP, 8, Set::PINSP, 22};
    QTest::newRow("IPPV: PMAX") << (Settings {Set::B_MODE, Modus::IPPV} + pressures) << 8 << 35
                                << Modus::IPPV;
    QTest::newRow("PCV: PINSP") << (Settings {Set::B_MODE, Modus::PCV} + pressures) << 8 << 22
                                << Modus::PCV;
    QTest::newRow("CPAPASB: PEEP")
        << (Settings {Set::B_MODE, Modus::CPAPASB} + pressures) << 8 << 8 << Modus::CPAPASB;
    // Each value is limited against the other's stored value: PEEP 10 comes down to PINSP 8, while
    // PINSP 8 goes up to PEEP 10. The bytes are therefore 8 and 10.
    QTest::newRow("PCV: PEEP and PINSP coupled")
        << Settings {Set::B_MODE, Modus::PCV, Set::PMAX, 35, Set::PEEP, 10, Set::PINSP, 8} << 8
        << 10 << Modus::PCV;
    // The oxygen modes send a fixed pressure and not a setting: PMAX is 20 in both rows, but 10
    // and 60 go out. The mode byte is that of IPPV.
    QTest::newRow("PREOXYGENATION: 10, sent as IPPV")
        << (Settings {Set::B_MODE, Modus::PREOXYGENATION, Set::PMAX, 20}) << 0 << 10 << Modus::IPPV;
    QTest::newRow("INHALATION: 60, sent as IPPV")
        << (Settings {Set::B_MODE, Modus::INHALATION, Set::PMAX, 20}) << 0 << 60 << Modus::IPPV;
}

void TestDatenPool::xcRecordPressureAndMode()
{
    QFETCH(Settings, settings);
    QFETCH(int, peepByte);
    QFETCH(int, pressureByte);
    QFETCH(int, modeByte);
    apply(settings);
    // Changed settings reach the record only through this call; without it the bytes would still
    // be those from the start.
    pool()->updateXcModulData();
    const QByteArray bytes = pool()->getXcModulData().encode();
    // The cast to quint8 comes first because char may be signed, which would turn bytes from 128
    // up into negative numbers.
    QCOMPARE(int(quint8(bytes[1])), peepByte);
    QCOMPARE(int(quint8(bytes[2])), pressureByte);
    QCOMPARE(int(quint8(bytes[10])), modeByte);
}

void TestDatenPool::xcRecordEveryByte()
{
    const std::pair<int, int> values[] = {
        {Set::B_MODE, Modus::BILEVEL},
        {Set::APNOE_TIME, 25},
        {Set::PMAX, 35},
        {Set::PINSP, 22},
        {Set::PEEP, 7},
        {Set::TI, 1852},
        {Set::FREQ, 12},
        {Set::VT, 650},
        {Set::DELTA_P, 9},
        {Set::TRIGGER_INSP, 4},
        {Set::TRIGGER_EXSP, 35},
        {Set::TRIGGER_WINDOW, 100},
        {Set::O2, 60},
        {Set::PRESSURE_RAMP, 2},
        {Set::FLOW_RAMP, 1},
        {Set::PLATEAU_TIME_PERCENT, 10},
        {Set::NIV, 1},
        {Set::TRIGGER_ON_OFF, 1},
        {Set::FLOWTRIGGERACTIVE, 0},
        {Set::FLOW_DECREASING, 1},
        {Set::GAS_TYPE, 2},
        {Set::PRAEOXY, 15},
    };
    for (const auto &[id, value] : values)
        ep(id)->setValue(value);
    pool()->updateXcModulData();
    // Two-byte values have the low byte first: 1852 is 0x073c and becomes 3c 07, 650 is 0x028a and
    // becomes 8a 02. The window of 100 goes out as 81, limited by FREQ 12 and TI 1852.
    const QByteArray expected = QByteArray::fromHex("19" // apnoea time 25 s
                                                    "07" // PEEP
                                                    "16" // BILEVEL: PINSP
                                                    "00"
                                                    "3c07" // TI 1852
                                                    "0c" // FREQ
                                                    "00"
                                                    "8a02" // VT 650
                                                    "04" // mode
                                                    "09" // DELTA_P
                                                    "04" // trigger insp.
                                                    "23" // trigger exp.
                                                    "51" // window 81
                                                    "23" // PMAX
                                                    "3c" // O2
                                                    "02"
                                                    "01"
                                                    "0a" // plateau
                                                    "01"
                                                    "01"
                                                    "00"
                                                    "01"
                                                    "02" // gas type
                                                    "0f"); // O2 flow
    QCOMPARE(expected.size(), XC_MODUL_DATA_BP::RECORD_SIZE);
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(pool()->getXcModulData().encode().toHex(), expected.toHex());
}

void TestDatenPool::xcRecordLongTiIsUnsigned()
{
    // One breath a minute gives a cycle of 60000 ms, which makes room for a TI of 59000. That is
    // beyond the 32767 of a signed 16-bit number.
    apply({Set::B_MODE, Modus::IPPV, Set::FREQ, 1, Set::TI, 59000});
    pool()->updateXcModulData();
    const XC_MODUL_DATA_BP record = pool()->getXcModulData();
    QCOMPARE(record.ti, quint16(59000));
    const QByteArray bytes = record.encode();
    // 59000 is 0xe678, with the low byte first.
    QCOMPARE(quint8(bytes[4]), quint8(0x78));
    QCOMPARE(quint8(bytes[5]), quint8(0xe6));
}

void TestDatenPool::xcRecordAtFrequency60AndTi1000()
{
    // The cycle is 60000 / 60 = 1000 ms, as long as TI, so the expiration is 0 ms. Rate and TI
    // must go out unchanged, with the window at 0 and no fatal line.
    apply({Set::B_MODE, Modus::IPPV, Set::FREQ, 60, Set::TI, 1000, Set::TRIGGER_WINDOW, 20});
    pool()->updateXcModulData();
    const XC_MODUL_DATA_BP record = pool()->getXcModulData();
    QCOMPARE(record.freq, quint8(60));
    QCOMPARE(record.ti, quint16(1000));
    QCOMPARE(record.triggerWindow, quint8(0));
    QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
}

void TestDatenPool::syncDataReturnsTheLatestPut()
{
    SyncData<Counted> sync(Counted {0, 0});
    QCOMPARE(sync.get().a, 0);
    // Two puts without a get in between: the reader must receive the second, with both fields from
    // it.
    sync.put(Counted {1, 10});
    sync.put(Counted {2, 20});
    const Counted got = sync.get();
    QCOMPARE(got.a, 2);
    QCOMPARE(got.b, 20);
    // A get does not consume.
    QCOMPARE(sync.get().a, 2);
}

// The rows fit one rule: A is taken if the unsigned difference A - B is at most 0x80000000. Across
// the wrap 0 - 0xFFFFFFFF is 1, so A counts as newer; 5 - 6 gives 0xFFFFFFFF, so B does.
void TestDatenPool::syncDataSequenceRule_data()
{
    QTest::addColumn<quint32>("sequenceA");
    QTest::addColumn<quint32>("sequenceB");
    QTest::addColumn<bool>("takeA");
    QTest::newRow("equal") << 5u << 5u << true;
    QTest::newRow("A newer") << 6u << 5u << true;
    QTest::newRow("B newer") << 5u << 6u << false;
    QTest::newRow("A newer across the wrap") << 0u << 0xFFFFFFFFu << true;
    QTest::newRow("B newer across the wrap") << 0xFFFFFFFFu << 1u << false;
    QTest::newRow("A ahead by 0x7FFFFFFE") << 0x7FFFFFFEu << 0u << true;
    QTest::newRow("A ahead by 0x80000000") << 0x80000000u << 0u << true;
    // One step past half of the number range, where B starts to count as the newer one.
    QTest::newRow("A ahead by 0x80000001") << 0x80000001u << 0u << false;
}

void TestDatenPool::syncDataSequenceRule()
{
    QFETCH(quint32, sequenceA);
    QFETCH(quint32, sequenceB);
    QFETCH(bool, takeA);
    QCOMPARE(SyncData<Counted>::isANewerOrEqual(sequenceA, sequenceB), takeA);
}

void TestDatenPool::syncDataNeverTearsARecord()
{
    constexpr int PUTS = 200000;
    SyncData<Counted> sync(Counted {0, 0});
    std::atomic<bool> done {false};
    std::unique_ptr<QThread> writer(QThread::create([&] {
        // Starts at 1, so each put differs from the initial record.
        for (int i = 1; i <= PUTS; ++i)
            sync.put(Counted {i, -i});
        // Set after the last put. The flag is atomic because the reading loop polls it from the
        // other thread.
        done = true;
    }));
    writer->start();
    int torn = 0;
    int gets = 0;
    while (!done) {
        const Counted got = sync.get();
        if (got.b != -got.a)
            ++torn;
        ++gets;
    }
    // The thread uses sync and done by reference, so it must have ended before they go out of
    // scope. The checks follow the wait because a failing one returns at once.
    writer->wait();
    QCOMPARE(torn, 0);
    // Without a single get during the writing, the count of torn records would prove nothing.
    QVERIFY(gets > 0);
    QCOMPARE(sync.get().a, PUTS);
}

void TestDatenPool::endPreviewInstallsTheOxygenFlowRule()
{
    pool()->beginPreview();
    ep(Set::B_MODE)->setPreviewValue(Modus::PREOXYGENATION);
    // With true the pending mode is taken over, and the step rule for PRAEOXY is exchanged along
    // with it.
    pool()->endPreview(true);
    QVERIFY(ep(Set::PRAEOXY)->stepFunction() == StepFunction(stepPraeoxyPreoxygenation));

    // Sets the rule directly, without a preview or a change of the mode setting.
    pool()->setPraeoxyStepFunction(Modus::INHALATION);
    QVERIFY(ep(Set::PRAEOXY)->stepFunction() == StepFunction(stepPraeoxyInhalation));

    pool()->beginPreview();
    ep(Set::B_MODE)->setPreviewValue(Modus::IPPV);
    pool()->endPreview(true);
    // Outside the oxygen modes no rule is installed, and the parameter steps by one, from 3 to 4.
    QVERIFY(ep(Set::PRAEOXY)->stepFunction() == StepFunction(nullptr));
    QCOMPARE(ep(Set::PRAEOXY)->getStepUpValue(3, false, nullptr), 4);
}

void TestDatenPool::historiesKeepTheirNewest4000Pairs()
{
    PairList &history = pool()->getPairList(DatenPool::PRESSURE_HISTORY);
    QCOMPARE(history.size(), std::size_t(0));
    // One pair more than the history holds, so exactly the oldest pair, (0, 0), has to go.
    for (int i = 0; i < 4001; ++i)
        history.append(i, i * 10);
    QCOMPARE(history.size(), std::size_t(4000));
    QCOMPARE(history.getPairs().front(), PairList::Pair(1, 10));
    QCOMPARE(history.getPairs().back(), PairList::Pair(4000, 40000));
    // Each history has its own list, so filling one leaves the others empty.
    QCOMPARE(pool()->getPairList(DatenPool::FLOW_HISTORY).size(), std::size_t(0));
}

CORVANA_TEST_MAIN(TestDatenPool)
#include "tst_datenpool.moc"
