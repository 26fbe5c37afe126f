#pragma once

#include <QString>

// Timing rules that keep the inspiration time TI consistent with the rate FREQ and the I:E
// ratio. A ratio r is Ti / Te as a single-precision float (0.5 is 1:2.0, 2.0 is 2.0:1).
// At 6 breaths per minute and above TI follows from the rate and the ratio; below 6 it is
// set in whole seconds and leaves at least one second of expiration.

// Ratio limits: 1:4 and 4:1.
constexpr float MIN_IE_RATIO = 0.25f;
constexpr float MAX_IE_RATIO = 4.0f;

// Rates from which TI follows the I:E ratio.
constexpr int MIN_IE_FREQUENCY = 6;
constexpr int MAX_IE_FREQUENCY = 60;

// Rounds to one decimal of the larger side (1:X or X:1).
float roundIeRatio(float ratio);

// The rounded ratio of Ti (ms) at the rate; with limit, within 1:4 .. 4:1.
float calculateIeRatio(int ti, int frequency, bool limit);

// Moves the ratio by delta on the scale 4:1 .. 1:1 .. 1:4; a negative delta lengthens
// the expiration. The result lies within 1:4 .. 4:1.
float stepIeRatio(float ratio, float delta);

// Ti (ms) of the ratio at the rate (6..60).
unsigned calculateNewTi(unsigned frequency, float ratio);

// Ti (ms) limited so that Te is at least one second at the rate (1..5). A negative Ti
// counts as 0.
int ensureOneSecondTe(int ti, unsigned frequency);

// Ti (ms) carried over from the old to the new rate one unit at a time.
int adaptTiToFrequency(int ti, int oldFrequency, int newFrequency);

// Ti (ms) after one encoder detent; up lengthens the expiration at 6 per minute and above
// and adds a second below; -1 at rate 0.
int stepTi(int ti, int frequency, bool up);

// "1:2.0", "1:1", "2.0:1", or "---" at rate 0.
QString getIeRatioText(int ti, int frequency);

// Minute volume (l/min) of tidal volume (ml) and rate.
float calculateMinuteVolume(unsigned a, unsigned b);
