#include "valvehandler.h"

#include "app/logging.h"
#include "servicemode/cxcutils.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Cleared with the application that owns it.
QPointer<ValveHandler> theInstance;

} // namespace

ValveHandler *ValveHandler::instance()
{
    if (!theInstance)
        theInstance = new ValveHandler(DELAY_MS, QCoreApplication::instance());
    return theInstance;
}

ValveHandler::ValveHandler(int delayMs, QObject *parent)
    : QObject(parent)
    , delayTimer(this)
    , delayMs(delayMs)
{
    delayTimer.setObjectName(QStringLiteral("valveDelayTimer"));
    delayTimer.setSingleShot(true);
    VASSERT(connect(&delayTimer, &QTimer::timeout, this, &ValveHandler::execSetValves));
}

void ValveHandler::setValve(int valve, float mA)
{
    if (!VASSERT(valid(valve)))
        return;
    // Written so that a value that is not a number counts as 0.
    if (!(mA > 0.0f))
        mA = 0.0f;
    else if (mA > float(MAX_MA))
        mA = float(MAX_MA);
    valveTargets[valve] = int(double(mA) * 10.0 + 0.5);
    delayTimer.start(delayMs);
}

void ValveHandler::execSetValves()
{
    static constexpr int COMMANDS[VALVES]
        = {CXCUtils::CMD_BYPASS_VALVE, CXCUtils::CMD_INJECTOR_VALVE};
    for (int valve = 0; valve < VALVES; ++valve) {
        if (valveTargets[valve] == valveSent[valve])
            continue;
        // The current goes in the upper 16 bits: the first two parameter bytes.
        CXCUtils::sendCommand(COMMANDS[valve], unsigned(valveTargets[valve]) << 16);
        valveSent[valve] = valveTargets[valve];
    }
}
