#pragma once

#include "servicemode/cstandardpage.h"

// "Pneumatic": the XC controller's self test and the bleed-time test of the mixing chamber.
// Both run inside the key handler and process events, so that the Enter that stops them
// arrives through the same handler while they run.
class CPageTestsPneumatic : public CStandardPage
{
public:
    // Which test runs; handed to the XC operations as their running flag, which they poll.
    enum TestRunning { NO_TEST = 0, BLEED_TIME_TEST = 1, SELF_TEST = 2 };
    static constexpr int ROW_SELF_TEST = 0;
    static constexpr int ROW_BLEED_TIME = 1;
    static constexpr int ROW_BACK = 2;
    // The self test's result when it was stopped.
    static constexpr int SELF_TEST_ABORTED = -20;

    CPageTestsPneumatic(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    // "PASSED", "aborted" or "ERROR " with the error number of the result's upper half.
    static QString selfTestResultText(int result);
    int getTestRunning() const { return testRunning; }

private:
    void runSelfTest();
    void runBleedTimeTest();

    int testRunning = NO_TEST;
};
