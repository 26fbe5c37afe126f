/*
 * Writes one record to an open serial descriptor and judges the answer by its opening characters.
 */
#include "xcbaseutils.h"

#include "app/globals.h"
#include "app/logging.h"
#include "platform/iomanager.h"

#include <cstring>

bool XCBaseutils::sendCommand(int fd, const char *record)
{
    IoManager *io = global::ioManager;
    if (fd < 0 || !record || !io)
        return false;

    const int length = int(std::strlen(record));
    if (io->writeFd(fd, record, length) != length) {
        // The remaining steps show whether the controller took it all the same.
        VLOG_ERROR("global::ioManager->writeFd(fd, CommandString, strlen(CommandString)) != "
                   "(int)strlen(CommandString)");
    }
    if (std::strcmp(record, XC_RUN) == 0)
        return true;

    // One element longer than the longest read, so a full 80-byte answer still gets its
    // terminator, at index 80.
    char buffer[ANSWER_SIZE + 1] = {};
    const int count = io->readFd(fd, buffer, ANSWER_SIZE, ANSWER_TIMEOUT_MS);
    if (count <= 0) {
        VLOG_ERROR("read failed");
        return false;
    }
    buffer[qMin(count, ANSWER_SIZE)] = '\0';
    const size_t ackLength = std::strlen(CONNECT_ACK);
    // Only the 11 characters of CONNECT_ACK count: a shorter answer fails, and whatever follows
    // them, such as a line end, is ignored.
    if (size_t(count) >= ackLength && std::strncmp(buffer, CONNECT_ACK, ackLength) == 0)
        return true;
    VLOG_ERROR("xc did not ack command, got %d chars.", count);
    return false;
}
