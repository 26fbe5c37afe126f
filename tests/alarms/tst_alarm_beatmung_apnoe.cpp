/*
 * Checks how the apnoea alarm and backup ventilation depend on each other. With the setting on, an
 * apnoea starts backup ventilation and the alarm stays on while it runs; after the user has ended
 * it, both keep quiet for one apnoea time. With the setting off, the alarm follows the flag in the
 * records. The tests feed records through the rig's alarm cycle, move its clock by hand and ask
 * the data pool's handler for the state.
 */
#include "datapool/backupmodehandler.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "support/alarmrig.h"
#include "support/testmain.h"

using Set = EinstellParameterSet;

namespace {

const QString APNOE = QStringLiteral("Alarm_Beatmung_Apnoe");

// The default phase is a ventilating one, which the alarm needs; onlyWhileVentilating() passes
// others.
AlarmSharedData *apnoea(quint8 phase = PHASE_EXPIRATION)
{
    AlarmSharedData *r = AlarmRig::record(FLAG_APNOEA);
    r->phase = phase;
    return r;
}

} // namespace

class TestAlarmBeatmungApnoe : public QObject
{
    Q_OBJECT

private slots:
    void apnoeaStartsBackupVentilation();
    void staysOnWhileBackupVentilationRuns();
    void silentForOneApnoeaTimeAfterTheUserEndedIt();
    void withoutBackupVentilationFollowsTheFlag();
    void onlyWhileVentilating();
};

void TestAlarmBeatmungApnoe::apnoeaStartsBackupVentilation()
{
    AlarmRig rig;
    rig.setSetting(Set::BACKUPVENTILATION, 1);
    rig.setSetting(Set::B_MODE, Modus::IPPV);
    BackupModeHandler &backup = rig.device.datenpool->getBackupModeHandler();
    QVERIFY(!backup.isActive());

    // An apnoea inside the chain is enough.
    rig.cycle(AlarmRig::records(5, [](int i, AlarmSharedData &r) {
        // Index 2 is the third of five records, so two without the flag follow it and must not
        // cancel the apnoea.
        if (i == 2)
            r.alarmFlags = FLAG_APNOEA;
    }));
    QVERIFY(backup.isActive());
    QCOMPARE(rig.setting(Set::B_MODE), backup.backupMode());
    QVERIFY(rig.isActive(APNOE));
    QCOMPARE(rig.io.alarmLog.size(), 1);
}

void TestAlarmBeatmungApnoe::staysOnWhileBackupVentilationRuns()
{
    AlarmRig rig;
    rig.setSetting(Set::BACKUPVENTILATION, 1);
    rig.cycle(apnoea());
    QVERIFY(rig.isActive(APNOE));
    rig.io.advanceMs(60000);
    // A minute and ten records without the flag: what holds the alarm now is the running backup
    // ventilation, no longer the apnoea itself.
    rig.cycle(AlarmRig::records(10));
    QVERIFY(rig.isActive(APNOE));
    rig.idleCycle();
    QVERIFY(rig.isActive(APNOE));
    QCOMPARE(rig.io.alarmLog.size(), 1);
}

void TestAlarmBeatmungApnoe::silentForOneApnoeaTimeAfterTheUserEndedIt()
{
    AlarmRig rig;
    rig.setSetting(Set::BACKUPVENTILATION, 1);
    rig.setSetting(Set::APNOE_TIME, 20);
    BackupModeHandler &backup = rig.device.datenpool->getBackupModeHandler();
    rig.cycle(apnoea());
    QVERIFY(backup.isActive());

    backup.acknowledge(true);
    QVERIFY(backup.isBlocked());
    rig.cycle(AlarmRig::record());
    QVERIFY(!rig.isActive(APNOE));

    // A new apnoea within the apnoea time neither restarts backup ventilation nor alarms.
    rig.io.advanceMs(19999);
    // One millisecond before the end of the 20 s. This apnoea must not start the waiting time anew
    // either, or the block would still stand at the next step.
    rig.cycle(apnoea());
    QVERIFY(!rig.isActive(APNOE));
    QVERIFY(!backup.isActive());
    QVERIFY(backup.isBlocked());

    // A whole apnoea time after backup ventilation last ran the block is lifted.
    rig.io.advanceMs(1);
    // 19999 + 1 ms make exactly the 20 s set above, so the limit itself already counts as elapsed.
    rig.cycle(AlarmRig::record());
    QVERIFY(!backup.isBlocked());
    QVERIFY(!rig.isActive(APNOE));

    rig.cycle(apnoea());
    QVERIFY(backup.isActive());
    QVERIFY(rig.isActive(APNOE));
}

void TestAlarmBeatmungApnoe::withoutBackupVentilationFollowsTheFlag()
{
    AlarmRig rig;
    rig.setSetting(Set::BACKUPVENTILATION, 0);
    rig.setSetting(Set::B_MODE, Modus::IPPV);
    rig.cycle(apnoea());
    QVERIFY(rig.isActive(APNOE));
    QVERIFY(!rig.device.datenpool->getBackupModeHandler().isActive());
    QCOMPARE(rig.setting(Set::B_MODE), Modus::IPPV);
    // An idle cycle brings no new record, so the last flag still holds. Only the record without
    // the flag further down switches the alarm off.
    rig.idleCycle();
    QVERIFY(rig.isActive(APNOE));
    rig.cycle(AlarmRig::record());
    QVERIFY(!rig.isActive(APNOE));
}

void TestAlarmBeatmungApnoe::onlyWhileVentilating()
{
    AlarmRig rig;
    rig.setSetting(Set::BACKUPVENTILATION, 1);
    // Both records carry the flag; only their phases keep alarm and backup ventilation off.
    rig.cycle({apnoea(PHASE_STOPPED), apnoea(PHASE_FUNCTION_CHECK)});
    QVERIFY(!rig.isActive(APNOE));
    QVERIFY(!rig.device.datenpool->getBackupModeHandler().isActive());
}

CORVANA_TEST_MAIN(TestAlarmBeatmungApnoe)
#include "tst_alarm_beatmung_apnoe.moc"
