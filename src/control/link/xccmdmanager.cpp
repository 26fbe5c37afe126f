/*
 * Hands one command at a time from the GUI side to the board's send cycle and checks that the
 * board answers it. A command stays pending and is normally sent again in each cycle until its
 * code is acknowledged. A failed handshake sets shutdownRequested, which the next getCommandToSend
 * turns into a latched stop that only reset lifts.
 */
#include "xccmdmanager.h"

#include "app/logging.h"

XCCmdManager::XCCmdManager()
{
    reset();
}

bool XCCmdManager::addCommand(quint8 command, quint8 param1, quint8 param2, quint8 param3,
                              quint8 param4)
{
    QMutexLocker locker(&mutex);
    if (waiting) {
        VLOG_ERROR("there is still a command waiting");
        return false;
    }
    pending = {command, param1, param2, param3, param4};
    waiting = true;
    if (command == CMD_STOP)
        stopLatched.store(true);
    resendCount = 0;
    return true;
}

void XCCmdManager::getCommandToSend(quint8 &command, quint8 (&params)[4])
{
    // The idle command is the fallback, so a busy lock or a held-back command still leaves a
    // complete output.
    output(idleCommand, command, params);

    if (shutdownRequested.load())
        stopLatched.store(true);
    if (stopLatched.load()) {
        // The stop command becomes the pending one, so its acknowledgement matches. Taken
        // under the lock when it is free, so a concurrent addCommand never tears it.
        if (mutex.tryLock()) {
            pending = stopCommand;
            mutex.unlock();
        }
        output(stopCommand, command, params);
        return;
    }

    int cycles = cyclesSinceAck.load();
    // If an acknowledgement zeroes the counter between the load and this exchange, the exchange
    // fails and the zero survives.
    if (cycles < CYCLE_COUNT_LIMIT)
        cyclesSinceAck.compare_exchange_strong(cycles, cycles + 1);

    if (!mutex.tryLock())
        return;
    if (waiting) {
        if (pending == lastAcknowledged && cyclesSinceAck.load() < IDENTICAL_COMMAND_GAP) {
            resendCount = 0;
        } else {
            output(pending, command, params);
            // The count is 0 at the first send, so this first holds at the tenth, which still goes
            // out; the stop follows in the next cycle.
            if (resendCount > MAX_RESENDS) {
                VLOG(LOG_LEVEL_FATAL,
                     "The XC did not acknowledge the last command in the allowed time.");
                fatalError();
                shutdownRequested.store(true);
            }
            ++resendCount;
        }
    }
    mutex.unlock();
}

void XCCmdManager::acknowledgeCommand(quint8 command)
{
    if (!mutex.tryLock()) {
        VLOG(LOG_LEVEL_FATAL, "early command acknowledge, sending shutdown. (%d)", int(command));
        fatalError();
        shutdownRequested.store(true);
        return;
    }
    if (!waiting) {
        VLOG(LOG_LEVEL_FATAL, "Unexpected command acknowledge, sending shutdown. (ack=%u)",
             unsigned(command));
        fatalError();
        shutdownRequested.store(true);
    } else if (command == pending[0]) {
        lastAcknowledged = pending;
        cyclesSinceAck.store(0);
        waiting = false;
    } else {
        VLOG(LOG_LEVEL_FATAL,
             "Wrong command acknowledge (expected=%d, received=%d), sending shutdown.",
             int(pending[0]), int(command));
        fatalError();
        shutdownRequested.store(true);
    }
    mutex.unlock();
}

void XCCmdManager::reset()
{
    // lastAcknowledged is kept and the cycle counter restarts, so repeating that command after a
    // reset still waits out the gap.
    QMutexLocker locker(&mutex);
    stopLatched.store(false);
    shutdownRequested.store(false);
    resendCount = 0;
    cyclesSinceAck.store(0);
    waiting = false;
}

void XCCmdManager::output(const Command &source, quint8 &command, quint8 (&params)[4])
{
    command = source[0];
    for (int i = 0; i < 4; ++i)
        params[i] = source[i + 1];
}
