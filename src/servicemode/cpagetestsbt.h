#pragma once

#include "servicemode/cstandardpage.h"

// "Bluetooth": starts the communication test of the Bluetooth module.
class CPageTestsBt : public CStandardPage
{
public:
    static constexpr int ROW_TEST = 0;
    static constexpr int ROW_BACK = 1;

    CPageTestsBt(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

private:
    // The desktop has no Bluetooth module: the test has nothing to talk to and returns at
    // once. A device's module test plugs in here.
    void runCommunicationTest();
};
