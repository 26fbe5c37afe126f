/*
 * Paints a fixed-size black widget.
 */
#include "blankdevicescreen.h"

#include <QPaintEvent>
#include <QPainter>

BlankDeviceScreen::BlankDeviceScreen(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Qt then skips erasing the background, so paintEvent must cover every exposed pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BlankDeviceScreen::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}
