/*
 * Swaps the ventilation settings in the data pool for the backup set and back. Starting saves the
 * current values and then overwrites them; ending through setActive(false) alone leaves the pool
 * as it is, and only restoreOldMode writes the saved values back. The flag active tells that
 * backup ventilation runs, and blocked prevents a new start. Setting changes reach
 * backupParameterChanged, which decides whether they end the backup.
 */
#include "backupmodehandler.h"

#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"

using Set = EinstellParameterSet;

namespace {

// An id without a parameter reads as 0, the same as a real value of 0.
int currentValue(const DatenPool &pool, int id)
{
    const IntegerEinstellParameter *parameter = pool.getEPByID(id);
    return parameter ? parameter->value() : 0;
}

void setValueOf(const DatenPool &pool, int id, int v)
{
    IntegerEinstellParameter *parameter = pool.getEPByID(id);
    if (parameter)
        parameter->setValue(v);
}

int backupModeOf(const DatenPool &pool)
{
    return currentValue(pool, Set::BACKUP_PRESS_CONTROL) != 0 ? Modus::BILEVEL : Modus::SIMV;
}

// The result is the table lookup's success; for a missing parameter it is false and the value is
// set to 0.
bool presetOf(const DatenPool &pool, int id, IntegerEinstellParameter::PATIENT_TYPE pt, qint32 *v)
{
    const IntegerEinstellParameter *parameter = pool.getEPByID(id);
    if (!parameter) {
        *v = 0;
        return false;
    }
    return parameter->getPresetTableValue(Modus::IPPV, pt, v);
}

} // namespace

void BackupModeHandler::ModusParameter::fromCurrentSettings(const DatenPool &pool)
{
    mode = currentValue(pool, Set::B_MODE);
    peep = currentValue(pool, Set::PEEP);
    pinsp = currentValue(pool, Set::PINSP);
    vt = currentValue(pool, Set::VT);
    freq = currentValue(pool, Set::FREQ);
    ti = currentValue(pool, Set::TI);
    deltaP = currentValue(pool, Set::DELTA_P);
}

void BackupModeHandler::ModusParameter::fromBackupSettings(const DatenPool &pool)
{
    mode = backupModeOf(pool);
    peep = currentValue(pool, Set::BACKUP_PEEP);
    pinsp = currentValue(pool, Set::BACKUP_PINSP);
    vt = currentValue(pool, Set::BACKUP_VT);
    freq = currentValue(pool, Set::BACKUP_FREQ);
    ti = currentValue(pool, Set::BACKUP_TI);
    // DELTA_P has no backup counterpart, so starting the backup leaves the user's value in place.
    deltaP = KEEP_DELTA_P;
}

bool BackupModeHandler::ModusParameter::fromPresets(const DatenPool &pool,
                                                    IntegerEinstellParameter::PATIENT_TYPE pt)
{
    mode = Modus::IPPV;
    bool res = presetOf(pool, Set::PEEP, pt, &peep);
    // The call stands before "&& res" so that the remaining presets are still read after one has
    // failed.
    res = presetOf(pool, Set::PINSP, pt, &pinsp) && res;
    res = presetOf(pool, Set::VT, pt, &vt) && res;
    res = presetOf(pool, Set::FREQ, pt, &freq) && res;
    res = presetOf(pool, Set::TI, pt, &ti) && res;
    VASSERT(res == true);
    return res;
}

void BackupModeHandler::ModusParameter::apply(const DatenPool &pool) const
{
    setValueOf(pool, Set::B_MODE, mode);
    setValueOf(pool, Set::PEEP, peep);
    setValueOf(pool, Set::PINSP, pinsp);
    setValueOf(pool, Set::VT, vt);
    setValueOf(pool, Set::FREQ, freq);
    setValueOf(pool, Set::TI, ti);
    if (deltaP >= 0)
        setValueOf(pool, Set::DELTA_P, deltaP);
}

void BackupModeHandler::ModusParameter::applyToBackup(const DatenPool &pool) const
{
    // The mode is not written, because backupModeOf derives it from BACKUP_PRESS_CONTROL.
    setValueOf(pool, Set::BACKUP_PEEP, peep);
    setValueOf(pool, Set::BACKUP_PINSP, pinsp);
    setValueOf(pool, Set::BACKUP_VT, vt);
    setValueOf(pool, Set::BACKUP_FREQ, freq);
    setValueOf(pool, Set::BACKUP_TI, ti);
}

BackupModeHandler::BackupModeHandler(const DatenPool &pool)
    : pool(pool)
{
}

BackupModeHandler::~BackupModeHandler() = default;

int BackupModeHandler::valueOf(int id) const
{
    return currentValue(pool, id);
}

int BackupModeHandler::backupMode() const
{
    return backupModeOf(pool);
}

void BackupModeHandler::setActive(bool on)
{
    if (on == active)
        return;
    if (on) {
        // A refused start changes no setting, emits no signal and leaves active false.
        if (blocked || valueOf(Set::BACKUPVENTILATION) == 0)
            return;
        // Must precede apply(), which overwrites the very settings saved here.
        savedSettings.fromCurrentSettings(pool);
        ModusParameter backup;
        backup.fromBackupSettings(pool);
        // Runs while active is still false, so these changes do not end it.
        backup.apply(pool);
        emit stopPreview();
        VLOG_INFO("Started backup ventilation");
    } else {
        // Ending lifts the block, so callers that want one must set it after this call.
        blocked = false;
        VLOG_INFO("Ended backup ventilation");
    }
    // Updated before the signals, so that directly connected slots already see the new state.
    active = on;
    // Start and end both send the saved mode, the one in force before the backup began.
    emit updateModusMenu(savedSettings.mode);
    emit updateModusDisplayUnit();
}

void BackupModeHandler::acknowledge(bool ack)
{
    if (ack) {
        setActive(false);
        // Set even when no backup was running, so an acknowledgement also prevents a later start.
        blocked = true;
    } else {
        blocked = false;
    }
}

bool BackupModeHandler::restoreOldMode(int mode)
{
    // Choosing a mode other than the saved one restores nothing and leaves the backup's state
    // unchanged.
    if (!active || mode != savedSettings.mode)
        return false;
    VLOG_INFO("Restoring old ventilation settings.");
    // Not active while restoring, so the restoring changes do not end anything.
    active = false;
    savedSettings.apply(pool);
    // Needed because setActive(false) returns early when active is already false, and then its
    // signals would not be sent.
    active = true;
    setActive(false);
    blocked = true;
    return true;
}

// Resets the choice between BILEVEL and SIMV to its default and fills the five backup values from
// the patient type's IPPV presets. The running settings are untouched.
void BackupModeHandler::presetBackupParameters(IntegerEinstellParameter::PATIENT_TYPE pt)
{
    IntegerEinstellParameter *pressControl = pool.getEPByID(Set::BACKUP_PRESS_CONTROL);
    if (pressControl)
        pressControl->setValue(pressControl->defaultValue());
    ModusParameter presets;
    presets.fromPresets(pool, pt);
    presets.applyToBackup(pool);
}

void BackupModeHandler::backupParameterChanged(int id, int value)
{
    // Switching the function off ends a running backup without blocking, so it can start again as
    // soon as the function is switched on.
    if (id == Set::BACKUPVENTILATION) {
        if (value == 0)
            setActive(false);
        return;
    }
    if (!active || valueOf(Set::BACKUPVENTILATION) == 0)
        return;
    const IntegerEinstellParameter *changed = pool.getEPByID(id);
    // Only parameters marked by ackBackup() end the backup. The block then holds until
    // acknowledge(false) lifts it.
    if (changed && changed->ackBackup()) {
        setActive(false);
        blocked = true;
    }
}
