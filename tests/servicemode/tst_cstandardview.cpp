/*
 * Checks what CStandardView lays out on an 800 by 480 area: softkey legends around the edge,
 * headers, two columns of double labels and a hint. Each row of the data table names one label by
 * group and index; labelOf turns that pair into a pointer, and labelGrid builds a fresh view for
 * it and compares geometry, font, alignment, indent and style. Two further tests look at the set
 * of labels and at the painted background. The environment and the fonts are built before the
 * application, and the compiled-in font must load before a label's family can be compared.
 */
#include "display/fontcollection.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cstandardview.h"
#include "support/isolatedfonts.h"
#include "support/testmain.h"

namespace {

enum Group { SOFTKEY, HEADER, LEFT, RIGHT, HINT };

// The index is used unchecked, so the table's rows must stay within the arrays. The hint takes the
// default case, where the index is ignored.
CLabel *labelOf(const CStandardView &view, int group, int index)
{
    switch (group) {
    case SOFTKEY:
        return view.softkeyLabels[index];
    case HEADER:
        return view.headerLabels[index];
    case LEFT:
        return view.leftLabels[index];
    case RIGHT:
        return view.rightLabels[index];
    default:
        return view.hintLabel;
    }
}

} // namespace

class TestStandardView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelGrid_data();
    void labelGrid();
    void everyLabelIsDistinctAndHidden();
    void whiteBackground();
};

void TestStandardView::initTestCase()
{
    // If this fails, QtTest runs none of the test functions, as the family check would fail for
    // each row.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestStandardView::labelGrid_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("style");

    // The flags travel through the table as plain int, so labelGrid casts the label's alignment to
    // int before comparing.
    const int centre = int(Qt::AlignCenter);
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    // Beside SK3, SK4, SK5.
    QTest::newRow("legend 0") << int(SOFTKEY) << 0 << QRect(0, 55, 80, 120) << 16 << centre << -1
                              << 0;
    QTest::newRow("legend 1") << int(SOFTKEY) << 1 << QRect(0, 180, 80, 120) << 16 << centre << -1
                              << 0;
    QTest::newRow("legend 2") << int(SOFTKEY) << 2 << QRect(0, 305, 80, 120) << 16 << centre << -1
                              << 0;
    // Above encoders 0 to 4.
    for (int i = 0; i < 5; ++i) {
        // The pitch of 161 is a width of 156 and a gap of 5: the last label, i = 4, starts at 644
        // and ends at 800, the right edge.
        QTest::addRow("legend %d", 3 + i)
            << int(SOFTKEY) << 3 + i << QRect(161 * i, 430, 156, 50) << 16 << centre << -1 << 0;
    }
    // Beside SK2, SK1, SK0.
    QTest::newRow("legend 8") << int(SOFTKEY) << 8 << QRect(720, 305, 80, 120) << 16 << centre << -1
                              << 0;
    QTest::newRow("legend 9") << int(SOFTKEY) << 9 << QRect(720, 180, 80, 120) << 16 << centre << -1
                              << 0;
    QTest::newRow("legend 10") << int(SOFTKEY) << 10 << QRect(720, 55, 80, 120) << 16 << centre
                               << -1 << 0;
    QTest::newRow("page title") << int(HEADER) << 0 << QRect(0, 0, 300, 50) << 20 << centre << -1
                                << 3;
    QTest::newRow("page number") << int(HEADER) << 1 << QRect(305, 0, 300, 50) << 20 << centre << -1
                                 << 0;
    QTest::newRow("menu name") << int(HEADER) << 2 << QRect(610, 0, 190, 50) << 20 << centre << -1
                               << 4;
    // The first two, a middle and the last row of twelve: row 0 fixes the start, the others the
    // pitch, such as 55 + 33 * 6 = 253 for row 6.
    for (int i : {0, 1, 6, 11}) {
        QTest::addRow("left row %d", i)
            << int(LEFT) << i << QRect(85, 55 + 33 * i, 370, 30) << 20 << left << 10 << 0;
        QTest::addRow("right row %d", i)
            << int(RIGHT) << i << QRect(458, 55 + 33 * i, 257, 30) << 20 << right << 10 << 0;
    }
    QTest::newRow("hint") << int(HINT) << 0 << QRect(85, 230, 625, 120) << 20 << left << 10 << 5;
}

void TestStandardView::labelGrid()
{
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(QRect, geometry);
    QFETCH(int, pixelSize);
    QFETCH(int, alignment);
    QFETCH(int, indent);
    QFETCH(int, style);

    QWidget shell;
    // Declared after its parent, the view is destroyed first and leaves the shell, which would
    // otherwise delete an object on the stack.
    CStandardView view(&shell);
    CLabel *label = labelOf(view, group, index);
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), &view);
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(label->font().family(), QStringLiteral("Kavix Sans"));
    QCOMPARE(label->font().weight(), QFont::Bold);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(int(label->alignment()), alignment);
    QCOMPARE(label->indent(), indent);
    QCOMPARE(label->style(), style);
    if (group == LEFT || group == RIGHT) {
        // Rows split at three quarters once shown.
        auto *row = static_cast<CDoubleLabel *>(label);
        QCOMPARE(row->fraction(), 0.75f);
        // The row is hidden by itself, so showing the shell is not enough. Widths are cut to whole
        // pixels: 370 * 0.75 = 277.5 gives 277 on the left, 257 * 0.75 = 192.75 gives 192 on the
        // right.
        shell.show();
        row->show();
        QCOMPARE(row->valuePart()->width(), int(geometry.width() * 0.75f));
    }
}

void TestStandardView::everyLabelIsDistinctAndHidden()
{
    CStandardView view(nullptr);
    QSet<CLabel *> labels;
    for (CLabel *label : view.softkeyLabels)
        labels.insert(label);
    for (CLabel *label : view.headerLabels)
        labels.insert(label);
    for (CLabel *label : view.leftLabels)
        labels.insert(label);
    for (CLabel *label : view.rightLabels)
        labels.insert(label);
    labels.insert(view.hintLabel);
    // A label stored in two places would enter the set once and bring the size below 39. A null
    // pointer would still count as an entry, hence the check in the loop.
    QCOMPARE(labels.size(), 11 + 3 + 12 + 12 + 1);
    for (CLabel *label : std::as_const(labels)) {
        QVERIFY(label);
        QVERIFY(label->isHidden());
    }
}

void TestStandardView::whiteBackground()
{
    CStandardView view(nullptr);
    view.resize(800, 480);
    QVERIFY(view.autoFillBackground());
    QCOMPARE(view.palette().color(QPalette::Window), QColor(Qt::white));
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    // This point lies inside the hint's rectangle, so the check also relies on hidden labels not
    // being painted.
    QCOMPARE(QColor(image.pixel(400, 240)), QColor(Qt::white));
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestStandardView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cstandardview.moc"
