#pragma once

// The display's VCOM value on its device file: a decimal number whose bit 0 is set while the
// display is ready (clear while its EEPROM is being programmed) and whose bits 1 and up hold
// the value.
class MiscUtils
{
public:
    static constexpr const char *VCOM_DEVICE = "/dev/kavix/vcom";
    static constexpr int READ_TRIES = 10;
    static constexpr int BUSY_WAIT_MS = 100;
    // A stored value needs this long to reach the display's EEPROM.
    static constexpr int STORE_WAIT_MS = 300;

    // The number read (odd when ready); after READ_TRIES busy readings the last one; -1 when
    // the device cannot be opened.
    static int getVcom();
    // Writes value unless it is negative; an even value stores it. The number read before, or
    // -1 when the device cannot be opened or is busy.
    static int setVcom(int value);
};
