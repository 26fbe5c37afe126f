/*
 * Carries one cycle's pressure, phase and alarm flags as plain fields, which
 * BreathSimulationModel::cycle updates in place.
 */
#pragma once

#include "control/link/xcphase.h"

#include <QtGlobal>

// The XC controller's status for one cycle.
class XcStatusData
{
public:
    XcStatusData() = default;

    quint8 reserved0 = 0;
    quint8 reserved1 = 0;
    qint16 pressure = 0; // 0.01 mbar
    quint16 alarmFlags = 0;
    // Not a ventilating phase, so the simulation leaves it alone until some other writer sets one.
    quint8 phase = PHASE_UNKNOWN;
    quint8 xcErrorNumber = 0;
    quint8 reserved2 = 255;
    quint8 o2Concentration = 0; // %
    quint8 reserved3 = 0;
    quint8 reserved4 = 0;
    quint16 ambientPressure = 0; // hPa
    quint8 reserved5 = 0;
    quint8 xcAuxValue = 0;
    qint16 cycleCount = 0;
    quint8 reserved6 = 0;
    bool inspirationStart = false;
    bool expirationStart = false;
};
