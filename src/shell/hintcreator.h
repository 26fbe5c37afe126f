#pragma once

#include "shell/hintdataheader.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class IntegerEinstellParameter;

// One entry of the fixed lists from which the hint records are built.
struct HintDataSource
{
    // Value type; its low 8 bits go into the record header.
    int kind;
    quint16 attributes;
    // The key by which a reader identifies the value.
    const char *name;
    // A text source ("UTF8:text" or "TMX:key"), or the lookup word "IEP:" or "ALARM:".
    const char *unit;
    // A text source; empty for setting parameters and alarms.
    const char *label;
};

// Hint type 0: the measured values of the trend record.
std::vector<HintDataSource> getMeasuredValueHintSources();
// Hint type 1: the settings of the mission settings record.
std::vector<HintDataSource> getIepHintSources();
// Hint type 2: the alarms in the alarm manager's construction order.
std::vector<HintDataSource> getAlarmHintSources();

// One hint record: name, label and unit (or priority) of a measured value, setting or
// alarm in the active language, its decimals and, for a setting, its value table. Built on
// the GUI thread, which owns the data pool, the repository and the alarm list it reads.
//
// Hint block, little endian: u32 record count, then the records. Record: u32 endOffset
// (from the block start), u16 attributes, u8 kind, u8 decimals, label, unit and name as
// zero-terminated UTF-8, u32 value count, per value an i32 and its zero-terminated label.
class HintCreator
{
public:
    // A text source split at its colon.
    struct UVPair
    {
        QString type;
        QString value;
    };

    explicit HintCreator(const HintDataSource &source);

    // Writes the record at hintHdr inside the block [data, data + size) and returns the
    // position after it; null after a level-3 entry when it does not fit (nothing written).
    char *fillData(char *data, char *hintHdr, unsigned int size) const;

    // Copies text with its terminating zero to dest and returns the position after it; null
    // after a level-3 entry when it would pass end (nothing written).
    static char *strappend(char *dest, const char *text, const char *end);

    // Builds the block of the sources into [block, block + size) and returns its length.
    // Records that do not fit are left out with one level-3 entry; the count says how many
    // were written. A list that needs the data pool or the alarm list while it is missing
    // gives an empty block (count 0).
    static unsigned int fillBlock(const std::vector<HintDataSource> &sources, char *block,
                                  unsigned int size);

    static UVPair splitSource(const char *text);

    const QString &getLabel() const { return label; }
    const QString &getUnit() const { return unit; }
    quint8 getDecimals() const { return decimals; }

private:
    static QString resolve(const UVPair &source);
    void findParameter();
    void findAlarm();
    // Bytes of the whole record.
    qint64 recordSize() const;

    QString unit;
    QString label;
    HintDataSource source;
    quint8 decimals = 0;
    const IntegerEinstellParameter *iep = nullptr;
};
