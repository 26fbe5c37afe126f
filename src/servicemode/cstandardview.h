#pragma once

#include <QWidget>

class CLabel;
class CDoubleLabel;

// The one screen that every standard service page writes into: a fixed grid of legend,
// header, row and hint labels on a white background. All labels start hidden.
class CStandardView : public QWidget
{
public:
    static constexpr int SCREEN_WIDTH = 800;
    static constexpr int SCREEN_HEIGHT = 480;
    static constexpr int SOFTKEY_LABEL_COUNT = 11;
    static constexpr int HEADER_LABEL_COUNT = 3;
    static constexpr int ROW_COUNT = 12;
    static constexpr float ROW_FRACTION = 0.75f;
    // Where pages that move the hint label put it back.
    static constexpr QRect HINT_GEOMETRY {85, 230, 625, 120};

    explicit CStandardView(QWidget *parent);

    // 0-2 beside SK3, SK4, SK5; 3-7 above encoders 0 to 4; 8-10 beside SK2, SK1, SK0.
    CLabel *softkeyLabels[SOFTKEY_LABEL_COUNT];
    // Page title, page number, menu name.
    CLabel *headerLabels[HEADER_LABEL_COUNT];
    CDoubleLabel *leftLabels[ROW_COUNT];
    CDoubleLabel *rightLabels[ROW_COUNT];
    CLabel *hintLabel;
};
