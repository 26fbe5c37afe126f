#pragma once

#include "control/corvanatransportsteuernprocess.h"
#include "control/sim/breathsimulationmodel.h"
#include "display/corvanatransportsteuernview.h"
#include "display/fontcollection.h"
#include "support/testdevice.h"
#include "support/xcresponder.h"

#include <QtGlobal>
#include <functional>
#include <memory>

class BluetoothAdapter;
class SensorSimulation;

// The main view with its controller over an initialised data pool and the screen fonts, as
// the skin switches the simulated device on (start notices off, saving on). The XC side is the
// scripted board (the link then treats it like the simulated one: no version request) or the sensor
// simulation over the breath model. Time is the test platform's clock: run() moves it in
// 10-ms board cycles and gives the controller its curve tick every 25 ms and its alarm tick
// every 100 ms while those tickers run, as the event loop would. While the link waits for a
// command's acknowledgement, the board runs its cycles and the clock moves on, without ticks,
// as a board on a thread of its own answers while the GUI thread waits. The missions folder
// starts empty. The compiled-in font must have been added before.
class ControllerRig
{
public:
    enum class Board { Scripted, Simulated };

    // A Bluetooth module given is the platform's while the rig lives; the options go to the
    // controller as from the command line; beforeView runs on the initialised data pool before
    // the view and its controller are built (configuration).
    explicit ControllerRig(Board board = Board::Scripted, bool powerOnRequested = true,
                           BluetoothAdapter *bluetooth = nullptr,
                           const StartOptions &options = StartOptions(),
                           const std::function<void()> &beforeView = {});
    ~ControllerRig();

    ControllerRig(const ControllerRig &) = delete;
    ControllerRig &operator=(const ControllerRig &) = delete;

    CorvanaTransportSteuernProcess *controller() const { return view->getController(); }
    // The simulation of the current sensor interface; null without one.
    SensorSimulation *simulation();

    int value(int id) const;
    int pending(int id) const;
    // The current value; false when the definition limits it to another.
    bool set(int id, int value);

    // Board cycles and ticks for ms milliseconds of the platform clock.
    void run(int ms);
    // The ticker's work, count times, without moving the clock.
    void tick(int id, int count = 1);
    // Lets the 20-s start-menu count-down run out and the next curve tick resume ventilation.
    void expireStartMenu();
    // The deleted view saves the data pool and closes the mission files; the link stays.
    void destroyView();

    TestDevice device;
    FontCollection fonts;
    BreathSimulationModel model;
    XcResponder board;
    std::unique_ptr<CorvanaTransportSteuernView> view;

private:
    // One 10-ms board cycle with the platform clock moved on.
    void boardCycle();

    Board boardKind;
    qint64 elapsedMs = 0;
};
