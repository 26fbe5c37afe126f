#pragma once

// The XC controller's boot loader: records in Intel-HEX syntax on its serial line.
class XCBaseutils
{
public:
    // Connect: answered by a line beginning with CONNECT_ACK.
    static constexpr const char *XC_CONNECT = ":0102001000ED\r\n";
    // Run: the controller starts its application and does not answer.
    static constexpr const char *XC_RUN = ":00080010E8\r\n";
    static constexpr const char *CONNECT_ACK = ":000D0110E2";

    static constexpr int ANSWER_SIZE = 80;
    static constexpr int ANSWER_TIMEOUT_MS = 600;

    // Writes the record and, except for XC_RUN, checks the answer.
    static bool sendCommand(int fd, const char *record);
};
