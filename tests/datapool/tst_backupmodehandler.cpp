/*
 * Checks how BackupModeHandler switches the running settings to the backup settings, and how it
 * leaves them again. Each test starts from a known set of running and backup settings in the data
 * pool, with the pool's change signal connected to the handler, so that a plain setValue can end a
 * running backup ventilation. The tests then read the outcome from the settings, the handler's
 * active and blocked states, its signals and the log. An end by the user blocks the next start
 * until the block is lifted; switching the backup function off does not.
 */
#include "datapool/backupmodehandler.h"
#include "datapool/datenpool.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <memory>

namespace {

using Set = EinstellParameterSet;

// The running mode's settings and the backup settings of the scenarios.
constexpr int MODE = Modus::SIMV;
// Each running value differs from its backup counterpart, so a setting that was not switched or
// not restored shows up. DELTA_P has no counterpart and must stay as it is.
constexpr int PEEP = 5;
constexpr int PINSP = 25;
constexpr int VT = 500;
constexpr int FREQ = 10;
constexpr int TI = 2000;
constexpr int DELTA_P = 7;
constexpr int BACKUP_PEEP = 3;
constexpr int BACKUP_PINSP = 18;
constexpr int BACKUP_VT = 450;
constexpr int BACKUP_FREQ = 14;
constexpr int BACKUP_TI = 1500;

} // namespace

class TestBackupModeHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startSwitchesToTheBackupSettings_data();
    void startSwitchesToTheBackupSettings();
    void doesNotStartWhenSwitchedOff();
    void ackBackupSettingChangeEndsAndBlocks();
    void otherSettingChangesDoNotEnd();
    void switchingBackupOffEndsWithoutBlock();
    void acknowledgeEndsAndBlocks();
    void restoreOldModeRestoresTheSavedSettings();
    void restoreOldModeNeedsTheSavedMode();
    void presetBackupParameters_data();
    void presetBackupParameters();

private:
    IntegerEinstellParameter *ep(int id) { return device->datenpool->getEPByID(unsigned(id)); }
    // Fetched from the pool on each call, so the tests keep no reference beyond the life of the
    // device.
    BackupModeHandler &handler() { return device->datenpool->getBackupModeHandler(); }
    int value(int id) { return ep(id)->value(); }
    void start();
    QList<int> mainSettings();
    int lineIndex(const QString &text) const;

    std::unique_ptr<TestDevice> device;
};

void TestBackupModeHandler::init()
{
    // The pool has to exist before the connection below, as both its ends belong to it. The direct
    // connection runs the handler inside setValue, so a test can check the effect on the next
    // line.
    device = std::make_unique<TestDevice>();
    // As the controller connects it.
    QVERIFY(QObject::connect(device->datenpool->getEPSet(),
                             &EinstellParameterSet::einstellParameterChanged, &handler(),
                             &BackupModeHandler::backupParameterChanged, Qt::DirectConnection));
    const std::pair<int, int> settings[] = {
        {Set::B_MODE, MODE},
        {Set::PEEP, PEEP},
        {Set::PINSP, PINSP},
        {Set::VT, VT},
        {Set::FREQ, FREQ},
        {Set::TI, TI},
        {Set::DELTA_P, DELTA_P},
        {Set::BACKUPVENTILATION, 1},
        {Set::BACKUP_PRESS_CONTROL, 1},
        {Set::BACKUP_PEEP, BACKUP_PEEP},
        {Set::BACKUP_PINSP, BACKUP_PINSP},
        {Set::BACKUP_VT, BACKUP_VT},
        {Set::BACKUP_FREQ, BACKUP_FREQ},
        {Set::BACKUP_TI, BACKUP_TI},
    };
    // Written with the signal already connected, but before any start, so none of these changes
    // finds a backup ventilation to end.
    for (const auto &[id, v] : settings)
        ep(id)->setValue(v);
    // Forgets what the set-up logged: the tests count lines from zero, and one expects no line at
    // all.
    device->io.clearRecords();
}

void TestBackupModeHandler::cleanup()
{
    // Has to come before the reset, which destroys the log along with the device.
    QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
    device.reset();
}

void TestBackupModeHandler::start()
{
    handler().setActive(true);
    // A failed check here leaves only this helper; the calling test goes on but is reported as
    // failed.
    QVERIFY(handler().isActive());
}

QList<int> TestBackupModeHandler::mainSettings()
{
    // Expected lists must keep this order: mode, PEEP, PINSP, VT, FREQ, TI, DELTA_P.
    return {value(Set::B_MODE), value(Set::PEEP), value(Set::PINSP),  value(Set::VT),
            value(Set::FREQ),   value(Set::TI),   value(Set::DELTA_P)};
}

// Index of the first log line that contains the text, or -1 if there is none. Comparing two
// indices gives the order in which the lines were logged.
int TestBackupModeHandler::lineIndex(const QString &text) const
{
    const auto &lines = device->io.lines;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].text.contains(text))
            return i;
    }
    return -1;
}

void TestBackupModeHandler::startSwitchesToTheBackupSettings_data()
{
    QTest::addColumn<int>("pressControl");
    QTest::addColumn<int>("backupMode");
    QTest::newRow("pressure controlled: BILEVEL") << 1 << Modus::BILEVEL;
    QTest::newRow("volume controlled: SIMV") << 0 << Modus::SIMV;
}

void TestBackupModeHandler::startSwitchesToTheBackupSettings()
{
    QFETCH(int, pressControl);
    QFETCH(int, backupMode);
    // The common start mode is SIMV, which is also the volume controlled backup mode. From CPAPASB
    // the change of mode is visible in both rows.
    ep(Set::B_MODE)->setValue(Modus::CPAPASB);
    ep(Set::BACKUP_PRESS_CONTROL)->setValue(pressControl);
    // The spies must exist before the start, since they record only what is emitted after their
    // construction.
    QSignalSpy stopPreview(&handler(), &BackupModeHandler::stopPreview);
    QSignalSpy modusMenu(&handler(), &BackupModeHandler::updateModusMenu);
    QSignalSpy displayUnit(&handler(), &BackupModeHandler::updateModusDisplayUnit);

    start();

    QCOMPARE(handler().backupMode(), backupMode);
    QCOMPARE(mainSettings(),
             QList<int>({backupMode, BACKUP_PEEP, BACKUP_PINSP, BACKUP_VT, BACKUP_FREQ, BACKUP_TI,
                         DELTA_P}));
    // The saved mode is the one before the switch, and the menu signal below carries the same
    // mode, not the backup mode.
    QCOMPARE(handler().getSavedSettings().mode, Modus::CPAPASB);
    QCOMPARE(stopPreview.count(), 1);
    QCOMPARE(modusMenu.count(), 1);
    QCOMPARE(modusMenu.first().first().toInt(), Modus::CPAPASB);
    QCOMPARE(displayUnit.count(), 1);
    QCOMPARE(device->io.countLines("Started backup ventilation", LOG_LEVEL_INFO), 1);
    // A second start while running changes nothing.
    handler().setActive(true);
    QCOMPARE(stopPreview.count(), 1);
    QCOMPARE(device->io.countLines("Started backup ventilation"), 1);
}

void TestBackupModeHandler::doesNotStartWhenSwitchedOff()
{
    // Set before the spies are made, so that they see only what the refused start does.
    ep(Set::BACKUPVENTILATION)->setValue(0);
    QSignalSpy modusMenu(&handler(), &BackupModeHandler::updateModusMenu);
    QSignalSpy displayUnit(&handler(), &BackupModeHandler::updateModusDisplayUnit);
    QSignalSpy stopPreview(&handler(), &BackupModeHandler::stopPreview);
    handler().setActive(true);
    QVERIFY(!handler().isActive());
    QCOMPARE(mainSettings(), QList<int>({MODE, PEEP, PINSP, VT, FREQ, TI, DELTA_P}));
    QCOMPARE(modusMenu.count() + displayUnit.count() + stopPreview.count(), 0);
    QVERIFY(device->io.lines.isEmpty());
}

void TestBackupModeHandler::ackBackupSettingChangeEndsAndBlocks()
{
    start();
    QSignalSpy modusMenu(&handler(), &BackupModeHandler::updateModusMenu);
    // Changes the running rate from the 14 taken over from the backup settings to 16. The direct
    // connection ends the backup ventilation before setValue returns.
    ep(Set::FREQ)->setValue(BACKUP_FREQ + 2);
    QVERIFY(!handler().isActive());
    QVERIFY(handler().isBlocked());
    QCOMPARE(device->io.countLines("Ended backup ventilation", LOG_LEVEL_INFO), 1);
    QCOMPARE(modusMenu.count(), 1);
    QCOMPARE(modusMenu.first().first().toInt(), MODE);
    // The backup settings stay in force.
    QCOMPARE(value(Set::B_MODE), Modus::BILEVEL);

    // A second apnoea does not start it again until the block is lifted.
    handler().setActive(true);
    QVERIFY(!handler().isActive());
    // With false the call only lifts the block; with true, as in acknowledgeEndsAndBlocks, it ends
    // a running backup ventilation and sets the block.
    handler().acknowledge(false);
    QVERIFY(!handler().isBlocked());
    handler().setActive(true);
    QVERIFY(handler().isActive());
    // Two in all, the first start and this one: the blocked attempt in between logged nothing.
    QCOMPARE(device->io.countLines("Started backup ventilation"), 2);
}

void TestBackupModeHandler::otherSettingChangesDoNotEnd()
{
    start();
    // Neither setting is among those a start overwrites, so the handler ignores the change
    // although it receives the same signal.
    ep(Set::VT_HIGH)->setValue(900);
    ep(Set::APNOE_TIME)->setValue(30);
    QVERIFY(handler().isActive());
    QCOMPARE(device->io.countLines("Ended backup ventilation"), 0);
}

void TestBackupModeHandler::switchingBackupOffEndsWithoutBlock()
{
    start();
    // This change arrives over the same signal as a changed rate, yet it must leave no block
    // behind.
    ep(Set::BACKUPVENTILATION)->setValue(0);
    QVERIFY(!handler().isActive());
    QVERIFY(!handler().isBlocked());
    QCOMPARE(device->io.countLines("Ended backup ventilation"), 1);
}

void TestBackupModeHandler::acknowledgeEndsAndBlocks()
{
    start();
    // Made after the start, so the single signal counted below belongs to the end.
    QSignalSpy displayUnit(&handler(), &BackupModeHandler::updateModusDisplayUnit);
    handler().acknowledge(true);
    QVERIFY(!handler().isActive());
    QVERIFY(handler().isBlocked());
    QCOMPARE(displayUnit.count(), 1);
    QCOMPARE(device->io.countLines("Ended backup ventilation"), 1);
    handler().setActive(true);
    QVERIFY(!handler().isActive());
}

void TestBackupModeHandler::restoreOldModeRestoresTheSavedSettings()
{
    start();
    QSignalSpy modusMenu(&handler(), &BackupModeHandler::updateModusMenu);
    // The argument has to match the mode saved at the start, here SIMV; only then are the settings
    // written back.
    QVERIFY(handler().restoreOldMode(MODE));
    QCOMPARE(mainSettings(), QList<int>({MODE, PEEP, PINSP, VT, FREQ, TI, DELTA_P}));
    QVERIFY(!handler().isActive());
    QVERIFY(handler().isBlocked());
    // Writing back the rate and the other settings sends change signals too. The menu is still
    // updated once, and the end below is logged once.
    QCOMPARE(modusMenu.count(), 1);
    const int restoring = lineIndex("Restoring old ventilation settings.");
    const int ended = lineIndex("Ended backup ventilation");
    QVERIFY(restoring >= 0);
    // Also fails if the end was never logged, because lineIndex then gives -1.
    QVERIFY(ended > restoring);
    QCOMPARE(device->io.lines[restoring].level, int(LOG_LEVEL_INFO));
    QCOMPARE(device->io.countLines("Ended backup ventilation"), 1);
    // Nothing to restore any more.
    QVERIFY(!handler().restoreOldMode(MODE));
}

void TestBackupModeHandler::restoreOldModeNeedsTheSavedMode()
{
    // Nothing has been saved before the first start, so even the right mode is refused.
    QVERIFY(!handler().restoreOldMode(MODE));
    start();
    // The saved mode is SIMV. A refusal must leave the backup ventilation running and its settings
    // in force.
    QVERIFY(!handler().restoreOldMode(Modus::PCV));
    QVERIFY(handler().isActive());
    QCOMPARE(value(Set::B_MODE), Modus::BILEVEL);
    QCOMPARE(device->io.countLines("Restoring old ventilation settings."), 0);
}

void TestBackupModeHandler::presetBackupParameters_data()
{
    QTest::addColumn<int>("patientType");
    QTest::addColumn<QList<int>>("expected");
    // The values are PEEP, PINSP, VT, FREQ and TI. Each TI fits the breath cycle divided by 2.7:
    // 60000 / 12 / 2.7 = 1852 for the adult, 60000 / 20 / 2.7 = 1111 for the child.
    QTest::newRow("adult") << int(IntegerEinstellParameter::Erw)
                           << QList<int> {0, 20, 600, 12, 1852};
    QTest::newRow("child") << int(IntegerEinstellParameter::Kind)
                           << QList<int> {0, 15, 200, 20, 1111};
    QTest::newRow("infant") << int(IntegerEinstellParameter::KlKind)
                            << QList<int> {0, 15, 100, 30, 741};
}

void TestBackupModeHandler::presetBackupParameters()
{
    QFETCH(int, patientType);
    QFETCH(QList<int>, expected);
    ep(Set::BACKUP_PRESS_CONTROL)->setValue(0);
    handler().presetBackupParameters(IntegerEinstellParameter::PATIENT_TYPE(patientType));
    // The control type has no column: its expected value is the parameter's own default, whatever
    // the patient group.
    QCOMPARE(value(Set::BACKUP_PRESS_CONTROL), ep(Set::BACKUP_PRESS_CONTROL)->defaultValue());
    QCOMPARE(QList<int>({value(Set::BACKUP_PEEP), value(Set::BACKUP_PINSP), value(Set::BACKUP_VT),
                         value(Set::BACKUP_FREQ), value(Set::BACKUP_TI)}),
             expected);
    // The running settings are not touched.
    QCOMPARE(mainSettings(), QList<int>({MODE, PEEP, PINSP, VT, FREQ, TI, DELTA_P}));
}

CORVANA_TEST_MAIN(TestBackupModeHandler)
#include "tst_backupmodehandler.moc"
