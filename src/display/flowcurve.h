#pragma once

#include "display/autoscaledcurve.h"

// The flow curve (l/min) with its scale chosen from the values of the whole window.
class FlowCurve : public AutoScaledCurve
{
public:
    explicit FlowCurve(QWidget *parent = nullptr);
};
