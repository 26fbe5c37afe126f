#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>

// The ventilation settings for the XC controller, 26 bytes, little endian on the wire.
// Every offset is fixed by the controller's firmware.
struct XC_MODUL_DATA_BP
{
    quint8 apnoeTime = 0; // s
    quint8 peep = 0; // mbar, coupled
    quint8 pressure = 0; // mbar: the pressure the mode controls or limits
    quint8 padding0 = 0;
    quint16 ti = 0; // ms; unsigned so that long times never turn negative
    quint8 freq = 0; // /min
    quint8 padding1 = 0;
    qint16 vt = 0; // ml
    quint8 mode = 0;
    quint8 deltaP = 0; // mbar, coupled
    quint8 triggerInsp = 0;
    quint8 triggerExsp = 0;
    quint8 triggerWindow = 0; // % Te, effective
    quint8 pmax = 0;
    quint8 o2 = 0; // %
    quint8 pressureRamp = 0;
    quint8 flowRamp = 0;
    quint8 plateauTimePercent = 0;
    quint8 niv = 0;
    quint8 triggerOnOff = 0;
    quint8 flowTriggerActive = 0;
    quint8 flowDecreasing = 0;
    quint8 gasType = 0;
    quint8 praeoxy = 0; // l/min

    static constexpr int RECORD_SIZE = 26;

    // The bytes the XC controller receives: field by field, little endian.
    QByteArray encode() const;
};
static_assert(sizeof(XC_MODUL_DATA_BP) == XC_MODUL_DATA_BP::RECORD_SIZE,
              "settings record must keep its 26-byte layout");
static_assert(offsetof(XC_MODUL_DATA_BP, ti) == 4 && offsetof(XC_MODUL_DATA_BP, vt) == 8
                  && offsetof(XC_MODUL_DATA_BP, mode) == 10
                  && offsetof(XC_MODUL_DATA_BP, praeoxy) == 25,
              "settings record offsets");
