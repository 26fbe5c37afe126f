/*
 * Runs the sensor simulation cycle by cycle against a simulated patient and checks the records it
 * hands out, its answers to commands, its frame encoding and the value histories. Control goes in
 * through command(), which queues a code in the command manager, or through the settings copy that
 * the simulation reads. steps() then runs the cycles, moves the test clock along and takes one
 * sensor and one alarm record per cycle out of the two FIFOs. A command has to be queued before
 * the cycle that is to answer it; that cycle is index 0 of the records returned.
 */
#include "app/globals.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensordata.h"
#include "control/link/xccmdmanager.h"
#include "control/link/xccommandack.h"
#include "control/sim/breathsimulationmodel.h"
#include "control/sim/sensorsimulation.h"
#include "datapool/datenpool.h"
#include "platform/randomgenerator.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <cstring>
#include <memory>

namespace {

// Twelve breaths a minute make a breath of 5 s, and a Ti of 1700 ms leaves 3.3 s for the
// expiration. At 10 ms a cycle that is 500 cycles a breath, with the flip to expiration at cycle
// 170. The cycle numbers expected in the tests follow from these values.
XC_MODUL_DATA_BP pressureControlledAdult()
{
    XC_MODUL_DATA_BP s;
    s.vt = 500;
    s.freq = 12;
    s.ti = 1700;
    s.pressure = 20;
    s.pmax = 40;
    s.peep = 5;
    s.apnoeTime = 20;
    s.mode = 6;
    s.o2 = 40;
    return s;
}

} // namespace

// The slots share the members at the end of the class. init() fills them before each slot and each
// data row, and cleanup() empties them again, so no state passes from one test to the next.
class TestSensorSimulation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startVentilationIsAcknowledgedInTheSameCycle();
    void functionCheckRuns500Cycles();
    void stoppingTheFunctionCheck();
    void versionRequestIsAnswered();
    void unknownCommandIsAcknowledgedAndIgnored();
    void stopCommandEndsTheCycles();
    void oxygenByGasType_data();
    void oxygenByGasType();
    void frame_data();
    void frame();
    void co2InvalidForTheFirst12Cycles();
    void statusEdges();
    void flowSensorRecordsCarryEvaluatedBreaths();
    void apnoeaFlagReachesTheBreathEvaluation();
    void timerDrivesTheCycles();
    void historiesKeepTheNewest4000Pairs();

private:
    // Runs n cycles and returns the sensor records they produced (the caller owns them).
    std::vector<std::unique_ptr<SensorData>> steps(int n);
    bool command(quint8 code);

    // Declared in the order they are needed: the simulation is constructed on the two FIFOs and
    // the command manager, so it comes after them and goes before them.
    std::unique_ptr<TestIoManager> io;
    std::unique_ptr<BreathSimulationModel> model;
    std::unique_ptr<NonBlockingFifo<SensorData>> sensorFifo;
    std::unique_ptr<NonBlockingFifo<AlarmSharedData>> alarmFifo;
    std::unique_ptr<XCCmdManager> cmdManager;
    std::unique_ptr<SensorSimulation> simulation;
    // The settings reader returns this copy, so a test changes it before calling steps() and the
    // next cycles work with the new values.
    XC_MODUL_DATA_BP settings;
};

// Builds the objects from the bottom up: the test I/O first, then the model, then the FIFOs and
// the command manager that the simulation's constructor takes by reference.
void TestSensorSimulation::init()
{
    io = std::make_unique<TestIoManager>();
    model = std::make_unique<BreathSimulationModel>();
    model->setDefaults();
    model->reset();
    model->setPoolReader([] { return BreathSimulationModel::PoolValues(); });
    // A fixed seed repeats the same random sequence in each test, so the volume bounds checked
    // further down do not depend on chance.
    RandomGenerator::instance()->seed(1);
    // The global is a plain pointer to the model owned here. cleanup() sets it back to null before
    // the model is destroyed.
    global::simulation = model.get();
    sensorFifo = std::make_unique<NonBlockingFifo<SensorData>>(150);
    alarmFifo = std::make_unique<NonBlockingFifo<AlarmSharedData>>(150);
    cmdManager = std::make_unique<XCCmdManager>();
    simulation = std::make_unique<SensorSimulation>(*sensorFifo, *alarmFifo, *cmdManager);
    settings = pressureControlledAdult();
    // The lambda captures this and returns a copy of settings on each call, which is how a change
    // made after init() still arrives.
    simulation->setSettingsReader([this] { return settings; });
}

// Tears down in the opposite order to init(): the simulation goes before the FIFOs and the command
// manager it refers to, and the global pointer is cleared before its model goes.
void TestSensorSimulation::cleanup()
{
    simulation.reset();
    cmdManager.reset();
    alarmFifo.reset();
    sensorFifo.reset();
    global::simulation = nullptr;
    model.reset();
    io.reset();
}

// An empty vector is the failure signal: it comes back when a cycle did not yield exactly one
// record of each kind or when the two disagree. Tests that compare the size therefore check this
// too.
std::vector<std::unique_ptr<SensorData>> TestSensorSimulation::steps(int n)
{
    std::vector<std::unique_ptr<SensorData>> records;
    for (int i = 0; i < n; ++i) {
        simulation->step();
        // The clock moves by one cycle after each step, so time-outs and time stamps see the same
        // 10 ms per record that a running timer would give.
        io->advanceMs(SensorSimulation::CYCLE_MS);
        // One record of each kind per cycle.
        SensorData *record = sensorFifo->get();
        AlarmSharedData *alarm = alarmFifo->get();
        // get() hands over a raw pointer, null when nothing was queued. Deleting null does
        // nothing, so one path covers a missing record as well as a surplus one.
        if (!record || !alarm || !sensorFifo->isEmpty() || !alarmFifo->isEmpty()) {
            delete record;
            delete alarm;
            return {};
        }
        if (alarm->phase != record->phase || !alarm->untouched
            || alarm->syTaven.vte != record->syTaven.vte)
            return {};
        delete alarm;
        // From here the vector owns the record; the alarm record was needed for the comparison
        // only.
        records.emplace_back(record);
    }
    return records;
}

// Sends the code with four zero parameters and returns whether the manager accepted it. The answer
// appears in cmdAck of a record once a cycle has run.
bool TestSensorSimulation::command(quint8 code)
{
    return cmdManager->addCommand(code, 0, 0, 0, 0);
}

// Three idle cycles show phase 11 without an acknowledgement. The command queued after them is
// answered in the very next record, which already has phase 1, and the record after that carries
// no second acknowledgement.
void TestSensorSimulation::startVentilationIsAcknowledgedInTheSameCycle()
{
    auto idle = steps(3);
    QCOMPARE(idle.size(), size_t(3));
    QCOMPARE(idle[2]->phase, quint8(11));
    QVERIFY(!idle[2]->cmdAck);

    QVERIFY(command(0x33));
    auto records = steps(2);
    QCOMPARE(records.size(), size_t(2));
    QVERIFY(records[0]->cmdAck);
    QCOMPARE(records[0]->cmdAck->bytes[0], quint8(1));
    QCOMPARE(records[0]->cmdAck->bytes[1], quint8(0x33));
    QCOMPARE(records[0]->phase, quint8(1));
    QCOMPARE(io->countLines("\"starte Beatmung\"", LOG_LEVEL_INFO), 1);
    QVERIFY(!records[1]->cmdAck);
    QVERIFY(model->isRunning());
    // The handshake is complete: the next command is accepted.
    QVERIFY(command(0x36));
}

// Starts the check out of running ventilation, 100 cycles in, to show that it also halts the
// model. Records 0 to 499 have phase 10, and the cycle after them is back in phase 11 and logs the
// end.
void TestSensorSimulation::functionCheckRuns500Cycles()
{
    QVERIFY(command(0x33));
    steps(100);
    QVERIFY(command(0x35));
    auto records = steps(500);
    QCOMPARE(records.size(), size_t(500));
    QCOMPARE(records[0]->cmdAck->bytes[1], quint8(0x35));
    QCOMPARE(io->countLines("\"starte funktionskontrolle\"", LOG_LEVEL_INFO), 1);
    QVERIFY(!model->isRunning());
    // 500 cycles of phase 10 from the command's own; the next one ends it (after 5 s).
    for (const auto &record : records)
        QCOMPARE(record->phase, quint8(10));
    QCOMPARE(io->countLines("funktionskontrolle done"), 0);
    // No pressure while the model stands still.
    QCOMPARE(records[300]->pressure, 0.0f);

    auto after = steps(2);
    QCOMPARE(after[0]->phase, quint8(11));
    QCOMPARE(after[1]->phase, quint8(11));
    QCOMPARE(io->countLines("\"funktionskontrolle done\"", LOG_LEVEL_INFO), 1);
}

// The check is stopped after 100 of its 500 cycles. The 600 cycles that follow reach well past the
// point where it would have ended by itself, so a count of 0 for the "done" line shows that the
// stop also cancelled the normal end.
void TestSensorSimulation::stoppingTheFunctionCheck()
{
    QVERIFY(command(0x35));
    steps(100);
    QVERIFY(command(0x36));
    auto records = steps(600);
    QCOMPARE(records[0]->cmdAck->bytes[1], quint8(0x36));
    QCOMPARE(records[0]->phase, quint8(11));
    QCOMPARE(io->countLines("\"stoppe funktionskontrolle\"", LOG_LEVEL_INFO), 1);
    QCOMPARE(io->countLines("funktionskontrolle done"), 0);
}

void TestSensorSimulation::versionRequestIsAnswered()
{
    QVERIFY(cmdManager->addCommand(0x47, 1, 1, 1, 1));
    auto records = steps(1);
    QVERIFY(records[0]->cmdAck);
    QCOMPARE(records[0]->cmdAck->bytes[1], quint8(0x47));
    // Bytes 2 to 30 count upwards from 1, so byte 2 is 1 and byte 30 is 29; byte 31 stays 0. The
    // first two bytes are the acknowledgement and the command code as for other commands.
    for (int i = 2; i <= 30; ++i)
        QCOMPARE(records[0]->cmdAck->bytes[i], quint8(i - 1));
    QCOMPARE(records[0]->cmdAck->bytes[31], quint8(0));
    QCOMPARE(io->countLines("\"simulating hard- and softwareversions\"", LOG_LEVEL_INFO), 1);
}

void TestSensorSimulation::unknownCommandIsAcknowledgedAndIgnored()
{
    // 0x52 is 82 in decimal, the form in which the log line names it. An unknown code is still
    // acknowledged, leaves the phase at 11 and does not count as a failure.
    QVERIFY(command(0x52));
    auto records = steps(2);
    QCOMPARE(records[0]->cmdAck->bytes[1], quint8(0x52));
    QCOMPARE(records[0]->phase, quint8(11));
    QCOMPARE(io->countLines("\"ignoring command 82\"", LOG_LEVEL_INFO), 1);
    QVERIFY(!io->hasFailure());
}

// steps() calls step() directly, so the command can be processed here whether or not the timer
// runs; what the test looks at is that the timer is off afterwards.
void TestSensorSimulation::stopCommandEndsTheCycles()
{
    QVERIFY(simulation->isTimerActive());
    QVERIFY(command(0x0B));
    auto records = steps(1);
    QCOMPARE(records[0]->cmdAck->bytes[1], quint8(0x0B));
    QVERIFY(!simulation->isTimerActive());
    QVERIFY(!io->hasFailure());
}

void TestSensorSimulation::oxygenByGasType_data()
{
    QTest::addColumn<int>("gasType");
    QTest::addColumn<int>("o2");
    QTest::addColumn<int>("expected");

    // The gas type caps the oxygen setting: type 1 gives 21 whatever is set, and type 2 limits to
    // 93, so 100 becomes 93 while 60 passes unchanged.
    QTest::newRow("oxygen supply") << 0 << 100 << 100;
    QTest::newRow("compressed air") << 1 << 100 << 21;
    QTest::newRow("concentrator, 100 %") << 2 << 100 << 93;
    QTest::newRow("concentrator, 60 %") << 2 << 60 << 60;
}

void TestSensorSimulation::oxygenByGasType()
{
    QFETCH(int, gasType);
    QFETCH(int, o2);
    QFETCH(int, expected);
    settings.gasType = quint8(gasType);
    settings.o2 = quint8(o2);
    auto records = steps(1);
    QCOMPARE(records[0]->o2Concentration, expected);
}

void TestSensorSimulation::frame_data()
{
    QTest::addColumn<float>("flow");
    QTest::addColumn<int>("vte");
    QTest::addColumn<float>("te");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<float>("decodedFlow");
    QTest::addColumn<float>("decodedTe");

    // Header, flow, vte, vti (500), te, ti (1.7 s), status 1, two zero bytes, trailing zero.
    QTest::newRow("-3.5 l/min") << -3.5f << 480 << 3.3f
                                << QByteArray::fromHex("AAFE4001E001F40CE406A401000000") << -3.5f
                                << 3.3f;
    // Values are big-endian. Flow is scaled by 128, so 250 l/min is 32000 or 7D00 and -3.5 l/min
    // is -448 or FE40. Times are in milliseconds: 0.05 s is 50 or 0032.
    QTest::newRow("250 l/min") << 250.0f << 3500 << 0.05f
                               << QByteArray::fromHex("AA7D000DAC01F4003206A401000000") << 250.0f
                               << 0.05f;
    // Volumes and times are unsigned 16-bit values held at 65535, so 70000 ml and 70 s both become
    // FFFF, and the time reads back as 65.535 s instead of wrapping round.
    QTest::newRow("times saturate")
        << 0.0f << 70000 << 70.0f << QByteArray::fromHex("AA0000FFFF01F4FFFF06A401000000") << 0.0f
        << 65.535f;
    QTest::newRow("negative Te is 0")
        << 1.0f << 0 << -1.0f << QByteArray::fromHex("AA0080000001F4000006A401000000") << 1.0f
        << 0.0f;
}

// Encodes a record, compares the whole buffer byte by byte and decodes it again. The decoded
// values have their own columns because saturated input does not come back as it went in.
void TestSensorSimulation::frame()
{
    QFETCH(float, flow);
    QFETCH(int, vte);
    QFETCH(float, te);
    QFETCH(QByteArray, bytes);
    QFETCH(float, decodedFlow);
    QFETCH(float, decodedTe);

    SyTavenData data;
    data.flow = flow;
    data.vte = vte;
    data.vti = 500;
    data.te = te;
    data.ti = 1.7f;
    data.status = 0x01;
    unsigned char frame[SensorSimulation::FRAME_BUFFER_SIZE];
    SensorSimulation::encodeFrame(data, frame);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame), sizeof frame).toHex(),
             bytes.toHex());

    // Decoding starts after the header byte AA, which is not part of the data the constructor
    // reads.
    const SyTavenData decoded(frame + 1);
    QVERIFY(decoded.valid);
    QCOMPARE(decoded.flow, decodedFlow);
    QCOMPARE(decoded.te, decodedTe);
    QCOMPARE(decoded.ti, 1.7f);
    QCOMPARE(decoded.vti, 500);
    QCOMPARE(decoded.status, quint8(1));
}

void TestSensorSimulation::co2InvalidForTheFirst12Cycles()
{
    // Idle cycles do not count towards the twelve: after 20 of them the value is still invalid,
    // and the count begins with the ventilation command. Records 0 to 11 are invalid and record 12
    // is the first valid one.
    auto idle = steps(20);
    QVERIFY(!idle.back()->co2.valid);
    QVERIFY(command(0x33));
    auto records = steps(14);
    for (int i = 0; i < 12; ++i)
        QVERIFY2(!records[size_t(i)]->co2.valid, qPrintable(QString::number(i)));
    QVERIFY(records[12]->co2.valid);
    QVERIFY(records[13]->co2.valid);
    QCOMPARE(records[12]->co2.etco2Percent, 4.0f);
}

void TestSensorSimulation::statusEdges()
{
    QVERIFY(command(0x33));
    // 700 cycles take in one whole breath and the second flip to expiration at 500 + 170 = 670.
    // The index is raised by one to give the model's cycle number.
    auto records = steps(700);
    // The model's phases: inspiration cycles 1..169, expiration from 170, inspiration at 500.
    QList<int> inspirationStarts, expirationStarts;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i]->inspirationStart)
            inspirationStarts.append(int(i) + 1);
        if (records[i]->expirationStart)
            expirationStarts.append(int(i) + 1);
    }
    // Ventilation starts in the model's 1st cycle (the settings reach it then).
    QCOMPARE(inspirationStarts, (QList<int> {1, 500}));
    QCOMPARE(expirationStarts, (QList<int> {170, 670}));

    // A change to the function check sets neither edge.
    QVERIFY(command(0x35));
    auto check = steps(3);
    for (const auto &record : check) {
        QVERIFY(!record->inspirationStart);
        QVERIFY(!record->expirationStart);
    }
}

void TestSensorSimulation::flowSensorRecordsCarryEvaluatedBreaths()
{
    QVERIFY(command(0x33));
    auto records = steps(4000); // eight breaths of 5 s
    const SensorData &last = *records.back();
    QVERIFY(last.syTaven.valid);
    QVERIFY(!last.syTaven.noBreathData);
    // Ti 1.7 s + Te 3.3 s: 12 breaths per minute.
    QVERIFY(qAbs(last.syTaven.af - 12.0f) < 0.01f);
    // Volumes of the model (about 495 ml +-6 %), corrected for 1050 hPa.
    QVERIFY(last.syTaven.vte >= 455 && last.syTaven.vte <= 517);
    QVERIFY(last.syTaven.vti >= 455 && last.syTaven.vti <= 517);
    // The minute volume is in litres, hence 12 breaths times 0.455 and 0.517 l, the same bounds as
    // for the single volumes: 5.46 to about 6.2 l/min.
    QVERIFY(last.syTaven.mve > 12 * 0.455f && last.syTaven.mve < 12 * 0.517f);

    // Flow-sensor edges at the model's flips, one record each.
    int inspirationStarts = 0, expirationStarts = 0;
    for (const auto &record : records) {
        QVERIFY(record->syTaven.flow >= -250.0f && record->syTaven.flow <= 250.0f);
        inspirationStarts += record->syTaven.inspirationStart ? 1 : 0;
        expirationStarts += record->syTaven.expirationStart ? 1 : 0;
    }
    QCOMPARE(inspirationStarts, 9); // cycles 1, 500, 1000, ..., 4000
    QCOMPARE(expirationStarts, 8); // cycles 170, 670, ..., 3670
}

void TestSensorSimulation::apnoeaFlagReachesTheBreathEvaluation()
{
    settings.mode = 5;
    settings.pressure = 5;
    settings.apnoeTime = 20;
    QVERIFY(command(0x33));
    // An apnoea time of 20 s is 2000 cycles. Record 1999 still has breath data and record 2000 is
    // the first without, with its volumes set to 0.
    auto records = steps(2002);
    QVERIFY(!(records[1999]->syTaven.noBreathData));
    QVERIFY(records[2000]->syTaven.noBreathData);
    QCOMPARE(records[2000]->syTaven.vte, 0);
    QCOMPARE(records[2000]->syTaven.mve, 0.0f);
}

void TestSensorSimulation::timerDrivesTheCycles()
{
    QVERIFY(simulation->isTimerActive());
    // No step() here: the macro runs the event loop until three records have arrived or a second
    // has passed.
    QTRY_VERIFY_WITH_TIMEOUT(sensorFifo->size() >= 3, 1000);
    QVERIFY(alarmFifo->size() >= 3);
}

void TestSensorSimulation::historiesKeepTheNewest4000Pairs()
{
    DatenPool pool; // its histories only: no definition needed
    // The pool is a local object, so the global must be null again before the function ends. It is
    // cleared ahead of the comparisons that follow the long run, because a failing one returns at
    // once.
    global::datenpool = &pool;
    const PairList &flowHistory = pool.getPairList(DatenPool::FLOW_HISTORY);
    const PairList &pressureHistory = pool.getPairList(DatenPool::PRESSURE_HISTORY);
    io->startClock();

    // Idle cycles add to the pressure history but not to the flow history, so the two have
    // different lengths before ventilation starts.
    steps(10);
    QCOMPARE(flowHistory.size(), size_t(0));
    QCOMPARE(pressureHistory.size(), size_t(10));

    QVERIFY(command(0x33));
    // One cycle more than the histories hold. The flow history drops its first pair; the pressure
    // history, with ten idle pairs in front, drops eleven, so both then start at the same cycle.
    auto records = steps(4001);
    global::datenpool = nullptr;
    QCOMPARE(records.size(), size_t(4001));
    QCOMPARE(flowHistory.size(), size_t(4000));
    QCOMPARE(pressureHistory.size(), size_t(4000));

    // Oldest first: the first ventilation cycle's pair has gone.
    const qint64 firstVentilationMs = 10 * 10;
    QCOMPARE(flowHistory.getPairs().front().first, qint32(firstVentilationMs + 10));
    QCOMPARE(flowHistory.getPairs().back().first, qint32(firstVentilationMs + 4000 * 10));
    QCOMPARE(pressureHistory.getPairs().back().first, qint32(firstVentilationMs + 4000 * 10));
    for (size_t i = 0; i < 4000; i += 333) {
        // The pair of record 0 has been dropped, so pair i belongs to record i + 1.
        const SensorData &record = *records[i + 1];
        float flow;
        const qint32 bits = flowHistory.getPairs()[i].second;
        // The flow is stored as the bit pattern of the float inside a qint32 and has to be copied
        // back bitwise; a conversion would give a different number. The pressure is stored as a
        // rounded integer of 100 times the value.
        std::memcpy(&flow, &bits, sizeof flow);
        QCOMPARE(flow, record.syTaven.flow);
        QCOMPARE(pressureHistory.getPairs()[i].second, qRound(record.pressure * 100));
    }
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included here, after
// the definition.
CORVANA_TEST_MAIN(TestSensorSimulation)
#include "tst_sensorsimulation.moc"
