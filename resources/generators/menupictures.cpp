// Draws the pictures that menu lines show instead of text: the results of the function
// check ("test_success.png", "test_failed.png", "test_unknown.png") and the pressure and
// flow ramps ("flowRampeFull.png", "flowRampeMedium.png", "flowRampeLow.png", each with a
// "...Cursor.png" twin for the line under the cursor), and the same ramps smaller for the
// value fields of the service mode's preset editor ("flowRampeSmallFull.png" and so on). The
// backgrounds stay transparent so that the line's own colours show through.
//
//     menupictures resources/pictures/menu

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Small enough for a separator line of the menus' 20-pixel font (24 pixels high).
constexpr int RESULT_SIZE = 22;
// Fits a value line (30 pixels high) of the ramp settings beside the 20-pixel indent.
constexpr int RAMP_WIDTH = 60;
constexpr int RAMP_HEIGHT = 22;
// Fits a value field of the preset editor (22 pixels high).
constexpr int SMALL_RAMP_WIDTH = 44;
constexpr int SMALL_RAMP_HEIGHT = 18;

const QColor PASSED(0x2e, 0xa0, 0x43);
const QColor FAILED(0xd3, 0x2f, 0x2f);
const QColor UNKNOWN(0xe0, 0xa8, 0x00);
const QColor MARK(Qt::white);
// Text colours of a normal menu line and of the line under the cursor.
const QColor LINE_TEXT(Qt::black);
const QColor CURSOR_TEXT(Qt::white);

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A filled disc with a white outline, so that it stands out on dark and light lines.
void drawDisc(QPainter &painter, const QColor &colour)
{
    painter.setPen(QPen(MARK, 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1, 1, RESULT_SIZE - 2, RESULT_SIZE - 2));
}

QPen markPen()
{
    QPen pen(MARK, 2.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QImage passed()
{
    QImage image = blank(RESULT_SIZE, RESULT_SIZE);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawDisc(painter, PASSED);
    QPainterPath tick;
    tick.moveTo(6, 11.5);
    tick.lineTo(9.5, 15);
    tick.lineTo(16, 7.5);
    painter.setPen(markPen());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return image;
}

QImage failed()
{
    QImage image = blank(RESULT_SIZE, RESULT_SIZE);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawDisc(painter, FAILED);
    painter.setPen(markPen());
    painter.drawLine(QPointF(7, 7), QPointF(15, 15));
    painter.drawLine(QPointF(15, 7), QPointF(7, 15));
    return image;
}

QImage unknown()
{
    QImage image = blank(RESULT_SIZE, RESULT_SIZE);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawDisc(painter, UNKNOWN);
    // A question mark drawn as a hook and a dot, independent of any font.
    QPainterPath hook;
    hook.moveTo(7.5, 8.5);
    hook.cubicTo(7.5, 4.5, 14.5, 4.5, 14.5, 8.5);
    hook.cubicTo(14.5, 11, 11, 11, 11, 13.5);
    QPen pen = markPen();
    pen.setWidthF(2.2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MARK);
    painter.drawEllipse(QPointF(11, 16.5), 1.5, 1.5);
    return image;
}

// One breath of the pressure or flow course in a picture of width x height: the rise takes
// rampWidth pixels, so a long rise stands for a flat ramp and a short one for a steep ramp.
QImage ramp(int width, int height, qreal rampWidth, const QColor &colour)
{
    QImage image = blank(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal base = height - 3;
    const qreal top = 3;
    const qreal riseStart = width / 10;
    const qreal fall = width - width / 6;
    QPainterPath course;
    course.moveTo(1, base);
    course.lineTo(riseStart, base);
    course.lineTo(riseStart + rampWidth, top);
    course.lineTo(fall, top);
    course.lineTo(fall, base);
    course.lineTo(width - 1, base);

    QColor fill = colour;
    fill.setAlpha(70);
    QPainterPath area = course;
    area.closeSubpath();
    painter.fillPath(area, fill);
    QPen pen(colour, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPath(course);
    return image;
}

bool save(const QImage &image, const QString &folder, const char *name)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: menupictures <output folder>\n");
        return 2;
    }
    const QString folder = args.at(1);

    struct Ramp
    {
        const char *name;
        const char *cursorName;
        int width;
        int height;
        qreal rampWidth;
    };
    // Values 0, 1 and 2 of the ramp settings: flat, medium and steep.
    const Ramp ramps[] = {
        {"flowRampeFull.png", "flowRampeFullCursor.png", RAMP_WIDTH, RAMP_HEIGHT, 30},
        {"flowRampeMedium.png", "flowRampeMediumCursor.png", RAMP_WIDTH, RAMP_HEIGHT, 16},
        {"flowRampeLow.png", "flowRampeLowCursor.png", RAMP_WIDTH, RAMP_HEIGHT, 4},
        {"flowRampeSmallFull.png", "flowRampeSmallFullCursor.png", SMALL_RAMP_WIDTH,
         SMALL_RAMP_HEIGHT, 22},
        {"flowRampeSmallMedium.png", "flowRampeSmallMediumCursor.png", SMALL_RAMP_WIDTH,
         SMALL_RAMP_HEIGHT, 12},
        {"flowRampeSmallLow.png", "flowRampeSmallLowCursor.png", SMALL_RAMP_WIDTH,
         SMALL_RAMP_HEIGHT, 3},
    };

    bool ok = save(passed(), folder, "test_success.png")
        && save(failed(), folder, "test_failed.png") && save(unknown(), folder, "test_unknown.png");
    for (const Ramp &r : ramps) {
        ok = ok && save(ramp(r.width, r.height, r.rampWidth, LINE_TEXT), folder, r.name)
            && save(ramp(r.width, r.height, r.rampWidth, CURSOR_TEXT), folder, r.cursorName);
    }
    return ok ? 0 : 1;
}
