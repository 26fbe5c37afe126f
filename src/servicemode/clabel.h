#pragma once

#include <QLabel>

// A label of the service screen: filled background in one of six colour styles.
class CLabel : public QLabel
{
public:
    enum Style {
        STYLE_NONE = -1,
        STYLE_NORMAL = 0, // black on light grey
        STYLE_SELECTED = 1, // white on very dark blue: cursor row, active legend, scrolling
        STYLE_PASSED = 2, // white on green: passed or in progress
        STYLE_TITLE = 3, // white on dark red: page title
        STYLE_MENU = 4, // white on dark green: menu name
        STYLE_HINT = 5, // black on white: hint label
    };
    static constexpr int STYLE_COUNT = 6;

    explicit CLabel(QWidget *parent);

    // Sets text and background colour; a style that is already current or unknown changes
    // nothing.
    void setStyle(int style);
    int style() const { return currentStyle; }

private:
    int currentStyle = STYLE_NONE;
};
