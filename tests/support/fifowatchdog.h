#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Keeps a test that reads FIFOs bounded in time: once the grace time has passed, it keeps
// opening each FIFO for writing and closing it again, so that a reader stuck in its open or
// read returns with end of file. fired() then tells the test that something blocked.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QStringList &fifos, int graceMs = 3000);
    ~FifoWatchdog();

    // Creates a FIFO at the path (owner read and write); false when that fails.
    static bool makeFifo(const QString &path);

    bool fired() const { return hasFired.load(); }

    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

private:
    void run();

    const QStringList fifos;
    const int graceMs;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> hasFired {false};
    std::thread thread;
};
