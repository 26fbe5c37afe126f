/*
 * Simulates a ventilated breath in fixed time steps and presents it as status, flow-sensor and CO2
 * data. Each call of cycle reads the pool values, advances the breath and writes the status;
 * fillSyTaven and fillCo2 then report the state it left behind. Pressure and CO2 curves both come
 * from the exponential table that reset fills, so reset has to run before the first step. Flow is
 * derived from pressure, and in pressure-controlled modes the volumes are derived from flow.
 */
#include "breathsimulationmodel.h"

#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcphase.h"
#include "control/link/xcstatusdata.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/xc_modul_data_bp.h"
#include "platform/randomgenerator.h"

#include <cmath>

namespace {

constexpr int PATIENT_EFFORT_CHANCE = 163; // of 32768: about one step in 200
constexpr double VOLUME_FROM_FLOW = 0.33;

// End-tidal CO2 reported while ventilating: 4.0 vol %.
constexpr float ETCO2_PERCENT = 4.0f;
// Both values belong to 4.0 % of 1013 hPa, which is 40.52 hPa; a different percentage needs new
// figures here too.
constexpr float ETCO2_MMHG = 30.392496f;
constexpr float ETCO2_KPA = 4.052f;
constexpr float HPA_TO_MMHG = 0.75006158f;
constexpr float NORMAL_PRESSURE = 1013.0f; // hPa

} // namespace

BreathSimulationModel::BreathSimulationModel() = default;

void BreathSimulationModel::setDefaults()
{
    // The timing, volume and pressure values below last only until the next step, when advance
    // takes them from settings again; a lasting change belongs in settings.
    stepCount = 0;
    co2StepCount = 0;
    ti = 2000;
    te = 4000;
    period = 6000;
    vt = 700;
    inspiration = 1;
    co2Rising = 1;
    stepMs = 10;
    frequency = 10;
    pinsp = 30;
    peep = 0;
    timeScale = 1;
    settings.vt = 700;
    settings.ti = 2000;
    settings.pressure = 30;
    settings.peep = 0;
}

void BreathSimulationModel::reset()
{
    RandomGenerator::instance()->reseed();
    flow = 0;
    vte = 0;
    vti = 0;
    pressure = 0;
    co2 = 0;
    // Decay in thousandths: entry 0 is 1000 and entry 25 is 496. Integer arithmetic on it must
    // divide by 1000 again.
    for (int i = 0; i < TABLE_SIZE; ++i)
        expTable[size_t(i)] = int(std::exp(-0.028 * i) * 1000);
    running = false;
    apnoeaCount = 0;
}

void BreathSimulationModel::takeSettings(const XC_MODUL_DATA_BP &record)
{
    Settings values;
    values.vt = record.vt;
    values.freq = record.freq;
    values.ti = record.ti;
    values.pressure = record.pressure;
    values.pmax = record.pmax;
    values.peep = record.peep;
    values.apnoeTime = record.apnoeTime;
    values.mode = record.mode;
    values.praeoxy = record.praeoxy;
    takeSettings(values);
}

void BreathSimulationModel::takeSettings(const Settings &values)
{
    settings = values;
    // advance copies the other values it needs from settings at each step but not pmax, so it is
    // taken here.
    pmax = values.pmax;
}

BreathSimulationModel::PoolValues BreathSimulationModel::readPool() const
{
    // A reader that has been set replaces the data pool entirely.
    if (poolReader)
        return poolReader();
    PoolValues values;
    DatenPool *pool = global::datenpool;
    if (!pool)
        return values;
    auto currentValue = [pool](int id) {
        const IntegerEinstellParameter *parameter = pool->getEPByID(unsigned(id));
        // An unknown parameter counts as 0, which for the trigger settings means switched off.
        return parameter ? parameter->value() : 0;
    };
    values.volumeControlled = pool->isVolumeControlled(-1);
    values.currentVt = currentValue(EinstellParameterSet::VT);
    values.spontaneousBreathing = currentValue(EinstellParameterSet::TRIGGER_ON_OFF) != 0
        && currentValue(EinstellParameterSet::TRIGGER_INSP) != 0;
    values.triggerWindowAdjustable = pool->isAdjustable(EinstellParameterSet::TRIGGER_WINDOW, -1);
    if (DatenReduzieren *reduction = pool->getDatenReduzieren())
        values.expirationProgress = reduction->getExpirationProgress();
    values.effectiveTriggerWindow = pool->getEffectiveTriggerWindow();
    return values;
}

int BreathSimulationModel::nextRandom() const
{
    return RandomGenerator::instance()->next();
}

void BreathSimulationModel::advance(const PoolValues &pool)
{
    ti = settings.ti;
    vt = settings.vt;
    // A small or short breath gets a larger scale and so runs through the table faster: 700 * 2000
    // = 1400000 gives scale 2.
    const unsigned volumeTime = unsigned(vt) * unsigned(ti);
    if (volumeTime > 3000000u)
        timeScale = 1;
    else if (volumeTime > 1000000u)
        timeScale = 2;
    else if (volumeTime < 300001u)
        timeScale = 4;
    else
        timeScale = 3;
    frequency = settings.freq;
    pinsp = settings.pressure;
    peep = settings.peep;

    // Frequency 0 would divide by zero; it gets a period of ten minutes instead, so nearly all of
    // the time is expiration.
    period = frequency != 0 ? 60000 / frequency : 600000;
    te = period - ti;

    ++stepCount;
    ++co2StepCount;

    // With ti = 2000 and 10-ms steps, inspiration ends when the counter reaches 200. Both counters
    // restart so that each phase reads its curve from the beginning.
    if (stepCount * stepMs >= (inspiration ? ti : te)) {
        stepCount = 0;
        co2StepCount = 0;
        inspiration = inspiration ? 0 : 1;
        co2Rising = 1;
    }

    // Halfway through expiration the CO2 curve turns from rising to falling. Clearing co2Rising
    // makes this happen once per expiration, and the restarted counter begins the fall at entry 0.
    if (!inspiration && co2Rising && stepCount * stepMs >= (te >> 1)) {
        co2StepCount = 0;
        co2Rising = 0;
    }

    // Pressure from the table, smoothed over the last 10 values.
    const int k = timeScale * stepCount;
    const int d = pinsp - peep;
    int raw;
    // Inspiration approaches pinsp and expiration decays towards peep. With pinsp 30, peep 0 and k
    // = 50 the table holds 246, so inspiration gives 30 * 754 / 1000 = 22. Past the end of the
    // table the final pressure is used, which also keeps the index in range.
    if (inspiration) {
        if (k < 10)
            raw = (k - 9) + d * (1000 - expTable[size_t(k)]) / 1000 + peep;
        else if (k < TABLE_SIZE)
            raw = d * (1000 - expTable[size_t(k)]) / 1000 + peep;
        else
            raw = pinsp;
    } else {
        raw = k < TABLE_SIZE ? d * expTable[size_t(k)] / 1000 + peep : peep;
    }
    pressureRing[size_t(pressureRingIndex)] = raw;
    pressureRingIndex = (pressureRingIndex + 1) % int(pressureRing.size());
    int pressureSum = 0;
    for (int value : pressureRing)
        pressureSum += value;
    pressure = pressureSum / 10 - 1;

    // Flow from the pressure changes of the last 20 steps.
    flowRing[size_t(flowRingIndex)] = (pressure - previousPressure) * 100;
    flowRingIndex = (flowRingIndex + 1) % int(flowRing.size());
    previousPressure = pressure;
    int flowSum = 0;
    for (int value : flowRing)
        flowSum += value;
    // The sum of successive differences is the pressure change over 20 steps times 100, so a rise
    // of 10 gives a flow of 50. Falling pressure makes the flow negative.
    flow = qBound(-FLOW_LIMIT, flowSum / 20, FLOW_LIMIT);

    // Volumes at each phase change, scattered by +-6 %.
    if (volumePhase != inspiration) {
        volumePhase = inspiration;
        const int r = nextRandom();
        const double f = 1 + 0.06 * (1 - 2.0 * r / RandomGenerator::MAX);
        // A phase change completes the volume of the phase just ended: entering inspiration sets
        // vte, entering expiration sets vti. The sum cleared is the one for the phase now
        // starting.
        if (inspiration) {
            vte = pool.volumeControlled ? int(pool.currentVt * f)
                                        : int(expirationFlowSum * f * VOLUME_FROM_FLOW);
            inspirationFlowSum = 0;
        } else {
            vti = pool.volumeControlled ? int(pool.currentVt * f)
                                        : int(inspirationFlowSum * f * VOLUME_FROM_FLOW);
            expirationFlowSum = 0;
        }
    }
    // Expiration flow is negative, so it is subtracted to keep that sum positive.
    if (inspiration)
        inspirationFlowSum += flow;
    else
        expirationFlowSum -= flow;
}

void BreathSimulationModel::cycle(XcStatusData &status)
{
    const PoolValues pool = readPool();
    // The breath advances even while not running; only what is reported depends on running.
    advance(pool);

    quint8 &phase = status.phase;
    quint16 &alarmFlags = status.alarmFlags;
    status.ambientPressure = AMBIENT_PRESSURE;
    if (!running) {
        status.pressure = 0;
    } else {
        // Converts to the status unit of 0.01 mbar, so 30 becomes 3000, and limits the value to
        // what 16 bits can hold.
        status.pressure = qint16(qBound(-32768, pressure * 100, 32767));
        // The window covers the last part of expiration: at 80 % progress 20 % is left, which is
        // inside a window of 25.
        const bool windowOpen = pool.triggerWindowAdjustable
            && 100 - pool.expirationProgress < pool.effectiveTriggerWindow;
        // Function check, stopped and unknown are states set elsewhere and must not be overwritten
        // by a breath phase.
        if (isVentilating(phase)) {
            if (inspiration) {
                phase = PHASE_MANDATORY_INSPIRATION;
            } else if (pool.spontaneousBreathing && nextRandom() < PATIENT_EFFORT_CHANCE) {
                phase = PHASE_PATIENT_EFFORT;
                if (windowOpen) {
                    // A triggered breath: run on to the next inspiration at once.
                    while (!inspiration)
                        advance(pool);
                    // Reported for this cycle only, since the next inspiration step sets the
                    // mandatory code. The pressure in the status was written before the loop and
                    // still belongs to expiration.
                    phase = PHASE_TRIGGERED_INSPIRATION;
                }
            } else {
                phase = PHASE_EXPIRATION;
            }
        }
    }

    // Cleared in every cycle and set again below for as long as the condition lasts.
    alarmFlags &= quint16(~FLAG_APNOEA);
    // The two oxygen modes (an O2 flow in the record) send a fixed pressure that no user set;
    // it meets their fixed PMAX and is no pressure-limit violation.
    if (pinsp >= pmax && !pool.volumeControlled && settings.praeoxy == 0)
        alarmFlags |= FLAG_PRESSURE_LIMIT_HIGH;
    else
        alarmFlags &= quint16(~FLAG_PRESSURE_LIMIT_HIGH);

    if (settings.praeoxy != 0 || (settings.mode != Modus::CPAPASB && frequency != 0)) {
        apnoeaCount = 0;
    } else {
        // A hundred 10-ms steps make a second, so an apnoeTime of 15 raises the flag after 1500
        // counted cycles.
        if (apnoeaCount >= settings.apnoeTime * 100)
            alarmFlags |= FLAG_APNOEA;
        ++apnoeaCount;
    }
}

void BreathSimulationModel::computeCo2()
{
    // co2 is kept in tenths of a percent and levels out at 40. At k = 25 the table holds 496, so
    // the rising curve gives 20 (2.0 %) and the falling one 19.
    const int k = timeScale * co2StepCount;
    if (inspiration)
        co2 = 0;
    else if (co2Rising)
        co2 = quint8(k > TABLE_SIZE - 1 ? 40 : (40000 - expTable[size_t(k)] * 40) / 1000);
    else
        co2 = quint8(k > TABLE_SIZE - 1 ? 0 : expTable[size_t(k)] * 40 / 1000);
}

void BreathSimulationModel::fillSyTaven(SyTavenData &data) const
{
    if (!running) {
        data.flow = 0.0f;
        data.te = 0.0f;
        data.ti = 0.0f;
        data.vte = 0;
        data.vti = 0;
        data.status = 0;
        return;
    }
    data.flow = float(flow);
    data.te = float(te) / 1000.0f;
    data.ti = float(ti) / 1000.0f;
    data.vte = vte;
    data.vti = vti;
    // Only the inspiration bit is changed here, so other status bits survive while running; the
    // stopped branch above clears them all.
    if (inspiration)
        data.status |= SyTavenData::STATUS_INSPIRATION;
    else
        data.status &= quint8(~SyTavenData::STATUS_INSPIRATION);
}

void BreathSimulationModel::fillCo2(XcMeasuredData &data)
{
    computeCo2();
    if (running) {
        data.co2Percent = float(co2) / 10.0f;
        // Partial pressure in hPa: 4.0 % of 1013 gives 40.52, and a tenth of that is the value in
        // kPa.
        const float partialPressure = data.co2Percent / 100.0f * NORMAL_PRESSURE;
        data.co2mmHg = partialPressure * HPA_TO_MMHG;
        data.co2kPa = partialPressure / 10.0f;
        data.etco2Percent = ETCO2_PERCENT;
        data.etco2mmHg = ETCO2_MMHG;
        data.etco2kPa = ETCO2_KPA;
        data.co2Pressure = quint16(pressure + 1000);
    } else {
        data.co2Percent = 0.0f;
        data.co2mmHg = 0.0f;
        data.co2kPa = 0.0f;
        data.etco2Percent = 0.0f;
        data.etco2mmHg = 0.0f;
        data.etco2kPa = 0.0f;
        data.co2Pressure = 1000;
    }
    // Set while stopped as well, so the zeros then count as a valid reading.
    data.valid = true;
}
