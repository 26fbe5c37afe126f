#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (Ctrl+C in a terminal, a desktop logging out, the terminal closed
// or a remote session dropped) delivered as a Qt signal on the GUI thread, so that the program
// can end in order. The handler only writes the signal
// number into a pipe; a socket notifier reads it in the event loop. Instances nest: the
// newest receives the signals, and its destructor gives them back to the one before.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Restores the handlers and the receiver that were in place before.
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
    static void handleSignal(int signalNumber);

    int readFd = -1;
    int writeFd = -1;
    int previousWriteFd = -1;
    bool valid = false;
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
