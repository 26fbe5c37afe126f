#pragma once

#include <QtGlobal>
#include <deque>
#include <vector>

// Collects the airway pressure samples of each breath (0.01 mbar) and keeps mean, peak and
// plateau pressure averaged over the last breaths.
class PressureContainer
{
public:
    struct StatResult
    {
        float mean = 0.0f;
        float peak = 0.0f;
        float plateau = 0.0f;
    };

    // Samples of one breath at most (61 s of 10-ms cycles); beyond, the breath is closed.
    static constexpr int MAX_SAMPLES = 6100;
    static constexpr int HISTORY_SIZE = 8;
    static constexpr int PEAK_WINDOW = 5;
    static constexpr int PLATEAU_WINDOW = 10;

    PressureContainer();

    // False while collection waits for the first breath to begin.
    bool add(int sample);
    // The expiration of the current breath begins with the next sample.
    void markExpiration();
    // Closes the current breath; the first call after a reset starts the collection.
    void endBreath();
    void reset();

    // Statistics of one breath; exPos is the index of its first expiration sample.
    StatResult calcCurContainer(const std::vector<int> &samples) const;

    const StatResult &getResult() const { return result; }
    int historySize() const { return int(history.size()); }
    int sampleCount() const { return int(samples.size()); }
    bool isWaitingForFirstBreath() const { return waitingForFirstBreath; }

private:
    std::vector<int> samples;
    bool waitingForFirstBreath = true;
    int exPos = -1; // -1 = none
    StatResult result;
    std::deque<StatResult> history;
};
