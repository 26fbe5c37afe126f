#pragma once

// One vertical range of an auto-scaled curve. MIN and MAX bound the values the range
// accepts; BOTTOM and TOP are the axis shown; all in whole curve units.
struct CurveScale
{
    // Values of the window below MIN and above MAX (kept by the auto scaler).
    int minCount;
    int maxCount;
    int MIN;
    int MAX;
    int BOTTOM;
    int TOP;
    int tickDistance;
    int numDistance;
};
