#pragma once

#include "servicemode/csensortestpage.h"

// "Temperature and Gas Props": device and gas temperature, O2 concentration and molar mass
// of the gas, with the valve control.
class CPageTestsAmbient : public CSensorTestPage
{
public:
    static constexpr int VALUE_ROWS = 4;
    static constexpr int BACK_ROW = VALUE_ROWS;
    // The right rows give their value more room on this page.
    static constexpr float VALUE_FRACTION = 0.5f;

    CPageTestsAmbient(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    void timerAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    void leaveAction() override;
};
