#include "scripteddatapath.h"

#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/xcstatusdata.h"
#include "datapool/datenpool.h"
#include "datapool/integereinstellparameter.h"
#include "platform/compat.h"

ScriptedDataPath::ScriptedDataPath()
{
    global::fonts = &fonts;
    // The scripted board answers instead of the simulation.
    device.datenpool->saveXmlToo = false;
    reduction = device.datenpool->getDatenReduzieren();
    reduction->startXC();
    // The board answers the version request while ventilation is still stopped.
    board.cycle();
    reduction->fetchNewData();
    // What the start logged (no stored data) is no concern of the tests.
    device.io.clearRecords();
}

ScriptedDataPath::~ScriptedDataPath()
{
    reduction->stopXC(false);
    if (global::fonts == &fonts)
        global::fonts = nullptr;
}

bool ScriptedDataPath::set(int id, int value)
{
    IntegerEinstellParameter *parameter = device.datenpool->getEPByID(unsigned(id));
    if (!parameter)
        return false;
    parameter->setValue(value);
    return parameter->value() == value;
}

void ScriptedDataPath::tick(float pressureMbar, quint8 phase, bool inspirationStart,
                            bool expirationStart)
{
    XcStatusData status = board.currentStatus();
    status.pressure = qint16(roundToInt(pressureMbar * 100.0f));
    status.phase = phase;
    status.inspirationStart = inspirationStart;
    status.expirationStart = expirationStart;
    board.queueStatus(status);
    board.cycle();
    reduction->fetchNewData();
}
