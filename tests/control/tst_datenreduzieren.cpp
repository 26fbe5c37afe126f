/*
 * Feeds hand-made sensor records into the fifo of the sensor interface and checks what
 * DatenReduzieren makes of them. A test usually starts a link, puts one or more records, calls
 * fetchNewData() once to reduce everything queued so far into one set of values, and then compares
 * the getters. The same records carry command acknowledgements, so the command handshake and the
 * version query are played through the same path. Log lines are collected by the test platform,
 * which lets the tests count fatal messages and go on after them. Most tests supply their settings
 * through a replaceable pool reader; a few at the end go through the real data pool and its
 * simulation.
 */
#include "control/datenreduzieren.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccommandack.h"
#include "control/link/xcstatusdata.h"
#include "datapool/datenpool.h"
#include "support/testdevice.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <memory>

namespace {

// One sensor record as the board side would build it.
struct Record
{
    float pressure = 0.0f; // mbar
    quint8 phase = PHASE_EXPIRATION;
    bool statusInspirationStart = false;
    bool statusExpirationStart = false;
    bool flowValid = false;
    float flow = 0.0f;
    int vte = 0;
    int vti = 0;
    // Volumes default to 0 but rate and minute volume to -1, the same number the reduction reports
    // when it has no valid value.
    float af = -1.0f;
    float mve = -1.0f;
    bool flowInspirationStart = false;
    bool flowExpirationStart = false;
    bool co2Valid = false;
    float co2Percent = 0.0f; // the mmHg and kPa values are 10 and 100 times larger
    float etco2Percent = 0.0f;
    int fault = 0;
    int o2 = 21;
    quint8 ack = 0; // acknowledged command, 0 = none
};

// Allocates the record with new; the callers pass it straight to the sensor fifo. The flow and CO2
// blocks carry their own valid flags, while the status block has none, so pressure, phase, fault
// and O2 count in every record.
SensorData *build(const Record &r)
{
    SyTavenData flowBlock;
    flowBlock.valid = r.flowValid;
    flowBlock.flow = r.flow;
    flowBlock.vte = r.vte;
    flowBlock.vti = r.vti;
    flowBlock.af = r.af;
    flowBlock.mve = r.mve;
    flowBlock.inspirationStart = r.flowInspirationStart;
    flowBlock.expirationStart = r.flowExpirationStart;
    XcMeasuredData co2;
    co2.valid = r.co2Valid;
    co2.co2Percent = r.co2Percent;
    co2.co2mmHg = r.co2Percent * 10.0f;
    co2.co2kPa = r.co2Percent * 100.0f;
    // The co2i values sit half a percent above the co2 values, so a getter that returns the wrong
    // one of the two is noticed: a record with 3 % CO2 carries 3.5 % here.
    co2.co2iPercent = r.co2Percent + 0.5f;
    co2.co2immHg = (r.co2Percent + 0.5f) * 10.0f;
    co2.co2ikPa = (r.co2Percent + 0.5f) * 100.0f;
    co2.etco2Percent = r.etco2Percent;
    co2.etco2mmHg = r.etco2Percent * 10.0f;
    co2.etco2kPa = r.etco2Percent * 100.0f;
    XcStatusData status;
    // The status block holds hundredths of a mbar in 16 bits: 10 mbar becomes 1000, and 327.67
    // mbar is the largest value that fits. Rounding first keeps a float slightly below a whole
    // number from being cut down by one.
    status.pressure = qint16(qRound(r.pressure * 100.0f));
    status.phase = r.phase;
    status.inspirationStart = r.statusInspirationStart;
    status.expirationStart = r.statusExpirationStart;
    // Narrowed to one byte, so a test must keep fault numbers and O2 values within 0 to 255.
    status.xcErrorNumber = quint8(r.fault);
    status.o2Concentration = quint8(r.o2);
    // Stays null when no command is acknowledged; 0 can therefore not be used as a command number
    // in a record.
    XcCommandAck *ack = nullptr;
    if (r.ack) {
        ack = new XcCommandAck(r.ack);
        // Answer bytes 2 to 30 count 1, 2, 3, ...
        for (int i = XcCommandAck::ANSWER_OFFSET; i <= 30; ++i)
            ack->bytes[i] = quint8(i - 1);
    }
    return new SensorData(flowBlock, co2, status, ack);
}

} // namespace

// Qt Test runs each private slot as a test, takes the rows for a slot from the slot of the same
// name ending in _data, and calls init() and cleanup() around every run, also for each row.
class TestDatenReduzieren : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithoutValues();
    void startXCInSimulationSendsNothing();
    void startXCWithBoardAsksForItsVersion();
    void secondStartIsFatal();
    void stopXCKeepsOrDeletesTheInterface();
    void meanPressureAndPressureSamples();
    void averagesAndSentinels_data();
    void averagesAndSentinels();
    void faultNumbers_data();
    void faultNumbers();
    void faultListIsBounded();
    void leakPercentOf_data();
    void leakPercentOf();
    void leakMeanOverTheLastBreaths();
    void leakFromTheFlowSensorEdges();
    void breathPhaseFlags();
    void triggerMarker_data();
    void triggerMarker();
    void expirationProgress_data();
    void expirationProgress();
    void acknowledgementClearsTheOutstandingCommand();
    void acknowledgementWithoutCommandIsFatal();
    void secondCommandWaitsForTheFirstAcknowledgement();
    void secondCommandWithoutAcknowledgementIsFatal();
    void boardAnswersWhileTheSecondCommandWaits_data();
    void boardAnswersWhileTheSecondCommandWaits();
    void commandWithoutLinkIsFatal();
    void overallVersionFromTheBoardAnswer();
    void overallVersionUnknownWithoutAnswer();
    void overallVersionInSimulation();
    void co2Pump();
    void destructorStopsTheLink();
    void dataPoolFlagDecidesVersionRequestAndSimulation();
    void expirationProgressFromTheSettings();
    void simulationAcknowledgesTheDataPoolsLink();

private:
    // A reduction on a started link; the board side is played by the test.
    std::unique_ptr<DatenReduzieren> started(bool simulation = true);
    void put(const Record &record);
    void putChain(const QList<Record> &records);
    // The reader installed by started() returns the current content of this member, so a test can
    // set freq and ti here before it starts the link. The simulation flag is overwritten by
    // started().
    DatenReduzieren::PoolValues pool;
    TestDevice device;
    // Declared after device because it binds to a member of it, and members are initialised in the
    // order of their declaration.
    TestIoManager &platform = device.io;
};

// Puts back what single tests change: the pool values, the flag in the data pool that turns the
// simulation on, and the collected log lines. Without the last step the tests that count messages
// would see those of the run before.
void TestDatenReduzieren::init()
{
    pool = DatenReduzieren::PoolValues();
    pool.simulationFlag = true;
    // The test plays the board side: no simulation behind the sensor interface.
    device.datenpool->saveXmlToo = false;
    platform.clearRecords();
}

// Removes a sensor interface that a test left behind, and the version table, so that one test's
// table can't be matched by the next one.
void TestDatenReduzieren::cleanup()
{
    platform.deleteSensors();
    QFile::remove(platform.getDataPath() + QStringLiteral("/version.txt"));
}

// The pool reader has to be in place before startXC(), because the simulation flag decides there
// whether the board is asked for its version. With false, command 0x47 is outstanding on return;
// with true, nothing is. The reader captures this test object, so the reduction must not outlive
// it.
std::unique_ptr<DatenReduzieren> TestDatenReduzieren::started(bool simulation)
{
    pool.simulationFlag = simulation;
    auto reduction = std::make_unique<DatenReduzieren>();
    reduction->setPoolReader([this] { return pool; });
    reduction->startXC();
    return reduction;
}

// Needs a started link. A failing QVERIFY marks the test as failed but returns only from this
// helper, so the calling test still runs on.
void TestDatenReduzieren::put(const Record &record)
{
    SensorInterface *sensors = platform.getSensors();
    QVERIFY(sensors);
    QVERIFY(sensors->getSensorFifo().put(build(record)));
}

void TestDatenReduzieren::putChain(const QList<Record> &records)
{
    for (const Record &record : records)
        put(record);
}

// Fixes the values shown before any record: phase 255, negative markers for everything that needs
// a valid flag, but 0 for pressure and flow. The mmHg and kPa getters have markers of their own
// and don't return -1. Fetching without a link just returns false and logs nothing.
void TestDatenReduzieren::startsWithoutValues()
{
    DatenReduzieren reduction;
    QVERIFY(!reduction.isDataReceived());
    QCOMPARE(reduction.getPhase(), quint8(255));
    QCOMPARE(reduction.getWaitForCmdAcknowledge(), quint8(0));
    QCOMPARE(reduction.getCo2Percent(), -1.0f);
    QCOMPARE(reduction.getCo2mmHg(), -7.598124f);
    QCOMPARE(reduction.getCo2kPa(), -1.013f);
    QCOMPARE(reduction.getEtco2Percent(), -1.0f);
    QCOMPARE(reduction.getEtco2mmHg(), -7.598124f);
    QCOMPARE(reduction.getEtco2kPa(), -1.013f);
    QCOMPARE(reduction.getCo2iPercent(), -1.0f);
    QCOMPARE(reduction.getCo2immHg(), -7.598124f);
    QCOMPARE(reduction.getCo2ikPa(), -1.013f);
    QCOMPARE(reduction.getVte(), -1);
    QCOMPARE(reduction.getVti(), -1);
    QCOMPARE(reduction.getAf(), -1.0f);
    QCOMPARE(reduction.getMve(), -1.0f);
    QCOMPARE(reduction.getPressure(), 0.0f);
    QCOMPARE(reduction.getFlow(), 0.0f);
    QVERIFY(!reduction.isVersionKnown());
    QVERIFY(reduction.getPressureContainer().isWaitingForFirstBreath());
    QCOMPARE(reduction.getLeakStatistics().leakPercent, 0);
    QVERIFY(!reduction.fetchNewData());
    QVERIFY(platform.lines.isEmpty());
}

void TestDatenReduzieren::startXCInSimulationSendsNothing()
{
    auto reduction = started(true);
    SensorInterface *sensors = platform.getSensors();
    QVERIFY(sensors);
    QCOMPARE(sensors->getState(), SensorInterface::Service::OFF);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    // Preset to a value other than 0, so the 0 checked below must have been written by
    // getCommandToSend() as its sign for an empty queue.
    quint8 command = 0xFF;
    quint8 params[4];
    sensors->getCmdManager().getCommandToSend(command, params);
    QCOMPARE(command, quint8(0));
    QVERIFY(!reduction->isDataReceived());
    QVERIFY(platform.lines.isEmpty());
}

// Without simulation, startXC() itself queues command 0x47 with four parameter bytes of 1 and
// marks it as outstanding. Command and parameters are preset to 0 here, so the expected values can
// only come from the queue.
void TestDatenReduzieren::startXCWithBoardAsksForItsVersion()
{
    auto reduction = started(false);
    SensorInterface *sensors = platform.getSensors();
    QVERIFY(sensors);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x47));
    quint8 command = 0;
    quint8 params[4] = {};
    sensors->getCmdManager().getCommandToSend(command, params);
    QCOMPARE(command, quint8(0x47));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(params), 4), QByteArray(4, 1));
}

void TestDatenReduzieren::secondStartIsFatal()
{
    auto reduction = started(true);
    SensorInterface *first = platform.getSensors();
    // The second start is refused with one fatal message, and the interface of the first start
    // stays in use; a replaced one would lose its queued records and commands.
    reduction->startXC();
    QCOMPARE(
        platform.countLines(QStringLiteral("\"thread already running, will not start it again\""),
                            LOG_LEVEL_FATAL),
        1);
    QCOMPARE(platform.errorLog.size(), 1);
    QCOMPARE(platform.getSensors(), first);
}

// With true the interface and the outstanding command both survive the stop. With false the
// interface is deleted and the outstanding command is dropped, which logs one error because its
// acknowledgement can't arrive any more.
void TestDatenReduzieren::stopXCKeepsOrDeletesTheInterface()
{
    auto reduction = started(false); // the version request stays outstanding
    reduction->stopXC(true);
    QVERIFY(platform.getSensors());
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x47));

    reduction->stopXC(false);
    QVERIFY(platform.getSensors() == nullptr);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    QCOMPARE(
        platform.countLines(QStringLiteral("\"there is an outstanding command\""), LOG_LEVEL_ERROR),
        1);

    reduction->stopXC(false); // nothing without an interface
    // Still the single line from the call before, so neither the keeping stop nor the repeated one
    // logged anything.
    QCOMPARE(platform.lines.size(), 1);
}

// Checks two different spans: getPressure() averages only the records of the last fetch, while the
// pressure container collects samples over a whole breath and across fetches.
void TestDatenReduzieren::meanPressureAndPressureSamples()
{
    auto reduction = started();
    Record start;
    start.phase = PHASE_MANDATORY_INSPIRATION;
    start.statusInspirationStart = true; // the first breath begins
    putChain({start});
    QVERIFY(reduction->fetchNewData());
    QVERIFY(reduction->isDataReceived());

    Record a;
    a.phase = PHASE_MANDATORY_INSPIRATION;
    a.pressure = 10.0f;
    Record b = a;
    b.pressure = 20.0f;
    putChain({a, b});
    QVERIFY(reduction->fetchNewData());
    // (10 + 20) / 2. The 0 mbar of the record fetched before belongs to an earlier chain and
    // doesn't enter; with it the mean would be 10.
    QCOMPARE(reduction->getPressure(), 15.0f);
    // Only the samples of a and b: the record that started the breath isn't counted in it.
    QCOMPARE(reduction->getPressureContainer().sampleCount(), 2);

    // The next inspiration closes the breath of 1000, 2000 and 3000.
    Record next = start;
    next.pressure = 30.0f;
    putChain({next});
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(reduction->getPressureContainer().historySize(), 1);
    // The sample of the record that starts the next inspiration still counts for the breath it
    // closes: (1000 + 2000 + 3000) / 3 = 2000 hundredths of a mbar. Without it the mean would be
    // 1500.
    QCOMPARE(reduction->getPressureContainer().getResult().mean, 2000.0f);
    QVERIFY(reduction->getPressurePhase());
    // The fifo was emptied by the fetch before, and an empty one gives false.
    QVERIFY(!reduction->fetchNewData());
}

// The rows tell averaged values from latest ones. CO2 and flow are means over the valid records,
// so all three give CO2 (3 + 4 + 5) / 3 = 4 and flow (2 + 4 + 6) / 3 = 4. End-tidal CO2, volumes
// and rate come from the last valid record: 6, 300 and 12.
void TestDatenReduzieren::averagesAndSentinels_data()
{
    QTest::addColumn<QList<bool>>("co2Valid");
    QTest::addColumn<QList<bool>>("flowValid");
    QTest::addColumn<float>("co2Percent");
    QTest::addColumn<float>("etco2Percent");
    QTest::addColumn<float>("flow");
    QTest::addColumn<int>("vte");
    QTest::addColumn<float>("af");

    // Record i (0..2) carries CO2 3 + i, end-tidal CO2 4 + i, flow 2 (i + 1), vte 100 (i + 1)
    // and rate 10 + i.
    QTest::newRow("all valid") << QList<bool> {true, true, true} << QList<bool> {true, true, true}
                               << 4.0f << 6.0f << 4.0f << 300 << 12.0f;
    // Flow falls back to 0 and not to -1 like the others.
    QTest::newRow("none valid") << QList<bool> {false, false, false}
                                << QList<bool> {false, false, false} << -1.0f << -1.0f << 0.0f << -1
                                << -1.0f;
    QTest::newRow("first valid only")
        << QList<bool> {true, false, false} << QList<bool> {true, false, false} << 3.0f << 4.0f
        << 2.0f << 100 << 10.0f;
    // The two valid flags are judged separately: CO2 uses record 1 alone, while flow averages
    // records 0 and 2 to (2 + 6) / 2 = 4 and takes the volume 300 from record 2.
    QTest::newRow("CO2 and flow valid in different records")
        << QList<bool> {false, true, false} << QList<bool> {true, false, true} << 4.0f << 5.0f
        << 4.0f << 300 << 12.0f;
}

void TestDatenReduzieren::averagesAndSentinels()
{
    QFETCH(QList<bool>, co2Valid);
    QFETCH(QList<bool>, flowValid);
    QFETCH(float, co2Percent);
    QFETCH(float, etco2Percent);
    QFETCH(float, flow);
    QFETCH(int, vte);
    QFETCH(float, af);

    auto reduction = started();
    // A chain with every value valid first, so that stale values would show.
    QList<Record> chain;
    for (int i = 0; i < 3; ++i) {
        Record r;
        r.pressure = 10.0f * float(i + 1);
        r.co2Valid = true;
        r.co2Percent = 9.0f;
        r.etco2Percent = 9.0f;
        r.flowValid = true;
        r.flow = 50.0f;
        r.vte = 999;
        r.vti = 999;
        r.af = 99.0f;
        r.mve = 99.0f;
        chain.append(r);
    }
    putChain(chain);
    QVERIFY(reduction->fetchNewData());

    // The records are reused, so their pressures of 10, 20 and 30 mbar stay and give the mean of
    // 20 checked below, whatever the valid flags say. O2 has no flag either, and the last record's
    // 32 is expected in every row.
    for (int i = 0; i < 3; ++i) {
        Record &r = chain[i];
        r.co2Valid = co2Valid.at(i);
        r.co2Percent = 3.0f + float(i);
        r.etco2Percent = 4.0f + float(i);
        r.flowValid = flowValid.at(i);
        r.flow = 2.0f * float(i + 1);
        r.vte = 100 * (i + 1);
        r.vti = 110 * (i + 1);
        r.af = 10.0f + float(i);
        r.mve = 5.0f + float(i);
        r.o2 = 30 + i;
    }
    putChain(chain);
    QVERIFY(reduction->fetchNewData());

    QCOMPARE(reduction->getPressure(), 20.0f);
    QCOMPARE(reduction->getO2Concentration(), 32);
    QCOMPARE(reduction->getCo2Percent(), co2Percent);
    QCOMPARE(reduction->getEtco2Percent(), etco2Percent);
    QCOMPARE(reduction->getFlow(), flow);
    QCOMPARE(reduction->getVte(), vte);
    // Expected values for the other fields are derived from the row: record i has a vti of 110 (i
    // + 1), so a vte of 300 stands for 330. In the same way mve is always 5 below af, as 12 goes
    // with 7.
    QCOMPARE(reduction->getVti(), vte < 0 ? -1 : vte / 100 * 110);
    QCOMPARE(reduction->getAf(), af);
    QCOMPARE(reduction->getMve(), af < 0 ? -1.0f : af - 5.0f);
    if (co2Percent < 0) {
        QCOMPARE(reduction->getCo2mmHg(), -7.598124f);
        QCOMPARE(reduction->getCo2kPa(), -1.013f);
        QCOMPARE(reduction->getCo2iPercent(), -1.0f);
        QCOMPARE(reduction->getCo2immHg(), -7.598124f);
        QCOMPARE(reduction->getCo2ikPa(), -1.013f);
        QCOMPARE(reduction->getEtco2mmHg(), -7.598124f);
        QCOMPARE(reduction->getEtco2kPa(), -1.013f);
    } else {
        QCOMPARE(reduction->getCo2mmHg(), co2Percent * 10.0f);
        QCOMPARE(reduction->getCo2kPa(), co2Percent * 100.0f);
        // The co2i value is the latest valid one, not a mean. A record's end-tidal value lies 1
        // above its CO2 and co2i lies 0.5 above it, so co2i is end-tidal minus 0.5: for all valid,
        // 6 - 0.5 = 5.5, where a mean would give 4.5.
        QCOMPARE(reduction->getCo2iPercent(), etco2Percent - 0.5f);
        QCOMPARE(reduction->getEtco2kPa(), etco2Percent * 100.0f);
    }
    const float values[]
        = {reduction->getCo2Percent(), reduction->getCo2mmHg(),  reduction->getCo2kPa(),
           reduction->getFlow(),       reduction->getPressure(), reduction->getAf(),
           reduction->getMve()};
    // A mean over no valid records would be 0 / 0; the row with none valid makes sure that no such
    // result gets out.
    for (float value : values)
        QVERIFY(!qIsNaN(value));
}

// A number is listed when it is not 0 and differs from that of the record directly before. The 0
// in 24, 0, 24 is not listed itself but ends the first 24, so the second one counts as new.
void TestDatenReduzieren::faultNumbers_data()
{
    QTest::addColumn<QList<int>>("reported");
    QTest::addColumn<QList<int>>("list");

    QTest::newRow("repeated number once") << QList<int> {24, 24} << QList<int> {24};
    QTest::newRow("number again after a gap") << QList<int> {24, 0, 24} << QList<int> {24, 24};
    QTest::newRow("alternating numbers") << QList<int> {24, 25, 24} << QList<int> {24, 25, 24};
    QTest::newRow("no fault") << QList<int> {0, 0} << QList<int> {};
}

void TestDatenReduzieren::faultNumbers()
{
    QFETCH(QList<int>, reported);
    QFETCH(QList<int>, list);
    auto reduction = started();
    for (int fault : reported) {
        Record r;
        r.fault = fault;
        put(r);
    }
    QVERIFY(reduction->fetchNewData());
    const std::vector<int> expected(list.begin(), list.end());
    QCOMPARE(reduction->getFaultNumbers(), expected);
    // This follows the last record, so it goes back to 0 as soon as a record reports no fault,
    // even while the list still holds earlier numbers.
    QCOMPARE(reduction->getLastFaultNumber(), reported.last());
    // Counts how many of the given numbers occur in the list, not how often: 24, 0, 24 lists 24
    // twice and still gives 1.
    QCOMPARE(reduction->countFaultNumbers({24, 30}), list.contains(24) ? 1 : 0);

    reduction->clearFaultNumbers();
    QVERIFY(reduction->getFaultNumbers().empty());
    QCOMPARE(reduction->getLastFaultNumber(), 0);
}

// Each of the 150 records differs from the one before, so an unbounded list would hold 150
// entries; it stops at 100. The running index chain * 75 + i keeps the alternation going over the
// border of the chains: the first ends with 1 and the second begins with 2.
void TestDatenReduzieren::faultListIsBounded()
{
    auto reduction = started();
    for (int chain = 0; chain < 2; ++chain) {
        for (int i = 0; i < 75; ++i) {
            Record r;
            r.fault = 1 + (chain * 75 + i) % 2; // 1, 2, 1, 2, ...
            put(r);
        }
        QVERIFY(reduction->fetchNewData());
    }
    QCOMPARE(int(reduction->getFaultNumbers().size()), 100);
    QCOMPARE(reduction->countFaultNumbers({1, 2, 3}), 2);
}

// The leak is the missing share of the inspired volume, (vti - vte) * 100 / vti, rounded to a
// whole percent: 500 in and 450 out give 10. Halves round away from zero, so 0.5 becomes 1 and
// -0.5 becomes -1. A vti of 0 gives 0 instead of a division by zero, and more out than in gives a
// negative leak.
void TestDatenReduzieren::leakPercentOf_data()
{
    QTest::addColumn<int>("vti");
    QTest::addColumn<int>("vte");
    QTest::addColumn<int>("percent");

    QTest::newRow("ten percent") << 500 << 450 << 10;
    QTest::newRow("no inspiratory volume") << 0 << 450 << 0;
    QTest::newRow("more out than in") << 500 << 550 << -10;
    QTest::newRow("a third rounds down") << 3 << 2 << 33;
    QTest::newRow("two thirds round up") << 3 << 1 << 67;
    QTest::newRow("half rounds up") << 200 << 199 << 1;
    QTest::newRow("negative half rounds down") << 200 << 201 << -1;
    QTest::newRow("nothing out") << 480 << 0 << 100;
}

void TestDatenReduzieren::leakPercentOf()
{
    QFETCH(int, vti);
    QFETCH(int, vte);
    QFETCH(int, percent);
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    QCOMPARE(::leakPercentOf(vti, vte), percent);
}

// Works on the statistics alone. update() averages the stored percentages together with the new
// one and afterwards trims the list to eight, so a mean can cover nine breaths.
void TestDatenReduzieren::leakMeanOverTheLastBreaths()
{
    DatenReduzieren::LeakStatistics leak;
    leak.noteVti(500);
    leak.update(); // no expiratory volume yet
    QVERIFY(leak.percentages.empty());

    // Breath k leaks k percent.
    for (int k = 1; k <= 8; ++k) {
        leak.noteVti(100);
        leak.noteVte(100 - k);
        leak.update();
    }
    // (1 + 2 + ... + 8) / 8 = 4.5.
    QCOMPARE(leak.leakPercent, 5); // 4.5 rounds up
    // No new vti is noted, so the 100 from the last breath still applies and 91 means a leak of 9
    // %. The mean of 1 to 9 is 5.
    leak.noteVte(91);
    leak.update(); // nine breaths averaged, the newest eight kept
    QCOMPARE(leak.leakPercent, 5);
    QCOMPARE(int(leak.percentages.size()), 8);
    leak.noteVte(80);
    leak.update(); // breaths 2 to 9 and 20 %
    // The stored breaths 2 to 9 sum to 44; with 20 that makes 64 / 9 = 7.1. The trim afterwards
    // drops breath 2, so 3 is the oldest one left.
    QCOMPARE(leak.leakPercent, 7);
    QCOMPARE(leak.percentages.front(), 3);

    leak.clear();
    QCOMPARE(leak.leakPercent, 0);
    QVERIFY(leak.percentages.empty());
}

void TestDatenReduzieren::leakFromTheFlowSensorEdges()
{
    auto reduction = started();
    // Plays one breath as seen by the flow sensor: the vti is read at the start of expiration and
    // the vte at the start of the next inspiration. The other volume is 0 in each record, so a
    // value taken at the wrong edge gives a wrong leak.
    auto breath = [this](int vti, int vte, bool valid) {
        Record expiration;
        expiration.phase = PHASE_EXPIRATION;
        expiration.flowValid = valid;
        expiration.flowExpirationStart = true;
        expiration.vti = vti;
        expiration.vte = 0;
        Record inspiration;
        inspiration.phase = PHASE_MANDATORY_INSPIRATION;
        inspiration.flowValid = true;
        inspiration.flowInspirationStart = true;
        inspiration.vti = 0;
        inspiration.vte = vte;
        putChain({expiration, inspiration});
    };

    // Before ventilation was seen nothing is kept.
    Record idle;
    idle.phase = PHASE_STOPPED;
    putChain({idle});
    QVERIFY(reduction->fetchNewData());
    QVERIFY(!reduction->isVentilationSeen());

    breath(500, 450, true);
    QVERIFY(reduction->fetchNewData());
    QVERIFY(reduction->isVentilationSeen());
    // Only the flow sensor's edges are set in these records, so the breath half follows them and
    // not those of the status block.
    QCOMPARE(reduction->getBreathHalf(), quint8(1));
    QCOMPARE(reduction->getLeakStatistics().leakPercent, 10);

    breath(500, 400, true);
    QVERIFY(reduction->fetchNewData());
    // The mean of this breath's 20 % and the 10 % before.
    QCOMPARE(reduction->getLeakStatistics().leakPercent, 15);

    // Only the expiration record is invalid. The inspiration after it is valid and brings a vte of
    // 400, yet no percentage may be added: a vti of 500 kept from the breath before would show up
    // here as 20 %.
    breath(500, 400, false); // an invalid record clears the statistics
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(reduction->getLeakStatistics().leakPercent, 0);
    QCOMPARE(int(reduction->getLeakStatistics().percentages.size()), 0);
}

void TestDatenReduzieren::breathPhaseFlags()
{
    auto reduction = started();
    Record insp;
    insp.phase = PHASE_MANDATORY_INSPIRATION;
    insp.statusInspirationStart = true;
    insp.flowValid = true;
    insp.flowInspirationStart = true;
    putChain({insp});
    QVERIFY(reduction->fetchNewData());
    QVERIFY(reduction->getPressurePhase());
    QCOMPARE(reduction->getBreathHalf(), quint8(1));
    QCOMPARE(reduction->getExpirationCount(), 0);
    QCOMPARE(reduction->getPhase(), quint8(1));

    // The flag can also be taken back by the caller; the next status edge sets it again or clears
    // it.
    reduction->clearPressurePhase();
    QVERIFY(!reduction->getPressurePhase());

    Record exp;
    exp.phase = PHASE_EXPIRATION;
    exp.statusExpirationStart = true;
    exp.flowValid = true;
    exp.flowExpirationStart = true;
    Record effort;
    effort.phase = PHASE_PATIENT_EFFORT;
    // All four records are reduced in one fetch, in order: insp raises both flags and exp lowers
    // them, so the state after the last edge is what remains.
    putChain({insp, exp, effort, effort});
    QVERIFY(reduction->fetchNewData());
    QVERIFY(!reduction->getPressurePhase());
    QCOMPARE(reduction->getBreathHalf(), quint8(0));
    // Counted per record: exp and the two patient efforts, which belong to the expiration too.
    QCOMPARE(reduction->getExpirationCount(), 3);

    Record check;
    check.phase = PHASE_FUNCTION_CHECK; // neither phase: the count stays
    putChain({check});
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(reduction->getExpirationCount(), 3);
    QCOMPARE(reduction->getPhase(), quint8(10));
}

// The marker is 1 for the first chain with a triggered inspiration, -1 for each chain with one
// directly after it, and 0 without one. A chain without a trigger ends the run, so the next
// trigger gives 1 again.
void TestDatenReduzieren::triggerMarker_data()
{
    QTest::addColumn<QList<bool>>("chainsWithTrigger");
    QTest::addColumn<QList<int>>("markers");

    QTest::newRow("no trigger") << QList<bool> {false, false} << QList<int> {0, 0};
    QTest::newRow("trigger in consecutive chains")
        << QList<bool> {true, true, true} << QList<int> {1, -1, -1};
    QTest::newRow("trigger after a chain without")
        << QList<bool> {true, false, true} << QList<int> {1, 0, 1};
}

void TestDatenReduzieren::triggerMarker()
{
    QFETCH(QList<bool>, chainsWithTrigger);
    QFETCH(QList<int>, markers);
    auto reduction = started();
    for (int i = 0; i < chainsWithTrigger.size(); ++i) {
        Record before;
        before.phase = PHASE_EXPIRATION;
        Record r;
        r.phase
            = chainsWithTrigger.at(i) ? PHASE_TRIGGERED_INSPIRATION : PHASE_MANDATORY_INSPIRATION;
        // The triggered record sits in the middle, so a reduction that looked only at the last
        // phase of the chain would miss it.
        putChain({before, r, before});
        QVERIFY(reduction->fetchNewData());
        QCOMPARE(reduction->getTriggerMarker(), markers.at(i));
    }
}

// Each expiration record stands for 10 ms, and the expected expiration time is 60000 / freq - ti.
// With 12 per minute and 2000 ms that is 5000 - 2000 = 3000 ms, so 75 records or 750 ms are 25 %.
// The result isn't capped: at 30 per minute and 1000 ms, 1200 of 1000 ms give 120. A rate of 0 or
// an expected time of 0 or less gives 100.
void TestDatenReduzieren::expirationProgress_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("progress");

    QTest::newRow("no expiration yet") << 0 << 12 << 2000 << 0;
    QTest::newRow("rate 0") << 10 << 0 << 2000 << 100;
    QTest::newRow("a quarter of 3000 ms") << 75 << 12 << 2000 << 25;
    QTest::newRow("beyond the expected time") << 120 << 30 << 1000 << 120;
    QTest::newRow("no expiration time left") << 5 << 60 << 1000 << 100;
    QTest::newRow("negative expiration time") << 5 << 60 << 1500 << 100;
}

void TestDatenReduzieren::expirationProgress()
{
    QFETCH(int, records);
    QFETCH(int, freq);
    QFETCH(int, ti);
    QFETCH(int, progress);
    pool.freq = freq;
    pool.ti = ti;
    auto reduction = started();
    Record insp;
    insp.phase = PHASE_MANDATORY_INSPIRATION;
    put(insp);
    Record exp;
    exp.phase = PHASE_EXPIRATION;
    for (int i = 0; i < records; ++i)
        put(exp);
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(reduction->getExpirationCount(), records);
    QCOMPARE(reduction->getExpirationProgress(), progress);
}

void TestDatenReduzieren::acknowledgementClearsTheOutstandingCommand()
{
    auto reduction = started();
    reduction->sendCommand(0x33, 0, 0, 0, 0);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x33));
    Record r;
    r.ack = 0x33;
    put(r);
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    // The answer bytes are filled for every acknowledgement, but only those belonging to the
    // version command may be taken as the version.
    QVERIFY(!reduction->isVersionKnown());
    QVERIFY(platform.errorLog.isEmpty());
}

// An acknowledgement with nothing outstanding logs a failed assertion, but the record itself is
// still reduced and the fetch reports data.
void TestDatenReduzieren::acknowledgementWithoutCommandIsFatal()
{
    auto reduction = started();
    Record r;
    r.ack = 0x35;
    put(r);
    QVERIFY(reduction->fetchNewData());
    QCOMPARE(platform.countLines(QStringLiteral("Assertion \"waitForCmdAcknowledge\" failed."),
                                 LOG_LEVEL_FATAL),
             1);
    QCOMPARE(platform.errorLog.size(), 1);
}

// The test runs in one thread and sendCommand() blocks, so the acknowledgement has to be queued
// beforehand. Nobody calls fetchNewData() here: sendCommand() has to take the waiting records
// itself before it gives up.
void TestDatenReduzieren::secondCommandWaitsForTheFirstAcknowledgement()
{
    auto reduction = started();
    reduction->sendCommand(0x35, 0, 0, 0, 0);
    Record r;
    r.ack = 0x35;
    put(r); // arrives while the next command waits
    reduction->sendCommand(0x36, 0, 0, 0, 0);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x36));
    QVERIFY(platform.errorLog.isEmpty());
}

void TestDatenReduzieren::secondCommandWithoutAcknowledgementIsFatal()
{
    auto reduction = started();
    reduction->sendCommand(0x33, 0, 0, 0, 0);
    QElapsedTimer timer;
    timer.start();
    reduction->sendCommand(0x35, 0, 0, 0, 0); // 20 rounds of 10 ms
    // Slightly less than the full 200 ms, to allow for timer inaccuracy.
    QVERIFY(timer.elapsed() >= 190);
    QCOMPARE(
        platform.countLines(QStringLiteral("\"can't send a second command when the acknowledge "
                                           "for the first one is outstanding (53)\""),
                            LOG_LEVEL_FATAL),
        1);
    QCOMPARE(platform.errorLog.size(), 1);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x33));
}

// The last round matters most: an answer that comes during the final wait must still be fetched
// and accepted before the wait is judged a failure.
void TestDatenReduzieren::boardAnswersWhileTheSecondCommandWaits_data()
{
    QTest::addColumn<int>("answerRound"); // 0 = no answer
    QTest::addColumn<int>("rounds");

    QTest::newRow("answer in the first round") << 1 << 1;
    QTest::newRow("answer in the last round")
        << DatenReduzieren::SEND_WAIT_ROUNDS << DatenReduzieren::SEND_WAIT_ROUNDS;
    QTest::newRow("no answer") << 0 << DatenReduzieren::SEND_WAIT_ROUNDS;
}

void TestDatenReduzieren::boardAnswersWhileTheSecondCommandWaits()
{
    QFETCH(int, answerRound);
    QFETCH(int, rounds);

    auto reduction = started();
    int handled = 0;
    int sleptMs = 0;
    // The board only answers while the GUI side waits in its rounds.
    reduction->setSleepHandler([&](int ms) {
        ++handled;
        sleptMs += ms;
        if (handled == answerRound) {
            Record r;
            r.ack = 0x33;
            put(r);
        }
    });
    reduction->sendCommand(0x33, 0, 0, 0, 0);
    reduction->sendCommand(0x35, 0, 0, 0, 0);

    QCOMPARE(handled, rounds);
    QCOMPARE(sleptMs, 10 * rounds);
    const bool answered = answerRound > 0;
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(answered ? 0x35 : 0x33));
    QCOMPARE(platform.countLines(QStringLiteral("can't send a second command"), LOG_LEVEL_FATAL),
             answered ? 0 : 1);
    QCOMPARE(platform.errorLog.size(), answered ? 0 : 1);
}

void TestDatenReduzieren::commandWithoutLinkIsFatal()
{
    DatenReduzieren reduction;
    reduction.sendCommand(0x33, 0, 0, 0, 0);
    QCOMPARE(
        platform.countLines(QStringLiteral("\"can't send a command because thread not running\""),
                            LOG_LEVEL_FATAL),
        1);
    QCOMPARE(platform.errorLog.size(), 1);
    // A command that was never sent must not be marked as outstanding, or the next one would wait
    // for an acknowledgement that can't come.
    QCOMPARE(reduction.getWaitForCmdAcknowledge(), quint8(0));
}

void TestDatenReduzieren::overallVersionFromTheBoardAnswer()
{
    // Answer bytes 2 to 8 are 1 to 7: the XC revision is 6 x 256 + 7.
    QFile table(platform.getDataPath() + QStringLiteral("/version.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // Both rows share the second number and differ by one in the third. Only 1543 = 6 x 256 + 7
    // fits the answer bytes, so a comparison that ignored the low byte would stop at 9.98.
    table.write("9.98 4552 1542\n9.99 4552 1543 approved\n");
    table.close();

    auto reduction = started(false);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x47));
    Record r;
    r.ack = 0x47;
    put(r); // arrives while getOverallVersion waits for it

    // No fetch has been made yet: the call has to wait for the outstanding 0x47 and reduce the
    // queued record itself.
    const OverallVersion version = reduction->getOverallVersion();
    QVERIFY(reduction->isVersionKnown());
    const std::array<quint8, 7> bytes = {1, 2, 3, 4, 5, 6, 7};
    QCOMPARE(reduction->getVersionBytes(), bytes);
    QVERIFY(version.found);
    QVERIFY(version.approved);
    QCOMPARE(version.name, QStringLiteral("9.99"));
}

void TestDatenReduzieren::overallVersionUnknownWithoutAnswer()
{
    QFile table(platform.getDataPath() + QStringLiteral("/version.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // The revision in this row is 0, so a version that was never received must not be looked up as
    // zero bytes; it would match an approved entry.
    table.write("9.99 4552 0 approved\n");
    table.close();

    auto reduction = started(false);
    reduction->stopXC(false); // no answer can come
    const OverallVersion version = reduction->getOverallVersion();
    QVERIFY(!version.found);
    QVERIFY(!version.approved);
    QVERIFY(version.name.isEmpty());
}

void TestDatenReduzieren::overallVersionInSimulation()
{
    QFile table(platform.getDataPath() + QStringLiteral("/version.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // The approved row differs in its second number and must be passed over. The match is the row
    // without the word, which shows that the approval is read from the matching row.
    table.write("9.97 4551 0 approved\n9.98 4552 4448\n");
    table.close();

    auto reduction = started(true);
    const OverallVersion version = reduction->getOverallVersion();
    QVERIFY(!reduction->isVersionKnown());
    QVERIFY(version.found);
    QVERIFY(!version.approved);
    QCOMPARE(version.name, QStringLiteral("9.98"));
}

// Starting the pump returns 1 with a link and 0 without one; stopping it leaves the link in place.
void TestDatenReduzieren::co2Pump()
{
    DatenReduzieren reduction;
    QCOMPARE(reduction.startCO2Pump(), 0);
    reduction.stopCO2Pump();
    auto linked = started();
    QCOMPARE(linked->startCO2Pump(), 1);
    linked->stopCO2Pump();
    QVERIFY(platform.getSensors());
}

// Destroying the reduction deletes the interface like stopXC(false), but logs no error for the
// command still outstanding.
void TestDatenReduzieren::destructorStopsTheLink()
{
    auto reduction = started(false);
    QVERIFY(platform.getSensors());
    reduction.reset();
    QVERIFY(platform.getSensors() == nullptr);
    // The outstanding version request is dropped without a message.
    QVERIFY(platform.lines.isEmpty());
}

// No pool reader is set here, so the flag comes from the real data pool. The same flag chooses
// between asking the board for its version and running the simulation.
void TestDatenReduzieren::dataPoolFlagDecidesVersionRequestAndSimulation()
{
    DatenReduzieren reduction; // reads the data pool
    reduction.startXC();
    QCOMPARE(reduction.getWaitForCmdAcknowledge(), quint8(0x47));
    // Three periods of the simulation: had it been running, records would be in the fifo by now.
    QTest::qWait(3 * 10);
    QVERIFY(platform.getSensors()->getSensorFifo().isEmpty());
    // The link has to be stopped before the next start, since starting a running one is refused.
    reduction.stopXC(false);

    device.datenpool->saveXmlToo = true;
    reduction.startXC();
    QCOMPARE(reduction.getWaitForCmdAcknowledge(), quint8(0));
    // The simulation puts one record every 10 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!platform.getSensors()->getSensorFifo().isEmpty(), 1000);
    QVERIFY(reduction.fetchNewData());
    reduction.stopXC(false);
}

void TestDatenReduzieren::expirationProgressFromTheSettings()
{
    IntegerEinstellParameter *freq = device.datenpool->getEPByID(EinstellParameterSet::FREQ);
    IntegerEinstellParameter *ti = device.datenpool->getEPByID(EinstellParameterSet::TI);
    QVERIFY(freq && ti);
    freq->setValue(12);
    ti->setValue(2000);
    // Makes sure the settings took the values unchanged; otherwise the 25 % below would rest on
    // other numbers.
    QCOMPARE(freq->value(), 12);
    QCOMPARE(ti->value(), 2000);

    DatenReduzieren reduction;
    reduction.startXC();
    Record insp;
    insp.phase = PHASE_MANDATORY_INSPIRATION;
    put(insp);
    Record exp;
    exp.phase = PHASE_EXPIRATION;
    for (int i = 0; i < 75; ++i)
        put(exp);
    QVERIFY(reduction.fetchNewData());
    QCOMPARE(reduction.getExpirationProgress(), 25); // 750 ms of Te 3000 ms
}

// Runs the whole loop without the test playing the board: the command goes out, the simulation
// acknowledges it and changes its phase, and the fetches bring both back.
void TestDatenReduzieren::simulationAcknowledgesTheDataPoolsLink()
{
    device.datenpool->saveXmlToo = true;
    DatenReduzieren *reduction = device.datenpool->getDatenReduzieren();
    QVERIFY(reduction);
    reduction->startXC();
    reduction->sendCommand(XCCmdManager::CMD_START_FUNCTION_CHECK, 0, 0, 0, 0);
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0x35));

    // The curve tick's work: fetch every 25 ms until the acknowledgement came back and the
    // function check runs.
    QElapsedTimer timer;
    timer.start();
    // Both conditions are needed, as the acknowledgement and the new phase may arrive in different
    // records. The time limit ends the loop if one never comes, and the comparisons below then
    // fail.
    while ((reduction->getWaitForCmdAcknowledge() != 0 || reduction->getPhase() != 10)
           && timer.elapsed() < 1000) {
        QTest::qWait(25);
        reduction->fetchNewData();
    }
    QCOMPARE(reduction->getWaitForCmdAcknowledge(), quint8(0));
    QCOMPARE(reduction->getPhase(), quint8(10));
    QVERIFY(reduction->isDataReceived());
    QVERIFY(platform.errorLog.isEmpty());

    // This reduction belongs to the data pool and lives on after the test, so no destructor stops
    // the link here.
    reduction->stopXC(false);
    QVERIFY(platform.getSensors() == nullptr);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
CORVANA_TEST_MAIN(TestDatenReduzieren)
#include "tst_datenreduzieren.moc"
