/*
 * Evaluates breaths from a history that gains a record only when the inspiration bit changes. Such
 * a record holds the totals of the phase that has just ended, so an expiration record supplies ti
 * and vti and an inspiration record te and vte. Each call to filter() corrects the volumes, stores
 * the record if the phase changed, recomputes rate and volumes from the history, and then trims
 * what is no longer needed. An expired apnoea timer overrides the volumes at the end.
 */
#include "sytavenfilter.h"

#include "app/logging.h"
#include "platform/compat.h"

namespace {

// Both limits must be met: 0.3 s with 4 ml is not plausible, 0.3 s with 5 ml is.
constexpr float MIN_PHASE_TIME = 0.05f; // s
constexpr int MIN_VOLUME = 5; // ml
constexpr int BREATHS_EVALUATED = 5;

bool isInspirationRecord(const SyTavenData &record)
{
    return (record.status & SyTavenData::STATUS_INSPIRATION) != 0;
}

// An expiration record (taken when an expiration began) carries the inspiration that just
// ended and is plausible by its ti and vti; an inspiration record likewise by te and vte.
bool hasPlausibleInspiration(const SyTavenData &record)
{
    return record.ti >= MIN_PHASE_TIME && record.vti >= MIN_VOLUME;
}

bool hasPlausibleExpiration(const SyTavenData &record)
{
    return record.te >= MIN_PHASE_TIME && record.vte >= MIN_VOLUME;
}

} // namespace

SyTavenFilter::SyTavenFilter()
{
    // Armed with the longest limit, because the rate setting arrives only with the first record.
    apnoeaTimer.start(MAX_APNOEA_TIMEOUT);
}

void SyTavenFilter::restart()
{
    records.clear();
    lastInspirationBit = false;
    settling = false;
    apnoeaTimer.start(MAX_APNOEA_TIMEOUT);
}

void SyTavenFilter::reset()
{
    // restart() clears the settling flag, so it must run before the flag is set.
    restart();
    settling = true;
}

// A rate of 12 gives 120000 / 12 = 10000 ms; a rate of 1 would give 120000 ms and is cut to 61000.
// Zero is handled before the division.
qint64 SyTavenFilter::getApnoeTimeout(int AF)
{
    if (AF < 0) {
        logging::assertionFailed(Q_FUNC_INFO, __LINE__, "AF>=0");
        return MAX_APNOEA_TIMEOUT;
    }
    if (AF == 0)
        return MAX_APNOEA_TIMEOUT;
    // Two breath periods.
    return qMin<qint64>(120000 / AF, MAX_APNOEA_TIMEOUT);
}

SyTavenData SyTavenFilter::filter(SyTavenData data, const SyTavenHelperData &helper)
{
    if (!data.valid) {
        restart();
        return data;
    }

    // At 1050 hPa the factor is 0.98375, so 500 ml becomes 492 before the limit applies. The
    // history stores corrected volumes.
    const float k = 1.9025f - 0.000875f * helper.ambientPressure;
    data.vti = qBound(0, roundToInt(float(data.vti) * k), SyTavenData::VTI_LIMIT);
    data.vte = qBound(0, roundToInt(float(data.vte) * k), SyTavenData::VTE_LIMIT);

    const bool inspirationBit = isInspirationRecord(data);
    // An empty history accepts the record whatever its bit, because front() further down needs at
    // least one entry.
    if (inspirationBit != lastInspirationBit || records.empty()) {
        lastInspirationBit = inspirationBit;
        records.push_front(data);
        apnoeaTimer.start(getApnoeTimeout(helper.af));
    }

    if (settling) {
        int completeInspirations = 0;
        for (const SyTavenData &record : records) {
            if (!isInspirationRecord(record) && hasPlausibleInspiration(record)
                && ++completeInspirations == 3) {
                settling = false;
                // Keeps the third inspiration and the expiration before it and drops the start-up
                // breaths. The break must follow, since resize invalidates the loop's iterators.
                records.resize(qMin<size_t>(records.size(), 2));
                break;
            }
        }
    }

    // Position (from 1) of the oldest plausible inspiration record.
    int oldestInspiration = 0;
    // The last hit wins. If there is none, the value stays 0 and the evaluation below stops before
    // adding any time.
    for (int i = 0; i < int(records.size()); ++i) {
        if (isInspirationRecord(records[size_t(i)]) && hasPlausibleExpiration(records[size_t(i)]))
            oldestInspiration = i + 1;
    }

    // Counting begins at the newest plausible expiration record and ends no later than the oldest
    // plausible inspiration record, so partial breaths at either end stay out.
    bool started = false;
    bool plausibleInspirationSeen = false;
    int inspirations = 0; // complete inspirations (plausible expiration records)
    int expirations = 0; // complete expirations (plausible inspiration records)
    float time = 0.0f;
    int volume = 0;
    int used = 0;
    for (int i = 0; i < int(records.size()); ++i) {
        used = i + 1;
        if (used > oldestInspiration)
            break;
        const SyTavenData &record = records[size_t(i)];
        if (!isInspirationRecord(record)) {
            if (hasPlausibleInspiration(record)) {
                started = true;
                ++inspirations;
            }
            // Once started, implausible phases still add their time, though they do not count as
            // breaths; leaving them out would make the rate too high.
            if (started)
                time += record.ti;
        } else if (started) {
            if (hasPlausibleExpiration(record)) {
                ++expirations;
                plausibleInspirationSeen = true;
            }
            time += record.te;
            volume += record.vte;
        }
        if (inspirations >= BREATHS_EVALUATED && expirations >= BREATHS_EVALUATED)
            break;
    }

    // -1 stands for "no value" and remains while settling or without a complete breath.
    data.mve = -1.0f;
    data.af = -1.0f;
    if (time > 0.0f && plausibleInspirationSeen && !settling) {
        // Two breaths with ti 1 s, te 2 s and vte 500 ml give 1000 ml in 6 s: 10 l/min and a rate
        // of 20.
        data.mve = float(volume) / time * 60.0f / 1000.0f;
        const int breaths = qMax(1, qMin(inspirations, expirations));
        data.af = float(breaths) * 60.0f / time;
    }

    // The latest plausible volumes; without one, the newest record's.
    int position = int(records.size());
    data.vte = records.front().vte;
    for (int i = 0; i < int(records.size()); ++i) {
        if (hasPlausibleExpiration(records[size_t(i)])) {
            data.vte = records[size_t(i)].vte;
            position = i + 1;
            break;
        }
    }
    // Protects the record that supplied vte from the trimming below. Without a plausible one,
    // position is the full length and nothing is trimmed.
    used = qMax(used, position);

    position = int(records.size());
    data.vti = records.front().vti;
    for (int i = 0; i < int(records.size()); ++i) {
        if (hasPlausibleInspiration(records[size_t(i)])) {
            data.vti = records[size_t(i)].vti;
            position = i + 1;
            break;
        }
    }
    used = qMax(used, position);

    if (used < int(records.size()))
        records.resize(size_t(used));
    // Phases without plausible volumes are not trimmed above, so this cap bounds the list; the
    // oldest records go.
    if (records.size() > size_t(MAX_RECORDS)) {
        VLOG_ERROR("shrinking list!");
        records.resize(MAX_RECORDS);
    }

    // Comes last so that it replaces the volumes found above. The history stays, and the next
    // phase change rearms the timer.
    if (apnoeaTimer.expired() || helper.apnoea) {
        data.mve = 0.0f;
        data.vte = 0;
        data.vti = 0;
        data.noBreathData = true;
    }
    return data;
}
