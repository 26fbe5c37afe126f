/*
 * Looks up the text for an error or event number in a fixed table. translateError gets the table
 * from catalogue() and returns the number together with its text. A number without an entry is
 * logged and comes back with an empty text, so the caller has a complete pair either way. The
 * texts are string literals, which is why the pointers can be handed out without a copy.
 */
#include "errormessages.h"

#include "app/logging.h"

#include <map>

namespace {

// Built on first use; the initialisation of a function-local static is thread safe.
const std::map<int, const char *> &catalogue()
{
    // A map keeps one entry per key, so a number entered twice would lose one of its texts without
    // a message; check a new number against the list first. Several numbers may share a text, as 3
    // and 28 do. The entries under the events heading have negative numbers, which keeps them
    // apart from the faults.
    static const std::map<int, const char *> entries = {
        // XC controller
        {1, "Error EEPROM mainboard"},
        {2, "Wrong offsets in EEPROM"},
        {3, "Pressure drop time high"},
        {4, "Error in communication PC-XC"},
        {6, "Error internal flowsensor or SyTaven"},
        {7, "Error internal flow sensor or humidity sensor"},
        {10, "Error communication with humidity sensor"},
        {11, "Error humiditysensor"},
        {12, "Error internal flowsensor or injector valve"},
        {13, "Error internal flowsensor or leakage valve block or patient connected"},
        {14, "Error internal flowsensor or wrong operating range of valves"},
        {15, "Error ADC communication"},
        {16, "Error device temperature sensor"},
        {17, "Error voltage supply pressuresensors"},
        {20, "Error pressure sensor gas input"},
        {21, "Error pressure sensor pre-valve pressure"},
        {22, "Error pressure sensor mixing chamber"},
        {23, "Error pressure sensor PEEP"},
        {24, "Inconsistency between patient pressure sensor and mixing chamber pressure sensor"},
        {25, "Error barometric pressure sensor"},
        {28, "Pressure drop time high"},
        {29, "Error leak tightness"},
        {30, "Error bypass valve"},
        {31, "Error injector valve"},
        {35, "Error 9-15V voltage"},
        {36, "Error 6V voltage"},
        {37, "Error 5V voltage"},
        {38, "Error 3V+3 voltage"},
        {40, "PC-XC communication does not start"},
        {41, "PC-XC watchdog: last packet missing"},
        {42, "PC-XC watchdog: last packet with wrong checksum"},
        {43, "PC-XC watchdog: last packet invalid"},
        {44, "PC-XC watchdog: statistical packet underflow"},
        {45, "PC-XC watchdog: statistical packet overflow"},
        {50, "Drop time high once"},
        {51, "Drop time high twice"},
        // Flow sensor
        {101, "Error flowsensor: internal pulse interrupt"},
        {102, "Error flowsensor: internal buffer"},
        {104, "Error flowsensor: internal eeprom startup"},
        {105, "Error flowsensor: flow (internal)"},
        {110, "Error flowsensor: internal uart"},
        {200, "Error flowsensor: checksum"},
        {220, "Error flowsensor: datagram"},
        {230, "Error flowsensor: repeated transit time"},
        {240, "Error flowsensor: comm"},
        // Display computer
        {256, "VoDA forced system shutdown"},
        {261, "Com port could not be opened"},
        {262, "XC is not sending any valid data"},
        {263, "sending parameters to XC failed"},
        {264, "VoDA: failed to install watchdog"},
        {265, "VoDA: failed to update watchdog"},
        {266, "VoDA: error from pollingRead()"},
        {267, "VoDA watchdog: error in packet counter"},
        {268, "VoDA watchdog: packets arrived too fast"},
        {269, "VoDA watchdog: packets arrived too slow"},
        {270, "VoDA: no header found"},
        {271, "XCCmdManager error"},
        {272, "XCThread: caught global errorHandler"},
        {273, "XC watchdog detected error"},
        {274, "VoDA watchdog: expired"},
        {301, "Audio output not possible"},
        // Events
        {-302, "Selfcheck done: "},
        {-303, "Function check done"},
        {-304, "Ventilation done"},
        {-305, "Powerfail"},
        {-306, "User power off"},
        {-307, "User warm start"},
        {-308, "User cold start"},
        {-309, "SyTaven Vti/Vte mismatch"},
        {-310, "CO2 module fault"},
        {-311, "SyTaven module fault"},
    };
    return entries;
}

} // namespace

ErrorMessages::ErrorPair ErrorMessages::translateError(int number)
{
    // A reference, so that a lookup does not copy the map. The map is const and is not changed
    // after it is built, so lookups from several threads do not disturb each other.
    const auto &entries = catalogue();
    const auto it = entries.find(number);
    if (it != entries.end())
        return {number, it->second};
    // The number goes to the log because the returned pair has no text to explain it.
    VLOG_ERROR("failed to translate error=%d", number);
    // An empty string instead of a null pointer, so the text can be printed without a check.
    // Number 5, for example, has no entry and gives {5, ""}.
    return {number, ""};
}
