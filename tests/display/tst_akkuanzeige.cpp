/*
 * Checks the battery pictures that AkkuAnzeige hands out by number. Ids 1 to 11 must each give an
 * 85x50 pixmap equal to its resource file and leave the log empty. The numbers just outside that
 * range, 0 and 12, must give null and one fatal line. Each test creates its TestIoManager before
 * the pictures, so loading them is logged there too.
 */
#include "display/akkuanzeige.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>

class TestAkkuAnzeige : public QObject
{
    Q_OBJECT

private slots:
    void pictureById_data();
    void pictureById();
    void unknownIdIsFatal_data();
    void unknownIdIsFatal();
};

void TestAkkuAnzeige::pictureById_data()
{
    QTest::addColumn<unsigned int>("id");
    QTest::addColumn<QString>("file");
    const char *const names[]
        = {"00", "20", "40", "60", "80", "00-l", "20-l", "40-l", "60-l", "80-l", "defekt"};
    // Ids follow the order of names, so "00" is 1, "00-l" is 6 and "defekt" is 11.
    unsigned int id = 1;
    for (const char *name : names) {
        const QString file = QStringLiteral(":/Resources/batterie-%1.png").arg(QLatin1String(name));
        QTest::addRow("%u %s", id, name) << id << file;
        ++id;
    }
}

void TestAkkuAnzeige::pictureById()
{
    QFETCH(unsigned int, id);
    QFETCH(QString, file);
    TestIoManager io;
    const AkkuAnzeige pictures;
    const QPixmap *picture = pictures.getAkkuAnzeigeBitMapByID(id);
    QVERIFY(picture);
    QCOMPARE(picture->size(), QSize(85, 50));
    QCOMPARE(picture->toImage(), QPixmap(file).toImage());
    QVERIFY(!io.hasFailure());
    QVERIFY(io.lines.isEmpty());
}

void TestAkkuAnzeige::unknownIdIsFatal_data()
{
    QTest::addColumn<unsigned int>("id");
    QTest::newRow("0") << 0u;
    QTest::newRow("12") << 12u;
}

void TestAkkuAnzeige::unknownIdIsFatal()
{
    QFETCH(unsigned int, id);
    TestIoManager io;
    const AkkuAnzeige pictures;
    // Loading must be clean, so the failure below comes from the lookup.
    QVERIFY(!io.hasFailure());
    QCOMPARE(pictures.getAkkuAnzeigeBitMapByID(id), nullptr);
    QCOMPARE(
        io.countLines(QStringLiteral("\"failed to get bitmap, returning 0\""), LOG_LEVEL_FATAL), 1);
    QVERIFY(io.hasFailure());
    QCOMPARE(io.errorLog.size(), 1);
}

CORVANA_TEST_MAIN(TestAkkuAnzeige)
#include "tst_akkuanzeige.moc"
