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

    // The data directory followed by "/missions"; empty without a data directory.
    static QString getMissionsPath();
    // The missions folder followed by "/index.dat"; empty without a data directory.
    static QString getIndexPath();

    // The stored missions: the intact records of the index whose file exists, each matched
    // to its file by serial number and number, and every mission file that no such record
    // names, taken back with a record rebuilt from the file (see adoptFile). The counter is
    // taken from a readable index of a valid size and then moved past the largest mission
    // number of the folder, so that no number is given twice. None when the missions folder
    // is missing, a link or anything but a folder.
    static MissionList getMissions(qint32 &counter);

    // The record of a mission file that the index does not name: number, serial number and
    // start time from its name, the entries counted up to the first damaged one, the last
    // change at the start plus the time of the last entry read. Null when the file cannot be
    // read.
    static std::unique_ptr<MissionData> adoptFile(const QString &name);

    // Replaces "index.dat" in one step; false (and the previous index kept) when any write
    // failed.
    static bool writeIndexData(qint32 counter, const MissionList &missions);
};
