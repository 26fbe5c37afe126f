#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

// A device key pressed and released on a widget, delivered at once as the skin posts it.
inline void click(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}
