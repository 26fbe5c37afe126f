#pragma once

#include <QString>

// The product version that the pair (program revision, XC revision) stands for, looked up
// in the version table "version.txt".
class OverallVersion
{
public:
    bool found = false;
    bool approved = false;
    QString name;

    // The table of the data directory, else the compiled-in one. While the simulation flag
    // is set, any XC revision matches.
    static OverallVersion getOverallVersion(const QString &xcRevision, bool simulationFlag);
    // As above, with the data pool's simulation flag (clear without a data pool).
    static OverallVersion getOverallVersion(const QString &xcRevision);
};
