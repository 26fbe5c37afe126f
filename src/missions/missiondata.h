#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>

// One stored mission: its record in "index.dat" and the name of its file.
//
// Record (48 bytes, little endian): number (4), entryCount (4), serialNumber (4), padding (4),
// startTime (8), timeOffset (4), padding (4), lastChange (8), 0 (2), 1 (2), checksum over
// bytes 0 to 43 (2), padding (2).
class MissionData
{
public:
    static constexpr int RECORD_SIZE = 48;
    static constexpr int CHECKSUM_OFFSET = 44;
    static constexpr const char *FILE_SUFFIX = ".mbd";

    explicit MissionData(quint32 number = 0);
    MissionData(const MissionData &other);
    MissionData &operator=(const MissionData &other);

    // Stamps a new mission: start and last change now, the device's serial number.
    void touch();
    // Ends a writer's session: the entry times of a continued mission go on from here.
    void close();

    // What a mission file name says; the start time read as local time.
    struct FileName
    {
        qint32 serialNumber = -1;
        qint64 startTime = 0;
        quint32 number = 0;
    };
    // Whether the name (".mbd" included) is one this class gives a mission file.
    static bool parseFileName(const QString &name, FileName &parsed);

    // Serial number, start time (local) and number, e.g. "1234-2014-03-02-14-05-09-7": the
    // name of the file found for the mission, or made from its record in the local time of
    // now. Missions are matched to files by serial number and number, never by the time.
    QString getFileName() const;
    // Keeps the name (without ".mbd") of the mission's file, so that it is found again
    // whatever the time zone does.
    void setFileName(const QString &name) { fileName = name; }
    // The file in the missions folder: the name followed by ".mbd".
    QString getFilePath() const;

    // The index record, its checksum computed over the fields as they are now.
    QByteArray toRecord() const;
    // Whether the 48 bytes carry a correct checksum.
    static bool isRecordOk(const char *record);
    static MissionData fromRecord(const char *record);

    quint32 number = 0;
    // Changed by the writer thread while the mission is recorded; read by the GUI thread.
    std::atomic<quint32> entryCount {0};
    qint32 serialNumber = -1;
    qint64 startTime = 0; // seconds since 1970
    quint32 timeOffset = 0; // ms added to the platform clock for the entry times
    qint64 lastChange = 0; // seconds since 1970
    quint16 checksum = 0;

private:
    QString makeFileName() const;

    // Empty until the mission is stamped or its file is found.
    QString fileName;
};
