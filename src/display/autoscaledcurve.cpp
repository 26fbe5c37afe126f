/*
 * Passes each value to the autoscaler, sets the vertical scale from the active scaling and then
 * adds the sample, with scale and sample both in tenths so that they match.
 */
#include "autoscaledcurve.h"

#include "platform/compat.h"

AutoScaledCurve::AutoScaledCurve(const CurveScale *scales, int count, QWidget *parent)
    : Curve(parent)
{
    for (int i = 0; i < count; ++i)
        autoScaler.addScaling(scales[i]);
}

void AutoScaledCurve::clear()
{
    Curve::clear();
    autoScaler.reset();
    applyAutoScale();
}

void AutoScaledCurve::applyAutoScale()
{
    const CurveScale &scale = autoScaler.getActiveScaling();
    setVScale(scale.BOTTOM * 10, scale.TOP * 10, scale.tickDistance * 10, scale.numDistance * 10,
              10);
}

void AutoScaledCurve::appendScaledValue(float v)
{
    appendScaledValue(v, QColor(), false);
}

void AutoScaledCurve::appendScaledValue(float v, const QColor &color, bool marker)
{
    autoScaler.addValue(roundToInt(v));
    applyAutoScale();
    Sample sample;
    // A value of 12.34 is stored as 123, while the autoscaler got 12.
    sample.value = roundToInt(v * 10);
    sample.color = color;
    sample.marker = marker;
    addSample(sample);
}
