#include "pressurecurve.h"

#include "display/graphicsutilities.h"
#include "platform/compat.h"

namespace {

// mbar, narrowest first. Negative pressures never widen a scale.
constexpr CurveScale PRESSURE_SCALES[] = {
    {0, 0, -1000, 30, -5, 35, 5, 10},
    {0, 0, -1000, 60, -5, 65, 10, 20},
};

} // namespace

PressureCurve::PressureCurve(QWidget *parent)
    : Curve(parent)
{
    for (const CurveScale &scale : PRESSURE_SCALES)
        autoScaler.addScaling(scale);
    setTitle(QStringLiteral("p (mbar)"));
    setCurveColor(GraphicsUtilities::getColorByID(5));
    setBackgroundColor(GraphicsUtilities::getColorByID(1));
    setLine1Color(GraphicsUtilities::getColorByID(3));
    setLine1Value(0);
    setLine1Visible(true);
    setHScale(0, 12, 2, 2);
    applyAutoScale();
}

void PressureCurve::setLine1Visible(bool visible)
{
    autoScaler.setLineActive(visible);
    Curve::setLine1Visible(visible);
}

void PressureCurve::setLine1Value(int value)
{
    autoScaler.setLineValue(value);
    Curve::setLine1Value(value * 10);
}

void PressureCurve::clear()
{
    Curve::clear();
    autoScaler.reset();
    applyAutoScale();
}

void PressureCurve::applyAutoScale()
{
    const CurveScale &scale = autoScaler.getActiveScaling();
    setVScale(scale.BOTTOM * 10, scale.TOP * 10, scale.tickDistance * 10, scale.numDistance * 10,
              10);
}

void PressureCurve::appendScaledValue(float v)
{
    appendScaledValue(v, QColor(), false);
}

void PressureCurve::appendScaledValue(float v, const QColor &color, bool marker)
{
    autoScaler.addValue(roundToInt(v));
    applyAutoScale();
    Sample sample;
    sample.value = roundToInt(v * 10);
    sample.color = color;
    sample.marker = marker;
    addSample(sample);
}
