#pragma once

#include "datapool/stepfunctions.h"

#include <QObject>
#include <QString>
#include <map>
#include <set>
#include <vector>

class EinstellParameterSet;

// Ventilation modes: the values of the setting B_MODE. CPPV is a display name only.
namespace Modus {
constexpr int CPPV = -1;
constexpr int IPPV = 2;
constexpr int BILEVEL = 4;
constexpr int CPAPASB = 5;
constexpr int PCV = 6;
constexpr int SIMV = 7;
constexpr int SIPPV = 8;
constexpr int PRVC = 9;
constexpr int APCV = 11;
constexpr int PREOXYGENATION = 12;
constexpr int INHALATION = 13;
// Tables indexed by mode id have this many rows.
constexpr int COUNT = 14;
} // namespace Modus

// Mode name (as in the definition's DefaultValues) to mode id.
extern const std::map<QString, int> modusNameMap;

// The first name of modusNameMap with that id; empty when there is none.
QString getModusName(int mode);

struct ValueTableEntry
{
    int value;
    QString id;
    QString label;
};

using ValueTable = std::vector<ValueTableEntry>;

// One adjustable or stored quantity of the device, read from its element below
// EinstellParameterSection/EINSTELL_PARAMETER.
class IntegerEinstellParameter : public QObject
{
    Q_OBJECT

public:
    enum PATIENT_TYPE { KlKind = 0, Kind = 1, Erw = 2 };
    static constexpr int PATIENT_TYPE_COUNT = 3;

    // Marks an empty table cell and "nothing remembered".
    static constexpr int NO_VALUE = int(0x80000000);

    // value, rememberedValue, presetTable[14][3]: little-endian int32 each.
    static constexpr int STATE_RECORD_SIZE = 176;

    // The set (may be null) is where a ValueTable ref finds the parameter it names.
    IntegerEinstellParameter(const QString &basePath, const QString &name,
                             const EinstellParameterSet *set = nullptr);
    ~IntegerEinstellParameter() override;

    void updateTranslations();

    int value() const { return m_value; }
    int previewValue() const { return m_previewValue; }
    int defaultValue() const { return m_defaultValue; }
    int lowerLimit() const { return m_lowerLimit; }
    int upperLimit() const { return m_upperLimit; }
    int id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &label() const { return m_label; }
    const QString &unit() const { return m_unit; }
    int scale() const { return m_scale; }
    int displayPrec() const { return m_displayPrec; }
    bool persistent() const { return m_persistent; }
    bool hasDefaultValues() const { return m_hasDefaultValues; }
    bool ackBackup() const { return m_ackBackup; }
    int lastSavedValue() const { return m_lastSavedValue; }
    int rememberedValue() const { return m_rememberedValue; }
    const QString &internalKey() const { return m_internalKey; }
    bool isPreviewOpen() const { return m_previewOpen; }

    bool isAdjustable(int mode) const;
    bool setAdjustable(bool adjustable);

    StepFunction stepFunction() const { return m_stepFunction; }
    void setStepFunction(StepFunction function) { m_stepFunction = function; }

    int getLimitedValue(int v) const;
    bool clampToLimits(int &v) const;

    void setValue(int v);
    void setPreviewValue(int v);
    bool beginPreview();
    bool endPreview(bool commit);

    int getStepUpValue(int v, bool coupled, std::set<int> *entangled) const;
    int getStepDownValue(int v, bool coupled, std::set<int> *entangled) const;
    int getCoupledLimitedValue() const;

    void setLowerLimit(int l);
    void setUpperLimit(int u);

    bool applyPresetValue(PATIENT_TYPE pt, int mode);
    void adaptToModusChange(PATIENT_TYPE pt, int oldMode, int newMode);

    bool getDefaultTableValue(int mode, PATIENT_TYPE pt, int *value) const;
    bool getPresetTableValue(int mode, PATIENT_TYPE pt, int *value) const;
    bool setPresetTableValue(int mode, PATIENT_TYPE pt, int v);

    // The record is STATE_RECORD_SIZE bytes.
    void exportState(char *record);
    void importState(const char *record);

    // The table in use: the own one or the one a ref names.
    bool hasValueTable() const { return m_activeValueTable && !m_activeValueTable->empty(); }
    const ValueTable &getValueTable() const { return m_valueTable; }
    const ValueTable *getActiveValueTable() const { return m_activeValueTable; }
    QString getDisplayTextForValue(int v) const;
    QString getIdByValue(int v) const;
    int getValueById(const QString &id) const;

signals:
    void parameterChanged(int id, int value);

private:
    void readTokensFromRepository(const QString &key);
    void readDefaultValuesForKey(const QString &modeKey, int mode);
    void readValueTable(const QString &key);
    void setDefaultValue(int v);
    void setDefaultTableValue(int mode, PATIENT_TYPE pt, int v);
    int stepped(int v, bool up, bool coupled, std::set<int> *entangled) const;
    int limitToCoupled(int v, std::set<int> *entangled) const;
    static bool isCell(int mode, int pt);

    StepFunction m_stepFunction = nullptr;
    int m_upperLimit = 2147483647;
    int m_lowerLimit = 0;
    int m_value = 0;
    int m_defaultValue = 0;
    int m_previewValue = 0;
    int m_scale = 0;
    int m_displayPrec = 0;
    bool m_previewOpen = false;
    int m_id = 0;
    QString m_name;
    QString m_internalKey;
    QString m_unit;
    bool m_hasDefaultValues = false;
    int m_defaultTable[Modus::COUNT][PATIENT_TYPE_COUNT];
    int m_presetTable[Modus::COUNT][PATIENT_TYPE_COUNT];
    bool m_modeAdjustable[Modus::COUNT];
    QString m_label;
    bool m_ackBackup = false;
    int m_rememberedValue = NO_VALUE;
    int m_lastSavedValue = 0;
    bool m_adjustable = true;
    bool m_persistent = true;
    ValueTable m_valueTable;
    const ValueTable *m_activeValueTable = &m_valueTable;
    const EinstellParameterSet *m_set;
};

static_assert(IntegerEinstellParameter::STATE_RECORD_SIZE
                  == 4 + 4 + 4 * Modus::COUNT * IntegerEinstellParameter::PATIENT_TYPE_COUNT,
              "state record layout");
