/*
 * Fills an alarm from its repository element and passes its on/off changes to the alarm list.
 * Construction registers the alarm first and then reads the definition, after which
 * debug_consistencyCheck() can test the outcome. From then on activate() and deactivate() forward
 * only real changes, and reset() goes through deactivate() so that the list hears of it too.
 */
#include "alarm_basic.h"

#include "alarmlist.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/repositoryutilities.h"

#include <iterator>
#include <list>

const QString Alarm_Basic::keyPrefix = QStringLiteral("/MainApplication/AlarmSection/");
const QString Alarm_Basic::defaultName = QStringLiteral("invalid Alarm_Basic");

namespace {

// The definition's priority words, compared exactly; index + 1 is the priority.
const char *const PRIORITY_WORDS[] = {"low", "medium", "high", "high+", "high++"};

// The match is case-sensitive: "high+" at index 3 gives 4, which is PRIO_HIGH_PLUS, while "High"
// or an empty word gives 0, which the caller treats as an error.
int priorityFromWord(const QString &word)
{
    for (int i = 0; i < int(std::size(PRIORITY_WORDS)); ++i) {
        if (word == QLatin1String(PRIORITY_WORDS[i]))
            return i + 1;
    }
    return 0;
}

} // namespace

Alarm_Basic::Alarm_Basic(const QString &key, AlarmManager *manager, AlarmSharedData **xcData,
                         Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : alarmList(alarmList)
    , repositoryKey(key)
    , alarmManager(manager)
    , xcData(xcData)
    , miscData(miscData)
{
    active = false;
    // The list gets a pointer to an object still under construction: text and priority are not
    // read yet, and a virtual call would not reach the derived class.
    alarmList.addAlarm(this);
    displayName = defaultName;
    priority = 0;
    fillFromRepository(key);
}

bool Alarm_Basic::fillFromRepository(const QString &key)
{
    // Kept in a local because the log calls below use pointers into these bytes.
    const QByteArray name = key.toUtf8();
    std::list<NameValue> list;
    bool found = false;
    if (VASSERT(global::repository))
        found = global::repository->getAttributes(keyPrefix + key, &list);

    bool result = true;
    bool textRead = false;
    bool logNameRead = false;
    bool priorityRead = false;
    if (!found) {
        VLOG(LOG_LEVEL_FATAL, "Parameters in repository not found for alarm '%s'",
             name.constData());
        fatalError();
        result = false;
    } else {
        for (const NameValue &entry : list) {
            if (entry.name == QLatin1String("LABEL")) {
                displayName = entry.value;
                textRead = true;
            } else if (entry.name == QLatin1String("logName")) {
                logName = entry.value;
                logNameRead = true;
            } else if (entry.name == QLatin1String("limitEP")) {
                // Optional: the completeness check at the end does not ask for it, so an alarm
                // without this entry keeps -1.
                limitEP = entry.value.toInt();
            } else if (entry.name == QLatin1String("priority")) {
                const int value = priorityFromWord(entry.value);
                // A rejected word leaves priority at its earlier value and priorityRead unset, so
                // the completeness check reports the alarm as well.
                if (value == 0) {
                    VLOG(LOG_LEVEL_FATAL, "invalid priority in alarm '%s'", name.constData());
                    fatalError();
                    result = false;
                } else {
                    priority = value;
                    priorityRead = true;
                }
            } else {
                VLOG(LOG_LEVEL_FATAL, "unrecognized atribute in alarm '%s': '%s'", name.constData(),
                     entry.name.toUtf8().constData());
                fatalError();
            }
        }
    }

    if (!found || !priorityRead || !textRead || !logNameRead) {
        VLOG(LOG_LEVEL_FATAL, "Not all parameters has been read from Repository for alarm '%s'",
             name.constData());
        fatalError();
        result = false;
    }
    return result;
}

void Alarm_Basic::debug_consistencyCheck() const
{
    VASSERT(priority == Alarm::PRIO_LOW || priority == Alarm::PRIO_MEDIUM
            || priority == Alarm::PRIO_HIGH || priority == Alarm::PRIO_HIGH_PLUS
            || priority == Alarm::PRIO_HIGH_PLUS_PLUS);
    // Equality would mean that no LABEL entry replaced the placeholder set in the constructor.
    VASSERT(displayName != defaultName);
    // A reference is never null in C++; the address is taken through a pointer so that the
    // check does not read as an always-true test.
    const AlarmList *const list = &alarmList;
    if (!list)
        logging::assertionFailed(Q_FUNC_INFO, __LINE__, "&alarmList");
    // The outer pointer is tested first, so the slot behind it is read only when there is one.
    if (VASSERT(xcData))
        VASSERT(*xcData);
    if (VASSERT(miscData))
        VASSERT(*miscData);
}

void Alarm_Basic::activate()
{
    // Repeated calls while the alarm is on end here, so the list gets one enableAlarm() per
    // switch-on, however often the condition is confirmed.
    if (active)
        return;
    // Set before the list is told, so isActive() already gives the new state during enableAlarm().
    active = true;
    alarmList.enableAlarm(this);
}

void Alarm_Basic::deactivate()
{
    if (!active)
        return;
    active = false;
    alarmList.disableAlarm(this);
}

void Alarm_Basic::updateLanguage()
{
    // Without a repository the previous text stays in place.
    if (!VASSERT(global::repository))
        return;
    displayName = global::repository->getLabel(getRepositoryPath());
}

void Alarm_Basic::reset()
{
    deactivate();
}

QString Alarm_Basic::getRepositoryPath() const
{
    return keyPrefix + repositoryKey;
}
