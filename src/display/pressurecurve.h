#pragma once

#include "display/curve.h"
#include "display/curveautoscaler.h"

// The airway pressure curve (mbar). Its scale holds the values of the whole window and,
// while shown, the limit line 1 (the pressure limit).
class PressureCurve : public Curve
{
    Q_OBJECT

public:
    explicit PressureCurve(QWidget *parent = nullptr);

    void setLine1Visible(bool visible) override;
    // The value in whole mbar.
    void setLine1Value(int value) override;
    void clear() override;

    // Sets the vertical scale of the active scale, in tenths.
    void applyAutoScale();
    void appendScaledValue(float v);
    void appendScaledValue(float v, const QColor &color, bool marker);

private:
    CurveAutoScaler autoScaler {SAMPLE_COUNT};
};
