#pragma once

#include "missions/datacontainer.h"
#include "missions/missiondata.h"
#include "missions/missionrecords.h"
#include "platform/thread.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <deque>

// The worker thread of one mission file. It first reads the file into `records`; a writer
// then appends the entries handed to it by addEntry, a read-only file ends. The writer also
// deletes the files of given-up missions and measures the free space of the missions folder.
class MissionFile : public Thread
{
public:
    enum State { Start = 0, Reading = 1, Error = 2, Writing = 3, Stop = 4 };

    static constexpr int STACK_SIZE = 65536;
    // The free space is measured again every this many passes of the thread's loop.
    static constexpr unsigned FREE_SPACE_PASSES = 10;

    // A writer (readOnly false) continues the mission's file or creates it.
    MissionFile(MissionData *md, bool readOnly);
    // A read-only file.
    explicit MissionFile(const MissionData *md);
    // Writes what is still queued and joins the thread; a writer then closes its mission.
    ~MissionFile() override;

    MissionFile(const MissionFile &) = delete;
    MissionFile &operator=(const MissionFile &) = delete;

    // Stamps the entry's time and queues it; false for a read-only file.
    bool addEntry(DataContainer entry);
    // Has the thread delete a file; false while another deletion is pending.
    bool requestDelete(const QString &path);
    // Has the thread measure the free space again. While nothing is written the thread
    // sleeps, and the value would otherwise stay as it was when writing stopped.
    void requestFreeSpace();

    State getState() const { return state.load(); }
    // Free bytes of the missions folder as last measured; -1 before the first measurement.
    int getFreeSpace() const { return freeSpace.load(); }
    bool isReadOnly() const { return writeTarget == nullptr; }
    const MissionData *getMissionData() const { return missionData; }
    // Read through MissionRecords::read while the thread runs.
    const MissionRecords &getRecords() const { return records; }

protected:
    void run() override;

private:
    MissionFile(MissionData *target, const MissionData *md);

    // Reads the file into `records`; the result is Writing when it was read to its end (or
    // does not exist), Error after a torn or invalid entry, Stop when told to stop.
    State readFile();
    State readNextEntry(unsigned count);
    // Appends to the file read, after cutting off a damaged tail.
    void openForWriting(bool cut);
    void writeEntry(DataContainer &container);
    void deletePendingFile();
    void measureFreeSpace();
    // Measures when asked to.
    void measureRequestedFreeSpace();
    // The given state, or Stop once the thread has been told to stop.
    State unlessStopped(State next) const;
    // Moves to the next state; a stop is never overwritten.
    void advance(State next);

    std::atomic<State> state {Start};
    MissionData *const writeTarget;
    const MissionData *const missionData;
    QFile file;
    std::atomic<qint32> freeSpace {-1};
    std::deque<DataContainer> queue;
    MissionRecords records;
    QMutex mutex;
    QWaitCondition condition;
    QString pendingDelete;
    // Guarded by `mutex`: a measurement of the free space was asked for.
    bool freeSpaceRequested = false;
    // Guarded by `mutex`: the destructor asks a writer to write its queue and end.
    bool finishing = false;
    // Taken at construction, so that the thread needs nothing of the mission record but a
    // writer's entry count.
    QByteArray missionsFolder;
    quint32 storedCount = 0;
    // End of the last complete entry read: where a damaged tail is cut off.
    qint64 goodEnd = 0;
};
