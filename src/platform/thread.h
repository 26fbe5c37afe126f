#pragma once

#include <QThread>

// Base of the worker threads: a QThread with a fixed stack size.
class Thread : public QThread
{
public:
    explicit Thread(int stackSize);
};
