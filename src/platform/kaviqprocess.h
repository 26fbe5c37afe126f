/*
 * Implements the KaviProcess interface on a real operating system process through QProcess.
 */
#pragma once

#include "platform/kaviprocess.h"

class KaviQProcess : public KaviProcess
{
public:
    explicit KaviQProcess(QObject *parent);

    void start(const QString &program, const QStringList &arguments) override;
    QProcess::ProcessState state() override;
    QByteArray readAllStandardOutput() override;
    qint64 write(const QByteArray &data) override;
    void close() override;
    int exitCode() override;
    QProcess::ExitStatus exitStatus() override;
    QProcess::ProcessError error() override;

private:
    /* Created in the constructor as a QObject child of this object, which deletes it. */
    QProcess *p;
};
