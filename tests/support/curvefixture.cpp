/*
 * Flattens a curve's vertical scale into a list, so that one comparison covers all five values.
 */
#include "curvefixture.h"

#include "display/curve.h"

namespace curvetest {

QList<int> vScale(const Curve &curve)
{
    const Curve::VScale &s = curve.getVScale();
    return {s.bottom, s.top, s.tickDistance, s.numDistance, s.extraScale};
}

} // namespace curvetest
