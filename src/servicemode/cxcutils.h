#pragma once

#include "platform/sensorservice.h"

#include <functional>

class QLabel;
class SensorInterface;

// The service mode's access to the XC controller: single commands with acknowledgement, the
// restart into a service state through the boot loader, the calibration memory, the averages
// of the controller's test data and the self, GA and bleed-time tests. GUI thread only; the
// long operations sleep in short steps and process events in between.
class CXCUtils
{
public:
    // 0 idle, 1 while a long XC operation runs, -1 when the shell asks it to stop. Only the
    // GUI thread uses it: the operations process events while they wait.
    static int busyFlag;

    // The averaged channels of getAverageSensors.
    enum Channel {
        CH_PATIENT_PRESSURE = 0, // hPa
        CH_PEEP_PRESSURE = 1, // hPa
        CH_DEVICE_PRESSURE = 2, // hPa
        CH_INPUT_PRESSURE = 3, // hPa
        CH_VALVE_PRESSURE = 4, // hPa
        CH_ATMOSPHERIC_PRESSURE = 5, // hPa
        CH_BYPASS_CURRENT = 6, // mA
        CH_INJECTOR_CURRENT = 7, // mA
        CH_MOLAR_MASS = 8, // g/mol
        CH_DEVICE_TEMPERATURE = 9, // degC
        CH_GAS_TEMPERATURE = 10, // degC
        CH_GAS_TEMPERATURE_2 = 11, // degC
        CH_O2_CONCENTRATION = 12, // %
        CH_INTERNAL_FLOW = 13, // l/min
        CH_FLOW = 14, // l/min, flow sensor
        CH_VTE = 15, // ml
        CH_VTI = 16, // ml
        CH_TE = 17, // s
        CH_TI = 18, // s
        CH_MVE = 19, // l/min
        CH_AF = 20, // 1/min
        CH_FLOW_VALID = 21, // 0 or 1
        CH_CO2 = 22, // vol %
        CH_ETCO2 = 23, // vol %
        CH_CO2_PRESSURE = 24, // hPa
        CH_SUPPLY_3V3 = 25, // V; the 5-V, 6.5-V and 9-15-V rails follow
        CH_ERROR_NUMBER = 29,
        CH_PACKET_COUNTER = 30,
        CH_FLOW_EXTRA = 31,
        CH_FLOW_STATUS = 32, // status bits 5 to 7
        CH_CO2_AUX1 = 33,
        CH_CO2_AUX2 = 34,
        SENSOR_CHANNELS = 35
    };

    // Service commands.
    static constexpr int CMD_BYPASS_VALVE = 0x02;
    static constexpr int CMD_INJECTOR_VALVE = 0x03;
    static constexpr int CMD_STOP = 0x0B;
    static constexpr int CMD_SELFTEST_FOLLOW_UP = 0x34;
    static constexpr int CMD_EEPROM_WRITE = 0x51;
    static constexpr int CMD_EEPROM_READ = 0x52;
    static constexpr int CMD_EEPROM_COMMIT = 0x55;
    static constexpr int CMD_BOOTSTRAP = 0x5B;

    // Calibration memory words.
    static constexpr int EEPROM_WORDS = 64;
    static constexpr int WORD_PRODUCTION_DATE = 1;
    // A sensor's user offset lies this many words above its production offset.
    static constexpr int USER_OFFSET_DISTANCE = 8;
    // The CO2 module's zero calibration.
    static constexpr int SENSOR_CO2 = 22;

    // The settings the bleed-time test replaces for its run.
    struct VentSettings
    {
        int patient;
        int niv; // 0 or 1
        int mode;
        int vt;
        int pmax;
        int pinsp;
        int peep;
        int freq;
        int ti;
        int o2;
    };

    // One command with acknowledgement: the four parameter bytes are `arg`, most significant
    // first; n answer bytes are copied to reply. Blocks (without processing events) for at most
    // about 350 ms.
    static bool sendCommand(int cmd, unsigned arg, unsigned char *reply = nullptr, int n = 0);
    // Restarts the controller through its boot loader into the state.
    static void resetXC(SensorService::State state);
    // The platform's sensor interface when it reports the state, else null.
    static SensorInterface *getSensorsInState(int state);
    // Up to 20 checks 100 ms apart.
    static bool waitForState(int state);

    // The word, -1 on failure.
    static int readEeprom(int word);
    static bool writeEeprom(int word, int value, bool verify);
    static bool resetEeprom();
    // The previous date word, -1 on failure; a negative date only reads.
    static int setProductionDate(int date);
    // Sensor 0, 1, 2, 5 or 9 (their averaged channel) against the actual value, or 22 for the
    // CO2 zero calibration.
    static bool calibrateSensor(int sensor, int actual, bool resetUserOffset);

    // The SENSOR_CHANNELS channels over the newest n records into out; false (and, when the
    // controller is not ready, every output -1) on failure.
    static bool getAverageSensors(int n, float *out, bool flush);
    // One channel, -1 on failure.
    static float getAverageSensor(int channel, int n, bool flush);

    // The controller's result value: 0 passed, -20 aborted, else an error.
    static int executeXcSelftest(QLabel *label, int *running);
    // 1 when the GA was triggered within ms, else 0.
    static int doGaXc(int ms);
    // Always 0; lastValue and maxBleedMs receive the last value and the largest bleed time.
    static int measureBleedTime(QLabel *label, int *running, int *lastValue, int *maxBleedMs);
    // 0, or -1 without a record or data pool.
    static int saveVentilationSettings(VentSettings *settings);
    static int applyVentilationSettings(const VentSettings *settings);
    // Ends a regulating service state and returns to service idle.
    static void stopRegulation();
    // Valve 0 bypass, 1 injector; the current in mA is sent once it has stood for the delay.
    static void setValve(int valve, float mA);

    // The channels of the last averaging.
    static const float *lastAveragedSensors() { return averagedSensors; }

    // How the operations wait. The default sleeps the thread; a test hands in a handler that
    // runs its scripted controller for the time instead. An empty handler restores the default.
    using SleepHandler = std::function<void(int ms)>;
    static void setSleepHandler(SleepHandler handler);
    static void sleepMs(int ms);

private:
    static float averagedSensors[SENSOR_CHANNELS];
};

// Stops and deletes the platform's sensor interface, when there is one.
void stopSensors();

// Opens the boot loader's serial line; -1 on failure.
int openXcSerialPort();
