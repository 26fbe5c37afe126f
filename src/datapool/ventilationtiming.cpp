/*
 * Converts between inspiration time and I:E ratio at a given rate and steps either of them. From 6
 * breaths per minute, stepTi turns Ti into a rounded ratio, moves that and converts it back, and
 * adaptTiToFrequency makes a similar round trip for each rate it passes. Below 6 both work on Ti
 * directly. The functions keep no state, so results depend on the arguments alone.
 */
#include "ventilationtiming.h"

#include "app/logging.h"
#include "platform/compat.h"

#include <algorithm>

namespace {

// The inspiratory share of a cycle is kept below 1 so that Te never becomes 0 or negative
// in the ratio (a Ti of a whole cycle or more at a high rate).
constexpr float MAX_IE_SHARE = 0.99f;

float limitedRatio(float ratio)
{
    return std::min(std::max(ratio, MIN_IE_RATIO), MAX_IE_RATIO);
}

} // namespace

float roundIeRatio(float ratio)
{
    if (ratio < 1.0f) {
        const int k = roundToInt((1.0f / ratio) * 10.0f);
        return 1.0f / (float(k) / 10.0f);
    }
    const int k = roundToInt(ratio * 10.0f);
    return float(k) / 10.0f;
}

float calculateIeRatio(int ti, int frequency, bool limit)
{
    // Ti in ms times breaths per minute, over 60000 ms, is the inspiratory share: 2000 ms at 10
    // gives 1/3, and 1/3 over 2/3 is the ratio 0.5.
    float share = float(unsigned(ti) * unsigned(frequency)) / 60000.0f;
    if (share >= 1.0f)
        share = MAX_IE_SHARE;
    float ratio = roundIeRatio(share / (1.0f - share));
    if (limit)
        ratio = limitedRatio(ratio);
    return ratio;
}

float stepIeRatio(float ratio, float delta)
{
    float stepped;
    // Below 1 the step is made on the X of 1:X, so 1:2.0 with delta -0.1 becomes 1:2.1. From 1:1
    // the other branch gives 0.9, which rounds to 1:1.1.
    if (ratio < 1.0f) {
        const float x = 1.0f / ratio - delta;
        stepped = 1.0f / roundIeRatio(x);
    } else {
        stepped = roundIeRatio(ratio + delta);
    }
    return limitedRatio(stepped);
}

unsigned calculateNewTi(unsigned frequency, float ratio)
{
    if (frequency == 0) {
        VLOG(LOG_LEVEL_FATAL, "frequency=0 out of range");
        fatalError();
        return 200;
    }
    const unsigned ti
        = unsigned(roundToInt(ratio / (ratio + 1.0f) * (60.0f / float(frequency)) * 1000.0f));
    if (frequency < unsigned(MIN_IE_FREQUENCY) || frequency > unsigned(MAX_IE_FREQUENCY)) {
        VLOG(LOG_LEVEL_FATAL, "frequency=%d out of range", int(frequency));
        fatalError();
    }
    if (ratio < MIN_IE_RATIO || ratio > MAX_IE_RATIO) {
        VLOG(LOG_LEVEL_FATAL, "ie_ratio=%f out of range", double(ratio));
        fatalError();
    }
    return ti;
}

// At rate 5 a cycle lasts 12 s, so Ti is cut to 11000 ms. Outside 1..5 only the floor of 0 is
// applied.
int ensureOneSecondTe(int ti, unsigned frequency)
{
    ti = std::max(ti, 0);
    if (frequency < 1 || frequency > 5) {
        VLOG_ERROR("frequency = %d out of range", int(frequency));
        return ti;
    }
    return std::min(ti, roundToInt((60.0f / float(frequency) - 1.0f) * 1000.0f));
}

int adaptTiToFrequency(int ti, int oldFrequency, int newFrequency)
{
    int f = oldFrequency;
    while (f != newFrequency) {
        const int next = newFrequency > f ? f + 1 : f - 1;
        if (next > f) {
            if (next <= 5) {
                ti = ensureOneSecondTe(ti, unsigned(next));
            } else if (next == MIN_IE_FREQUENCY) {
                // At rate 6 the cycle is 10 s, so 2000 and 8000 ms are exactly 1:4 and 4:1. The
                // ratio is taken at the new rate here, which keeps Ti rather than the ratio.
                ti = std::min(std::max(ti, 2000), 8000);
                ti = int(calculateNewTi(unsigned(next), calculateIeRatio(ti, next, true)));
            } else {
                ti = int(calculateNewTi(unsigned(next), calculateIeRatio(ti, f, true)));
            }
        } else if (next >= MIN_IE_FREQUENCY) {
            // Taking the ratio at the old rate carries it over to the next one.
            ti = int(calculateNewTi(unsigned(next), calculateIeRatio(ti, f, true)));
        } else {
            // Below 6 Ti is held in whole seconds: 2400 becomes 2000, and further passes leave it
            // there.
            ti = roundToInt(float(ti) / 1000.0f) * 1000;
        }
        f = next;
    }
    return ti;
}

int stepTi(int ti, int frequency, bool up)
{
    if (frequency == 0)
        return -1;
    if (frequency < MIN_IE_FREQUENCY) {
        if (up)
            return ensureOneSecondTe(ti + 1000, unsigned(frequency));
        // Signed on purpose: below one second the step must not wrap to a huge time.
        return std::max(ensureOneSecondTe(ti - 1000, unsigned(frequency)), 1000);
    }
    const float ratio = calculateIeRatio(ti, frequency, true);
    // Up shortens Ti here: 2000 ms at rate 10 goes from 1:2.0 to 1:2.1, which is 1935 ms.
    const float stepped = stepIeRatio(ratio, up ? -0.1f : 0.1f);
    return int(calculateNewTi(unsigned(frequency), stepped));
}

QString getIeRatioText(int ti, int frequency)
{
    if (frequency == 0)
        return QStringLiteral("---");
    // Without the limit the text can show ratios beyond 1:4, such as 1:9.0 for 1000 ms at rate 6.
    const float ratio = calculateIeRatio(ti, frequency, false);
    // The exact comparison works because rounding yields 10 / 10 for this ratio.
    if (ratio == 1.0f)
        return QStringLiteral("1:1");
    if (ratio < 1.0f)
        return QString::asprintf("1:%.1f", double(1.0f / ratio));
    return QString::asprintf("%.1f:1", double(ratio));
}

float calculateMinuteVolume(unsigned a, unsigned b)
{
    return float(a) * float(b) / 1000.0f;
}
