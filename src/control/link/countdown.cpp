#include "countdown.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"

#include <QElapsedTimer>

namespace {

qint64 nowMs()
{
    if (global::ioManager)
        return global::ioManager->getMonotonicMs();
    // Without a platform object (before the skin exists) a process-wide clock serves.
    static QElapsedTimer fallback;
    if (!fallback.isValid())
        fallback.start();
    return fallback.elapsed();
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
    return running && elapsed() > msecs;
}

qint64 CountDown::remaining() const
{
    if (!running)
        return 0;
    return qMax<qint64>(0, msecs - elapsed());
}
