#pragma once

#include <QObject>
#include <QTimer>

class QKeyEvent;

// Tells the press and the release of one key from the repeats while it is held. A held key
// repeats as release/press pairs: flagged repeats are dropped, and a release waits a moment
// for a press that makes it one of the pairs some window systems send without the flag. The
// owner hands in the events of its key only.
class KeyRepeatFilter : public QObject
{
    Q_OBJECT

public:
    // A release waits this long for the press of a repeat pair.
    static constexpr int REPEAT_PAIR_MS = 40;

    explicit KeyRepeatFilter(QObject *parent = nullptr);

    // An event of the key: true for a real press. A release starts the wait; a press during
    // it continues the hold.
    bool isPress(const QKeyEvent &event);
    // A release is waiting for its pair.
    bool isWaiting() const { return releaseTimer.isActive(); }

public slots:
    // The waiting release was the key let go (another key came, or the wait is cut short):
    // ends the wait and reports the release; without a wait nothing happens.
    void letGo();

signals:
    // The key was let go: the wait ran out or was cut short.
    void released();

private:
    QTimer releaseTimer;
};
