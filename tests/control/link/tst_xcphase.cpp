/*
 * Checks the four phase predicates against a table of phase codes. Codes 0 to 5 are ventilating,
 * odd ones being inspiration and even ones expiration, and 4 and 5 also count as
 * patient-triggered; the other codes tested must be false for all four.
 */
#include "control/link/xcphase.h"
#include "support/testmain.h"

class TestXcPhase : public QObject
{
    Q_OBJECT

private slots:
    void classifiesPhase_data();
    void classifiesPhase();
};

void TestXcPhase::classifiesPhase_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("inspiration");
    QTest::addColumn<bool>("expiration");
    QTest::addColumn<bool>("ventilating");
    QTest::addColumn<bool>("patientTrigger");

    QTest::newRow("0 expiration") << 0 << false << true << true << false;
    QTest::newRow("1 mandatory inspiration") << 1 << true << false << true << false;
    QTest::newRow("2 second expiration") << 2 << false << true << true << false;
    QTest::newRow("3 second inspiration") << 3 << true << false << true << false;
    QTest::newRow("4 patient effort") << 4 << false << true << true << true;
    QTest::newRow("5 triggered inspiration") << 5 << true << false << true << true;
    // The first code above the ventilating range. It is even, so a test for odd or even alone
    // would wrongly call it expiration.
    QTest::newRow("6 no phase") << 6 << false << false << false << false;
    QTest::newRow("10 function check") << 10 << false << false << false << false;
    QTest::newRow("11 stopped") << 11 << false << false << false << false;
    QTest::newRow("255 unknown") << 255 << false << false << false << false;
}

void TestXcPhase::classifiesPhase()
{
    // Fetched as int because QFETCH needs the type the column was declared with; the casts below
    // narrow it to the quint8 of the status data.
    QFETCH(int, phase);
    QFETCH(bool, inspiration);
    QFETCH(bool, expiration);
    QFETCH(bool, ventilating);
    QFETCH(bool, patientTrigger);
    QCOMPARE(isInspiration(quint8(phase)), inspiration);
    QCOMPARE(isExpiration(quint8(phase)), expiration);
    QCOMPARE(isVentilating(quint8(phase)), ventilating);
    QCOMPARE(isPatientTrigger(quint8(phase)), patientTrigger);
}

CORVANA_TEST_MAIN(TestXcPhase)
#include "tst_xcphase.moc"
