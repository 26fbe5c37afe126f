/*
 * Sets up the airway pressure curve with its scales and a limit line. The line is kept in two
 * places, the base curve that shows it and the scaler that counts it, so the overrides update
 * both.
 */
#include "pressurecurve.h"

#include "display/graphicsutilities.h"

namespace {

// mbar, narrowest first. Negative pressures never widen a scale.
constexpr CurveScale PRESSURE_SCALES[] = {
    {0, 0, -1000, 30, -5, 35, 5, 10},
    {0, 0, -1000, 60, -5, 65, 10, 20},
};

} // namespace

PressureCurve::PressureCurve(QWidget *parent)
    : AutoScaledCurve(PRESSURE_SCALES, parent)
{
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
    // The curve takes tenths of a mbar, the scaler whole ones: 30 goes on as 300.
    Curve::setLine1Value(value * 10);
}
