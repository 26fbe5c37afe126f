// One program per data directory: the lock on the directory, the note with the holder's process
// id, what lies in the note's place, and what a refused program leaves alone.
#include "platform/datadirectorylock.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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
    void nothingInPlaceOfTheNoteDefeatsTheLock_data();
    void nothingInPlaceOfTheNoteDefeatsTheLock();
    void directoryThatCannotBeLocked();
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
        QVERIFY(second.refusalMessage().contains(dir->path()));
        QVERIFY(second.refusalMessage().contains(QString::number(::getpid())));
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

void TestDataDirectoryLock::nothingInPlaceOfTheNoteDefeatsTheLock_data()
{
    // What lies where the note belongs, and whether it was there before the first program
    // came or was put there while it held the lock.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("whileHeld");
    QTest::newRow("file nobody may open, left behind") << "unopenable" << false;
    QTest::newRow("link, left behind") << "link" << false;
    QTest::newRow("FIFO, left behind") << "fifo" << false;
    QTest::newRow("folder, left behind") << "folder" << false;
    QTest::newRow("made unopenable while held") << "unopenable" << true;
    QTest::newRow("link put in while held") << "link" << true;
    QTest::newRow("FIFO put in while held") << "fifo" << true;
    QTest::newRow("folder put in while held") << "folder" << true;
    QTest::newRow("deleted while held") << "deleted" << true;
}

void TestDataDirectoryLock::nothingInPlaceOfTheNoteDefeatsTheLock()
{
    QFETCH(QString, kind);
    QFETCH(bool, whileHeld);
    TestIoManager io;
    // A link's target holds a process id, so that following the link would show.
    const QString target = dir->filePath(QStringLiteral("target"));
    QVERIFY(TestFiles::writeFile(target, "4242\n"));
    const QByteArray native = QFile::encodeName(lockPath());
    const auto putInPlace = [&] {
        if (kind != "unopenable" || !whileHeld)
            QFile::remove(lockPath());
        if (kind == "unopenable" && !whileHeld)
            QVERIFY(TestFiles::writeFile(lockPath(), "4242\n"));
        if (kind != "deleted")
            QVERIFY(TestFiles::putInPlace(lockPath(), kind, target));
    };

    if (!whileHeld)
        putInPlace();
    const auto first = std::make_unique<DataDirectoryLock>(dir->path());
    QCOMPARE(first->state(), DataDirectoryLock::State::Locked);
    // The first program's note replaced whatever it found, except a folder.
    QCOMPARE(io.countLines(QStringLiteral("cannot write the process id"), 3),
             kind == "folder" && !whileHeld ? 1 : 0);
    if (whileHeld)
        putInPlace();
    const QMap<QString, qint64> before
        = {{lockPath(), mtimeNs(lockPath())}, {target, mtimeNs(target)}};

    // Nothing is followed or waited on, and the second does not get the lock.
    DataDirectoryLock second(dir->path());
    QCOMPARE(second.state(), DataDirectoryLock::State::InUse);
    const bool noteReadable = QFileInfo(lockPath()).isFile() && !QFileInfo(lockPath()).isSymLink()
        && ::access(native.constData(), R_OK) == 0;
    QCOMPARE(second.holder(), noteReadable ? qint64(::getpid()) : 0);
    QVERIFY(second.refusalMessage().contains(QStringLiteral("is using the data directory")));
    QCOMPARE(contentOf(target), QByteArray("4242\n"));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(mtimeNs(it.key()), it.value());
}

void TestDataDirectoryLock::directoryThatCannotBeLocked()
{
    TestIoManager io;
    const QString file = dir->filePath(QStringLiteral("file"));
    QVERIFY(TestFiles::writeFile(file, "x"));

    // Refused like a directory in use, with the reason.
    DataDirectoryLock lock(file);
    QCOMPARE(lock.state(), DataDirectoryLock::State::Unavailable);
    QVERIFY(!lock.reason().isEmpty());
    QVERIFY(lock.refusalMessage().contains(file));
    QVERIFY(lock.refusalMessage().contains(lock.reason()));
    QCOMPARE(io.countLines(QStringLiteral("cannot lock the data directory %1").arg(file), 3), 1);
    QCOMPARE(contentOf(file), QByteArray("x"));
}

void TestDataDirectoryLock::noDataDirectoryNoLock()
{
    DataDirectoryLock lock {QString()};
    QCOMPARE(lock.state(), DataDirectoryLock::State::Unavailable);
    QVERIFY(lock.filePath().isEmpty());
}

CORVANA_TEST_MAIN(TestDataDirectoryLock)
#include "tst_datadirectorylock.moc"
