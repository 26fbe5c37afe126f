/*
 * Sorts key events with a single-shot timer: an active timer means a release whose meaning is
 * still open.
 */
#include "keyrepeatfilter.h"

#include "app/logging.h"

#include <QKeyEvent>

KeyRepeatFilter::KeyRepeatFilter(QObject *parent)
    : QObject(parent)
{
    releaseTimer.setSingleShot(true);
    releaseTimer.setInterval(REPEAT_PAIR_MS);
    VASSERT(connect(&releaseTimer, &QTimer::timeout, this, &KeyRepeatFilter::released,
                    Qt::DirectConnection));
}

bool KeyRepeatFilter::isPress(const QKeyEvent &event)
{
    if (event.isAutoRepeat())
        return false;
    if (event.type() == QEvent::KeyRelease) {
        releaseTimer.start();
        return false;
    }
    // A press 30 ms after the release continues the hold; after 50 ms released() has normally gone
    // out and the press counts as new.
    if (releaseTimer.isActive()) {
        releaseTimer.stop();
        return false;
    }
    return true;
}

void KeyRepeatFilter::letGo()
{
    if (!releaseTimer.isActive())
        return;
    releaseTimer.stop();
    emit released();
}
