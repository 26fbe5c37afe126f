/*
 * Keeps the device settings in memory, loads and stores them together with device data as one
 * binary file, and publishes a compact record of them for the XC side. Start-up runs from the
 * language list through factory defaults to stored data, because loading needs both the list and a
 * filled parameter set. Edits run as a preview over the whole set, and the coupling rules compare
 * a proposed value with the pending values of related settings. A changed setting shows up in
 * getXcModulData only after updateXcModulData has rebuilt the record and put it into the
 * synchronised copy.
 */
#include "datenpool.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/datenreduzieren.h"
#include "datapool/datenpoolfile.h"
#include "datapool/repositoryutilities.h"
#include "datapool/savefile.h"
#include "datapool/stepfunctions.h"
#include "datapool/xmldatenpool.h"
#include "platform/bluetoothadapter.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <new>

using Set = EinstellParameterSet;

namespace {

const QString PARAMETER_BASE
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");
const QString DATA_POOL_FILE = QStringLiteral("/Datenpool.dat");

// The trigger window keeps the last 600 ms of the expiration free: 60000 / Te percent.
constexpr int TRIGGER_WINDOW_FREE_MS_PERCENT = 60000;

// Pressures the XC side works with in the two oxygen modes (mbar).
constexpr int PREOXYGENATION_PRESSURE = 10;
constexpr int INHALATION_PRESSURE = 60;

// Empty without a usable data directory, so that nothing is read or written elsewhere.
QString dataPoolFilePath()
{
    const QString dataPath = global::ioManager ? global::ioManager->getDataPath() : QString();
    return dataPath.isEmpty() ? QString() : dataPath + DATA_POOL_FILE;
}

} // namespace

// Members are built in declaration order, so xcModulData exists before xcModulDataSync takes it as
// its initial content. The backup mode handler receives the pool while the pair lists are not
// built yet, so its constructor must not touch them.
DatenPool::DatenPool()
    : xcModulDataSync(xcModulData)
    , backupModeHandler(*this)
    , pairLists {PairList(PAIR_LIST_CAPACITY), PairList(PAIR_LIST_CAPACITY)}
{
}

DatenPool::~DatenPool()
{
    direktEinstellParameter.reset();
    // Stops the sensor side.
    datenReduzieren.reset();
}

// Collects the language codes from the repository's menu keys. The list starts empty, so an early
// return leaves no languages and every later setActiveLanguage fails. The order of the keys
// matters, because the stored language is an index into this list.
void DatenPool::readLanguageList()
{
    const QString path = QStringLiteral("/MainApplication/MenuSection/Sprache");
    QStringList langList;
    languageList.clear();
    if (!VASSERT(global::repository))
        return;
    // Two keys are the minimum because the code below dereferences the first two without a further
    // check.
    if (!VASSERT(global::repository->getKeyList(path, &langList)) || !VASSERT(langList.size() >= 2))
        return;
    auto i = langList.cbegin();
    VASSERT(*i == "Global");
    // This increment moves the iterator to the second key; the loop's own increment then starts at
    // the third. Keys "Global", "Titel", "EN-GB", "Back" give a list with the single entry
    // "EN-GB". Unexpected names in the first two places are reported, but reading goes on.
    VASSERT(*(++i) == "Titel");
    for (++i; i != langList.cend() && *i != QLatin1String("Back"); ++i)
        languageList.push_back(*i);
}

void DatenPool::readBluetoothAddress()
{
    if (!global::ioManager || !global::ioManager->btAdapter)
        return;
    BluetoothAdapter *adapter = global::ioManager->btAdapter;
    // The adapter is taken out of standby before it is asked for its address. The read is given a
    // limit of 5000 ms, so start-up may wait here.
    adapter->setStandby(false);
    const quint64 address = adapter->readLocalAddress(BT_ADDRESS_TIMEOUT_MS);
    // Zero stands for a failed read, so btAddress keeps its former value and the adapter is not
    // told that the address was stored.
    if (address != 0) {
        btAddress = qint64(address);
        adapter->addressStored();
    } else {
        VLOG_ERROR("Could not get internal BT address!");
    }
}

// Has to run before the pool is used: it creates the parameter set and the sensor side. Without a
// valid data file the pool continues with factory defaults plus whatever the XML store supplies.
void DatenPool::init()
{
    readLanguageList();
    loadFactoryDefaults();

    // The defaults must be in place first, since load derives the expected file size from the
    // parameter set and checks the language index against the list. A rejected file has changed
    // nothing, so the fallback starts from clean defaults.
    if (!load(dataPoolFilePath())) {
        // Needed only here, because a valid data file brings the address along in its head.
        readBluetoothAddress();
        VLOG_ERROR("invalid or non existent DatenPoolFile.");
        // The service-mode store, else the older file once; either way a store exists after.
        if (!XmlDatenPool::load()) {
            XmlDatenPool::loadLegacy();
            XmlDatenPool::save();
        }
        if (global::ioManager)
            global::ioManager->notifyFactoryDefaults();
        // The index is checked because the list may be empty. Going through setActiveLanguage
        // brings the repository, the parameter translations and the signal's listeners in line
        // with the index.
        if (VASSERT(activeLanguageIndex >= 0
                    && std::size_t(activeLanguageIndex) < languageList.size()))
            setActiveLanguage(languageList[std::size_t(activeLanguageIndex)]);
        if (IntegerEinstellParameter *patient = getEPByID(Set::PATIENT))
            patient->setValue(0);
        updateXcModulData();
    }

    installStepFunctions(getEPSet());

    // The sensor side is created only after the settings are loaded and their step functions
    // installed. An allocation failure gives null instead of an exception and ends in fatalError.
    datenReduzieren.reset(new (std::nothrow) DatenReduzieren());
    if (!datenReduzieren) {
        VLOG(LOG_LEVEL_FATAL, "failed to create DatenReduzieren");
        fatalError();
    }

    // Zero means that no due date was ever stored. The date set here lives in memory until the
    // next save, so without one the interval begins again at the next start.
    if (filterChangeTime == 0 && global::ioManager)
        filterChangeTime
            = global::ioManager->getDateTime().toSecsSinceEpoch() + FILTER_CHANGE_INTERVAL;

    // Publishes once more, so that the record reflects the settings as they stand after the whole
    // start-up, whichever branch supplied them.
    updateXcModulData();
}

// Resets serial numbers, mode switches, language and parameters, but leaves btAddress and the two
// stored times alone. The language list must have been read before, or the default language is not
// found.
void DatenPool::loadFactoryDefaults()
{
    std::fill(std::begin(serialNumbers), std::end(serialNumbers), 0);
    std::fill(std::begin(modeEnabled), std::end(modeEnabled), true);
    modeEnabled[Modus::APCV] = false;
    modeEnabled[Modus::INHALATION] = false;

    VASSERT(setActiveLanguage(DEFAULTLANG));

    // Stored before it is filled: the parameters reach the set through the pool while they
    // read their definition.
    direktEinstellParameter.reset();
    // The old set is destroyed by the reset above before the new one is constructed, so two sets
    // never exist at once and getEPByID finds none in between.
    direktEinstellParameter.reset(new (std::nothrow) EinstellParameterSet());
    if (VASSERT(direktEinstellParameter))
        direktEinstellParameter->fillFromRepository(PARAMETER_BASE);

    reserved = 0;
    factoryDefaultsLoaded = true;
}

// Changes the language only if the code is in the list and the repository accepts it; on failure
// the index stays as it was and no signal is sent. The index is stored after the repository has
// switched, and translations are refreshed before the signal, so listeners already see the new
// texts.
bool DatenPool::setActiveLanguage(const QString &code)
{
    const auto found = std::find(languageList.cbegin(), languageList.cend(), code);
    if (found == languageList.cend()) {
        VLOG_ERROR("language %s not found", qUtf8Printable(code));
        return false;
    }
    if (!VASSERT(global::repository))
        return false;
    if (!global::repository->setActiveLanguage(code.toLatin1().constData())) {
        VLOG_ERROR("failed to set language \"%s\"", qUtf8Printable(code));
        return false;
    }
    activeLanguageIndex = int(found - languageList.cbegin());
    if (direktEinstellParameter)
        direktEinstellParameter->updateTranslations();
    emit languageChanged();
    return true;
}

QString DatenPool::getActiveLanguage() const
{
    if (activeLanguageIndex < 0 || std::size_t(activeLanguageIndex) >= languageList.size())
        return QString();
    return languageList[std::size_t(activeLanguageIndex)];
}

IntegerEinstellParameter *DatenPool::getEPByID(unsigned int id) const
{
    if (!VASSERT(direktEinstellParameter))
        return nullptr;
    return direktEinstellParameter->getEPByID(id);
}

// Gives the value as edited in the preview, while currentValue gives the one in force. Both return
// 0 for an unknown id, which callers cannot tell from a real zero.
int DatenPool::pendingValue(int id) const
{
    const IntegerEinstellParameter *parameter = getEPByID(unsigned(id));
    return parameter ? parameter->previewValue() : 0;
}

int DatenPool::currentValue(int id) const
{
    const IntegerEinstellParameter *parameter = getEPByID(unsigned(id));
    return parameter ? parameter->value() : 0;
}

bool DatenPool::isAdjustable(int id, int mode) const
{
    if (mode == -1)
        mode = currentValue(Set::B_MODE);
    const IntegerEinstellParameter *parameter = getEPByID(unsigned(id));
    return parameter && parameter->isAdjustable(mode);
}

// A mode counts as volume controlled exactly when the VT setting is adjustable in it. There is no
// separate table of such modes to maintain.
bool DatenPool::isVolumeControlled(int mode) const
{
    return isAdjustable(Set::VT, mode);
}

// Works in two passes: the first marks conflicts of the value as proposed, the second may move the
// value and marks what stopped it. Nothing is written to the parameters, so the caller has to
// apply the result. Settings without coupling rules come back unchanged.
int DatenPool::limitToCoupledParameters(int id, int value, EntangledList *list) const
{
    const auto mark = [list](int other) {
        if (list)
            list->insert(other);
    };
    int v = value;

    switch (id) {
    case Set::PEEP:
    case Set::BACKUP_PEEP:
    case Set::PINSP:
    case Set::DELTA_P:
    case Set::BACKUP_PINSP:
    case Set::PMAX:
        break;
    default:
        return v;
    }

    const int mode = pendingValue(Set::B_MODE);
    const IntegerEinstellParameter *pinspParameter = getEPByID(Set::PINSP);
    const bool pinspAdjustable = pinspParameter && pinspParameter->isAdjustable(mode);
    const IntegerEinstellParameter *deltaPParameter = getEPByID(Set::DELTA_P);
    // In a mode without DELTA_P it counts as 0, so PEEP is compared with the full PMAX and DELTA_P
    // is not marked as a conflict.
    const int deltaP = deltaPParameter && deltaPParameter->isAdjustable(mode)
        ? deltaPParameter->previewValue()
        : 0;
    const int peep = pendingValue(Set::PEEP);
    const int pinsp = pendingValue(Set::PINSP);
    const int pmax = pendingValue(Set::PMAX);
    const int backupPeep = pendingValue(Set::BACKUP_PEEP);
    const int backupPinsp = pendingValue(Set::BACKUP_PINSP);
    const bool backupPressControl = pendingValue(Set::BACKUP_PRESS_CONTROL) != 0;

    // Pass 1: conflicts that are only marked.
    switch (id) {
    case Set::PEEP:
    case Set::BACKUP_PEEP:
        if (v > pmax)
            mark(Set::PMAX);
        break;
    case Set::PINSP:
        if (v < peep)
            mark(Set::PEEP);
        // The larger of the two is compared because pass 2 raises a value below PEEP. With PEEP 8,
        // PMAX 6 and a proposed 4, the result will be 8, so PMAX is marked although 4 alone would
        // fit.
        if (std::max(v, peep) > pmax)
            mark(Set::PMAX);
        break;
    case Set::DELTA_P:
        // PEEP and the pressure on top of it must fit under PMAX. With PMAX 30 and PEEP 5, a value
        // of 26 exceeds 25, so both are marked, yet 26 is returned unchanged.
        if (v > pmax - peep) {
            mark(Set::PMAX);
            mark(Set::PEEP);
        }
        break;
    case Set::BACKUP_PINSP:
        if (backupPressControl && v < backupPeep)
            mark(Set::BACKUP_PEEP);
        if ((backupPressControl ? std::max(v, backupPeep) : v) > pmax)
            mark(Set::PMAX);
        break;
    default:
        break;
    }

    // Pass 2: pressures are held in order; PMAX conflicts are marked, never blocked.
    switch (id) {
    case Set::PEEP:
        if (v > pmax - deltaP) {
            mark(Set::PMAX);
            if (deltaP > 0)
                mark(Set::DELTA_P);
        }
        // PEEP is held at or below PINSP only where the pending mode uses PINSP. With PINSP 15 a
        // proposed PEEP of 18 becomes 15 and PINSP is marked as the limit.
        if (pinspAdjustable && v > pinsp) {
            v = pinsp;
            mark(Set::PINSP);
        }
        break;
    case Set::PINSP:
        if (v < peep) {
            v = peep;
            mark(Set::PEEP);
        }
        break;
    case Set::BACKUP_PEEP:
        if (backupPressControl && v > backupPinsp) {
            v = backupPinsp;
            mark(Set::BACKUP_PINSP);
        }
        break;
    case Set::BACKUP_PINSP:
        if (v < backupPeep) {
            v = backupPeep;
            mark(Set::BACKUP_PEEP);
        }
        break;
    case Set::PMAX:
        // The same rule seen from the other side: with PEEP 5 and DELTA_P 20, a PMAX of 24 is
        // below 25 and marks both. The value stays 24.
        if (v < peep + deltaP) {
            mark(Set::PEEP);
            if (deltaP > 0)
                mark(Set::DELTA_P);
        }
        if (pinspAdjustable && v < pinsp)
            mark(Set::PINSP);
        break;
    default:
        break;
    }
    return v;
}

// Caps the set window by the share of the expiration that may be used. At 20 breaths per minute
// and TI 1000 ms, te is 3000 - 1000 = 2000 ms, 60000 / 2000 = 30 percent stays free and the limit
// is 70. At te 500 ms the difference is -20, so the limit becomes 0. A frequency below 1 skips the
// division and leaves 100.
int DatenPool::getEffectiveTriggerWindow() const
{
    const int freq = currentValue(Set::FREQ);
    int limit = 100;
    if (freq >= 1) {
        const int te = 60000 / freq - currentValue(Set::TI);
        // No expiration time leaves no trigger window; a window below 600 ms of
        // expiration would be negative.
        limit = te > 0 ? std::max(100 - TRIGGER_WINDOW_FREE_MS_PERCENT / te, 0) : 0;
    }
    return std::min(currentValue(Set::TRIGGER_WINDOW), limit);
}

bool DatenPool::isCO2ModuleActive() const
{
    return currentValue(Set::CO2Module) != 0;
}

// Rebuilds the whole record from the current values and publishes it in one step at the end. It
// does nothing while no parameter set exists.
void DatenPool::updateXcModulData()
{
    if (!direktEinstellParameter)
        return;
    // The casts keep only the low 8 bits, so a setting sent this way has to stay within 0 to 255;
    // 300 would arrive as 44.
    const auto byte = [this](int id) { return quint8(currentValue(id)); };
    const auto flag = [this](int id) { return quint8(currentValue(id) != 0 ? 1 : 0); };
    // The value is the current one, but the limits come from pending values, so during a preview
    // an unfinished edit can influence the result. The null list means no highlighting is
    // collected.
    const auto coupled = [this](int id) {
        return quint8(limitToCoupledParameters(id, currentValue(id), nullptr));
    };

    const int mode = currentValue(Set::B_MODE);
    XC_MODUL_DATA_BP &d = xcModulData;
    d.apnoeTime = byte(Set::APNOE_TIME);
    d.peep = coupled(Set::PEEP);
    // The order decides: the oxygen modes have a fixed pressure whatever is adjustable, volume
    // modes send PMAX as the pressure, then PINSP applies where the mode offers it, and the
    // remaining modes send PEEP.
    if (mode == Modus::PREOXYGENATION)
        d.pressure = PREOXYGENATION_PRESSURE;
    else if (mode == Modus::INHALATION)
        d.pressure = INHALATION_PRESSURE;
    else if (isVolumeControlled(mode))
        d.pressure = byte(Set::PMAX);
    else if (isAdjustable(Set::PINSP, mode))
        d.pressure = coupled(Set::PINSP);
    else
        d.pressure = coupled(Set::PEEP);
    d.padding0 = 0;
    d.ti = quint16(currentValue(Set::TI));
    d.freq = byte(Set::FREQ);
    d.padding1 = 0;
    d.vt = qint16(currentValue(Set::VT));
    // The two oxygen modes are sent as IPPV; only the fixed pressure chosen above sets them apart
    // in the mode and pressure fields.
    d.mode
        = quint8(mode == Modus::PREOXYGENATION || mode == Modus::INHALATION ? Modus::IPPV : mode);
    d.deltaP = coupled(Set::DELTA_P);
    d.triggerInsp = byte(Set::TRIGGER_INSP);
    d.triggerExsp = byte(Set::TRIGGER_EXSP);
    d.triggerWindow = quint8(getEffectiveTriggerWindow());
    d.pmax = byte(Set::PMAX);
    d.o2 = byte(Set::O2);
    d.pressureRamp = byte(Set::PRESSURE_RAMP);
    d.flowRamp = byte(Set::FLOW_RAMP);
    d.plateauTimePercent = byte(Set::PLATEAU_TIME_PERCENT);
    d.niv = flag(Set::NIV);
    d.triggerOnOff = flag(Set::TRIGGER_ON_OFF);
    d.flowTriggerActive = flag(Set::FLOWTRIGGERACTIVE);
    d.flowDecreasing = flag(Set::FLOW_DECREASING);
    d.gasType = byte(Set::GAS_TYPE);
    d.praeoxy = byte(Set::PRAEOXY);
    xcModulDataSync.put(xcModulData);
}

XC_MODUL_DATA_BP DatenPool::getXcModulData()
{
    // Reads the last published record rather than xcModulData, which is filled field by field
    // during an update and may be half new.
    return xcModulDataSync.get();
}

bool DatenPool::beginPreview()
{
    if (direktEinstellParameter) {
        for (IntegerEinstellParameter *parameter : direktEinstellParameter->getEinstellParameter())
            parameter->beginPreview();
    }
    return true;
}

bool DatenPool::endPreview(bool commit)
{
    if (direktEinstellParameter) {
        for (IntegerEinstellParameter *parameter : direktEinstellParameter->getEinstellParameter())
            parameter->endPreview(commit);
    }
    // Runs after all parameters have left the preview, so the step function follows the B_MODE
    // that remains after committing or discarding.
    setPraeoxyStepFunction(-1);
    return true;
}

void DatenPool::setPraeoxyStepFunction(int mode)
{
    if (mode == -1)
        mode = pendingValue(Set::B_MODE);
    if (IntegerEinstellParameter *praeoxy = getEPByID(Set::PRAEOXY))
        praeoxy->setStepFunction(praeoxyStepFunctionForMode(mode));
}

bool DatenPool::saveAll()
{
    const QString path = dataPoolFilePath();
    // The directory's set-up has logged why it cannot be used.
    if (path.isEmpty() && savingEnabled) {
        VLOG_ERROR("no data directory, DatenPool not saved");
        return false;
    }
    return save(path);
}

bool DatenPool::load(const QString &path)
{
    // Only a regular file is read: a FIFO or device in its place is like a missing file.
    QFile file;
    if (!FileAccess::openRegularFileForReading(file, path)) {
        VLOG_ERROR("failed to open %s", qUtf8Printable(path));
        return false;
    }
    if (!VASSERT(direktEinstellParameter))
        return false;
    EinstellParameterSet &set = *direktEinstellParameter;
    const int persistentCount = DatenPoolFile::persistentCount(set);
    // One byte more than expected is enough to tell a file that is too long.
    const QByteArray data = file.read(DatenPoolFile::fileSize(persistentCount) + 1);
    DatenPoolFile::Header header;
    // The checks only read, so a false here leaves the pool exactly as it was. The size check
    // comes first within check, and checkRecords relies on it.
    if (!DatenPoolFile::check(data, persistentCount, int(languageList.size()), &header)
        || !DatenPoolFile::checkRecords(data, set))
        return false;

    // Every check passed: only now is anything applied.
    std::copy(std::begin(header.serialNumbers), std::end(header.serialNumbers),
              std::begin(serialNumbers));
    std::copy(std::begin(header.modeEnabled), std::end(header.modeEnabled),
              std::begin(modeEnabled));
    btAddress = header.btAddress;
    reserved = header.reserved;
    setActiveLanguage(languageList[std::size_t(header.activeLanguageIndex)]);
    filterChangeTime = header.filterChangeTime;
    lastFunctionCheckTime = header.lastFunctionCheckTime;
    // The stored uptime becomes the base for the running count, so the total carries on across
    // restarts.
    if (VASSERT(global::ioManager))
        global::ioManager->uptimeBase = header.uptime;
    factoryDefaultsLoaded = false;
    DatenPoolFile::importRecords(data, set);
    updateXcModulData();
    return true;
}

bool DatenPool::save(const QString &path)
{
    // Disabled saving reports success, so callers do not take it for an error. The XML store is
    // skipped as well.
    if (!savingEnabled)
        return true;
    if (saveXmlToo)
        XmlDatenPool::save();
    if (path.isEmpty()) {
        VLOG(LOG_LEVEL_FATAL, "openName must not be empty.");
        fatalError();
        return false;
    }
    if (!VASSERT(direktEinstellParameter))
        return false;

    SaveFile saveFile(path);
    if (!saveFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        VLOG_ERROR("Error opening file '%s' for writing.", qUtf8Printable(path));
        return false;
    }

    // The version is not set here because the header's default is the current build revision, the
    // one that check demands on loading.
    DatenPoolFile::Header header;
    header.uptime = global::ioManager ? global::ioManager->getUptime() : 0;
    header.filterChangeTime = filterChangeTime;
    header.lastFunctionCheckTime = lastFunctionCheckTime;
    std::copy(std::begin(serialNumbers), std::end(serialNumbers), std::begin(header.serialNumbers));
    header.btAddress = btAddress;
    header.reserved = reserved;
    header.activeLanguageIndex = activeLanguageIndex;
    std::copy(std::begin(modeEnabled), std::end(modeEnabled), std::begin(header.modeEnabled));
    const QByteArray buf = DatenPoolFile::encode(header, *direktEinstellParameter);

    const qint64 BufSize = buf.size();
    // A short write is reported but does not return here; the result of the save is decided by
    // committed alone, which is asked after close.
    if (BufSize != saveFile.write(buf.constData(), BufSize))
        logging::checkFailed(Q_FUNC_INFO, __LINE__,
                             "qint64(BufSize) != saveFile.write(buf, BufSize)");
    saveFile.flush();
    // The target is replaced only when the whole buffer reached the disk.
    saveFile.close();
    return saveFile.committed();
}
