#pragma once

#include <QFile>
#include <QString>

// Writes a file so that its target never holds a half-written state: the data go to the
// target's name followed by "~", which replaces the target only when the writer is closed
// after every write and the flush succeeded. Otherwise the temporary file is removed and the
// old target stays as it was.
class SaveFile : public QFile
{
    Q_OBJECT

public:
    explicit SaveFile(const QString &targetName);
    ~SaveFile() override;

    // Always opens write-only, whatever the mode asked for: the temporary file is created
    // anew, owner read and write only, never through a link.
    bool open(OpenMode mode) override;
    // Closes the temporary file and commits it (see the class comment).
    void close() override;

    const QString &targetName() const { return m_targetName; }
    // Whether the last close replaced the target.
    bool committed() const { return m_committed; }

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    QString m_targetName;
    QString m_temporaryName;
    bool m_opened = false;
    bool m_writeFailed = false;
    bool m_committed = false;
};
