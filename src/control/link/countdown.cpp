/*
 * Implements a count-down that stores its start time and compares it with the clock on each query,
 * so nothing runs in between.
 */
#include "countdown.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"

namespace {

// The platform's monotonic clock; without a platform object time stands still.
qint64 nowMs()
{
    return global::ioManager ? global::ioManager->getMonotonicMs() : 0;
}

} // namespace

void CountDown::start(qint64 msecs)
{
    VASSERT(msecs > 0);
    this->msecs = msecs;
    startMs = nowMs();
    running = true;
}

void CountDown::invalidate()
{
    running = false;
}

qint64 CountDown::elapsed() const
{
    return nowMs() - startMs;
}

bool CountDown::expired() const
{
    // After start(100), 100 ms elapsed is not yet expired although remaining() is already 0; 101
    // ms is.
    return running && elapsed() > msecs;
}

qint64 CountDown::remaining() const
{
    if (!running)
        return 0;
    return qMax<qint64>(0, msecs - elapsed());
}
