/*
 * Feeds texts to the two number conversions and checks the result together with what is logged. A
 * text that cannot be converted gives 0, so the log line is what tells it from a real zero.
 */
#include "platform/stringutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

class TestStringUtilities : public QObject
{
    Q_OBJECT

private slots:
    void intValue_data();
    void intValue();
    void unsignedValue_data();
    void unsignedValue();
};

void TestStringUtilities::intValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");
    QTest::newRow("blanks around") << QStringLiteral(" 42 ") << 42 << false;
    QTest::newRow("negative") << QStringLiteral("-17") << -17 << false;
    QTest::newRow("plus sign") << QStringLiteral("+8") << 8 << false;
    QTest::newRow("decimal point") << QStringLiteral("4.5") << 0 << true;
    QTest::newRow("empty") << QString() << 0 << true;
    // Only decimal notation counts, so the text gives 0 and not 16.
    QTest::newRow("hexadecimal") << QStringLiteral("0x10") << 0 << true;
    QTest::newRow("word") << QStringLiteral("abc") << 0 << true;
}

void TestStringUtilities::intValue()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    // The platform must exist before the conversion, because its lines record is where the message
    // is looked for.
    TestIoManager io;
    QCOMPARE(StringUtilities::getIntValue(text), expected);
    QCOMPARE(io.lines.size(), logged ? 1 : 0);
    if (logged) {
        QCOMPARE(io.lines[0].level, 3);
        // The outer double quotes are part of the logged text, and the refused input stands
        // between single quotes.
        QCOMPARE(io.lines[0].text,
                 QStringLiteral("\"failed to convert value from '%1'\"").arg(text));
    }
}

void TestStringUtilities::unsignedValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<bool>("logged");
    // The value lies above the int limit of 2147483647 but below the unsigned limit of 4294967295.
    QTest::newRow("plain") << QStringLiteral("4000000000") << 4000000000u << false;
    // A negative number is refused and does not wrap round to 4294967295.
    QTest::newRow("negative") << QStringLiteral("-1") << 0u << true;
    QTest::newRow("empty") << QString() << 0u << true;
}

void TestStringUtilities::unsignedValue()
{
    QFETCH(QString, text);
    QFETCH(uint, expected);
    QFETCH(bool, logged);
    TestIoManager io;
    QCOMPARE(StringUtilities::getUnsignedIntValue(text), expected);
    QCOMPARE(io.lines.size(), logged ? 1 : 0);
}

CORVANA_TEST_MAIN(TestStringUtilities)
#include "tst_stringutilities.moc"
