#pragma once

#include "app/logging.h"
#include "platform/kavixbatteryinfo.h"
#include "platform/sensorservice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class BluetoothAdapter;
class KaviProcess;
class SensorInterface;

// The platform layer: every access to the device's hardware and operating system.
// Each operation has a default that serves a desktop host; a platform overrides what it has.
class IoManager : public QObject
{
    Q_OBJECT

public:
    enum Command {
        GOTO_STANDBY = 1,
        RECOVER_FROM_STANDBY_COMMAND = 2,
        EMERGENCY_GOTO_STANDBY_COMMAND = 3,
    };
    Q_ENUM(Command)

    static constexpr int DEFAULT_FREE_SPACE = 10485760;

    IoManager();
    ~IoManager() override;

    virtual bool playSound(int soundId);
    virtual bool playAlarmSound(int priority);
    virtual kavix_battery_info getBatteryInfo();
    virtual void setVolume(int volume);
    virtual void setBrightness(int brightness);
    virtual void setMuteLed(bool on);
    virtual void setAlarmLed(bool on);
    virtual void setDeviceActive(bool active);
    virtual void enterStandby();
    virtual void powerOff();
    virtual bool setDateTime(qint64 time);
    virtual void sendDeviceFailure();
    virtual void setFailure();
    virtual bool hasFailure();
    virtual void setI2cSda(int state);
    virtual void setI2cScl(int state);
    virtual void spareHook(int value);
    virtual bool isPowerOnRequested();
    virtual QString getDataPath();
    virtual QString getUsbPath();
    virtual int getFreeSpace(const char *path);
    // The platform's update program for an update file: the program followed by its
    // arguments, run without a shell. Empty when the platform has no program; result then
    // holds the outcome (left unchanged by a platform that has none).
    virtual QStringList prepareUpdate(const QString &updateFile, int *result);
    virtual void syncStorage();
    // The sensor interface: at most one, owned by the platform object.
    virtual SensorInterface *getSensors();
    virtual SensorInterface *createSensors(SensorService::State state);
    virtual bool deleteSensors();
    virtual void writeErrorLog(const QString &entry, const QString &header);
    virtual void writeAlarmLog(const QString &entry, const QString &header);
    virtual void startLogging();
    virtual void stopLogging();
    virtual void trace(int level, const char *place, const char *text);
    virtual void fatal(int errorNumber);
    virtual bool mountUsb(bool mount);
    virtual int openFd(const char *device, int baudRate);
    virtual bool closeFd(int fd);
    virtual int readFd(int fd, char *buffer, int size, int timeoutMs);
    virtual int writeFd(int fd, const char *data, int length);
    virtual bool updateByRestart();
    virtual KaviProcess *createProcess(QObject *parent);
    virtual void notifyFactoryDefaults();
    // Where a device file of the service mode ("/dev/kavix/vcom") is found; the path itself on
    // a device.
    virtual QString devicePath(const QString &device);

    // Operating time in seconds: the banked base plus the whole seconds of the running clock.
    quint32 getUptime() const;
    // Milliseconds since the clock was last started; 0 while it is not running.
    qint64 getElapsedMs() const;
    // Starts the clock from 0 (at each start of ventilation). Does not bank.
    void startClock();
    bool isClockRunning() const { return clockStart.load() >= 0; }
    // Monotonic milliseconds since the platform object was built; count-downs measure on it.
    qint64 getMonotonicMs() const { return monotonicMs(); }
    // Wall date and time (log entries, mission and screenshot names, due dates).
    QDateTime getDateTime() const { return wallDateTime(); }

    quint32 getUptimeBase() const { return uptimeBase.load(); }
    void setUptimeBase(quint32 seconds) { uptimeBase.store(seconds); }

    BluetoothAdapter *getBluetoothAdapter() const { return btAdapter; }

    // The Bluetooth module; null when the platform has none (always on the desktop). Not owned.
    BluetoothAdapter *btAdapter = nullptr;
    // Operating time in seconds banked by the last stopLogging; also set when stored data is
    // loaded. Atomic: worker threads read the uptime too.
    std::atomic<quint32> uptimeBase {0};

signals:
    void command(IoManager::Command command);

protected:
    // Monotonic milliseconds the clock is measured against; tests substitute their own.
    virtual qint64 monotonicMs() const;
    // Wall date and time; tests substitute their own.
    virtual QDateTime wallDateTime() const;
    // The sensor interface createSensors installs; a platform with its own board link (or a
    // test that watches the CO2 operations) builds its own kind.
    virtual std::unique_ptr<SensorInterface> newSensorInterface(SensorService::State state);

private:
    std::unique_ptr<SensorInterface> sensors;
    std::atomic<bool> failure {false};
    QElapsedTimer monotonic;
    // Monotonic time of the last clock start, -1 while the clock is not running.
    std::atomic<qint64> clockStart {-1};
};
