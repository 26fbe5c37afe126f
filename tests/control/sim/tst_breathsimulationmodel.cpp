/*
 * Steps the breath simulation model in cycles of 10 ms and compares pressure, flow, volumes, CO2,
 * phase and alarm flags with values worked out by hand or by a second random generator. A test
 * hands over settings, may switch the model to running, and lets run() call cycle(), feeding the
 * phase and flags of one cycle into the next. The model also reads the pool values, which a test
 * may change between runs, and draws its random numbers from the shared RandomGenerator instance.
 * That instance is seeded with 1 after the model's reset, or replaced by a scripted one, so the
 * results repeat exactly.
 */
#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcstatusdata.h"
#include "control/sim/breathsimulationmodel.h"
#include "platform/randomgenerator.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <cmath>

namespace {

// The standard example rand() as an independent reference for the volume factors.
int referenceRandom(quint32 seed, int drawIndex)
{
    // Unsigned 32-bit arithmetic, so the multiplication wraps as the algorithm requires.
    quint32 next = seed;
    int value = 0;
    // drawIndex counts from 0. With seed 1, index 0 gives 16838 and index 1 gives 5758.
    for (int i = 0; i <= drawIndex; ++i) {
        next = next * 1103515245u + 12345u;
        value = int((next >> 16) & 0x7FFF);
    }
    return value;
}

// Maps a random number linearly to a factor between 1.06 (r = 0) and 0.94 (r = 32767). For r =
// 5758 it is 1 + 0.06 x 0.64855 = 1.03891.
double volumeFactor(int r)
{
    return 1 + 0.06 * (1 - 2.0 * r / 32767);
}

// The state after one cycle. Cycles count from 1, so element n - 1 of a first run is cycle n.
// statusPressure comes from the status block, in hundredths of the unit of pressure.
struct Sample
{
    int cycle;
    bool inspiration;
    int pressure;
    int flow;
    int vte;
    int vti;
    int co2;
    quint8 phase;
    quint16 alarmFlags;
    qint16 statusPressure;
};

// Yields chosen random numbers, then 32767 (never a patient effort).
class ScriptedGenerator : public RandomGenerator
{
public:
    // Numbers are removed as they are drawn, so one that is still in the list afterwards proves
    // that no draw took place.
    int next() override { return values.isEmpty() ? RandomGenerator::MAX : values.takeFirst(); }
    QList<int> values;
};

BreathSimulationModel::Settings pressureControlledAdult()
{
    // PCV, PINSP 20, PEEP 5, PMAX 40, FREQ 12, TI 1700, VT 500.
    BreathSimulationModel::Settings s;
    s.vt = 500;
    s.freq = 12;
    s.ti = 1700;
    s.pressure = 20;
    s.pmax = 40;
    s.peep = 5;
    s.apnoeTime = 20;
    s.mode = 6;
    s.praeoxy = 0;
    return s;
}

} // namespace

class TestBreathSimulationModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resetSeedsFromThePlatformClock();
    void exponentialTable_data();
    void exponentialTable();
    void timeScaleAndPeriod_data();
    void timeScaleAndPeriod();
    void pressureControlledAdultPhaseFlips();
    void pressureControlledAdultPressureAndFlow();
    void pressureControlledAdultVolumes();
    void volumeControlledVolumesScatterAroundTheSetting();
    void co2WaveOverOneExpiration();
    void pressureLimitFlag_data();
    void pressureLimitFlag();
    void cpapAsbApnoeaFlagFromCycle2001();
    void apnoeaCountRestartsOutsideCpap_data();
    void apnoeaCountRestartsOutsideCpap();
    void patientEffortWithoutTriggerWindow();
    void patientEffortInTriggerWindowTriggersABreath();
    void nonVentilatingPhaseIsKept();
    void notRunningReportsNoPressure();
    void flowStaysWithinLimits();
    void flowSensorBlockWhileRunning();
    void co2BlockWhileRunning();
    void blocksWhileNotRunning();

private:
    QList<Sample> run(int cycles);
    static QList<int> flipCycles(const QList<Sample> &samples);

    // Both are owned by this class, built anew in init() and deleted in cleanup(), the model
    // before the platform it takes its clock from.
    TestIoManager *io = nullptr;
    BreathSimulationModel *model = nullptr;
    // The model's reader returns a copy of this, so a change made here in the middle of a test is
    // what later reads see.
    BreathSimulationModel::PoolValues pool;
    // Phase and flags carry the status from one cycle to the next, also across several calls of
    // run(). A test may set them beforehand to put the model into a certain state.
    quint8 phase = 0;
    quint16 flags = 0;
    int cycleNumber = 0;
};

void TestBreathSimulationModel::init()
{
    io = new TestIoManager;
    model = new BreathSimulationModel;
    model->setDefaults();
    model->reset();
    // Must come after reset(), which seeds the generator from the platform clock and would undo
    // this seed.
    RandomGenerator::instance()->seed(1);
    pool = BreathSimulationModel::PoolValues();
    model->setPoolReader([this] { return pool; });
    phase = 1;
    flags = 0;
    cycleNumber = 0;
}

void TestBreathSimulationModel::cleanup()
{
    // A ScriptedGenerator lives on the stack of its test function and is gone by now. Its pointer
    // must be dropped before the next init() goes through instance().
    RandomGenerator::setInstance(nullptr);
    delete model;
    model = nullptr;
    delete io;
    io = nullptr;
}

// The default generator starts its new sequence from the platform's wall clock, so a test
// platform decides the patient's chance.
void TestBreathSimulationModel::resetSeedsFromThePlatformClock()
{
    io->setWallDateTime(QDateTime::fromSecsSinceEpoch(1609459200));
    model->reset();
    // init() had seeded with 1, so a match shows that reset() seeded anew with the seconds of the
    // wall clock. It also shows that reset() draws no number itself.
    QCOMPARE(RandomGenerator::instance()->next(), referenceRandom(1609459200, 0));
    QCOMPARE(RandomGenerator::instance()->next(), referenceRandom(1609459200, 1));
}

QList<Sample> TestBreathSimulationModel::run(int cycles)
{
    QList<Sample> samples;
    for (int i = 0; i < cycles; ++i) {
        // A fresh block for each cycle: apart from phase and flags nothing is carried over, so the
        // pressure sampled below is what this cycle left in the block.
        XcStatusData status;
        status.phase = phase;
        status.alarmFlags = flags;
        model->cycle(status);
        phase = status.phase;
        flags = status.alarmFlags;
        XcMeasuredData co2;
        // The block is dropped here. The call stands between cycle() and the getters, so anything
        // it updates in the model belongs to the same sample.
        model->fillCo2(co2);
        Sample s;
        s.cycle = ++cycleNumber;
        s.inspiration = model->isInspiration();
        s.pressure = model->getPressure();
        s.flow = model->getFlow();
        s.vte = model->getVte();
        s.vti = model->getVti();
        s.co2 = model->getCo2();
        s.phase = phase;
        s.alarmFlags = flags;
        s.statusPressure = status.pressure;
        samples.append(s);
    }
    return samples;
}

// Returns the numbers of the cycles that are the first of a new phase. The first sample has
// nothing before it and is not counted, so the start of a run never appears in the list.
QList<int> TestBreathSimulationModel::flipCycles(const QList<Sample> &samples)
{
    QList<int> cycles;
    for (int i = 1; i < samples.size(); ++i) {
        if (samples[i].inspiration != samples[i - 1].inspiration)
            cycles.append(samples[i].cycle);
    }
    return cycles;
}

void TestBreathSimulationModel::exponentialTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    // int(exp(-0.028 i) x 1000)
    QTest::newRow("0") << 0 << 1000;
    QTest::newRow("1: exp(-0.028)") << 1 << 972;
    // Truncated, not rounded: exp(-0.7) x 1000 is 496.6 and the table holds 496.
    QTest::newRow("25: exp(-0.7)") << 25 << 496;
    QTest::newRow("50: exp(-1.4)") << 50 << 246;
    QTest::newRow("100: exp(-2.8)") << 100 << 60;
    QTest::newRow("255: exp(-7.14)") << 255 << 0;
    // The table ends at index 255. Beyond it the value is 0, which is also its last entry, so a
    // curve that runs past the end stays level.
    QTest::newRow("outside the table") << 256 << 0;
    QTest::newRow("negative index") << -1 << 0;
}

void TestBreathSimulationModel::exponentialTable()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QCOMPARE(model->getTableValue(index), value);
}

void TestBreathSimulationModel::timeScaleAndPeriod_data()
{
    QTest::addColumn<int>("vt");
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("timeScale");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("te");

    // The time scale follows from VT x TI: above 3000000 it is 1, above 1000000 it is 2, above
    // 300000 it is 3, otherwise 4. Here 700 x 2000 = 1400000 gives 2. A product exactly on a limit
    // belongs to the higher scale.
    QTest::newRow("700 ml x 2000 ms") << 700 << 2000 << 10 << 2 << 6000 << 4000;
    QTest::newRow("100 ml x 1000 ms") << 100 << 1000 << 20 << 4 << 3000 << 2000;
    QTest::newRow("just above 3000000") << 1000 << 3001 << 15 << 1 << 4000 << 999;
    QTest::newRow("exactly 3000000") << 1000 << 3000 << 15 << 2 << 4000 << 1000;
    QTest::newRow("exactly 1000000") << 500 << 2000 << 12 << 3 << 5000 << 3000;
    QTest::newRow("exactly 300000") << 300 << 1000 << 12 << 4 << 5000 << 4000;
    QTest::newRow("301000") << 301 << 1000 << 12 << 3 << 5000 << 4000;
    // The period is 60000 / rate in whole milliseconds. A rate of 0 cannot be divided by and gives
    // a fixed 600000 ms; Te is again the period less TI.
    QTest::newRow("rate 0") << 500 << 1500 << 0 << 3 << 600000 << 598500;
    QTest::newRow("rate 7 truncates") << 500 << 1500 << 7 << 3 << 8571 << 7071;
    QTest::newRow("rate 60 with TI 1000: no expiration") << 500 << 1000 << 60 << 3 << 1000 << 0;
}

void TestBreathSimulationModel::timeScaleAndPeriod()
{
    QFETCH(int, vt);
    QFETCH(int, ti);
    QFETCH(int, freq);
    QFETCH(int, timeScale);
    QFETCH(int, period);
    QFETCH(int, te);

    BreathSimulationModel::Settings s = pressureControlledAdult();
    s.vt = vt;
    s.ti = ti;
    s.freq = freq;
    model->takeSettings(s);
    model->setRunning(true);
    run(1);
    QCOMPARE(model->getTimeScale(), timeScale);
    QCOMPARE(model->getPeriod(), period);
    QCOMPARE(model->getTi(), ti);
    QCOMPARE(model->getTe(), te);
    // The model keeps running without faults even without an expiration time.
    run(300);
}

void TestBreathSimulationModel::pressureControlledAdultPhaseFlips()
{
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    const QList<Sample> samples = run(3000);
    // The model starts in inspiration at step 0: TI 1700 ms ends at the 170th step, then
    // Te = 5000 - 1700 = 3300 ms (330 steps), TI again 170 steps from step 0.
    QCOMPARE(flipCycles(samples),
             (QList<int> {170, 500, 670, 1000, 1170, 1500, 1670, 2000, 2170, 2500, 2670, 3000}));
    // One breath every 500 cycles of 10 ms: 12 breaths per minute.
    const QList<int> flips = flipCycles(samples);
    QCOMPARE(60000 / ((flips[3] - flips[1]) * 10), 12);
    // Cycle 500, the first of the new inspiration, already reports phase 1, and cycle 499 still
    // reports 0: status and model flip in the same cycle.
    QCOMPARE(samples[499].phase, quint8(1));
    QCOMPARE(samples[498].phase, quint8(0));
}

void TestBreathSimulationModel::pressureControlledAdultPressureAndFlow()
{
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    const QList<Sample> all = run(3000);
    // The first two breaths are left out, since they start from the reset state and not from a
    // complete breath before them.
    const QList<Sample> steady = all.mid(999, 2000); // cycles 1000..2999, four breaths

    int minPressure = 1000, maxPressure = -1000, minFlow = 1000, maxFlow = -1000;
    for (const Sample &s : steady) {
        minPressure = qMin(minPressure, s.pressure);
        maxPressure = qMax(maxPressure, s.pressure);
        minFlow = qMin(minFlow, s.flow);
        maxFlow = qMax(maxFlow, s.flow);
        QCOMPARE(int(s.statusPressure), s.pressure * 100);
    }
    // The plateau: ten raw values of PINSP 20, averaged, minus 1; PEEP 5 likewise gives 4.
    QCOMPARE(maxPressure, 19);
    // Cycle 1499, the last step of an expiration, when the pressure has long settled.
    QCOMPARE(steady[499].pressure, 4);
    // The dip at inspiration start: raw values -4, 0, 4, 8, 9 (k = 0, 3, 6, 9, 12 with
    // d = 15) enter a ring of PEEP values: sums 41, 36, 35, 38, 42.
    QList<int> inspirationStart;
    QList<int> expirationStart;
    for (int i = 0; i < 5; ++i) {
        // Element 999 is cycle 1000, step 0 of an inspiration, and element 1169 is cycle 1170,
        // step 0 of the expiration after it.
        inspirationStart.append(all[999 + i].pressure);
        expirationStart.append(all[1169 + i].pressure);
    }
    // Each sum is divided by ten, truncated, and lowered by 1: 41 gives 4 - 1 = 3, and 36 gives 3
    // - 1 = 2.
    QCOMPARE(inspirationStart, (QList<int> {3, 2, 2, 2, 3}));
    QCOMPARE(minPressure, 2);
    // Expiration: raw 20, 18, 17, 16, 15 into a ring of 20s.
    QCOMPARE(expirationStart, (QList<int> {19, 18, 18, 18, 17}));
    // Flow is 5 x (pressure now - pressure 20 steps ago); its extremes over the breath
    // worked out from the table: +13 mbar in 20 steps of inspiration, -12 in expiration.
    QCOMPARE(maxFlow, 65);
    QCOMPARE(minFlow, -60);
    // At step 0 the pressure is 3 against 4 twenty steps earlier: 5 x (3 - 4) = -5. The dip makes
    // the flow negative for a moment although inspiration has begun.
    QCOMPARE(all[999].flow, -5);
}

void TestBreathSimulationModel::pressureControlledAdultVolumes()
{
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    const QList<Sample> samples = run(3000);
    // Draws of the generator (seed 1): cycle 1 (the integration's first phase), then one
    // at every flip. Over a whole steady phase the flow sum telescopes to
    // 5 x 20 x (19 - 4) = 1500, so each volume is int(1500 x f x 0.33).
    const QList<int> flips = flipCycles(samples);
    // Flip j ends the phase that began at flip j - 1 and uses draw j + 1, as draw 0 belongs to
    // cycle 1 and draw 1 to the first flip. The loop starts at 1 because the phase before the
    // first flip began from the reset state, where the sum of 1500 does not hold.
    for (int j = 1; j < flips.size(); ++j) {
        const Sample &s = samples[flips[j] - 1];
        const int expected = int(1500 * volumeFactor(referenceRandom(1, j + 1)) * 0.33);
        // A flip into inspiration has just ended an expiration, so it is the expired volume that
        // is new; a flip into expiration renews the inspired one.
        if (s.inspiration)
            QCOMPARE(s.vte, expected);
        else
            QCOMPARE(s.vti, expected);
        // Without scatter the volume is 1500 x 0.33 = 495; the factors 0.94 and 1.06 stretch that
        // to 465.3 and 524.7.
        QVERIFY(expected >= 465 && expected <= 525);
    }
    // By hand: r = 10113, 17515, 31051 give f = 1.02296, 0.99586, 0.94628.
    QCOMPARE(samples[499].vte, 506);
    QCOMPARE(samples[669].vti, 492);
    QCOMPARE(samples[999].vte, 468);
    // Volumes hold between the flips.
    QCOMPARE(samples[998].vte, 506);
    QCOMPARE(samples[998].vti, 492);
}

void TestBreathSimulationModel::volumeControlledVolumesScatterAroundTheSetting()
{
    BreathSimulationModel::Settings s = pressureControlledAdult();
    s.mode = 2;
    s.pressure = 40; // PMAX in a volume-controlled mode
    model->takeSettings(s);
    // With this set, the volume is the pool's 450 times the random factor, not the flow sum and
    // not the VT of 500 in the settings. As no flow sum is involved, the very first phase can be
    // checked as well.
    pool.volumeControlled = true;
    pool.currentVt = 450;
    model->setRunning(true);
    const QList<Sample> samples = run(1000);
    QCOMPARE(samples[169].vti, int(450 * volumeFactor(referenceRandom(1, 1))));
    QCOMPARE(samples[499].vte, int(450 * volumeFactor(referenceRandom(1, 2))));
    QCOMPARE(samples[669].vti, int(450 * volumeFactor(referenceRandom(1, 3))));
    QCOMPARE(samples[169].vti, 467); // r = 5758: f = 1.03891
}

void TestBreathSimulationModel::co2WaveOverOneExpiration()
{
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    // Long enough for the whole expiration from cycle 1170 to 1499, steps 0 to 329.
    const QList<Sample> samples = run(1500);
    // Steady expiration from cycle 1170 (step s = cycle - 1170), k = 3 x steps.
    auto co2At = [&](int step) { return samples[1170 + step - 1].co2; };
    QCOMPARE(co2At(0), 0); // (40000 - 1000 x 40) / 1000
    QCOMPARE(co2At(1), 3); // (40000 - 919 x 40) / 1000
    QCOMPARE(co2At(2), 6); // (40000 - 845 x 40) / 1000
    // From here on k lies at or past the end of the table, which reads as 0, so the curve stays at
    // its top of 40.
    QCOMPARE(co2At(85), 40); // k = 255: table value 0
    QCOMPARE(co2At(164), 40);
    // Half of Te (1650 ms): the falling half starts from the table's head.
    QCOMPARE(co2At(165), 40);
    QCOMPARE(co2At(166), 36); // 919 x 40 / 1000
    QCOMPARE(co2At(208), 1); // k = 129: 26 x 40 / 1000
    QCOMPARE(co2At(209), 0); // k = 132: 24 x 40 / 1000
    QCOMPARE(co2At(329), 0);
    // The inspiration before it, cycles 1000 to 1169, shows no CO2 at all.
    for (int cycle = 1000; cycle < 1170; ++cycle)
        QCOMPARE(samples[cycle - 1].co2, 0);
}

void TestBreathSimulationModel::pressureLimitFlag_data()
{
    QTest::addColumn<int>("pressure");
    QTest::addColumn<int>("pmax");
    QTest::addColumn<bool>("volumeControlled");
    QTest::addColumn<int>("praeoxy");
    QTest::addColumn<bool>("flagged");

    QTest::newRow("below PMAX") << 20 << 40 << false << 0 << false;
    // Reaching the limit is enough; the pressure need not exceed it.
    QTest::newRow("at PMAX") << 40 << 40 << false << 0 << true;
    QTest::newRow("above PMAX") << 45 << 40 << false << 0 << true;
    QTest::newRow("volume-controlled") << 45 << 40 << true << 0 << false;
    // The oxygen modes' fixed pressure is no user's setting.
    QTest::newRow("O2 flow, at PMAX") << 10 << 10 << false << 1 << false;
    QTest::newRow("O2 flow, above PMAX") << 60 << 10 << false << 10 << false;
}

void TestBreathSimulationModel::pressureLimitFlag()
{
    QFETCH(int, pressure);
    QFETCH(int, pmax);
    QFETCH(bool, volumeControlled);
    QFETCH(int, praeoxy);
    QFETCH(bool, flagged);

    BreathSimulationModel::Settings s = pressureControlledAdult();
    s.pressure = pressure;
    s.pmax = pmax;
    s.praeoxy = praeoxy;
    model->takeSettings(s);
    pool.volumeControlled = volumeControlled;
    // The limit bit 0x0004 is set beforehand, so the rows that expect no flag prove that the model
    // clears it and does not merely leave it unset. Bit 0x0001 stands for a flag of someone else.
    flags = 0x0001 | 0x0004;
    const QList<Sample> samples = run(2);
    QCOMPARE(bool(samples.last().alarmFlags & 0x0004), flagged);
    // Bits the model does not own are left as they are.
    QVERIFY(samples.last().alarmFlags & 0x0001);
    QVERIFY(!(samples.last().alarmFlags & 0x0200));
}

void TestBreathSimulationModel::cpapAsbApnoeaFlagFromCycle2001()
{
    BreathSimulationModel::Settings s = pressureControlledAdult();
    s.mode = 5;
    s.pressure = 5; // PEEP in CPAP + ASB
    s.apnoeTime = 20;
    model->takeSettings(s);
    model->setRunning(true);
    const QList<Sample> samples = run(2600);
    // An apnoea time of 20 s is 2000 cycles of 10 ms. The flag needs more than that, so cycle 2000
    // is still free of it and cycle 2001 is the first to carry it, as do those after it.
    for (int i = 0; i < 2000; ++i)
        QVERIFY2(!(samples[i].alarmFlags & 0x0200), qPrintable(QString::number(i + 1)));
    for (int i = 2000; i < samples.size(); ++i)
        QVERIFY2(samples[i].alarmFlags & 0x0200, qPrintable(QString::number(i + 1)));
}

void TestBreathSimulationModel::apnoeaCountRestartsOutsideCpap_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("praeoxy");
    QTest::addColumn<int>("firstFlaggedCycle"); // 0: never within 2600 cycles

    // The count runs in CPAP + ASB, or in PCV when the rate is 0, and an oxygen flow holds it
    // back. The rate of 30 in the last row makes no difference in CPAP + ASB.
    QTest::newRow("PCV with a rate") << 6 << 12 << 0 << 0;
    QTest::newRow("PCV with rate 0") << 6 << 0 << 0 << 2001;
    QTest::newRow("CPAP + ASB with pre-oxygenation flow") << 5 << 12 << 10 << 0;
    QTest::newRow("CPAP + ASB whatever the rate") << 5 << 30 << 0 << 2001;
}

void TestBreathSimulationModel::apnoeaCountRestartsOutsideCpap()
{
    QFETCH(int, mode);
    QFETCH(int, freq);
    QFETCH(int, praeoxy);
    QFETCH(int, firstFlaggedCycle);

    BreathSimulationModel::Settings s = pressureControlledAdult();
    s.mode = mode;
    s.freq = freq;
    s.praeoxy = praeoxy;
    model->takeSettings(s);
    // The model is not set running here, and the apnoea count goes on all the same.
    const QList<Sample> samples = run(2600);
    int first = 0;
    for (const Sample &sample : samples) {
        if (sample.alarmFlags & 0x0200) {
            first = sample.cycle;
            break;
        }
    }
    QCOMPARE(first, firstFlaggedCycle);
}

void TestBreathSimulationModel::patientEffortWithoutTriggerWindow()
{
    ScriptedGenerator generator;
    RandomGenerator::setInstance(&generator);
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    pool.spontaneousBreathing = true;
    pool.triggerWindowAdjustable = true;
    pool.expirationProgress = 30; // 100 - 30 = 70 is not below the window of 50
    pool.effectiveTriggerWindow = 50;
    run(1200); // mid expiration

    // 162 still counts as a patient effort and 163 no longer does. Outside the trigger window the
    // effort shows as phase 4 for that cycle, while the expiration goes on.
    generator.values = {162};
    QCOMPARE(run(1).last().phase, quint8(4));
    QVERIFY(!model->isInspiration());
    generator.values = {163};
    QCOMPARE(run(1).last().phase, quint8(0));
    // Without spontaneous breathing no number is drawn for an effort.
    pool.spontaneousBreathing = false;
    // A 0 would be an effort if it were drawn. It must still be in the list after the cycle.
    generator.values = {0};
    QCOMPARE(run(1).last().phase, quint8(0));
    QCOMPARE(generator.values, QList<int> {0});
}

void TestBreathSimulationModel::patientEffortInTriggerWindowTriggersABreath()
{
    ScriptedGenerator generator;
    RandomGenerator::setInstance(&generator);
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    pool.spontaneousBreathing = true;
    pool.triggerWindowAdjustable = true;
    pool.expirationProgress = 90; // 100 - 90 = 10 is below 50
    pool.effectiveTriggerWindow = 50;
    run(1200); // cycle 1200: expiration step 30 of 330

    // This draw falls in cycle 1201. Once the list is empty the generator returns its maximum, so
    // no further effort disturbs the inspiration.
    generator.values = {0};
    const Sample triggered = run(1).last();
    QCOMPARE(triggered.phase, quint8(5));
    QVERIFY(triggered.inspiration);
    // The run-on reached the inspiration at its step 0; TI lasts 170 steps from there.
    const QList<Sample> after = run(400);
    // Phase 5 lasts for the one cycle of the trigger and then becomes an ordinary inspiration.
    QCOMPARE(after.first().phase, quint8(1));
    // The triggered sample is put in front so that the list starts inside the inspiration. Its
    // first flip is then the end of TI, cycle 1371; without the trigger the inspiration would have
    // begun at cycle 1500.
    QCOMPARE(flipCycles(QList<Sample> {triggered} + after).first(), 1201 + 170);
}

void TestBreathSimulationModel::nonVentilatingPhaseIsKept()
{
    ScriptedGenerator generator;
    RandomGenerator::setInstance(&generator);
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    pool.spontaneousBreathing = true;
    // Zeros would each pass as an effort in expiration, which would turn the phase into 4 or 5 if
    // the model did not leave phases 10 and 11 alone.
    generator.values = QList<int>(600, 0);
    phase = 10;
    for (const Sample &s : run(600))
        QCOMPARE(s.phase, quint8(10));
    phase = 11;
    for (const Sample &s : run(600))
        QCOMPARE(s.phase, quint8(11));
}

void TestBreathSimulationModel::notRunningReportsNoPressure()
{
    model->takeSettings(pressureControlledAdult());
    XcStatusData status;
    status.phase = 0;
    // A value the model would not produce here, so that the 0 below must have been written by
    // cycle(). The same block is used throughout and is not reset between cycles.
    status.pressure = -1;
    for (int i = 0; i < 160; ++i) {
        model->cycle(status);
        QCOMPARE(status.pressure, qint16(0));
        QCOMPARE(status.ambientPressure, quint16(1050));
        // The model itself is in inspiration during these steps, but while it is not running it
        // does not write its phase into the status.
        QCOMPARE(status.phase, quint8(0));
    }
    // The model moves on regardless: at step 160 of TI its pressure is on the plateau.
    QCOMPARE(model->getPressure(), 19);
}

void TestBreathSimulationModel::flowStaysWithinLimits()
{
    BreathSimulationModel::Settings s = pressureControlledAdult();
    s.vt = 100;
    s.ti = 500;
    s.freq = 30;
    // VT x TI = 50000 gives time scale 4, the fastest curve, and together with this pressure step
    // the flow limit is reached in both directions.
    s.pressure = 255;
    s.peep = 0;
    model->takeSettings(s);
    model->setRunning(true);
    int minFlow = 0, maxFlow = 0;
    for (const Sample &sample : run(2000)) {
        minFlow = qMin(minFlow, sample.flow);
        maxFlow = qMax(maxFlow, sample.flow);
    }
    // Such a pressure step rises faster than 50 mbar in 20 steps: the flow is cut.
    QCOMPARE(maxFlow, 250);
    // The limit of 250 is 5 x 50 mbar and holds for both signs.
    QCOMPARE(minFlow, -250);
}

void TestBreathSimulationModel::flowSensorBlockWhileRunning()
{
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    run(680); // expiration step 10 after the second inspiration
    SyTavenData data;
    // Bit 0 reports inspiration. In expiration the block stays at 0xE0, and in inspiration it
    // becomes 0xE1 with the upper bits kept.
    data.status = 0xE0; // bits the model does not own
    model->fillSyTaven(data);
    QCOMPARE(data.flow, float(model->getFlow()));
    QVERIFY(data.flow < 0);
    // The block carries times in seconds, the settings in milliseconds: 1700 gives 1.7.
    QCOMPARE(data.ti, 1.7f);
    QCOMPARE(data.te, 3.3f);
    // Volumes of the last finished phases: the expired one dates from the flip at cycle 500, the
    // inspired one from cycle 670.
    QCOMPARE(data.vte, 506);
    QCOMPARE(data.vti, 492);
    QCOMPARE(data.status, quint8(0xE0));
    run(400); // inspiration again
    model->fillSyTaven(data);
    QCOMPARE(data.status, quint8(0xE1));
}

void TestBreathSimulationModel::co2BlockWhileRunning()
{
    model->takeSettings(pressureControlledAdult());
    model->setRunning(true);
    run(1170 + 85); // CO2 at its top: 40 = 4.0 vol %
    XcMeasuredData data;
    // Preset because the model does not write this field; the check further down expects it
    // unchanged.
    data.co2iPercent = 0.25f;
    model->fillCo2(data);
    QVERIFY(data.valid);
    QCOMPARE(data.co2Percent, 4.0f);
    // 4 % of 1013 hPa = 40.52 hPa
    QCOMPARE(data.co2mmHg, 30.392496f);
    // One kPa is 10 hPa, so 40.52 hPa give 4.052; in mmHg the same pressure is about 40.52 x
    // 0.75006.
    QCOMPARE(data.co2kPa, 4.052f);
    QCOMPARE(data.etco2Percent, 4.0f);
    QCOMPARE(data.etco2mmHg, 30.392496f);
    QCOMPARE(data.etco2kPa, 4.052f);
    QCOMPARE(data.co2Pressure, quint16(1004)); // PEEP plateau 4 mbar + 1000
    QCOMPARE(data.co2iPercent, 0.25f);
    run(2); // step 87
    model->fillCo2(data);
    // Step 87 means k = 261, outside the table, and the value remains at its top.
    QCOMPARE(data.co2Percent, 4.0f);
    run(80); // step 167: falling half, k = 6: 845 x 40 / 1000 = 33
    model->fillCo2(data);
    QCOMPARE(data.co2Percent, 3.3f);
}

void TestBreathSimulationModel::blocksWhileNotRunning()
{
    model->takeSettings(pressureControlledAdult());
    // The same cycle at which co2BlockWhileRunning() reads 4.0 vol %, so the zeros below come from
    // the model not running and not from the point in the breath.
    run(1255);
    SyTavenData flowBlock;
    flowBlock.status = 0xFF;
    flowBlock.vte = 77;
    model->fillSyTaven(flowBlock);
    // Unlike in the running case, the whole status byte is cleared here, including the bits that
    // are otherwise kept.
    QCOMPARE(flowBlock.status, quint8(0));
    QCOMPARE(flowBlock.vte, 0);
    QCOMPARE(flowBlock.vti, 0);
    QCOMPARE(flowBlock.flow, 0.0f);
    QCOMPARE(flowBlock.te, 0.0f);
    QCOMPARE(flowBlock.ti, 0.0f);
    XcMeasuredData co2;
    co2.etco2Percent = 3.0f;
    model->fillCo2(co2);
    // The block counts as valid although its values are 0.
    QVERIFY(co2.valid);
    QCOMPARE(co2.co2Percent, 0.0f);
    QCOMPARE(co2.etco2Percent, 0.0f);
    QCOMPARE(co2.etco2kPa, 0.0f);
    // The base of 1000 with no airway pressure added; when running, the PEEP plateau made it 1004.
    QCOMPARE(co2.co2Pressure, quint16(1000));
}

CORVANA_TEST_MAIN(TestBreathSimulationModel)
#include "tst_breathsimulationmodel.moc"
