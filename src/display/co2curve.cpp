/*
 * Sets the CO2 curve's colours and a starting scale, then swaps title and vertical scale together
 * in setUnit() so that both fit the chosen unit.
 */
#include "co2curve.h"

#include "app/logging.h"
#include "display/graphicsutilities.h"

CO2Curve::CO2Curve(QWidget *parent)
    : Curve(parent)
{
    setCurveColor(GraphicsUtilities::getColorByID(11));
    setBackgroundColor(GraphicsUtilities::getColorByID(1));
    setHScale(0, 12, 2, 2);
    // Applies until setUnit() is called with a known unit; no title is set here.
    setVScale(0, 80, 10, 20, 10);
}

void CO2Curve::setUnit(int unit)
{
    switch (unit) {
    case 0:
        setTitle(QStringLiteral("CO2 (mmHg)"));
        setVScale(0, 800, 200, 200, 10);
        break;
    case 1:
        setTitle(QStringLiteral("CO2 (vol%)"));
        setVScale(0, 100, 20, 20, 10);
        break;
    case 2:
        setTitle(QStringLiteral("CO2 (kPa)"));
        setVScale(0, 100, 20, 20, 10);
        break;
    default:
        VLOG_ERROR("unknown CO2Unit=%d", unit);
        break;
    }
}
