#include "testiomanager.h"

#include <cstdio>

TestIoManager::TestIoManager(bool echo)
    : echo(echo)
{
    battery = IoManager::getBatteryInfo();
}

void TestIoManager::trace(int level, const char *place, const char *text)
{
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
        if ((level < 0 || line.level == level) && line.text.contains(fragment))
            ++count;
    }
    return count;
}

int TestIoManager::errorNumberAt(int index) const
{
    if (index < 0 || index >= errorLog.size())
        return 0;
    return errorLog[index].entry.section(QLatin1Char('\t'), 2, 2).toInt();
}

void TestIoManager::clearRecords()
{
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
    deviceFailures = 0;
    standbyCount = 0;
    powerOffCount = 0;
    startLoggingCount = 0;
    stopLoggingCount = 0;
    factoryDefaultsCount = 0;
}
