/*
 * Turns the state of settings, alarms and measured values into the entries of a mission and hands
 * them to the file manager. At construction the hint sources fix the layout: findSettings()
 * resolves setting names to parameters and mapAlarms() gives the alarms their bits, and the
 * getters later rely on both tables. Setting and alarm changes arrive as signals and pass through
 * zero-time timers, while trends come from a repeating timer. The getters return at once while
 * nothing is recorded, so start() opens the mission before it calls them.
 */
#include "mission.h"

#include "alarms/alarmlist.h"
#include "alarms/alarmmanager.h"
#include "alarms/ialarm_basic.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/datenreduzieren.h"
#include "datapool/datenpool.h"
#include "missions/hintcreator.h"
#include "platform/compat.h"

#include <QLatin1String>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Null without a data pool, so the result is checked before it is used.
IntegerEinstellParameter *setting(int id)
{
    return global::datenpool ? global::datenpool->getEPByID(unsigned(id)) : nullptr;
}

} // namespace

// fileManager is initialised before dataSender, which is built on it; destruction runs the other
// way round, so dataSender is gone first.
Mission::Mission(QObject *parent, const AlarmManager &alarmManager)
    : QObject(parent)
    , alarmManager(alarmManager)
    , fileManager(this)
    , dataSender(this, fileManager)
    , trendTimer(this)
    , settingsTimer(this)
    , alarmTimer(this)
{
    // Sets the interval but does not start the timer: it runs between start() and stop().
    trendTimer.setInterval(TREND_INTERVAL_MS);
    // Zero-time single shots: every change of one pass of the event loop ends in one record.
    settingsTimer.setSingleShot(true);
    settingsTimer.setInterval(0);
    alarmTimer.setSingleShot(true);
    alarmTimer.setInterval(0);

    VASSERT(connect(&trendTimer, &QTimer::timeout, this, &Mission::getTrendData));
    VASSERT(
        connect(&alarmManager, &AlarmManager::onAlarmChanged, this, &Mission::triggerAlarmTimer));

    // Before the settings are heard: setting the factor here records nothing.
    setCo2ScaleFactor();

    if (VASSERT(global::datenpool) && VASSERT(global::datenpool->getEPSet()))
        VASSERT(connect(global::datenpool->getEPSet(),
                        &EinstellParameterSet::einstellParameterChanged, this,
                        &Mission::triggerSettingTimer));
    VASSERT(connect(&settingsTimer, &QTimer::timeout, this, &Mission::getSettingsData));
    VASSERT(connect(&alarmTimer, &QTimer::timeout, this, &Mission::getAlarmData));
    // The count word of a real record is SETTING_COUNT, so these zeros cannot match it and the
    // first set of values counts as changed.
    lastSettings.fill(0);

    // The timers connected above need the event loop to fire, so their slots do not run before
    // both tables are filled.
    findSettings();
    mapAlarms();
}

Mission::~Mission()
{
    stop();
}

// The position of a name in the hint sources is the position of its value in the settings record.
// Parameters are matched by name once; afterwards the pointers in iepData are used, so they must
// outlive this object's use of them.
void Mission::findSettings()
{
    const std::vector<HintDataSource> sources = getIepHintSources();
    if (int(sources.size()) != SETTING_COUNT) {
        VLOG(LOG_LEVEL_FATAL, "adjust iepData to %d (current %d)", int(sources.size()),
             SETTING_COUNT);
        fatalError();
    }
    if (!global::datenpool || !global::datenpool->getEPSet())
        return;
    const auto &parameters = global::datenpool->getEPSet()->getEinstellParameter();
    // The smaller size keeps the loop inside both arrays should the sizes differ.
    const size_t count = std::min(sources.size(), iepData.size());
    for (size_t i = 0; i < count; ++i) {
        const QLatin1String name(sources[i].name);
        const auto found = std::find_if(
            parameters.begin(), parameters.end(),
            [&name](const IntegerEinstellParameter *p) { return p && p->name() == name; });
        if (found == parameters.end()) {
            VLOG_ERROR("iep %s not found in epset!", sources[i].name);
            // The slot stays null and getSettingsData() writes NOT_APPLICABLE there, so the
            // settings after it keep their places.
            continue;
        }
        iepData[i] = *found;
    }
}

// The table is indexed by position in the alarm list, not by an alarm's identity. getAlarmData()
// walks the same list and counts along, so the list must keep the order it has here.
void Mission::mapAlarms()
{
    // Positions beyond the end of the alarm list keep -1 as well.
    InternalAlarmToOffset.fill(-1);
    const std::vector<HintDataSource> sources = getAlarmHintSources();
    // Sources beyond the record's bits could never be recorded.
    const size_t usable = std::min(sources.size(), size_t(MAX_ALARMS));
    std::vector<bool> assigned(usable, false);

    const AlarmList *alarmList = alarmManager.getAlarmList();
    if (!VASSERT(alarmList))
        return;
    size_t j = 0;
    for (const IAlarm_Basic *alarm : alarmList->getAlarms()) {
        if (!VASSERT(j < InternalAlarmToOffset.size()))
            break;
        InternalAlarmToOffset[j] = -1;
        const QString logName = alarm ? alarm->getLogName() : QString();
        for (size_t i = 0; i < usable; ++i) {
            if (logName == QLatin1String(sources[i].name)) {
                // Source 10 gives byte 1 and bit 2, stored as (1 << 8) | 2 = 258; getAlarmData()
                // takes the two apart again.
                InternalAlarmToOffset[j] = qint32(((i / 8) << 8) | (i % 8));
                assigned[i] = true;
                break;
            }
        }
        if (InternalAlarmToOffset[j] < 0) {
            VLOG(LOG_LEVEL_FATAL, "alarm %s not found!", qUtf8Printable(logName));
            fatalError();
        }
        ++j;
    }
    // Counts the usable sources that no alarm claimed. If two sources share a name, the first
    // takes the alarm and the second is counted here.
    const int unassigned = int(std::count(assigned.begin(), assigned.end(), false));
    if (unassigned > 0)
        VLOG_ERROR("%d unassigned alarms in AlarmData!", unassigned);
}

void Mission::start(bool continueLast)
{
    if (fileManager.isRecording())
        stop();
    fileManager.startMission(continueLast);
    // The first trend record follows one full interval later, whereas settings and alarms are read
    // right away.
    trendTimer.start(TREND_INTERVAL_MS);
    getSettingsData();
    getAlarmData();
}

void Mission::stop()
{
    trendTimer.stop();
    if (fileManager.isRecording())
        fileManager.stopMission();
}

void Mission::setCo2ScaleFactor()
{
    IntegerEinstellParameter *unit = setting(EinstellParameterSet::CO2_UNIT);
    IntegerEinstellParameter *factor = setting(EinstellParameterSet::CO2_SCALE_FACTOR);
    if (!VASSERT(unit && factor))
        return;
    // The factor table holds the float bits of the factors, keyed like the unit's table.
    const QString unitId = unit->getIdByValue(unit->value());
    // Without an id for the set unit the factor keeps its previous value.
    if (unitId.isEmpty())
        return;
    factor->setValue(factor->getValueById(unitId));
}

void Mission::triggerSettingTimer(int id, int)
{
    // Done before the timer is started, so getSettingsData() later runs with a factor that matches
    // the unit.
    if (id == EinstellParameterSet::CO2_UNIT)
        setCo2ScaleFactor();
    // Starting a running timer restarts it, which is how several changes collapse into one
    // timeout.
    settingsTimer.start(0);
}

void Mission::triggerAlarmTimer()
{
    alarmTimer.start(0);
}

// Compares pointers, not names or ids: the parameter must be the very object that findSettings()
// stored.
int Mission::getSettingNumForEP(const IntegerEinstellParameter *iep) const
{
    if (iep) {
        const auto found = std::find(iepData.begin(), iepData.end(), iep);
        if (found != iepData.end())
            return int(found - iepData.begin());
    }
    VLOG(LOG_LEVEL_FATAL, "setting not found!");
    fatalError();
    return -1;
}

void Mission::getSettingsData()
{
    if (!fileManager.isRecording())
        return;
    const IntegerEinstellParameter *modeSetting = setting(EinstellParameterSet::B_MODE);
    if (!VASSERT(modeSetting))
        return;
    const int mode = modeSetting->value();

    DataContainer entry(DataContainer::SETTINGS);
    entry.setWord(DataContainer::SETTINGS_COUNT_OFFSET, quint32(SETTING_COUNT));
    for (int i = 0; i < SETTING_COUNT; ++i) {
        const IntegerEinstellParameter *ep = iepData[size_t(i)];
        // Stays in place for a missing parameter or one that the current mode does not let the
        // user adjust. A change of mode alone can therefore alter the record.
        qint32 value = NOT_APPLICABLE;
        if (VASSERT(ep) && ep->isAdjustable(mode))
            value = ep->value();
        entry.setWord(DataContainer::SETTINGS_VALUES_OFFSET + 4 * i, quint32(value));
    }

    // Trigger levels mean nothing while the trigger is off.
    const IntegerEinstellParameter *trigger = setting(EinstellParameterSet::TRIGGER_ON_OFF);
    if (trigger && trigger->value() == 0) {
        for (int id : {EinstellParameterSet::TRIGGER_INSP, EinstellParameterSet::TRIGGER_EXSP}) {
            // The position in the record comes from the hint sources, so it is looked up rather
            // than derived from the id.
            const int n = getSettingNumForEP(setting(id));
            if (n >= 0)
                entry.setWord(DataContainer::SETTINGS_VALUES_OFFSET + 4 * n,
                              quint32(NOT_APPLICABLE));
        }
    }

    // Time and entry number differ from record to record; the count and the values decide.
    constexpr int compared = DataContainer::SETTINGS_COUNT_OFFSET;
    if (std::memcmp(entry.payload + compared, lastSettings.data() + compared,
                    size_t(DataContainer::SETTINGS_LENGTH - compared))
        == 0)
        return;
    // Remembered before the entry is handed over; time and number are filled in later on the
    // file's own copy, and the comparison leaves them out.
    std::memcpy(lastSettings.data(), entry.payload, lastSettings.size());
    fileManager.addEntry(entry);
}

// Unlike the settings, the bits are not compared with the previous record. An entry is also
// written when no alarm is active, which marks the end of the last one.
void Mission::getAlarmData()
{
    if (!fileManager.isRecording())
        return;
    const AlarmList *alarmList = alarmManager.getAlarmList();
    if (!VASSERT(alarmList))
        return;

    DataContainer entry(DataContainer::ALARMS);
    size_t i = 0;
    for (const IAlarm_Basic *alarm : alarmList->getAlarms()) {
        if (i >= InternalAlarmToOffset.size())
            break;
        if (alarm && alarm->isActive() && VASSERT(InternalAlarmToOffset[i] >= 0)) {
            const qint32 offset = InternalAlarmToOffset[i];
            // For offset 258 this sets bit 2 (value 4) in the second alarm byte.
            entry.payload[DataContainer::ALARM_BITS_OFFSET + (offset >> 8)]
                |= quint8(1u << (offset & 0xff));
        }
        ++i;
    }
    fileManager.addEntry(entry);
}

void Mission::getTrendData()
{
    if (!fileManager.isRecording())
        return;
    const DatenReduzieren *reduction
        = global::datenpool ? global::datenpool->getDatenReduzieren() : nullptr;
    if (!VASSERT(reduction))
        return;

    const PressureContainer::StatResult &pressure = reduction->getPressureContainer().getResult();
    // The order of this list is the order in the record: six floats, 24 bytes together. A raw
    // pressure of 2150 is stored as 21.5, and a rate of 14.6 as 15.0.
    const float values[] = {
        pressure.mean / 100.0f, // mbar
        pressure.peak / 100.0f,
        pressure.plateau / 100.0f,
        reduction->getEtco2Percent(), // vol %, whatever unit is shown
        float(roundToInt(reduction->getAf())),
        reduction->getMve(),
    };
    DataContainer entry(DataContainer::TREND);
    int offset = DataContainer::TREND_VALUES_OFFSET;
    for (float value : values) {
        entry.setFloat(offset, value);
        offset += 4;
    }
    // A negative leak is recorded as 0.
    const int leak = std::max(0, reduction->getLeakStatistics().leakPercent);
    // Three whole numbers follow directly behind the floats, because offset runs on from the loop
    // above.
    for (int value : {reduction->getVte(), leak, reduction->getO2Concentration()}) {
        entry.setWord(offset, quint32(qint32(value)));
        offset += 4;
    }
    fileManager.addEntry(entry);
}
