#pragma once

#include "alarm.h"

#include <QMap>
#include <QString>
#include <list>
#include <memory>

class CountDown;
class IAlarm_Basic;

// Every alarm, the active ones by priority, and the one alarm the alarm line shows: the
// first of the most urgent active alarms, rotating among those every 3 s.
class AlarmList
{
public:
    // Time between two rotations of the shown alarm.
    static constexpr qint64 ROTATION_MS = 3000;

    AlarmList();
    ~AlarmList();

    AlarmList(const AlarmList &) = delete;
    AlarmList &operator=(const AlarmList &) = delete;

    // Called by each alarm's constructor; the list does not own the alarm.
    void addAlarm(IAlarm_Basic *alarm);
    // Called only when an alarm switches on or off.
    void enableAlarm(IAlarm_Basic *alarm);
    void disableAlarm(IAlarm_Basic *alarm);

    // Evaluates every alarm in order, then rotates the shown alarm when it is time.
    void updateAlarms();
    void resetAlarms();
    // Re-reads every text; the alarm line must be redrawn when an alarm is shown.
    void updateLanguage();

    // The shown alarm; the no-alarm object when none is active. Never null.
    Alarm *getActiveAlarm() const { return activeAlarm; }
    // Limit parameter id to the active alarm that watches it.
    QMap<int, IAlarm_Basic *> getActiveLimitAlarms() const;
    // Every log name in double quotes, tab-separated, in order.
    QString getLogNames() const;
    // "1" or "0" for every alarm, tab-separated, in order.
    QString getActiveStates() const;
    // Every alarm in the order added.
    const std::list<IAlarm_Basic *> &getAlarms() const { return alarms; }

    // The shown alarm changed; read and cleared by the controller.
    bool isShownAlarmChanged() const { return shownAlarmChanged; }
    bool takeShownAlarmChanged();
    // An alarm was enabled or disabled; read and cleared by the alarm manager.
    bool isListChanged() const { return listChanged; }
    bool takeListChanged();

private:
    // The active list of a priority, null outside 1 to 5.
    std::list<IAlarm_Basic *> *listForPriority(int priority);
    // The first alarm of the highest non-empty list, or the no-alarm object.
    Alarm *firstOfHighest();
    void rotate();

    std::list<IAlarm_Basic *> alarms;
    std::list<IAlarm_Basic *> activeAlarmsLOW;
    std::list<IAlarm_Basic *> activeAlarmsMEDIUM;
    std::list<IAlarm_Basic *> activeAlarmsHIGH;
    std::list<IAlarm_Basic *> activeAlarmsHIGH_PLUS;
    std::list<IAlarm_Basic *> activeAlarmsHIGH_PLUS_PLUS;
    bool shownAlarmChanged = false;
    bool listChanged = false;
    Alarm *activeAlarm = nullptr;
    Alarm noAlarm;
    std::unique_ptr<CountDown> alarmRotationCounter;
};
