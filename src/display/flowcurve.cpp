#include "flowcurve.h"

#include "display/graphicsutilities.h"
#include "platform/compat.h"

namespace {

// l/min, narrowest first.
constexpr CurveScale FLOW_SCALES[] = {
    {0, 0, -45, 25, -50, 30, 10, 20},       {0, 0, -100, 50, -110, 60, 25, 50},
    {0, 0, -150, 75, -160, 85, 40, 80},     {0, 0, -200, 100, -220, 120, 50, 100},
    {0, 0, -200, 200, -250, 250, 100, 100},
};

} // namespace

FlowCurve::FlowCurve(QWidget *parent)
    : Curve(parent)
{
    for (const CurveScale &scale : FLOW_SCALES)
        autoScaler.addScaling(scale);
    setTitle(QStringLiteral("Flow (l/min)"));
    setCurveColor(GraphicsUtilities::getColorByID(7));
    setBackgroundColor(GraphicsUtilities::getColorByID(1));
    setHScale(0, 12, 2, 2);
    applyAutoScale();
}

void FlowCurve::clear()
{
    Curve::clear();
    autoScaler.reset();
    applyAutoScale();
}

void FlowCurve::applyAutoScale()
{
    const CurveScale &scale = autoScaler.getActiveScaling();
    setVScale(scale.BOTTOM * 10, scale.TOP * 10, scale.tickDistance * 10, scale.numDistance * 10,
              10);
}

void FlowCurve::appendScaledValue(float v)
{
    appendScaledValue(v, QColor(), false);
}

void FlowCurve::appendScaledValue(float v, const QColor &color, bool marker)
{
    autoScaler.addValue(roundToInt(v));
    applyAutoScale();
    Sample sample;
    sample.value = roundToInt(v * 10);
    sample.color = color;
    sample.marker = marker;
    addSample(sample);
}
