#include "platform/datadirectory.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

class TestDataDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void overrideCreatesPrivateDirectory();
    void existingDirectory_data();
    void existingDirectory();
    void defaultIsTheUsersAppDataFolder();
    void usbOverrideAndDefault();
    void tempPathIsPrivateInsideData();
    void uncreatableDirectoryIsLogged();

private:
    QByteArray savedData;
    QByteArray savedUsb;
    QByteArray savedXdg;
    std::unique_ptr<QTemporaryDir> scratch;
};

void TestDataDirectory::init()
{
    savedData = qgetenv("CORVANA_DATA_DIR");
    savedUsb = qgetenv("CORVANA_USB_DIR");
    savedXdg = qgetenv("XDG_DATA_HOME");
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
}

void TestDataDirectory::cleanup()
{
    qputenv("CORVANA_DATA_DIR", savedData);
    qputenv("CORVANA_USB_DIR", savedUsb);
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
    scratch.reset();
}

void TestDataDirectory::overrideCreatesPrivateDirectory()
{
    const QString path = scratch->filePath(QStringLiteral("a/b/data"));
    qputenv("CORVANA_DATA_DIR", path.toUtf8());
    QCOMPARE(DataDirectory::dataPath(), path);
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(modeOf(path), 0700);
}

void TestDataDirectory::existingDirectory_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("mode");
    // The program's own folder is made owner-only; a folder the operator named (it may be a
    // shared one such as /tmp) keeps its permissions.
    QTest::newRow("own folder restricted") << false << 0700;
    QTest::newRow("named folder kept") << true << 0705;
}

void TestDataDirectory::existingDirectory()
{
    QFETCH(bool, named);
    QFETCH(int, mode);
    qunsetenv("CORVANA_DATA_DIR");
    qputenv("XDG_DATA_HOME", scratch->path().toUtf8());
    const QString path = named
            ? scratch->filePath(QStringLiteral("open"))
            : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(QDir().mkpath(path));
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    QCOMPARE(modeOf(path), 0705);
    QFile keep(path + QStringLiteral("/Datenpool.dat"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();

    if (named)
        qputenv("CORVANA_DATA_DIR", path.toUtf8());
    QCOMPARE(DataDirectory::dataPath(), path);
    QCOMPARE(modeOf(path), mode);
    QVERIFY(QFile::exists(keep.fileName()));
}

void TestDataDirectory::defaultIsTheUsersAppDataFolder()
{
    qunsetenv("CORVANA_DATA_DIR");
    qunsetenv("CORVANA_USB_DIR");
    qputenv("XDG_DATA_HOME", scratch->path().toUtf8());

    const QString data = DataDirectory::dataPath();
    QCOMPARE(QFileInfo(data).dir().absolutePath(), QFileInfo(scratch->path()).absoluteFilePath());
    QCOMPARE(modeOf(data), 0700);
    QCOMPARE(DataDirectory::usbPath(), data + QStringLiteral("/usb"));
    QCOMPARE(modeOf(data + QStringLiteral("/usb")), 0700);
}

void TestDataDirectory::usbOverrideAndDefault()
{
    const QString data = scratch->filePath(QStringLiteral("data"));
    const QString usb = scratch->filePath(QStringLiteral("stick"));
    qputenv("CORVANA_DATA_DIR", data.toUtf8());
    qputenv("CORVANA_USB_DIR", usb.toUtf8());
    QCOMPARE(DataDirectory::usbPath(), usb);
    QCOMPARE(modeOf(usb), 0700);

    qunsetenv("CORVANA_USB_DIR");
    QCOMPARE(DataDirectory::usbPath(), data + QStringLiteral("/usb"));
    QCOMPARE(modeOf(data + QStringLiteral("/usb")), 0700);
}

void TestDataDirectory::tempPathIsPrivateInsideData()
{
    const QString data = scratch->filePath(QStringLiteral("data"));
    qputenv("CORVANA_DATA_DIR", data.toUtf8());
    QCOMPARE(DataDirectory::tempPath(), data + QStringLiteral("/tmp"));
    QCOMPARE(modeOf(data + QStringLiteral("/tmp")), 0700);
}

void TestDataDirectory::uncreatableDirectoryIsLogged()
{
    TestIoManager io;
    const QString blocker = scratch->filePath(QStringLiteral("file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QVERIFY(!DataDirectory::ensurePrivateDirectory(blocker + QStringLiteral("/data")));
    QCOMPARE(io.countLines(QStringLiteral("cannot create directory"), 3), 1);
    QVERIFY(!DataDirectory::ensurePrivateDirectory(blocker));
    QCOMPARE(io.countLines(QStringLiteral("cannot create directory"), 3), 2);
}

CORVANA_TEST_MAIN(TestDataDirectory)
#include "tst_datadirectory.moc"
