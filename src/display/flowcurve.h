#pragma once

#include "display/curve.h"
#include "display/curveautoscaler.h"

// The flow curve (l/min) with its scale chosen from the values of the whole window.
class FlowCurve : public Curve
{
    Q_OBJECT

public:
    explicit FlowCurve(QWidget *parent = nullptr);

    void clear() override;

    // Sets the vertical scale of the active scale, in tenths.
    void applyAutoScale();
    void appendScaledValue(float v);
    void appendScaledValue(float v, const QColor &color, bool marker);

private:
    CurveAutoScaler autoScaler {SAMPLE_COUNT};
};
