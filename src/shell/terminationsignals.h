#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (Ctrl+C in a terminal, a desktop logging out, the terminal closed
// or a remote session dropped) delivered as a Qt signal on the GUI thread, so that the program
// can end in order. The handler only notes the signal and writes its number into one pipe kept
// for the life of the process; a socket notifier of the newest receiver reads it in the event
// loop, so a signal that came before any receiver existed reaches the first one. Receivers
// nest: the newest receives the signals, and its destructor gives them back to the one before.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // The program's first step: from here on a termination signal never ends the process by
    // itself, however early or late it comes, until the process exits; the handlers stay in
    // place for good, and receivers made later only read. A SIGHUP that the program inherits as
    // ignored (nohup) stays ignored; a signal the parent held back is let through. False when
    // the pipe or a handler could not be set up (logged on standard error).
    static bool catchFromStart();
    // The first termination signal caught since catchFromStart; 0 while none has come, and
    // without catchFromStart.
    static int received();

    // Without catchFromStart, the receiver puts the handlers in place for its own life.
    explicit TerminationSignals(QObject *parent = nullptr);
    // Restores the handlers it put in place and the receiver before it.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe or a handler could not be set up; nothing is delivered then.
    bool isValid() const { return valid; }

signals:
    void terminationRequested(int signalNumber);

private slots:
    void readSignals();

private:
    TerminationSignals *previousReceiver = nullptr;
    bool valid = false;
    bool ownsHandlers = false;
    struct sigaction previousInt
    {
    };
    struct sigaction previousTerm
    {
    };
    struct sigaction previousHup
    {
    };
    QSocketNotifier *notifier = nullptr;
};
