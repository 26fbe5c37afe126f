#include "savefile.h"

#include "app/logging.h"
#include "platform/compat.h"
#include "platform/fileaccess.h"

#include <sys/stat.h>
#include <unistd.h>

SaveFile::SaveFile(const QString &targetName)
    : QFile(targetName + QLatin1Char('~'))
    , m_targetName(targetName)
    , m_temporaryName(targetName + QLatin1Char('~'))
{
    // Left behind by an interrupted save (or planted: a link counts too); the next open
    // removes it.
    struct stat st;
    if (!m_targetName.isEmpty()
        && ::lstat(QFile::encodeName(m_temporaryName).constData(), &st) == 0)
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
    if (isOpen())
        return false;
    m_writeFailed = false;
    m_committed = false;
    m_opened = false;
    if (m_targetName.isEmpty())
        return false;
    // Whatever has the temporary's name goes first: unlink removes a link itself, never its
    // target. The new file is then created afresh and owner-only, so a link planted in the
    // meantime makes the open fail instead of being written through.
    ::unlink(QFile::encodeName(m_temporaryName).constData());
    // Unbuffered: a short write shows at the write itself, not at some later flush.
    m_opened = FileAccess::createOwnerOnlyFile(*this, m_temporaryName, QIODevice::Unbuffered);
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
    // Opened on its descriptor, the file has lost its name.
    setFileName(m_temporaryName);

    const QByteArray temporary = QFile::encodeName(m_temporaryName);
    if (complete
        && replaceFile(temporary.constData(), QFile::encodeName(m_targetName).constData())) {
        m_committed = true;
        return;
    }
    VLOG_ERROR("failed to write %s, keeping the previous file", qUtf8Printable(m_targetName));
    QFile::remove(m_temporaryName);
}
