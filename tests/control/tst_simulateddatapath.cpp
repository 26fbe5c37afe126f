#include "alarms/alarmlist.h"
#include "alarms/alarmmanager.h"
#include "alarms/ialarm_basic.h"
#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/sensorinterface.h"
#include "control/sim/breathsimulationmodel.h"
#include "control/sim/sensorsimulation.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "platform/randomgenerator.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <memory>

// The whole road of the measurements in the simulator: settings in the data pool, the
// sensor side started by the data reduction, the simulation answering its commands, and
// the reduced values the view would show and the alarms they raise.
class TestSimulatedDataPath : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressureControlledVentilationReachesTheDataReduction();
    void functionCheckGives500RecordsThenStops();
    void pressureAlarmByMode_data();
    void pressureAlarmByMode();

private:
    void set(int id, int value);
    // The settings a new patient of the group starts the mode with.
    void applyPresets(int mode, IntegerEinstellParameter::PATIENT_TYPE group);
    // Simulates the cycles, with the curve tick's reduction every 25 ms.
    void run(int cycles);

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<BreathSimulationModel> model;
    DatenReduzieren *reduction = nullptr;
    SensorSimulation *simulation = nullptr;
    qint64 elapsedMs = 0;
};

void TestSimulatedDataPath::init()
{
    device = std::make_unique<TestDevice>();
    model = std::make_unique<BreathSimulationModel>();
    model->setDefaults();
    model->reset();
    RandomGenerator::instance()->seed(1);
    global::simulation = model.get();

    // Pressure-controlled adult: PINSP 20, PEEP 5, 12 /min, TI 1.7 s, no patient trigger.
    set(EinstellParameterSet::B_MODE, Modus::PCV);
    set(EinstellParameterSet::PMAX, 40);
    set(EinstellParameterSet::PINSP, 20);
    set(EinstellParameterSet::PEEP, 5);
    set(EinstellParameterSet::FREQ, 12);
    set(EinstellParameterSet::TI, 1700);
    set(EinstellParameterSet::VT, 500);
    set(EinstellParameterSet::TRIGGER_ON_OFF, 0);
    device->datenpool->updateXcModulData();
    const XC_MODUL_DATA_BP record = device->datenpool->getXcModulData();
    QCOMPARE(int(record.mode), Modus::PCV);
    QCOMPARE(int(record.pressure), 20);
    QCOMPARE(int(record.peep), 5);
    QCOMPARE(int(record.freq), 12);
    QCOMPARE(int(record.ti), 1700);

    QVERIFY(device->datenpool->saveXmlToo);
    reduction = device->datenpool->getDatenReduzieren();
    QVERIFY(reduction);
    reduction->startXC();
    SensorInterface *sensors = device->io.getSensors();
    QVERIFY(sensors);
    simulation = sensors->getSimulation();
    QVERIFY(simulation);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0)); // no version request
    device->io.startClock();
    elapsedMs = 0;
}

void TestSimulatedDataPath::cleanup()
{
    if (reduction)
        reduction->stopXC(false);
    reduction = nullptr;
    simulation = nullptr;
    device.reset();
    global::simulation = nullptr;
    model.reset();
}

void TestSimulatedDataPath::set(int id, int value)
{
    IntegerEinstellParameter *parameter = device->datenpool->getEPByID(unsigned(id));
    QVERIFY(parameter);
    parameter->setValue(value);
    QCOMPARE(parameter->value(), value);
}

void TestSimulatedDataPath::applyPresets(int mode, IntegerEinstellParameter::PATIENT_TYPE group)
{
    for (IntegerEinstellParameter *parameter :
         device->datenpool->getEPSet()->getEinstellParameter()) {
        if (parameter && parameter->hasDefaultValues())
            parameter->applyPresetValue(group, mode);
    }
    set(EinstellParameterSet::B_MODE, mode);
    set(EinstellParameterSet::PATIENT, int(group));
}

void TestSimulatedDataPath::run(int cycles)
{
    for (int i = 0; i < cycles; ++i) {
        simulation->step();
        const qint64 before = elapsedMs;
        elapsedMs += SensorSimulation::CYCLE_MS;
        device->io.advanceMs(SensorSimulation::CYCLE_MS);
        if (elapsedMs / 25 != before / 25)
            reduction->fetchNewData();
    }
}

void TestSimulatedDataPath::pressureControlledVentilationReachesTheDataReduction()
{
    reduction->sendCommand(0x33, 0, 0, 0, 0);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x33));
    simulation->step();
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    QCOMPARE(reduction->getPhase(), quint8(1));
    QCOMPARE(device->io.countLines("\"starte Beatmung\""), 1);

    run(3000); // 30 s
    QVERIFY(reduction->isVentilationSeen());
    // Rate and minute volume from the flow sensor's evaluation of the last five breaths:
    // 60 / (1.7 s + 3.3 s) = 12 /min as set.
    QVERIFY2(qAbs(reduction->getAf() - 12.0f) < 0.01f,
             qPrintable(QString::number(reduction->getAf())));
    // Each volume is 1500 x 0.33 = 495 ml scattered by +-6 %, corrected for 1050 hPa.
    QVERIFY2(reduction->getVte() >= 457 && reduction->getVte() <= 516,
             qPrintable(QString::number(reduction->getVte())));
    QVERIFY2(reduction->getVti() >= 457 && reduction->getVti() <= 516,
             qPrintable(QString::number(reduction->getVti())));
    QVERIFY2(reduction->getMve() >= 12 * 0.457f && reduction->getMve() <= 12 * 0.516f,
             qPrintable(QString::number(reduction->getMve())));
    // CO2 and O2 arrive as well.
    QCOMPARE(reduction->getEtco2Percent(), 4.0f);
    QVERIFY(reduction->getO2Concentration() > 0);
    QVERIFY(!device->io.hasFailure());
}

void TestSimulatedDataPath::functionCheckGives500RecordsThenStops()
{
    reduction->sendCommand(0x35, 0, 0, 0, 0);
    int functionCheckRecords = 0;
    for (int i = 0; i < 600; ++i) {
        simulation->step();
        device->io.advanceMs(SensorSimulation::CYCLE_MS);
        QVERIFY(reduction->fetchNewData()); // one record each
        if (reduction->getPhase() == 10) {
            QCOMPARE(i, functionCheckRecords);
            ++functionCheckRecords;
        } else {
            QCOMPARE(reduction->getPhase(), quint8(11));
        }
    }
    QCOMPARE(functionCheckRecords, 500);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    QCOMPARE(device->io.countLines("\"funktionskontrolle done\""), 1);
    QVERIFY(!device->io.hasFailure());
}

void TestSimulatedDataPath::pressureAlarmByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("pinspAtPmax");
    QTest::addColumn<bool>("alarm");

    // The oxygen modes send their own fixed pressure, pre-oxygenation's at its fixed PMAX.
    QTest::newRow("pre-oxygenation") << Modus::PREOXYGENATION << false << false;
    QTest::newRow("inhalation") << Modus::INHALATION << false << false;
    QTest::newRow("PCV") << Modus::PCV << false << false;
    // The user's own PINSP at the user's own PMAX.
    QTest::newRow("PCV, PINSP = PMAX") << Modus::PCV << true << true;
}

// A minute of an adult's ventilation at the mode's presets, from the data pool through the
// simulated board to the alarm manager: the pressure-limit alarm at every alarm tick.
void TestSimulatedDataPath::pressureAlarmByMode()
{
    QFETCH(int, mode);
    QFETCH(bool, pinspAtPmax);
    QFETCH(bool, alarm);

    applyPresets(mode, IntegerEinstellParameter::Erw);
    if (pinspAtPmax)
        set(EinstellParameterSet::PINSP,
            device->datenpool->getEPByID(EinstellParameterSet::PMAX)->value());
    device->datenpool->updateXcModulData();
    const XC_MODUL_DATA_BP record = device->datenpool->getXcModulData();
    // The board gets a pressure at its PMAX: pre-oxygenation's fixed 10 mbar, or the user's.
    if (mode == Modus::PREOXYGENATION || pinspAtPmax)
        QVERIFY(record.pressure >= record.pmax);

    AlarmManager alarms;
    IAlarm_Basic *pressureHigh = nullptr;
    for (IAlarm_Basic *a : alarms.getAlarmList()->getAlarms()) {
        if (a->getLogName() == QLatin1String("pressureHigh"))
            pressureHigh = a;
    }
    QVERIFY(pressureHigh);

    reduction->sendCommand(0x33, 0, 0, 0, 0);
    for (int tick = 1; tick <= 600; ++tick) {
        run(10);
        alarms.updateAlarms();
        QVERIFY2(isVentilating(reduction->getPhase()), qPrintable(QString::number(tick)));
        QVERIFY2(pressureHigh->isActive() == alarm, qPrintable(QString::number(tick)));
    }
    QVERIFY(!device->io.hasFailure());
}

CORVANA_TEST_MAIN(TestSimulatedDataPath)
#include "tst_simulateddatapath.moc"
