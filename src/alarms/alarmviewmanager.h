#pragma once

#include <QColor>
#include <QString>

class Alarm;
class AlarmList;

// What the alarm line shows: the shown alarm, its priority as the view and the sound use
// it (5 counts as 4), the previous priority, and the colour for it.
class AlarmViewManager
{
public:
    AlarmViewManager();

    // Takes the alarm list's shown alarm (never null).
    void setActiveAlarm(const Alarm *alarm);
    // Back to no alarm, as on standby.
    void reset();

    // 1 to 4, or 0 when no alarm is shown.
    int getActiveAlarmPrio() const { return priority; }
    int getPreviousPriority() const { return previousPriority; }
    // The controller copies the priority here after it has compared both.
    void setPreviousPriority(int value) { previousPriority = value; }
    bool isAnyAlarmActive() const { return anyAlarmActive; }
    const Alarm *getShownAlarm() const { return shownAlarm; }
    // The shown alarm's text, empty when none was set.
    QString getShownAlarmString() const;
    QColor getColour() const { return colour; }

    QColor getNoAlarmColour() const { return noAlarmColour; }
    QColor getLowColour() const { return lowColour; }
    QColor getMediumColour() const { return mediumColour; }
    QColor getHighColour() const { return highColour; }

    // Set by the controller once the alarm manager exists; the view reads the limit alarms.
    void setAlarmList(AlarmList *list) { alarmList = list; }
    AlarmList *getAlarmList() const { return alarmList; }

private:
    QColor noAlarmColour;
    QColor lowColour;
    QColor mediumColour;
    QColor highColour;
    bool anyAlarmActive = false;
    int priority = 0;
    int previousPriority = 0;
    QColor colour;
    AlarmList *alarmList = nullptr;
    const Alarm *shownAlarm = nullptr;
};
