// One program per data directory: the lock file, its takeover and what a refused program
// leaves alone.
#include "platform/datadirectorylock.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::modeOf;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 mtimeNs(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

class TestDataDirectoryLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondFindsTheDirectoryInUse();
    void lockFileLeftBehindIsTakenOver();
    void lockFileIsOwnerOnlyWhateverTheUmask();
    void somethingElseInPlaceOfTheLockFile_data();
    void somethingElseInPlaceOfTheLockFile();
    void noDataDirectoryNoLock();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString lockPath() const { return dir->filePath(QLatin1String(DataDirectoryLock::FILE_NAME)); }
};

void TestDataDirectoryLock::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestDataDirectoryLock::cleanup()
{
    dir.reset();
}

void TestDataDirectoryLock::secondFindsTheDirectoryInUse()
{
    TestIoManager io;
    auto first = std::make_unique<DataDirectoryLock>(dir->path());
    QCOMPARE(first->state(), DataDirectoryLock::State::Locked);
    QCOMPARE(first->filePath(), lockPath());
    const QByteArray content = contentOf(lockPath());
    QCOMPARE(content, QByteArray::number(qint64(::getpid())) + '\n');
    const qint64 modified = mtimeNs(lockPath());

    {
        DataDirectoryLock second(dir->path());
        QCOMPARE(second.state(), DataDirectoryLock::State::InUse);
        QCOMPARE(second.holder(), qint64(::getpid()));
        QVERIFY(second.inUseMessage().contains(dir->path()));
        QVERIFY(second.inUseMessage().contains(QString::number(::getpid())));
    }
    // The refused one changed nothing, not even after it gave up.
    QCOMPARE(contentOf(lockPath()), content);
    QCOMPARE(mtimeNs(lockPath()), modified);
    QVERIFY(io.lines.isEmpty());

    // Given up with its holder, the lock is free again; the file stays.
    first.reset();
    QVERIFY(QFileInfo::exists(lockPath()));
    DataDirectoryLock third(dir->path());
    QCOMPARE(third.state(), DataDirectoryLock::State::Locked);
}

void TestDataDirectoryLock::lockFileLeftBehindIsTakenOver()
{
    // As a killed program leaves it: a file naming a process that is gone, open to others.
    QFile stale(lockPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("999999999\n");
    stale.close();
    QVERIFY(::chmod(QFile::encodeName(lockPath()).constData(), 0644) == 0);

    DataDirectoryLock lock(dir->path());
    QCOMPARE(lock.state(), DataDirectoryLock::State::Locked);
    QCOMPARE(contentOf(lockPath()), QByteArray::number(qint64(::getpid())) + '\n');
    QCOMPARE(modeOf(lockPath()), 0600);
}

void TestDataDirectoryLock::lockFileIsOwnerOnlyWhateverTheUmask()
{
    const mode_t saved = ::umask(0);
    const auto lock = std::make_unique<DataDirectoryLock>(dir->path());
    ::umask(saved);
    QCOMPARE(lock->state(), DataDirectoryLock::State::Locked);
    QCOMPARE(modeOf(lockPath()), 0600);
}

void TestDataDirectoryLock::somethingElseInPlaceOfTheLockFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link") << "link";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
}

void TestDataDirectoryLock::somethingElseInPlaceOfTheLockFile()
{
    QFETCH(QString, kind);
    TestIoManager io;
    const QString target = dir->filePath(QStringLiteral("target"));
    const QByteArray native = QFile::encodeName(lockPath());
    if (kind == "link") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(target, lockPath()));
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else {
        QVERIFY(QDir().mkpath(lockPath()));
    }

    // Never followed or waited on; the program goes on without the lock, as without a usable
    // data directory.
    DataDirectoryLock lock(dir->path());
    QCOMPARE(lock.state(), DataDirectoryLock::State::Unavailable);
    QCOMPARE(io.countLines(QStringLiteral("cannot open the lock file"), 3), 1);
    if (kind == "link")
        QCOMPARE(QFileInfo(target).size(), 0);
}

void TestDataDirectoryLock::noDataDirectoryNoLock()
{
    DataDirectoryLock lock {QString()};
    QCOMPARE(lock.state(), DataDirectoryLock::State::Unavailable);
    QVERIFY(lock.filePath().isEmpty());
}

CORVANA_TEST_MAIN(TestDataDirectoryLock)
#include "tst_datadirectorylock.moc"
