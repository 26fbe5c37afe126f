#pragma once

#include "display/curve.h"
#include "display/curveautoscaler.h"

#include <cstddef>

// A curve whose vertical scale is chosen from the values of the whole window.
class AutoScaledCurve : public Curve
{
public:
    // The scales, narrowest first.
    template<std::size_t N>
    AutoScaledCurve(const CurveScale (&scales)[N], QWidget *parent)
        : AutoScaledCurve(scales, int(N), parent)
    {
    }
    AutoScaledCurve(const CurveScale *scales, int count, QWidget *parent);

    void clear() override;

    // Sets the vertical scale of the active scale, in tenths.
    void applyAutoScale();
    void appendScaledValue(float v);
    void appendScaledValue(float v, const QColor &color, bool marker);

protected:
    CurveAutoScaler autoScaler {SAMPLE_COUNT};
};
