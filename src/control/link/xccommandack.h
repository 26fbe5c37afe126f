#pragma once

#include <QtGlobal>

// The XC controller's acknowledgement of a command: byte 0 = checksum good (1), byte 1 = the
// acknowledged command code, bytes 2-31 = answer data.
class XcCommandAck
{
public:
    static constexpr int SIZE = 32;
    static constexpr int ANSWER_OFFSET = 2;

    XcCommandAck() = default;
    // A good acknowledgement of the command with an empty answer.
    explicit XcCommandAck(quint8 command)
    {
        bytes[0] = 1;
        bytes[1] = command;
    }

    bool checksumOk() const { return bytes[0] == 1; }
    quint8 command() const { return bytes[1]; }

    quint8 bytes[SIZE] = {};
};
static_assert(sizeof(XcCommandAck) == XcCommandAck::SIZE, "acknowledgement is 32 bytes");
