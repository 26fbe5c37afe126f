/*
 * Draws the pressure gauge into an off-screen picture that paintEvent() copies to the widget.
 * renderDial() lays down background and dial, and drawNeedles() then repaints the circle inside it
 * with sector, needles and unit. updateNeedle() decides at each tick whether that is worth doing,
 * by comparing with the values drawn last. Two flags link the steps: dialStale postpones the dial
 * of a hidden gauge, and dialFresh forces the needles onto a new dial.
 */
#include "manometer.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/datenreduzieren.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "platform/compat.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

using Set = EinstellParameterSet;

// An id of FontCollection, not a size: id 12 is 24 pixels high.
constexpr int UNIT_FONT = 12;
constexpr int DAY_BACKGROUND = 0; // white
constexpr int NIGHT_BACKGROUND = 1; // black
constexpr int PRESSURE_COLOR = 5; // dark green
constexpr int PMAX_COLOR = 2; // red
constexpr int NIGHT_TEXT_COLOR = 16; // light grey
constexpr int PEAK_NEEDLE_WIDTH = 7;
constexpr int PMAX_NEEDLE_WIDTH = 3;
// Qt counts angles in sixteenths of a degree, counter-clockwise from 3 o'clock.
constexpr int TWELVE_O_CLOCK = 90 * 16;

const QString DAY_DIAL = QStringLiteral(":/Resources/manometer1.png");
const QString NIGHT_DIAL = QStringLiteral(":/Resources/manometer2.png");

// A missing pool or parameter reads as 0, which means day colours for NIGHT_MODE and a
// switched-off gauge for Manometer_ON_OFF.
int parameterValue(int id)
{
    if (!VASSERT(global::datenpool))
        return 0;
    const IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    if (!VASSERT(parameter))
        return 0;
    return parameter->value();
}

bool isNight()
{
    return parameterValue(Set::NIGHT_MODE) != 0;
}

// The end of a needle at that pressure, clockwise from 12 o'clock.
QPoint needleEnd(const QPoint &centre, float pressure)
{
    // Measured from the vertical, so sine gives x and cosine gives y, subtracted because y grows
    // downwards. 30 mbar is 90 degrees and ends 135 pixels to the right of the centre; -20 mbar is
    // 60 degrees to the left of 12 o'clock.
    const double angle = double(pressure * Manometer::DEGREES_PER_MBAR) * M_PI / 180.0;
    return QPoint(centre.x() + roundToInt(float(std::sin(angle) * Manometer::NEEDLE_LENGTH)),
                  centre.y() - roundToInt(float(std::cos(angle) * Manometer::NEEDLE_LENGTH)));
}

QPen needlePen(int colorId, int width)
{
    return QPen(GraphicsUtilities::getColorByID(colorId), width, Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin);
}

} // namespace

Manometer::Manometer(QWidget *parent)
    : QWidget(parent)
{
    // The whole area comes from the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    // Only checked here: the gauge is mostly hidden, so its pictures are read when first
    // drawn.
    if (!isReadablePicture(DAY_DIAL)) {
        VLOG(LOG_LEVEL_FATAL, "loading scalePixMap failed...");
        fatalError();
    }
    if (!isReadablePicture(NIGHT_DIAL)) {
        VLOG(LOG_LEVEL_FATAL, "loading scalePixMapNight failed...");
        fatalError();
    }
}

const QPixmap &Manometer::dialPicture(bool night)
{
    QPixmap &dial = night ? scalePixMapNight : scalePixMap;
    // A null pixmap marks a dial not read yet. If loading fails it stays null, so the next
    // rendering tries again and shows the plain background meanwhile.
    if (dial.isNull())
        dial.load(night ? NIGHT_DIAL : DAY_DIAL);
    return dial;
}

QRect Manometer::dialSquare() const
{
    const int u = width() / 2;
    const int v = height() / 2;
    // A QRect made of two points includes both corners, so the square has 276 pixels a side. At a
    // width of 300 it runs from 12 to 287.
    return QRect(QPoint(u - 138, v - 138), QPoint(u + 137, v + 137));
}

void Manometer::drawDial()
{
    // A hidden gauge draws its dial when it is shown or painted.
    if (!isVisible()) {
        dialStale = true;
        return;
    }
    renderDial();
}

void Manometer::renderDial()
{
    dialStale = false;
    if (picture.size() != size())
        picture = QPixmap(size());
    // A widget without width or height gives a null pixmap that cannot be painted on; the next
    // resize asks for a dial again.
    if (picture.isNull())
        return;
    const bool night = isNight();
    // Must cover every pixel: a new QPixmap has undefined content, and Qt does not clear the
    // background of this opaque widget.
    picture.fill(GraphicsUtilities::getColorByID(night ? NIGHT_BACKGROUND : DAY_BACKGROUND));
    const QPixmap &dial = dialPicture(night);
    if (!dial.isNull()) {
        QPainter painter(&picture);
        painter.drawPixmap((width() - dial.width()) / 2, (height() - dial.height()) / 2, dial);
    }
    dialFresh = true;
    update();
}

void Manometer::updateNeedle()
{
    if (!isVisible())
        return;
    if (!VASSERT(global::datenpool))
        return;
    DatenReduzieren *reduction = global::datenpool->getDatenReduzieren();
    if (!VASSERT(reduction))
        return;

    // The peak needle starts anew with every inspiration.
    bool redraw = false;
    if (reduction->getPressurePhase()) {
        // Taking the flag back makes one inspiration reset the peak once; left set, the peak
        // needle would follow the pressure at every tick.
        reduction->clearPressurePhase();
        redraw = true;
    }

    if (parameterValue(Set::Manometer_ON_OFF) == 0) {
        // Only switches the gauge off. The next ticks then end at the visibility check above.
        hide();
        return;
    }

    const float pressure = std::clamp(reduction->getPressure(), MIN_PRESSURE, MAX_PRESSURE);
    // With a last peak of 25 mbar, a pressure of 12 leaves the needle at 25, but at the start of
    // an inspiration it drops to 12.
    const float peak = redraw ? pressure : std::max(pressure, lastPeak);
    const int pmax = parameterValue(Set::PMAX);

    // A fresh dial has no needles yet: draw them even at a steady pressure.
    if (std::fabs(pressure - lastPressure) > REDRAW_THRESHOLD
        || std::fabs(peak - lastPeak) > REDRAW_THRESHOLD || redraw || pmax != lastPmax || dialFresh)
        drawNeedles(pressure, peak, pmax);
}

void Manometer::drawNeedles(float pressure, float peak, int pmax)
{
    if (picture.isNull())
        return;
    const bool night = isNight();
    const QColor background
        = GraphicsUtilities::getColorByID(night ? NIGHT_BACKGROUND : DAY_BACKGROUND);
    const int u = width() / 2;
    const int v = height() / 2;
    const QPoint centre(u, v);
    {
        QPainter painter(&picture);
        // Everything is drawn inside the circle that each update clears, so no needle tip
        // from an earlier update is left on the rim.
        painter.setClipRegion(QRegion(dialSquare(), QRegion::Ellipse));
        // The clip limits this to the circle, so the parts of the dial picture outside it survive
        // each update.
        painter.fillRect(dialSquare(), background);
        painter.setPen(Qt::NoPen);

        painter.setBrush(GraphicsUtilities::getColorByID(PRESSURE_COLOR));
        // A negative span runs clockwise: 30 mbar gives 30 * 3 * -16 = -1440, a quarter turn to 3
        // o'clock. Below zero the span turns positive and the sector opens to the left. The
        // rectangle lies one pixel inside the cleared square on each side.
        painter.drawPie(QRect(QPoint(u - 137, v - 137), QPoint(u + 136, v + 136)), TWELVE_O_CLOCK,
                        roundToInt(pressure * DEGREES_PER_MBAR * -16.0f));

        painter.setBrush(Qt::NoBrush);
        painter.setPen(needlePen(PRESSURE_COLOR, PEAK_NEEDLE_WIDTH));
        painter.drawLine(centre, needleEnd(centre, peak));
        // Drawn after the wider peak needle, so the limit stays visible when both point to the
        // same pressure.
        painter.setPen(needlePen(PMAX_COLOR, PMAX_NEEDLE_WIDTH));
        painter.drawLine(centre, needleEnd(centre, float(pmax)));

        if (VASSERT(global::fonts))
            painter.setFont(global::fonts->getFont(UNIT_FONT));
        painter.setPen(night ? GraphicsUtilities::getColorByID(NIGHT_TEXT_COLOR)
                             : GraphicsUtilities::getColorByID(1));
        painter.drawText(QPoint(u - 115, v + 6), QStringLiteral("mbar"));
    }
    // Only values really drawn are remembered, so small moves add up: a pressure creeping by 0.1
    // mbar per tick is redrawn once it is more than 0.3 away from the needle, however slow it is.
    lastPressure = pressure;
    lastPeak = peak;
    lastPmax = pmax;
    dialFresh = false;
    update(dialSquare());
}

void Manometer::paintEvent(QPaintEvent *event)
{
    // renderDial() clears the flag, so the further repaint it requests does not render the dial
    // again.
    if (dialStale)
        renderDial();
    QPainter painter(this);
    painter.drawPixmap(event->rect(), picture, event->rect());
}

void Manometer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // While there is no picture drawNeedles() returns at once, so nothing is drawn at the old size
    // before the new dial exists.
    picture = QPixmap();
    drawDial();
}

void Manometer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (dialStale)
        renderDial();
}
