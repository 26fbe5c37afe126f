/*
 * Points the stderr descriptor at a temporary file and restores it on destruction.
 */
#include "stderrcapture.h"

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    file.open();
    // Sends what stdio still holds to the old target, so that it does not end up in the file.
    std::fflush(stderr);
    savedFd = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    ::dup2(savedFd, STDERR_FILENO);
    ::close(savedFd);
}

QByteArray StderrCapture::text()
{
    std::fflush(stderr);
    // The redirected descriptor shares this file's offset; reading to the end puts it back where
    // later output continues.
    file.seek(0);
    return file.readAll();
}
