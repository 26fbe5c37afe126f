/*
 * Checks that the FileAccess helpers open, create and restrict only plain files, by putting other
 * things at the path and looking at what became of them. init() gives each test a fresh directory
 * and a known umask, and cleanup() puts the old umask back, since it belongs to the whole process.
 * Where a test needs an obstacle, place() builds it, the FileAccess call runs against it, and
 * small helpers then read content, mode or link status from the file system. Opening a FIFO can
 * block, so the reading test runs under a watchdog and the creating test never reads that path.
 */
#include "platform/fileaccess.h"
#include "support/testfiles.h"
#include "support/fifowatchdog.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::modeOf;

bool isLink(const QString &path)
{
    struct stat st;
    // lstat looks at the link itself. stat would follow it, so a link to a regular file would pass
    // for a file and a dangling one would fail.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool link(const QString &target, const QString &path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData())
        == 0;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// What stands at the path a test opens.
enum Kind { Regular, Missing, LinkToRegular, DanglingLink, Fifo, Directory };

} // namespace

class TestFileAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void createsOwnerOnlyWhateverTheUmask_data();
    void createsOwnerOnlyWhateverTheUmask();
    void createsNothingWhereSomethingIs_data();
    void createsNothingWhereSomethingIs();
    void restrictsOnlyARegularFile();

private:
    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
    // Puts the kind of file at the path; links point at "outside" (created for LinkToRegular).
    bool place(Kind kind, const QString &at);

    std::unique_ptr<QTemporaryDir> dir;
    mode_t savedUmask = 0;
};

void TestFileAccess::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // With a fixed mask, the modes of the files a test prepares do not depend on the shell that
    // started it.
    savedUmask = ::umask(022);
}

void TestFileAccess::cleanup()
{
    ::umask(savedUmask);
    dir.reset();
}

bool TestFileAccess::place(Kind kind, const QString &at)
{
    const QString outside = path("outside");
    switch (kind) {
    case Regular:
        return write(at, "content");
    case Missing:
        return true;
    case LinkToRegular:
        return write(outside, "outside") && link(outside, at);
    case DanglingLink:
        // Nothing has been made at the target in the fresh directory, so the link leads nowhere.
        return link(outside, at);
    case Fifo:
        return FifoWatchdog::makeFifo(at);
    case Directory:
        return QDir().mkdir(at);
    }
    return false;
}

void TestFileAccess::readsOnlyRegularFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("opened");
    QTest::newRow("regular file") << int(Regular) << true;
    QTest::newRow("missing") << int(Missing) << false;
    QTest::newRow("link to a regular file") << int(LinkToRegular) << false;
    QTest::newRow("dangling link") << int(DanglingLink) << false;
    QTest::newRow("FIFO") << int(Fifo) << false;
    QTest::newRow("directory") << int(Directory) << false;
}

void TestFileAccess::readsOnlyRegularFiles()
{
    QFETCH(int, kind);
    QFETCH(bool, opened);
    const QString file = path("file");
    QVERIFY(place(Kind(kind), file));

    QFile reader;
    bool result = false;
    {
        // For the FIFO row: a plain open for reading blocks until a writer comes, which would hang
        // the run instead of failing it. The watchdog has to be alive around the open and is asked
        // before the block ends.
        FifoWatchdog watchdog({file});
        result = FileAccess::openRegularFileForReading(reader, file);
        if (result)
            QCOMPARE(reader.readAll(), QByteArray("content"));
        QVERIFY2(!watchdog.fired(), "the open waited for a writer");
    }
    QCOMPARE(result, opened);
    QCOMPARE(reader.isOpen(), opened);
    // An empty path is refused whether the reader is closed or, as in the regular file row, still
    // open.
    QVERIFY(!FileAccess::openRegularFileForReading(reader, QString()));
}

void TestFileAccess::createsOwnerOnlyWhateverTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
    // A mask of 0277 turns a requested 0600 into 0400, so the 0600 expected below cannot come from
    // the mode given at creation alone.
    QTest::newRow("umask 277") << 0277;
}

void TestFileAccess::createsOwnerOnlyWhateverTheUmask()
{
    QFETCH(int, mask);
    ::umask(mode_t(mask));
    const QString created = path("created");
    QFile file;
    // The caller passes only the extra flag. Write-only access comes from the helper, as the next
    // two checks show.
    QVERIFY(FileAccess::createOwnerOnlyFile(file, created, QIODevice::Unbuffered));
    QVERIFY(file.isWritable());
    QVERIFY(!file.isReadable());
    QCOMPARE(file.write("new"), qint64(3));
    file.close();
    QCOMPARE(modeOf(created), 0600);
    QCOMPARE(read(created), QByteArray("new"));
}

void TestFileAccess::createsNothingWhereSomethingIs_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("regular file") << int(Regular);
    QTest::newRow("link to a regular file") << int(LinkToRegular);
    QTest::newRow("dangling link") << int(DanglingLink);
    QTest::newRow("FIFO") << int(Fifo);
}

void TestFileAccess::createsNothingWhereSomethingIs()
{
    QFETCH(int, kind);
    const QString file = path("file");
    const QString outside = path("outside");
    QVERIFY(place(Kind(kind), file));
    // A FIFO is never read here: that would wait for a writer.
    const bool fifo = kind == Fifo;
    const QByteArray before = fifo ? QByteArray() : read(file);
    // Only the link to a regular file has a target here. In the other rows both reads give the
    // marker, so for the dangling link an equal result means that nothing was created through it.
    const QByteArray outsideBefore = read(outside);

    QFile writer;
    QVERIFY(!FileAccess::createOwnerOnlyFile(writer, file));
    QVERIFY(!writer.isOpen());
    QCOMPARE(read(outside), outsideBefore);
    if (!fifo)
        QCOMPARE(read(file), before);
    // Reading goes through a link, so equal content alone would not show a link replaced by a copy
    // of its target.
    QCOMPARE(isLink(file), kind == LinkToRegular || kind == DanglingLink);
}

void TestFileAccess::restrictsOnlyARegularFile()
{
    const QString regular = path("regular");
    QVERIFY(write(regular, "x"));
    // Starts from 0644, so that the change to 0600 is visible.
    QVERIFY(QFile::setPermissions(regular,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(FileAccess::restrictToOwner(regular));
    QCOMPARE(modeOf(regular), 0600);

    const QString outside = path("outside");
    QVERIFY(write(outside, "x"));
    // 0604 is neither the 0644 a new file gets under umask 022 nor the restricted 0600, so finding
    // it again shows that the link's target was left alone.
    QVERIFY(QFile::setPermissions(
        outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const QString linked = path("linked");
    QVERIFY(link(outside, linked));
    QVERIFY(!FileAccess::restrictToOwner(linked));
    QCOMPARE(modeOf(outside), 0604);
    QVERIFY(!FileAccess::restrictToOwner(path("missing")));
}

CORVANA_TEST_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"
