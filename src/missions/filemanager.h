#pragma once

#include "missions/metainfo.h"

#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <memory>

class DataContainer;
class MissionData;
class MissionFile;

// The stored missions and the recording file: starts and stops the writer of the mission
// being recorded, keeps at most MAX_MISSIONS missions, gives up the oldest ones when the disk
// gets full and writes the index. A mission file that the index does not name is taken back
// into the list when it is read (MetaInfo::getMissions), never deleted for that.
class FileManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_MISSIONS = 50;
    static constexpr int DISK_CHECK_INTERVAL_MS = 60000;
    // At or below this many free bytes (3 MiB) the disk counts as full.
    static constexpr int MIN_FREE_SPACE = 0x300000;

    explicit FileManager(QObject *parent = nullptr);
    // Stops a recording still running.
    ~FileManager() override;

    FileManager(const FileManager &) = delete;
    FileManager &operator=(const FileManager &) = delete;

    // Records the newest mission (continueLast) or a new one; nothing while logging is stopped
    // or without a missions folder.
    void startMission(bool continueLast);
    // Ends the writer and writes the index; nothing while no recording runs.
    void stopMission();
    // False while logging is stopped or no recording runs.
    bool addEntry(const DataContainer &entry);
    // Gives up the oldest missions while the disk is full; stops logging when none is left.
    // Called at a start and after standby, never while recording.
    void checkDiskSpaceAtStart();

    bool isRecording() const { return missionFile != nullptr; }
    bool isLoggingStopped() const { return stopLogging; }
    qint32 getMissionCounter() const { return missionCounter; }
    // Oldest first; while recording, the last one is being recorded.
    const MetaInfo::MissionList &getMissions() const { return missions; }
    // The writer of the mission being recorded; null while not recording.
    const MissionFile *getMissionFile() const { return missionFile.get(); }
    // The record of the mission being recorded; null while not recording.
    const MissionData *getRecordingMission() const;
    const QTimer &getCheckDiskSpaceTimer() const { return checkDiskSpaceTimer; }

public slots:
    // Every minute while recording: stops or resumes logging by the free space and gives up
    // the oldest mission while the disk is full.
    void checkDiskSpace();

private:
    bool writeIndexData();

    qint32 missionCounter = 0;
    MetaInfo::MissionList missions;
    std::unique_ptr<MissionFile> missionFile;
    QTimer checkDiskSpaceTimer;
    bool stopLogging = false;
    // False when the missions folder could not be made or something else is in its place.
    bool folderUsable = false;
};
