#pragma once

#include "servicemode/catompage.h"

#include <QPixmap>

class CLabel;

// "Display and LEDs": the dot-inversion picture over the whole screen with both LEDs lit.
// Encoder 3 steps the brightness, the main encoder steps the display's VCOM until the picture
// flickers least; leaving the page stores the VCOM shown.
class CPageTestsDisplay : public CAtomPage
{
public:
    static constexpr const char *PICTURE = ":/Resources/dotinv.png";
    static constexpr int BRIGHTNESS_STEP = 10;
    static constexpr int BRIGHTNESS_MAX = 100;
    static constexpr int VCOM_MAX = 127;
    // Between reading the VCOM and writing it.
    static constexpr int VCOM_WRITE_WAIT_MS = 1;

    CPageTestsDisplay(QWidget *parent, int id);

    void enterAction() override;
    void leaveAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    // Steps the brightness within 0..100; the setting keeps its own limits.
    void changeBrightness(int delta);
    // Steps the VCOM within 0..VCOM_MAX and writes it, stored permanently when save is set;
    // a value that does not read back is written once more. The VCOM written.
    int changeVcom(int delta, bool save);

    int getLastBrightness() const { return lastBrightness; }
    CLabel *pictureLabel() const { return picture; }
    CLabel *messageLabel() const { return message; }

private:
    // The brightness setting; the last value set when there is no data pool.
    int brightnessSetting() const;

    QPixmap dotInversion;
    CLabel *picture;
    CLabel *message;
    int lastBrightness = BRIGHTNESS_MAX;
};
