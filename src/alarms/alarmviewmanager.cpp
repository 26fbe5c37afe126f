/*
 * Turns the alarm list's shown alarm into what the alarm line displays: a priority from 0 to 4 and
 * the colour that belongs to it. The controller calls setActiveAlarm when the shown alarm changes,
 * compares the new priority with the previous one, and the getters give colour and text to the
 * display. reset returns to the no-alarm state but keeps the alarm list pointer.
 */
#include "alarmviewmanager.h"

#include "alarm.h"
#include "app/logging.h"
#include "display/graphicsutilities.h"

namespace {

constexpr int COLOUR_NO_ALARM = 15; // dark grey
constexpr int COLOUR_LOW = 8; // cyan
constexpr int COLOUR_MEDIUM = 12; // yellow
constexpr int COLOUR_HIGH = 2; // red

} // namespace

AlarmViewManager::AlarmViewManager()
    : noAlarmColour(GraphicsUtilities::getColorByID(COLOUR_NO_ALARM))
    , lowColour(GraphicsUtilities::getColorByID(COLOUR_LOW))
    , mediumColour(GraphicsUtilities::getColorByID(COLOUR_MEDIUM))
    , highColour(GraphicsUtilities::getColorByID(COLOUR_HIGH))
    , colour(noAlarmColour)
{
}

void AlarmViewManager::setActiveAlarm(const Alarm *alarm)
{
    if (!VASSERT(alarm))
        return;
    anyAlarmActive = alarm->isActive();
    // Kept before priority is overwritten, so that the caller can tell a new priority from a new
    // alarm of the same priority.
    previousPriority = priority;
    shownAlarm = alarm;

    // The view and the sound know four priorities; the highest counts as high+.
    const int p = alarm->getPriority();
    priority = p == Alarm::PRIO_HIGH_PLUS_PLUS ? int(Alarm::PRIO_HIGH_PLUS) : p;

    switch (priority) {
    case 0:
        VASSERT(!anyAlarmActive);
        colour = noAlarmColour;
        break;
    case Alarm::PRIO_LOW:
        colour = lowColour;
        break;
    case Alarm::PRIO_MEDIUM:
        colour = mediumColour;
        break;
    case Alarm::PRIO_HIGH:
    case Alarm::PRIO_HIGH_PLUS:
        colour = highColour;
        break;
    default:
        VLOG(LOG_LEVEL_FATAL, "Alarm has invalid priority.");
        fatalError();
        break;
    }
}

void AlarmViewManager::reset()
{
    anyAlarmActive = false;
    // Drops the pointer without deleting the alarm.
    shownAlarm = nullptr;
    previousPriority = 0;
    priority = 0;
    colour = noAlarmColour;
}

QString AlarmViewManager::getShownAlarmString() const
{
    return shownAlarm ? shownAlarm->getLabel() : QString();
}
