#pragma once

#include "control/link/countdown.h"
#include "control/link/sytavendata.h"

#include <deque>

// What the breath evaluation needs besides the flow-sensor record.
struct SyTavenHelperData
{
    bool apnoea = false; // the XC controller's apnoea flag
    float ambientPressure = 0.0f; // hPa
    qint32 af = 0; // the breath-rate setting FREQ
};

// Turns the stream of flow-sensor records into breath values: volumes corrected for the
// ambient pressure, minute volume and rate over up to five complete breaths, the latest
// plausible volumes, and no breath data when no phase changed for too long.
class SyTavenFilter
{
public:
    static constexpr int MAX_RECORDS = 200;
    static constexpr qint64 MAX_APNOEA_TIMEOUT = 61000; // ms

    SyTavenFilter();

    // Forgets the history.
    void restart();
    // Forgets the history and reports no minute volume or rate until three complete
    // inspirations were seen.
    void reset();
    SyTavenData filter(SyTavenData data, const SyTavenHelperData &helper);

    int recordCount() const { return int(records.size()); }

private:
    static qint64 getApnoeTimeout(int AF);

    // One record per breath phase, newest first.
    std::deque<SyTavenData> records;
    bool lastInspirationBit = false;
    bool settling = false;
    CountDown apnoeaTimer;
};
