// Draws the two pictures of the device front for the skin window: "corvana_up.png" with
// every key up and "corvana_down.png" with every key pressed. Keys, encoders, the power
// button, the close button and the audio-pause LED's window are placed at the rectangles
// of the skin file, so the pictures always line up with the clickable areas and the LED.
//
//     skingen resources/skin/corvana.xml resources/skin

#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

// Rectangles from the skin file are used as picture pixels without scaling, so the file's
// coordinates have to be in this 1025 x 768 space. The wings, grille, footer and alarm bar are
// placed by fixed numbers in the same space: a new size moves the outline and the corner guards
// but leaves those parts where they are.
constexpr int PICTURE_WIDTH = 1025;
constexpr int PICTURE_HEIGHT = 768;

const QColor BACKDROP(0x12, 0x14, 0x17);
const QColor HOUSING_TOP(0x4b, 0x53, 0x5c);
const QColor HOUSING_BOTTOM(0x2c, 0x31, 0x37);
const QColor RECESS(0x25, 0x29, 0x2e);
const QColor BUMPER(0xd8, 0x6a, 0x1e);
const QColor LEGEND(0xee, 0xf1, 0xf4);
const QColor KEY_GREY(0x69, 0x72, 0x7c);
const QColor KEY_DARK(0x4c, 0x54, 0x5d);
const QColor KEY_EMERGENCY(0xc4, 0x3d, 0x2c);
const QColor KEY_OXYGEN(0x2f, 0x7f, 0x9e);
const QColor ACCENT(0xff, 0xb0, 0x3b);
const QColor POWER_GREEN(0x4c, 0xc2, 0x4f);

// Filled once by readLayout and then passed as const to the drawing functions, so both pictures
// are built from the same numbers.
struct Layout
{
    // The bezel and the lettering follow this rectangle. The black display surface takes just its
    // top left corner from here and is always 800 x 480.
    QRect screen;
    // Keyed by the area's name attribute, which has to match the names in drawKeys letter for
    // letter.
    QHash<QString, QRect> areas;
    // Where the skin draws the audio-pause LED; empty when the file has none.
    QRectF led;
};

// Fails when the file can't be opened or isn't well-formed XML. Missing elements or attributes are
// no error: a missing number reads as 0, and unknown elements are skipped.
bool readLayout(const QString &fileName, Layout &layout)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(fileName));
        return false;
    }
    QDomDocument doc;
    QString error;
    int line = 0;
    // The parser fills in message and line on failure, so the error can be printed as file:line:
    // message.
    if (!doc.setContent(&file, &error, &line)) {
        std::fprintf(stderr, "%s:%d: %s\n", qPrintable(fileName), line, qPrintable(error));
        return false;
    }
    // Walks the direct children of the root element; an images, led or area element nested deeper
    // is not found.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("images")) {
            layout.screen = QRect(e.attribute("viewX").toInt(), e.attribute("viewY").toInt(),
                                  e.attribute("viewW").toInt(), e.attribute("viewH").toInt());
        } else if (e.tagName() == QLatin1String("led")) {
            // Read as doubles, so the LED may sit on fractions of a pixel. A width or height of 0
            // leaves the rectangle empty, and drawHousing then omits the window.
            layout.led = QRectF(e.attribute("x").toDouble(), e.attribute("y").toDouble(),
                                e.attribute("w").toDouble(), e.attribute("h").toDouble());
        } else if (e.tagName() == QLatin1String("area")) {
            for (QDomElement r = e.firstChildElement("rect"); !r.isNull();
                 r = r.nextSiblingElement("rect")) {
                // The entry is created inside the rect loop, so an area without a rect gets none.
                // With several rects each one replaces the one before, and the last counts.
                layout.areas[e.attribute("name")]
                    = QRect(r.attribute("x").toInt(), r.attribute("y").toInt(),
                            r.attribute("w").toInt(), r.attribute("h").toInt());
            }
        }
    }
    return true;
}

// Sizes are in pixels, not points, so the lettering doesn't depend on the screen resolution Qt
// assumes. Where the named family isn't installed Qt substitutes another, and text widths change
// with it.
QFont font(qreal pixelSize, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Gives just the shape: the pen and brush set on the painter at the time of drawPath decide
// outline and filling, so callers set both first.
QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Like the other drawing helpers here, this leaves its pen and brush set on the painter. Code that
// follows has to set its own and can't count on the earlier ones.
void drawScrew(QPainter &p, QPointF c)
{
    QRadialGradient g(c - QPointF(1.5, 1.5), 6);
    g.setColorAt(0, QColor(0x9a, 0xa1, 0xa8));
    g.setColorAt(1, QColor(0x4a, 0x50, 0x56));
    p.setPen(QPen(QColor(0x1c, 0x1f, 0x22), 1));
    p.setBrush(g);
    p.drawEllipse(c, 5, 5);
    p.setPen(QPen(QColor(0x26, 0x2a, 0x2e), 1.6));
    p.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
}

// A rubber corner guard: an L that follows the rounded corner of the housing.
void drawCornerGuard(QPainter &p, QPointF corner, int dx, int dy)
{
    // The guard is built for the top left corner, with that corner at the origin and the arms
    // running right and down. dx and dy are 1 or -1 and mirror it into the other corners.
    constexpr qreal length = 84;
    constexpr qreal width = 15;
    QPainterPath outer;
    // Radius 26 and the half-pixel offset are those of the housing outline in drawHousing; change
    // them together, or the guard no longer follows the corner.
    outer.addRoundedRect(QRectF(0.5, 0.5, length, length), 26, 26);
    QPainterPath inner;
    // The cut-out starts at 15 and runs to 139, well past the outer square's end at 84.5, so what
    // remains is two arms 14.5 thick, along the top and the left.
    inner.addRoundedRect(QRectF(width, width, length + 40, length + 40), 12, 12);
    QPainterPath guard = outer.subtracted(inner);
    // Round off the two ends of the L.
    QPainterPath ends;
    ends.addRect(QRectF(length - 26, width, 30, length));
    ends.addRect(QRectF(width, length - 26, length, 30));
    guard = guard.subtracted(ends);
    QPainterPath caps;
    caps.addEllipse(QPointF(length - 26, width / 2 + 0.25), width / 2 - 0.25, width / 2 - 0.25);
    guard = guard.united(caps);
    caps = QPainterPath();
    caps.addEllipse(QPointF(width / 2 + 0.25, length - 26), width / 2 - 0.25, width / 2 - 0.25);
    guard = guard.united(caps);

    QTransform t;
    // Qt applies the later call to the points first: mirror, then move. For the top right corner,
    // x = 15 becomes -15 and then 1010. With the two calls swapped it would become -1040, outside
    // the picture.
    t.translate(corner.x(), corner.y());
    t.scale(dx, dy);
    const QPainterPath placed = t.map(guard);

    // The path is already in picture coordinates, so the gradient is too. It runs diagonally from
    // the corner into the picture, which puts the lighter end at the corner in all four guards.
    QLinearGradient g(corner, corner + QPointF(dx * length, dy * length));
    g.setColorAt(0, BUMPER.lighter(110));
    g.setColorAt(1, BUMPER.darker(130));
    p.setPen(QPen(BUMPER.darker(190), 1));
    p.setBrush(g);
    p.drawPath(placed);
    // Placed by its centre and not mirrored with the guard, so the highlight stays at the upper
    // left of the screw in each corner.
    drawScrew(p, corner + QPointF(dx * 13, dy * 13));
}

// Paints from back to front, each part over the earlier ones, so the order of the blocks decides
// what stays visible.
void drawHousing(QPainter &p, const Layout &layout)
{
    // A new QImage holds undefined pixels. This fill covers the whole picture, including the small
    // areas outside the rounded housing corners that nothing else is sure to paint.
    p.fillRect(QRect(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT), BACKDROP);

    // The half-pixel offset puts the centre of a one-pixel pen on pixel centres, so the
    // antialiased outline stays sharp and isn't spread over two pixel rows.
    const QRectF body(0.5, 0.5, PICTURE_WIDTH - 1, PICTURE_HEIGHT - 1);
    QLinearGradient g(0, 0, 0, PICTURE_HEIGHT);
    g.setColorAt(0, HOUSING_TOP);
    g.setColorAt(0.55, HOUSING_TOP.darker(118));
    g.setColorAt(1, HOUSING_BOTTOM);
    p.setPen(QPen(QColor(0x0e, 0x10, 0x12), 1));
    p.setBrush(g);
    p.drawPath(rounded(body, 26));
    // Highlight along the upper edge of the moulding.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by 3 with the radius reduced by 3, from 26 to 23, so this line runs parallel to the
    // outline around the corners.
    p.drawPath(rounded(body.adjusted(3, 3, -3, -3), 23));

    // Recessed key wings beside the screen.
    QLinearGradient wing(0, 140, 0, 590);
    // One gradient, from y = 140 to 590, serves both wings, so they have the same shade at the
    // same height although they differ in length.
    wing.setColorAt(0, RECESS.lighter(108));
    wing.setColorAt(1, RECESS);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(wing);
    // The wings don't follow the skin file. When keys move there, these two rectangles have to be
    // adjusted by hand.
    p.drawPath(rounded(QRectF(4.5, 144.5, 67, 328), 9));
    p.drawPath(rounded(QRectF(931.5, 150.5, 89, 426), 9));

    // Screen bezel: a black glass frame slightly larger than the display.
    const QRectF bezel = QRectF(layout.screen).adjusted(-9, -9, 8, 10);
    p.setPen(QPen(QColor(0x08, 0x09, 0x0a), 2));
    p.setBrush(QColor(0x0d, 0x0f, 0x11));
    p.drawPath(rounded(bezel, 10));
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(bezel.adjusted(2, 2, -2, -2), 8));
    p.fillRect(QRect(layout.screen.topLeft(), QSize(800, 480)), Qt::black);

    // Brand lettering above the screen.
    const qreal brandY = 40;
    p.setFont(font(26, QFont::Black));
    QFontMetricsF bold(p.font());
    const QString name = QStringLiteral("CORVANA");
    QFont light = font(22, QFont::Light);
    QFontMetricsF lightMetrics(light);
    const QString model = QStringLiteral("TRANSPORT");
    // Name, a gap of 14 and model are centred over the screen as one line. With widths of 150 and
    // 126 the total is 290, so the text starts 145 left of the centre. The advance below has to
    // use the same gap.
    const qreal total = bold.horizontalAdvance(name) + 14 + lightMetrics.horizontalAdvance(model);
    qreal x = layout.screen.center().x() - total / 2;
    p.setPen(LEGEND);
    // The point passed to drawText is the baseline at the left end, so brandY is the foot of the
    // capitals and not their top.
    p.drawText(QPointF(x, brandY), name);
    x += bold.horizontalAdvance(name) + 14;
    p.setFont(light);
    p.setPen(BUMPER.lighter(115));
    p.drawText(QPointF(x, brandY), model);

    // Alarm light bar (unlit) at the top right.
    const QRectF alarmBar(905, 20, 96, 18);
    QLinearGradient lamp(alarmBar.topLeft(), alarmBar.bottomLeft());
    lamp.setColorAt(0, QColor(0x7a, 0x2a, 0x22));
    lamp.setColorAt(1, QColor(0x3e, 0x14, 0x10));
    p.setPen(QPen(QColor(0x14, 0x08, 0x06), 1));
    p.setBrush(lamp);
    p.drawPath(rounded(alarmBar, 9));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(QPointF(alarmBar.left() + 9, alarmBar.top() + 4),
               QPointF(alarmBar.right() - 9, alarmBar.top() + 4));

    // Speaker grille below the left keys.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x12, 0x14));
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Odd rows are shifted by half the hole spacing. Their fourth hole would be at 20 + 36
            // + 6 = 62 and is dropped by the test below, so rows alternate between four and three
            // holes.
            const qreal cx = 20 + col * 12 + (row % 2) * 6;
            const qreal cy = 492 + row * 11;
            if (cx < 62)
                p.drawEllipse(QPointF(cx, cy), 2.6, 2.6);
        }
    }

    // Footer strip for the operator switch and the service key.
    const QRectF footer(98.5, 706.5, 408, 50);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(QColor(0x1f, 0x23, 0x27));
    p.drawPath(rounded(footer, 9));

    // LED window of the audio-pause key.
    if (!layout.led.isEmpty()) {
        // The window is 3 pixels larger than the LED on each side, which leaves a dark rim around
        // the LED drawn there.
        p.setPen(QPen(QColor(0x0a, 0x0b, 0x0c), 1));
        p.setBrush(QColor(0x18, 0x1a, 0x1d));
        p.drawEllipse(layout.led.adjusted(-3, -3, 3, 3));
    }

    // The guards come last, so they cover the housing outline in the corners. The signs point from
    // each corner into the picture.
    drawCornerGuard(p, QPointF(0, 0), 1, 1);
    drawCornerGuard(p, QPointF(PICTURE_WIDTH, 0), -1, 1);
    drawCornerGuard(p, QPointF(0, PICTURE_HEIGHT), 1, -1);
    drawCornerGuard(p, QPointF(PICTURE_WIDTH, PICTURE_HEIGHT), -1, -1);
}

// A moulded key face; pressed keys sit lower, lose their shadow and turn darker.
void drawKeyFace(QPainter &p, const QRectF &face, const QColor &base, bool pressed, qreal radius)
{
    // The shadow goes first because the face has to cover all but its lowest 2.5 pixels.
    if (!pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawPath(rounded(face.translated(0, 2.5), radius));
    }
    // The face moves, but symbols are drawn by the caller: drawKeys has to shift them by the same
    // 1.5, or they slide on the key.
    const QRectF r = pressed ? face.translated(0, 1.5) : face;
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // The shading is turned round: a raised key is lightest at the top, a pressed one darkest
    // there, which makes it look sunk.
    if (pressed) {
        g.setColorAt(0, base.darker(150));
        g.setColorAt(1, base.darker(115));
    } else {
        g.setColorAt(0, base.lighter(128));
        g.setColorAt(0.5, base);
        g.setColorAt(1, base.darker(118));
    }
    p.setPen(QPen(base.darker(200), 1));
    p.setBrush(g);
    p.drawPath(rounded(r, radius));
    p.setPen(QPen(pressed ? QColor(0, 0, 0, 70) : QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5));
}

// A standing person for the emergency keys; the height grows with the patient group.
void drawPerson(QPainter &p, QPointF foot, qreal height)
{
    // Everything is derived from the height, measured up from the foot point; y grows downwards.
    // For 40 the head radius is 5, the limbs are 4 thick, the shoulders are 27.6 and the hips 16.8
    // above the foot.
    const qreal head = height * 0.125;
    // The lower limit takes effect below a height of 20 and keeps the limbs from getting too thin
    // to see.
    const qreal limb = qMax(2.0, height * 0.1);
    const qreal shoulderY = foot.y() - height + 2 * head + height * 0.06;
    const qreal hipY = foot.y() - height * 0.42;
    const qreal half = height * 0.12;
    p.setPen(Qt::NoPen);
    p.setBrush(LEGEND);
    p.drawEllipse(QPointF(foot.x(), foot.y() - height + head), head, head);
    // The body reaches half a limb below the hips, so it overlaps the tops of the legs and no gap
    // shows.
    p.drawPath(rounded(QRectF(foot.x() - half, shoulderY, 2 * half, hipY - shoulderY + limb / 2),
                       half * 0.6));
    QPen pen(LEGEND, limb, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal armEnd = shoulderY + (hipY - shoulderY) * 0.95;
    p.drawLine(QPointF(foot.x() - half - limb * 0.1, shoulderY + limb * 0.6),
               QPointF(foot.x() - half - height * 0.12, armEnd));
    p.drawLine(QPointF(foot.x() + half + limb * 0.1, shoulderY + limb * 0.6),
               QPointF(foot.x() + half + height * 0.12, armEnd));
    // The round cap adds half the pen width beyond the end of the line, so the legs stop that much
    // early and the feet end exactly at foot.y().
    p.drawLine(QPointF(foot.x() - half * 0.5, hipY),
               QPointF(foot.x() - half * 0.62, foot.y() - limb / 2));
    p.drawLine(QPointF(foot.x() + half * 0.5, hipY),
               QPointF(foot.x() + half * 0.62, foot.y() - limb / 2));
}

void drawMuteBell(QPainter &p, QPointF c)
{
    QPainterPath bell;
    // Each curve starts where the one before ended, and the last returns to this point, so the
    // outline closes. The right and left halves mirror each other around c.
    bell.moveTo(c + QPointF(-10, 7));
    bell.lineTo(c + QPointF(10, 7));
    bell.cubicTo(c + QPointF(7, 4), c + QPointF(7, 1), c + QPointF(7, -3));
    bell.cubicTo(c + QPointF(7, -9), c + QPointF(3, -12), c + QPointF(0, -12));
    bell.cubicTo(c + QPointF(-3, -12), c + QPointF(-7, -9), c + QPointF(-7, -3));
    bell.cubicTo(c + QPointF(-7, 1), c + QPointF(-7, 4), c + QPointF(-10, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(LEGEND);
    p.drawPath(bell);
    p.drawEllipse(c + QPointF(0, 10), 3, 3);
    // The slash is drawn twice: a wide stroke in a darker key colour, then a narrow light one.
    // This leaves a gap of 1.3 on each side that separates slash from bell. The colour suits a
    // KEY_DARK face and has to change with it.
    p.setPen(QPen(KEY_DARK.darker(130), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-12, -12), c + QPointF(12, 12));
    p.setPen(QPen(LEGEND, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-12, -12), c + QPointF(12, 12));
}

void drawMenuSymbol(QPainter &p, QPointF c)
{
    p.setPen(QPen(LEGEND, 3.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = -1; i <= 1; ++i)
        p.drawLine(c + QPointF(-11, i * 8), c + QPointF(11, i * 8));
}

void drawCenteredText(QPainter &p, const QRectF &r, const QString &text, const QFont &f)
{
    p.setFont(f);
    p.setPen(LEGEND);
    p.drawText(r, Qt::AlignCenter, text);
}

void drawPowerSymbol(QPainter &p, QPointF c, qreal r, const QColor &colour)
{
    p.setPen(QPen(colour, 3.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. From 60
    // degrees the arc runs 300 clockwise and ends at 120, leaving a 60-degree opening at the top
    // for the stroke.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60 * 16, -300 * 16);
    p.drawLine(c + QPointF(0, -r - 3), c + QPointF(0, -2));
}

// A curved arrow around the top of an encoder, pointing away from the top centre.
void drawTurnArrow(QPainter &p, QPointF c, qreal radius, bool clockwise, const QColor &colour)
{
    // The two directions mirror each other around 90 degrees, the top: clockwise runs from 78 to
    // 32, anticlockwise from 102 to 148.
    const qreal startDeg = clockwise ? 78 : 102;
    const qreal spanDeg = clockwise ? -46 : 46;
    const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, qRound(startDeg * 16), qRound(spanDeg * 16));

    const qreal endRad = qDegreesToRadians(startDeg + spanDeg);
    // The sine is subtracted because angles count anticlockwise while y grows downwards. This is
    // the point where the arc ends.
    const QPointF tip(c.x() + radius * qCos(endRad), c.y() - radius * qSin(endRad));
    // Tangent in the direction of travel.
    const qreal sign = clockwise ? -1 : 1;
    // At 32 degrees clockwise this gives about (0.53, 0.85), right and down; at 148 anticlockwise
    // (-0.53, 0.85), left and down.
    const QPointF tangent(-qSin(endRad) * sign, -qCos(endRad) * sign);
    const QPointF normal(-tangent.y(), tangent.x());
    QPolygonF head;
    // The head reaches 5 beyond the end of the arc and starts 2 before it, so it covers the round
    // cap of the line.
    head << tip + tangent * 5 << tip - tangent * 2 + normal * 4.5
         << tip - tangent * 2 - normal * 4.5;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// A rotary encoder seen from the front: knurled ring, cap and marker, with the turning
// arrows above it. Turned, the arrows light up; the main encoder's press dimple sinks.
void drawEncoder(QPainter &p, QPointF c, qreal radius, bool pressed, bool withPress)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(c + QPointF(1.5, 3), radius + 1, radius + 1);

    // Skirt with knurling.
    QRadialGradient skirt(c, radius + 1);
    // The colour is constant up to three quarters of the gradient radius, 23.25 for a knob of 30.
    // The cap has radius 23 there, so the darkening lies in the visible ring.
    skirt.setColorAt(0.75, QColor(0x2a, 0x2e, 0x33));
    skirt.setColorAt(1, QColor(0x15, 0x17, 0x19));
    p.setBrush(skirt);
    p.setPen(QPen(QColor(0x0a, 0x0b, 0x0c), 1));
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(0x4a, 0x51, 0x58), 1.2));
    for (int i = 0; i < 48; ++i) {
        // 48 notches, 7.5 degrees apart. They stay between the cap, which ends 7 inside the rim,
        // and the rim itself.
        const qreal a = i * 2 * M_PI / 48;
        const QPointF dir(qCos(a), qSin(a));
        p.drawLine(c + dir * (radius - 5), c + dir * (radius - 1.5));
    }

    // Cap.
    const qreal cap = radius - 7;
    // The cap looks the same in both pictures: the minus and plus halves of one knob are
    // drawn pressed one at a time.
    const QPointF capCentre = c;
    QRadialGradient g(capCentre - QPointF(cap * 0.35, cap * 0.45), cap * 1.5);
    g.setColorAt(0, QColor(0x80, 0x89, 0x92));
    g.setColorAt(1, QColor(0x2e, 0x33, 0x38));
    p.setPen(QPen(QColor(0x12, 0x14, 0x16), 1));
    p.setBrush(g);
    p.drawEllipse(capCentre, cap, cap);

    // Marker line on the cap.
    p.setPen(QPen(LEGEND, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(capCentre + QPointF(0, -cap + 3), capCentre + QPointF(0, -cap + 9));

    if (withPress) {
        // Press dimple in the middle of the main encoder.
        const qreal dimple = 8.5;
        QRadialGradient d(capCentre + QPointF(1, 1.5), dimple);
        d.setColorAt(0, pressed ? QColor(0x1c, 0x1f, 0x22) : QColor(0x3d, 0x43, 0x49));
        d.setColorAt(1, pressed ? QColor(0x30, 0x35, 0x3a) : QColor(0x24, 0x28, 0x2c));
        p.setPen(QPen(pressed ? ACCENT : QColor(0x16, 0x18, 0x1a), 1.2));
        p.setBrush(d);
        p.drawEllipse(capCentre, dimple, dimple);
    }

    const QColor arrow = pressed ? ACCENT : QColor(0xb8, 0xbf, 0xc6);
    // Both arrows lie 5 outside the knob and light up together, since one picture shows both
    // directions as turned.
    drawTurnArrow(p, c, radius + 5, false, arrow);
    drawTurnArrow(p, c, radius + 5, true, arrow);
}

void drawKeys(QPainter &p, const Layout &layout, bool pressed)
{
    // A name missing from the skin file gives an empty rectangle at the origin and no message, so
    // a key renamed there has to be renamed here as well.
    auto area = [&](const char *name) { return QRectF(layout.areas.value(QLatin1String(name))); };

    // Soft keys right of the screen: their labels are on the screen, the key shows an arrow.
    for (const char *name : {"SK0", "SK1", "SK2"}) {
        // The margin keeps the key inside its area in both states: the face ends 3.5 above the
        // lower edge, the shadow reaches 2.5 further down and the pressed face 1.5.
        const QRectF face = area(name).adjusted(3, 3, -3, -3.5);
        drawKeyFace(p, face, KEY_GREY, pressed, 7);
        const QPointF c = face.center() + QPointF(0, pressed ? 1.5 : 0);
        QPolygonF tri;
        // The tip is on the left, towards the screen.
        tri << c + QPointF(-6, 0) << c + QPointF(5, -7) << c + QPointF(5, 7);
        p.setPen(Qt::NoPen);
        p.setBrush(LEGEND);
        p.drawPolygon(tri);
    }

    // Emergency keys left of the screen: infant, child, adult.
    const struct
    {
        const char *name;
        qreal height;
    } emergency[] = {{"SK3", 22}, {"SK4", 31}, {"SK5", 40}};
    for (const auto &key : emergency) {
        const QRectF face = area(key.name).adjusted(3, 3, -3, -3.5);
        drawKeyFace(p, face, KEY_EMERGENCY, pressed, 8);
        const QPointF foot(face.center().x(), face.bottom() - 7 + (pressed ? 1.5 : 0));
        drawPerson(p, foot, key.height);
    }

    // Hard keys on the right wing.
    auto hardFace = [&](const char *name) { return area(name).adjusted(3, 2, -3, -10); };
    // Has to equal the distance drawKeyFace lowers a pressed face; the soft and emergency keys
    // above repeat the same number.
    const qreal shift = pressed ? 1.5 : 0;

    QRectF face = hardFace("HK0");
    drawKeyFace(p, face, KEY_DARK, pressed, 9);
    drawMuteBell(p, face.center() + QPointF(0, shift));

    face = hardFace("HK1");
    drawKeyFace(p, face, KEY_DARK, pressed, 9);
    drawMenuSymbol(p, face.center() + QPointF(0, shift));

    face = hardFace("HK2");
    drawKeyFace(p, face, KEY_OXYGEN, pressed, 9);
    // Two lines of text come from two rectangles: this one is centred 8.5 above the middle of the
    // face, the next 9 below. The shift is added to top and bottom alike, so it moves them without
    // resizing.
    drawCenteredText(p, face.adjusted(0, 3 + shift, 0, -20 + shift), QStringLiteral("100%"),
                     font(14, QFont::Bold));
    drawCenteredText(p, face.adjusted(0, 20 + shift, 0, -2 + shift), QStringLiteral("O\u2082"),
                     font(17, QFont::Bold));

    face = hardFace("HK4");
    drawKeyFace(p, face, KEY_OXYGEN, pressed, 9);
    drawCenteredText(p, face.translated(0, shift), QStringLiteral("O\u2082"),
                     font(20, QFont::Bold));

    // Rotary encoders: each pair of minus/plus areas shares one knob.
    for (const char *prefix : {"En0", "En1", "En2", "En3"}) {
        // The pointer from qPrintable is valid just until the end of this statement. That suffices
        // because area() looks the name up at once and returns a rectangle by value; don't keep
        // the pointer in a variable.
        const QRectF both = area(qPrintable(QString::fromLatin1(prefix) + '-'))
                                .united(area(qPrintable(QString::fromLatin1(prefix) + '+')));
        drawEncoder(p, both.center(), 30, pressed, false);
    }
    // The turning areas give the horizontal centre; the height comes from the press area, so the
    // dimple is level with the spot to click.
    const QRectF main = area("En4-").united(area("En4+"));
    // The press area lies in the middle of the main encoder.
    drawEncoder(p, QPointF(main.center().x(), area("En4Press").center().y()), 32, pressed, true);

    // Power button: a round key in a ring with the power symbol.
    const QRectF pwr = area("PWR");
    // The area gives just the centre; the radii are fixed, so resizing the area in the skin file
    // doesn't resize the button. The service and close buttons work the same way.
    const QPointF pc = pwr.center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(pc + QPointF(1.5, 3), 36, 36);
    p.setPen(QPen(QColor(0x0c, 0x0d, 0x0e), 1));
    p.setBrush(QColor(0x1d, 0x20, 0x23));
    p.drawEllipse(pc, 36, 36);
    QRadialGradient pg(pc - QPointF(10, 12), 45);
    if (pressed) {
        pg.setColorAt(0, QColor(0x3e, 0x45, 0x4c));
        pg.setColorAt(1, QColor(0x1c, 0x1f, 0x22));
    } else {
        pg.setColorAt(0, QColor(0x76, 0x7f, 0x88));
        pg.setColorAt(1, QColor(0x2d, 0x32, 0x37));
    }
    p.setBrush(pg);
    // Ring and shadow stay in place when pressed; the inner key and its symbol move down together.
    p.drawEllipse(pc + QPointF(0, shift), 30, 30);
    drawPowerSymbol(p, pc + QPointF(0, shift + 1), 13,
                    pressed ? POWER_GREEN.lighter(130) : POWER_GREEN);

    // Service key: a small recessed button.
    const QRectF sm = area("SM");
    p.setPen(QPen(QColor(0x0a, 0x0b, 0x0c), 1));
    p.setBrush(QColor(0x14, 0x16, 0x18));
    p.drawEllipse(sm.center(), 9.5, 9.5);
    QRadialGradient sg(sm.center() - QPointF(2, 2), 9);
    sg.setColorAt(0, pressed ? QColor(0x38, 0x3e, 0x44) : QColor(0x6c, 0x74, 0x7c));
    sg.setColorAt(1, pressed ? QColor(0x1e, 0x21, 0x24) : QColor(0x33, 0x38, 0x3d));
    p.setBrush(sg);
    // This small button sinks by 1 instead of 1.5, as does the close button.
    p.drawEllipse(sm.center() + QPointF(0, pressed ? 1 : 0), 6.5, 6.5);

    // Close button in the upper left corner.
    const QRectF close = area("CLOSE");
    const QPointF cc = close.center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(cc + QPointF(0, 2), 13, 13);
    QRadialGradient cg(cc - QPointF(4, 5), 18);
    const QColor red(0xb0, 0x32, 0x28);
    cg.setColorAt(0, pressed ? red.darker(140) : red.lighter(135));
    cg.setColorAt(1, pressed ? red.darker(220) : red.darker(140));
    p.setPen(QPen(red.darker(260), 1));
    p.setBrush(cg);
    // The disc and its cross share this centre, so they sink together, while the shadow stays.
    const QPointF closeCentre = cc + QPointF(0, pressed ? 1 : 0);
    p.drawEllipse(closeCentre, 13, 13);
    p.setPen(QPen(LEGEND, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(closeCentre + QPointF(-5, -5), closeCentre + QPointF(5, 5));
    p.drawLine(closeCentre + QPointF(-5, 5), closeCentre + QPointF(5, -5));
}

// Each call starts from a new image and paints the same housing, so the two pictures differ just
// where drawKeys depends on pressed. The housing has to come first because it fills the whole
// picture.
QImage drawFront(const Layout &layout, bool pressed)
{
    QImage image(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_RGB32);
    QPainter p(&image);
    // Needed by the half-pixel coordinates and fractional pen widths used throughout the drawing
    // functions.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawHousing(p, layout);
    drawKeys(p, layout, pressed);
    return image;
}

} // namespace

// Returns 2 for a wrong call, 1 when the skin file can't be read or a picture can't be written,
// and 0 when both pictures are saved.
int main(int argc, char **argv)
{
    // The platform plugin is chosen when QGuiApplication is constructed, so this has to come
    // before it. It lets the tool run on a build machine without a display; a value already set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before any text is drawn, as Qt's font handling depends on it.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first entry, so 3 means two real arguments.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: skingen <skin file> <output folder>\n");
        return 2;
    }
    Layout layout;
    if (!readLayout(args.at(1), layout))
        return 1;
    const QString folder = args.at(2);
    // The picture with the keys up is written first. If the second can't be saved, the first stays
    // in the folder.
    for (bool pressed : {false, true}) {
        const QString name = folder
            + (pressed ? QStringLiteral("/corvana_down.png") : QStringLiteral("/corvana_up.png"));
        // The folder has to exist already: save doesn't create it and returns false.
        if (!drawFront(layout, pressed).save(name, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
