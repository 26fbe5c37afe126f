#pragma once

#include <QList>

class Curve;

// What the curve tests share besides FontFixture: the size the curve display gives each
// curve, and a curve's vertical scale as one comparable list.
namespace curvetest {

constexpr int W = 540;
constexpr int H = 125;

// Bottom, top, tick distance, number distance and extra scale.
QList<int> vScale(const Curve &curve);

} // namespace curvetest
