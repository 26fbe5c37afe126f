#pragma once

#include "display/curve.h"

// The CO2 curve with a fixed scale per CO2 unit.
class CO2Curve : public Curve
{
    Q_OBJECT

public:
    explicit CO2Curve(QWidget *parent = nullptr);

    // 0 mmHg, 1 vol%, 2 kPa; any other unit is logged and changes nothing.
    void setUnit(int unit);
};
