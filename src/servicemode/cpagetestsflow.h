#pragma once

#include "servicemode/csensortestpage.h"

// "Flow Sensors": the internal flow and the flow sensor's measurements, the valve control,
// and a flow regulation of the controller whose setpoint encoder 2 steps.
class CPageTestsFlow : public CSensorTestPage
{
public:
    static constexpr int VALUE_ROWS = 8;
    static constexpr int BACK_ROW = VALUE_ROWS;
    static constexpr QRect HINT_GEOMETRY {85, 400, 630, 30};

    CPageTestsFlow(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    void timerAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void leaveAction() override;

    // The flow setpoint in l/min; 0 while no regulation runs.
    int getFlowSetpoint() const { return flowSetpoint; }

protected:
    // Steps the setpoint: the first step above 0 starts the flow regulation, reaching 0 (or a
    // delta of 0) stops it.
    void doFlowControl(int delta);

private:
    int flowSetpoint = 0;
    // doFlowControl processes events while it starts or stops the regulation.
    bool flowControlRunning = false;
};
