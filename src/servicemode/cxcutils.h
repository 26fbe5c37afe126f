#pragma once

// The service mode's access to the XC controller.
class CXCUtils
{
public:
    // 0 idle, 1 while a long XC operation runs, -1 when the shell asks it to stop. Only the
    // GUI thread uses it: the operations process events while they wait.
    static int busyFlag;

    // The commands with acknowledgement, the restart through the boot loader (resetXC), the
    // calibration memory, the test-data averages and the self, GA and bleed-time tests join
    // here.
};

// Stops and deletes the platform's sensor interface, when there is one.
void stopSensors();
