/*
 * Checks how labels take their colours from a style number and how a double label divides its row
 * between a value and a unit. Colours are read from the palette and, where painting matters, from
 * pixels of the rendered widget. The double label is tested for the geometry of its parts, for the
 * indent that lines numbers up, and for the switch between plain text and the two parts. The pixel
 * tests depend on one known font, so main() isolates the fonts and initTestCase() registers the
 * compiled-in one before a label is made.
 */
#include "display/fontcollection.h"
#include "servicemode/cdoublelabel.h"
#include "support/isolatedfonts.h"
#include "support/testmain.h"

#include <QImage>
#include <QPainter>

namespace {

// Distance in pixels from the widget's right edge to the rightmost pixel drawn in its text
// colour; -1 when nothing was drawn.
int rightMargin(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    widget->render(&image);
    const QColor text = widget->palette().color(QPalette::WindowText);
    // Goes column by column from the right and stops at the first exact match; blended pixels at a
    // glyph's edge do not count. In a part 192 pixels wide, a last match at x = 167 gives 192 - 1
    // - 167 = 24.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (QColor(image.pixel(x, y)) == text)
                return image.width() - 1 - x;
        }
    }
    return -1;
}

} // namespace

class TestLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void styleColours_data();
    void styleColours();
    void sameStyleLeavesColoursAlone();
    void unknownStyleChangesNothing();
    void partsFollowTheSplit_data();
    void partsFollowTheSplit();
    void valueIndents_data();
    void valueIndents();
    void plainTextHidesTheParts();
    void partsInheritRowFontAndColours();
};

// A failure here makes Qt Test skip the test functions, which would otherwise measure the glyphs
// of some other font.
void TestLabels::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

// The styles are bare numbers instead of CLabel constants, so giving a constant another number
// does not shift what is expected here.
void TestLabels::styleColours_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::newRow("0 normal") << 0 << QColor(Qt::black) << QColor(192, 192, 192);
    QTest::newRow("1 selected") << 1 << QColor(Qt::white) << QColor(0, 0, 51);
    QTest::newRow("2 passed") << 2 << QColor(Qt::white) << QColor(0, 255, 0);
    QTest::newRow("3 title") << 3 << QColor(Qt::white) << QColor(128, 0, 0);
    QTest::newRow("4 menu name") << 4 << QColor(Qt::white) << QColor(0, 128, 0);
    QTest::newRow("5 hint") << 5 << QColor(Qt::black) << QColor(Qt::white);
}

void TestLabels::styleColours()
{
    QFETCH(int, style);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    CLabel label(nullptr);
    QCOMPARE(label.style(), int(CLabel::STYLE_NONE));
    // Without this flag a label inside a parent would let the parent's background show through
    // instead of its style colour.
    QVERIFY(label.autoFillBackground());
    QCOMPARE(label.font().family(), QStringLiteral("Kavix Sans"));
    label.setStyle(style);
    QCOMPARE(label.style(), style);
    QCOMPARE(label.palette().color(QPalette::WindowText), text);
    QCOMPARE(label.palette().color(QPalette::Window), background);

    label.resize(40, 20);
    QImage image(label.size(), QImage::Format_RGB32);
    label.render(&image);
    // The centre of a label without text, so the pixel can only show the background.
    QCOMPARE(QColor(image.pixel(20, 10)), background);
}

// Setting the style a label already has must not rebuild its palette. Cyan belongs to none of the
// styles, so it reveals whether the palette was touched; a real change of style then replaces it.
void TestLabels::sameStyleLeavesColoursAlone()
{
    CLabel label(nullptr);
    label.setStyle(CLabel::STYLE_TITLE);
    QPalette changed = label.palette();
    changed.setColor(QPalette::Window, Qt::cyan);
    label.setPalette(changed);
    label.setStyle(CLabel::STYLE_TITLE);
    QCOMPARE(label.palette().color(QPalette::Window), QColor(Qt::cyan));
    label.setStyle(CLabel::STYLE_NORMAL);
    QCOMPARE(label.palette().color(QPalette::Window), QColor(192, 192, 192));
}

void TestLabels::unknownStyleChangesNothing()
{
    CLabel label(nullptr);
    label.setStyle(CLabel::STYLE_HINT);
    // -1 and 6 are the direct neighbours of the valid range 0 to 5. The label must keep both the
    // old number and the old colours.
    for (int style : {-1, 6, 99}) {
        label.setStyle(style);
        QCOMPARE(label.style(), int(CLabel::STYLE_HINT));
        QCOMPARE(label.palette().color(QPalette::Window), QColor(Qt::white));
    }
}

// The value part gets the whole pixels of width times fraction, cut off and not rounded: 257 *
// 0.75 = 192.75 gives 192, and 370 * 0.75 = 277.5 gives 277. Fractions outside 0 to 1 are stored
// as the nearer limit.
void TestLabels::partsFollowTheSplit_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<int>("width");
    QTest::addColumn<float>("storedFraction");
    QTest::addColumn<int>("valueWidth");
    QTest::newRow("right row") << 0.75f << 257 << 0.75f << 192;
    QTest::newRow("left row") << 0.75f << 370 << 0.75f << 277;
    QTest::newRow("preset field") << 0.4f << 206 << 0.4f << 82;
    QTest::newRow("above one") << 1.5f << 200 << 1.0f << 200;
    QTest::newRow("below zero") << -0.2f << 200 << 0.0f << 0;
}

void TestLabels::partsFollowTheSplit()
{
    QFETCH(float, fraction);
    QFETCH(int, width);
    QFETCH(float, storedFraction);
    QFETCH(int, valueWidth);

    // Given at construction, then changed on a label that already has its size.
    CDoubleLabel constructed(nullptr, fraction);
    constructed.resize(width, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, so the parts get their
    // places only now.
    constructed.show();
    CDoubleLabel changed(nullptr, 0.5f);
    changed.resize(width, 30);
    changed.show();
    // No resize follows, so the new fraction has to move the parts by itself, away from the half
    // split they have now.
    changed.setFraction(fraction);

    for (CDoubleLabel *label : {&constructed, &changed}) {
        QCOMPARE(label->fraction(), storedFraction);
        QCOMPARE(label->valuePart()->geometry(), QRect(0, 0, valueWidth, 30));
        // The unit part takes the remainder, which leaves neither gap nor overlap: 257 - 192 = 65
        // pixels.
        QCOMPARE(label->unitPart()->geometry(), QRect(valueWidth, 0, width - valueWidth, 30));
    }
}

// The rows fit a simple pattern: a float is indented by 10, while integers and texts get 14 plus
// 10 for each decimal they lack, so 14, 24 and 34. That keeps their last digit clear of the
// decimals of floats in other rows.
void TestLabels::valueIndents_data()
{
    QTest::addColumn<int>("kind"); // 0 integer, 1 float, 2 text
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("indent");
    QTest::newRow("integer, 1 decimal") << 0 << 1 << "5" << 24;
    QTest::newRow("integer, no decimals") << 0 << 0 << "5" << 14;
    QTest::newRow("float, 1 decimal") << 1 << 1 << "5.0" << 10;
    QTest::newRow("float, 2 decimals") << 1 << 2 << "5.00" << 10;
    QTest::newRow("text, 2 decimals") << 2 << 2 << "5" << 34;
}

void TestLabels::valueIndents()
{
    QFETCH(int, kind);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QFETCH(int, indent);

    CDoubleLabel label(nullptr, 0.75f);
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(20);
    label.setFont(font);
    label.resize(257, 30);
    label.show();
    label.setStyle(CLabel::STYLE_NORMAL);
    // Puts plain text in place first, so that the setter called next has something to clear.
    label.setText(QStringLiteral("old"));
    if (kind == 0)
        label.setIntValue(5, QStringLiteral("%"), decimals);
    else if (kind == 1)
        label.setFloatValue(5.0f, QStringLiteral("%"), decimals);
    else
        label.setTextValue(QStringLiteral("5"), QStringLiteral("%"), decimals);

    QVERIFY(label.text().isEmpty());
    QCOMPARE(label.valuePart()->text(), shown);
    QCOMPARE(label.unitPart()->text(), QStringLiteral("%"));
    QVERIFY(!label.valuePart()->isHidden());
    QVERIFY(!label.unitPart()->isHidden());
    QCOMPARE(label.valuePart()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(label.unitPart()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // The digit ends the indent away from the value part's right edge (give or take the
    // glyph's side bearing).
    const int margin = rightMargin(label.valuePart());
    // The indent is the lower bound, which also catches the -1 for nothing drawn. With an indent
    // of 24 the digit may end 24 to 26 pixels from the edge.
    QVERIFY2(margin >= indent && margin <= indent + 2, qPrintable(QString::number(margin)));
}

void TestLabels::plainTextHidesTheParts()
{
    CDoubleLabel label(nullptr, 0.75f);
    QVERIFY(label.valuePart()->isHidden());
    QVERIFY(label.unitPart()->isHidden());
    QCOMPARE(label.alignment(), Qt::Alignment(Qt::AlignCenter));
    // Brings the parts into view, so that the plain text set next really has to hide them again.
    label.setIntValue(12, QStringLiteral("mbar"), 0);
    label.setPlainText(QStringLiteral("BACK"));
    QCOMPARE(label.text(), QStringLiteral("BACK"));
    QVERIFY(label.valuePart()->isHidden());
    QVERIFY(label.unitPart()->isHidden());
}

// Font and style are set on the row alone, after its parts were created; both must reach the parts
// although the label is never shown.
void TestLabels::partsInheritRowFontAndColours()
{
    CDoubleLabel label(nullptr, 0.75f);
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(20);
    label.setFont(font);
    label.setStyle(CLabel::STYLE_SELECTED);
    for (CLabel *part : {label.valuePart(), label.unitPart()}) {
        QCOMPARE(part->font().pixelSize(), 20);
        QCOMPARE(part->font().weight(), QFont::Bold);
        QCOMPARE(part->palette().color(QPalette::Window), QColor(0, 0, 51));
        QCOMPARE(part->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
}

// Written out because the fonts need preparing: environment and fonts are set up before
// QApplication starts, and, being declared first, they are destroyed after it. The resources
// follow before the tests run, as initTestCase() adds a font compiled into the program.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestLabels tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_clabel.moc"
