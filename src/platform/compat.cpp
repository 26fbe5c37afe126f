#include "compat.h"

#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int replaceFile(const char *source, const char *target)
{
    // The data must be on disk before the rename makes it visible under the target name.
    // A link as source is not followed, and a FIFO cannot make the open wait.
    const int fd = ::open(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        return 0;
    return std::rename(source, target) == 0 ? 1 : 0;
}

int roundToInt(float value)
{
    return value >= 0.0f ? int(value + 0.5f) : int(value - 0.5f);
}

namespace corvana {

int usleep(unsigned microseconds)
{
    const unsigned ms = microseconds / 1000;
    if (ms == 0)
        QThread::yieldCurrentThread();
    else
        QThread::msleep(ms);
    return 0;
}

} // namespace corvana
