// Draws the pictures of the service mode, each the whole 800 x 480 screen:
// - "dotinv.png", the dot-inversion pattern of the display test. Neighbouring pixels, across
//   and down, drive opposite sub-pixels at half level (red and blue on one, green on the
//   next), so each sub-pixel column alternates in polarity from pixel to pixel: a display
//   whose VCOM is off flickers most on this picture, which is what the VCOM adjustment looks
//   at.
// - "kavi-test.png", the test image the test bench shows: colour bars, a grey scale, the
//   three primaries as ramps, fine line and checker patterns for focus and pixel errors, a
//   frame on the outermost pixels and a circle with a cross through the centre for geometry.
// Also writes "servicepictures.qrc", which compiles them in under ":/Resources/".
//
//     servicepictures resources/pictures/service

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>
#include <iterator>
#include <utility>

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 480;
// Half level: the grey in which a wrong VCOM shows most.
constexpr int LEVEL = 128;

QImage dotInversion()
{
    QImage image(SCREEN_WIDTH, SCREEN_HEIGHT, QImage::Format_RGB32);
    const QRgb even = qRgb(LEVEL, 0, LEVEL);
    const QRgb odd = qRgb(0, LEVEL, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            line[x] = (x + y) % 2 == 0 ? even : odd;
    }
    return image;
}

QImage testImage()
{
    QImage image(SCREEN_WIDTH, SCREEN_HEIGHT, QImage::Format_RGB32);
    image.fill(Qt::black);

    // Pixel patterns first, while no painter holds the image: one-pixel lines (vertical, then
    // a one-pixel checker) on the left, a 10-pixel checker board on the right.
    for (int y = 390; y < SCREEN_HEIGHT; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < SCREEN_WIDTH / 2; ++x)
            line[x] = ((x + (y < 435 ? 0 : y)) % 2 == 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int x = SCREEN_WIDTH / 2; x < SCREEN_WIDTH; ++x)
            line[x] = ((x / 10 + y / 10) % 2 == 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }

    QPainter painter(&image);
    // Colour bars, 100 pixels each.
    const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                         qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255),   qRgb(0, 0, 0)};
    const int barWidth = SCREEN_WIDTH / int(std::size(bars));
    for (int i = 0; i < int(std::size(bars)); ++i)
        painter.fillRect(i * barWidth, 0, barWidth, 160, QColor(bars[i]));

    // Sixteen grey steps from black to white.
    constexpr int greySteps = 16;
    for (int i = 0; i < greySteps; ++i) {
        const int level = i * 255 / (greySteps - 1);
        painter.fillRect(i * SCREEN_WIDTH / greySteps, 160, SCREEN_WIDTH / greySteps, 80,
                         QColor(level, level, level));
    }

    // Red, green and blue ramps.
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        const int level = x * 255 / (SCREEN_WIDTH - 1);
        painter.fillRect(x, 240, 1, 50, QColor(level, 0, 0));
        painter.fillRect(x, 290, 1, 50, QColor(0, level, 0));
        painter.fillRect(x, 340, 1, 50, QColor(0, 0, level));
    }

    // Frame on the outermost pixels, centre cross and circle; the frame in grey, so that it
    // also shows on the white bar.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawRect(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    painter.setPen(QPen(QColor(128, 128, 128), 3));
    painter.drawLine(SCREEN_WIDTH / 2, 20, SCREEN_WIDTH / 2, SCREEN_HEIGHT - 20);
    painter.drawLine(20, SCREEN_HEIGHT / 2, SCREEN_WIDTH - 20, SCREEN_HEIGHT / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawEllipse(QPoint(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2), 200, 200);
    painter.end();
    return image;
}

bool writeQrc(const QString &folder, const QStringList &names)
{
    QSaveFile file(folder + QStringLiteral("/servicepictures.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QByteArray text = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n"
                      "    <!-- Written by resources/generators/servicepictures.cpp. -->\n"
                      "    <qresource prefix=\"/Resources\">\n";
    for (const QString &name : names)
        text += "        <file>" + name.toUtf8() + "</file>\n";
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
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: servicepictures <output folder>\n");
        return 2;
    }
    const QString folder = args.at(1);
    const std::pair<QString, QImage> pictures[] = {
        {QStringLiteral("dotinv.png"), dotInversion()},
        {QStringLiteral("kavi-test.png"), testImage()},
    };
    QStringList names;
    for (const auto &[name, image] : pictures) {
        if (!image.save(folder + QLatin1Char('/') + name, "PNG")) {
            std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(folder), qPrintable(name));
            return 1;
        }
        names << name;
    }
    if (!writeQrc(folder, names)) {
        std::fprintf(stderr, "cannot write %s/servicepictures.qrc\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
