#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>

// A child process as the update page uses it: output, end and failure all arrive as readyRead().
class KaviProcess : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(const QString &program, const QStringList &arguments) = 0;
    virtual QProcess::ProcessState state() = 0;
    virtual QByteArray readAllStandardOutput() = 0;
    virtual qint64 write(const QByteArray &data) = 0;
    virtual void close() = 0;
    virtual int exitCode() = 0;
    virtual QProcess::ExitStatus exitStatus() = 0;
    virtual QProcess::ProcessError error() = 0;

signals:
    void readyRead();
};
