/*
 * Runs the view and its controller on a test device whose time moves only when told to. Each board
 * cycle steps either the scripted board or the simulation, then moves the device clock by 10 ms.
 * On top of that, run() calls the controller's tickers when they fall due, while tick() calls one
 * directly. The global pointers refer to members of the rig, so they are set before the view is
 * built and withdrawn after it is gone.
 */
#include "controllerrig.h"

#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/sensorinterface.h"
#include "control/sim/sensorsimulation.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/ticker.h"
#include "missions/metainfo.h"
#include "platform/randomgenerator.h"

#include <QDir>

namespace {

constexpr int CYCLE_MS = 10;

} // namespace

ControllerRig::ControllerRig(Board board, bool powerOnRequested, BluetoothAdapter *bluetooth,
                             const StartOptions &options, const std::function<void()> &beforeView)
    : boardKind(board)
{
    global::fonts = &fonts;
    // A fixed seed makes the random numbers repeat from run to run.
    RandomGenerator::instance()->seed(1);
    model.setDefaults();
    model.reset();
    global::simulation = &model;
    QDir(MetaInfo::getMissionsPath()).removeRecursively();

    DatenPool *pool = device.datenpool.get();
    pool->showStartNotices = false;
    pool->savingEnabled = true;
    if (board == Board::Scripted) {
        // No simulation is attached; the link still counts as simulated, so the scripted
        // board is not asked for its version.
        pool->saveXmlToo = false;
        pool->getDatenReduzieren()->setPoolReader([pool] {
            DatenReduzieren::PoolValues values;
            values.simulationFlag = true;
            values.freq = pool->getEPByID(EinstellParameterSet::FREQ)->value();
            values.ti = pool->getEPByID(EinstellParameterSet::TI)->value();
            return values;
        });
    }
    // A wait becomes board cycles instead of blocking. It rounds up to whole cycles: 25 ms runs
    // three, at t = 0, 10 and 20.
    pool->getDatenReduzieren()->setSleepHandler([this](int ms) {
        for (int t = 0; t < ms; t += CYCLE_MS)
            boardCycle();
    });
    device.io.setPowerOnRequested(powerOnRequested);
    device.io.btAdapter = bluetooth;
    // The last chance for a test to change the device before the view's constructor sees it.
    if (beforeView)
        beforeView();
    view = std::make_unique<CorvanaTransportSteuernView>(nullptr, options);
}

ControllerRig::~ControllerRig()
{
    view.reset();
    device.io.btAdapter = nullptr;
    if (device.datenpool) {
        // The handler captures this rig, so it is removed before stopXC() and before the rig goes
        // away.
        device.datenpool->getDatenReduzieren()->setSleepHandler({});
        device.datenpool->getDatenReduzieren()->stopXC(false);
    }
    // Cleared only if it still points here, so a pointer set by someone else in the meantime
    // survives.
    if (global::simulation == &model)
        global::simulation = nullptr;
    if (global::fonts == &fonts)
        global::fonts = nullptr;
}

SensorSimulation *ControllerRig::simulation()
{
    SensorInterface *sensors = device.io.getSensors();
    return sensors ? sensors->getSimulation() : nullptr;
}

int ControllerRig::value(int id) const
{
    return device.datenpool->getEPByID(unsigned(id))->value();
}

int ControllerRig::pending(int id) const
{
    return device.datenpool->getEPByID(unsigned(id))->previewValue();
}

bool ControllerRig::set(int id, int value)
{
    IntegerEinstellParameter *parameter = device.datenpool->getEPByID(unsigned(id));
    if (!parameter)
        return false;
    // Reading the value back makes the result false when the parameter did not take the value as
    // given.
    parameter->setValue(value);
    return parameter->value() == value;
}

void ControllerRig::run(int ms)
{
    using Process = CorvanaTransportSteuernProcess;
    for (int t = 0; t < ms; t += CYCLE_MS) {
        const qint64 before = elapsedMs;
        boardCycle();
        // After destroyView() the board and the clock go on without a controller.
        if (!view)
            continue;
        Process *c = controller();
        // A ticker is due when the step crosses a multiple of its interval. With an interval of
        // 50, going from 40 to 50 changes the quotient from 0 to 1. An inactive ticker misses its
        // turn.
        if (elapsedMs / Process::CURVE_INTERVAL_MS != before / Process::CURVE_INTERVAL_MS
            && c->getTicker(Process::CURVE_TICKER)->isActive())
            c->timer(Process::CURVE_TICKER);
        if (elapsedMs / Process::ALARM_MANAGER_INTERVAL_MS
                != before / Process::ALARM_MANAGER_INTERVAL_MS
            && c->getTicker(Process::ALARM_MANAGER_TICKER)->isActive())
            c->timer(Process::ALARM_MANAGER_TICKER);
    }
}

void ControllerRig::boardCycle()
{
    // With neither a scripted board nor a simulation, only time moves on.
    if (boardKind == Board::Scripted)
        board.cycle();
    else if (SensorSimulation *sim = simulation())
        sim->step();
    elapsedMs += CYCLE_MS;
    device.io.advanceMs(CYCLE_MS);
}

void ControllerRig::tick(int id, int count)
{
    // Neither moves the clock nor asks whether the ticker is active, unlike run().
    for (int i = 0; i < count; ++i)
        controller()->timer(id);
}

void ControllerRig::expireStartMenu()
{
    // Jumps 1 ms past the countdown without board cycles and leaves elapsedMs alone; the curve
    // tick then lets the controller see the new time.
    device.io.advanceMs(CorvanaTransportSteuernProcess::START_MENU_COUNTDOWN_MS + 1);
    controller()->timer(CorvanaTransportSteuernProcess::CURVE_TICKER);
}

void ControllerRig::destroyView()
{
    view.reset();
}
