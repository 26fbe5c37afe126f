#pragma once

#include "datapool/integereinstellparameter.h"

#include <QObject>
#include <QtGlobal>

class DatenPool;

// Mandatory backup ventilation after an apnoea: saves the running mode and its settings,
// switches to the backup mode, ends on a relevant user change or an acknowledgement, and
// restores the saved settings when the user selects the old mode again.
class BackupModeHandler : public QObject
{
    Q_OBJECT

public:
    // One mode and its main settings.
    class ModusParameter
    {
    public:
        // DELTA_P value that apply leaves alone.
        static constexpr qint32 KEEP_DELTA_P = -1;

        qint32 mode = 0;
        qint32 peep = 0;
        qint32 pinsp = 0;
        qint32 vt = 0;
        qint32 freq = 0;
        qint32 ti = 0;
        qint32 deltaP = KEEP_DELTA_P;

        void fromCurrentSettings(const DatenPool &pool);
        void fromBackupSettings(const DatenPool &pool);
        // The IPPV presets of the patient type; deltaP is left as it is.
        bool fromPresets(const DatenPool &pool, IntegerEinstellParameter::PATIENT_TYPE pt);
        // B_MODE, PEEP, PINSP, VT, FREQ, TI in this order, then DELTA_P unless kept.
        void apply(const DatenPool &pool) const;
        // The five backup settings from PEEP, PINSP, VT, FREQ, TI.
        void applyToBackup(const DatenPool &pool) const;
    };

    // The pool owns the handler and outlives it.
    explicit BackupModeHandler(const DatenPool &pool);
    ~BackupModeHandler() override;

    // BILEVEL when BACKUP_PRESS_CONTROL is set, else SIMV.
    int backupMode() const;

    void setActive(bool on);
    // true ends a running backup ventilation and blocks a restart; false lifts the block.
    void acknowledge(bool ack);
    // Restores the saved settings when backup ventilation runs and mode is the saved one.
    bool restoreOldMode(int mode);
    void presetBackupParameters(IntegerEinstellParameter::PATIENT_TYPE pt);

    bool isActive() const { return active; }
    bool isBlocked() const { return blocked; }
    const ModusParameter &getSavedSettings() const { return savedSettings; }

public slots:
    void backupParameterChanged(int id, int value);

signals:
    void updateModusMenu(int mode);
    void updateModusDisplayUnit();
    void stopPreview();

private:
    int valueOf(int id) const;

    const DatenPool &pool;
    ModusParameter savedSettings;
    bool active = false;
    bool blocked = false;
};
