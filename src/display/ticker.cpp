/*
 * Relays the base timeout() as timeout(int) over a direct connection, so the second signal goes
 * out during the first.
 */
#include "ticker.h"

#include "app/logging.h"

Ticker::Ticker(QObject *parent, int interval, unsigned int id)
    : QTimer(parent)
    , id(id)
{
    setInterval(interval);
    if (id != 0) {
        VASSERT(
            connect(this, &QTimer::timeout, this, &Ticker::emitArgTimeout, Qt::DirectConnection));
    }
}

void Ticker::emitArgTimeout()
{
    emit timeout(static_cast<int>(id));
}
