#pragma once

#include <QColor>

class QString;
class QWidget;

// The screen's colours, addressed by id (0 to 17 and 26 to 30) from the definition and the code.
class GraphicsUtilities
{
public:
    // An id without a colour is logged and gives red (id 2).
    static QColor getColorByID(int id);
};

// Sets WindowText, Window and Highlight in every colour group; an invalid colour leaves its
// role unchanged.
void setWidgetColors(QWidget *widget, const QColor &text, const QColor &background,
                     const QColor &highlight = QColor());
// WindowText of the widget's palette, current colour group.
QColor getForegroundColor(const QWidget *widget);
// Window of the widget's palette, current colour group.
QColor getBackgroundColor(const QWidget *widget);
// Whether a picture can be read, judged by its header (nothing is decoded).
bool isReadablePicture(const QString &path);
