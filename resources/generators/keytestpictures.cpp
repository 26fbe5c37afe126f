// Draws the two pictures of the key test page from its definition "buttontest.xml": every
// key of the device, in red ("button_red.png") and in green ("button_green.png"), each
// drawn inside its button's rectangle. The page paints a pressed key's rectangle from the
// green picture over the red one, so the pictures differ only where exactly one rectangle
// lies: pixels that two rectangles share, and all pixels outside the rectangles, are the
// same in both. Also writes "keytest.qrc", which compiles the definition and the pictures in
// under ":/Resources/".
//
//     keytestpictures resources/font/kavixsans.ttf resources/keytest

#include <QDomDocument>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QSaveFile>
#include <QtMath>

#include <cstdio>
#include <vector>

namespace {

// Turns a list of buttons read from XML into two pictures that show the same keys in different
// colours. The entry point loads the font, parses the buttons into a vector and then runs the
// whole drawing once per colour, so both passes share the same geometry. Within a pass the knob
// bodies go down first without a clip, then each button is drawn under a clip that holds only the
// pixels no other rectangle covers. Many shapes are deliberately drawn larger than their key and
// rely on that clip to cut them. A switch on the key code picks the drawing, with encoder halves
// and then plain text as fallbacks.
const QString FAMILY = QStringLiteral("Kavix Sans");

// The page covers the screen below its top row of 55 pixels.
constexpr int PAGE_WIDTH = 800;
// Together with PAGE_TOP this makes a screen 480 pixels high: 55 + 425.
constexpr int PAGE_HEIGHT = 425;
// The definition counts y from the top of the screen, so readButtons subtracts this from both y
// values.
constexpr int PAGE_TOP = 55;

const QColor BACKGROUND(0x3a, 0x40, 0x47);
const QColor KNOB_BODY(0x26, 0x2a, 0x2f);
const QColor KNOB_RIM(0x14, 0x16, 0x19);
const QColor LEGEND(255, 255, 255);
const QColor RED(0xc8, 0x20, 0x20);
const QColor GREEN(0x22, 0xa0, 0x40);

// Key faces keep this far inside their rectangles, clear of the corners where the hard keys'
// rectangles overlap.
constexpr qreal FACE_INSET = 10.0;
constexpr qreal FACE_RADIUS = 10.0;

// One key of the page. A button without a rect element keeps the null rectangle, whose region is
// empty, so the clip lets nothing of it through.
struct Button
{
    QString name;
    // The Qt::Key value without modifiers; drawButton and findKey compare against it.
    int key = 0;
    // Page coordinates, as the page converts them.
    QRect rect;
};

// The size is in pixels, not points, so the text does not change with the resolution of the
// platform it is drawn on.
QFont font(int pixelSize)
{
    QFont f(FAMILY);
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// Appends the buttons in document order. It fails on an unreadable file, on malformed XML, on a
// key attribute that is not exactly one key combination, and when there is no button at all. After
// a failure the vector may already hold the buttons read before the bad one.
bool readButtons(const QString &path, std::vector<Button> *buttons)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument document;
    if (!document.setContent(&file))
        return false;
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("button")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("button"))) {
        Button button;
        button.name = e.attribute(QStringLiteral("name"));
        const QKeySequence sequence(e.attribute(QStringLiteral("key")));
        if (sequence.count() != 1)
            return false;
        button.key = sequence[0].key();
        // Each further rect element replaces the one before, so the last one counts. A missing or
        // non-numeric coordinate reads as 0.
        for (QDomElement r = e.firstChildElement(QStringLiteral("rect")); !r.isNull();
             r = r.nextSiblingElement(QStringLiteral("rect"))) {
            const int x1 = r.attribute(QStringLiteral("x1")).toInt();
            const int y1 = r.attribute(QStringLiteral("y1")).toInt();
            const int x2 = r.attribute(QStringLiteral("x2")).toInt();
            const int y2 = r.attribute(QStringLiteral("y2")).toInt();
            // x2 and y2 lie just outside the button, while QRect takes its bottom right corner as
            // inside, hence the - 1. For example x 0 to 100 and y 55 to 115 become the corners (0,
            // 0) and (99, 59), which is 100 x 60 pixels.
            button.rect = QRect(QPoint(x1, y1 - PAGE_TOP), QPoint(x2 - 1, y2 - PAGE_TOP - 1));
        }
        buttons->push_back(button);
    }
    return !buttons->empty();
}

// The first button with the key wins. The result points into the vector, so it holds only while
// the vector is unchanged; it is null if no button has the key.
const Button *findKey(const std::vector<Button> &buttons, int key)
{
    for (const Button &button : buttons) {
        if (button.key == key)
            return &button;
    }
    return nullptr;
}

// The part of a button's rectangle that no other rectangle covers.
QRegion ownRegion(const std::vector<Button> &buttons, const Button &button)
{
    QRegion region(button.rect);
    // The button is told from the others by its address, so it must be an element of this vector.
    // A copy would have its own rectangle subtracted too and end up with an empty region.
    for (const Button &other : buttons) {
        if (&other != &button)
            region -= QRegion(other.rect);
    }
    return region;
}

// Gives the edges as the outer borders of the pixels. For pixels 0 to 99 right() is 100 and the
// centre 50, where QRect itself would say 99 and 49; knobOf and the centred symbols depend on
// this.
QRectF pixelArea(const QRect &rect)
{
    return QRectF(rect.left(), rect.top(), rect.width(), rect.height());
}

// The common base of the framed keys. It leaves its own pen and brush set on the painter, so
// callers choose theirs again before drawing the symbol.
void drawFace(QPainter &p, const QRect &rect, const QColor &colour)
{
    const QRectF face = pixelArea(rect).adjusted(FACE_INSET, FACE_INSET, -FACE_INSET, -FACE_INSET);
    p.setPen(QPen(colour.darker(150), 2));
    p.setBrush(colour);
    p.drawRoundedRect(face, FACE_RADIUS, FACE_RADIUS);
    // A light edge on top, as on the device's keys.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.setBrush(Qt::NoBrush);
    // Moving in by 3 and shortening the radius by 3 keeps the corners of both outlines around the
    // same centre points.
    p.drawRoundedRect(face.adjusted(3, 3, -3, -3), FACE_RADIUS - 3, FACE_RADIUS - 3);
}

// Directions count anticlockwise from the right, so 90 is up; the sine is negated because y grows
// downwards. With the tip at (50, 50), direction 0, length 22 and half width 13, the base is at
// (28, 50) and its corners at (28, 63) and (28, 37).
void triangle(QPainter &p, const QPointF &tip, qreal directionDegrees, qreal length,
              qreal halfWidth, const QColor &colour = LEGEND)
{
    const qreal a = qDegreesToRadians(directionDegrees);
    const QPointF forward(qCos(a), -qSin(a));
    const QPointF side(-forward.y(), forward.x());
    const QPointF base = tip - forward * length;
    QPolygonF shape;
    shape << tip << base + side * halfWidth << base - side * halfWidth;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(shape);
}

// Soft keys beside the screen point at it.
void drawSoftKey(QPainter &p, const QRect &rect, const QColor &colour, bool pointsLeft)
{
    drawFace(p, rect, colour);
    const QPointF c = pixelArea(rect).center();
    // The tip lies half the length of 22 away from the centre, so the arrow reaches equally far to
    // both sides.
    triangle(p, c + QPointF(pointsLeft ? -11 : 11, 0), pointsLeft ? 180 : 0, 22, 13);
}

// Emergency keys: a figure of the patient group, larger for the older group.
void drawEmergencyKey(QPainter &p, const QRect &rect, const QColor &colour, qreal scale)
{
    drawFace(p, rect, colour);
    const QPointF c = pixelArea(rect).center();
    // All parts are shares of this height. At scale 1.0, measured from the key's centre, the head
    // spans -25 to -15, the torso -13 to 6, and the legs run from 5 to 25.
    const qreal h = 50.0 * scale;
    const QPointF head(c.x(), c.y() - h / 2 + h * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(LEGEND);
    p.drawEllipse(head, h * 0.1, h * 0.1);
    p.drawRoundedRect(QRectF(c.x() - h * 0.14, head.y() + h * 0.14, h * 0.28, h * 0.38), 3, 3);
    p.setPen(QPen(LEGEND, h * 0.09, Qt::SolidLine, Qt::RoundCap));
    const qreal shoulder = head.y() + h * 0.2;
    p.drawLine(QPointF(c.x() - h * 0.18, shoulder), QPointF(c.x() - h * 0.24, shoulder + h * 0.3));
    p.drawLine(QPointF(c.x() + h * 0.18, shoulder), QPointF(c.x() + h * 0.24, shoulder + h * 0.3));
    // Slightly above the lower edge of the torso (0.5 against 0.52 of the height), so that the
    // legs join it without a gap.
    const qreal hip = head.y() + h * 0.5;
    p.setPen(QPen(LEGEND, h * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - h * 0.07, hip), QPointF(c.x() - h * 0.08, c.y() + h / 2));
    p.drawLine(QPointF(c.x() + h * 0.07, hip), QPointF(c.x() + h * 0.08, c.y() + h / 2));
}

// The audio pause: the alarm bell crossed out.
void drawMuteKey(QPainter &p, const QRect &rect, const QColor &colour)
{
    drawFace(p, rect, colour);
    const QPointF c = pixelArea(rect).center();
    QPainterPath bell;
    bell.moveTo(c.x() - 14, c.y() + 10);
    bell.cubicTo(c.x() - 10, c.y() + 6, c.x() - 11, c.y() - 4, c.x() - 9, c.y() - 9);
    bell.cubicTo(c.x() - 7, c.y() - 15, c.x() - 3, c.y() - 17, c.x(), c.y() - 17);
    bell.cubicTo(c.x() + 3, c.y() - 17, c.x() + 7, c.y() - 15, c.x() + 9, c.y() - 9);
    bell.cubicTo(c.x() + 11, c.y() - 4, c.x() + 10, c.y() + 6, c.x() + 14, c.y() + 10);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(LEGEND);
    p.drawPath(bell);
    p.drawEllipse(QPointF(c.x(), c.y() + 15), 4, 4);
    // The wide stroke in the key's colour has to come before the white one. It leaves a gap of 2
    // pixels on each side of the 3-pixel stroke; without it the white line would vanish in the
    // white bell.
    p.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 18, c.y() - 18), QPointF(c.x() + 18, c.y() + 18));
    p.setPen(QPen(LEGEND, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 18, c.y() - 18), QPointF(c.x() + 18, c.y() + 18));
}

// The menu key: three lines.
void drawMenuKey(QPainter &p, const QRect &rect, const QColor &colour)
{
    drawFace(p, rect, colour);
    const QPointF c = pixelArea(rect).center();
    p.setPen(QPen(LEGEND, 5, Qt::SolidLine, Qt::RoundCap));
    for (int row = -1; row <= 1; ++row)
        p.drawLine(QPointF(c.x() - 18, c.y() + row * 12), QPointF(c.x() + 18, c.y() + row * 12));
}

// The text is centred in the whole rectangle, not in the inset face. It is not wrapped: only a
// newline in the text starts a new line.
void drawTextKey(QPainter &p, const QRect &rect, const QColor &colour, const QString &text,
                 int pixelSize)
{
    drawFace(p, rect, colour);
    p.setPen(LEGEND);
    p.setFont(font(pixelSize));
    p.drawText(pixelArea(rect), Qt::AlignCenter, text);
}

// Not stored anywhere but computed again by knobOf for the body and for each half, which keeps the
// three aligned.
struct Knob
{
    QPointF centre;
    qreal radius;
};

// An encoder turned by two halves: the knob sits where the minus half meets the plus half,
// or around the press area of the main encoder.
Knob knobOf(const std::vector<Button> &buttons, const Button &minus, const Button &plus)
{
    const QRectF a = pixelArea(minus.rect);
    const QRectF b = pixelArea(plus.rect);
    Knob knob;
    // Only the Up/Down pair is centred on the press area. If there is no button for Key_N, it is
    // treated like the other encoders.
    if (const Button *press = findKey(buttons, Qt::Key_N);
        press && minus.key == Qt::Key_Up && plus.key == Qt::Key_Down) {
        knob.centre = QPointF(pixelArea(press->rect).center().x(), a.center().y());
    } else {
        // The middle between the facing edges, so a gap or an overlap is split evenly: edges at 70
        // and 60 give 65.
        knob.centre = QPointF((a.right() + b.left()) / 2.0, a.center().y());
    }
    // The 1 makes room for the outer half of the 2-pixel rim. Halves 80 pixels high give a radius
    // of 39, and the rim then ends at 40.
    knob.radius = std::min(a.height(), b.height()) / 2.0 - 1.0;
    return knob;
}

// The parts of the knob that are no key's, the same in both pictures.
void drawKnobBody(QPainter &p, const Knob &knob)
{
    p.setPen(QPen(KNOB_RIM, 2));
    p.setBrush(KNOB_BODY);
    p.drawEllipse(knob.centre, knob.radius, knob.radius);
}

// Paints the full disc and relies on the caller's clip to keep only this key's half.
void drawKnobHalf(QPainter &p, const Knob &knob, const QColor &colour, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Being 3 smaller than the body, the disc leaves the rim and a thin ring of the body visible
    // around it.
    p.drawEllipse(knob.centre, knob.radius - 3, knob.radius - 3);
    // The seam between the halves; each half draws its side of it.
    p.setPen(QPen(KNOB_RIM, 3));
    p.drawLine(QPointF(knob.centre.x(), knob.centre.y() - knob.radius),
               QPointF(knob.centre.x(), knob.centre.y() + knob.radius));
    const qreal side = plus ? 1.0 : -1.0;
    const QPointF mark(knob.centre.x() + side * knob.radius * 0.5, knob.centre.y());
    p.setPen(QPen(LEGEND, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(mark - QPointF(7, 0), mark + QPointF(7, 0));
    // The horizontal bar serves both signs; the upright one turns the minus into a plus.
    if (plus)
        p.drawLine(mark - QPointF(0, 7), mark + QPointF(0, 7));
}

// The main encoder's halves leave only a narrow crescent beside its press area.
void drawMainKnobHalf(QPainter &p, const Knob &knob, const QColor &colour, bool plus,
                      const QRect &own)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(knob.centre, knob.radius - 3, knob.radius - 3);
    const QRectF area = pixelArea(own);
    // The side of the key's own area that faces the press area: its left edge for the plus half on
    // the right, its right edge for the minus half.
    const qreal innerEdge = plus ? area.left() : area.right();
    const qreal outerEdge
        = plus ? knob.centre.x() + knob.radius - 3 : knob.centre.x() - knob.radius + 3;
    const qreal middle = (innerEdge + outerEdge) / 2.0;
    // The tip is half the length of 10 past the middle, which centres the arrow in the crescent.
    // With the centre at 100, a radius of 50 and an inner edge at 130, the outer edge is 147, the
    // middle 138.5, and the arrow spans 133.5 to 143.5.
    triangle(p, QPointF(middle + (plus ? 5 : -5), knob.centre.y()), plus ? 0 : 180, 10, 7);

    // Beside the crescent an arrow around the knob shows the turn; both run downwards.
    const qreal arcRadius = knob.radius + 10;
    const QRectF box(knob.centre - QPointF(arcRadius, arcRadius),
                     QSizeF(2 * arcRadius, 2 * arcRadius));
    // Arc angles also count anticlockwise from the right. The plus arc goes from 35 to -35 degrees
    // on the right side, the minus arc from 145 to 215 on the left.
    const qreal start = plus ? 35 : 145;
    const qreal sweep = plus ? -70 : 70;
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    p.setPen(QPen(colour, 7, Qt::SolidLine, Qt::FlatCap));
    // The triangle above left a white brush; with it drawPath would fill the area between the arc
    // and its chord.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // angleAtPercent follows the path, which runs with the sweep.
    const qreal heading = arc.angleAtPercent(1);
    const QPointF forward(qCos(qDegreesToRadians(heading)), -qSin(qDegreesToRadians(heading)));
    // The tip lies 8 beyond the end of the arc and the head is 12 long, so it overlaps the flat
    // end of the stroke by 4 and hides it.
    triangle(p, arc.pointAtPercent(1) + forward * 8, heading, 12, 8, colour);
}

void drawPressArea(QPainter &p, const QRect &rect, const QColor &colour)
{
    const QRectF area = pixelArea(rect);
    // Leaves one pixel free outside the 2-pixel outline: in an area of 60 x 60 the radius is 28
    // and the outline ends at 29.
    const qreal r = std::min(area.width(), area.height()) / 2.0 - 2.0;
    p.setPen(QPen(colour.darker(150), 2));
    p.setBrush(colour);
    p.drawEllipse(area.center(), r, r);
    p.setPen(QPen(LEGEND, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(area.center(), r * 0.45, r * 0.45);
}

struct EncoderPair
{
    int minus;
    int plus;
};

// The Up/Down pair is the main encoder, which knobOf and drawButton recognise by its keys. Keys
// listed here must not get a case in the switch of drawButton, or they would never reach the
// encoder loop.
constexpr EncoderPair ENCODERS[] = {
    {Qt::Key_1, Qt::Key_2}, {Qt::Key_3, Qt::Key_4},     {Qt::Key_5, Qt::Key_6},
    {Qt::Key_7, Qt::Key_8}, {Qt::Key_Up, Qt::Key_Down},
};

// Expects the clip to be set to the button's own region already, because the knob halves paint
// beyond it.
void drawButton(QPainter &p, const std::vector<Button> &buttons, const Button &button,
                const QColor &colour)
{
    switch (button.key) {
    case Qt::Key_M:
    case Qt::Key_Tab:
    case Qt::Key_Return:
        // Keys in the right half of the page point left, the others right.
        drawSoftKey(p, button.rect, colour, button.rect.center().x() > PAGE_WIDTH / 2);
        return;
    case Qt::Key_F11:
        drawEmergencyKey(p, button.rect, colour, 0.7);
        return;
    case Qt::Key_F10:
        drawEmergencyKey(p, button.rect, colour, 0.85);
        return;
    case Qt::Key_E:
        drawEmergencyKey(p, button.rect, colour, 1.0);
        return;
    case Qt::Key_F4:
        drawMuteKey(p, button.rect, colour);
        return;
    case Qt::Key_F2:
        drawMenuKey(p, button.rect, colour);
        return;
    case Qt::Key_F5:
        drawTextKey(p, button.rect, colour, QStringLiteral(u"100%\nO\u2082"), 17);
        return;
    case Qt::Key_F3:
        drawTextKey(p, button.rect, colour, QStringLiteral(u"O\u2082"), 22);
        return;
    case Qt::Key_N:
        drawPressArea(p, button.rect, colour);
        return;
    default:
        break;
    }
    for (const EncoderPair &pair : ENCODERS) {
        if (button.key != pair.minus && button.key != pair.plus)
            continue;
        const Button *minus = findKey(buttons, pair.minus);
        const Button *plus = findKey(buttons, pair.plus);
        // A half without its partner has no knob to sit on; it leaves the loop and is drawn as a
        // text key with its name.
        if (!minus || !plus)
            break;
        const Knob knob = knobOf(buttons, *minus, *plus);
        if (pair.minus == Qt::Key_Up)
            drawMainKnobHalf(p, knob, colour, button.key == pair.plus,
                             ownRegion(buttons, button).boundingRect());
        else
            drawKnobHalf(p, knob, colour, button.key == pair.plus);
        return;
    }
    drawTextKey(p, button.rect, colour, button.name, 16);
}

QImage drawPicture(const std::vector<Button> &buttons, const QColor &colour)
{
    QImage image(PAGE_WIDTH, PAGE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    image.fill(BACKGROUND);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The bodies are not clipped, so they must come before the keys, which they would otherwise
    // cover. They do not use the picture's colour and are therefore identical in both.
    for (const EncoderPair &pair : ENCODERS) {
        const Button *minus = findKey(buttons, pair.minus);
        const Button *plus = findKey(buttons, pair.plus);
        if (minus && plus)
            drawKnobBody(p, knobOf(buttons, *minus, *plus));
    }
    // Each key only where no other rectangle reaches, so that painting one rectangle green
    // never touches another key.
    for (const Button &button : buttons) {
        // Keeps the clip, pen, brush and font of one key from carrying over to the next.
        p.save();
        p.setClipRegion(ownRegion(buttons, button));
        drawButton(p, buttons, button, colour);
        p.restore();
    }
    p.end();
    // The background is opaque, so dropping the alpha channel loses nothing.
    return image.convertToFormat(QImage::Format_RGB32);
}

// The names in the list must match the files that main reads and saves in the same folder.
// QSaveFile replaces an existing file only on commit, which also reports an earlier failed write;
// that is why the result of write is not looked at.
bool writeQrc(const QString &folder)
{
    QSaveFile file(folder + QStringLiteral("/keytest.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n"
               "    <!-- Written by resources/generators/keytestpictures.cpp. -->\n"
               "    <qresource prefix=\"/Resources\">\n"
               "        <file>buttontest.xml</file>\n"
               "        <file>button_red.png</file>\n"
               "        <file>button_green.png</file>\n"
               "    </qresource>\n</RCC>\n");
    return file.commit();
}

} // namespace

// Exits with 2 for wrong arguments, 1 if loading, reading or writing fails, and 0 on success.
int main(int argc, char **argv)
{
    // Must precede the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run without a display; a value already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: keytestpictures <screen font> <folder with buttontest.xml>\n");
        return 2;
    }
    // Needs the application object. The family is checked as well because Qt silently substitutes
    // another font for an unknown name, so a wrong font file would otherwise go unnoticed in the
    // pictures.
    if (QFontDatabase::addApplicationFont(args.at(1)) < 0
        || !QFontDatabase::families().contains(FAMILY)) {
        std::fprintf(stderr, "cannot load the font %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString folder = args.at(2);
    std::vector<Button> buttons;
    if (!readButtons(folder + QStringLiteral("/buttontest.xml"), &buttons)) {
        std::fprintf(stderr, "cannot read %s/buttontest.xml\n", qPrintable(folder));
        return 1;
    }
    const struct
    {
        const char *name;
        QColor colour;
    } outputs[] = {{"button_red.png", RED}, {"button_green.png", GREEN}};
    for (const auto &output : outputs) {
        const QString name = folder + QLatin1Char('/') + QLatin1String(output.name);
        if (!drawPicture(buttons, output.colour).save(name, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    // Comes last, so the list is written only after both pictures have been saved.
    if (!writeQrc(folder)) {
        std::fprintf(stderr, "cannot write %s/keytest.qrc\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
