#pragma once

#include "control/link/sytavendata.h"
#include "display/fontcollection.h"
#include "support/testdevice.h"
#include "support/xcresponder.h"

#include <QtGlobal>

class DatenReduzieren;

// What the curve display and the pressure gauge read at each curve tick, over the real
// link: an initialised data pool, the screen fonts and the scripted XC board, the link
// started as the controller starts it, with the platform's records emptied after the start.
// The compiled-in font must have been added before.
class ScriptedDataPath
{
public:
    ScriptedDataPath();
    ~ScriptedDataPath();

    ScriptedDataPath(const ScriptedDataPath &) = delete;
    ScriptedDataPath &operator=(const ScriptedDataPath &) = delete;

    // The current value of a setting; false when the definition limits it to another.
    bool set(int id, int value);

    // One 10-ms board cycle with this airway pressure and phase, then the curve tick's
    // reduction of that one record.
    void tick(float pressureMbar, quint8 phase = 1, bool inspirationStart = false,
              bool expirationStart = false);
    // The flow-sensor block of the following cycles.
    void setFlowSensor(const SyTavenData &data) { board.setSyTaven(data); }

    TestDevice device;
    FontCollection fonts;
    XcResponder board;
    DatenReduzieren *reduction = nullptr;
};
