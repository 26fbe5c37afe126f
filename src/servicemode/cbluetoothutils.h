#pragma once

// The Bluetooth module of the display controller.
class CBluetoothUtils
{
public:
    static constexpr const char *RESET_DEVICE = "/dev/kavix/i2cport";

    // Pulses the module's reset: 2, then 0, each written to the device file on its own.
    static void resetModule();
};
