#pragma once

#include <QtGlobal>

// Tidal volume and rate proposed for a patient's body height.
class AutoVtF
{
public:
    qint32 vt = 0; // ml
    qint32 freq = 0; // /min

    // Heights 50..250 cm in steps of 5; vt is the table weight times the setting VtKg
    // (ml per kg). Any other height is fatal and gives vt = freq = 0.
    static AutoVtF getAutoVtF(int bodyHeight, bool male);
};
