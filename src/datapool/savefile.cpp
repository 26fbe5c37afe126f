#include "savefile.h"

#include "app/logging.h"
#include "platform/compat.h"

SaveFile::SaveFile(const QString &targetName)
    : QFile(targetName + QLatin1Char('~'))
    , m_targetName(targetName)
{
    // Left behind by an interrupted save; the next open truncates it.
    if (exists(fileName()))
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "exists(fileName())");
}

SaveFile::~SaveFile()
{
    close();
}

bool SaveFile::open(OpenMode mode)
{
    if (mode != (QIODevice::WriteOnly | QIODevice::Truncate))
        VLOG_ERROR("wrong mode for SaveFile, overriding!");
    // Unbuffered: a short write shows at the write itself, not at some later flush.
    m_writeFailed = false;
    m_committed = false;
    m_opened = QFile::open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    return m_opened;
}

qint64 SaveFile::writeData(const char *data, qint64 len)
{
    const qint64 written = QFile::writeData(data, len);
    if (written != len)
        m_writeFailed = true;
    return written;
}

void SaveFile::close()
{
    if (!m_opened)
        return;
    m_opened = false;
    const bool flushed = flush();
    const bool complete = flushed && !m_writeFailed && error() == QFileDevice::NoError;
    QFile::close();

    const QByteArray temporary = QFile::encodeName(fileName());
    if (complete
        && replaceFile(temporary.constData(), QFile::encodeName(m_targetName).constData())) {
        m_committed = true;
        return;
    }
    VLOG_ERROR("failed to write %s, keeping the previous file", qUtf8Printable(m_targetName));
    QFile::remove(fileName());
}
