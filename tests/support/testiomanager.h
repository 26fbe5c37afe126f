#pragma once

#include "platform/iomanager.h"
#include "support/recordingsensorinterface.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The platform layer of the tests: records what the system hands to the platform and
// lets a test set the clock, the free space, the battery record and a few answers.
class TestIoManager : public IoManager
{
    Q_OBJECT

public:
    struct LogLine
    {
        int level;
        QString place;
        QString text;
    };
    struct LogEntry
    {
        QString entry;
        QString header;
        // Trace lines recorded before the entry was written, to check their order.
        int linesBefore = 0;
    };

    explicit TestIoManager(bool echo = false);

    void trace(int level, const char *place, const char *text) override;
    void writeErrorLog(const QString &entry, const QString &header) override;
    void writeAlarmLog(const QString &entry, const QString &header) override;
    bool playSound(int soundId) override;
    void setVolume(int volume) override;
    void setBrightness(int brightness) override;
    void setMuteLed(bool on) override;
    void setAlarmLed(bool on) override;
    void setDeviceActive(bool active) override;
    void enterStandby() override;
    void powerOff() override;
    bool setDateTime(qint64 time) override;
    void sendDeviceFailure() override;
    bool isPowerOnRequested() override;
    int getFreeSpace(const char *path) override;
    void startLogging() override;
    void stopLogging() override;
    void notifyFactoryDefaults() override;
    kavix_battery_info getBatteryInfo() override;

    // The clock reads this monotonic time (ms); advance it to move the clock.
    void setMonotonicMs(qint64 ms) { fakeMonotonic = ms; }
    // Wall time the platform reports; invalid (the default) means the host's.
    void setWallDateTime(const QDateTime &dateTime) { fakeDateTime = dateTime; }
    void advanceMs(qint64 ms) { fakeMonotonic += ms; }
    void setFreeSpace(int bytes) { freeSpace = bytes; }
    void setBatteryInfo(const kavix_battery_info &info) { battery = info; }
    void setDateTimeResult(bool ok) { dateTimeResult = ok; }
    void setPowerOnRequested(bool requested) { powerOnRequested = requested; }

    // Lines whose text contains the fragment.
    int countLines(const QString &fragment, int level = -1) const;
    // The error number of an error-log entry (its third field); 0 when it has none.
    int errorNumberAt(int index) const;
    void clearRecords();

    QList<LogLine> lines;
    QList<LogEntry> errorLog;
    QList<LogEntry> alarmLog;
    QList<int> sounds;
    QList<int> volumes;
    QList<int> brightness;
    QList<bool> muteLed;
    QList<bool> alarmLed;
    QList<bool> deviceActive;
    QList<qint64> dateTimes;
    int deviceFailures = 0;
    int standbyCount = 0;
    int powerOffCount = 0;
    int startLoggingCount = 0;
    int stopLoggingCount = 0;
    int factoryDefaultsCount = 0;

protected:
    qint64 monotonicMs() const override { return fakeMonotonic; }
    QDateTime wallDateTime() const override
    {
        return fakeDateTime.isValid() ? fakeDateTime : IoManager::wallDateTime();
    }

private:
    bool echo;
    qint64 fakeMonotonic = 0;
    QDateTime fakeDateTime;
    int freeSpace = DEFAULT_FREE_SPACE;
    kavix_battery_info battery;
    bool dateTimeResult = true;
    bool powerOnRequested = true;

    // --- Platform commands, USB stick, serial ports and device files ---
public:
    ~TestIoManager() override;
    // Emits the platform's command signal, as the device's power management would.
    void emitCommand(IoManager::Command c) { emit command(c); }
    bool mountUsb(bool mount) override;
    void setMountUsbResult(bool ok) { mountUsbResult = ok; }
    // Serial ports: openFd of a device added here gives one end of a socket pair, the test
    // speaks through the other (serialPeer); any other device fails to open.
    void addSerialPort(const QString &device) { serialPorts.insert(device, SerialPort()); }
    int serialPeer(const QString &device) const { return serialPorts.value(device).peerFd; }
    // How often the device was opened in the platform's life (never cleared).
    int serialOpenCount(const QString &device) const { return serialPorts.value(device).opens; }
    bool peerWrite(const QString &device, const QByteArray &data);
    // What the system wrote, waiting up to timeoutMs for the first byte.
    QByteArray peerRead(const QString &device, int timeoutMs = 0);
    int openFd(const char *device, int baudRate) override;
    bool closeFd(int fd) override;
    int readFd(int fd, char *buffer, int size, int timeoutMs) override;
    int writeFd(int fd, const char *data, int length) override;
    // Device files ("/dev/kavix/vcom") live below a private folder of the test.
    QString devicePath(const QString &device) override;
    // Writes a device file below that folder.
    bool writeDeviceFile(const QString &device, const QByteArray &content);

    QList<bool> usbMounts;
    QList<QPair<QString, int>> openedPorts; // device, baud rate

private:
    struct SerialPort
    {
        int systemFd = -1;
        int peerFd = -1;
        int opens = 0;
    };
    QMap<QString, SerialPort> serialPorts;
    bool mountUsbResult = true;
    std::unique_ptr<QTemporaryDir> deviceRoot;

    // --- Software update ---
public:
    bool updateByRestart() override { return restartForUpdate; }
    // The program set by setUpdateProgram with the update file's path as its last argument;
    // empty (and result set to the platform result) when no program is set.
    QStringList prepareUpdate(const QString &updateFile, int *result) override;
    void syncStorage() override { ++syncCount; }
    void setUpdateByRestart(bool restart) { restartForUpdate = restart; }
    void setUpdateProgram(const QStringList &programAndArguments)
    {
        updateProgram = programAndArguments;
    }
    void setUpdateResult(int result) { updateResult = result; }

    // The update files handed to prepareUpdate.
    QStringList preparedUpdates;
    int syncCount = 0;

private:
    bool restartForUpdate = true;
    QStringList updateProgram;
    int updateResult = -1;

    // --- Sensor interfaces ---
public:
    SensorInterface *createSensors(SensorService::State state) override;
    // The state of every sensor interface created, in order.
    QList<int> createdSensorStates;
    // Interfaces created in the platform's life (never cleared): a scripted board tells a new
    // interface from the one it served before by it, as a new one may take the old address.
    int sensorGeneration() const { return sensorsCreated; }
    // The CO2 operations of every interface created, and the zero calibration's answer.
    RecordingSensorInterface::Co2Log co2;

protected:
    std::unique_ptr<SensorInterface> newSensorInterface(SensorService::State state) override;

private:
    int sensorsCreated = 0;
};
