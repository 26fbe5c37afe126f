#include "terminationsignals.h"

#include "app/logging.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The handler may run on any thread; it reads only these atomics.
std::atomic<int> pipeWriteFd {-1};
std::atomic<int> firstSignal {0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

// The rest belongs to the GUI thread.
int pipeReadFd = -1;
bool caughtForGood = false;
TerminationSignals *newestReceiver = nullptr;

constexpr int TERMINATION_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// One pipe for the life of the process: no signal is lost while receivers come and go.
bool ensurePipe()
{
    if (pipeReadFd >= 0)
        return true;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    pipeReadFd = fds[0];
    pipeWriteFd.store(fds[1]);
    return true;
}

void handleSignal(int signalNumber)
{
    // Async-signal-safe only: atomics and one write, errno kept for the interrupted code.
    const int savedErrno = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, signalNumber);
    const int fd = pipeWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool install(int signalNumber, struct sigaction *previous)
{
    struct sigaction action
    {
    };
    action.sa_handler = &handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, previous) == 0;
}

} // namespace

bool TerminationSignals::catchFromStart()
{
    if (caughtForGood)
        return true;
    // Only what comes from now on counts; receivers before may have had signals of their own.
    firstSignal.store(0);
    // Without the pipe the signals are still caught and noted; only a receiver misses them.
    bool ok = ensurePipe();
    for (const int signalNumber : TERMINATION_SIGNALS) {
        struct sigaction inherited
        {
        };
        ::sigaction(signalNumber, nullptr, &inherited);
        // Started through nohup: the user wants the program to outlive the terminal.
        if (signalNumber == SIGHUP && inherited.sa_handler == SIG_IGN)
            continue;
        ok = install(signalNumber, nullptr) && ok;
    }
    // A signal held back by whoever started the program is pending: it counts as come now.
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : TERMINATION_SIGNALS)
        sigaddset(&set, signalNumber);
    ok = ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr) == 0 && ok;
    caughtForGood = true;
    if (!ok)
        std::fprintf(stderr, "cannot catch the termination signals (errno %d)\n", errno);
    return ok;
}

int TerminationSignals::received()
{
    return caughtForGood ? firstSignal.load() : 0;
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (!ensurePipe()) {
        VLOG_ERROR("no pipe for the termination signals (errno %d)", errno);
        return;
    }
    // Only one notifier of the pipe is enabled at a time: the newest receiver's.
    previousReceiver = newestReceiver;
    if (previousReceiver && previousReceiver->notifier)
        previousReceiver->notifier->setEnabled(false);
    newestReceiver = this;
    notifier = new QSocketNotifier(pipeReadFd, QSocketNotifier::Read, this);
    VASSERT(connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals));

    if (caughtForGood) {
        valid = true;
        return;
    }
    ownsHandlers = true;
    valid = install(SIGINT, &previousInt) && install(SIGTERM, &previousTerm)
        && install(SIGHUP, &previousHup);
    if (!valid)
        VLOG_ERROR("cannot install the termination signal handlers (errno %d)", errno);
}

TerminationSignals::~TerminationSignals()
{
    if (ownsHandlers) {
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        ::sigaction(SIGHUP, &previousHup, nullptr);
    }
    delete notifier;
    notifier = nullptr;
    if (newestReceiver == this) {
        newestReceiver = previousReceiver;
        if (previousReceiver && previousReceiver->notifier)
            previousReceiver->notifier->setEnabled(true);
        return;
    }
    // Not the newest: the one made after it now follows the one before it.
    for (TerminationSignals *receiver = newestReceiver; receiver;
         receiver = receiver->previousReceiver) {
        if (receiver->previousReceiver == this) {
            receiver->previousReceiver = previousReceiver;
            break;
        }
    }
}

void TerminationSignals::readSignals()
{
    unsigned char buffer[16];
    for (;;) {
        const ssize_t count = ::read(pipeReadFd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit terminationRequested(int(buffer[i]));
    }
}
