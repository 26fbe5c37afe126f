/*
 * Sets up the flow curve: hands its table of scales to AutoScaledCurve, then fixes the title, the
 * colours and the horizontal scale before the first scale is applied.
 */
#include "flowcurve.h"

#include "display/graphicsutilities.h"

namespace {

// l/min, narrowest first.
constexpr CurveScale FLOW_SCALES[] = {
    {0, 0, -45, 25, -50, 30, 10, 20},       {0, 0, -100, 50, -110, 60, 25, 50},
    {0, 0, -150, 75, -160, 85, 40, 80},     {0, 0, -200, 100, -220, 120, 50, 100},
    {0, 0, -200, 200, -250, 250, 100, 100},
};

} // namespace

FlowCurve::FlowCurve(QWidget *parent)
    : AutoScaledCurve(FLOW_SCALES, parent)
{
    setTitle(QStringLiteral("Flow (l/min)"));
    setCurveColor(GraphicsUtilities::getColorByID(7));
    setBackgroundColor(GraphicsUtilities::getColorByID(1));
    setHScale(0, 12, 2, 2);
    applyAutoScale();
}
