/*
 * Keeps the active alarms in one list per priority and decides which of them is shown. Alarms
 * register once through addAlarm(); enableAlarm() and disableAlarm() then move them in and out of
 * the priority lists, and updateAlarms() evaluates them all before it rotates. While alarms are
 * active, the shown one has to be the front of the highest non-empty list, which rotate() asserts.
 * Two change marks record that the shown alarm or the active lists changed, and they stay set
 * until taken.
 */
#include "alarmlist.h"

#include "app/logging.h"
#include "control/link/countdown.h"
#include "ialarm_basic.h"

#include <QStringList>

AlarmList::AlarmList()
    : alarmRotationCounter(std::make_unique<CountDown>())
{
    // enableAlarm() and rotate() dereference activeAlarm without a null check, so it points to the
    // no-alarm object from the start.
    activeAlarm = &noAlarm;
    VASSERT(alarmRotationCounter);
}

// Defined here because the header only forward-declares CountDown, and unique_ptr needs the
// complete type to delete it.
AlarmList::~AlarmList() = default;

void AlarmList::addAlarm(IAlarm_Basic *alarm)
{
    if (!VASSERT(alarm))
        return;
    alarms.push_back(alarm);
}

// firstOfHighest() and rotate() step through the priorities by number and use the result
// unchecked, so every value from PRIO_LOW to PRIO_HIGH_PLUS_PLUS needs a case here.
std::list<IAlarm_Basic *> *AlarmList::listForPriority(int priority)
{
    switch (priority) {
    case Alarm::PRIO_LOW:
        return &activeAlarmsLOW;
    case Alarm::PRIO_MEDIUM:
        return &activeAlarmsMEDIUM;
    case Alarm::PRIO_HIGH:
        return &activeAlarmsHIGH;
    case Alarm::PRIO_HIGH_PLUS:
        return &activeAlarmsHIGH_PLUS;
    case Alarm::PRIO_HIGH_PLUS_PLUS:
        return &activeAlarmsHIGH_PLUS_PLUS;
    default:
        return nullptr;
    }
}

Alarm *AlarmList::firstOfHighest()
{
    for (int p = Alarm::PRIO_HIGH_PLUS_PLUS; p >= Alarm::PRIO_LOW; --p) {
        const std::list<IAlarm_Basic *> *list = listForPriority(p);
        if (!list->empty())
            return list->front();
    }
    return &noAlarm;
}

void AlarmList::enableAlarm(IAlarm_Basic *alarm)
{
    listChanged = true;
    if (!VASSERT(alarm))
        return;
    const int p = alarm->getPriority();
    std::list<IAlarm_Basic *> *list = listForPriority(p);
    if (!list) {
        VLOG(LOG_LEVEL_FATAL, "The Alarm to be enabled has an invalid priority.");
        fatalError();
        return;
    }

    const bool aA_active = activeAlarm->isActive();
    if (aA_active && activeAlarm->getPriority() == p) {
        // The shown alarm stays first; the new one waits for the rotation.
        bool present = false;
        switch (p) {
        case Alarm::PRIO_LOW:
            present = VASSERT(!activeAlarmsLOW.empty());
            break;
        case Alarm::PRIO_MEDIUM:
            present = VASSERT(!activeAlarmsMEDIUM.empty());
            break;
        case Alarm::PRIO_HIGH:
            present = VASSERT(!activeAlarmsHIGH.empty());
            break;
        case Alarm::PRIO_HIGH_PLUS:
            present = VASSERT(!activeAlarmsHIGH_PLUS.empty());
            break;
        default:
            present = VASSERT(!activeAlarmsHIGH_PLUS_PLUS.empty());
            break;
        }
        if (!present)
            return;
        // Second place keeps the shown alarm at the front, where rotate() expects it, and makes
        // the new one next in turn: A, C becomes A, B, C when B is enabled. The check above
        // guarantees a first element, without which std::next would be undefined.
        list->insert(std::next(list->begin()), alarm);
        if (*std::next(list->begin()) != alarm) {
            VLOG(LOG_LEVEL_FATAL, "Insert failed.");
            fatalError();
        }
        return;
    }

    // With no active alarm shown, the list about to be filled must be empty; an entry in it would
    // be an active alarm that nobody sees.
    switch (p) {
    case Alarm::PRIO_LOW:
        VASSERT(aA_active || activeAlarmsLOW.empty());
        break;
    case Alarm::PRIO_MEDIUM:
        VASSERT(aA_active || activeAlarmsMEDIUM.empty());
        break;
    case Alarm::PRIO_HIGH:
        VASSERT(aA_active || activeAlarmsHIGH.empty());
        break;
    case Alarm::PRIO_HIGH_PLUS:
        VASSERT(aA_active || activeAlarmsHIGH_PLUS.empty());
        break;
    default:
        VASSERT(aA_active || activeAlarmsHIGH_PLUS_PLUS.empty());
        if (aA_active)
            VASSERT(activeAlarmsHIGH_PLUS_PLUS.empty());
        break;
    }
    // The front is the place of the shown alarm, which this one becomes unless a more urgent one
    // is active. In that case it is the first of its priority to be shown later.
    list->push_front(alarm);

    // A more urgent alarm stays shown; the new one waits behind it.
    if (aA_active && activeAlarm->getPriority() > p)
        return;

    // Restarting the countdown gives the newly shown alarm its full 3 s.
    shownAlarmChanged = true;
    alarmRotationCounter->start(ROTATION_MS);
    activeAlarm = alarm;
}

void AlarmList::disableAlarm(IAlarm_Basic *alarm)
{
    listChanged = true;
    if (!VASSERT(alarm))
        return;
    // The list is found by the alarm's present priority, so that priority must not change between
    // enabling and disabling.
    std::list<IAlarm_Basic *> *aList = listForPriority(alarm->getPriority());
    if (!aList) {
        VLOG(LOG_LEVEL_FATAL, "The Alarm to be disabled has an invalid priority.");
        fatalError();
        return;
    }
    if (!VASSERT(aList != 0) || !VASSERT(!aList->empty()))
        return;
    aList->remove(alarm);

    // The successor is picked after the removal, so the alarm just disabled cannot be chosen
    // again. If another alarm is shown, it stays and its countdown runs on.
    if (alarm == activeAlarm) {
        shownAlarmChanged = true;
        alarmRotationCounter->start(ROTATION_MS);
        activeAlarm = firstOfHighest();
    }
}

void AlarmList::updateAlarms()
{
    // Enabling or disabling during an update edits only the priority lists, not the list walked
    // here, so the loop is not disturbed.
    for (IAlarm_Basic *alarm : alarms) {
        if (VASSERT(alarm))
            alarm->update();
    }
    if (alarmRotationCounter->expired())
        rotate();
}

void AlarmList::rotate()
{
    Alarm *const oldActiveAlarm = activeAlarm;

    int p = Alarm::PRIO_HIGH_PLUS_PLUS;
    while (p >= Alarm::PRIO_LOW && listForPriority(p)->empty())
        --p;

    if (p < Alarm::PRIO_LOW) {
        activeAlarm = &noAlarm;
    } else {
        // The shown alarm must already belong to the highest non-empty list, because enableAlarm()
        // and disableAlarm() switch to a more or less urgent one at once.
        switch (p) {
        case Alarm::PRIO_HIGH_PLUS_PLUS:
            VASSERT(oldActiveAlarm->getPriority() == Alarm::PRIO_HIGH_PLUS_PLUS);
            break;
        case Alarm::PRIO_HIGH_PLUS:
            VASSERT(oldActiveAlarm->getPriority() == Alarm::PRIO_HIGH_PLUS);
            break;
        case Alarm::PRIO_HIGH:
            VASSERT(oldActiveAlarm->getPriority() == Alarm::PRIO_HIGH);
            break;
        case Alarm::PRIO_MEDIUM:
            VASSERT(oldActiveAlarm->getPriority() == Alarm::PRIO_MEDIUM);
            break;
        default:
            VASSERT(oldActiveAlarm->getPriority() == Alarm::PRIO_LOW);
            break;
        }
        std::list<IAlarm_Basic *> *aList = listForPriority(p);
        if (VASSERT(!aList->empty())) {
            // The shown alarm moves from the front to the back and the next one takes over: A, B,
            // C becomes B, C, A and B is shown.
            IAlarm_Basic *a = aList->front();
            aList->pop_front();
            VASSERT(a);
            VASSERT(a == oldActiveAlarm);
            aList->push_back(a);
            activeAlarm = aList->front();
            VASSERT(activeAlarm);
        }
    }

    // A single active alarm rotates onto itself, which needs no redraw.
    if (activeAlarm != oldActiveAlarm)
        shownAlarmChanged = true;
    alarmRotationCounter->start(ROTATION_MS);
}

void AlarmList::resetAlarms()
{
    for (IAlarm_Basic *alarm : alarms) {
        if (VASSERT(alarm))
            alarm->reset();
    }
}

void AlarmList::updateLanguage()
{
    for (IAlarm_Basic *alarm : alarms) {
        if (VASSERT(alarm))
            alarm->updateLanguage();
    }
    if (activeAlarm != &noAlarm)
        shownAlarmChanged = true;
}

QMap<int, IAlarm_Basic *> AlarmList::getActiveLimitAlarms() const
{
    // One alarm per limit parameter: if two active alarms name the same one, the later in list
    // order replaces the earlier. A negative getLimitEP() leaves an alarm out.
    QMap<int, IAlarm_Basic *> map;
    for (IAlarm_Basic *alarm : alarms) {
        if (alarm->isActive() && alarm->getLimitEP() >= 0)
            map.insert(alarm->getLimitEP(), alarm);
    }
    return map;
}

QString AlarmList::getLogNames() const
{
    QStringList names;
    for (const IAlarm_Basic *alarm : alarms)
        names << QLatin1Char('"') + alarm->getLogName() + QLatin1Char('"');
    return names.join(QLatin1Char('\t'));
}

// Walks the same list in the same order as getLogNames(), so each state falls under its name in
// the log.
QString AlarmList::getActiveStates() const
{
    QStringList states;
    for (const IAlarm_Basic *alarm : alarms)
        states << (alarm->isActive() ? QStringLiteral("1") : QStringLiteral("0"));
    return states.join(QLatin1Char('\t'));
}

bool AlarmList::takeShownAlarmChanged()
{
    const bool changed = shownAlarmChanged;
    shownAlarmChanged = false;
    return changed;
}

bool AlarmList::takeListChanged()
{
    const bool changed = listChanged;
    listChanged = false;
    return changed;
}
