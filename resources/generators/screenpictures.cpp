// Draws the pictures of the device screen: the soft-key symbols, the patient groups, the
// ventilation access (laryngoscope, mask), Bluetooth, no CO2, the inhalation picture, the
// permanent audio pause, the two pressure-gauge dials and the battery symbols. Each is drawn
// at the size the screen layout is made for, on a transparent background, in colours that
// stand out on the fill of the field that shows it. Also writes "pictures.qrc", which
// compiles them in under ":/Resources/".
//
//     screenpictures resources/font/kavixsans.ttf resources/pictures

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString FAMILY = QStringLiteral("Kavix Sans");

const QColor WHITE(255, 255, 255);
const QColor BLACK(0, 0, 0);
const QColor SYMBOL_LIGHT(235, 235, 235);
const QColor SYMBOL_DARK(45, 45, 45);
const QColor ALARM_RED(220, 0, 0);
const QColor BLUETOOTH_BLUE(0, 82, 204);
const QColor BLUETOOTH_OFF(120, 120, 120);
const QColor AMBER(255, 204, 0);
const QColor BATTERY_GREEN(0, 150, 0);
const QColor BATTERY_ORANGE(230, 120, 0);
const QColor CHARGE_YELLOW(255, 230, 0);

// The dial's scale: -20 to 80 mbar at 3 degrees per mbar, clockwise from 12 o'clock.
constexpr int DIAL_MIN_MBAR = -20;
constexpr int DIAL_MAX_MBAR = 80;
constexpr double DEGREES_PER_MBAR = 3.0;
// The gauge repaints a circle of 276 pixels around its centre on every update; the scale
// stays outside it.
constexpr double DIAL_FREE_RADIUS = 138.0;

struct Picture
{
    QString name;
    QSize size;
    std::function<void(QPainter &, const QSize &)> draw;
};

QFont font(int pixelSize, bool bold = true)
{
    QFont f(FAMILY);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A filled arrowhead with its tip at tip, pointing in direction (degrees as seen on the
// screen: 0 right, 90 up).
void arrowHead(QPainter &p, const QPointF &tip, qreal directionDegrees, qreal length,
               qreal halfWidth, const QColor &color)
{
    const qreal a = qDegreesToRadians(directionDegrees);
    const QPointF forward(qCos(a), -qSin(a));
    const QPointF side(-forward.y(), forward.x());
    const QPointF base = tip - forward * length;
    QPolygonF head;
    head << tip << base + side * halfWidth << base - side * halfWidth;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// Soft keys (white on the dark blue of the menu keys).

void drawArrowUp(QPainter &p, const QSize &s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(WHITE);
    p.drawRect(QRectF(s.width() / 2.0 - 2.5, 14, 5, s.height() - 14));
    arrowHead(p, QPointF(s.width() / 2.0, 0), 90, 17, s.width() / 2.0, WHITE);
}

void drawArrowDown(QPainter &p, const QSize &s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(WHITE);
    p.drawRect(QRectF(s.width() / 2.0 - 2.5, 0, 5, s.height() - 14));
    arrowHead(p, QPointF(s.width() / 2.0, s.height()), -90, 17, s.width() / 2.0, WHITE);
}

// The enter symbol: down, then to the left.
void drawEnter(QPainter &p, const QSize &s, qreal stroke, qreal headLength, qreal headHalfWidth)
{
    const qreal right = s.width() - stroke / 2.0 - 1;
    const qreal bottom = s.height() - headHalfWidth - 0.5;
    QPainterPath path;
    path.moveTo(right, 0);
    path.lineTo(right, bottom);
    path.lineTo(headLength - 1, bottom);
    p.setPen(QPen(WHITE, stroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    arrowHead(p, QPointF(0, bottom), 180, headLength, headHalfWidth, WHITE);
}

void drawArrowDownLeft(QPainter &p, const QSize &s)
{
    drawEnter(p, s, 5, 13, 8.5);
}

void drawArrowDownLeftSmall(QPainter &p, const QSize &s)
{
    drawEnter(p, s, 4, 13, 8);
}

// The encoder turns both ways: one arc with a head at each end.
void drawTurnArrows(QPainter &p, const QSize &s)
{
    const QRectF ellipse(11, 3, s.width() - 22, 2.0 * (s.height() - 6));
    const qreal startDegrees = 160;
    const qreal spanDegrees = -140;
    QPainterPath arc;
    arc.arcMoveTo(ellipse, startDegrees);
    arc.arcTo(ellipse, startDegrees, spanDegrees);
    p.setPen(QPen(WHITE, 3, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    const QPointF leftEnd = arc.pointAtPercent(0);
    const QPointF rightEnd = arc.pointAtPercent(1);
    // The heads continue the arc's direction at its ends.
    const qreal leftAngle = arc.angleAtPercent(0) + 180;
    const qreal rightAngle = arc.angleAtPercent(1);
    const auto along = [](qreal degrees) {
        return QPointF(qCos(qDegreesToRadians(degrees)), -qSin(qDegreesToRadians(degrees)));
    };
    arrowHead(p, leftEnd + along(leftAngle) * 8, leftAngle, 10, 6, WHITE);
    arrowHead(p, rightEnd + along(rightAngle) * 8, rightAngle, 10, 6, WHITE);
}

void drawCross(QPainter &p, const QSize &s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(WHITE);
    p.drawRect(QRectF(s.width() / 2.0 - 2, 1, 4, s.height() - 2));
    p.drawRect(QRectF(1, s.height() / 2.0 - 2, s.width() - 2, 4));
}

void drawSubtractor(QPainter &p, const QSize &s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(WHITE);
    p.drawRect(QRectF(1, s.height() / 2.0 - 2, s.width() - 2, 4));
}

// Access to the airway (light on the dark grey of the soft keys).

void drawLaryngoscope(QPainter &p, const QSize &)
{
    // Handle with its grip.
    p.setPen(Qt::NoPen);
    p.setBrush(SYMBOL_LIGHT);
    p.drawRoundedRect(QRectF(1, 5, 9, 18), 2, 2);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = 9; y <= 20; y += 3)
        p.drawLine(QPointF(2.5, y + 0.5), QPointF(8.5, y + 0.5));
    // Hinge and curved blade.
    p.setPen(Qt::NoPen);
    p.setBrush(SYMBOL_LIGHT);
    p.drawRect(QRectF(3, 1, 9, 5));
    QPainterPath blade;
    blade.moveTo(10, 3);
    blade.lineTo(26, 3);
    blade.quadTo(36, 3, 38, 14);
    p.setPen(roundPen(SYMBOL_LIGHT, 3.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(blade);
    // The light near the tip.
    p.setPen(Qt::NoPen);
    p.setBrush(AMBER);
    p.drawEllipse(QPointF(33.5, 7.5), 1.8, 1.8);
}

void drawMask(QPainter &p, const QSize &)
{
    // Cushion seen from the front, with the connector on top.
    QPainterPath cushion;
    cushion.moveTo(15, 6);
    cushion.lineTo(25, 6);
    cushion.quadTo(28, 6, 30, 9);
    cushion.lineTo(37, 16);
    cushion.quadTo(39, 20, 34, 20);
    cushion.lineTo(6, 20);
    cushion.quadTo(1, 20, 3, 16);
    cushion.lineTo(10, 9);
    cushion.quadTo(12, 6, 15, 6);
    p.setPen(roundPen(SYMBOL_LIGHT, 2));
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawPath(cushion);
    p.setPen(Qt::NoPen);
    p.setBrush(SYMBOL_LIGHT);
    p.drawRoundedRect(QRectF(16, 0, 8, 7), 1.5, 1.5);
    p.setPen(roundPen(SYMBOL_LIGHT, 1.2));
    p.drawLine(QPointF(20, 10), QPointF(20, 17));
}

// Measured-value fields (dark on their light grey).

void drawNoCo2(QPainter &p, const QSize &s)
{
    p.setFont(font(20));
    p.setPen(SYMBOL_DARK);
    p.drawText(QRectF(0, 0, s.width(), s.height()), Qt::AlignCenter, QStringLiteral(u"CO\u2082"));
    p.setPen(roundPen(ALARM_RED, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, s.width() - 5, s.height() - 5));
    p.drawLine(QPointF(12, s.height() - 6), QPointF(s.width() - 12, 6));
}

void drawBluetooth(QPainter &p, const QSize &s, bool connected)
{
    p.setPen(Qt::NoPen);
    p.setBrush(connected ? BLUETOOTH_BLUE : BLUETOOTH_OFF);
    p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 9, 9);
    const qreal cx = s.width() / 2.0;
    QPainterPath rune;
    rune.moveTo(cx - 5.5, 11.5);
    rune.lineTo(cx + 5.5, 22.5);
    rune.lineTo(cx, 28);
    rune.lineTo(cx, 6);
    rune.lineTo(cx + 5.5, 11.5);
    rune.lineTo(cx - 5.5, 22.5);
    p.setPen(roundPen(WHITE, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rune);
}

void drawBluetoothConnected(QPainter &p, const QSize &s)
{
    drawBluetooth(p, s, true);
}

void drawBluetoothDisconnected(QPainter &p, const QSize &s)
{
    drawBluetooth(p, s, false);
}

// Patient groups: a figure with the proportions of the group, dark on amber and orange,
// white on maroon.

struct Figure
{
    QPointF head;
    qreal headRadius;
    QRectF torso;
    qreal torsoRadius;
    QPointF shoulders[2];
    QPointF hands[2];
    QPointF hips[2];
    QPointF knees[2];
    QPointF feet[2];
    qreal armWidth;
    qreal legWidth;
};

void drawFigure(QPainter &p, const Figure &f, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(f.head, f.headRadius, f.headRadius);
    p.drawRoundedRect(f.torso, f.torsoRadius, f.torsoRadius);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 2; ++i) {
        p.setPen(roundPen(color, f.armWidth));
        p.drawLine(f.shoulders[i], f.hands[i]);
        p.setPen(roundPen(color, f.legWidth));
        QPainterPath leg;
        leg.moveTo(f.hips[i]);
        leg.lineTo(f.knees[i]);
        leg.lineTo(f.feet[i]);
        p.drawPath(leg);
    }
}

void drawInfant(QPainter &p, const QSize &)
{
    // Large head, round body, short bent limbs.
    const Figure f {{16, 10.5},
                    9,
                    QRectF(8, 19, 16, 19),
                    8,
                    {{10, 23}, {22, 23}},
                    {{3.5, 31}, {28.5, 31}},
                    {{12, 35}, {20, 35}},
                    {{8.5, 44}, {23.5, 44}},
                    {{12, 51}, {20, 51}},
                    5,
                    6};
    drawFigure(p, f, BLACK);
}

void drawChild(QPainter &p, const QSize &)
{
    const Figure f {{15, 8.5},
                    7,
                    QRectF(9, 17, 12, 22),
                    4,
                    {{10.5, 19.5}, {19.5, 19.5}},
                    {{3.5, 37}, {26.5, 37}},
                    {{12, 38}, {18, 38}},
                    {{11.5, 50}, {18.5, 50}},
                    {{11, 61}, {19, 61}},
                    4.5,
                    5};
    drawFigure(p, f, BLACK);
}

void drawAdult(QPainter &p, const QSize &)
{
    // Small head, broad shoulders.
    const Figure f {{17.5, 6},
                    5.5,
                    QRectF(8.5, 12.5, 18, 20),
                    4,
                    {{9.5, 14.5}, {25.5, 14.5}},
                    {{4, 33}, {31, 33}},
                    {{14, 32}, {21, 32}},
                    {{13.5, 43}, {21.5, 43}},
                    {{13, 52}, {22, 52}},
                    4,
                    5};
    drawFigure(p, f, WHITE);
}

// The trigger window: the end of the expiration, where a patient effort starts a breath.
void drawTriggerWindow(QPainter &p, const QSize &s)
{
    const qreal baseline = s.height() - 4.5;
    const QRectF window(33, 1, s.width() - 34, s.height() - 2);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DashLine));
    p.setBrush(QColor(255, 255, 255, 80));
    p.drawRect(window);
    p.setPen(QPen(QColor(255, 255, 255, 140), 1));
    p.drawLine(QPointF(0, baseline), QPointF(s.width(), baseline));
    QPainterPath curve;
    curve.moveTo(1, baseline);
    curve.lineTo(3, 5);
    curve.lineTo(14, 5);
    curve.lineTo(16, baseline - 5);
    curve.cubicTo(22, baseline - 1, 30, baseline, 40, baseline);
    curve.lineTo(41, baseline);
    curve.lineTo(43, 6);
    p.setPen(roundPen(WHITE, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    arrowHead(p, QPointF(43.5, 1), 85, 6, 3.5, WHITE);
}

// The permanent audio pause: the alarm bell crossed out, on an amber tile that shows on the
// white day and the black night background alike.
void drawMutePermanent(QPainter &p, const QSize &s)
{
    p.setPen(QPen(SYMBOL_DARK, 1));
    p.setBrush(AMBER);
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 5, 5);
    QPainterPath bell;
    bell.moveTo(8, 21);
    bell.cubicTo(10, 19, 9.5, 14, 10.5, 11);
    bell.cubicTo(11.5, 7.5, 13.5, 6, 15.5, 6);
    bell.cubicTo(17.5, 6, 19.5, 7.5, 20.5, 11);
    bell.cubicTo(21.5, 14, 21, 19, 23, 21);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(BLACK);
    p.drawPath(bell);
    p.drawRect(QRectF(6.5, 21, 18, 2));
    p.drawEllipse(QPointF(15.5, 25), 2, 2);
    p.setPen(QPen(ALARM_RED, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(s.width() - 5, s.height() - 5));
    p.drawLine(QPointF(s.width() - 5, 5), QPointF(5, s.height() - 5));
}

// Inhalation: a patient's profile with a mask and the nebuliser below it; the aerosol rises
// from the cup into the mask while the supply gas flows in from the right.
void drawInhalation(QPainter &p, const QSize &s, bool night)
{
    const QColor line = night ? QColor(210, 210, 210) : QColor(70, 70, 70);
    const QColor maskFill = night ? QColor(90, 150, 220, 110) : QColor(110, 170, 230, 110);
    const QColor maskLine = night ? QColor(140, 190, 255) : QColor(0, 60, 140);
    const QColor liquid = night ? QColor(80, 160, 255) : QColor(30, 110, 220);
    const QColor mist = night ? QColor(170, 215, 255) : QColor(60, 140, 230);

    p.translate(0, (s.height() - 317) / 2.0);

    // Profile facing right: forehead, nose, lips, chin, neck.
    QPainterPath face;
    face.moveTo(150, 20);
    face.cubicTo(215, 18, 250, 55, 252, 100);
    face.cubicTo(253, 112, 258, 120, 262, 128);
    face.lineTo(286, 160);
    face.cubicTo(290, 166, 284, 170, 276, 170);
    face.lineTo(268, 171);
    face.cubicTo(272, 180, 270, 186, 266, 190);
    face.cubicTo(272, 196, 270, 204, 264, 208);
    face.cubicTo(268, 222, 262, 236, 246, 240);
    face.cubicTo(232, 243, 222, 246, 216, 262);
    face.lineTo(212, 300);
    p.setPen(roundPen(line, 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(face);
    // Back of the head and ear.
    QPainterPath head;
    head.moveTo(150, 20);
    head.cubicTo(95, 22, 62, 70, 66, 130);
    head.cubicTo(70, 175, 96, 205, 120, 222);
    head.lineTo(118, 300);
    p.drawPath(head);
    p.drawEllipse(QRectF(150, 120, 26, 40));
    // Eye.
    p.setPen(roundPen(line, 5));
    p.drawLine(QPointF(228, 104), QPointF(240, 106));

    // Mask over nose and mouth.
    QPainterPath mask;
    mask.moveTo(246, 118);
    mask.cubicTo(268, 112, 300, 150, 308, 186);
    mask.cubicTo(314, 214, 298, 236, 268, 238);
    mask.cubicTo(248, 238, 236, 220, 238, 190);
    mask.cubicTo(240, 160, 232, 126, 246, 118);
    p.setPen(roundPen(maskLine, 5));
    p.setBrush(maskFill);
    p.drawPath(mask);
    // Strap.
    p.setPen(roundPen(maskLine, 4));
    p.drawLine(QPointF(246, 150), QPointF(120, 130));

    // T-piece below the mask and the nebuliser cup.
    p.setPen(roundPen(line, 5));
    p.setBrush(night ? QColor(60, 60, 60) : QColor(235, 235, 235));
    p.drawRoundedRect(QRectF(286, 230, 28, 44), 6, 6);
    p.drawRoundedRect(QRectF(314, 238, 150, 26), 8, 8);
    QPainterPath cup;
    cup.moveTo(270, 274);
    cup.lineTo(330, 274);
    cup.lineTo(322, 306);
    cup.quadTo(300, 314, 278, 306);
    cup.closeSubpath();
    p.drawPath(cup);
    p.setPen(Qt::NoPen);
    p.setBrush(liquid);
    QPainterPath level;
    level.moveTo(275, 290);
    level.lineTo(325, 290);
    level.lineTo(321, 304);
    level.quadTo(300, 311, 279, 304);
    level.closeSubpath();
    p.drawPath(level);

    // Supply gas from the right with its direction.
    p.setPen(roundPen(line, 6));
    p.setBrush(Qt::NoBrush);
    QPainterPath tube;
    tube.moveTo(464, 251);
    tube.cubicTo(490, 251, 500, 270, 526, 270);
    p.drawPath(tube);
    arrowHead(p, QPointF(478, 220), 180, 20, 10, line);
    p.setPen(roundPen(line, 5));
    p.drawLine(QPointF(478, 220), QPointF(515, 220));

    // Aerosol rising from the cup through the T-piece into the mask.
    p.setPen(Qt::NoPen);
    const QPointF droplets[]
        = {{300, 282}, {292, 266}, {306, 258}, {297, 246}, {304, 236}, {288, 226},
           {296, 214}, {282, 204}, {292, 196}, {274, 186}, {284, 176}, {266, 168},
           {276, 158}, {262, 150}, {258, 200}, {270, 212}, {256, 176}};
    int index = 0;
    for (const QPointF &d : droplets) {
        QColor c = mist;
        c.setAlpha(150 + (index * 37) % 100);
        p.setBrush(c);
        p.drawEllipse(d, 4.0 + (index % 3), 4.0 + (index % 3));
        ++index;
    }
}

void drawInhalationDay(QPainter &p, const QSize &s)
{
    drawInhalation(p, s, false);
}

void drawInhalationNight(QPainter &p, const QSize &s)
{
    drawInhalation(p, s, true);
}

// The pressure gauge's scale, centred in the picture as the gauge centres it.
void drawDial(QPainter &p, const QSize &s, bool night)
{
    const QColor scale = night ? QColor(200, 200, 200) : QColor(0, 0, 0);
    const QColor numbers = night ? QColor(220, 220, 220) : QColor(40, 40, 40);
    // The gauge's centre (W / 2, H / 2) falls on this point of the centred dial.
    const QPointF centre(s.width() / 2, s.height() / 2);

    const auto at = [&centre](double mbar, double radius) {
        const double a = qDegreesToRadians(mbar * DEGREES_PER_MBAR);
        return QPointF(centre.x() + qSin(a) * radius, centre.y() - qCos(a) * radius);
    };

    // The ring the scale stands on.
    const double ringRadius = DIAL_FREE_RADIUS + 4;
    const QRectF ring(centre.x() - ringRadius, centre.y() - ringRadius, 2 * ringRadius,
                      2 * ringRadius);
    const int startAngle = qRound((90 - DIAL_MIN_MBAR * DEGREES_PER_MBAR) * 16);
    const int spanAngle = qRound(-(DIAL_MAX_MBAR - DIAL_MIN_MBAR) * DEGREES_PER_MBAR * 16);
    p.setPen(QPen(scale, 2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(ring, startAngle, spanAngle);

    for (int mbar = DIAL_MIN_MBAR; mbar <= DIAL_MAX_MBAR; mbar += 2) {
        const bool major = mbar % 10 == 0;
        const bool middle = mbar % 10 == 4 || mbar % 10 == -6;
        const double outer = ringRadius + (major ? 14 : middle ? 9 : 6);
        p.setPen(QPen(scale, major ? 3 : 1.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(at(mbar, ringRadius), at(mbar, outer));
    }

    p.setPen(numbers);
    for (int mbar = DIAL_MIN_MBAR; mbar <= DIAL_MAX_MBAR; mbar += 10) {
        p.setFont(font(mbar == 0 ? 17 : 15));
        const QPointF c = at(mbar, ringRadius + 29);
        p.drawText(QRectF(c.x() - 20, c.y() - 10, 40, 20), Qt::AlignCenter, QString::number(mbar));
    }
}

void drawDialDay(QPainter &p, const QSize &s)
{
    drawDial(p, s, false);
}

void drawDialNight(QPainter &p, const QSize &s)
{
    drawDial(p, s, true);
}

// Battery symbols: the body with up to four charge bars; red when empty, a flash while
// charging, a red cross when the battery is defective or missing.
void drawBattery(QPainter &p, const QSize &, int bars, bool charging, bool defective)
{
    const QRectF body(5, 10, 68, 30);
    const QRectF cap(73, 18, 6, 14);
    const QColor outline = defective ? QColor(90, 90, 90) : bars == 0 ? ALARM_RED : BLACK;
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawRoundedRect(cap, 1.5, 1.5);
    p.setPen(QPen(outline, 3));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(body, 4, 4);

    const QColor barColor = bars <= 1 ? BATTERY_ORANGE : BATTERY_GREEN;
    p.setPen(Qt::NoPen);
    p.setBrush(barColor);
    for (int i = 0; i < bars; ++i)
        p.drawRect(QRectF(10 + i * 15.0, 15, 12, 20));

    if (charging) {
        QPolygonF flash;
        flash << QPointF(45, 3) << QPointF(30, 27) << QPointF(39, 27) << QPointF(33, 47)
              << QPointF(50, 21) << QPointF(41, 21) << QPointF(47, 3);
        p.setPen(QPen(BLACK, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(CHARGE_YELLOW);
        p.drawPolygon(flash);
    }
    if (defective) {
        p.setPen(QPen(ALARM_RED, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 8), QPointF(58, 42));
        p.drawLine(QPointF(58, 8), QPointF(20, 42));
    }
}

std::vector<Picture> pictures()
{
    using namespace std::placeholders;
    std::vector<Picture> list = {
        {"laryngoskop", {40, 23}, drawLaryngoscope},
        {"maske", {40, 21}, drawMask},
        {"no-co2", {70, 37}, drawNoCo2},
        {"btconn", {26, 34}, drawBluetoothConnected},
        {"btdisconn", {26, 34}, drawBluetoothDisconnected},
        {"kleinkind", {32, 54}, drawInfant},
        {"kind", {30, 64}, drawChild},
        {"erwachsener", {35, 54}, drawAdult},
        {"triggerwindow", {50, 29}, drawTriggerWindow},
        {"arrowUp", {16, 49}, drawArrowUp},
        {"arrowDown", {16, 49}, drawArrowDown},
        {"arrowDownLeft", {29, 59}, drawArrowDownLeft},
        {"arrowDownLeftSmall", {79, 25}, drawArrowDownLeftSmall},
        {"turnArrows", {79, 20}, drawTurnArrows},
        {"cross", {18, 18}, drawCross},
        {"subtractor", {18, 18}, drawSubtractor},
        {"inhalation", {530, 317}, drawInhalationDay},
        {"inhalation-night", {530, 329}, drawInhalationNight},
        {"alarm_mute_permanent", {31, 31}, drawMutePermanent},
        {"manometer1", {380, 376}, drawDialDay},
        {"manometer2", {380, 376}, drawDialNight},
    };
    const struct
    {
        const char *level;
        int bars;
    } levels[] = {{"00", 0}, {"20", 1}, {"40", 2}, {"60", 3}, {"80", 4}};
    for (const bool charging : {false, true}) {
        for (const auto &level : levels) {
            const QString name = QStringLiteral("batterie-") + QLatin1String(level.level)
                + (charging ? QStringLiteral("-l") : QString());
            list.push_back(
                {name, {85, 50}, std::bind(drawBattery, _1, _2, level.bars, charging, false)});
        }
    }
    list.push_back({"batterie-defekt", {85, 50}, std::bind(drawBattery, _1, _2, 0, false, true)});
    return list;
}

bool writeQrc(const QString &folder, const std::vector<Picture> &list)
{
    QSaveFile file(folder + QStringLiteral("/pictures.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QByteArray text = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n"
                      "    <!-- Written by resources/generators/screenpictures.cpp. -->\n"
                      "    <qresource prefix=\"/Resources\">\n";
    for (const Picture &picture : list)
        text += "        <file>" + picture.name.toUtf8() + ".png</file>\n";
    text += "    </qresource>\n</RCC>\n";
    file.write(text);
    return file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: screenpictures <screen font> <output folder>\n");
        return 2;
    }
    // The screen's own font, so that the pictures do not depend on the host's fonts.
    if (QFontDatabase::addApplicationFont(args.at(1)) < 0
        || !QFontDatabase::families().contains(FAMILY)) {
        std::fprintf(stderr, "cannot load the font %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString folder = args.at(2);
    const std::vector<Picture> list = pictures();
    for (const Picture &picture : list) {
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            picture.draw(painter, picture.size);
        }
        const QString name = folder + QLatin1Char('/') + picture.name + QStringLiteral(".png");
        if (!image.convertToFormat(QImage::Format_ARGB32).save(name, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    if (!writeQrc(folder, list)) {
        std::fprintf(stderr, "cannot write %s/pictures.qrc\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
