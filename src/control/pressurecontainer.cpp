/*
 * Turns the pressure samples of each breath into mean, peak and plateau and folds them into a
 * running result. Samples arrive through add, markExpiration notes where expiration begins, and
 * endBreath evaluates and clears the breath. Nothing is collected until the first endBreath after
 * a reset.
 */
#include "pressurecontainer.h"

#include "app/logging.h"

PressureContainer::PressureContainer()
{
    reset();
}

bool PressureContainer::add(int sample)
{
    if (waitingForFirstBreath)
        return false;
    // The sample that meets a full buffer closes the breath and is itself dropped.
    if (samples.size() >= size_t(MAX_SAMPLES)) {
        endBreath();
        return true;
    }
    samples.push_back(sample);
    return true;
}

void PressureContainer::markExpiration()
{
    // Once an index above 0 is set, later marks in the same breath are ignored.
    if (waitingForFirstBreath || exPos > 0)
        return;
    exPos = int(samples.size());
}

void PressureContainer::endBreath()
{
    if (waitingForFirstBreath) {
        waitingForFirstBreath = false;
        return;
    }
    // Must run before exPos is cleared, because the plateau calculation reads that member.
    const StatResult current = calcCurContainer(samples);
    samples.clear();
    exPos = -1;
    if (current.mean == 0.0f && current.peak == 0.0f && current.plateau == 0.0f)
        return;

    history.push_back(current);
    float meanSum = 0.0f;
    float plateauSum = 0.0f;
    for (const StatResult &entry : history) {
        meanSum += entry.mean;
        plateauSum += entry.plateau;
    }
    const float count = float(history.size());
    result.mean = meanSum / count;
    // The peak is that of the latest breath alone, while mean and plateau are averaged. The
    // trimming comes afterwards, so the average spans up to nine breaths: eight kept and the new
    // one.
    result.peak = history.back().peak;
    result.plateau = plateauSum / count;
    if (history.size() > size_t(HISTORY_SIZE))
        history.pop_front();
}

void PressureContainer::reset()
{
    waitingForFirstBreath = true;
    samples.clear();
    history.clear();
    exPos = -1;
    result = StatResult();
}

PressureContainer::StatResult
PressureContainer::calcCurContainer(const std::vector<int> &samples) const
{
    StatResult stat;
    if (samples.empty()) {
        VLOG_ERROR("emtpy pressure container!");
        return stat;
    }

    qint64 sum = 0;
    for (int sample : samples)
        sum += sample;
    stat.mean = float(sum) / float(samples.size());

    const int count = int(samples.size());
    if (count >= PEAK_WINDOW) {
        qint64 window = 0;
        for (int i = 0; i < PEAK_WINDOW; ++i)
            window += samples[size_t(i)];
        qint64 largest = window;
        for (int i = PEAK_WINDOW; i < count; ++i) {
            // The window slides by adding the new sample and taking off the oldest: for 10, 20,
            // 30, 40, 50, 60 the sum goes from 150 to 200, a peak of 40.
            window += samples[size_t(i)] - samples[size_t(i - PEAK_WINDOW)];
            largest = qMax(largest, window);
        }
        stat.peak = float(largest) / float(PEAK_WINDOW);
    }

    // The plateau needs ten samples before expiration, so a missing mark (-1) or an early one
    // leaves it at 0.
    if (exPos < PLATEAU_WINDOW || exPos > count) {
        VLOG_ERROR("ERROR: could not calc pPlat. exPos %d, size %u", exPos, unsigned(count));
    } else {
        qint64 plateau = 0;
        for (int i = exPos - PLATEAU_WINDOW; i < exPos; ++i)
            plateau += samples[size_t(i)];
        stat.plateau = float(plateau) / float(PLATEAU_WINDOW);
    }
    return stat;
}
