/*
 * Translates colour ids into colours, sets and reads widget colours through the palette, and tests
 * whether a picture can be read. The functions share no changing state. Setter and getters use the
 * same palette roles, so a colour set here can be read back.
 */
#include "graphicsutilities.h"

#include "app/logging.h"

#include <QImageReader>
#include <QPalette>
#include <QWidget>

namespace {

const QColor SCREEN_DARK_GREY(80, 80, 80);
const QColor LIGHT_RED(255, 64, 64);
const QColor ORANGE(255, 102, 0);
const QColor MAROON(128, 0, 0);
const QColor AMBER(255, 204, 0);
const QColor NIGHT_BLUE(0, 0, 51);

} // namespace

QColor GraphicsUtilities::getColorByID(int id)
{
    switch (id) {
    case 0:
        return QColor(Qt::white);
    case 1:
        return QColor(Qt::black);
    case 2:
        return QColor(Qt::red);
    case 3:
        return QColor(Qt::darkRed);
    case 4:
        return QColor(Qt::green);
    case 5:
        return QColor(Qt::darkGreen);
    case 6:
        return QColor(Qt::blue);
    case 7:
        return QColor(Qt::darkBlue);
    case 8:
        return QColor(Qt::cyan);
    case 9:
        return QColor(Qt::darkCyan);
    case 10:
        return QColor(Qt::magenta);
    case 11:
        return QColor(Qt::darkMagenta);
    case 12:
        return QColor(Qt::yellow);
    case 13:
        return QColor(Qt::darkYellow);
    case 14:
        return QColor(Qt::gray);
    // This grey is darker than Qt::darkGray under id 17, which is 128, 128, 128.
    case 15:
        return SCREEN_DARK_GREY;
    case 16:
        return QColor(Qt::lightGray);
    case 17:
        return QColor(Qt::darkGray);
    case 26:
        return LIGHT_RED;
    case 27:
        return ORANGE;
    case 28:
        return MAROON;
    case 29:
        return AMBER;
    case 30:
        return NIGHT_BLUE;
    default:
        VLOG_ERROR("using LIGHTRED as standard color");
        return QColor(Qt::red);
    }
}

void setWidgetColors(QWidget *widget, const QColor &text, const QColor &background,
                     const QColor &highlight)
{
    if (!VASSERT(widget))
        return;
    // Works on a copy of the current palette, so the roles not named here keep their colours. In a
    // child widget Qt fills the Window colour only when autoFillBackground is on.
    QPalette palette = widget->palette();
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    if (background.isValid())
        palette.setColor(QPalette::Window, background);
    if (highlight.isValid())
        palette.setColor(QPalette::Highlight, highlight);
    widget->setPalette(palette);
}

QColor getForegroundColor(const QWidget *widget)
{
    // The invalid colour returned for a null widget is the value that setWidgetColors() takes as
    // "leave unchanged".
    if (!VASSERT(widget))
        return QColor();
    return widget->palette().color(QPalette::WindowText);
}

QColor getBackgroundColor(const QWidget *widget)
{
    if (!VASSERT(widget))
        return QColor();
    return widget->palette().color(QPalette::Window);
}

bool isReadablePicture(const QString &path)
{
    QImageReader reader(path);
    // A recognised format is not enough, as the header must also yield a size. A picture with a
    // good header and damaged pixel data still passes, and fails only when it is loaded.
    return reader.canRead() && reader.size().isValid();
}
