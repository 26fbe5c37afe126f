/*
 * Draws a sweeping chart: samples go into a ring buffer, each one owns a pixel column, and a gap
 * of background colour ahead of the newest separates it from the older trace. All drawing goes
 * into picture, and paintEvent copies the requested part of it to the screen. addSample touches
 * just the new column, the gap and the limit lines; a change that must uncover or recolour older
 * columns sets needsRedraw instead, and the next paint event rebuilds the picture from the stored
 * samples. Both routes share valueToY and the two scales, so a sample lands on the same pixels
 * either way.
 */
#include "curve.h"

#include "app/globals.h"
#include "app/logging.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "platform/compat.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>

namespace {

constexpr int AXIS_FONT = 9;
// Rows kept free above the plot and below it for the axis.
constexpr int TOP_MARGIN = 20;
constexpr int BOTTOM_MARGIN = 20;
// One past the last sample column, which is FIRST_COLUMN + SAMPLE_COUNT - 1.
constexpr int X_AXIS_END = Curve::FIRST_COLUMN + Curve::SAMPLE_COUNT;
constexpr int Y_AXIS_X = 43;

// Falls back to Qt's default font without a font collection, so the axes still get their numbers.
QFont axisFont()
{
    if (!VASSERT(global::fonts))
        return QFont();
    return global::fonts->getFont(AXIS_FONT);
}

} // namespace

Curve::Curve(QWidget *parent)
    : QWidget(parent)
    , backgroundColor(GraphicsUtilities::getColorByID(0))
    , curveColor(GraphicsUtilities::getColorByID(3))
    , line1Color(GraphicsUtilities::getColorByID(7))
    , line2Color(GraphicsUtilities::getColorByID(5))
{
    // The whole area comes from the picture.
    setAttribute(Qt::WA_NoSystemBackground);
    // Qt clears nothing before paintEvent, so paintEvent has to cover the whole rectangle it is
    // given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture = QImage(size(), QImage::Format_RGB32);
    if (!picture.isNull())
        picture.fill(backgroundColor);
}

// Maps vScale.bottom to row h - 20 and vScale.top to row 20, the two ends of the vertical axis.
// With a height of 240 and a scale of 0 to 100, 0 gives 220, 50 gives 239 - 100 - 19 = 120 and 100
// gives 20. Values are not clamped here: one outside the scale gives a row outside the plot, so
// callers clamp or test first.
int Curve::valueToY(int value) const
{
    const int h = picture.height();
    const float share = float(value - vScale.bottom) / float(vScale.top - vScale.bottom);
    return (h - 1) - roundToInt(share * float(h - TOP_MARGIN - BOTTOM_MARGIN)) - 19;
}

// hScale.left falls on FIRST_COLUMN and hScale.right on X_AXIS_END. The time scale only places
// ticks and numbers; samples are placed by their index.
int Curve::timeToX(int t) const
{
    const float share = float(t - hScale.left) / float(hScale.right - hScale.left);
    return roundToInt(share * float(SAMPLE_COUNT)) + FIRST_COLUMN;
}

void Curve::setLine1Visible(bool visible)
{
    if (visible == line1Visible)
        return;
    line1Visible = visible;
    // Showing a line can paint over the picture as it is. Hiding it must bring back the columns
    // beneath, which only a full redraw from the samples can do.
    if (visible)
        drawLinesAndGap();
    else
        needsRedraw = true;
    updateLineRow(line1Value);
}

void Curve::setLine2Visible(bool visible)
{
    if (visible == line2Visible)
        return;
    line2Visible = visible;
    if (visible)
        drawLinesAndGap();
    else
        needsRedraw = true;
    updateLineRow(line2Value);
}

void Curve::setLine1Value(int value)
{
    const bool changed = value != line1Value;
    // The value is kept even while the line is hidden, so the line appears at the current limit
    // when it is shown.
    line1Value = value;
    if (changed && line1Visible) {
        // The line leaves its old row, where the curve has to reappear, so the picture is rebuilt
        // and the whole widget repainted.
        needsRedraw = true;
        update();
    }
}

void Curve::setLine2Value(int value)
{
    const bool changed = value != line2Value;
    line2Value = value;
    if (changed && line2Visible) {
        needsRedraw = true;
        update();
    }
}

void Curve::addSample(const Sample &sample)
{
    const int oldPos = writePos;
    samples[writePos] = sample;
    if (isExplicitlyHidden()) {
        // Nobody sees the picture: it is drawn whole from the samples once shown again.
        writePos = (writePos + 1) % SAMPLE_COUNT;
        needsRedraw = true;
        return;
    }
    if (!picture.isNull()) {
        // Both branches give the same pixels; the direct one saves a painter for each sample. In
        // both, the gap comes first because it starts at the new column and would erase it, and
        // the limit lines come last because gap and column have wiped a piece of them.
        if (canWritePixels(sample)) {
            writeNewSample();
        } else {
            QPainter painter(&picture);
            drawGap(painter);
            drawColumn(painter, writePos);
            drawLimitLines(painter);
        }
    }
    // Advanced only after drawing, since the drawing code takes both the sample and the gap
    // position from writePos.
    writePos = (writePos + 1) % SAMPLE_COUNT;

    // Only the new column and the gap ahead of it changed.
    const int h = height();
    update(QRect(oldPos < 6 ? FIRST_COLUMN : oldPos + 40, 0, 10, h));
    if (writePos == 0)
        update(QRect(FIRST_COLUMN, 0, GAP_WIDTH, h));
}

bool Curve::canWritePixels(const Sample &sample) const
{
    // Pixels written directly equal the painter's only for opaque colours; the rare marker
    // hook is left to the painter.
    const auto opaque = [](const QColor &color) { return color.alpha() == 255; };
    return !sample.marker && opaque(backgroundColor) && opaque(curveColor)
        && (!sample.color.isValid() || opaque(sample.color))
        && (!line1Visible || opaque(line1Color)) && (!line2Visible || opaque(line2Color));
}

// Both ends are inclusive and are clipped to the picture, so callers may pass a gap or line that
// runs past the edge. The cast to QRgb holds because picture is always Format_RGB32, with 32 bits
// per pixel.
void Curve::fillPixels(int left, int right, int top, int bottom, QRgb colour)
{
    left = std::max(left, 0);
    right = std::min(right, picture.width() - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, picture.height() - 1);
    if (left > right)
        return;
    for (int y = top; y <= bottom; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        std::fill(row + left, row + right + 1, colour);
    }
}

void Curve::writeNewSample()
{
    // What drawGap, drawColumn and drawLimitLines paint for the sample at writePos, as pixels:
    // 1-pixel lines cover both their ends, a 2-pixel limit line the row above its y and the
    // row itself, from one column left of the axis start.
    const int h = picture.height();
    const int x = FIRST_COLUMN + writePos;
    const QRgb background = backgroundColor.rgb();
    fillPixels(x, x + GAP_WIDTH - 1, TOP_MARGIN, h - 21, background);

    const Sample &sample = samples[writePos];
    fillPixels(x, x, TOP_MARGIN, h - BOTTOM_MARGIN,
               sample.color.isValid() ? sample.color.rgb() : background);
    // A sample beyond the scale is drawn up to its edge, unlike a limit line, which is left out
    // when its value is off the scale. std::clamp needs bottom <= top, which setVScale ensures.
    const int value = std::clamp(sample.value, vScale.bottom, vScale.top);
    // The curve is filled from 0, or from the bottom of the scale when that lies above 0. With a
    // height of 240, a scale of 0 to 100 and a value of 50, rows 120 to 220 are filled.
    const int yBase = valueToY(vScale.bottom > 0 ? vScale.bottom : 0);
    const QRgb curve = curveColor.rgb();
    if (value != 0) {
        const int y = valueToY(value);
        fillPixels(x, x, std::min(y, yBase), std::max(y, yBase), curve);
    } else {
        // The background fill has just wiped the base line in this column, so a zero sample puts
        // it back, joined to the column on its left.
        fillPixels(x - 1, x, yBase, yBase, curve);
    }

    if (line1Visible && line1Value >= vScale.bottom && line1Value <= vScale.top) {
        const int y = valueToY(line1Value);
        fillPixels(FIRST_COLUMN - 1, X_AXIS_END, y - 1, y, line1Color.rgb());
    }
    if (line2Visible && line2Value >= vScale.bottom && line2Value <= vScale.top) {
        const int y = valueToY(line2Value);
        fillPixels(FIRST_COLUMN - 1, X_AXIS_END, y - 1, y, line2Color.rgb());
    }
}

bool Curve::isExplicitlyHidden() const
{
    // Hidden by its owner, not merely not shown yet.
    return testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden);
}

void Curve::clear()
{
    for (Sample &sample : samples)
        sample.value = 0;
    if (!picture.isNull()) {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), backgroundColor);
        drawXAxis(painter);
        drawYAxis(painter);
        drawLimitLines(painter);
    }
    // The next sample starts again at the left edge, as on an empty chart.
    writePos = 0;
    update();
}

void Curve::setLine1Color(const QColor &color)
{
    if (color == line1Color)
        return;
    line1Color = color;
    // The line stays on the same rows, so the new colour simply covers the old one and no full
    // redraw is needed.
    drawLinesAndGap();
    updateLineRow(line1Value);
}

void Curve::setBackgroundColor(const QColor &color)
{
    if (color == backgroundColor)
        return;
    backgroundColor = color;
    // Only marks the picture as stale; the new colour appears with the next paint event, whatever
    // requests it.
    needsRedraw = true;
}

void Curve::setCurveColor(const QColor &color)
{
    if (color == curveColor)
        return;
    curveColor = color;
    needsRedraw = true;
}

void Curve::setTitle(const QString &text)
{
    if (text == title)
        return;
    title = text;
    if (picture.isNull())
        return;
    QPainter painter(&picture);
    drawYAxis(painter);
}

void Curve::setHScale(int left, int right, int tickDistance, int numDistance)
{
    // VASSERT stands to the left of && so that each condition is checked even after an earlier one
    // has failed.
    bool valid = VASSERT(left < right);
    valid = VASSERT(tickDistance > 0) && valid;
    valid = VASSERT(numDistance > 0) && valid;
    // An empty range would divide by zero and a step of 0 would never end the axis loops.
    if (!valid)
        return;
    const HScale scale = {left, right, tickDistance, numDistance};
    if (scale.left == hScale.left && scale.right == hScale.right
        && scale.tickDistance == hScale.tickDistance && scale.numDistance == hScale.numDistance)
        return;
    hScale = scale;
    needsRedraw = true;
}

void Curve::setVScale(int bottom, int top, int tickDistance, int numDistance, int extraScale)
{
    // A top above 0, together with bottom < top, keeps the base line of the curve, 0 or a positive
    // bottom, inside the scale.
    bool valid = VASSERT(top > 0);
    valid = VASSERT(bottom < top) && valid;
    valid = VASSERT(tickDistance > 0) && valid;
    valid = VASSERT(numDistance > 0) && valid;
    valid = VASSERT(extraScale > 0) && valid;
    // An invalid scale is not taken over: the curve keeps drawing with the one it has.
    if (!valid)
        return;
    const VScale scale = {bottom, top, tickDistance, numDistance, extraScale};
    if (scale.bottom == vScale.bottom && scale.top == vScale.top
        && scale.tickDistance == vScale.tickDistance && scale.numDistance == vScale.numDistance
        && scale.extraScale == vScale.extraScale)
        return;
    vScale = scale;
    needsRedraw = true;
}

void Curve::appendValue(float v)
{
    Sample sample;
    // Samples are whole tenths: 1.2 is stored as 12. The vertical scale and the limit values are
    // compared with them directly, so they must use the same unit; extraScale only divides the
    // printed axis numbers.
    sample.value = roundToInt(v * 10);
    addSample(sample);
}

void Curve::paintEvent(QPaintEvent *event)
{
    // Must come before the copy, or the old picture would be shown once more.
    if (needsRedraw)
        redraw();
    QPainter painter(this);
    // Source and target rectangle are the same because resizeEvent keeps the picture at the
    // widget's size.
    painter.drawImage(event->rect(), picture, event->rect());
}

void Curve::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (picture.size() == size())
        return;
    // The old pixels are dropped, not scaled; the samples are kept and the redraw fits them to the
    // new height.
    picture = QImage(size(), QImage::Format_RGB32);
    if (!picture.isNull())
        picture.fill(backgroundColor);
    needsRedraw = true;
}

void Curve::redraw()
{
    // Cleared even when there is no picture to draw into; resizeEvent sets it again when it
    // creates one.
    needsRedraw = false;
    if (picture.isNull())
        return;
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), backgroundColor);
    drawXAxis(painter);
    drawYAxis(painter);
    // Each column repaints the full plot height, so the limit lines have to follow the columns.
    // The gap comes last and hides the oldest samples, which the next ones will overwrite.
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        drawColumn(painter, i);
    drawLimitLines(painter);
    drawGap(painter);
    painter.end();
    // The paint event that led here may cover only a few rows or columns, while the whole picture
    // has changed. This requests one more paint, which finds needsRedraw cleared and just copies.
    update();
}

void Curve::drawXAxis(QPainter &painter)
{
    const int h = picture.height();
    painter.setPen(QPen(curveColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(FIRST_COLUMN, h - 19, X_AXIS_END, h - 19);

    painter.setPen(QPen(curveColor, 1));
    if (vScale.bottom < 0) {
        const int y0 = valueToY(0);
        painter.drawLine(FIRST_COLUMN, y0, X_AXIS_END, y0);
    }
    // Ticks and numbers start at the multiple next to left in the direction of 0.
    for (int t = hScale.left - hScale.left % hScale.tickDistance; t <= hScale.right;
         t += hScale.tickDistance) {
        const int x = timeToX(t);
        painter.drawLine(x, h - BOTTOM_MARGIN, x, h - 15);
    }
    painter.setFont(axisFont());
    for (int t = hScale.left - hScale.left % hScale.numDistance; t <= hScale.right;
         t += hScale.numDistance) {
        painter.drawText(QRect(timeToX(t) - 20, h - 18, 20, 20), Qt::AlignRight | Qt::AlignTop,
                         QString::number(t));
    }
}

void Curve::drawYAxis(QPainter &painter)
{
    const int h = picture.height();
    painter.setPen(QPen(curveColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(Y_AXIS_X, h - BOTTOM_MARGIN, Y_AXIS_X, TOP_MARGIN);

    painter.setPen(QPen(curveColor, 1));
    // The remainder takes the sign of bottom: with a bottom of -15 and a distance of 10 it is -5,
    // so the first tick is at -10, and 0 gets a tick as well.
    for (int v = vScale.bottom - vScale.bottom % vScale.tickDistance; v <= vScale.top;
         v += vScale.tickDistance) {
        const int y = valueToY(v);
        painter.drawLine(39, y, 44, y);
    }
    painter.setFont(axisFont());
    for (int v = vScale.bottom - vScale.bottom % vScale.numDistance; v <= vScale.top;
         v += vScale.numDistance) {
        // The small addend makes a negative half such as -12.5 print as "-12".
        const QString text = vScale.extraScale == 1
            ? QString::asprintf("%d", v)
            : QString::asprintf("%.0f", double(v) / vScale.extraScale + 1e-10);
        const int y = valueToY(v);
        painter.drawText(QRect(QPoint(0, y - 10), QPoint(34, y + 9)),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    painter.drawText(QPoint(50, 15), title);
}

// Paints one sample from scratch: first the background or the sample's own colour over the plot
// height, then the marker, then the curve on top. writeNewSample has to give the same pixels for
// samples without a marker, so change both together.
void Curve::drawColumn(QPainter &painter, int index)
{
    const Sample &sample = samples[index];
    const int h = picture.height();
    const int x = FIRST_COLUMN + index;
    const int value = std::clamp(sample.value, vScale.bottom, vScale.top);

    painter.setPen(QPen(sample.color.isValid() ? sample.color : backgroundColor, 1));
    painter.drawLine(x, TOP_MARGIN, x, h - BOTTOM_MARGIN);

    if (sample.marker) {
        const int d = index < 4 ? FIRST_COLUMN : x;
        painter.setPen(QPen(Qt::black, 2));
        const QPoint hook[3] = {QPoint(d - 3, h - 21), QPoint(d, h - 21), QPoint(d, h - 24)};
        painter.drawPolyline(hook, 3);
    }

    // The curve is the filled area between the base line and the values.
    const int base = vScale.bottom > 0 ? vScale.bottom : 0;
    const int yBase = valueToY(base);
    painter.setPen(QPen(curveColor, 1));
    if (value != 0)
        painter.drawLine(x, valueToY(value), x, yBase);
    else
        painter.drawLine(x - 1, yBase, x, yBase);
}

void Curve::drawLimitLines(QPainter &painter)
{
    if (line1Visible && line1Value >= vScale.bottom && line1Value <= vScale.top) {
        const int y = valueToY(line1Value);
        painter.setPen(QPen(line1Color, 2));
        painter.drawLine(FIRST_COLUMN, y, X_AXIS_END, y);
    }
    // The second line is drawn later and covers the first where both fall on the same rows.
    if (line2Visible && line2Value >= vScale.bottom && line2Value <= vScale.top) {
        const int y = valueToY(line2Value);
        painter.setPen(QPen(line2Color, 2));
        painter.drawLine(FIRST_COLUMN, y, X_AXIS_END, y);
    }
}

void Curve::drawGap(QPainter &painter)
{
    const int x = FIRST_COLUMN + writePos;
    painter.fillRect(QRect(QPoint(x, TOP_MARGIN), QPoint(x + GAP_WIDTH - 1, picture.height() - 21)),
                     backgroundColor);
}

// Draws on top of the existing picture without touching the columns, so it suits a line that
// appears or changes colour, not one that moves or goes away. The gap follows the lines so that it
// stays free of them.
void Curve::drawLinesAndGap()
{
    if (picture.isNull())
        return;
    QPainter painter(&picture);
    drawLimitLines(painter);
    drawGap(painter);
}

void Curve::updateLineRow(int value)
{
    // The line is 2 pixels wide: repaint the rows around it.
    update(QRect(FIRST_COLUMN, valueToY(value) - 1, width() - FIRST_COLUMN, 3));
}
