/*
 * Answers most hardware requests with a fixed result or no action. The real work done here is the
 * operating clock, the trace output, the failure flag and the ownership of the sensor interface.
 * The constructor publishes the object through global::ioManager. startClock marks a point on the
 * monotonic timer, from which elapsed time, uptime and the stamps of trace lines are derived, and
 * stopLogging banks the uptime before it ends the run.
 */
#include "iomanager.h"

#include "alarms/alarmmanager.h"
#include "app/errormessages.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/link/sensorinterface.h"
#include "platform/datadirectory.h"
#include "platform/kaviqprocess.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Level 4 has no case of its own: it shares the default red with every number outside 0 to 5.
const char *levelColour(int level)
{
    switch (level) {
    case 0:
        return "\033[36;49m\033[1m";
    case 1:
        return "\033[34;49m\033[1m";
    case 2:
        return "\033[32;49m\033[1m";
    case 3:
        return "\033[33;49m\033[1m";
    case 5:
        return "\033[35;49m\033[1m";
    default:
        return "\033[31;49m\033[1m";
    }
}

// The fatal path may be reached again from inside itself (an assertion in the log writer).
thread_local bool inFatal = false;

} // namespace

IoManager::IoManager()
{
    // elapsed() is undefined on a QElapsedTimer that was never started, so the timer runs before
    // the object can be reached through the global pointer.
    monotonic.start();
    global::ioManager = this;
}

IoManager::~IoManager()
{
    // An object built later has already replaced the pointer; destroying the older one must not
    // take it away.
    if (global::ioManager == this)
        global::ioManager = nullptr;
}

bool IoManager::playSound(int)
{
    return true;
}

bool IoManager::playAlarmSound(int priority)
{
    // Priorities 1 to 3 are sound numbers themselves; anything else, such as 0 or 7, plays sound
    // 4.
    const int sound = (priority >= 1 && priority <= 3) ? priority : 4;
    return playSound(sound);
}

kavix_battery_info IoManager::getBatteryInfo()
{
    kavix_battery_info info;
    info.present = 1;
    // The fields not set here stay zero from their initialisers in the struct.
    info.relativeCharge = 73;
    return info;
}

void IoManager::setVolume(int) { }
void IoManager::setBrightness(int) { }
void IoManager::setMuteLed(bool) { }
void IoManager::setAlarmLed(bool) { }
void IoManager::setDeviceActive(bool) { }
void IoManager::enterStandby() { }
void IoManager::powerOff() { }

bool IoManager::setDateTime(qint64)
{
    return true;
}

void IoManager::sendDeviceFailure() { }

void IoManager::setFailure()
{
    // Latched: nothing in the class clears the flag again.
    failure.store(true);
}

bool IoManager::hasFailure()
{
    return failure.load();
}

void IoManager::setI2cSda(int) { }
void IoManager::setI2cScl(int) { }
void IoManager::spareHook(int) { }

bool IoManager::isPowerOnRequested()
{
    return true;
}

QString IoManager::getDataPath()
{
    return DataDirectory::dataPath();
}

QString IoManager::getUsbPath()
{
    return DataDirectory::usbPath();
}

int IoManager::getFreeSpace(const char *)
{
    return DEFAULT_FREE_SPACE;
}

QStringList IoManager::prepareUpdate(const QString &, int *)
{
    return {};
}

void IoManager::syncStorage() { }

SensorInterface *IoManager::getSensors()
{
    return sensors.get();
}

SensorInterface *IoManager::createSensors(SensorService::State state)
{
    // A second call keeps the existing interface and ignores its state argument; deleteSensors
    // must come first to get one in another state.
    if (sensors) {
        VLOG_ERROR("already exists!");
        return sensors.get();
    }
    sensors = newSensorInterface(state);
    return sensors.get();
}

std::unique_ptr<SensorInterface> IoManager::newSensorInterface(SensorService::State state)
{
    return std::make_unique<SensorInterface>(state);
}

bool IoManager::deleteSensors()
{
    if (!sensors)
        return false;
    // Pointers handed out by getSensors or createSensors dangle from here on.
    sensors.reset();
    return true;
}

void IoManager::writeErrorLog(const QString &, const QString &) { }
void IoManager::writeAlarmLog(const QString &, const QString &) { }
void IoManager::startLogging() { }

void IoManager::stopLogging()
{
    // The uptime must be banked while the clock still runs, since getElapsedMs gives 0 once
    // clockStart is -1. With a base of 100 and 5900 ms on the clock, 105 is stored and the last
    // 900 ms are dropped. A second call leaves the base as it is.
    uptimeBase.store(getUptime());
    clockStart.store(-1);
}

void IoManager::trace(int level, const char *place, const char *text)
{
    // Stamps follow the operating clock: 12345 ms prints as "  12.345", and lines written while it
    // is stopped carry 0.000.
    const quint32 ms = quint32(getElapsedMs());
    // Colour sequences only for a terminal: a log kept in a file or read through a pipe stays
    // plain text and shows the level as "L<digit> " instead. Asked per line, since the stream
    // may be redirected while the program runs.
    if (::isatty(STDERR_FILENO) == 1) {
        std::fprintf(stderr, "[\033[31;49m\033[1mUP\033[0m][%4u.%03u]%s%s%s\033[0m\n", ms / 1000,
                     ms % 1000, place, levelColour(level), text);
        return;
    }
    std::fprintf(stderr, "[UP][%4u.%03u]%sL%d %s\n", ms / 1000, ms % 1000, place, level, text);
}

void IoManager::fatal(int errorNumber)
{
    // The flag is per thread, so a fatal error on one thread does not swallow another thread's.
    if (inFatal)
        return;
    inFatal = true;
    const ErrorMessages::ErrorPair pair = ErrorMessages::translateError(errorNumber);
    writeErrorLog(AlarmManager::assembleStaticLogEntry(true, pair), QString());
    setFailure();
    inFatal = false;
}

bool IoManager::mountUsb(bool mount)
{
    // No stick without a folder that can be used for it: a path built on an empty one would
    // name the root of the file system.
    return !mount || !getUsbPath().isEmpty();
}

int IoManager::openFd(const char *, int)
{
    return -1;
}

bool IoManager::closeFd(int)
{
    return false;
}

int IoManager::readFd(int, char *, int, int)
{
    return -1;
}

int IoManager::writeFd(int, const char *, int)
{
    return -1;
}

bool IoManager::updateByRestart()
{
    return true;
}

KaviProcess *IoManager::createProcess(QObject *parent)
{
    // A parent deletes the process with itself; with a null parent the caller has to.
    return new KaviQProcess(parent);
}

void IoManager::notifyFactoryDefaults() { }

QString IoManager::devicePath(const QString &device)
{
    return device;
}

quint32 IoManager::getUptime() const
{
    const qint64 seconds = getElapsedMs() / 1000;
    return uptimeBase.load() + quint32(seconds);
}

qint64 IoManager::getElapsedMs() const
{
    // Loaded once: a stopLogging on another thread between the test and the subtraction would
    // otherwise let -1 pass as a start time.
    const qint64 start = clockStart.load();
    if (start < 0)
        return 0;
    return monotonicMs() - start;
}

void IoManager::startClock()
{
    clockStart.store(monotonicMs());
}

qint64 IoManager::monotonicMs() const
{
    return monotonic.elapsed();
}

QDateTime IoManager::wallDateTime() const
{
    return QDateTime::currentDateTime();
}
