#pragma once

#include <QObject>
#include <QTimer>

// Sends the valve currents once a quick series of changes has stood still for the delay, and
// only the values that changed since they were sent last.
class ValveHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int VALVES = 2; // 0 bypass, 1 injector
    static constexpr int DELAY_MS = 400;
    static constexpr int MAX_MA = 1000;

    // The one instance, created on first use (a child of the application when there is one).
    static ValveHandler *instance();

    explicit ValveHandler(int delayMs = DELAY_MS, QObject *parent = nullptr);

    // Stores the target (mA, limited to 0..MAX_MA) and restarts the delay.
    void setValve(int valve, float mA);

    // In 0.1 mA.
    int target(int valve) const { return valid(valve) ? valveTargets[valve] : 0; }
    int sent(int valve) const { return valid(valve) ? valveSent[valve] : 0; }
    const QTimer &timer() const { return delayTimer; }

public slots:
    void execSetValves();

private:
    static bool valid(int valve) { return valve >= 0 && valve < VALVES; }

    QTimer delayTimer;
    int delayMs;
    int valveTargets[VALVES] = {};
    int valveSent[VALVES] = {};
};
