#pragma once

#include <QMutex>
#include <QtGlobal>
#include <array>
#include <atomic>

// The mailbox for one XC command (code and four parameter bytes) with its acknowledgement
// handshake. The GUI side locks and may wait; the board side only try-locks.
class XCCmdManager
{
public:
    static constexpr quint8 CMD_IDLE = 0x00;
    static constexpr quint8 CMD_STOP = 0x0B;
    static constexpr quint8 CMD_START_VENTILATION = 0x33;
    static constexpr quint8 CMD_START_FUNCTION_CHECK = 0x35;
    static constexpr quint8 CMD_STOP_FUNCTION_CHECK = 0x36;
    static constexpr quint8 CMD_VERSION_REQUEST = 0x47;

    XCCmdManager();

    // GUI side: places a command; false while the previous one awaits its acknowledgement.
    bool addCommand(quint8 command, quint8 param1, quint8 param2, quint8 param3, quint8 param4);
    // Board side, once per cycle: the command to send now (the idle command when none is due).
    void getCommandToSend(quint8 &command, quint8 (&params)[4]);
    // Board side: the board acknowledged this code.
    void acknowledgeCommand(quint8 command);
    // GUI side: back to idle; lifts the stop latch.
    void reset();

private:
    using Command = std::array<quint8, 5>;

    // An identical command follows its acknowledged predecessor only after this many cycles,
    // so the board can tell the two apart.
    static constexpr int IDENTICAL_COMMAND_GAP = 9;
    // Sends without acknowledgement before the handshake fails (at the next one).
    static constexpr int MAX_RESENDS = 8;
    static constexpr int CYCLE_COUNT_LIMIT = 1000;

    static void output(const Command &source, quint8 &command, quint8 (&params)[4]);

    const Command stopCommand {CMD_STOP, 0, 0, 0, 0};
    const Command idleCommand {CMD_IDLE, 0, 0, 0, 0};
    QMutex mutex;
    int resendCount = 0;
    Command lastAcknowledged {};
    // Counted by the board side before it tries the lock, hence atomic.
    std::atomic<int> cyclesSinceAck {0};
    Command pending {};
    // Read by the board side without the lock.
    std::atomic<bool> stopLatched {false};
    std::atomic<bool> shutdownRequested {false};
    bool waiting = false;
};
