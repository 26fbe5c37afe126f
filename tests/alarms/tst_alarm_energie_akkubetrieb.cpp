/*
 * Checks the notice that the device runs on battery: it appears when discharging starts, goes by
 * itself after ten seconds and returns only after mains power was back in between. The tests set
 * the power flags through the manager and move the rig's clock by hand; after a move of the clock
 * an idle cycle is needed for the alarm to notice.
 */
#include "support/alarmrig.h"
#include "support/testmain.h"

namespace {

const QString BATTERY = QStringLiteral("Alarm_Energie_Akkubetrieb");

} // namespace

class TestAlarmEnergieAkkubetrieb : public QObject
{
    Q_OBJECT

private slots:
    void shownForTenSeconds();
    void otherFlagsDoNotShowItAgain();
    void mainsBeforeTheEndStopsTheCountDown();
};

void TestAlarmEnergieAkkubetrieb::shownForTenSeconds()
{
    AlarmRig rig;
    rig.manager->setFlagAkkuDischarging(true);
    QVERIFY(rig.isActive(BATTERY));
    // Exactly 10000 ms still shows the alarm; it takes one more millisecond to end it.
    rig.io.advanceMs(10000);
    rig.idleCycle();
    QVERIFY(rig.isActive(BATTERY));
    rig.io.advanceMs(1);
    rig.idleCycle();
    QVERIFY(!rig.isActive(BATTERY));
    // Still on battery 25 s after the switch: off.
    for (int i = 0; i < 150; ++i) {
        // 150 steps of 100 ms are 15 s, on top of the 10.001 s above.
        rig.io.advanceMs(100);
        rig.idleCycle();
    }
    QVERIFY(!rig.isActive(BATTERY));
    // One entry for switching on and one for switching off; the cycles after that add none.
    QCOMPARE(rig.io.alarmLog.size(), 2);

    // Back only after the device ran on mains once.
    rig.manager->setFlagAkkuDischarging(false);
    QVERIFY(!rig.isActive(BATTERY));
    rig.manager->setFlagAkkuDischarging(true);
    QVERIFY(rig.isActive(BATTERY));
}

void TestAlarmEnergieAkkubetrieb::otherFlagsDoNotShowItAgain()
{
    AlarmRig rig;
    rig.manager->setFlagAkkuDischarging(true);
    rig.io.advanceMs(10001);
    rig.idleCycle();
    QVERIFY(!rig.isActive(BATTERY));
    // A new power record that still says discharging.
    rig.manager->setFlagAkkuLow(true);
    QVERIFY(!rig.isActive(BATTERY));
    QVERIFY(rig.isActive(QStringLiteral("Alarm_Energie_Akkuladung_Tief")));
}

void TestAlarmEnergieAkkubetrieb::mainsBeforeTheEndStopsTheCountDown()
{
    AlarmRig rig;
    rig.manager->setFlagAkkuDischarging(true);
    rig.io.advanceMs(5000);
    rig.manager->setFlagAkkuDischarging(false);
    QVERIFY(!rig.isActive(BATTERY));
    rig.manager->setFlagAkkuDischarging(true);
    QVERIFY(rig.isActive(BATTERY));
    // The count-down started again with the second switch.
    rig.io.advanceMs(6000);
    // 5 s + 6 s are 11 s since the first switch, so a count-down left running would have ended the
    // alarm by now.
    rig.idleCycle();
    QVERIFY(rig.isActive(BATTERY));
    rig.io.advanceMs(4001);
    // 6000 + 4001 ms is one past the ten seconds of the second count-down.
    rig.idleCycle();
    QVERIFY(!rig.isActive(BATTERY));
}

CORVANA_TEST_MAIN(TestAlarmEnergieAkkubetrieb)
#include "tst_alarm_energie_akkubetrieb.moc"
