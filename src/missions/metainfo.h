#pragma once

#include "missions/missiondata.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// The missions folder and its index "index.dat": the counter of the newest mission
// (4 bytes, little endian), then the 48-byte records of the stored missions, oldest first.
class MetaInfo
{
public:
    using MissionList = std::vector<std::unique_ptr<MissionData>>;

    static constexpr const char *MISSIONS_FOLDER = "missions";
    static constexpr const char *INDEX_FILE = "index.dat";
    static constexpr int COUNTER_SIZE = 4;
    // Far more than the recording ever keeps; a larger file is not an index of ours and is
    // not read into memory.
    static constexpr int MAX_INDEX_RECORDS = 1024;

    // The data directory followed by "/missions".
    static QString getMissionsPath();
    // The missions folder followed by "/index.dat".
    static QString getIndexPath();

    // The stored missions whose record is intact and whose file exists. The counter is set
    // only from a readable index of a valid size. `indexRead` tells whether the index was
    // read (false when it is missing, unreadable or of a wrong size): only then may files
    // that no record names be taken for orphans.
    static MissionList getMissions(qint32 &counter, bool *indexRead = nullptr);

    // Replaces "index.dat" in one step; false (and the previous index kept) when any write
    // failed.
    static bool writeIndexData(qint32 counter, const MissionList &missions);
};
