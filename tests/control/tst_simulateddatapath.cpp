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
// the reduced values the view would show.
class TestSimulatedDataPath : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressureControlledVentilationReachesTheDataReduction();
    void functionCheckGives500RecordsThenStops();

private:
    void set(int id, int value);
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

CORVANA_TEST_MAIN(TestSimulatedDataPath)
#include "tst_simulateddatapath.moc"
