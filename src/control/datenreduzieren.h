#pragma once

#include "control/link/xcphase.h"
#include "control/overallversion.h"
#include "control/pressurecontainer.h"

#include <QtGlobal>
#include <array>
#include <deque>
#include <functional>
#include <vector>

class SensorInterface;

// The leak percentage (vti - vte) x 100 / vti, rounded half away from zero; 0 when vti is 0.
int leakPercentOf(int vti, int vte);

// The GUI side of the XC link: starts and stops the sensor side, sends commands with the
// acknowledgement handshake and every 25 ms reduces the new sensor records.
class DatenReduzieren
{
public:
    // Values of the data pool the link reads.
    struct PoolValues
    {
        bool simulationFlag = false;
        int freq = 0; // FREQ, /min
        int ti = 0; // TI, ms
    };
    using PoolReader = std::function<PoolValues()>;
    using SleepHandler = std::function<void(int ms)>;

    // Per-breath leak percentages of the last breaths and their rounded mean.
    struct LeakStatistics
    {
        static constexpr int MAX_BREATHS = 8;

        void clear();
        void noteVti(int value) { vti = value; }
        void noteVte(int value) { vte = value; }
        // At an inspiration start: adds the breath when both volumes are known.
        void update();

        std::deque<int> percentages;
        int vte = 0;
        int vti = 0;
        int leakPercent = 0;
    };

    // "No value" of the three CO2 units: minus the factors from vol % to mmHg and kPa.
    static constexpr float NO_CO2_PERCENT = -1.0f;
    static constexpr float NO_CO2_MMHG = -7.598124f;
    static constexpr float NO_CO2_KPA = -1.013f;
    static constexpr int MAX_FAULT_NUMBERS = 100;
    static constexpr int SEND_WAIT_ROUNDS = 20;
    static constexpr int VERSION_WAIT_ROUNDS = 150;
    static constexpr int VERSION_BYTE_COUNT = 7;

    DatenReduzieren();
    ~DatenReduzieren();

    DatenReduzieren(const DatenReduzieren &) = delete;
    DatenReduzieren &operator=(const DatenReduzieren &) = delete;

    // Replaces the data pool as the source of the simulation flag and the timing settings.
    void setPoolReader(PoolReader reader) { poolReader = std::move(reader); }
    // How the acknowledgement wait passes its rounds of 10 ms. The default sleeps the thread
    // while the board answers on its own; a test hands in a handler that runs its board for
    // the time instead. An empty handler restores the default.
    void setSleepHandler(SleepHandler handler) { sleepHandler = std::move(handler); }

    void init();
    void startXC();
    void stopXC(bool keepSensors);
    void sendCommand(quint8 command, quint8 param1, quint8 param2, quint8 param3, quint8 param4);
    // Up to `rounds` rounds of 10 ms, fetching data meanwhile; true once nothing is outstanding.
    bool waitForAcknowledge(int rounds);
    int startCO2Pump();
    void stopCO2Pump();
    OverallVersion getOverallVersion();
    // Percent of the expected expiration time that has passed.
    int getExpirationProgress();
    // How many of the numbers were reported by the XC controller.
    int countFaultNumbers(const std::vector<int> &numbers) const;
    void clearFaultNumbers();
    // Takes and reduces the new sensor records; false when none arrived.
    bool fetchNewData();

    bool isDataReceived() const { return dataReceived; }
    quint8 getWaitForCmdAcknowledge() const { return waitForCmdAcknowledge; }
    int getLastFaultNumber() const { return lastFaultNumber; }
    const std::vector<int> &getFaultNumbers() const { return faultNumbers; }
    quint8 getPhase() const { return phase; }
    bool isVentilationSeen() const { return ventilationSeen; }
    int getO2Concentration() const { return o2Concentration; }
    float getCo2Percent() const { return co2Percent; }
    float getCo2mmHg() const { return co2mmHg; }
    float getCo2kPa() const { return co2kPa; }
    float getCo2iPercent() const { return co2iPercent; }
    float getCo2immHg() const { return co2immHg; }
    float getCo2ikPa() const { return co2ikPa; }
    float getEtco2Percent() const { return etco2Percent; }
    float getEtco2mmHg() const { return etco2mmHg; }
    float getEtco2kPa() const { return etco2kPa; }
    float getPressure() const { return pressure; }
    float getFlow() const { return flow; }
    int getVte() const { return vte; }
    int getVti() const { return vti; }
    float getAf() const { return af; }
    float getMve() const { return mve; }
    // The pressure gauge clears the flag when it reads it.
    bool getPressurePhase() const { return pressurePhase; }
    void clearPressurePhase() { pressurePhase = false; }
    const PressureContainer &getPressureContainer() const { return pressureContainer; }
    const LeakStatistics &getLeakStatistics() const { return leakStatistics; }
    quint8 getBreathHalf() const { return breathHalf; }
    int getExpirationCount() const { return expirationCount; }
    int getTriggerMarker() const { return triggerMarker; }
    const std::array<quint8, VERSION_BYTE_COUNT> &getVersionBytes() const { return versionBytes; }
    bool isVersionKnown() const { return versionKnown; }

private:
    PoolValues readPool() const;
    static SensorInterface *currentSensors();
    void setNoCo2();

    bool dataReceived = false;
    quint8 waitForCmdAcknowledge = 0; // 0 = none
    int lastFaultNumber = 0;
    std::vector<int> faultNumbers;
    quint8 phase = PHASE_UNKNOWN;
    bool ventilationSeen = false;
    int o2Concentration = 0;
    float co2Percent = NO_CO2_PERCENT;
    float co2mmHg = NO_CO2_MMHG;
    float co2kPa = NO_CO2_KPA;
    float co2iPercent = NO_CO2_PERCENT;
    float co2immHg = NO_CO2_MMHG;
    float co2ikPa = NO_CO2_KPA;
    float etco2Percent = NO_CO2_PERCENT;
    float etco2mmHg = NO_CO2_MMHG;
    float etco2kPa = NO_CO2_KPA;
    float pressure = 0.0f; // mbar
    float flow = 0.0f; // l/min
    int vte = -1;
    int vti = -1;
    float af = -1.0f;
    float mve = -1.0f;
    bool pressurePhase = false;
    PressureContainer pressureContainer;
    LeakStatistics leakStatistics;
    quint8 breathHalf = 0;
    int expirationCount = 0;
    int triggerMarker = 0;
    std::array<quint8, VERSION_BYTE_COUNT> versionBytes {};
    bool versionKnown = false;

    PoolReader poolReader;
    SleepHandler sleepHandler;
};
