#pragma once

#include "display/autoscaledcurve.h"

// The airway pressure curve (mbar). Its scale holds the values of the whole window and,
// while shown, the limit line 1 (the pressure limit).
class PressureCurve : public AutoScaledCurve
{
public:
    explicit PressureCurve(QWidget *parent = nullptr);

    void setLine1Visible(bool visible) override;
    // The value in whole mbar.
    void setLine1Value(int value) override;
};
