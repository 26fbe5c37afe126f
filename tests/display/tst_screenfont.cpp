// The compiled-in font on a system without any fonts of its own: every character of the
// definition, of every language file and of the screen's symbols must come from it.
#include "display/fontcollection.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

namespace {

// Families the platform lists even when fontconfig knows no font at all.
const QStringList GENERIC_FAMILIES
    = {QStringLiteral("Sans Serif"), QStringLiteral("Serif"), QStringLiteral("Monospace")};

// Walks the tree depth first and gathers element text and attribute values. The attributes of the
// node passed in are not read, so callers pass the document, whose child is the root element.
void collectTexts(const QDomNode &node, QStringList &texts)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText() || child.isCDATASection()) {
            // Whitespace between tags can arrive as text nodes too; trimmed to nothing, it is
            // dropped.
            const QString text = child.nodeValue().trimmed();
            if (!text.isEmpty())
                texts.append(text);
        } else if (child.isElement()) {
            const QDomNamedNodeMap attributes = child.attributes();
            for (int i = 0; i < attributes.count(); ++i)
                texts.append(attributes.item(i).nodeValue());
            collectTexts(child, texts);
        }
    }
}

// Every run of the laid-out text uses the compiled-in face of the font's weight, and every
// character has a glyph of its own there.
QString checkCovered(const QString &text, const QFont &font)
{
    // Returns a description of the first problem, or an empty string when the text is covered. An
    // empty text, such as an empty attribute, has no glyph run and passes.
    QString laidOut = text;
    // QTextLayout takes U+2028 as a forced line break inside one text.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QString style = font.bold() ? QStringLiteral("Bold") : QStringLiteral("Regular");
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (raw.familyName() != QLatin1String("Kavix Sans") || raw.styleName() != style)
            return QStringLiteral("run in %1 %2").arg(raw.familyName(), raw.styleName());
        if (run.glyphIndexes().contains(0))
            return QStringLiteral("missing glyph in a run");
        // This walks text, not laidOut: a newline is a control character and is skipped, while
        // U+2028 would count as printable and need a glyph. isPrint() is also false for
        // private-use characters, so U+E000 is judged by the family and the glyph index alone.
        for (const uint ucs4 : text.toUcs4()) {
            if (QChar::isPrint(ucs4) && QChar::category(ucs4) != QChar::Separator_Space
                && !raw.supportsCharacter(ucs4))
                return QStringLiteral("no glyph for U+%1").arg(ucs4, 4, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

// The Windows-platform text of one record of a font's naming table, or empty.
QString nameRecord(const QByteArray &table, quint16 nameId)
{
    // The table starts with three 16-bit big-endian numbers: the format, the record count and the
    // offset of the text storage. Less than 6 bytes cannot hold them.
    if (table.size() < 6)
        return QString();
    const auto *data = reinterpret_cast<const uchar *>(table.constData());
    const int count = qFromBigEndian<quint16>(data + 2);
    const int storage = qFromBigEndian<quint16>(data + 4);
    // Records take 12 bytes each after the header, so the second one (i = 1) ends at byte 30. The
    // size test keeps a count larger than the table from reading past its end.
    for (int i = 0; i < count && 6 + 12 * (i + 1) <= table.size(); ++i) {
        const uchar *record = data + 6 + 12 * i;
        // Platform 3 is Windows. The first record with the wanted name is taken, whatever its
        // language.
        if (qFromBigEndian<quint16>(record) != 3 || qFromBigEndian<quint16>(record + 6) != nameId)
            continue;
        const int length = qFromBigEndian<quint16>(record + 8);
        const int offset = storage + qFromBigEndian<quint16>(record + 10);
        // Offset and length come from the font file, so the end is checked before any text is
        // read.
        if (offset + length > table.size())
            return QString();
        QString text;
        // Windows names are UTF-16 in big-endian order, two bytes for each QChar. The at + 1 test
        // leaves out a single odd byte at the end.
        for (int at = offset; at + 1 < offset + length; at += 2)
            text.append(QChar(qFromBigEndian<quint16>(data + at)));
        return text;
    }
    return QString();
}

} // namespace

class TestScreenFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void familyIsKavixSans();
    void symbols_data();
    void symbols();
    void textFilesAreCompiledIn();
    void textFiles_data();
    void textFiles();
    void fontCollectionUsesIt();
    void licenceNoticesTravelWithTheFont_data();
    void licenceNoticesTravelWithTheFont();

private:
    // -1 is also what addApplicationFont() returns on failure.
    int fontId = -1;
};

void TestScreenFont::initTestCase()
{
    // A system font could fill in for a missing glyph and hide the gap. When a check fails here,
    // QTest skips the test functions.
    for (const QString &family : QFontDatabase::families())
        QVERIFY2(GENERIC_FAMILIES.contains(family), qPrintable("system font found: " + family));
    QVERIFY(QFile::exists(QStringLiteral(":kavixsans.ttf")));
    // The registration holds for the whole application, so the later tests can ask for the font by
    // family name alone.
    fontId = QFontDatabase::addApplicationFont(QStringLiteral(":kavixsans.ttf"));
    QVERIFY(fontId >= 0);
}

void TestScreenFont::familyIsKavixSans()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    QVERIFY(!families.isEmpty());
    for (const QString &family : families)
        QCOMPARE(family, QStringLiteral("Kavix Sans"));
    const QStringList styles = QFontDatabase::styles(QStringLiteral("Kavix Sans"));
    QVERIFY(styles.contains(QStringLiteral("Regular")));
    QVERIFY(styles.contains(QStringLiteral("Bold")));
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestScreenFont::symbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("limit-alarm mark U+E000") << QStringLiteral(u"\uE000");
    QTest::newRow("watch U+231A") << QStringLiteral(u"\u231A");
    QTest::newRow("subscript two U+2082") << QStringLiteral(u"CO\u2082 O\u2082i");
    QTest::newRow("delta") << QStringLiteral(u"\u0394P");
    QTest::newRow("triangles, circles, boxes")
        << QStringLiteral(u"\u25B2\u25BC\u25CF\u25CB\u2610\u2611");
}

void TestScreenFont::symbols()
{
    QFETCH(QString, text);
    // Regular and bold are separate faces, and a glyph present in one may be absent from the
    // other.
    for (const bool bold : {false, true}) {
        QFont font(QStringLiteral("Kavix Sans"));
        font.setPixelSize(20);
        font.setBold(bold);
        const QString problem = checkCovered(text, font);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestScreenFont::textFilesAreCompiledIn()
{
    QVERIFY(QFile::exists(QStringLiteral(":/Resources/mainapplication.xml")));
    const QDir languages(QStringLiteral(":/Resources/lang"));
    // textFiles_data() makes its rows from the files it finds, so a language file left out of the
    // resources would just have no row. The fixed count catches that, and it must change when a
    // language is added or removed.
    QCOMPARE(languages.entryList({QStringLiteral("*.xml")}, QDir::Files).size(), 20);
}

void TestScreenFont::textFiles_data()
{
    QTest::addColumn<QString>("path");

    QStringList paths;
    const QDir languages(QStringLiteral(":/Resources/lang"));
    for (const QString &name : languages.entryList({QStringLiteral("*.xml")}, QDir::Files))
        paths.append(languages.filePath(name));
    // A missing file fails its row (and textFilesAreCompiledIn), never skips it.
    paths.append(QStringLiteral(":/Resources/mainapplication.xml"));
    for (const QString &path : paths)
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

void TestScreenFont::textFiles()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    QStringList texts;
    // Attribute values are collected whatever they mean, so numbers and names in the file must be
    // covered by the font as well as visible text.
    collectTexts(document, texts);
    QVERIFY(!texts.isEmpty());

    for (const bool bold : {false, true}) {
        QFont font(QStringLiteral("Kavix Sans"));
        font.setPixelSize(16);
        font.setBold(bold);
        for (const QString &text : texts) {
            const QString problem = checkCovered(text, font);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(problem + " in \"" + text
                                + "\"; regenerate the font with resources/font/build_font.py"));
        }
    }
}

void TestScreenFont::fontCollectionUsesIt()
{
    // Declared before the collection, so it outlives it and can show at the end that nothing was
    // logged.
    TestIoManager io;
    const FontCollection collection;
    for (int id = 0; id < FontCollection::FONT_COUNT; ++id) {
        // QFontInfo describes the font that was really matched; QFont itself would only repeat the
        // requested family and weight.
        const QFontInfo info(collection.getFont(id));
        QCOMPARE(info.family(), QStringLiteral("Kavix Sans"));
        // Ids 11 and 13 are the regular fonts; the others must come out bold.
        QCOMPARE(info.bold(), id != 11 && id != 13);
    }
    QVERIFY(io.lines.isEmpty());
    QVERIFY(!io.hasFailure());
}

void TestScreenFont::licenceNoticesTravelWithTheFont_data()
{
    QTest::addColumn<QString>("notice");
    QTest::newRow("font licence") << QStringLiteral("SIL OPEN FONT LICENSE Version 1.1");
    QTest::newRow("Latin source") << QStringLiteral("Copyright (c) 2012 Red Hat, Inc.");
    QTest::newRow("Latin fallback and Thai sources")
        << QStringLiteral("Bitstream Vera Fonts Copyright");
    QTest::newRow("Arev glyphs of the Latin fallback") << QStringLiteral("Arev Fonts Copyright");
    QTest::newRow("CJK source") << QStringLiteral("Adobe");
}

// The compiled-in copy is a copy of the font too: the notices that the sources' licences ask
// every copy to carry are in its licence description, not only in the files beside it.
void TestScreenFont::licenceNoticesTravelWithTheFont()
{
    QFETCH(QString, notice);
    for (const bool bold : {false, true}) {
        QFont font(QStringLiteral("Kavix Sans"));
        font.setPixelSize(16);
        font.setBold(bold);
        const QRawFont raw = QRawFont::fromFont(font);
        // Checked first, because the licence text of a substitute font would prove nothing about
        // this one.
        QCOMPARE(raw.familyName(), QStringLiteral("Kavix Sans"));
        // Name 13 of the table is the licence description. The temporary table lives until the
        // call returns, and the text is copied out before that.
        const QString licence = nameRecord(raw.fontTable("name"), 13);
        QVERIFY2(licence.contains(notice), qPrintable(raw.styleName() + ": " + notice));
    }
}

// fontconfig is pointed at an empty folder before the application starts, so that the only
// font is the compiled-in one.
CORVANA_TEST_MAIN_ISOLATED_FONTS(TestScreenFont)

#include "tst_screenfont.moc"
