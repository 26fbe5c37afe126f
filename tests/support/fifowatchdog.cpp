/*
 * A thread sleeps through the grace time and then goes round the FIFOs about every 20 ms until the
 * destructor stops it. The mutex guards stopping, while hasFired is atomic because fired() reads
 * it without the lock.
 */
#include "fifowatchdog.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The thread is the last member declared, so run() starts with the mutex, condition variable and
// flags already constructed.
FifoWatchdog::FifoWatchdog(const QStringList &fifos, int graceMs)
    : fifos(fifos)
    , graceMs(graceMs)
    , thread([this] { run(); })
{
}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

bool FifoWatchdog::makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

void FifoWatchdog::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    // True means the destructor came within the grace time, so no FIFO is touched.
    if (wake.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return stopping; }))
        return;
    while (!stopping) {
        for (const QString &fifo : fifos) {
            // Succeeds only while a reader waits on the FIFO; closing gives it end of file.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                hasFired = true;
                ::close(fd);
            }
        }
        wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping; });
    }
}
