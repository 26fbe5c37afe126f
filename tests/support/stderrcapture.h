#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Redirects the standard error stream into a temporary file while it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    // Everything written so far.
    QByteArray text();

private:
    QTemporaryFile file;
    int savedFd = -1;
};
