#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

// The pressure gauge over the curve area: the current airway pressure as a sector clockwise
// from 12 o'clock, the peak pressure of the current breath and the pressure limit PMAX as
// needles, 3 degrees per mbar from -20 to 80 mbar.
class Manometer : public QWidget
{
public:
    static constexpr float MIN_PRESSURE = -20.0f; // mbar
    static constexpr float MAX_PRESSURE = 80.0f; // mbar
    static constexpr float DEGREES_PER_MBAR = 3.0f;
    // Smaller moves of pressure and peak are not worth a redraw.
    static constexpr float REDRAW_THRESHOLD = 0.3f; // mbar
    static constexpr int NEEDLE_LENGTH = 135;

    explicit Manometer(QWidget *parent = nullptr);

    // Fills the picture with the day or night background and draws the matching dial; a
    // hidden gauge does so once shown.
    void drawDial();
    // Follows the data reduction's pressure; called at every curve tick.
    void updateNeedle();

    float getLastPressure() const { return lastPressure; }
    float getLastPeak() const { return lastPeak; }
    int getLastPmax() const { return lastPmax; }
    // The square that each update clears and repaints, in widget coordinates.
    QRect dialSquare() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void renderDial();
    void drawNeedles(float pressure, float peak, int pmax);
    // The day or night dial, read at its first use.
    const QPixmap &dialPicture(bool night);

    QPixmap picture;
    QPixmap scalePixMap;
    QPixmap scalePixMapNight;
    float lastPressure = 0.0f;
    float lastPeak = 0.0f;
    int lastPmax = 0;
    // A fresh dial shows no needles until the next update draws them.
    bool dialFresh = true;
    // The dial was wanted while the gauge was hidden: drawn when shown or painted.
    bool dialStale = true;
};
