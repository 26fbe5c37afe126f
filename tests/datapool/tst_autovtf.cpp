#include "datapool/autovtf.h"
#include "datapool/datenpool.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <memory>

class TestAutoVtF : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void table_data();
    void table();
    void heightOffTheGridIsFatal_data();
    void heightOffTheGridIsFatal();

private:
    std::unique_ptr<TestDevice> device;
};

void TestAutoVtF::init()
{
    device = std::make_unique<TestDevice>();
}

void TestAutoVtF::cleanup()
{
    device.reset();
}

void TestAutoVtF::table_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("male");
    QTest::addColumn<int>("vtKg");
    QTest::addColumn<int>("vt");
    QTest::addColumn<int>("freq");
    QTest::newRow("175 male") << 175 << true << 6 << 420 << 12;
    QTest::newRow("175 female") << 175 << false << 6 << 390 << 12;
    QTest::newRow("175 male, 8 ml/kg") << 175 << true << 8 << 560 << 12;
    QTest::newRow("50, smallest") << 50 << true << 6 << 30 << 30;
    QTest::newRow("150 male: no extra weight") << 150 << true << 6 << 246 << 16;
    QTest::newRow("155 male: 5 kg more") << 155 << true << 6 << 312 << 15;
    QTest::newRow("155 female") << 155 << false << 6 << 282 << 15;
    QTest::newRow("130") << 130 << false << 6 << 162 << 19;
    QTest::newRow("215 female") << 215 << false << 6 << 612 << 11;
    QTest::newRow("220 female") << 220 << false << 6 << 636 << 10;
    QTest::newRow("250 male, largest") << 250 << true << 10 << 1380 << 10;
}

void TestAutoVtF::table()
{
    QFETCH(int, height);
    QFETCH(bool, male);
    QFETCH(int, vtKg);
    QFETCH(int, vt);
    QFETCH(int, freq);
    device->datenpool->getEPByID(EinstellParameterSet::VtKg)->setValue(vtKg);
    const AutoVtF result = AutoVtF::getAutoVtF(height, male);
    QCOMPARE(result.vt, vt);
    QCOMPARE(result.freq, freq);
    QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
}

void TestAutoVtF::heightOffTheGridIsFatal_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("172") << 172;
    QTest::newRow("45") << 45;
    QTest::newRow("255") << 255;
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
}

void TestAutoVtF::heightOffTheGridIsFatal()
{
    QFETCH(int, height);
    const AutoVtF result = AutoVtF::getAutoVtF(height, true);
    QCOMPARE(result.vt, 0);
    QCOMPARE(result.freq, 0);
    QCOMPARE(device->io.countLines(QStringLiteral("unknown patient size = %1").arg(height),
                                   LOG_LEVEL_FATAL),
             1);
    QVERIFY(device->io.hasFailure());
}

CORVANA_TEST_MAIN(TestAutoVtF)
#include "tst_autovtf.moc"
