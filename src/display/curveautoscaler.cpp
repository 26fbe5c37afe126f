/*
 * Picks a display scale for a curve from a sliding window of recent values. Scales are registered
 * first, narrowest to widest; each new value then replaces the oldest one in a ring buffer and
 * adjusts the per-scale counts of values out of range. The first scale with both counts at zero
 * that also holds the active line value becomes the active one.
 */
#include "curveautoscaler.h"

#include "app/logging.h"

#include <algorithm>

CurveAutoScaler::CurveAutoScaler(int length)
    : LENGTH(length)
    , values(length > 0 ? length : 0, 0)
{
}

void CurveAutoScaler::addScaling(const CurveScale &cScale)
{
    scales.push_back(cScale);
    VASSERT(cScale.minCount == 0);
    VASSERT(cScale.maxCount == 0);
    VASSERT(cScale.MIN < cScale.MAX);
    VASSERT(cScale.BOTTOM < cScale.TOP);
    if (scales.size() < 2)
        return;
    // The new scale is already at the end, so its narrower neighbour is the second to last.
    const CurveScale &last = scales[scales.size() - 2];
    VASSERT(cScale.MIN <= 0);
    VASSERT(cScale.MIN <= last.MIN);
    VASSERT(cScale.MAX >= last.MAX);
    VASSERT(cScale.MIN < last.MIN || cScale.MAX > last.MAX);
    VASSERT(cScale.BOTTOM <= last.BOTTOM);
    VASSERT(cScale.TOP >= last.TOP);
    VASSERT(cScale.BOTTOM < last.BOTTOM || cScale.TOP > last.TOP);
}

void CurveAutoScaler::addValue(int v)
{
    if (!VASSERT(scales.size() > 0) || !VASSERT(!values.empty()))
        return;

    const int old = values[writePos];
    values[writePos] = v;
    writePos = (writePos + 1) % int(values.size());

    // Counting in the new value and out the replaced one keeps each scale's counters equal
    // to the number of window values outside it, without a pass over the window.
    for (CurveScale &scale : scales) {
        if (v < scale.MIN)
            ++scale.minCount;
        if (v > scale.MAX)
            ++scale.maxCount;
        if (old < scale.MIN)
            --scale.minCount;
        if (old > scale.MAX)
            --scale.maxCount;
        // Checked only after both steps: when 25 replaces 30 in a scale with MAX 20, maxCount
        // rises and then falls back, and may briefly pass LENGTH.
        VASSERT(scale.minCount >= 0);
        VASSERT(scale.maxCount >= 0);
        VASSERT(scale.minCount <= LENGTH);
        VASSERT(scale.maxCount <= LENGTH);
    }

    // The widest scale is the fallback when no scale holds the whole window and the line.
    int newScaling = int(scales.size()) - 1;
    for (int i = 0; i < int(scales.size()); ++i) {
        const CurveScale &scale = scales[i];
        if (scale.minCount != 0 || scale.maxCount != 0)
            continue;
        if (lineActive && (lineValue < scale.MIN || lineValue > scale.MAX))
            continue;
        newScaling = i;
        break;
    }
    VASSERT(newScaling >= 0);
    activeScaling = newScaling;
}

const CurveScale &CurveAutoScaler::getActiveScaling() const
{
    // Without a scale there is nothing to point at: an empty range that the curve rejects.
    static const CurveScale none = {0, 0, 0, 0, 0, 0, 0, 0};
    if (!VASSERT(activeScaling >= 0) || !VASSERT(activeScaling < (int)scales.size()))
        return none;
    return scales[activeScaling];
}

void CurveAutoScaler::reset()
{
    // Counts and window are zeroed together: the zeros count as inside each scale, so a leftover
    // count would never come down again.
    for (CurveScale &scale : scales) {
        scale.minCount = 0;
        scale.maxCount = 0;
    }
    std::fill(values.begin(), values.end(), 0);
    writePos = 0;
    activeScaling = 0;
}
