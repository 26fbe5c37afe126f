#pragma once

#include <QtGlobal>

// Phase codes of the breath and of the XC controller, carried by the status block and
// the sensor and alarm records.
enum XcPhase : quint8 {
    PHASE_EXPIRATION = 0,
    PHASE_MANDATORY_INSPIRATION = 1,
    PHASE_EXPIRATION_2 = 2,
    PHASE_INSPIRATION_2 = 3,
    PHASE_PATIENT_EFFORT = 4,
    PHASE_TRIGGERED_INSPIRATION = 5,
    PHASE_FUNCTION_CHECK = 10,
    PHASE_STOPPED = 11,
    PHASE_UNKNOWN = 255,
};

inline bool isInspiration(quint8 phase)
{
    return phase == PHASE_MANDATORY_INSPIRATION || phase == PHASE_INSPIRATION_2
        || phase == PHASE_TRIGGERED_INSPIRATION;
}

inline bool isExpiration(quint8 phase)
{
    return phase == PHASE_EXPIRATION || phase == PHASE_EXPIRATION_2
        || phase == PHASE_PATIENT_EFFORT;
}

inline bool isVentilating(quint8 phase)
{
    return phase <= PHASE_TRIGGERED_INSPIRATION;
}

// Bit 2 of a ventilating phase marks a patient trigger (codes 4 and 5).
inline bool isPatientTrigger(quint8 phase)
{
    return isVentilating(phase) && (phase & 0x04) != 0;
}
