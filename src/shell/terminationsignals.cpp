#include "terminationsignals.h"

#include "app/logging.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where the handler writes; -1 while no instance listens.
std::atomic<int> signalWriteFd {-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free store");

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        VLOG_ERROR("no pipe for the termination signals (errno %d)", errno);
        return;
    }
    readFd = fds[0];
    writeFd = fds[1];

    notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    VASSERT(connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals));

    previousWriteFd = signalWriteFd.exchange(writeFd);
    struct sigaction action
    {
    };
    action.sa_handler = &TerminationSignals::handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    valid = ::sigaction(SIGINT, &action, &previousInt) == 0
        && ::sigaction(SIGTERM, &action, &previousTerm) == 0
        && ::sigaction(SIGHUP, &action, &previousHup) == 0;
    if (!valid)
        VLOG_ERROR("cannot install the termination signal handlers (errno %d)", errno);
}

TerminationSignals::~TerminationSignals()
{
    if (writeFd >= 0) {
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        ::sigaction(SIGHUP, &previousHup, nullptr);
        signalWriteFd.store(previousWriteFd);
    }
    delete notifier;
    notifier = nullptr;
    if (readFd >= 0)
        ::close(readFd);
    if (writeFd >= 0)
        ::close(writeFd);
}

void TerminationSignals::handleSignal(int signalNumber)
{
    // Async-signal-safe only: one write, errno kept for the interrupted code.
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void TerminationSignals::readSignals()
{
    unsigned char buffer[16];
    for (;;) {
        const ssize_t count = ::read(readFd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit terminationRequested(int(buffer[i]));
    }
}
