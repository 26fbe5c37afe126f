#pragma once

#include "missions/datacontainer.h"
#include "missions/datasender.h"
#include "missions/filemanager.h"

#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <array>

class AlarmManager;
class IntegerEinstellParameter;

// Decides what a mission records and when: a trend record every minute, a settings record
// when a setting changed (several changes in one pass of the event loop give one record, an
// unchanged set of values none) and an alarm record whenever the active alarms changed.
class Mission : public QObject
{
    Q_OBJECT

public:
    static constexpr int TREND_INTERVAL_MS = 60000;
    static constexpr int SETTING_COUNT = DataContainer::SETTINGS_VALUE_COUNT;
    // Alarms the alarm record can carry.
    static constexpr int MAX_ALARMS = 8 * DataContainer::ALARM_BITS_BYTES;
    // Value of a setting that does not apply.
    static constexpr qint32 NOT_APPLICABLE = -1;

    Mission(QObject *parent, const AlarmManager &alarmManager);
    ~Mission() override;

    Mission(const Mission &) = delete;
    Mission &operator=(const Mission &) = delete;

    // Ends a running recording, then records the newest mission (continueLast) or a new one,
    // beginning with a settings and an alarm record.
    void start(bool continueLast);
    void stop();

    FileManager &getFileManager() { return fileManager; }
    const FileManager &getFileManager() const { return fileManager; }
    // The controller resets the transfer protocol at its start and after standby.
    DataSender &getDataSender() { return dataSender; }

public slots:
    // A setting changed: the CO2 scale factor follows the CO2 unit, and the settings record
    // is written once the event loop is back.
    void triggerSettingTimer(int id, int value);
    // The active alarms changed.
    void triggerAlarmTimer();
    void getSettingsData();
    void getAlarmData();
    void getTrendData();

private:
    // Index of the parameter in the settings record; -1 (after a fatal entry) when it has none.
    int getSettingNumForEP(const IntegerEinstellParameter *iep) const;
    // The float bits of the factor from vol % to the set CO2 unit.
    static void setCo2ScaleFactor();
    void findSettings();
    void mapAlarms();

    const AlarmManager &alarmManager;
    FileManager fileManager;
    // Serves the stored missions to a peer over the Bluetooth module.
    DataSender dataSender;
    QTimer trendTimer;
    QTimer settingsTimer;
    QTimer alarmTimer;
    // Payload of the last settings record: the values are compared with it.
    std::array<quint8, DataContainer::SETTINGS_LENGTH> lastSettings {};
    std::array<IntegerEinstellParameter *, SETTING_COUNT> iepData {};
    // Per alarm of the alarm list: (byte index << 8) | bit index in the alarm record; -1 none.
    std::array<qint32, MAX_ALARMS> InternalAlarmToOffset {};
};
