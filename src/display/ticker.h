#pragma once

#include <QTimer>

// A timer that announces each expiry with its id. Id 0 means no id: only the base
// timeout() fires. The owner starts and stops it.
class Ticker : public QTimer
{
    Q_OBJECT

public:
    Ticker(QObject *parent, int interval, unsigned int id);

signals:
    void timeout(int id);

public slots:
    void emitArgTimeout();

private:
    const unsigned int id;
};
