/*
 * Checks the colour table, the helpers that put colours into a widget's palette, and the test for
 * readable pictures. The colour tests create a TestIoManager first, so that they can tell a silent
 * lookup from one that falls back and logs a warning. The palette tests write with setWidgetColors
 * and read the result back from the widget's palette, for the active, inactive and disabled groups
 * separately. No widget is shown, since the palette can be read without painting.
 */
#include "display/graphicsutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QWidget>

class TestGraphicsUtilities : public QObject
{
    Q_OBJECT

private slots:
    void colorById_data();
    void colorById();
    void unknownIdGivesRed_data();
    void unknownIdGivesRed();
    void setWidgetColorsSetsEveryGroup();
    void invalidColorLeavesItsRole_data();
    void invalidColorLeavesItsRole();
    void readablePicture_data();
    void readablePicture();
};

void TestGraphicsUtilities::colorById_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("0 white") << 0 << QColor(255, 255, 255);
    QTest::newRow("1 black") << 1 << QColor(0, 0, 0);
    QTest::newRow("2 red") << 2 << QColor(255, 0, 0);
    QTest::newRow("3 dark red") << 3 << QColor(128, 0, 0);
    QTest::newRow("4 green") << 4 << QColor(0, 255, 0);
    QTest::newRow("5 dark green") << 5 << QColor(0, 128, 0);
    QTest::newRow("6 blue") << 6 << QColor(0, 0, 255);
    QTest::newRow("7 dark blue") << 7 << QColor(0, 0, 128);
    QTest::newRow("8 cyan") << 8 << QColor(0, 255, 255);
    QTest::newRow("9 dark cyan") << 9 << QColor(0, 128, 128);
    QTest::newRow("10 magenta") << 10 << QColor(255, 0, 255);
    QTest::newRow("11 dark magenta") << 11 << QColor(128, 0, 128);
    QTest::newRow("12 yellow") << 12 << QColor(255, 255, 0);
    QTest::newRow("13 dark yellow") << 13 << QColor(128, 128, 0);
    QTest::newRow("14 grey") << 14 << QColor(160, 160, 164);
    QTest::newRow("15 screen dark grey") << 15 << QColor(80, 80, 80);
    QTest::newRow("16 light grey") << 16 << QColor(192, 192, 192);
    QTest::newRow("17 darker grey") << 17 << QColor(128, 128, 128);
    // The ids jump from 17 to 26. Those between have no colour and belong to the fallback test.
    QTest::newRow("26 light red") << 26 << QColor(255, 64, 64);
    QTest::newRow("27 orange") << 27 << QColor(255, 102, 0);
    // Same value as id 3, so two ids may share one colour and a colour cannot be traced back to a
    // single id.
    QTest::newRow("28 maroon") << 28 << QColor(128, 0, 0);
    QTest::newRow("29 amber") << 29 << QColor(255, 204, 0);
    QTest::newRow("30 night blue") << 30 << QColor(0, 0, 51);
}

void TestGraphicsUtilities::colorById()
{
    QFETCH(int, id);
    QFETCH(QColor, expected);

    TestIoManager io;
    const QColor color = GraphicsUtilities::getColorByID(id);
    // Comparing rgba() looks at the 8-bit channels only, whereas QColor's own comparison also
    // takes in the colour model and the 16-bit components.
    QCOMPARE(color.rgba(), expected.rgba());
    QCOMPARE(color.alpha(), 255);
    QVERIFY(io.lines.isEmpty());
}

void TestGraphicsUtilities::unknownIdGivesRed_data()
{
    QTest::addColumn<int>("id");
    // The rows take both ends of the gap, 18 and 25, one id inside it, and the first id beyond
    // each end of the table.
    QTest::newRow("18, first gap") << 18;
    QTest::newRow("20") << 20;
    QTest::newRow("25, last gap") << 25;
    QTest::newRow("31, past the end") << 31;
    QTest::newRow("-1") << -1;
}

void TestGraphicsUtilities::unknownIdGivesRed()
{
    QFETCH(int, id);

    TestIoManager io;
    const QColor color = GraphicsUtilities::getColorByID(id);
    // Red of id 2, not the light red of id 26.
    QCOMPARE(color.rgba(), QColor(255, 0, 0).rgba());
    // One lookup gives exactly one line, at level 3. The error log stays empty, so callers carry
    // on with the returned colour.
    QCOMPARE(io.lines.size(), 1);
    QCOMPARE(io.lines[0].level, 3);
    QCOMPARE(io.lines[0].text, QStringLiteral("\"using LIGHTRED as standard color\""));
    // The logged place names the function that reported, which tells the warning apart from one
    // raised elsewhere.
    QVERIFY(io.lines[0].place.contains(QStringLiteral("getColorByID")));
    // Not fatal.
    QVERIFY(io.errorLog.isEmpty());
    QVERIFY(!io.hasFailure());
}

void TestGraphicsUtilities::setWidgetColorsSetsEveryGroup()
{
    TestIoManager io;
    QWidget widget;
    // Nine different channel values make sure that swapped roles or swapped channels cannot go
    // unnoticed.
    const QColor text(1, 2, 3), background(4, 5, 6), highlight(7, 8, 9);
    setWidgetColors(&widget, text, background, highlight);

    const QPalette palette = widget.palette();
    // A palette keeps separate colours for each group. If one were left out, the widget would
    // change colour when its window loses focus or when it is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(palette.color(group, QPalette::WindowText), text);
        QCOMPARE(palette.color(group, QPalette::Window), background);
        QCOMPARE(palette.color(group, QPalette::Highlight), highlight);
    }
    // The two getters must read the same roles that were written: WindowText for the foreground
    // and Window for the background.
    QCOMPARE(getForegroundColor(&widget), text);
    QCOMPARE(getBackgroundColor(&widget), background);
    QVERIFY(io.lines.isEmpty());
}

void TestGraphicsUtilities::invalidColorLeavesItsRole_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("highlight");

    const QColor green(0, 255, 0);
    // A default-constructed QColor is invalid and stands for a role that is to be left alone. In
    // this row Window turns green, while WindowText stays at (11, 12, 13) and Highlight at (17,
    // 18, 19).
    QTest::newRow("background only") << QColor() << green << QColor();
    QTest::newRow("text only") << green << QColor() << QColor();
    QTest::newRow("highlight only") << QColor() << QColor() << green;
    QTest::newRow("none") << QColor() << QColor() << QColor();
}

void TestGraphicsUtilities::invalidColorLeavesItsRole()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QColor, highlight);

    QWidget widget;
    const QColor oldText(11, 12, 13), oldBackground(14, 15, 16), oldHighlight(17, 18, 19);
    // The first call gives all roles known colours that differ from the default palette's, so a
    // role that was reset rather than kept is noticed after the second call.
    setWidgetColors(&widget, oldText, oldBackground, oldHighlight);
    setWidgetColors(&widget, text, background, highlight);

    const QPalette palette = widget.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The expected colour follows the rule under test: the new one if it is valid, else the
        // one from the first call.
        QCOMPARE(palette.color(group, QPalette::WindowText), text.isValid() ? text : oldText);
        QCOMPARE(palette.color(group, QPalette::Window),
                 background.isValid() ? background : oldBackground);
        QCOMPARE(palette.color(group, QPalette::Highlight),
                 highlight.isValid() ? highlight : oldHighlight);
    }
}

void TestGraphicsUtilities::readablePicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readable");

    // The literals suit the QString column because Qt Test stores a const char pointer in a data
    // row as a QString.
    QTest::newRow("compiled-in picture") << ":/Resources/manometer1.png" << true;
    QTest::newRow("missing") << ":/Resources/no-such-picture.png" << false;
    QTest::newRow("not a picture") << ":/Resources/buttontest.xml" << false;
    QTest::newRow("empty path") << QString() << false;
}

void TestGraphicsUtilities::readablePicture()
{
    QFETCH(QString, path);
    QFETCH(bool, readable);
    // Each unusable path, including a null string, has to come back as a plain false, so callers
    // can ask before they load a picture.
    QCOMPARE(isReadablePicture(path), readable);
}

CORVANA_TEST_MAIN(TestGraphicsUtilities)
#include "tst_graphicsutilities.moc"
