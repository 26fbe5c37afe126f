#pragma once

#include "datapool/backupmodehandler.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/pairlist.h"
#include "datapool/syncdata.h"
#include "datapool/xc_modul_data_bp.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class AlarmList;
class DatenReduzieren;
class DisplayUnitSetSet;

// Setting ids that limit or conflict with a setting being edited, for highlighting.
using EntangledList = std::set<int>;

// The device's state store: every setting parameter, the device data that are not
// settings, the coupling rules between settings and the settings record for the XC side.
class DatenPool : public QObject
{
    Q_OBJECT

public:
    static constexpr int SERIAL_NUMBER_COUNT = 7;
    enum SerialNumber {
        SERIAL_DEVICE = 0,
        SERIAL_MAINBOARD = 1,
        SERIAL_POWERBOARD = 2,
        SERIAL_DISPLAY = 3,
        SERIAL_FLOW_SENSOR = 4,
        SERIAL_QT_LICENCE = 5,
        SERIAL_PNEUMATIC_UNIT = 6,
    };
    static constexpr int PAIR_LIST_COUNT = 2;
    enum PairListIndex { FLOW_HISTORY = 0, PRESSURE_HISTORY = 1 };
    static constexpr int PAIR_LIST_CAPACITY = 4000;
    // The hygiene filter is due this long after the first start (182.5 days).
    static constexpr qint64 FILTER_CHANGE_INTERVAL = 15768000;
    static constexpr const char *DEFAULTLANG = "EN-GB";
    static constexpr int BT_ADDRESS_TIMEOUT_MS = 5000;

    DatenPool();
    ~DatenPool() override;

    // Start-up: language list, factory defaults, stored data, step rules.
    void init();
    void loadFactoryDefaults();
    bool setActiveLanguage(const QString &code);

    IntegerEinstellParameter *getEPByID(unsigned int id) const;
    EinstellParameterSet *getEPSet() const { return direktEinstellParameter.get(); }

    // Mode -1 is the current B_MODE.
    bool isAdjustable(int id, int mode = -1) const;
    bool isVolumeControlled(int mode) const;
    // The proposed value of a setting held within the coupled settings (pending values);
    // the settings that limit or conflict with it go into the list when one is given.
    int limitToCoupledParameters(int id, int value, EntangledList *list) const;
    int getEffectiveTriggerWindow() const;
    bool isCO2ModuleActive() const;

    void updateXcModulData();
    // Reader side of the settings record; may be called from the XC side's thread.
    XC_MODUL_DATA_BP getXcModulData();

    bool beginPreview();
    bool endPreview(bool commit);
    // Mode -1 is the pending B_MODE.
    void setPraeoxyStepFunction(int mode);

    bool saveAll();

    int getActiveLanguageIndex() const { return activeLanguageIndex; }
    const std::vector<QString> &getLanguageList() const { return languageList; }
    QString getActiveLanguage() const;

    AlarmList *getAlarmList() const { return alarmList; }
    void setAlarmList(AlarmList *list) { alarmList = list; }
    DatenReduzieren *getDatenReduzieren() const { return datenReduzieren.get(); }
    BackupModeHandler &getBackupModeHandler() { return backupModeHandler; }
    const BackupModeHandler &getBackupModeHandler() const { return backupModeHandler; }
    PairList &getPairList(PairListIndex index) { return pairLists[index]; }

    // Also the simulation flag: the sensor side attaches the simulation while it is set.
    bool saveXmlToo = true;
    bool showStartNotices = true;
    bool savingEnabled = false;
    bool factoryDefaultsLoaded = false;
    // The main view's soft-key display-unit sets; not owned, null until the view has them.
    DisplayUnitSetSet *softkeySets = nullptr;
    qint64 filterChangeTime = 0; // seconds since 1970, 0 = not set
    qint64 lastFunctionCheckTime = 0; // seconds since 1970
    qint32 serialNumbers[SERIAL_NUMBER_COUNT] = {};
    qint64 btAddress = 0; // 0 = unknown
    bool modeEnabled[Modus::COUNT] = {};

signals:
    void languageChanged();

private:
    bool load(const QString &path);
    bool save(const QString &path);
    void readLanguageList();
    void readBluetoothAddress();
    int pendingValue(int id) const;
    int currentValue(int id) const;

    int activeLanguageIndex = 0;
    std::unique_ptr<DatenReduzieren> datenReduzieren;
    std::unique_ptr<EinstellParameterSet> direktEinstellParameter;
    XC_MODUL_DATA_BP xcModulData;
    SyncData<XC_MODUL_DATA_BP> xcModulDataSync;
    std::vector<QString> languageList;
    // Kept as read from the stored data and written back.
    qint64 reserved = 0;
    BackupModeHandler backupModeHandler;
    AlarmList *alarmList = nullptr;
    PairList pairLists[PAIR_LIST_COUNT];
};
