/*
 * Checks how a CO2 curve takes its title and vertical scale from the unit setting and how it draws
 * values. One font fixture is built before the first test and lives until the last; the tests
 * reach its log records through the io pointer, and init() empties them so that counts cover one
 * test only. Each test makes its own curve, so no unit carries over from one to the next.
 */
#include "app/globals.h"
#include "app/logging.h"
#include "display/co2curve.h"
#include "display/fontcollection.h"
#include "support/curvefixture.h"
#include "support/fontfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>
#include <memory>

namespace {

using namespace curvetest;

const QColor DARK_MAGENTA(128, 0, 128);
const QColor BLACK(0, 0, 0);

} // namespace

class TestCO2Curve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void scalePerUnit_data();
    void scalePerUnit();
    void unknownUnitIsLoggedAndIgnored();
    void valuesAreDrawnInTenths();

private:
    std::unique_ptr<FontFixture> fixture;
    TestIoManager *io = nullptr;
    FontCollection *fonts = nullptr;
};

void TestCO2Curve::initTestCase()
{
    fixture = std::make_unique<FontFixture>();
    io = &fixture->io;
    fonts = &fixture->fonts;
}

void TestCO2Curve::cleanupTestCase()
{
    fixture.reset();
}

void TestCO2Curve::init()
{
    io->clearRecords();
}

void TestCO2Curve::scalePerUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("scale");

    // The second number is the top of the scale in tenths: 100 stands for 10.0 in the rows for
    // vol% and kPa.
    QTest::newRow("mmHg") << 0 << "CO2 (mmHg)" << QList<int> {0, 800, 200, 200, 10};
    QTest::newRow("vol%") << 1 << "CO2 (vol%)" << QList<int> {0, 100, 20, 20, 10};
    QTest::newRow("kPa") << 2 << "CO2 (kPa)" << QList<int> {0, 100, 20, 20, 10};
}

void TestCO2Curve::scalePerUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, title);
    QFETCH(QList<int>, scale);

    CO2Curve curve;
    // A new curve has a scale that no row expects, so the later comparison passes only if
    // setUnit() replaced it.
    QCOMPARE(vScale(curve), (QList<int> {0, 80, 10, 20, 10}));
    curve.setUnit(unit);
    QCOMPARE(curve.getTitle(), title);
    QCOMPARE(vScale(curve), scale);
    QCOMPARE(curve.getHScale().right, 12);
    QVERIFY(io->lines.isEmpty());
}

void TestCO2Curve::unknownUnitIsLoggedAndIgnored()
{
    CO2Curve curve;
    // Gives the curve a known state which the rejected unit 3 must leave alone.
    curve.setUnit(0);
    curve.setUnit(3);
    QCOMPARE(io->countLines(QStringLiteral("unknown CO2Unit=3"), LOG_LEVEL_ERROR), 1);
    QCOMPARE(curve.getTitle(), QStringLiteral("CO2 (mmHg)"));
    QCOMPARE(vScale(curve), (QList<int> {0, 800, 200, 200, 10}));
    QVERIFY(!io->hasFailure());
}

void TestCO2Curve::valuesAreDrawnInTenths()
{
    CO2Curve curve;
    curve.resize(W, H);
    curve.setUnit(1);
    curve.appendValue(5.0f);
    // The zero fills only the bottom row of the next column: row 104 stays black there.
    curve.appendValue(0.0f);
    const QImage image = curve.grab().toImage();

    // 5 vol% is half of 0..10: row 62 down to the bottom at row 105, in dark magenta.
    QCOMPARE(QColor(image.pixel(45, 61)), BLACK);
    QCOMPARE(QColor(image.pixel(45, 62)), DARK_MAGENTA);
    QCOMPARE(QColor(image.pixel(45, 105)), DARK_MAGENTA);
    QCOMPARE(QColor(image.pixel(46, 104)), BLACK);
    QCOMPARE(QColor(image.pixel(46, 105)), DARK_MAGENTA);
}

CORVANA_TEST_MAIN(TestCO2Curve)
#include "tst_co2curve.moc"
