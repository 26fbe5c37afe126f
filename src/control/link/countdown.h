#pragma once

#include <QtGlobal>

// An elapsed-time count-down. It measures on the platform layer's monotonic clock, so a
// test moves it by advancing the test platform's clock.
class CountDown
{
public:
    // Starts (or restarts) the count-down with the duration in ms.
    void start(qint64 msecs);
    bool isRunning() const { return running; }
    // Stops it: no longer running and never expired.
    void invalidate();
    // Running and strictly more than the duration has passed.
    bool expired() const;
    // Milliseconds left while running, not below 0; 0 when not running.
    qint64 remaining() const;

private:
    qint64 elapsed() const;

    bool running = false;
    qint64 startMs = 0;
    qint64 msecs = 0;
};
