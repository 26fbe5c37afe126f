/*
 * Holds one integer setting: its definition is read from the repository at construction, and from
 * then on new values are brought within the limits before they are stored. A change comes in
 * directly through setValue or through the preview, which either passes it straight on or holds it
 * until endPreview. On a change of mode the value is remembered, restored or replaced by a preset
 * for mode and patient type. Value, remembered value and presets can be written to a fixed-size
 * record and read back.
 */
#include "integereinstellparameter.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"
#include "platform/stringutilities.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <list>

const std::map<QString, int> modusNameMap = {
    {QStringLiteral("CPPV"), Modus::CPPV},
    {QStringLiteral("IPPV"), Modus::IPPV},
    {QStringLiteral("BILEVEL"), Modus::BILEVEL},
    {QStringLiteral("CPAPASB"), Modus::CPAPASB},
    {QStringLiteral("PCV"), Modus::PCV},
    {QStringLiteral("SIMV"), Modus::SIMV},
    {QStringLiteral("SIPPV"), Modus::SIPPV},
    {QStringLiteral("PRVC"), Modus::PRVC},
    {QStringLiteral("APCV"), Modus::APCV},
    {QStringLiteral("PREOXYGENATION"), Modus::PREOXYGENATION},
    {QStringLiteral("INHALATION"), Modus::INHALATION},
};

// Walks the map because it is keyed by name. The ids in it are distinct, so at most one name
// matches; an id without an entry, such as 3, gives an empty string.
QString getModusName(int mode)
{
    for (const auto &entry : modusNameMap) {
        if (entry.second == mode)
            return entry.first;
    }
    return QString();
}

namespace {

// The byte order is fixed, so a record reads the same on any host, and the address needs no
// alignment.
void writeInt32(char *at, int v)
{
    qToLittleEndian<qint32>(v, at);
}

int readInt32(const char *at)
{
    return qFromLittleEndian<qint32>(at);
}

// Keeps a step result inside int; the parameter's limits are applied afterwards.
int saturated(qint64 v)
{
    // The caller adds in 64 bits, so a step up from 2147483647 arrives here as 2147483648 and is
    // cut back instead of overflowing.
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

// Path and name are joined with nothing between them, so basePath has to bring any separator
// itself.
IntegerEinstellParameter::IntegerEinstellParameter(const QString &basePath, const QString &name,
                                                   const EinstellParameterSet *set)
    : m_name(name)
    , m_internalKey(basePath + name)
    , m_set(set)
{
    // The arrays have no initial values of their own, and reading fills only the cells the
    // definition names. They must be marked empty before the repository is read.
    for (int mode = 0; mode < Modus::COUNT; ++mode) {
        m_modeAdjustable[mode] = false;
        for (int pt = 0; pt < PATIENT_TYPE_COUNT; ++pt) {
            m_defaultTable[mode][pt] = NO_VALUE;
            m_presetTable[mode][pt] = NO_VALUE;
        }
    }
    readTokensFromRepository(m_internalKey);
    m_lastSavedValue = m_defaultValue;
    m_rememberedValue = NO_VALUE;
}

IntegerEinstellParameter::~IntegerEinstellParameter() = default;

// Reads the attributes first and the subkeys second, because the table values below are clamped to
// limits that have to be known by then.
void IntegerEinstellParameter::readTokensFromRepository(const QString &key)
{
    if (!VASSERT(global::repository))
        return;

    std::list<NameValue> tokenList;
    if (!global::repository->getAttributes(key, &tokenList)) {
        VLOG(LOG_LEVEL_FATAL, "tokenList is empty for entry=<%s>", qUtf8Printable(key));
        fatalError();
    }

    QString valueText;
    bool hasValue = false;
    for (const NameValue &token : tokenList) {
        const QString &name = token.name;
        if (name == QLatin1String("ID")) {
            m_id = StringUtilities::getIntValue(token.value);
        } else if (name == QLatin1String("LABEL")) {
            m_label = token.value;
        } else if (name == QLatin1String("LOWER_LIMIT")) {
            // The limit setters also pull the current value along: a lower limit of 5 lifts the
            // initial 0 to 5.
            setLowerLimit(StringUtilities::getIntValue(token.value));
        } else if (name == QLatin1String("UPPER_LIMIT")) {
            setUpperLimit(StringUtilities::getIntValue(token.value));
        } else if (name == QLatin1String("SCALE")) {
            m_scale = token.value.toInt(nullptr, 10);
        } else if (name == QLatin1String("DISPLAY_PREC")) {
            m_displayPrec = token.value.toInt(nullptr, 10);
        } else if (name == QLatin1String("PERSISTENT")) {
            // Only the exact text "no" switches this off; a missing attribute or any other text
            // leaves the parameter persistent.
            m_persistent = token.value != QLatin1String("no");
        } else if (name == QLatin1String("value")) {
            // Applied after the limits, whatever order the attributes come in.
            valueText = token.value;
            hasValue = true;
        } else if (name == QLatin1String("UNIT")) {
            m_unit = token.value;
        } else if (name == QLatin1String("ackBackup")) {
            m_ackBackup = StringUtilities::getIntValue(token.value) != 0;
        } else {
            VLOG(LOG_LEVEL_FATAL, "unknown attribute in \"%s\": \"%s\":\"%s\"", qUtf8Printable(key),
                 qUtf8Printable(name), qUtf8Printable(token.value));
            fatalError();
        }
    }
    // A definition without a value starts from 0, which is still clamped: with limits 5 to 20 the
    // default and the value become 5.
    setDefaultValue(hasValue ? StringUtilities::getIntValue(valueText) : 0);
    setValue(m_defaultValue);

    QStringList subkeyList;
    VASSERT(global::repository->getKeyList(internalKey(), &subkeyList));
    for (const QString &subkey : subkeyList) {
        if (subkey == QLatin1String("DefaultValues")) {
            // Set as soon as the subkey exists, even if no mode follows. From here on isAdjustable
            // also asks the flag of the mode, which stays false for modes not listed.
            m_hasDefaultValues = true;
            const QString baseDefaultValuePath = key + QStringLiteral("/DefaultValues");
            QStringList defaultValueKeyList;
            VASSERT(global::repository->getKeyList(baseDefaultValuePath, &defaultValueKeyList));
            for (const QString &modeName : defaultValueKeyList) {
                const auto mode = modusNameMap.find(modeName);
                if (mode == modusNameMap.end()) {
                    VLOG(LOG_LEVEL_FATAL, "Unknown breathing modus: \"%s\"",
                         qUtf8Printable(modeName));
                    fatalError();
                    // An unknown mode is skipped; the remaining ones are still read.
                    continue;
                }
                readDefaultValuesForKey(baseDefaultValuePath + QLatin1Char('/') + modeName,
                                        mode->second);
            }
        } else if (subkey == QLatin1String("ValueTable")) {
            readValueTable(key + QStringLiteral("/ValueTable"));
        } else if (subkey == QLatin1String("tr")) {
            // The label, already read with the attributes.
        } else {
            VLOG_ERROR("%s: unknown subkey %s", qUtf8Printable(key), qUtf8Printable(subkey));
        }
    }
}

// Fills the own table from the entries, or borrows the table of another parameter when the
// attribute ref names one. With a ref, entries of its own are not read.
void IntegerEinstellParameter::readValueTable(const QString &tableKey)
{
    QString ref;
    std::list<NameValue> tableAttributes;
    global::repository->getAttributes(tableKey, &tableAttributes);
    for (const NameValue &attribute : tableAttributes) {
        if (attribute.name == QLatin1String("ref"))
            ref = attribute.value;
    }
    if (!ref.isEmpty()) {
        // Only parameters before this one are in the set yet.
        if (m_set) {
            for (const IntegerEinstellParameter *other : m_set->getEinstellParameter()) {
                if (other->name() == ref) {
                    // This is a pointer, not a copy: labels refreshed in the other parameter show
                    // here as well, and that parameter must live as long as the table is used.
                    m_activeValueTable = &other->m_valueTable;
                    return;
                }
            }
        }
        VLOG(LOG_LEVEL_FATAL, "ref %s not found!", qUtf8Printable(ref));
        fatalError();
        return;
    }

    QStringList entryIds;
    global::repository->getKeyList(tableKey, &entryIds);
    for (const QString &entryId : entryIds) {
        const QString valPath = tableKey + QLatin1Char('/') + entryId;
        QString v;
        VASSERT(global::repository->getAttribute(valPath, "value", &v));
        bool ok = false;
        // Base 0: "0x" hexadecimal, a leading 0 octal, else decimal.
        const int entryValue = v.toInt(&ok, 0);
        VASSERT(ok);
        // The label stays empty until updateTranslations fetches it.
        m_valueTable.push_back({entryValue, entryId, QString()});
    }
}

// Stores the defaults of one mode per patient type, along with the flag that says whether the
// parameter can be adjusted in that mode. Patient types without an attribute keep NO_VALUE.
void IntegerEinstellParameter::readDefaultValuesForKey(const QString &modeKey, int mode)
{
    std::list<NameValue> attributes;
    if (!global::repository->getAttributes(modeKey, &attributes)) {
        VLOG(LOG_LEVEL_FATAL, "Couldn't find any attributes in key \"%s\"",
             qUtf8Printable(modeKey));
        fatalError();
        return;
    }
    // The name CPPV passes the lookup in the map, but its id is -1 and no table row belongs to it.
    if (!VASSERT(mode >= 0 && mode < Modus::COUNT))
        return;
    for (const NameValue &attribute : attributes) {
        const QString &name = attribute.name;
        if (name == QLatin1String("KlKind")) {
            setDefaultTableValue(mode, KlKind, StringUtilities::getIntValue(attribute.value));
        } else if (name == QLatin1String("Kind")) {
            setDefaultTableValue(mode, Kind, StringUtilities::getIntValue(attribute.value));
        } else if (name == QLatin1String("Erw")) {
            setDefaultTableValue(mode, Erw, StringUtilities::getIntValue(attribute.value));
        } else if (name == QLatin1String("adjustable")) {
            m_modeAdjustable[mode] = StringUtilities::getIntValue(attribute.value) != 0;
        } else {
            VLOG(LOG_LEVEL_FATAL, "Unknown attribute in key \"%s\": Name = %s; Value = %s",
                 qUtf8Printable(modeKey), qUtf8Printable(name), qUtf8Printable(attribute.value));
            fatalError();
        }
    }
}

// Replaces the label read from the attributes and fills those of the own table entries. A table
// borrowed through a ref is refreshed by the parameter that owns it.
void IntegerEinstellParameter::updateTranslations()
{
    if (!VASSERT(global::repository))
        return;
    m_label = global::repository->getLabel(m_internalKey);
    for (ValueTableEntry &entry : m_valueTable)
        entry.label = global::repository->getLabel(m_internalKey + QStringLiteral("/ValueTable/")
                                                   + entry.id);
}

bool IntegerEinstellParameter::isCell(int mode, int pt)
{
    return mode >= 0 && mode < Modus::COUNT && pt >= 0 && pt < PATIENT_TYPE_COUNT;
}

// Without default values the mode is not looked at and the general switch alone decides. With them
// both flags must be set, and a mode outside the tables counts as not adjustable.
bool IntegerEinstellParameter::isAdjustable(int mode) const
{
    if (!m_hasDefaultValues)
        return m_adjustable;
    if (!VASSERT(mode >= 0 && mode < Modus::COUNT))
        return false;
    return m_adjustable && m_modeAdjustable[mode];
}

bool IntegerEinstellParameter::setAdjustable(bool adjustable)
{
    m_adjustable = adjustable;
    return true;
}

int IntegerEinstellParameter::getLimitedValue(int v) const
{
    // Crossed limits are only logged. The lower one is tested first, so with a lower limit of 10
    // and an upper limit of 5, 7 becomes 10 while 12 becomes 5.
    if (m_lowerLimit > m_upperLimit)
        VLOG_ERROR("lowerLimit > upperLimit (%d > %d)", m_lowerLimit, m_upperLimit);
    if (v < m_lowerLimit)
        return m_lowerLimit;
    if (v > m_upperLimit)
        return m_upperLimit;
    return v;
}

// Changes v in place and tells whether it had to: with limits 5 to 20, 25 becomes 20 and returns
// true, while 20 stays and returns false.
bool IntegerEinstellParameter::clampToLimits(int &v) const
{
    const int limited = getLimitedValue(v);
    const bool changed = limited != v;
    v = limited;
    return changed;
}

// The value is stored before the signal, so a receiver that asks for it already gets the new one.
// Setting the same value again sends no signal.
void IntegerEinstellParameter::setValue(int v)
{
    v = getLimitedValue(v);
    if (v != m_value) {
        m_value = v;
        emit parameterChanged(m_id, v);
    }
    // The preview follows even when the value did not change, so this also overwrites the value of
    // an open preview.
    m_previewValue = v;
}

// While a preview is open only the preview moves and no signal is sent. Otherwise the value is set
// at once.
void IntegerEinstellParameter::setPreviewValue(int v)
{
    m_previewValue = getLimitedValue(v);
    if (!m_previewOpen)
        setValue(v);
}

// The preview starts from the current value. A second call while one is open returns false and
// leaves the running preview as it is.
bool IntegerEinstellParameter::beginPreview()
{
    if (m_previewOpen)
        return false;
    m_previewOpen = true;
    m_previewValue = m_value;
    return true;
}

bool IntegerEinstellParameter::endPreview(bool commit)
{
    if (!m_previewOpen)
        return false;
    if (commit)
        setValue(m_previewValue);
    else
        m_previewValue = getLimitedValue(m_value);
    // Cleared last, so a receiver called directly during the commit still sees the preview as
    // open.
    m_previewOpen = false;
    return true;
}

// Computes the neighbour of v without storing anything. A step function decides the distance if
// one is set, otherwise it is 1.
int IntegerEinstellParameter::stepped(int v, bool up, bool coupled, std::set<int> *entangled) const
{
    int next;
    if (m_stepFunction)
        next = m_stepFunction(v, up);
    else
        next = saturated(qint64(v) + (up ? 1 : -1));
    // The own limits come first, so the coupling check starts from a value this parameter can
    // take. At an upper limit of 20 a step up from 20 gives 21 here and 20 again afterwards.
    next = getLimitedValue(next);
    if (coupled)
        next = limitToCoupled(next, entangled);
    return next;
}

int IntegerEinstellParameter::getStepUpValue(int v, bool coupled, std::set<int> *entangled) const
{
    return stepped(v, true, coupled, entangled);
}

int IntegerEinstellParameter::getStepDownValue(int v, bool coupled, std::set<int> *entangled) const
{
    return stepped(v, false, coupled, entangled);
}

// Only reports what the coupled parameters would allow for the current value; the value itself
// stays.
int IntegerEinstellParameter::getCoupledLimitedValue() const
{
    return limitToCoupled(m_value, nullptr);
}

int IntegerEinstellParameter::limitToCoupled(int v, std::set<int> *entangled) const
{
    // Without the pool there are no coupled parameters to ask, so the value passes unchanged.
    if (!global::datenpool)
        return v;
    return global::datenpool->limitToCoupledParameters(m_id, v, entangled);
}

// Moves the limit and lifts the value, default and preview that would fall below it. Presets and
// the remembered value are not touched; they are clamped when setPreviewValue applies them.
void IntegerEinstellParameter::setLowerLimit(int l)
{
    if (m_value < l) {
        // Receivers hear the new value before it is stored.
        emit parameterChanged(m_id, l);
        m_value = l;
    }
    if (m_defaultValue < l)
        m_defaultValue = l;
    if (m_previewValue < l)
        m_previewValue = l;
    // Stored last, so during the signal above a direct receiver still finds the old limit as well
    // as the old value.
    m_lowerLimit = l;
}

// Mirrors setLowerLimit, with the same order: with a value of 30 and a new limit of 25, the signal
// carries 25 while value() still returns 30.
void IntegerEinstellParameter::setUpperLimit(int u)
{
    if (m_value > u) {
        emit parameterChanged(m_id, u);
        m_value = u;
    }
    if (m_defaultValue > u)
        m_defaultValue = u;
    if (m_previewValue > u)
        m_previewValue = u;
    m_upperLimit = u;
}

void IntegerEinstellParameter::setDefaultValue(int v)
{
    m_defaultValue = getLimitedValue(v);
}

// Default and preset start out equal. Later only the preset cell changes, through
// setPresetTableValue or importState.
void IntegerEinstellParameter::setDefaultTableValue(int mode, PATIENT_TYPE pt, int v)
{
    if (!VASSERT(isCell(mode, pt)))
        return;
    v = getLimitedValue(v);
    m_defaultTable[mode][pt] = v;
    m_presetTable[mode][pt] = v;
}

bool IntegerEinstellParameter::applyPresetValue(PATIENT_TYPE pt, int mode)
{
    int preset = 0;
    if (getPresetTableValue(mode, pt, &preset))
        setPreviewValue(preset);
    else
        setPreviewValue(m_defaultValue);
    // Forgotten so that a later change of mode does not bring back a value from before the preset.
    m_rememberedValue = NO_VALUE;
    return true;
}

// Keeps the user's value across modes where it cannot be adjusted. Example: 25 in an adjustable
// mode is remembered, a fixed mode then applies its preset 15, and the next adjustable mode gets
// 25 back. Between two adjustable modes the value is remembered and applied again at once, so it
// stays.
void IntegerEinstellParameter::adaptToModusChange(PATIENT_TYPE pt, int oldMode, int newMode)
{
    // Must come before any setPreviewValue below, which may overwrite m_value. When the old mode
    // is not adjustable, the earlier remembered value is kept.
    if (isAdjustable(oldMode))
        m_rememberedValue = m_value;
    if (isAdjustable(newMode) && m_rememberedValue != NO_VALUE) {
        setPreviewValue(m_rememberedValue);
        return;
    }
    int preset = 0;
    if (getPresetTableValue(newMode, pt, &preset))
        setPreviewValue(preset);
    else
        setPreviewValue(m_defaultValue);
}

// Returns false for a cell outside the table or without a default; *value is then 0, so the result
// has to be checked to tell this from a real 0.
bool IntegerEinstellParameter::getDefaultTableValue(int mode, PATIENT_TYPE pt, int *value) const
{
    if (!VASSERT(value))
        return false;
    *value = 0;
    if (!VASSERT(isCell(mode, pt)))
        return false;
    if (m_defaultTable[mode][pt] == NO_VALUE) {
        VLOG(LOG_LEVEL_FATAL, "No default value for patientType=%d, iep=%d", int(pt), m_id);
        fatalError();
        return false;
    }
    *value = m_defaultTable[mode][pt];
    return true;
}

// Works like getDefaultTableValue, on the presets. Callers here fall back to m_defaultValue when
// it returns false.
bool IntegerEinstellParameter::getPresetTableValue(int mode, PATIENT_TYPE pt, int *value) const
{
    if (!VASSERT(value))
        return false;
    *value = 0;
    if (!VASSERT(isCell(mode, pt)))
        return false;
    if (m_presetTable[mode][pt] == NO_VALUE) {
        VLOG(LOG_LEVEL_FATAL, "No preset value for mode=%d patientType=%d, iep=%d", mode, int(pt),
             m_id);
        fatalError();
        return false;
    }
    *value = m_presetTable[mode][pt];
    return true;
}

bool IntegerEinstellParameter::setPresetTableValue(int mode, PATIENT_TYPE pt, int v)
{
    if (!VASSERT(isCell(mode, pt)))
        return false;
    // A preset may exist only where the definition has a default; importState keeps the same rule.
    if (m_defaultTable[mode][pt] == NO_VALUE) {
        VLOG(LOG_LEVEL_FATAL, "Can't set preset value for patientType=%d, iep=%d", int(pt), m_id);
        fatalError();
        return false;
    }
    m_presetTable[mode][pt] = getLimitedValue(v);
    return true;
}

// The presets follow the two leading values row by row, at 8 + 4 * (3 * mode + pt). Mode 4 with
// Erw (2) lies at 64, and the last cell, mode 13, at 172, which ends the record at 176. Empty
// cells are written as NO_VALUE.
void IntegerEinstellParameter::exportState(char *record)
{
    if (!VASSERT(record))
        return;
    std::memset(record, 0, STATE_RECORD_SIZE);
    writeInt32(record, m_value);
    writeInt32(record + 4, m_rememberedValue);
    char *cell = record + 8;
    for (int mode = 0; mode < Modus::COUNT; ++mode) {
        for (int pt = 0; pt < PATIENT_TYPE_COUNT; ++pt) {
            writeInt32(cell, m_presetTable[mode][pt]);
            cell += 4;
        }
    }
    // Writing the record counts as saving, which is why this method is not const.
    m_lastSavedValue = m_value;
}

void IntegerEinstellParameter::importState(const char *record)
{
    if (!VASSERT(record))
        return;
    // A record comes from a file: every value is brought within the limits.
    const int storedValue = getLimitedValue(readInt32(record));
    setValue(storedValue);
    const int remembered = readInt32(record + 4);
    // NO_VALUE must be recognised before clamping: with a lower limit of 0 it would turn into a
    // remembered 0.
    m_rememberedValue = remembered == NO_VALUE ? NO_VALUE : getLimitedValue(remembered);
    m_lastSavedValue = storedValue;
    if (!m_hasDefaultValues)
        return;
    const char *cell = record + 8;
    for (int mode = 0; mode < Modus::COUNT; ++mode) {
        for (int pt = 0; pt < PATIENT_TYPE_COUNT; ++pt) {
            // A preset exists only where the definition has a default.
            if (m_defaultTable[mode][pt] != NO_VALUE)
                m_presetTable[mode][pt] = getLimitedValue(readInt32(cell));
            // Moves on for skipped cells too, otherwise the following presets would be read from
            // the wrong place.
            cell += 4;
        }
    }
}

// The first entry with the value wins. No match gives an empty string without a log entry, and so
// does an entry whose label has not been fetched yet.
QString IntegerEinstellParameter::getDisplayTextForValue(int v) const
{
    VASSERT(hasValueTable());
    for (const ValueTableEntry &entry : m_valueTable) {
        if (entry.value == v)
            return entry.label;
    }
    return QString();
}

QString IntegerEinstellParameter::getIdByValue(int v) const
{
    for (const ValueTableEntry &entry : m_valueTable) {
        if (entry.value == v)
            return entry.id;
    }
    VLOG_ERROR("id not found for value %d", v);
    return QString();
}

// The reverse of getIdByValue. An unknown id gives -1, which a caller can tell from an entry only
// if the table holds no -1.
int IntegerEinstellParameter::getValueById(const QString &id) const
{
    for (const ValueTableEntry &entry : m_valueTable) {
        if (entry.id == id)
            return entry.value;
    }
    VLOG_ERROR("value not found for key %s", qUtf8Printable(id));
    return -1;
}
