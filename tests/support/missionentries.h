#pragma once

// Three stored mission entries, written out by hand, shared by the tests of the mission files
// and of their export as text.

#include <QByteArray>

namespace missionentries {

// Stored entries written out by hand: checksum, type, length, then the payload (time, number,
// the rest).

// Alarm entry at 1000 ms, number 0, alarms 0, 9 and 32.
const QByteArray ALARM_0 = QByteArray::fromHex("fff9"
                                               "0200"
                                               "1400"
                                               "e8030000"
                                               "00000000"
                                               "00000000"
                                               "0102000001000000");
// Trend entry at 60000 ms, number 1: 12.5, 25, 20, 5.25, 15, 7.5 as floats; 500, 0, 21.
const QByteArray TREND_1 = QByteArray::fromHex("af8b"
                                               "0000"
                                               "2c00"
                                               "60ea0000"
                                               "01000000"
                                               "00004841"
                                               "0000c841"
                                               "0000a041"
                                               "0000a840"
                                               "00007041"
                                               "0000f040"
                                               "f4010000"
                                               "00000000"
                                               "15000000");
// Settings entry at 61000 ms, number 2: count 47, value i = 10 i except -1 at 9 and 46.
const QByteArray SETTINGS_2
    = QByteArray::fromHex("a8e80100c80048ee0000020000002f000000000000000a000000140000001e00"
                          "000028000000320000003c0000004600000050000000ffffffff640000006e00"
                          "000078000000820000008c00000096000000a0000000aa000000b4000000be00"
                          "0000c8000000d2000000dc000000e6000000f0000000fa000000040100000e01"
                          "000018010000220100002c01000036010000400100004a010000540100005e01"
                          "000068010000720100007c01000086010000900100009a010000a4010000ae01"
                          "0000b8010000c2010000ffffffff");

} // namespace missionentries
