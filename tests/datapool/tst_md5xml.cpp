/*
 * Tests how XML documents are signed with an MD5 checksum and verified again. The signed form is a
 * 40-byte comment line holding the digest, followed by the body that the digest covers. Valid
 * documents must survive the round trip, and damaged data must come back as a null document. A
 * recorder renewed for every row shows whether a rejection was silent or logged one line at level
 * 3.
 */
#include "datapool/md5xml.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <memory>

namespace {

// Text that can't be parsed is not reported here; it leaves a null document.
QDomDocument parse(const QString &text)
{
    QDomDocument document;
    document.setContent(text);
    return document;
}

// Builds the signed layout around any bytes, with a matching digest. That allows bodies which no
// document would produce, such as an empty or malformed one.
QByteArray signRaw(const QByteArray &body)
{
    return "<!--" + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + "-->\n"
        + body;
}

} // namespace

class TestMd5Xml : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedFormAndRoundTrip_data();
    void signedFormAndRoundTrip();
    void headerMarksAreNotCompared();
    void rejected_data();
    void rejected();
    void malformedBodyReportsItsPosition();

private:
    // Empty outside init and cleanup. Qt Test calls the _data functions before init, so signing
    // done there is not recorded.
    std::unique_ptr<TestIoManager> io;
};

// Runs before each data row, so line counts start at zero every time.
void TestMd5Xml::init()
{
    io = std::make_unique<TestIoManager>();
}

void TestMd5Xml::cleanup()
{
    io.reset();
}

void TestMd5Xml::signedFormAndRoundTrip_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("store") << QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ServiceMode><presets><IPPV><KIND>"
        "<PEEP int=\"5\"/></KIND></IPPV></presets><misc><LANGUAGE string=\"DE\"/></misc>"
        "</ServiceMode>");
    QTest::newRow("non-latin text") << QStringLiteral(
        "<root><a string=\"\u0420\u0443\u0441\u0441\u043a\u0438\u0439 \u4e2d\u6587\"/></root>");
    QTest::newRow("empty root") << QStringLiteral("<x/>");
}

void TestMd5Xml::signedFormAndRoundTrip()
{
    QFETCH(QString, xml);
    const QDomDocument document = parse(xml);
    QVERIFY(!document.isNull());

    const QByteArray data = Md5Xml::sign(document);
    const QByteArray body = document.toByteArray(1);
    QVERIFY(data.startsWith("<!--"));
    // Offsets of the layout: opening mark 0 to 3, digest 4 to 35, closing mark with line feed 36
    // to 39, body from 40.
    QCOMPARE(data.mid(36, 4), QByteArray("-->\n"));
    QCOMPARE(data.mid(40), body);
    const QByteArray digest = data.mid(4, 32);
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(digest)).hasMatch());
    QCOMPARE(digest, QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());

    const QDomDocument verified = Md5Xml::verify(data);
    QVERIFY(!verified.isNull());
    QCOMPARE(verified.toString(1), document.toString(1));
    QCOMPARE(io->lines.size(), 0);
}

void TestMd5Xml::headerMarksAreNotCompared()
{
    QByteArray data = Md5Xml::sign(parse("<root><a int=\"1\"/></root>"));
    // Both replacements keep the length, so digest and body stay at their offsets and only the
    // marks differ.
    data.replace(0, 4, "####");
    data.replace(36, 4, "####");
    QVERIFY(!Md5Xml::verify(data).isNull());
}

// An empty message means that the data must be rejected without a log line.
void TestMd5Xml::rejected_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QByteArray good = Md5Xml::sign(parse("<root><value int=\"42\"/></root>"));
    const QByteArray storedDigest = good.mid(4, 32);

    QByteArray bodyEdited = good;
    bodyEdited[good.indexOf("42") + 1] = '3';
    // The message quotes the digest stored in the comment, not the one calculated from the body.
    QTest::newRow("one body byte edited")
        << bodyEdited << QStringLiteral("\"wrong checksum should be %1\"").arg(storedDigest);

    QByteArray digestEdited = good;
    // Offset 10 lies inside the digest. The choice guarantees a real change, since an a becomes b
    // and anything else a.
    digestEdited[10] = digestEdited[10] == 'a' ? 'b' : 'a';
    QTest::newRow("one comment digit edited")
        << digestEdited
        << QStringLiteral("\"wrong checksum should be %1\"").arg(digestEdited.mid(4, 32));

    QByteArray upper = good;
    // The same digest value in capitals is rejected, so the digits are compared as text.
    upper.replace(4, 32, storedDigest.toUpper());
    QTest::newRow("upper-case digits")
        << upper << QStringLiteral("\"wrong checksum should be %1\"").arg(storedDigest.toUpper());

    // The digest fits the empty body, so it is the absent body that leads to the rejection.
    QTest::newRow("empty body, exactly 40 bytes") << signRaw(QByteArray()) << QString();
    QTest::newRow("shorter than the comment") << good.left(39) << QString();
    QTest::newRow("nothing") << QByteArray() << QString();
}

void TestMd5Xml::rejected()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QVERIFY(Md5Xml::verify(data).isNull());
    if (message.isEmpty()) {
        QCOMPARE(io->lines.size(), 0);
    } else {
        QCOMPARE(io->lines.size(), 1);
        QCOMPARE(io->lines[0].level, 3);
        QCOMPARE(io->lines[0].text, message);
    }
}

void TestMd5Xml::malformedBodyReportsItsPosition()
{
    const QByteArray data = signRaw("<root>\n <a int=\"1\">\n</root>\n");
    QVERIFY(Md5Xml::verify(data).isNull());
    QCOMPARE(io->lines.size(), 1);
    QCOMPARE(io->lines[0].level, 3);
    const QRegularExpression form("^\"failed to parse xml at (\\d+),(\\d+) '.+'\"$");
    const auto match = form.match(io->lines[0].text);
    QVERIFY2(match.hasMatch(), qPrintable(io->lines[0].text));
    QCOMPARE(match.captured(1).toInt(), 3);
}

CORVANA_TEST_MAIN(TestMd5Xml)
#include "tst_md5xml.moc"
