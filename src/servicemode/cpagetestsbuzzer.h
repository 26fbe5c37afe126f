#pragma once

#include "servicemode/cstandardpage.h"

// "Speaker and Buzzer": plays the three alarm sounds at 80 % volume and sounds the buzzer for
// about a second.
class CPageTestsBuzzer : public CStandardPage
{
public:
    static constexpr int TEST_VOLUME = 80;
    static constexpr int BUZZER_MS = 1000;
    // Sound ids of the platform.
    static constexpr int SOUND_STOP_ALL = 0;
    static constexpr int SOUND_BUZZER_ON = 100;
    static constexpr int SOUND_BUZZER_OFF = 101;
    static constexpr int ROW_BUZZER = 3;
    static constexpr int ROW_BACK = 4;

    CPageTestsBuzzer(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    void leaveAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;
    // While the buzzer sounds the shell's refresh switches it off again.
    int getUpdateInterval() override;
    void timerAction() override;

    bool isBuzzerRunning() const { return buzzerRunning; }

private:
    bool buzzerRunning = false;
};
