/*
 * Checks that SaveFile writes to a temporary beside the target, named with a trailing "~", and
 * moves it over the target on close or destruction. A write that fails or a file that was never
 * opened must leave the target as it was. Every test row gets a new directory and a new message
 * recorder from init, so leftovers of one row can't reach the next. Two tests change limits of the
 * whole process and restore them before their first check on the result.
 */
#include "datapool/savefile.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QFileInfo>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test, and again for each data row.
    void init();
    void cleanup();

    void closeReplacesTheTarget();
    void destructorCommits();
    void otherModesAreOverridden_data();
    void otherModesAreOverridden();
    void leftoverTemporaryIsReported();
    void interruptedWriteKeepsTheOldFile();
    void unopenedWriterTouchesNothing();
    void plantedLinkIsNotWrittenThrough_data();
    void plantedLinkIsNotWrittenThrough();
    void ownerOnlyWhateverTheUmask_data();
    void ownerOnlyWhateverTheUmask();

private:
    QString path(const QString &name) const { return dir->filePath(name); }
    static QByteArray read(const QString &path);
    static void write(const QString &path, const QByteArray &content);

    // Deletes the directory with its content when reset.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TestIoManager> io;
};

void TestSaveFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    io = std::make_unique<TestIoManager>();
}

void TestSaveFile::cleanup()
{
    io.reset();
    dir.reset();
}

// A file that can't be opened reads as empty, so a caller expecting empty content would not notice
// a missing file.
QByteArray TestSaveFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A failing check only leaves this helper: the test is marked as failed, but its body continues.
void TestSaveFile::write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

void TestSaveFile::closeReplacesTheTarget()
{
    const QString target = path("data.bin");
    write(target, "old content");

    SaveFile file(target);
    QCOMPARE(file.fileName(), target + "~");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write("new"), qint64(3));
    // Until the close the target is untouched.
    QCOMPARE(read(target), QByteArray("old content"));
    // close() is the commit: the temporary takes the place of the target and its own name
    // disappears.
    file.close();

    QVERIFY(file.committed());
    QCOMPARE(read(target), QByteArray("new"));
    QVERIFY(!QFile::exists(target + "~"));
    QCOMPARE(io->lines.size(), 0);
}

void TestSaveFile::destructorCommits()
{
    const QString target = path("scoped.bin");
    {
        // The inner scope ends without close(), so the destructor has to do the commit.
        SaveFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("scoped");
    }
    QCOMPARE(read(target), QByteArray("scoped"));
    QVERIFY(!QFile::exists(target + "~"));
}

void TestSaveFile::otherModesAreOverridden_data()
{
    QTest::addColumn<int>("mode");
    // Each row differs from WriteOnly | Truncate, the one mode accepted without a message.
    QTest::newRow("read-only") << int(QIODevice::ReadOnly);
    QTest::newRow("append") << int(QIODevice::WriteOnly | QIODevice::Append);
    QTest::newRow("write-only without truncation") << int(QIODevice::WriteOnly);
}

void TestSaveFile::otherModesAreOverridden()
{
    QFETCH(int, mode);
    const QString target = path("mode.bin");
    // Longer than "short", so appending or a missing truncation would leave visible remains.
    write(target + "~", "a long stale temporary content");
    io->clearRecords();

    SaveFile file(target);
    // The constructor reports the stale temporary; clearing here leaves only the messages of
    // open() to be counted.
    io->clearRecords();
    QVERIFY(file.open(QIODevice::OpenMode(mode)));
    QCOMPARE(io->countLines("wrong mode for SaveFile, overriding!", 3), 1);
    QVERIFY(file.isWritable());
    QVERIFY(!file.isReadable());
    file.write("short");
    file.close();
    // Truncated, not appended.
    QCOMPARE(read(target), QByteArray("short"));
}

void TestSaveFile::leftoverTemporaryIsReported()
{
    const QString target = path("left.bin");
    write(target + "~", "left over by an interrupted save");
    // The message comes from the constructor, before any open().
    SaveFile file(target);
    QCOMPARE(io->lines.size(), 1);
    QCOMPARE(io->lines[0].level, 3);
    QCOMPARE(io->lines[0].text, QStringLiteral("\"exists(fileName())\""));
}

void TestSaveFile::interruptedWriteKeepsTheOldFile()
{
    const QString target = path("interrupted.bin");
    // These 300 bytes exceed the limit of 100 set below, so the old file has to be written first.
    const QByteArray old(300, 'o');
    write(target, old);

    // The file-size limit makes the write stop part way, as a full disk would.
    rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    limited.rlim_cur = 100;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);

    qint64 written = 0;
    // Starts as true, so the test also fails if open() never succeeds.
    bool committed = true;
    {
        SaveFile file(target);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            written = file.write(QByteArray(1000, 'n'));
            file.close();
            committed = file.committed();
        }
    }
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // limit on the whole process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // Whether a partial count or -1 is returned is left open; it just must not claim all 1000
    // bytes.
    QVERIFY(written != 1000);
    QVERIFY(!committed);
    QCOMPARE(read(target), old);
    QVERIFY(!QFile::exists(target + "~"));
    QVERIFY(io->countLines("failed to write", 3) >= 1);
}

void TestSaveFile::unopenedWriterTouchesNothing()
{
    // The temporary cannot be created in a missing directory: nothing may appear anywhere.
    const QString target = path("missing/data.bin");
    {
        SaveFile file(target);
        QVERIFY(!file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Closing a writer that failed to open must not commit anything.
        file.close();
        QVERIFY(!file.committed());
    }
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + "~"));

    // A stale temporary beside an unopened writer is never moved over the target.
    const QString kept = path("kept.bin");
    write(kept, "good");
    write(kept + "~", "stale");
    {
        SaveFile file(kept);
    }
    QCOMPARE(read(kept), QByteArray("good"));
}

void TestSaveFile::plantedLinkIsNotWrittenThrough_data()
{
    QTest::addColumn<bool>("victimExists");
    QTest::newRow("link to a file outside") << true;
    QTest::newRow("dangling link") << false;
}

void TestSaveFile::plantedLinkIsNotWrittenThrough()
{
    QFETCH(bool, victimExists);
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    if (victimExists)
        write(victim, "not ours");
    // The link is planted under the name of the temporary, the place SaveFile is about to open.
    const QString target = path("data.bin");
    QVERIFY(::symlink(QFile::encodeName(victim).constData(),
                      QFile::encodeName(target + "~").constData())
            == 0);

    {
        SaveFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write("saved"), qint64(5));
    }
    // For the dangling link, a write through it would have created the victim.
    QCOMPARE(QFile::exists(victim), victimExists);
    if (victimExists)
        QCOMPARE(read(victim), QByteArray("not ours"));
    QCOMPARE(read(target), QByteArray("saved"));
    // Had the link itself been moved, the target would now be a link.
    QVERIFY(!QFileInfo(target).isSymLink());
    // exists() follows links and is false for a dangling one, so the link has to be ruled out
    // separately.
    QVERIFY(!QFileInfo::exists(target + "~") && !QFileInfo(target + "~").isSymLink());
}

void TestSaveFile::ownerOnlyWhateverTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
    // This mask also removes the owner's write permission: 0600 & ~0277 is 0400, so the mode
    // passed at creation isn't enough to reach 0600.
    QTest::newRow("umask 277") << 0277;
}

void TestSaveFile::ownerOnlyWhateverTheUmask()
{
    QFETCH(int, mask);
    const QString target = path("modes.bin");
    // An older file readable by everyone is replaced by an owner-only one.
    write(target, "old");
    QVERIFY(QFile::setPermissions(target,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The umask belongs to the whole process, so it is put back before the first check can return.
    const mode_t saved = ::umask(mode_t(mask));
    bool committed = false;
    {
        SaveFile file(target);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write("new");
            file.close();
            committed = file.committed();
        }
    }
    ::umask(saved);
    QVERIFY(committed);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask 07777 includes the set-id and sticky bits, so those must be clear as well.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(read(target), QByteArray("new"));
}

CORVANA_TEST_MAIN(TestSaveFile)
#include "tst_savefile.moc"
