/*
 * Answers platform calls from memory: commands are appended to lists or counted, and queries
 * return values the test has set. Serial ports are socket pairs: openFd() returns the system's
 * end, while peerWrite() and peerRead() use the other. serialPorts keeps both descriptors, which a
 * reopening or the destructor closes. Device files live below a temporary folder, and the sensor
 * interfaces made here share one CO2 log.
 */
#include "testiomanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TestIoManager::TestIoManager(bool echo)
    : echo(echo)
{
    // Starts with the base class's record, so that getBatteryInfo() has something to return before
    // a test sets its own.
    battery = IoManager::getBatteryInfo();
}

void TestIoManager::trace(int level, const char *place, const char *text)
{
    // Recorded whether or not the line is echoed, since countLines() and linesBefore rely on this
    // list.
    lines.append({level, QString::fromUtf8(place), QString::fromUtf8(text)});
    if (echo)
        IoManager::trace(level, place, text);
}

void TestIoManager::writeErrorLog(const QString &entry, const QString &header)
{
    errorLog.append({entry, header, int(lines.size())});
}

void TestIoManager::writeAlarmLog(const QString &entry, const QString &header)
{
    alarmLog.append({entry, header, int(lines.size())});
}

bool TestIoManager::playSound(int soundId)
{
    sounds.append(soundId);
    return true;
}

void TestIoManager::setVolume(int volume)
{
    volumes.append(volume);
}

void TestIoManager::setBrightness(int value)
{
    brightness.append(value);
}

void TestIoManager::setMuteLed(bool on)
{
    muteLed.append(on);
}

void TestIoManager::setAlarmLed(bool on)
{
    alarmLed.append(on);
}

void TestIoManager::setDeviceActive(bool active)
{
    deviceActive.append(active);
}

void TestIoManager::enterStandby()
{
    ++standbyCount;
}

void TestIoManager::powerOff()
{
    ++powerOffCount;
}

bool TestIoManager::setDateTime(qint64 time)
{
    // The request is logged even when the scripted answer is false, and the fake clock does not
    // move.
    dateTimes.append(time);
    return dateTimeResult;
}

void TestIoManager::sendDeviceFailure()
{
    ++deviceFailures;
}

bool TestIoManager::isPowerOnRequested()
{
    return powerOnRequested;
}

void TestIoManager::startLogging()
{
    ++startLoggingCount;
}

void TestIoManager::stopLogging()
{
    ++stopLoggingCount;
    // Unlike startLogging(), which is only counted, stopping is also passed on to the base class.
    IoManager::stopLogging();
}

void TestIoManager::notifyFactoryDefaults()
{
    ++factoryDefaultsCount;
}

int TestIoManager::getFreeSpace(const char *)
{
    return freeSpace;
}

kavix_battery_info TestIoManager::getBatteryInfo()
{
    return battery;
}

int TestIoManager::countLines(const QString &fragment, int level) const
{
    int count = 0;
    for (const LogLine &line : lines) {
        // A negative level, the default, matches lines of any level.
        if ((level < 0 || line.level == level) && line.text.contains(fragment))
            ++count;
    }
    return count;
}

int TestIoManager::errorNumberAt(int index) const
{
    if (index < 0 || index >= errorLog.size())
        return 0;
    // Fields are separated by tabs and counted from 0, so an entry with the fields a, b, 17 and c
    // gives 17. toInt() turns a missing or non-numeric field into 0.
    return errorLog[index].entry.section(QLatin1Char('\t'), 2, 2).toInt();
}

void TestIoManager::clearRecords()
{
    // Scripted answers, the clock, the serial ports, preparedUpdates, syncCount and the CO2 log
    // are not touched, so their earlier values remain visible after a clear.
    lines.clear();
    errorLog.clear();
    alarmLog.clear();
    sounds.clear();
    volumes.clear();
    brightness.clear();
    muteLed.clear();
    alarmLed.clear();
    deviceActive.clear();
    dateTimes.clear();
    usbMounts.clear();
    openedPorts.clear();
    createdSensorStates.clear();
    deviceFailures = 0;
    standbyCount = 0;
    powerOffCount = 0;
    startLoggingCount = 0;
    stopLoggingCount = 0;
    factoryDefaultsCount = 0;
}

TestIoManager::~TestIoManager()
{
    // A descriptor of -1 marks an end that is not open.
    for (const SerialPort &port : std::as_const(serialPorts)) {
        if (port.systemFd >= 0)
            ::close(port.systemFd);
        if (port.peerFd >= 0)
            ::close(port.peerFd);
    }
}

bool TestIoManager::mountUsb(bool mount)
{
    usbMounts.append(mount);
    return mountUsbResult;
}

namespace {

// Bytes available on the descriptor within the time-out: 1, 0 on time-out, -1 on error.
int waitReadable(int fd, int timeoutMs)
{
    pollfd p {fd, POLLIN, 0};
    // A closed other end also counts as readable; the recv() that follows then returns 0.
    return ::poll(&p, 1, timeoutMs);
}

} // namespace

bool TestIoManager::peerWrite(const QString &device, const QByteArray &data)
{
    // serialPeer() gives -1 for an unknown or never opened device, and the write then fails
    // without a system call.
    const int fd = serialPeer(device);
    return fd >= 0
        && ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
}

QByteArray TestIoManager::peerRead(const QString &device, int timeoutMs)
{
    const int fd = serialPeer(device);
    QByteArray data;
    char buffer[1024];
    // Once bytes have arrived the wait drops to 0, so the loop drains what is already there and
    // does not sit out the time-out again.
    while (fd >= 0 && waitReadable(fd, data.isEmpty() ? timeoutMs : 0) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, int(n));
    }
    return data;
}

int TestIoManager::openFd(const char *device, int baudRate)
{
    const QString name = QString::fromUtf8(device);
    // Logged before the lookup, so attempts on unknown devices appear in the list too.
    openedPorts.append({name, baudRate});
    auto it = serialPorts.find(name);
    if (it == serialPorts.end())
        return -1;
    // A second open starts a fresh line.
    if (it->systemFd >= 0)
        ::close(it->systemFd);
    if (it->peerFd >= 0)
        ::close(it->peerFd);
    // Read before the record may be reset below, so that a failed socketpair() still counts as an
    // opening.
    const int opens = it->opens + 1;
    int fds[2];
    // On failure the record goes back to -1 for both ends: the old descriptors are closed already,
    // and their numbers may soon belong to something else.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        *it = SerialPort();
        it->opens = opens;
        return -1;
    }
    it->opens = opens;
    it->systemFd = fds[0];
    it->peerFd = fds[1];
    return it->systemFd;
}

bool TestIoManager::closeFd(int fd)
{
    for (SerialPort &port : serialPorts) {
        // Without the check for fd >= 0, a call with -1 would match a port that is not open. The
        // test's end stays open, so peerRead() can still fetch what was written before the close.
        if (fd >= 0 && port.systemFd == fd) {
            ::close(fd);
            port.systemFd = -1;
            return true;
        }
    }
    return false;
}

int TestIoManager::readFd(int fd, char *buffer, int size, int timeoutMs)
{
    if (fd < 0)
        return -1;
    const int ready = waitReadable(fd, timeoutMs);
    // Hands on 0 for a time-out and -1 for a failed poll, leaving the buffer untouched.
    if (ready <= 0)
        return ready;
    return int(::recv(fd, buffer, size_t(size), 0));
}

int TestIoManager::writeFd(int fd, const char *data, int length)
{
    if (fd < 0)
        return -1;
    // MSG_NOSIGNAL turns writing to a closed end into an error return; otherwise SIGPIPE would by
    // default end the test process.
    return int(::send(fd, data, size_t(length), MSG_NOSIGNAL));
}

QString TestIoManager::devicePath(const QString &device)
{
    // Created on first use and removed with its contents when this object is destroyed. Device
    // names bring their own leading slash, so they can be appended directly.
    if (!deviceRoot)
        deviceRoot = std::make_unique<QTemporaryDir>();
    return deviceRoot->path() + device;
}

bool TestIoManager::writeDeviceFile(const QString &device, const QByteArray &content)
{
    const QString path = devicePath(device);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QStringList TestIoManager::prepareUpdate(const QString &updateFile, int *result)
{
    preparedUpdates.append(updateFile);
    // The caller's result is written only when no program is set; otherwise it keeps its value.
    if (updateProgram.isEmpty()) {
        if (result)
            *result = updateResult;
        return {};
    }
    return updateProgram + QStringList {updateFile};
}

std::unique_ptr<SensorInterface> TestIoManager::newSensorInterface(SensorService::State state)
{
    // Each interface gets a reference to the same log, so the counts add up across interfaces.
    return std::make_unique<RecordingSensorInterface>(state, co2);
}

SensorInterface *TestIoManager::createSensors(SensorService::State state)
{
    // Noted before the call, because afterwards an existing interface and a new one both show up
    // as a non-null pointer.
    const bool existed = getSensors() != nullptr;
    SensorInterface *sensors = IoManager::createSensors(state);
    if (!existed && sensors) {
        createdSensorStates.append(int(state));
        ++sensorsCreated;
    }
    return sensors;
}
