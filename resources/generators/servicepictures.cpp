// Draws the pictures of the service mode: the dot-inversion pattern of the display test
// ("dotinv.png", the whole 800 x 480 screen). Neighbouring pixels, across and down, drive
// opposite sub-pixels at half level (red and blue on one, green on the next), so each
// sub-pixel column alternates in polarity from pixel to pixel: a display whose VCOM is off
// flickers most on this picture, which is what the VCOM adjustment looks at. Also writes
// "servicepictures.qrc", which compiles them in under ":/Resources/".
//
//     servicepictures resources/pictures/service

#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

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
    const QString name = QStringLiteral("dotinv.png");
    if (!dotInversion().save(folder + QLatin1Char('/') + name, "PNG")) {
        std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(folder), qPrintable(name));
        return 1;
    }
    if (!writeQrc(folder, {name})) {
        std::fprintf(stderr, "cannot write %s/servicepictures.qrc\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
