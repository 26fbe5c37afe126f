#pragma once

#include "missions/missionrecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The text form of a stored mission for the USB stick: three header lines naming the columns
// ("# T", "# S", "# A", each followed by "Index", "Time" and the column names), then one line
// per entry in the order of the entry numbers. Fields are separated by a TAB, lines end in
// CR LF, the text is Latin-1.
class MissionText
{
public:
    struct Columns
    {
        // Names of the measured values, the settings and the alarms, in record order.
        QStringList trend;
        QStringList settings;
        QStringList alarms;
    };

    // An alarm entry holds 64 alarm bits.
    static constexpr int MAX_ALARM_COLUMNS = 64;
    static constexpr int TREND_FLOAT_COUNT = 6;
    static constexpr int TREND_INT_COUNT = 3;

    // The column names: the names of the measured-value, setting and alarm hint sources.
    static Columns hintColumns();

    // The text of the mission's entries. Entries are merged by their entry number (trend
    // before settings before alarms at an equal number). name: the mission's file name, for
    // the log when fewer entries were read than the index counts.
    static QByteArray format(const MissionRecords::Lists &records, quint32 entryCount,
                             const Columns &columns, const QString &name);
};
