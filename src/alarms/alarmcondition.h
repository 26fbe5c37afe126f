#pragma once

#include "alarms/alarm_basic.h"
#include "app/errormessages.h"
#include "control/link/alarm_misc_data.h"
#include "control/link/alarmshareddata.h"

// Base of the alarm conditions: the walks over the records of one alarm cycle that the
// classes share. A head record that is no longer untouched was evaluated in an earlier
// cycle, so the alarm keeps its state.
class AlarmCondition : public Alarm_Basic
{
public:
    // Breath edges in a row that switch a counting alarm on, and the counter's cap.
    static constexpr int COUNT_ON = 4;
    static constexpr int COUNT_MAX = 100;

protected:
    // Which breath edges a counting alarm counts: the XC controller's or the flow sensor's.
    enum EdgeSource { XC_EDGES, FLOW_EDGES };

    AlarmCondition(const QString &key, AlarmManager *manager, AlarmSharedData **xcData,
                   Alarm_Misc_Data **miscData, AlarmList &alarmList);

    // The oldest record of the cycle; null only while the manager's slot is empty.
    AlarmSharedData *records() const { return xcData ? *xcData : nullptr; }
    Alarm_Misc_Data *misc() const { return miscData ? *miscData : nullptr; }
    bool hasNewRecords() const;
    bool hasNewMiscData() const;

    void switchTo(bool on)
    {
        if (on)
            activate();
        else
            deactivate();
    }

    // Every new record in turn switches the alarm, so it ends in the state of the newest
    // one while a short condition inside the chain still reaches the list.
    template<typename Condition> void followRecords(Condition condition)
    {
        if (!hasNewRecords())
            return;
        for (const AlarmSharedData *r = records(); r; r = r->next)
            switchTo(condition(*r));
    }

    template<typename Condition> void followMisc(Condition condition)
    {
        if (!hasNewMiscData())
            return;
        switchTo(condition(*misc()));
    }

    // Adds the breath edges of the new records that meet the condition (up to COUNT_MAX);
    // a record without it starts the count again. False when there were no new records.
    template<typename Condition> bool countEdges(int &count, EdgeSource source, Condition condition)
    {
        if (!hasNewRecords())
            return false;
        for (const AlarmSharedData *r = records(); r; r = r->next) {
            if (!condition(*r)) {
                count = 0;
                continue;
            }
            const bool first
                = source == XC_EDGES ? r->inspirationStart : r->syTaven.inspirationStart;
            const bool second
                = source == XC_EDGES ? r->expirationStart : r->syTaven.expirationStart;
            if (first && count < COUNT_MAX)
                ++count;
            if (second && count < COUNT_MAX)
                ++count;
        }
        return true;
    }

    // A limit alarm counted over breath edges: off, with its count cleared, during
    // pre-oxygenation; otherwise on once COUNT_ON edges in a row were beyond the limit (or
    // while *alsoOn holds), off when fewer were. Without new records it keeps its state.
    template<typename Beyond>
    void followLimit(int &count, EdgeSource source, Beyond beyond, const bool *alsoOn = nullptr)
    {
        if (preOxygenation()) {
            deactivate();
            count = 0;
            return;
        }
        if (!countEdges(count, source, beyond))
            return;
        switchTo(count >= COUNT_ON || (alsoOn && *alsoOn));
    }

    // The current value of a setting; 0 without the data pool or the parameter.
    static int setting(int id);
    // The CO2 module is fitted and its pump runs (CO2Module and CO2_PUMP_ON set).
    static bool co2Monitored();
    // Pre-oxygenation is on (PRAEOXY set).
    static bool preOxygenation();
    // An error-log entry through the manager: the catalogue pair of the number, or a pair.
    void postError(int number) const;
    void postError(const ErrorMessages::ErrorPair &pair) const;
};
