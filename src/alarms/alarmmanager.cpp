/*
 * Runs the alarm cycle and builds the log lines. updateAlarms() swaps in newly arrived records,
 * lets the list evaluate every alarm, marks the records as used, and then writes one alarm-log
 * line and emits onAlarmChanged() if an alarm was enabled or disabled. The alarms hold the
 * addresses of xcData and miscData, so replacing those pointers hands them the new data without a
 * further call. A changed power flag enters the same cycle through miscFifo. Header and entry are
 * assembled by separate functions that must keep the same column order.
 */
#include "alarmmanager.h"

#include "alarms/alarm_abweichung_flow.h"
#include "alarms/alarm_beatmung_apnoe.h"
#include "alarms/alarm_beatmung_druckgrenze_hoch.h"
#include "alarms/alarm_beatmung_druckgrenze_tief.h"
#include "alarms/alarm_beatmung_peep_hoch.h"
#include "alarms/alarm_co2_ausfall.h"
#include "alarms/alarm_co2_co2i.h"
#include "alarms/alarm_co2_etco2_hoch.h"
#include "alarms/alarm_co2_etco2_tief.h"
#include "alarms/alarm_co2_leckage.h"
#include "alarms/alarm_co2_okklusion.h"
#include "alarms/alarm_co2_temperatur.h"
#include "alarms/alarm_energie_akkubetrieb.h"
#include "alarms/alarm_energie_akkuladung_tief.h"
#include "alarms/alarm_energie_ausfall.h"
#include "alarms/alarm_energie_kein_akku.h"
#include "alarms/alarm_flow_af_hoch.h"
#include "alarms/alarm_flow_alarm.h"
#include "alarms/alarm_flow_ausfall.h"
#include "alarms/alarm_flow_mve_hoch.h"
#include "alarms/alarm_flow_mve_tief.h"
#include "alarms/alarm_geraet_ausfall.h"
#include "alarms/alarm_geraet_logging.h"
#include "alarms/alarm_geraet_stoerung.h"
#include "alarms/alarm_mechanik_eingangsdruck_hoch.h"
#include "alarms/alarm_mechanik_eingangsdruck_tief.h"
#include "alarms/alarm_mechanik_leckage.h"
#include "alarms/alarm_mechanik_o2_hoch.h"
#include "alarms/alarm_mechanik_o2_tief.h"
#include "alarms/alarm_mechanik_temperatur_hoch.h"
#include "alarms/alarm_mechanik_temperatur_kritisch.h"
#include "alarms/alarm_mechanik_temperatur_tief.h"
#include "alarms/alarm_volume_inconstant.h"
#include "alarms/alarmlist.h"
#include "app/buildrevision.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "platform/compat.h"
#include "platform/iomanager.h"

#include <QTextStream>

using Set = EinstellParameterSet;

namespace {

// How a setting is written into a log entry.
enum class LogField { Number, ModeName, Ramp };

// One settings column of the log: the header takes the title, the entry takes the id and the way
// to write the value. Both loop over the same table, which keeps names and values aligned.
struct LogSetting
{
    const char *title;
    int id;
    LogField field;
};

// The log's setting columns in order; "%d" in the trigger title is part of the text.
constexpr LogSetting LOG_SETTINGS[AlarmManager::LOG_SETTING_COUNT] = {
    {"AlarmApnoe /s", Set::APNOE_TIME, LogField::Number},
    {"PEEP /hPa", Set::PEEP, LogField::Number},
    {"pInsp /hPa", Set::PINSP, LogField::Number},
    {"pMax /hPa", Set::PMAX, LogField::Number},
    {"Ti /ms", Set::TI, LogField::Number},
    {"AF /1/min", Set::FREQ, LogField::Number},
    {"TV /ml", Set::VT, LogField::Number},
    {"Mode", Set::B_MODE, LogField::ModeName},
    {"DeltaP /hPa", Set::DELTA_P, LogField::Number},
    {"TriggerInsp /l/min", Set::TRIGGER_INSP, LogField::Number},
    {"TriggerExsp %dV/dt max", Set::TRIGGER_EXSP, LogField::Number},
    {"O2 concentration /vol%", Set::O2, LogField::Number},
    {"Pressure ramp", Set::PRESSURE_RAMP, LogField::Ramp},
    {"Flow ramp", Set::FLOW_RAMP, LogField::Ramp},
    {"NIV", Set::NIV, LogField::Number},
    {"Trigger", Set::TRIGGER_ON_OFF, LogField::Number},
    {"Flow progress decreasing", Set::FLOW_DECREASING, LogField::Number},
    {"Gas type", Set::GAS_TYPE, LogField::Number},
    {"PraeOxy /l/min", Set::PRAEOXY, LogField::Number},
};

// Indexed by the value of the ramp setting, so 0 gives "flach" and 2 gives "steil".
const char *const RAMP_WORDS[] = {"flach", "mittel", "steil"};

// The platform's wall clock; without a platform object the date field stays empty.
QDateTime localNow()
{
    return global::ioManager ? global::ioManager->getDateTime() : QDateTime();
}

// A value outside the table is logged and written as "error", so the column is still filled. The
// id only selects which ramp the message names.
QString rampWord(int value, int id)
{
    if (value >= 0 && value < int(std::size(RAMP_WORDS)))
        return QLatin1String(RAMP_WORDS[value]);
    if (id == Set::PRESSURE_RAMP)
        VLOG_ERROR("Invalid Druckrampe.");
    else
        VLOG_ERROR("Invalid Flowrampe.");
    return QStringLiteral("error");
}

// Limits of the automatic alarm limits: factors around the measured value and the breaths
// that make up the apnoea time.
struct AutoLimitFactors
{
    float upper;
    float lower;
    int breaths;
};

// The caller must have checked the data pool. Only the preview value is set here, and an unknown
// id is skipped.
void setPreview(int id, int value)
{
    IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    if (parameter)
        parameter->setPreviewValue(value);
}

} // namespace

AlarmManager::AlarmManager()
    : miscFifo(MISC_FIFO_SIZE)
{
    // New power records are copies of this image, so the mark set here makes them count as new for
    // the alarms.
    miscState.untouched = true;

    alarmList = std::make_unique<AlarmList>();

    xcData = new AlarmSharedData();
    VASSERT(xcData != 0);
    // An empty record stands in until data arrives, so the slot is not null. Marked as used, it is
    // ignored by the alarms and passes the check at the start of fetchAlarmData().
    xcData->untouched = false;

    miscData = new Alarm_Misc_Data();
    VASSERT(miscData != 0);
    miscData->untouched = false;

    AlarmList &list = *alarmList;
    int i = 0;
    // Takes ownership of the alarm in the next free slot. ALARM_COUNT must match the number of
    // calls, since getAlarm() refuses higher indexes; the slots from there up to MAX_ALARMS stay
    // null.
    auto add = [&](IAlarm_Basic *alarm) {
        VASSERT(alarm != 0);
        alarms[size_t(i++)].reset(alarm);
    };
    // This order is the order of the list, of the log columns and of the mission bits.
    add(new Alarm_Flow_Alarm(this, &xcData, &miscData, list));
    add(new Alarm_Flow_Ausfall(this, &xcData, &miscData, list));
    add(new Alarm_Geraet_Ausfall(this, &xcData, &miscData, list));
    add(new Alarm_Flow_AF_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_Flow_MVe_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_Flow_MVe_Tief(this, &xcData, &miscData, list));
    add(new Alarm_Abweichung_Flow(this, &xcData, &miscData, list));
    add(new Alarm_Volume_inconstant(this, &xcData, &miscData, list));
    add(new Alarm_Beatmung_Apnoe(this, &xcData, &miscData, list));
    add(new Alarm_Beatmung_Druckgrenze_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_Beatmung_Druckgrenze_Tief(this, &xcData, &miscData, list));
    add(new Alarm_Beatmung_Peep_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_CO2_Ausfall(this, &xcData, &miscData, list));
    add(new Alarm_CO2_CO2i(this, &xcData, &miscData, list));
    add(new Alarm_CO2_etCO2_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_CO2_etCO2_Tief(this, &xcData, &miscData, list));
    add(new Alarm_CO2_Leckage(this, &xcData, &miscData, list));
    add(new Alarm_CO2_Okklusion(this, &xcData, &miscData, list));
    add(new Alarm_CO2_Temperatur(this, &xcData, &miscData, list));
    add(new Alarm_Energie_Akkubetrieb(this, &xcData, &miscData, list));
    add(new Alarm_Energie_Akkuladung_Tief(this, &xcData, &miscData, list));
    add(new Alarm_Energie_Ausfall(this, &xcData, &miscData, list));
    add(new Alarm_Energie_kein_Akku(this, &xcData, &miscData, list));
    add(new Alarm_Geraet_Stoerung(this, &xcData, &miscData, list));
    add(new Alarm_Geraet_Logging(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_Eingangsdruck_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_Eingangsdruck_Tief(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_Leckage(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_O2_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_O2_Tief(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_Temperatur_Hoch(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_Temperatur_Kritisch(this, &xcData, &miscData, list));
    add(new Alarm_Mechanik_Temperatur_Tief(this, &xcData, &miscData, list));

    if (global::datenpool)
        global::datenpool->setAlarmList(alarmList.get());
}

AlarmManager::~AlarmManager()
{
    // The data pool's pointer must not outlive the list.
    if (global::datenpool && global::datenpool->getAlarmList() == alarmList.get())
        global::datenpool->setAlarmList(nullptr);
    // The alarms go first, in reverse order of construction, because they hold a reference to the
    // list and the addresses of the two record pointers released below.
    for (int i = MAX_ALARMS - 1; i >= 0; --i)
        alarms[size_t(i)].reset();
    alarmList.reset();
    delete xcData;
    xcData = nullptr;
    delete miscData;
    miscData = nullptr;
}

IAlarm_Basic *AlarmManager::getAlarm(int index) const
{
    if (index < 0 || index >= ALARM_COUNT)
        return nullptr;
    return alarms[size_t(index)].get();
}

bool AlarmManager::takeAlarmChanged()
{
    const bool changed = alarmChanged;
    alarmChanged = false;
    return changed;
}

// Puts waiting data into the slots the alarms read and returns whether any arrived. With nothing
// new the old records stay in place, still marked as used, so the alarms keep their state.
bool AlarmManager::fetchAlarmData()
{
    // The previous records must have been evaluated.
    VASSERT(!xcData->untouched);
    VASSERT(!miscData->untouched);

    bool result = false;
    AlarmSharedData *const chain = fetchAlarmSharedData();
    if (chain) {
        delete xcData;
        xcData = chain;
        result = true;
    }
    if (!miscFifo.isEmpty()) {
        // The old record is kept until the new one proves non-null, so miscData never ends up null
        // here.
        Alarm_Misc_Data *const previous = miscData;
        miscData = miscFifo.get();
        if (!VASSERT(miscData)) {
            miscData = previous;
        } else {
            delete previous;
            result = true;
        }
    }
    return result;
}

void AlarmManager::updateAlarms()
{
    fetchAlarmData();
    // Flag records are taken one per cycle, as they are put.
    VASSERT(miscFifo.isEmpty());

    alarmList->updateAlarms();

    // Marked only after every alarm has run; any earlier, and the alarms would take the records
    // for old ones. The mark on the head is enough for the chain, as hasNewRecords() tests nothing
    // else.
    xcData->untouched = false;
    miscData->untouched = false;

    // Taking the mark clears it, so several alarms that switch in one cycle share a single log
    // line, which shows the states after all of them were evaluated.
    if (alarmList->takeListChanged()) {
        const ErrorMessages::ErrorPair none = {0, ""};
        const QString entry = assembleLogEntry(false, none);
        const QString header = assembleLogHeader(false);
        if (VASSERT(global::ioManager))
            global::ioManager->writeAlarmLog(entry, header);
        // Set before the signal, so a directly connected slot already finds the flag raised and
        // the log written.
        alarmChanged = true;
        emit onAlarmChanged();
    }
}

// The first cycle uses up waiting records, which could otherwise switch alarms on again after the
// reset. The second one logs and signals any list change the resets made.
void AlarmManager::reset()
{
    updateAlarms();
    alarmList->resetAlarms();
    updateAlarms();
    deviceFailure = false;
    miscState = Alarm_Misc_Data();
}

// The four public setters share this path and pass the member to change. An unchanged flag returns
// early and produces neither a record nor a cycle.
void AlarmManager::setMiscFlag(bool Alarm_Misc_Data::*flag, bool on)
{
    if (miscState.*flag == on)
        return;
    miscState.*flag = on;
    // The record carries all power flags, not just the changed one, so the alarms can judge it
    // without its predecessors. The queue holds it until fetchAlarmData() takes it over and
    // deletes the one before.
    Alarm_Misc_Data *const d = new Alarm_Misc_Data(miscState);
    if (!VASSERT(d))
        return;
    miscFifo.put(d);
    // Evaluating at once empties the queue again, as updateAlarms() asserts after its fetch.
    updateAlarms();
}

void AlarmManager::setFlagAkkuDischarging(bool on)
{
    setMiscFlag(&Alarm_Misc_Data::akkuDischarging, on);
}

void AlarmManager::setFlagNoAkku(bool on)
{
    setMiscFlag(&Alarm_Misc_Data::noAkku, on);
}

void AlarmManager::setFlagAkkuLow(bool on)
{
    setMiscFlag(&Alarm_Misc_Data::akkuLow, on);
}

void AlarmManager::setFlagNoAkkuCharging(bool on)
{
    setMiscFlag(&Alarm_Misc_Data::noAkkuCharging, on);
}

// Derives limits from the current record and stores them as preview values. Ventilation and CO2
// are handled separately, so if one part is not valid its limits stay untouched. A percentage
// other than 10, 20 or 30 is logged and treated as 20.
void AlarmManager::autosetAlarmLimits(unsigned percent)
{
    AutoLimitFactors factors;
    switch (percent) {
    case 10:
        factors = {1.1f, 0.9f, 4};
        break;
    case 20:
        factors = {1.2f, 0.8f, 5};
        break;
    case 30:
        factors = {1.3f, 0.7f, 6};
        break;
    default:
        VLOG_ERROR("Invalid argument.");
        factors = {1.2f, 0.8f, 5};
        break;
    }
    if (!VASSERT(global::datenpool))
        return;

    const AlarmSharedData &record = *xcData;
    if (record.syTaven.valid) {
        // At 20 percent, a volume of 500 gives the limits 600 and 400.
        const float vte = float(record.syTaven.vte);
        setPreview(Set::VT_HIGH, roundToInt(vte * factors.upper));
        setPreview(Set::VT_LOW, roundToInt(vte * factors.lower));
        // The settings take ml/min, so 7.5 is first turned into 7500; at 20 percent the limits are
        // then 9000 and 6000.
        const float mv = record.syTaven.mve * 1000.0f; // ml/min
        setPreview(Set::MV_HIGH, roundToInt(mv * factors.upper));
        setPreview(Set::MV_LOW, roundToInt(mv * factors.lower));
        float f = record.syTaven.af;
        // The rate is a divisor below, so it is held at 1 or more; the longest apnoea time at 20
        // percent is therefore 5 * 60 / 1 = 300 s.
        if (f < 1.0f)
            f = 1.0f;
        setPreview(Set::FSP_HIGH, roundToInt(f * factors.upper));
        // The time that the given number of breaths takes at the measured rate: 5 breaths at 15
        // per minute give 5 * 60 / 15 = 20 s.
        setPreview(Set::APNOE_TIME, roundToInt(float(factors.breaths) * 60.0f / f));
    }
    if (record.co2.valid) {
        // Hundredths of a vol %.
        const double c = double(record.co2.etco2Percent) * 100.0;
        // A reading of 5.0 vol % becomes 500, and at 20 percent the limits are 600 and 400.
        setPreview(Set::ETCO2_HIGH, roundToInt(float(double(factors.upper) * c)));
        setPreview(Set::ETCO2_LOW, roundToInt(float(double(factors.lower) * c)));
        // A fixed limit that depends on neither the measurement nor the percentage.
        setPreview(Set::CO2I_HIGH, 50);
    }
}

// The line also carries the settings and the state of every alarm at the moment of the error.
void AlarmManager::postErrorMessage(const ErrorMessages::ErrorPair &pair)
{
    const QString entry = assembleLogEntry(true, pair);
    const QString header = assembleLogHeader(true);
    if (VASSERT(global::ioManager))
        global::ioManager->writeErrorLog(entry, header);
}

// Two lines: the device with its software revision, then the column titles. The error log has two
// more columns, placed where assembleStaticLogEntry() writes number and text, so a change to the
// columns must be made in both. Without the data pool the serial number is 0.
QString AlarmManager::assembleLogHeader(bool errorLog) const
{
    const quint32 serial = global::datenpool
        ? quint32(global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE])
        : 0;
    QString header = QStringLiteral("# S/N ") + QString::number(serial) + QStringLiteral(" VoDA (r")
        + QLatin1String(BUILD_REVISION) + QStringLiteral(")\n");
    header += QStringLiteral("# timestamp(YYYY:MM:DD-hh:mm:ss)\tUptime(dd:hh:mm:ss)\t");
    if (errorLog)
        header += QStringLiteral("Error-No.\tErrordescription\t");
    for (const LogSetting &setting : LOG_SETTINGS)
        header += QLatin1Char('"') + QLatin1String(setting.title) + QStringLiteral("\"\t");
    if (VASSERT(alarmList))
        header += alarmList->getLogNames();
    return header;
}

QString AlarmManager::assembleLogEntry(bool errorEntry, const ErrorMessages::ErrorPair &pair) const
{
    QString entry = assembleStaticLogEntry(errorEntry, pair);
    if (VASSERT(alarmList))
        entry += alarmList->getActiveStates();
    return entry;
}

// Builds the part of an entry that needs no alarm manager; assembleLogEntry() appends the alarm
// states. Each field ends with a tab, so the states can follow directly.
QString AlarmManager::assembleStaticLogEntry(bool errorEntry, const ErrorMessages::ErrorPair &pair)
{
    QString entry;
    QTextStream out(&entry);
    out << localNow().toString(QStringLiteral("yyyy.MM.dd-hh:mm:ss")) << '\t';

    const qint64 ms = global::ioManager ? global::ioManager->getElapsedMs() : 0;
    const qint64 s = ms / 1000;
    // Days, hours, minutes and seconds: 93784 s is written as 01:02:03:04. Without a platform
    // object the uptime is zero.
    out << QString::asprintf("%02d:%02d:%02d:%02d\t", int(s / 86400), int(s / 3600 % 24),
                             int(s / 60 % 60), int(s % 60));

    if (errorEntry)
        out << pair.number << '\t' << '"' << QString::fromUtf8(pair.text) << '"' << '\t';

    // The fatal path may run before the data pool exists or after it is gone: then the
    // setting fields stay empty.
    DatenPool *const pool = global::datenpool;
    for (const LogSetting &setting : LOG_SETTINGS) {
        // A parameter the pool does not know is treated like a missing pool, and its field stays
        // empty.
        const IntegerEinstellParameter *parameter
            = pool ? pool->getEPByID(unsigned(setting.id)) : nullptr;
        if (parameter) {
            switch (setting.field) {
            case LogField::Number:
                out << parameter->value();
                break;
            case LogField::ModeName:
                out << getModusName(parameter->value());
                break;
            case LogField::Ramp:
                out << rampWord(parameter->value(), setting.id);
                break;
            }
        }
        // Written even when the value is missing, otherwise all later columns would shift to the
        // left.
        out << '\t';
    }
    out.flush();
    return entry;
}
