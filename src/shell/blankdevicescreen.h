#pragma once

#include <QWidget>

// The device screen while no device program runs on it: a dark display of the device's
// size that takes the device keys.
class BlankDeviceScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SCREEN_WIDTH = 800;
    static constexpr int SCREEN_HEIGHT = 480;

    explicit BlankDeviceScreen(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
