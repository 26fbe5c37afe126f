/*
 * Forwards each call to a QProcess it owns and turns that process's signals into readyRead, so a
 * listener has to look at state(), error() and the output to learn what happened.
 */
#include "kaviqprocess.h"

#include "app/logging.h"

KaviQProcess::KaviQProcess(QObject *parent)
    : KaviProcess(parent)
    , p(new QProcess(this))
{
    // Error output joins standard output, so readAllStandardOutput returns both.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setReadChannel(QProcess::StandardOutput);
    VASSERT(connect(p, &QProcess::readyReadStandardOutput, this, &KaviProcess::readyRead,
                    Qt::DirectConnection));
    VASSERT(connect(p, &QProcess::finished, this, &KaviProcess::readyRead, Qt::DirectConnection));
    // A program that cannot be started reports only this signal, never finished. A crash reports
    // both, so readyRead may come twice.
    VASSERT(connect(p, &QProcess::errorOccurred, this, &KaviProcess::readyRead,
                    Qt::DirectConnection));
}

void KaviQProcess::start(const QString &program, const QStringList &arguments)
{
    p->start(program, arguments, QIODevice::ReadWrite);
}

QProcess::ProcessState KaviQProcess::state()
{
    return p->state();
}

QByteArray KaviQProcess::readAllStandardOutput()
{
    return p->readAllStandardOutput();
}

qint64 KaviQProcess::write(const QByteArray &data)
{
    return p->write(data);
}

void KaviQProcess::close()
{
    // QProcess::close also kills a child that is still running.
    p->close();
}

int KaviQProcess::exitCode()
{
    return p->exitCode();
}

QProcess::ExitStatus KaviQProcess::exitStatus()
{
    return p->exitStatus();
}

QProcess::ProcessError KaviQProcess::error()
{
    return p->error();
}
