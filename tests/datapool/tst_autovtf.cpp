/*
 * Checks the volume and rate that AutoVtF::getAutoVtF derives from a patient's height and sex.
 * Each data row writes the ml per kg into the data pool's VtKg setting, makes the call and
 * compares the result with the weight times that factor and with the rate of the height table.
 * Heights between the 5 cm steps or outside 50 to 250 must give zeros and one fatal log line. A
 * fresh TestDevice for every row supplies the pool and the log.
 */
#include "datapool/autovtf.h"
#include "datapool/datenpool.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <limits>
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
    // The volume is the table weight times ml/kg: 70 kg x 6 = 420 for the male, 65 kg x 6 = 390
    // for the female.
    QTest::newRow("175 male") << 175 << true << 6 << 420 << 12;
    QTest::newRow("175 female") << 175 << false << 6 << 390 << 12;
    QTest::newRow("175 male, 8 ml/kg") << 175 << true << 8 << 560 << 12;
    QTest::newRow("50, smallest") << 50 << true << 6 << 30 << 30;
    QTest::newRow("150 male: no extra weight") << 150 << true << 6 << 246 << 16;
    // The sexes part from 155 on: 52 kg x 6 = 312 here against 47 kg x 6 = 282 below, while at 150
    // both weigh 41 kg.
    QTest::newRow("155 male: 5 kg more") << 155 << true << 6 << 312 << 15;
    QTest::newRow("155 female") << 155 << false << 6 << 282 << 15;
    QTest::newRow("130") << 130 << false << 6 << 162 << 19;
    QTest::newRow("215 female") << 215 << false << 6 << 612 << 11;
    QTest::newRow("220 female") << 220 << false << 6 << 636 << 10;
    QTest::newRow("250 male, largest") << 250 << true << 10 << 1380 << 10;

    // Every row of the height table: height, weight female / male (kg), rate.
    const int rows[][4] = {
        {50, 5, 5, 30},      {55, 6, 6, 30},      {60, 6, 6, 30},      {65, 7, 7, 25},
        {70, 8, 8, 25},      {75, 9, 9, 25},      {80, 10, 10, 25},    {85, 11, 11, 25},
        {90, 12, 12, 20},    {95, 13, 13, 20},    {100, 15, 15, 20},   {105, 16, 16, 20},
        {110, 18, 18, 20},   {115, 20, 20, 20},   {120, 22, 22, 20},   {125, 24, 24, 20},
        {130, 27, 27, 19},   {135, 30, 30, 18},   {140, 33, 33, 17},   {145, 37, 37, 16},
        {150, 41, 41, 16},   {155, 47, 52, 15},   {160, 52, 57, 14},   {165, 56, 61, 13},
        {170, 61, 66, 13},   {175, 65, 70, 12},   {180, 70, 75, 12},   {185, 75, 80, 12},
        {190, 79, 84, 12},   {195, 84, 89, 11},   {200, 88, 93, 11},   {205, 93, 98, 11},
        {210, 97, 102, 11},  {215, 102, 107, 11}, {220, 106, 111, 10}, {225, 111, 116, 10},
        {230, 115, 120, 10}, {235, 120, 125, 10}, {240, 124, 129, 10}, {245, 129, 134, 10},
        {250, 133, 138, 10},
    };
    // Two rows per height. At 4 ml/kg the smallest height gives 4 x 5 = 20 for both sexes.
    for (const auto &row : rows) {
        QTest::addRow("%d female, 4 ml/kg", row[0]) << row[0] << false << 4 << 4 * row[1] << row[3];
        QTest::addRow("%d male, 4 ml/kg", row[0]) << row[0] << true << 4 << 4 * row[2] << row[3];
    }
}

void TestAutoVtF::table()
{
    QFETCH(int, height);
    QFETCH(bool, male);
    QFETCH(int, vtKg);
    QFETCH(int, vt);
    QFETCH(int, freq);
    // getAutoVtF has no parameter for ml/kg, so the setting must be in the pool before the call.
    device->datenpool->getEPByID(EinstellParameterSet::VtKg)->setValue(vtKg);
    const AutoVtF result = AutoVtF::getAutoVtF(height, male);
    QCOMPARE(result.vt, vt);
    QCOMPARE(result.freq, freq);
    QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
}

void TestAutoVtF::heightOffTheGridIsFatal_data()
{
    QTest::addColumn<int>("height");
    // 172 lies inside the range but is no multiple of 5; 45 and 255 are one step outside it.
    QTest::newRow("172") << 172;
    QTest::newRow("45") << 45;
    QTest::newRow("255") << 255;
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
    // The two ends of int would expose arithmetic on the height that runs before its range is
    // checked.
    QTest::newRow("most negative int") << std::numeric_limits<int>::min();
    QTest::newRow("largest int") << std::numeric_limits<int>::max();
}

void TestAutoVtF::heightOffTheGridIsFatal()
{
    QFETCH(int, height);
    const AutoVtF result = AutoVtF::getAutoVtF(height, true);
    QCOMPARE(result.vt, 0);
    QCOMPARE(result.freq, 0);
    // The message has to name the rejected height, and one call may log it only once.
    QCOMPARE(device->io.countLines(QStringLiteral("unknown patient size = %1").arg(height),
                                   LOG_LEVEL_FATAL),
             1);
    QVERIFY(device->io.hasFailure());
}

CORVANA_TEST_MAIN(TestAutoVtF)
#include "tst_autovtf.moc"
