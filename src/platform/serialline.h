#pragma once

#include <QString>

// A serial line on a terminal device node (a USB-serial converter, a pseudo-terminal): raw
// bytes, 8 data bits, no parity, one stop bit, no flow control. The descriptor is
// non-blocking; reads and writes wait with poll for at most their time-out.
namespace SerialLine {

// Longest a write waits for room in the line's output buffer.
constexpr int WRITE_TIMEOUT_MS = 1000;

// Opens the node and sets it up at the rate; -1 when the node cannot be opened, is not a
// terminal or the rate is not one of the standard rates from 1200 to 921600 Bd.
int open(const QString &path, int baudRate);
// Up to size bytes, waiting up to timeoutMs for the first: the count read, 0 when nothing
// came in time, -1 on an error or when the line has gone (converter unplugged, peer closed).
int read(int fd, char *buffer, int size, int timeoutMs);
// Writes all length bytes unless the line fails or stays full for WRITE_TIMEOUT_MS: the count
// written, -1 when nothing could be written.
int write(int fd, const char *data, int length);
bool close(int fd);

} // namespace SerialLine
