#include "serialline.h"

#include "app/logging.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Rate
{
    int baud;
    speed_t speed;
};

const Rate RATES[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedFor(int baud, speed_t *speed)
{
    for (const Rate &rate : RATES) {
        if (rate.baud == baud) {
            *speed = rate.speed;
            return true;
        }
    }
    return false;
}

bool configure(int fd, speed_t speed)
{
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~tcflag_t(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // Reads return what is there; the waiting is done with poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0
        && ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// poll for one event within the deadline, restarted after a signal: the revents, 0 on time-out,
// -1 on an error.
int waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        const int result = ::poll(&p, 1, int(deadline.remainingTime()));
        if (result > 0)
            return p.revents;
        if (result == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

namespace SerialLine {

int open(const QString &path, int baudRate)
{
    speed_t speed = 0;
    if (!speedFor(baudRate, &speed)) {
        VLOG_ERROR("unsupported baud rate %d for %s", baudRate, qUtf8Printable(path));
        return -1;
    }
    const QByteArray node = path.toLocal8Bit();
    if (node.isEmpty())
        return -1;
    // Not the controlling terminal; non-blocking, so that a modem line without carrier does
    // not hang the open.
    const int fd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing converter is the ordinary case, which the caller reports.
        if (errno != ENOENT)
            VLOG_ERROR("cannot open %s: %s", node.constData(), std::strerror(errno));
        return -1;
    }
    if (!::isatty(fd) || !configure(fd, speed)) {
        VLOG_ERROR("%s is no usable serial line", node.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

int read(int fd, char *buffer, int size, int timeoutMs)
{
    if (fd < 0 || !buffer || size <= 0)
        return -1;
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    for (;;) {
        const int events = waitFor(fd, POLLIN, deadline);
        if (events == 0)
            return 0;
        if (events < 0 || (events & POLLNVAL))
            return -1;
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n > 0)
            return int(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (deadline.hasExpired())
                return 0;
            continue;
        }
        // End of file or an error such as EIO: the line is gone.
        return -1;
    }
}

int write(int fd, const char *data, int length)
{
    if (fd < 0 || !data || length < 0)
        return -1;
    QDeadlineTimer deadline(WRITE_TIMEOUT_MS);
    int written = 0;
    while (written < length) {
        const ssize_t n = ::write(fd, data + written, size_t(length - written));
        if (n > 0) {
            written += int(n);
            // A long answer drains at the line's rate; only a line that stops taking bytes
            // fails.
            deadline.setRemainingTime(WRITE_TIMEOUT_MS);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            const int events = waitFor(fd, POLLOUT, deadline);
            if (events > 0 && !(events & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
        }
        break;
    }
    return written > 0 || length == 0 ? written : -1;
}

bool close(int fd)
{
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace SerialLine
