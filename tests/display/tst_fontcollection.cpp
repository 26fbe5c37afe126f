/*
 * Checks the table of fonts that a FontCollection offers by id, its text measuring, and what it
 * reports for bad ids or unusable fonts. The font database is shared by the whole process, so each
 * test registers the font through a scoped ApplicationFont and leaves the database as it was. The
 * order inside a test matters: first the TestIoManager that collects the reports, then the font,
 * then the collection, which picks its family and measures its fonts while it is being built.
 */
#include "display/fontcollection.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

// Adds the compiled-in font for the lifetime of the object, as the skin window does.
class ApplicationFont
{
public:
    ApplicationFont()
        : id(QFontDatabase::addApplicationFont(QStringLiteral(":kavixsans.ttf")))
    {
    }
    explicit ApplicationFont(const QString &path)
        : id(QFontDatabase::addApplicationFont(path))
    {
    }
    // Tests that expect the family to be absent depend on this removal, because a registered font
    // would otherwise stay for the rest of the process.
    ~ApplicationFont() { QFontDatabase::removeApplicationFont(id); }
    // Qt returns -1 when a font cannot be loaded, hence the checks for id >= 0.
    const int id;
};

} // namespace

class TestFontCollection : public QObject
{
    Q_OBJECT

private slots:
    void fontsById_data();
    void fontsById();
    void metricsBelongToTheirFont();
    void lengthInPixel();
    void unknownIdIsFatal_data();
    void unknownIdIsFatal();
    void withoutCompiledInFontTheFamilyIsSansSerif();
    void fontThatDidNotLoadIsFatal();
};

void TestFontCollection::fontsById_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    const int sizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 120};
    for (int id = 0; id < 18; ++id) {
        // Ids 11 (22 px) and 13 (26 px) are the two regular faces; the other sixteen are bold.
        const bool bold = id != 11 && id != 13;
        QTest::addRow("id %d, %d px%s", id, sizes[id], bold ? " bold" : "")
            << id << sizes[id] << bold;
    }
}

void TestFontCollection::fontsById()
{
    QFETCH(int, id);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);

    TestIoManager io;
    ApplicationFont compiledIn;
    QVERIFY(compiledIn.id >= 0);
    const FontCollection collection;

    const QFont font = collection.getFont(id);
    // QFont merely repeats what was requested, even when Qt has to substitute another face. That
    // is why QFontInfo is asked as well further down.
    QCOMPARE(font.family(), QStringLiteral("Kavix Sans"));
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight(), bold ? QFont::Bold : QFont::Normal);
    QVERIFY(!font.italic());
    // The face actually used is the compiled-in one in the matching style.
    const QFontInfo info(font);
    QCOMPARE(info.family(), QStringLiteral("Kavix Sans"));
    QCOMPARE(info.styleName(), bold ? QStringLiteral("Bold") : QStringLiteral("Regular"));
    QCOMPARE(info.pixelSize(), pixelSize);
    // Building the collection and looking up a valid id must not log anything.
    QVERIFY(io.lines.isEmpty());
    QVERIFY(!io.hasFailure());
}

void TestFontCollection::metricsBelongToTheirFont()
{
    TestIoManager io;
    ApplicationFont compiledIn;
    const FontCollection collection;
    for (int id = 0; id < FontCollection::FONT_COUNT; ++id)
        QCOMPARE(collection.getFontMetrics(id), QFontMetrics(collection.getFont(id)));
    // The loop alone would also pass if every id gave the same font. The pixel sizes here are 120
    // and 6, a ratio of 20, so a factor of 5 leaves ample room for rounding in the small font.
    QVERIFY(collection.getFontMetrics(17).height() > 5 * collection.getFontMetrics(0).height());
}

void TestFontCollection::lengthInPixel()
{
    TestIoManager io;
    ApplicationFont compiledIn;
    const FontCollection collection;

    const QString text = QStringLiteral("PEEP 12 mbar");
    for (int id = 0; id < FontCollection::FONT_COUNT; ++id) {
        QVERIFY(collection.getLengthInPixel(id, QStringLiteral("X")) > 1);
        // The length is the width of the bounding rectangle, which can differ from the horizontal
        // advance of the same text.
        QCOMPARE(collection.getLengthInPixel(id, text),
                 collection.getFontMetrics(id).boundingRect(text).width());
    }
    QVERIFY(collection.getLengthInPixel(17, text) > 10 * collection.getLengthInPixel(0, text));
    QVERIFY(collection.getLengthInPixel(7, QStringLiteral("XX"))
            > collection.getLengthInPixel(7, QStringLiteral("X")));
    // An empty text measures 0 and is not reported as an error, unlike the 0 that an unknown id
    // gives.
    QCOMPARE(collection.getLengthInPixel(7, QString()), 0);
    QVERIFY(io.lines.isEmpty());
}

void TestFontCollection::unknownIdIsFatal_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("18, one past the last") << 18;
    QTest::newRow("-1") << -1;
    QTest::newRow("1000") << 1000;
}

void TestFontCollection::unknownIdIsFatal()
{
    QFETCH(int, id);

    TestIoManager io;
    ApplicationFont compiledIn;
    const FontCollection collection;
    // The quotation marks are part of the logged text and have to match too.
    const QString text = QStringLiteral("\"font with id=%1 doesn't exist in map\"").arg(id);

    // Each request still returns something usable after the report: a default font, metrics equal
    // to those of id 0, and a length of 0. The extra call with id 0 is valid and adds no line, so
    // three lines are expected below.
    QCOMPARE(collection.getFont(id), QFont());
    QCOMPARE(collection.getFontMetrics(id), collection.getFontMetrics(0));
    QCOMPARE(collection.getLengthInPixel(id, QStringLiteral("X")), 0);

    // Three requests, three level-4 lines, each followed by the fatal path.
    QCOMPARE(io.lines.size(), 3);
    for (const TestIoManager::LogLine &line : io.lines) {
        QCOMPARE(line.level, 4);
        QCOMPARE(line.text, text);
        QVERIFY(line.place.startsWith(QLatin1Char('[')));
    }
    QCOMPARE(io.errorLog.size(), 3);
    QCOMPARE(io.errorNumberAt(0), 256);
    QVERIFY(io.hasFailure());
}

void TestFontCollection::withoutCompiledInFontTheFamilyIsSansSerif()
{
    TestIoManager io;
    // Holds only if the earlier tests have removed their font and the family is not installed on
    // the machine.
    QVERIFY(!QFontDatabase::families().contains(QStringLiteral("Kavix Sans")));
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Sans Serif"));
    const FontCollection collection;
    for (int id = 0; id < FontCollection::FONT_COUNT; ++id)
        QCOMPARE(collection.getFont(id).family(), QStringLiteral("Sans Serif"));

    {
        // The inner block ends the font's registration at its closing brace. The family is looked
        // up anew on each call, so the answer changes to Kavix Sans and back again.
        ApplicationFont compiledIn;
        QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
    }
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Sans Serif"));
}

void TestFontCollection::fontThatDidNotLoadIsFatal()
{
    TestIoManager io;
    // A face of the family whose glyphs have neither outline nor advance measures "X" as 0.
    ApplicationFont broken(QStringLiteral(":/fixtures/emptyglyphs.ttf"));
    // The file has to load and supply the family name. Otherwise the collection would fall back to
    // Sans Serif and the failure under test would not occur.
    QVERIFY(broken.id >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));

    const FontCollection collection;
    // Building the collection is enough to cause the reports, one for each font. They come in id
    // order, which lets the loop use the id as the index into the lines.
    QCOMPARE(io.lines.size(), FontCollection::FONT_COUNT);
    for (int id = 0; id < FontCollection::FONT_COUNT; ++id) {
        QCOMPARE(io.lines[id].level, 4);
        QCOMPARE(io.lines[id].text,
                 QStringLiteral("\"Assertion \"failed to load font=%1\" failed.\"").arg(id));
    }
    QCOMPARE(io.errorLog.size(), FontCollection::FONT_COUNT);
    QVERIFY(io.hasFailure());
    // The fonts are there all the same.
    QCOMPARE(collection.getFont(17).pixelSize(), 120);
}

CORVANA_TEST_MAIN(TestFontCollection)
#include "tst_fontcollection.moc"
