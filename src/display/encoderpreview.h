#pragma once

#include <QObject>

class CorvanaTransportSteuernView;
class Ticker;

// One encoder turn while no menu is open: steps a copy of one setting within its limits and
// those of the coupled settings, shows it flashing in the setting's field, and stores it
// only when the encoder press confirms it. Without a confirmation the preview is dropped
// 5 s after the last step. Neither the value nor the pending value of any setting changes
// before the confirmation.
class EncoderPreview : public QObject
{
    Q_OBJECT

public:
    static constexpr int UPDATE_INTERVAL_MS = 50;
    static constexpr int TIMEOUT_MS = 5000;
    // Colour ids the previewed value flashes in.
    static constexpr int NORMAL_COLOUR = 15;
    static constexpr int WARNING_COLOUR = 2;
    // Values beyond these are previewed in the warning colour.
    static constexpr int PEEP_WARNING_ABOVE = 15; // mbar
    static constexpr int PINSP_WARNING_ABOVE = 30; // mbar
    static constexpr int FREQ_WARNING_BELOW = 6; // per minute
    static constexpr float IE_WARNING_ABOVE = 1.0f;
    static constexpr int NONE = -1;

    explicit EncoderPreview(CorvanaTransportSteuernView *view);
    ~EncoderPreview() override;

    EncoderPreview(const EncoderPreview &) = delete;
    EncoderPreview &operator=(const EncoderPreview &) = delete;

    // One encoder step of the setting; confirmNow stores the result at once.
    void previewValue(int id, bool up, bool confirmNow);
    // Stores the previewed value; false when no preview is active.
    bool confirmValue();

    bool isActive() const { return currentId != NONE; }
    // The setting being previewed, NONE when idle.
    int getCurrentId() const { return currentId; }
    int getPreviewedValue() const { return previewedValue; }
    int getFlashColourId() const { return flashColourId; }
    // The setting whose field showed a preview at the last redraw, NONE when none did.
    int getLastShownId() const { return lastShownId; }
    // A redraw is due at the update ticker's expiry.
    bool isUpdatePending() const;
    bool isTimeOutRunning() const;

public slots:
    // The 5-s pause after the last step: drops the preview.
    void timeout();
    // Redraws the preview once; the update ticker's expiry.
    void update();
    // Drops the preview; its field shows the stored value again at the next redraw.
    void stop();

private:
    Ticker *updateTicker = nullptr;
    int lastShownId = NONE;
    int currentId = NONE;
    int previewedValue = NONE;
    CorvanaTransportSteuernView *view;
    Ticker *timeOutTicker = nullptr;
    int flashColourId = NORMAL_COLOUR;
};
