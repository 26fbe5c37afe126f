// The compiled-in pictures of the device screen: every picture that the definition or the
// screen's code names exists at the size the layout is made for, stands out on the fill of
// the field that shows it, and the gauge dials and battery symbols keep to their rules.
#include "display/graphicsutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QtMath>

namespace {

struct NamedPicture
{
    const char *name;
    QSize size;
    // Colour ids of the fills the picture is shown on.
    QList<int> backgrounds;
};

// Dark grey of the soft keys and setting fields and its flash grey, dark blue of the menu
// keys, light grey of the measured values, white day and black night background.
constexpr int SOFT_KEY = 15;
constexpr int FLASH = 14;
constexpr int MENU_KEY = 7;
constexpr int MEASURED = 16;
constexpr int DAY = 0;
constexpr int NIGHT = 1;

const QList<NamedPicture> &namedPictures()
{
    static const QList<NamedPicture> list = {
        {"laryngoskop", {40, 23}, {SOFT_KEY, FLASH}},
        {"maske", {40, 21}, {SOFT_KEY, FLASH}},
        {"no-co2", {70, 37}, {MEASURED}},
        {"btconn", {26, 34}, {MEASURED}},
        {"btdisconn", {26, 34}, {MEASURED}},
        {"kleinkind", {32, 54}, {29, FLASH}},
        {"kind", {30, 64}, {27, FLASH}},
        {"erwachsener", {35, 54}, {28, FLASH}},
        {"triggerwindow", {50, 29}, {SOFT_KEY, FLASH}},
        {"arrowUp", {16, 49}, {MENU_KEY}},
        {"arrowDown", {16, 49}, {MENU_KEY}},
        {"arrowDownLeft", {29, 59}, {MENU_KEY}},
        {"arrowDownLeftSmall", {79, 25}, {SOFT_KEY, FLASH}},
        {"turnArrows", {79, 20}, {MENU_KEY}},
        {"cross", {18, 18}, {MENU_KEY}},
        {"subtractor", {18, 18}, {MENU_KEY}},
        {"inhalation", {530, 317}, {DAY}},
        {"inhalation-night", {530, 329}, {NIGHT}},
        {"alarm_mute_permanent", {31, 31}, {DAY, NIGHT}},
        {"manometer1", {380, 376}, {DAY}},
        {"manometer2", {380, 376}, {NIGHT}},
        {"batterie-00", {85, 50}, {MEASURED}},
        {"batterie-20", {85, 50}, {MEASURED}},
        {"batterie-40", {85, 50}, {MEASURED}},
        {"batterie-60", {85, 50}, {MEASURED}},
        {"batterie-80", {85, 50}, {MEASURED}},
        {"batterie-00-l", {85, 50}, {MEASURED}},
        {"batterie-20-l", {85, 50}, {MEASURED}},
        {"batterie-40-l", {85, 50}, {MEASURED}},
        {"batterie-60-l", {85, 50}, {MEASURED}},
        {"batterie-80-l", {85, 50}, {MEASURED}},
        {"batterie-defekt", {85, 50}, {MEASURED}},
    };
    return list;
}

const NamedPicture *findPicture(const QString &name)
{
    for (const NamedPicture &picture : namedPictures()) {
        if (name == QLatin1String(picture.name))
            return &picture;
    }
    return nullptr;
}

QImage load(const QString &name)
{
    return QImage(QStringLiteral(":/Resources/") + name + QStringLiteral(".png"))
        .convertToFormat(QImage::Format_ARGB32);
}

QImage onBackground(const QImage &picture, const QColor &background)
{
    QImage shown(picture.size(), QImage::Format_ARGB32);
    shown.fill(background);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

int distance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Pixels that differ clearly between two pictures of the same size.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (distance(a.pixel(x, y), b.pixel(x, y)) >= 96)
                ++count;
        }
    }
    return count;
}

// Every BITMAP of the screen definition with the fills of its element.
struct DefinedBitmap
{
    QString name;
    QString element;
    QList<int> fills;
};

void collectBitmaps(const QDomElement &parent, QList<DefinedBitmap> &bitmaps)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.hasAttribute(QStringLiteral("BITMAP"))) {
            QList<int> fills;
            for (const char *fill : {"FCOL", "FCOL_FLASH"}) {
                if (e.hasAttribute(QLatin1String(fill)))
                    fills.append(e.attribute(QLatin1String(fill)).toInt());
            }
            bitmaps.append({e.attribute(QStringLiteral("BITMAP")), e.tagName(), fills});
        }
        collectBitmaps(e, bitmaps);
    }
}

// Where the gauge puts a dial: centred in the widget, whose centre is the centre of the
// circle repainted on every update.
constexpr int GAUGE_WIDTH = 540;
constexpr int GAUGE_HEIGHT = 380;
constexpr double REPAINTED_RADIUS = 138.0;

const QStringList BATTERY_LEVELS = {"00", "20", "40", "60", "80"};

} // namespace

class TestScreenPictures : public QObject
{
    Q_OBJECT

private slots:
    void exists_data();
    void exists();
    void definitionNamesOnlyKnownPictures();
    void standsOutOnItsFill_data();
    void standsOutOnItsFill();
    void dialKeepsOutOfTheRepaintedCircle_data();
    void dialKeepsOutOfTheRepaintedCircle();
    void batteryLevelsGrow();
    void batteryPicturesDiffer();
};

void TestScreenPictures::exists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const NamedPicture &picture : namedPictures())
        QTest::newRow(picture.name) << QString::fromLatin1(picture.name) << picture.size;
}

void TestScreenPictures::exists()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // The forms the screen uses: the full name, the name without suffix (the loader appends
    // it) and the relative resource path of the curve display.
    for (const QString &path :
         {QStringLiteral(":/Resources/") + name + QStringLiteral(".png"),
          QStringLiteral(":/Resources/") + name, QStringLiteral(":Resources/") + name}) {
        const QPixmap pixmap(path);
        QVERIFY2(!pixmap.isNull(), qPrintable(path));
        QCOMPARE(pixmap.size(), size);
    }
}

// Every picture of the definition loads; those of the screen's display units are pictures
// of the table, shown on the fills the table has for them.
void TestScreenPictures::definitionNamesOnlyKnownPictures()
{
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    QList<DefinedBitmap> everywhere;
    collectBitmaps(document.documentElement(), everywhere);
    for (const DefinedBitmap &bitmap : everywhere)
        QVERIFY2(!QPixmap(QStringLiteral(":/Resources/") + bitmap.name).isNull(),
                 qPrintable(bitmap.element + ": " + bitmap.name));

    QList<DefinedBitmap> bitmaps;
    collectBitmaps(
        document.documentElement().firstChildElement(QStringLiteral("DisplayUnitSection")),
        bitmaps);
    QSet<QString> named;
    for (const DefinedBitmap &bitmap : bitmaps) {
        named.insert(bitmap.name);
        const NamedPicture *picture = findPicture(bitmap.name);
        QVERIFY2(picture, qPrintable(bitmap.element + ": " + bitmap.name));
        for (const int fill : bitmap.fills)
            QVERIFY2(picture->backgrounds.contains(fill),
                     qPrintable(QStringLiteral("%1 on colour %2").arg(bitmap.name).arg(fill)));
    }
    for (const char *name :
         {"kleinkind", "kind", "erwachsener", "arrowDownLeftSmall", "arrowUp", "arrowDown",
          "arrowDownLeft", "turnArrows", "cross", "subtractor", "triggerwindow"})
        QVERIFY2(named.contains(QLatin1String(name)), name);
}

void TestScreenPictures::standsOutOnItsFill_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("background");
    for (const NamedPicture &picture : namedPictures()) {
        for (const int background : picture.backgrounds)
            QTest::addRow("%s on %d", picture.name, background)
                << QString::fromLatin1(picture.name) << background;
    }
}

// A picture in the colour of its fill, or one drawn faintly, would leave the field empty.
void TestScreenPictures::standsOutOnItsFill()
{
    QFETCH(QString, name);
    QFETCH(int, background);
    TestIoManager io;
    const QImage picture = load(name);
    QVERIFY(!picture.isNull());
    const QColor fill = GraphicsUtilities::getColorByID(background);
    const QImage shown = onBackground(picture, fill);
    QImage empty(shown.size(), QImage::Format_ARGB32);
    empty.fill(fill);
    const int visible = differingPixels(shown, empty);
    const int area = shown.width() * shown.height();
    QVERIFY2(visible * 50 >= area,
             qPrintable(QStringLiteral("%1 of %2 pixels stand out").arg(visible).arg(area)));
}

void TestScreenPictures::dialKeepsOutOfTheRepaintedCircle_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("day") << QStringLiteral("manometer1");
    QTest::newRow("night") << QStringLiteral("manometer2");
}

// The gauge clears the circle of 276 pixels on every update: a scale drawn inside it would be
// wiped by the first needle.
void TestScreenPictures::dialKeepsOutOfTheRepaintedCircle()
{
    QFETCH(QString, name);
    const QImage dial = load(name);
    QVERIFY(!dial.isNull());
    const QPoint offset((GAUGE_WIDTH - dial.width()) / 2, (GAUGE_HEIGHT - dial.height()) / 2);
    const QPointF centre(GAUGE_WIDTH / 2, GAUGE_HEIGHT / 2);
    int scale = 0;
    for (int y = 0; y < dial.height(); ++y) {
        for (int x = 0; x < dial.width(); ++x) {
            if (qAlpha(dial.pixel(x, y)) == 0)
                continue;
            const QPointF at(offset.x() + x + 0.5, offset.y() + y + 0.5);
            const double radius
                = qSqrt(qPow(at.x() - centre.x(), 2) + qPow(at.y() - centre.y(), 2));
            QVERIFY2(
                radius >= REPAINTED_RADIUS + 0.5,
                qPrintable(QStringLiteral("pixel %1,%2 at radius %3").arg(x).arg(y).arg(radius)));
            ++scale;
        }
    }
    QVERIFY(scale > 2000);
}

// More charge, more of the symbol filled: the pictures are not swapped.
void TestScreenPictures::batteryLevelsGrow()
{
    for (const QString &variant : {QString(), QStringLiteral("-l")}) {
        const QImage empty = load(QStringLiteral("batterie-00") + variant);
        int previous = 0;
        for (const QString &level : BATTERY_LEVELS.mid(1)) {
            const QString name = QStringLiteral("batterie-") + level + variant;
            const int filled = differingPixels(load(name), empty);
            QVERIFY2(filled > previous + 100, qPrintable(name));
            previous = filled;
        }
    }
}

void TestScreenPictures::batteryPicturesDiffer()
{
    QStringList names;
    for (const QString &level : BATTERY_LEVELS)
        names << QStringLiteral("batterie-") + level << QStringLiteral("batterie-") + level + "-l";
    names << QStringLiteral("batterie-defekt");
    for (int i = 0; i < names.size(); ++i) {
        for (int j = i + 1; j < names.size(); ++j)
            QVERIFY2(differingPixels(load(names.at(i)), load(names.at(j))) > 50,
                     qPrintable(names.at(i) + " looks like " + names.at(j)));
    }
}

CORVANA_TEST_MAIN(TestScreenPictures)
#include "tst_screenpictures.moc"
