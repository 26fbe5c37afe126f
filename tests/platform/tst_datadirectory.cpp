/*
 * Checks where the program's data, USB and temporary folders are placed, which permissions they
 * get, and when a folder is refused. Each test points environment variables into a fresh scratch
 * folder, prepares files, folders or links there, and then calls DataDirectory, whose path
 * functions also create what is missing and return an empty string on refusal. init() and
 * cleanup() surround each test and data row, saving and restoring the environment. A TestIoManager
 * created before the calls lets a test count the log lines they cause. The last test covers
 * findProblem(), which looks at the same folders without changing or logging anything.
 */
#include "platform/datadirectory.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mask drops the file type and keeps the permission bits. -1 on failure equals no mode, so a
// missing folder fails the comparison. stat() follows links, so a link yields the mode of its
// target.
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
    void linkInPlaceOfAFolderIsRefused_data();
    void linkInPlaceOfAFolderIsRefused();
    void namedFolderMayBeALink_data();
    void namedFolderMayBeALink();
    void namedLinkLeadingNowhereIsRefused();
    void folderThatCannotBeUsed_data();
    void folderThatCannotBeUsed();

private:
    // Values from before the test; null when the variable was not set.
    QByteArray savedData;
    QByteArray savedUsb;
    QByteArray savedXdg;
    // A pointer, so that init() can make a new folder for each test and cleanup() can delete it.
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
    // isNull() tells an unset variable from an empty one, so a variable that was not there is
    // removed again instead of being left empty.
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
    scratch.reset();
}

void TestDataDirectory::overrideCreatesPrivateDirectory()
{
    // Neither a nor a/b exists yet, so dataPath() has to create the parents too.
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
    // The override goes first so that the row without a named folder uses the default.
    // XDG_DATA_HOME must be set before writableLocation() is asked, as the default path is derived
    // from it.
    qunsetenv("CORVANA_DATA_DIR");
    qputenv("XDG_DATA_HOME", scratch->path().toUtf8());
    const QString path = named
        ? scratch->filePath(QStringLiteral("open"))
        : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(QDir().mkpath(path));
    // 0705 is neither the private mode nor a usual default, so a later 0700 or an unchanged 0705
    // clearly shows what dataPath() did.
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    QCOMPARE(modeOf(path), 0705);
    // A file in the folder shows that an existing folder is kept with its content, not made anew.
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
    // The default folder lies directly below XDG_DATA_HOME, with no folder level between.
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

    // Within one run the change takes effect at the next call, so usbPath() must not hold on to
    // the folder of an earlier setting.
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
    // A regular file in the path stops the creation even for root, whom permission bits would not
    // stop.
    const QString blocker = scratch->filePath(QStringLiteral("file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QVERIFY(!DataDirectory::ensurePrivateDirectory(blocker + QStringLiteral("/data")));
    QCOMPARE(io.countLines(QStringLiteral("cannot create directory"), 3), 1);
    // The file itself is no directory either. The count covers both calls, so 2 means that each
    // logged one line.
    QVERIFY(!DataDirectory::ensurePrivateDirectory(blocker));
    QCOMPARE(io.countLines(QStringLiteral("cannot create directory"), 3), 2);
}

void TestDataDirectory::linkInPlaceOfAFolderIsRefused_data()
{
    // Which folder is a link: one the program makes in the data directory, or the default
    // data directory (no folder named).
    QTest::addColumn<QString>("linked");
    QTest::newRow("tmp") << QStringLiteral("tmp");
    QTest::newRow("usb") << QStringLiteral("usb");
    QTest::newRow("default data directory") << QString();
}

void TestDataDirectory::linkInPlaceOfAFolderIsRefused()
{
    QFETCH(QString, linked);
    TestIoManager io;
    // The folder the link leads to. Its 0705 mode and its emptiness are checked at the end: a
    // followed link would show as 0700 or as a new entry.
    const QString victim = scratch->filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(victim));
    QVERIFY(QFile::setPermissions(victim,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    qunsetenv("CORVANA_USB_DIR");
    QString data = scratch->filePath(QStringLiteral("data"));
    // An empty name stands for the default data directory, so the override is removed and data
    // becomes the default path, which is then itself made a link.
    if (linked.isEmpty()) {
        qunsetenv("CORVANA_DATA_DIR");
        qputenv("XDG_DATA_HOME", scratch->path().toUtf8());
        data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    } else {
        qputenv("CORVANA_DATA_DIR", data.toUtf8());
    }
    // A link inside the data directory needs that directory first. In the default row it must not
    // exist, because the link takes its name.
    if (!linked.isEmpty())
        QVERIFY(QDir().mkpath(data));
    const QString link = linked.isEmpty() ? data : data + QLatin1Char('/') + linked;
    QVERIFY(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData())
            == 0);

    // A refused data directory takes usb and tmp with it, since both lie inside. Otherwise just
    // the linked one is refused: in the "tmp" row, usbPath() still returns data/usb.
    const bool dataUsable = !linked.isEmpty();
    QCOMPARE(DataDirectory::dataPath(), dataUsable ? data : QString());
    const QString usb = DataDirectory::usbPath();
    const QString temp = DataDirectory::tempPath();
    QCOMPARE(usb, dataUsable && linked != "usb" ? data + QStringLiteral("/usb") : QString());
    QCOMPARE(temp, dataUsable && linked != "tmp" ? data + QStringLiteral("/tmp") : QString());
    // At least one line, not exactly one, because the three calls above may each meet the same
    // link.
    QVERIFY(io.countLines(QStringLiteral("refused directory '%1': it is a link").arg(link), 3)
            >= 1);

    // The link's target is neither restricted nor filled.
    QCOMPARE(modeOf(victim), 0705);
    QVERIFY(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestDataDirectory::namedFolderMayBeALink_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("data directory") << QByteArray("CORVANA_DATA_DIR");
    QTest::newRow("USB stick") << QByteArray("CORVANA_USB_DIR");
}

void TestDataDirectory::namedFolderMayBeALink()
{
    QFETCH(QByteArray, variable);
    TestIoManager io;
    const QString target = scratch->filePath(QStringLiteral("elsewhere/real"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::setPermissions(target,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup));
    const QString link = scratch->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(target, link));
    // An ordinary data directory comes first, and the variable of the row is set after it. In the
    // data row that replaces this value; in the USB row the data directory stays ordinary.
    qputenv("CORVANA_DATA_DIR", scratch->filePath(QStringLiteral("data")).toUtf8());
    qunsetenv("CORVANA_USB_DIR");
    qputenv(variable.constData(), link.toUtf8());
    const bool data = variable == "CORVANA_DATA_DIR";
    // The resolved path is expected back, not the path of the link. Resolving the target as well
    // keeps the comparison right if the scratch folder itself is reached through a link.
    const QString canonical = QFileInfo(target).canonicalFilePath();

    const QString path = data ? DataDirectory::dataPath() : DataDirectory::usbPath();
    QCOMPARE(path, canonical);
    QCOMPARE(io.countLines(QStringLiteral("refused"), 3), 0);
    // A named folder keeps its permissions; what the program makes goes into the target.
    QCOMPARE(modeOf(target), 0750);
    if (data) {
        QCOMPARE(DataDirectory::tempPath(), canonical + QStringLiteral("/tmp"));
        QVERIFY(QFileInfo(target + QStringLiteral("/tmp")).isDir());
    }

    // Resolved once: a link turned elsewhere later does not move the files.
    const QString moved = scratch->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(moved));
    // The variable keeps its value and just the link changes. The first resolution must hold, or
    // files of one run would end up in two folders.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(moved, link));
    QCOMPARE(data ? DataDirectory::dataPath() : DataDirectory::usbPath(), canonical);

    // A link planted inside the named folder stays refused.
    if (data) {
        // tempPath() has made a real folder here, which must go before a link can take its name.
        // The link leads to an existing folder, so it is refused for being a link and not for
        // leading nowhere.
        QVERIFY(QDir(target + QStringLiteral("/tmp")).removeRecursively());
        QVERIFY(QFile::link(moved, target + QStringLiteral("/tmp")));
        QCOMPARE(DataDirectory::tempPath(), QString());
        QVERIFY(io.countLines(QStringLiteral("it is a link"), 3) >= 1);
    }
}

void TestDataDirectory::namedLinkLeadingNowhereIsRefused()
{
    TestIoManager io;
    const QString link = scratch->filePath(QStringLiteral("dangling"));
    // The target is never created, so the link dangles. Creating the folder through it would make
    // "gone", which the last check rules out.
    QVERIFY(QFile::link(scratch->filePath(QStringLiteral("gone")), link));
    qputenv("CORVANA_DATA_DIR", link.toUtf8());
    QCOMPARE(DataDirectory::dataPath(), QString());
    QCOMPARE(io.countLines(QStringLiteral("its link leads nowhere"), 3), 1);
    // Nothing was made at the link's target.
    QVERIFY(!QFileInfo::exists(scratch->filePath(QStringLiteral("gone"))));
}

void TestDataDirectory::folderThatCannotBeUsed_data()
{
    // What is done to the data directory "data" (named by CORVANA_DATA_DIR): the folder that
    // cannot be used ("-" for none), relative to the scratch folder, and the reason's start.
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fresh data directory") << ""
                                          << "-"
                                          << "";
    QTest::newRow("every folder there") << "folders"
                                        << "-"
                                        << "";
    QTest::newRow("data directory is a file") << "data file"
                                              << "data"
                                              << "it is not a folder";
    QTest::newRow("named through a link leading nowhere") << "data dangling"
                                                          << "data"
                                                          << "its link leads nowhere";
    QTest::newRow("data directory not writable") << "data read-only"
                                                 << "data"
                                                 << "it cannot be written (";
    QTest::newRow("missions is a file") << "missions file"
                                        << "data/missions"
                                        << "it is not a folder";
    QTest::newRow("missions is a link") << "missions link"
                                        << "data/missions"
                                        << "it is a link";
    QTest::newRow("missions not writable") << "missions read-only"
                                           << "data/missions"
                                           << "it cannot be written (";
    QTest::newRow("tmp is a link") << "tmp link"
                                   << "data/tmp"
                                   << "it is a link";
    QTest::newRow("usb is a file") << "usb file"
                                   << "data/usb"
                                   << "it is not a folder";
    // With the stick named elsewhere, data/usb is not used, so a file in its place is no problem.
    QTest::newRow("a file called usb while the stick is named elsewhere") << "usb file, stick named"
                                                                          << "-"
                                                                          << "";
}

void TestDataDirectory::folderThatCannotBeUsed()
{
    QFETCH(QString, setUp);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    TestIoManager io;
    const QString data = scratch->filePath(QStringLiteral("data"));
    const QString elsewhere = scratch->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    qputenv("CORVANA_DATA_DIR", data.toUtf8());
    qunsetenv("CORVANA_USB_DIR");
    const QString what = setUp.section(QLatin1Char(' '), 0, 0);
    const QString inside = what == "data" ? data : data + QLatin1Char('/') + what;
    // The data directory is made unless it is itself the thing put in place or the row wants it
    // missing. For "folders", mkpath() makes data and missions in one go.
    if (what != "data" && !setUp.isEmpty())
        QVERIFY(QDir().mkpath(what == "folders" ? data + QStringLiteral("/missions") : data));
    if (setUp.contains("file")) {
        QVERIFY(TestFiles::putInPlace(inside, QStringLiteral("file")));
    } else if (setUp.contains("link")) {
        QVERIFY(TestFiles::putInPlace(inside, QStringLiteral("link"), elsewhere));
    } else if (setUp.contains("dangling")) {
        QVERIFY(TestFiles::putInPlace(inside, QStringLiteral("link"),
                                      scratch->filePath(QStringLiteral("gone"))));
    } else if (setUp.contains("read-only")) {
        // The chmod at the end of the test gives the owner full access again before cleanup()
        // deletes the scratch folder.
        QVERIFY(TestFiles::putInPlace(inside, QStringLiteral("read-only")));
        // Root may write despite the mode, so no problem would be found and the row would fail for
        // the wrong reason.
        if (::access(QFile::encodeName(inside).constData(), W_OK) == 0)
            QSKIP("permission bits do not stop this user's writes (root)");
    } else if (what == "folders") {
        for (const char *name : {"tmp", "usb"})
            QVERIFY(QDir().mkpath(data + QLatin1Char('/') + name));
    }
    if (setUp.contains("stick named"))
        qputenv("CORVANA_USB_DIR", elsewhere.toUtf8());
    // Taken after the preparation and before the call, so any entry added by findProblem() shows
    // up as a difference. A data directory that is missing or is a file gives an empty list.
    const QStringList before = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // The list names folders inside the data directory to check in addition to tmp and usb, whose
    // rows expect a problem although they are not passed here.
    const DataDirectory::Problem problem = DataDirectory::findProblem({QStringLiteral("missions")});
    if (folder == "-") {
        QVERIFY2(problem.isEmpty(), qPrintable(problem.folder + ": " + problem.reason));
        QVERIFY(problem.folder.isEmpty());
    } else {
        // The folder is reported by the path it was named with, even when that path is a link
        // leading nowhere.
        QCOMPARE(problem.folder, scratch->filePath(folder));
        // Just the start is compared, because the reason for an unwritable folder goes on with
        // details after the bracket.
        QVERIFY2(problem.reason.startsWith(reason), qPrintable(problem.reason));
        const QString message = problem.message();
        QVERIFY(message.contains(problem.folder + QLatin1String(" cannot be used")));
        QVERIFY(message.contains(problem.reason));
        QVERIFY(message.contains(QLatin1String("Nothing done in this run would be kept")));
    }
    // Only looked at: nothing is made inside, nothing behind a link, and nothing is logged.
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The link rows lead here, so an entry would mean that a link had been followed and written
    // through.
    QVERIFY(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(io.lines.isEmpty());
    ::chmod(QFile::encodeName(inside).constData(), 0700);
}

CORVANA_TEST_MAIN(TestDataDirectory)
#include "tst_datadirectory.moc"
