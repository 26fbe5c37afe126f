#pragma once

// The operating states of the XC board, in which the platform layer creates the sensor
// interface (SensorInterface::Service).
struct SensorService
{
    enum State {
        OFF = 0, // normal operation
        SELF_TEST = 1,
        GA_TEST = 3,
        GA_TRIGGERED = 4,
        FLOW_REGULATION = 5,
        BLEED_TIME_TEST = 6,
        SERVICE_IDLE = 8,
        SERVICE_RUNNING = 10,
    };
};
