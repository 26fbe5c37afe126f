#pragma once

#include "display/curvescale.h"

#include <vector>

// Chooses the narrowest of a list of nested scales that holds every value of the last
// LENGTH values (and the line value while it is active).
class CurveAutoScaler
{
public:
    explicit CurveAutoScaler(int length);

    // Scales are added narrowest first; each must be strictly wider than the one before.
    void addScaling(const CurveScale &cScale);
    void addValue(int v);
    const CurveScale &getActiveScaling() const;
    int getActiveIndex() const { return activeScaling; }
    void reset();

    void setLineValue(int value) { lineValue = value; }
    void setLineActive(bool active) { lineActive = active; }

    const int LENGTH;

private:
    std::vector<CurveScale> scales;
    int lineValue = 0;
    bool lineActive = true;
    std::vector<int> values;
    int writePos = 0;
    int activeScaling = 0;
};
