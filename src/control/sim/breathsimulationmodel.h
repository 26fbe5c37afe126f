#pragma once

#include <QtGlobal>
#include <array>
#include <functional>

class SyTavenData;
class XcMeasuredData;
class XcStatusData;
struct XC_MODUL_DATA_BP;

// The simulated patient and ventilator mechanics behind the sensor simulation. Each
// 10-ms cycle it takes the newest ventilation settings and advances by one step.
// Its pressure, flow and CO2 curves come from one table of a decaying exponential.
class BreathSimulationModel
{
public:
    static constexpr int TABLE_SIZE = 256;
    static constexpr int FLOW_LIMIT = 250;
    static constexpr int AMBIENT_PRESSURE = 1050;

    // The copies of the ventilation settings record the model works with.
    struct Settings
    {
        int vt = 700;
        int freq = 0;
        int ti = 2000;
        int pressure = 30; // PMAX in volume-controlled modes, else PINSP or PEEP
        int pmax = 0;
        int peep = 0;
        int apnoeTime = 0; // s
        int mode = 0;
        int praeoxy = 0; // O2 flow, l/min: set only in the two oxygen modes
    };

    // Current values of the data pool that a cycle reads.
    struct PoolValues
    {
        bool volumeControlled = false; // in the current mode
        int currentVt = 0;
        bool spontaneousBreathing = false; // TRIGGER_ON_OFF and TRIGGER_INSP both set
        bool triggerWindowAdjustable = false; // in the current mode
        int expirationProgress = 0; // %
        int effectiveTriggerWindow = 0; // %
    };
    using PoolReader = std::function<PoolValues()>;

    BreathSimulationModel();

    void setDefaults();
    // Starts the random generator on a new sequence (the generator chooses the seed), clears
    // the outputs and builds the table.
    void reset();
    // Copies VT, FREQ, TI, the pressure, PMAX, PEEP, APNOE_TIME, the mode and PRAEOXY.
    void takeSettings(const XC_MODUL_DATA_BP &record);
    void takeSettings(const Settings &values);
    // Replaces the data pool as the source of the values a cycle reads.
    void setPoolReader(PoolReader reader) { poolReader = std::move(reader); }

    // One step; fills the status block's pressure, ambient pressure, phase and the apnoea
    // and pressure-limit bits.
    void cycle(XcStatusData &status);
    // Flow, times, volumes and the inspiration bit; all 0 while not running.
    void fillSyTaven(SyTavenData &data) const;
    // The CO2 values of this step.
    void fillCo2(XcMeasuredData &data);

    bool isRunning() const { return running; }
    void setRunning(bool on) { running = on; }

    // The table entry; 0 outside the table.
    int getTableValue(int index) const
    {
        return index >= 0 && index < TABLE_SIZE ? expTable[size_t(index)] : 0;
    }
    int getTimeScale() const { return timeScale; }
    int getPeriod() const { return period; }
    int getTi() const { return ti; }
    int getTe() const { return te; }
    bool isInspiration() const { return inspiration != 0; }
    int getPressure() const { return pressure; }
    int getFlow() const { return flow; }
    int getVte() const { return vte; }
    int getVti() const { return vti; }
    int getCo2() const { return co2; }

private:
    // Computes the CO2 value of the current step (0.1 vol %).
    void computeCo2();
    // Steps 1 to 8 of a cycle: settings, timing, phase, pressure, flow and volumes.
    void advance(const PoolValues &pool);
    PoolValues readPool() const;
    int nextRandom() const;

    int stepCount = 0;
    int co2StepCount = 0;
    int ti = 2000;
    int te = 4000;
    int period = 6000;
    int vt = 700;
    quint8 inspiration = 1;
    quint8 co2Rising = 1;
    int stepMs = 10;
    int frequency = 10;
    int pinsp = 30;
    int pmax = 0;
    int peep = 0;
    int timeScale = 1;
    Settings settings;
    int flow = 0;
    int vte = 0;
    int vti = 0;
    int pressure = 0;
    quint8 co2 = 0;
    std::array<int, TABLE_SIZE> expTable {};
    bool running = false;
    int apnoeaCount = 0;

    std::array<int, 10> pressureRing {};
    int pressureRingIndex = 0;
    int previousPressure = 0;
    std::array<int, 20> flowRing {};
    int flowRingIndex = 0;
    // The phase the volume integration saw last.
    quint8 volumePhase = 0;
    int inspirationFlowSum = 0;
    int expirationFlowSum = 0;

    PoolReader poolReader;
};
