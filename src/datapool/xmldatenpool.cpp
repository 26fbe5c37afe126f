/*
 * Moves the device state between the global data pool and XML files, through a DOM document
 * addressed by slash paths. A signed file comes in through loadXml, which verifies it;
 * applyParameters then copies it into the pool. In the other direction storeParameters copies the
 * pool into the document and saveXml signs and writes it. The tables below pair names with ids and
 * serve both directions, so a value is read from the path it was written to. When a store is
 * applied, an element that is missing or does not parse is skipped and the pool keeps its value.
 */
#include "xmldatenpool.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/md5xml.h"
#include "datapool/savefile.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Set = EinstellParameterSet;
using PatientType = IntegerEinstellParameter::PATIENT_TYPE;

// The store is a few tens of kilobytes; anything far larger is not one of ours.
constexpr qint64 MAX_XML_SIZE = 1 << 20;

// Used only to create a root in an empty document; the path lookups start at the document element
// whatever its name.
const QString ROOT_NAME = QStringLiteral("ServiceMode");
// The attribute names are part of the file format: under another name, the values in existing
// stores would read as missing.
const QString INT_ATTRIBUTE = QStringLiteral("int");
const QString STRING_ATTRIBUTE = QStringLiteral("string");
const QString PASSWORD_ELEMENT = QStringLiteral("password");
const QString XML_DECLARATION = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"");

// Pairs an element name or path with a numeric id; the table decides whether that is a mode, a
// patient group or a setting.
struct NamedId
{
    const char *name;
    int id;
};

// Order in which the presets are written.
const NamedId PRESET_MODES[] = {
    {"IPPV", Modus::IPPV},
    {"BILEVEL", Modus::BILEVEL},
    {"CPAPASB", Modus::CPAPASB},
    {"APCV", Modus::APCV},
    {"PCV", Modus::PCV},
    {"SIMV", Modus::SIMV},
    {"SIPPV", Modus::SIPPV},
    {"INHALATION", Modus::INHALATION},
    {"PREOXYGENATION", Modus::PREOXYGENATION},
    {"PRVC", Modus::PRVC},
};

// Order in which the mode configuration is written.
const NamedId CONFIG_MODES[] = {
    {"IPPV", Modus::IPPV},
    {"BILEVEL", Modus::BILEVEL},
    {"CPAPASB", Modus::CPAPASB},
    {"PCV", Modus::PCV},
    {"APCV", Modus::APCV},
    {"SIMV", Modus::SIMV},
    {"SIPPV", Modus::SIPPV},
    {"PRVC", Modus::PRVC},
    {"INHALATION", Modus::INHALATION},
    {"PREOXYGENATION", Modus::PREOXYGENATION},
};

const NamedId GROUPS[] = {
    {"KLEINKIND", IntegerEinstellParameter::KlKind},
    {"KIND", IntegerEinstellParameter::Kind},
    {"ERWACHSENER", IntegerEinstellParameter::Erw},
};

// The only settings with presets in the store.
const NamedId PRESET_NAMES[] = {
    {"PEEP", Set::PEEP},
    {"PINSP", Set::PINSP},
    {"VT", Set::VT},
    {"FREQ", Set::FREQ},
    {"DELTA_P", Set::DELTA_P},
    {"TRIGGER_INSP", Set::TRIGGER_INSP},
    {"TRIGGER_EXSP", Set::TRIGGER_EXSP},
    {"O2", Set::O2},
    {"PRESSURE_RAMP", Set::PRESSURE_RAMP},
    {"FLOW_RAMP", Set::FLOW_RAMP},
    {"FLOW_DECREASING", Set::FLOW_DECREASING},
    {"PRAEOXY", Set::PRAEOXY},
    {"TI", Set::TI},
    {"PMAX", Set::PMAX},
    {"TRIGGER_WINDOW", Set::TRIGGER_WINDOW},
};

// By index into DatenPool::serialNumbers.
const char *const SERIAL_NUMBER_PATHS[DatenPool::SERIAL_NUMBER_COUNT] = {
    "sn/DEVICE",  "sn/MAINBOARD", "sn/POWERBOARD", "sn/DISPLAY",
    "sn/SYTAVEN", "sn/QTLICENSE", "sn/PNEUMATIC",
};

const NamedId MISC_SETTINGS[] = {
    {"misc/OPMODESETTINGS", Set::OPMODESETTINGS},
    {"misc/VTKG", Set::VtKg},
    {"misc/HYGFILTER", Set::HygFilter_s},
    {"misc/HYGFILTERWEAR", Set::HygFilterWear},
    {"misc/CO2_UNIT", Set::CO2_UNIT},
};

const QString LANGUAGE_PATH = QStringLiteral("misc/LANGUAGE");
const QString UPTIME_PATH = QStringLiteral("misc/TOTAL_UPTIME");
const QString FILTER_CHANGE_TIME_PATH = QStringLiteral("misc/FILTER_CHANGE_TIME");

// The older file of earlier software.
const NamedId LEGACY_SETTINGS[] = {
    {"Settings/Brightness", Set::BRIGHTNESS}, {"Settings/BrightnessNight", Set::BRIGHTNESS_NIGHT},
    {"Settings/Volume", Set::AUDIO_VOLUME},   {"Settings/NachtModusOn", Set::NIGHT_MODE},
    {"Settings/CurveView", Set::CURVE_VIEW},  {"Settings/CO2unit", Set::CO2_UNIT},
    {"Settings/CO2version", Set::CO2Module},
};

// Must keep the index order of SERIAL_NUMBER_PATHS, since both fill DatenPool::serialNumbers by
// index. Here the number is decimal text in the string attribute, hence getIntFromString.
const char *const LEGACY_SERIAL_NUMBER_PATHS[DatenPool::SERIAL_NUMBER_COUNT] = {
    "Serialnumbers/serialNumDevice",     "Serialnumbers/serialNumMainboard",
    "Serialnumbers/serialNumPowerboard", "Serialnumbers/serialNumDisplay",
    "Serialnumbers/serialNumSyTaven",    "Serialnumbers/serialNumQtLicense",
    "Serialnumbers/serialNumPneumatic",
};

// The trailing slash lets applyLegacy append the preset name directly: "IPPV/Adult/" and "TI" give
// "IPPV/Adult/TI".
const NamedId LEGACY_GROUPS[] = {
    {"IPPV/Adult/", IntegerEinstellParameter::Erw},
    {"IPPV/Child/", IntegerEinstellParameter::Kind},
    {"IPPV/Neonate/", IntegerEinstellParameter::KlKind},
};

// The names differ from PRESET_NAMES for the same ids, such as TV here and VT there, so the two
// tables cannot be merged.
const NamedId LEGACY_PRESETS[] = {
    {"PMIN_EPAP", Set::PEEP}, {"PMAX_EPAP", Set::PMAX}, {"A_FREQ", Set::FREQ},
    {"TI", Set::TI},          {"TV", Set::VT},          {"FLOW_RAMPE", Set::FLOW_RAMP},
};

// Joins up to three parts with slashes and skips null ones, so "config" and "PCV" give
// "config/PCV". The parts are read as Latin-1.
QString pathOf(const char *a, const char *b = nullptr, const char *c = nullptr)
{
    QString path = QString::fromLatin1(a);
    for (const char *part : {b, c}) {
        if (part)
            path += QLatin1Char('/') + QString::fromLatin1(part);
    }
    return path;
}

// Shared by capture, storeParameters and applyParameters so that they agree on which presets
// belong to the store. A true result also guarantees that parameterXmlName is not null, which the
// code building the paths relies on.
bool hasPresetsInStore(const IntegerEinstellParameter *einstParam, int mode)
{
    return XmlDatenPool::parameterXmlName(einstParam->id()) && einstParam->hasDefaultValues()
        && einstParam->isAdjustable(mode);
}

// Reads the whole file unless it is larger than any store.
bool readBounded(QFile &file, QByteArray *data)
{
    // Refuses an oversized file without reading it; the loop still keeps its own bound, because a
    // file can grow while it is read.
    if (file.size() > MAX_XML_SIZE)
        return false;
    // Read in pieces: a read of the whole bound at once would reserve it for every store.
    constexpr qint64 PIECE = 64 * 1024;
    data->clear();
    while (data->size() <= MAX_XML_SIZE) {
        // At most one byte beyond the bound is requested. A file of exactly 1048576 bytes gets one
        // more, empty read and passes; one byte more makes the size 1048577, which ends the loop
        // and fails the check at the end.
        const QByteArray piece = file.read(std::min(PIECE, MAX_XML_SIZE + 1 - data->size()));
        if (piece.isEmpty())
            break;
        data->append(piece);
    }
    return data->size() <= MAX_XML_SIZE;
}

// A file of the data directory; empty without a usable data directory.
QString dataFilePath(const QString &name)
{
    // An unknown directory gives an empty result, because appending the name to an empty path
    // would point at the file system root, as in "/Datenpool.xml".
    const QString dataPath = global::ioManager ? global::ioManager->getDataPath() : QString();
    return dataPath.isEmpty() ? QString() : dataPath + QLatin1Char('/') + name;
}

// A store that failed its checks is kept beside the new one, owner-only (it may hold the
// service passwords), replacing an older one.
void keepRejectedStore(const QString &path)
{
    const QString aside = path + QStringLiteral(".rejected");
    // The permissions are tightened before the rename, so the file does not appear under its new
    // name with wider ones. If either step fails it is only logged, and the callers go on to write
    // the new store at the original path.
    const bool restricted = FileAccess::restrictToOwner(path);
    if (!restricted
        || std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData())
            != 0) {
        VLOG_ERROR("failed to move rejected %s aside", qUtf8Printable(path));
        return;
    }
    VLOG_ERROR("rejected %s moved aside as %s", qUtf8Printable(path), qUtf8Printable(aside));
}

// Writes the bytes as the whole file, replacing it only when every write succeeded.
bool writeWholeFile(const QString &path, const QByteArray &data)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(data);
    file.close();
    return file.committed();
}

} // namespace

// What a presets file changes in the data pool: the presets in the store, the enabled modes,
// the misc values and the language.
struct XmlDatenPool::PresetState
{
    // One entry of a preset table with the mode and group that select it. The parameter is not
    // owned here and must outlive the state.
    struct Cell
    {
        IntegerEinstellParameter *parameter;
        int mode;
        PatientType group;
        int value;
    };
    std::vector<Cell> presets;
    bool modeEnabled[Modus::COUNT] = {};
    std::vector<std::pair<IntegerEinstellParameter *, int>> misc;
    QString language;

    // Has to run before applyParameters changes the pool. It walks the same modes and groups with
    // the same filter, so that it covers the presets an import may overwrite; one whose value
    // cannot be read is not recorded. Whatever else the PRESET_FILE scope is made to apply must be
    // added here and in restore as well, or a failed import would not undo it.
    static PresetState capture(const DatenPool &pool)
    {
        PresetState state;
        for (const NamedId &mode : PRESET_MODES) {
            for (const NamedId &group : GROUPS) {
                for (IntegerEinstellParameter *einstParam :
                     pool.getEPSet()->getEinstellParameter()) {
                    int value = 0;
                    if (hasPresetsInStore(einstParam, mode.id)
                        && einstParam->getPresetTableValue(mode.id, PatientType(group.id), &value))
                        state.presets.push_back(
                            {einstParam, mode.id, PatientType(group.id), value});
                }
            }
        }
        std::copy(std::begin(pool.modeEnabled), std::end(pool.modeEnabled),
                  std::begin(state.modeEnabled));
        for (const NamedId &misc : MISC_SETTINGS) {
            if (IntegerEinstellParameter *einstParam = pool.getEPByID(misc.id))
                state.misc.emplace_back(einstParam, einstParam->value());
        }
        state.language = pool.getActiveLanguage();
        return state;
    }

    // Needs the pool that was captured, since the cells point at its parameters. The presets are
    // passed back exactly as captured, not through getLimitedValue as on import.
    void restore(DatenPool &pool) const
    {
        for (const Cell &cell : presets)
            cell.parameter->setPresetTableValue(cell.mode, cell.group, cell.value);
        std::copy(std::begin(modeEnabled), std::end(modeEnabled), std::begin(pool.modeEnabled));
        for (const auto &[einstParam, value] : misc)
            einstParam->setValue(value);
        pool.setActiveLanguage(language);
    }
};

QString XmlDatenPool::xmlPath()
{
    return dataFilePath(QStringLiteral("Datenpool.xml"));
}

QString XmlDatenPool::legacyPath()
{
    return dataFilePath(QStringLiteral("servicemode_presets.xml"));
}

// The result points to a string literal, so it stays valid and must not be freed. Returning null
// is what makes hasPresetsInStore leave a setting out.
const char *XmlDatenPool::parameterXmlName(int id)
{
    for (const NamedId &entry : PRESET_NAMES) {
        if (entry.id == id)
            return entry.name;
    }
    return nullptr;
}

bool XmlDatenPool::load()
{
    XmlDatenPool document;
    if (!document.loadXml(xmlPath())) {
        VLOG_ERROR("failed to load xml file");
        return false;
    }
    // The short circuit is needed: applyParameters fails when there is no data pool, and saveAll
    // would then be called through a null pointer.
    return document.applyParameters(ALL) && global::datenpool->saveAll();
}

bool XmlDatenPool::save()
{
    // A missing or rejected file leaves the document empty: it is written anew.
    XmlDatenPool document;
    bool rejected = false;
    // loadXml also returns false for a file that is missing or cannot be opened; only one that was
    // read and failed its checks is moved aside, so that its content survives the write below.
    if (!document.loadXml(xmlPath(), &rejected) && rejected)
        keepRejectedStore(xmlPath());
    document.storeParameters(FULL);
    return document.saveXml(xmlPath());
}

bool XmlDatenPool::loadLegacy()
{
    const QString path = legacyPath();
    QFile file;
    if (!FileAccess::openRegularFileForReading(file, path)) {
        VLOG_ERROR("failed to open %s", qUtf8Printable(path));
        return false;
    }
    QByteArray data;
    XmlDatenPool document;
    // The size is bounded before the parser sees the data. This file carries no signature, so
    // being well-formed XML is all that is asked of it.
    if (!readBounded(file, &data) || !document.setContent(data)) {
        VLOG_ERROR("Could not read xml without verify");
        return false;
    }
    return document.applyLegacy();
}

QString XmlDatenPool::getString(const QString &path, bool *ok)
{
    // Cleared first, so that the early return leaves it false. It speaks of the store, not of the
    // attribute: a readable store without the path gives true and an empty text.
    if (ok)
        *ok = false;
    XmlDatenPool document;
    if (!document.loadXml(xmlPath())) {
        VLOG_ERROR("failed to load xml file");
        return QString();
    }
    if (ok)
        *ok = true;
    QString text;
    document.getStringAttr(path, &text);
    return text;
}

bool XmlDatenPool::setString(const QString &path, const QString &value)
{
    const QString storePath = xmlPath();
    XmlDatenPool document;
    // Existence is tested separately because loadXml returns false for a missing store and for an
    // unusable one alike. Only the missing one may be created; an unusable one is left in place,
    // unlike in save().
    if (!QFile::exists(storePath)) {
        // No store yet: it is created from the current state, so the value is not lost.
        if (global::datenpool)
            document.storeParameters(FULL);
    } else if (!document.loadXml(storePath)) {
        VLOG_ERROR("failed to load xml file");
        return false;
    }
    document.setStringAttr(path, value);
    return document.saveXml(storePath);
}

QDomDocument XmlDatenPool::exportPresets()
{
    // Starts from an empty document and not from the store, so it holds only what storeParameters
    // writes in the EXPORT form.
    XmlDatenPool document;
    document.storeParameters(EXPORT);
    // XmlDatenPool adds no data members, so nothing is lost in the conversion to QDomDocument; the
    // result refers to the same nodes and keeps them alive.
    return document;
}

bool XmlDatenPool::importPresets(const QString &filePath)
{
    XmlDatenPool imported;
    // The file is verified before the pool or the store is touched, so this exit needs no
    // rollback.
    if (!imported.loadXml(filePath))
        return false;
    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool) || !VASSERT(pool->getEPSet()))
        return false;

    // All or nothing: what the import changes is kept, so that a failed store puts it back.
    const PresetState before = PresetState::capture(*pool);
    const QString storePath = xmlPath();
    // exists() follows links and is false for a dangling one. Asking isSymLink() as well keeps the
    // rollback from treating such a path as empty and removing what it finds there.
    const bool storePresent = QFileInfo::exists(storePath) || QFileInfo(storePath).isSymLink();
    // Kept as raw bytes and not as a document, so that a rollback can write exactly what was
    // there, even if the old store would not pass verification.
    QByteArray storeBefore;
    bool storeRead = false;
    {
        QFile file;
        storeRead = FileAccess::openRegularFileForReading(file, storePath)
            && readBounded(file, &storeBefore);
    }

    // The result can be ignored: the only failure is a missing pool or parameter set, which was
    // ruled out above.
    imported.applyParameters(PRESET_FILE);

    // Only the elements of the presets file change in the store; a store that cannot be
    // read is written anew from the current state. The data pool file follows the store.
    XmlDatenPool store;
    bool rejected = false;
    const bool loaded = store.loadXml(storePath, &rejected);
    if (rejected)
        keepRejectedStore(storePath);
    // EXPORT leaves the serial numbers, settings and times of a loaded store alone. In a document
    // that starts empty they would be absent, so FULL adds them from the pool.
    store.storeParameters(loaded ? EXPORT : FULL);
    // saveAll must not run after a failed saveXml: the rollback has no copy of the data pool file
    // and relies on it being unchanged.
    if (store.saveXml(storePath) && pool->saveAll())
        return true;

    VLOG_ERROR("presets not imported, the previous values are kept");
    before.restore(*pool);
    // The data pool file was not replaced (the store failed first, or its own write failed);
    // the store may have been, and goes back to what it was.
    bool storeBack = true;
    // The old bytes are written without signing them again, which also brings back a store that
    // was moved aside as rejected. Removal is only for a file that was not there before this
    // import.
    if (storeRead)
        storeBack = writeWholeFile(storePath, storeBefore);
    else if (!storePresent && QFileInfo::exists(storePath))
        storeBack = QFile::remove(storePath);
    if (!storeBack)
        VLOG_ERROR("failed to put %s back", qUtf8Printable(storePath));
    return false;
}

QByteArray XmlDatenPool::getSignedXml(int form)
{
    XmlDatenPool document;
    // The result is ignored on purpose: without a usable store the document stays empty and is
    // filled from the pool. Nothing is written to disk here.
    document.loadXml(xmlPath());
    // The form arrives as a plain int; any value other than EXPORT is taken as FULL.
    document.storeParameters(form == EXPORT ? EXPORT : FULL);
    // The passwords came in with the loaded store. They have to go before signing, because a
    // change to the document afterwards would no longer match the signature.
    document.removePasswords();
    return Md5Xml::sign(document);
}

// The document is replaced only once verification has succeeded; on failure it keeps its content,
// which for a newly made local document means empty. A file that cannot be opened does not count
// as rejected.
bool XmlDatenPool::loadXml(const QString &path, bool *rejected)
{
    if (rejected)
        *rejected = false;
    // Only a regular file is read: a FIFO or device in its place is like a missing file.
    QFile file;
    if (!FileAccess::openRegularFileForReading(file, path)) {
        VLOG_ERROR("failed to open %s", qUtf8Printable(path));
        return false;
    }
    QByteArray data;
    QDomDocument verified;
    // A file above the size bound leaves the verified document null, so it is reported as rejected
    // just like one that fails verification.
    if (readBounded(file, &data))
        verified = Md5Xml::verify(data);
    if (verified.isNull()) {
        VLOG_ERROR("failed to load xml content from %s", qUtf8Printable(path));
        if (rejected)
            *rejected = true;
        return false;
    }
    // The base operator is named because the source is a plain QDomDocument. The assignment shares
    // the nodes and does not copy them, so the next call edits the verified tree itself.
    QDomDocument::operator=(verified);
    setUtf8Declaration();
    return true;
}

void XmlDatenPool::setUtf8Declaration()
{
    // The parser decoded the text with whatever encoding the file declared, and the DOM is
    // always written as UTF-8: the declaration must say so, in the store's own form.
    const QDomNode first = firstChild();
    // Qt's DOM holds the XML declaration as a processing instruction named "xml". When the first
    // node is something else, a declaration is inserted before it, as it must stand first in the
    // file.
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        first.toProcessingInstruction().setData(XML_DECLARATION);
    else
        insertBefore(createProcessingInstruction(QStringLiteral("xml"), XML_DECLARATION), first);
}

bool XmlDatenPool::saveXml(const QString &path)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        VLOG_ERROR("failed to open %s", qUtf8Printable(path));
        return false;
    }
    const QByteArray data = Md5Xml::sign(*this);
    // Any count other than the full size is a failure, so a partly written document is never
    // reported as saved.
    if (file.write(data) != data.size()) {
        VLOG_ERROR("write() failed");
        file.close();
        return false;
    }
    file.close();
    // A complete write is not yet success; the result is what committed() reports after the file
    // was closed.
    return file.committed();
}

// Creates whatever the path lacks, so setInt and setStringAttr always get a real element. In an
// empty document "config/PCV" creates the declaration, the root, config and PCV, in that order; a
// second call finds them again. Among siblings of the same name the first is used.
QDomElement XmlDatenPool::elementForPath(const QString &path)
{
    QDomElement element = documentElement();
    if (element.isNull()) {
        appendChild(createProcessingInstruction(QStringLiteral("xml"), XML_DECLARATION));
        element = createElement(ROOT_NAME);
        appendChild(element);
    }
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        QDomElement child = element.firstChildElement(component);
        if (child.isNull()) {
            child = createElement(component);
            element.appendChild(child);
        }
        element = child;
    }
    return element;
}

// The reading counterpart of elementForPath: it creates nothing and gives a null element as soon
// as one component is missing. An empty path gives the root element.
QDomElement XmlDatenPool::findElement(const QString &path) const
{
    QDomElement element = documentElement();
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        if (element.isNull())
            break;
        element = element.firstChildElement(component);
    }
    return element;
}

// Goes through 64 bits so that a number beyond int, such as 3000000000, is refused and not
// wrapped. On failure the output is untouched.
bool XmlDatenPool::getInt(const QString &path, int *out) const
{
    qint64 value = 0;
    if (!getInt64(path, &value) || value < std::numeric_limits<int>::min()
        || value > std::numeric_limits<int>::max())
        return false;
    *out = int(value);
    return true;
}

bool XmlDatenPool::getInt64(const QString &path, qint64 *out) const
{
    const QDomElement element = findElement(path);
    if (element.isNull() || !element.hasAttribute(INT_ATTRIBUTE))
        return false;
    bool ok = false;
    // The whole text must be a decimal number: an empty attribute or "12x" clears ok, and the
    // value then counts as missing.
    const qint64 value = element.attribute(INT_ATTRIBUTE).toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = value;
    return true;
}

bool XmlDatenPool::getStringAttr(const QString &path, QString *out) const
{
    const QDomElement element = findElement(path);
    if (element.isNull() || !element.hasAttribute(STRING_ATTRIBUTE))
        return false;
    *out = element.attribute(STRING_ATTRIBUTE);
    return true;
}

bool XmlDatenPool::getIntFromString(const QString &path, int *out) const
{
    QString text;
    if (!getStringAttr(path, &text))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return false;
    *out = value;
    return true;
}

// Takes 64 bits because the uptime and the filter change time may not fit an int. An existing
// value is overwritten.
void XmlDatenPool::setInt(const QString &path, qint64 value)
{
    elementForPath(path).setAttribute(INT_ATTRIBUTE, QString::number(value));
}

void XmlDatenPool::setStringAttr(const QString &path, const QString &text)
{
    elementForPath(path).setAttribute(STRING_ATTRIBUTE, text);
}

// Both forms write the presets, the mode configuration and the language. EXPORT adds the misc
// values; FULL adds the serial numbers, the persistent settings and the times. Elements not named
// here stay as they are, and without a data pool the document is left unchanged.
void XmlDatenPool::storeParameters(Form form)
{
    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool) || !VASSERT(pool->getEPSet()))
        return;
    const auto &parameters = pool->getEPSet()->getEinstellParameter();

    for (const NamedId &mode : PRESET_MODES) {
        for (const NamedId &group : GROUPS) {
            for (const IntegerEinstellParameter *einstParam : parameters) {
                if (!hasPresetsInStore(einstParam, mode.id))
                    continue;
                int preset = 0;
                // Gives paths such as "presets/PCV/KIND/PEEP". A preset the parameter cannot
                // supply is not written, so an element already in the document keeps its value.
                if (einstParam->getPresetTableValue(mode.id, PatientType(group.id), &preset))
                    setInt(pathOf("presets", mode.name, group.name) + QLatin1Char('/')
                               + QLatin1String(parameterXmlName(einstParam->id())),
                           preset);
            }
        }
    }

    for (const NamedId &mode : CONFIG_MODES)
        setInt(pathOf("config", mode.name), pool->modeEnabled[mode.id] ? 1 : 0);

    if (form == EXPORT) {
        for (const NamedId &misc : MISC_SETTINGS) {
            if (const IntegerEinstellParameter *einstParam = pool->getEPByID(misc.id))
                setInt(QLatin1String(misc.name), einstParam->value());
        }
    } else {
        for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
            setInt(QLatin1String(SERIAL_NUMBER_PATHS[i]), pool->serialNumbers[i]);
        for (const IntegerEinstellParameter *einstParam : parameters) {
            if (einstParam->persistent())
                setInt(QStringLiteral("settings/") + einstParam->name(), einstParam->value());
        }
    }

    setStringAttr(LANGUAGE_PATH, pool->getActiveLanguage());

    if (form == FULL) {
        // Without an ioManager the uptime is not written, and a loaded store keeps the count it
        // had.
        if (VASSERT(global::ioManager))
            setInt(UPTIME_PATH, global::ioManager->getUptime());
        setInt(FILTER_CHANGE_TIME_PATH, pool->filterChangeTime);
    }
}

bool XmlDatenPool::applyParameters(Scope scope)
{
    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool) || !VASSERT(pool->getEPSet()))
        return false;
    const auto &parameters = pool->getEPSet()->getEinstellParameter();
    // A presets file brings presets, the mode configuration, misc values and the language;
    // never settings, serial numbers, times or passwords.
    const bool all = scope == ALL;
    int value = 0;

    if (all) {
        for (IntegerEinstellParameter *einstParam : parameters) {
            if (!einstParam->persistent()
                || !getInt(QStringLiteral("settings/") + einstParam->name(), &value))
                continue;
            // The definition allows modes up to 25, the tables indexed by mode have 14 rows.
            if (einstParam->id() == Set::B_MODE && (value < 0 || value >= Modus::COUNT)) {
                VLOG_ERROR("stored mode %d out of range, keeping %d", value, einstParam->value());
                continue;
            }
            einstParam->setValue(value);
        }
    }

    for (const NamedId &mode : PRESET_MODES) {
        for (const NamedId &group : GROUPS) {
            for (IntegerEinstellParameter *einstParam : parameters) {
                if (!hasPresetsInStore(einstParam, mode.id))
                    continue;
                // Presets pass through getLimitedValue on the way in, so the table receives the
                // limited value and not the raw number from the file.
                if (getInt(pathOf("presets", mode.name, group.name) + QLatin1Char('/')
                               + QLatin1String(parameterXmlName(einstParam->id())),
                           &value))
                    einstParam->setPresetTableValue(mode.id, PatientType(group.id),
                                                    einstParam->getLimitedValue(value));
            }
        }
    }

    for (const NamedId &mode : CONFIG_MODES) {
        // Any number other than 0 enables the mode; a mode without an element keeps its present
        // state.
        if (getInt(pathOf("config", mode.name), &value))
            pool->modeEnabled[mode.id] = value != 0;
    }

    if (all) {
        for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i) {
            if (getInt(QLatin1String(SERIAL_NUMBER_PATHS[i]), &value))
                pool->serialNumbers[i] = value;
        }
    }

    for (const NamedId &misc : MISC_SETTINGS) {
        if (!getInt(QLatin1String(misc.name), &value))
            continue;
        if (IntegerEinstellParameter *einstParam = pool->getEPByID(misc.id))
            einstParam->setValue(value);
    }

    QString language;
    if (getStringAttr(LANGUAGE_PATH, &language))
        pool->setActiveLanguage(language);

    if (all) {
        qint64 seconds = 0;
        // uptimeBase has 32 bits, so a value outside 0 to 4294967295 is ignored and not wrapped.
        // The assertion comes last and is reached only when there is a value to hand over.
        if (getInt64(UPTIME_PATH, &seconds) && seconds >= 0
            && seconds <= std::numeric_limits<quint32>::max() && VASSERT(global::ioManager))
            global::ioManager->uptimeBase = quint32(seconds);
        qint64 due = 0;
        if (getInt64(FILTER_CHANGE_TIME_PATH, &due))
            pool->filterChangeTime = due;
    }

    return true;
}

// Maps the paths of the older file onto the same pool fields. A missing value is skipped, except
// for the language, which falls back to DEFAULTLANG. The result is false without a data pool and
// also when the final save fails.
bool XmlDatenPool::applyLegacy()
{
    DatenPool *pool = global::datenpool;
    if (!VASSERT(pool) || !VASSERT(pool->getEPSet()))
        return false;
    int value = 0;

    for (const NamedId &setting : LEGACY_SETTINGS) {
        if (!getInt(QLatin1String(setting.name), &value))
            continue;
        if (IntegerEinstellParameter *einstParam = pool->getEPByID(setting.id))
            einstParam->setValue(value);
    }

    // Stored by earlier software as a 32-bit value.
    if (getInt(QStringLiteral("Settings/FilterChangeDate"), &value))
        pool->filterChangeTime = qint64(value);

    qint64 seconds = 0;
    if (getInt64(QStringLiteral("Settings/ElapsedTime"), &seconds) && seconds >= 0
        && seconds <= std::numeric_limits<quint32>::max() && VASSERT(global::ioManager))
        global::ioManager->uptimeBase = quint32(seconds);

    QString language;
    if (!getStringAttr(QStringLiteral("Settings/Language"), &language))
        language = QString::fromLatin1(DatenPool::DEFAULTLANG);
    // The code is put in upper case, so "de" in the older file becomes "DE".
    pool->setActiveLanguage(language.toUpper());

    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i) {
        if (getIntFromString(QLatin1String(LEGACY_SERIAL_NUMBER_PATHS[i]), &value))
            pool->serialNumbers[i] = value;
    }

    for (const NamedId &group : LEGACY_GROUPS) {
        for (const NamedId &preset : LEGACY_PRESETS) {
            if (!getInt(QLatin1String(group.name) + QLatin1String(preset.name), &value))
                continue;
            IntegerEinstellParameter *einstParam = pool->getEPByID(preset.id);
            if (einstParam && einstParam->hasDefaultValues())
                einstParam->setPresetTableValue(Modus::IPPV, PatientType(group.id),
                                                einstParam->getLimitedValue(value));
        }
    }

    return pool->saveAll();
}

// Removes the password elements directly below the root, however many there are; deeper ones are
// not searched. Without a root the first lookup is null and the loop does not run.
void XmlDatenPool::removePasswords()
{
    QDomElement root = documentElement();
    QDomElement password = root.firstChildElement(PASSWORD_ELEMENT);
    while (!password.isNull()) {
        // Fetched before the removal, because a removed node no longer has siblings to go on from.
        const QDomElement next = password.nextSiblingElement(PASSWORD_ELEMENT);
        root.removeChild(password);
        password = next;
    }
}
