// The program itself, started as a user starts it: one program per data directory, the orderly
// end on every termination signal, data folders named through links, and owner-only files.
#include "app/buildrevision.h"
#include "app/startoptions.h"
#include "platform/datadirectorylock.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Generous: the machine may be busy; a healthy start takes a fraction of a second.
constexpr int START_TIMEOUT_MS = 30000;
// Both texts are the program's own wording. started() waits for the first one, so if the program
// words it differently, tests that wait for a start run into the timeout.
const QByteArray FIRST_SCREEN = "first device screen drawn";
const QByteArray IN_USE = "is using the data directory";

// The program on a data directory, its standard error and output read as one stream.
class Program
{
public:
    // childSetUp runs in the child just before the program is executed.
    Program(const QString &data, const QString &usb = QString(),
            const QStringList &arguments = QStringList(),
            const std::function<void()> &childSetUp = {}, bool offscreen = true)
    {
        // Built on the test's own environment, so that library paths and the like still reach the
        // program; the folders and the display are then set explicitly and do not depend on who
        // runs the test.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVANA_DATA_DIR"), data);
        if (usb.isEmpty())
            environment.remove(QStringLiteral("CORVANA_USB_DIR"));
        else
            environment.insert(QStringLiteral("CORVANA_USB_DIR"), usb);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // All three have to go: with any one of them left, the toolkit could still find a platform
        // to start on.
        if (!offscreen) {
            for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QLatin1String(variable));
        }
        process.setProcessEnvironment(environment);
        // Merged, because the tests search one output for log lines without caring which stream
        // carried them.
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (childSetUp)
            process.setChildProcessModifier(childSetUp);
        process.start(QStringLiteral(CORVANA_PATH), arguments);
    }
    ~Program()
    {
        // A failed check leaves the test function early with the program still running. It is
        // killed here, so that it does not go on using a data directory that cleanup() is about to
        // delete.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(START_TIMEOUT_MS);
        }
    }

    // Waits until the output holds the text; false when the program ended or took too long.
    bool waitFor(const QByteArray &text)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // The output is only ever added to, so a text is found even when it arrives in two
            // pieces or came in with an earlier wait.
            output += process.readAll();
            if (output.contains(text))
                return true;
            if (process.state() == QProcess::NotRunning || timer.elapsed() > START_TIMEOUT_MS)
                return false;
            // Short waits, so that the process state and the time limit are looked at again at
            // least about every 100 ms even when the program writes nothing.
            process.waitForReadyRead(100);
        }
    }
    bool started() { return waitFor(FIRST_SCREEN); }
    // Sends the signal and waits for the end; false when it did not end.
    bool endBy(int signalNumber)
    {
        ::kill(pid_t(process.processId()), signalNumber);
        return finish();
    }
    bool finish()
    {
        // waitForFinished() also returns false for a process already known to have ended, so a
        // true result can be had once per program. The rest of the output is fetched afterwards,
        // because the last lines are written on the way out.
        const bool ended = process.waitForFinished(START_TIMEOUT_MS);
        output += process.readAll();
        return ended;
    }
    bool running() const { return process.state() == QProcess::Running; }
    bool endedInOrder() const
    {
        // The exit code means something only after a normal exit, so a program ended by the signal
        // itself does not pass as 0.
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;
    QByteArray output;
};

// Run in the child before the program: the termination signals held back, so that one sent
// before the program's first instruction waits for it instead of ending the process early.
void holdTerminationSignals()
{
    // The signal mask is kept when the child executes the program, so a signal sent early stays
    // pending until the program is ready to take it.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

// As nohup starts a program.
void ignoreHangUp()
{
    ::signal(SIGHUP, SIG_IGN);
}

// The three values catch different changes: the mode a chmod, the time a rewrite with the same
// bytes, the content a change whose time was put back.
struct Entry
{
    int mode = 0;
    qint64 mtimeNs = 0;
    QByteArray content;
    bool operator==(const Entry &other) const
    {
        return mode == other.mode && mtimeNs == other.mtimeNs && content == other.content;
    }
};

// Every file and folder below the path (links not followed), with its mode, modification
// time and content.
QMap<QString, Entry> snapshot(const QString &path)
{
    QMap<QString, Entry> entries;
    // Hidden and System are needed to list dot files as well as FIFOs and links that lead nowhere,
    // which the tests put in place themselves.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        struct stat st;
        // lstat() describes a link itself and not what it points to. An entry that has vanished
        // since it was listed is left out.
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            continue;
        Entry entry;
        entry.mode = int(st.st_mode);
        // Seconds and nanoseconds are joined into one number, so two writes within the same second
        // still differ.
        entry.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        QFile content(file);
        // The type is tested before the open: opening a FIFO for reading would block until someone
        // writes to it. A file that cannot be read keeps an empty content, and its mode and time
        // are still compared.
        if (S_ISREG(st.st_mode) && content.open(QIODevice::ReadOnly))
            entry.content = content.readAll();
        entries.insert(QDir(path).relativeFilePath(file), entry);
    }
    return entries;
}

// Runs the program to its end with neither a display nor the offscreen platform; its standard
// output and error read apart.
struct Finished
{
    // Stays at -1 when the program did not end by itself, was killed after the timeout or died
    // from a signal, so it never passes for a regular exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
Finished runWithoutDisplay(const QString &data, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANA_DATA_DIR"), data);
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANA_PATH), arguments);
    Finished finished;
    if (!process.waitForFinished(START_TIMEOUT_MS)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        finished.exitCode = process.exitCode();
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

} // namespace

class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondProgramEndsAndChangesNothing_data();
    void secondProgramEndsAndChangesNothing();
    void secondRefusedWhateverLiesInPlaceOfTheLockFile_data();
    void secondRefusedWhateverLiesInPlaceOfTheLockFile();
    void lockOfAKilledProgramIsTakenOver();
    void dataFolderThatCannotBeUsedEndsTheStart_data();
    void dataFolderThatCannotBeUsedEndsTheStart();
    void terminationSignalSaves_data();
    void terminationSignalSaves();
    void signalAtAnyMomentOfTheStartEndsInOrder_data();
    void signalAtAnyMomentOfTheStartEndsInOrder();
    void furtherSignalsDoNotCutTheOrderlyEndShort();
    void hangUpIgnoredAsInheritedStaysIgnored();
    void withoutDisplaySaysHowToRunIt();
    void foldersNamedThroughLinks();
    void ownerOnlyWhateverTheUmask();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void ignoredSwitchesAreNamed_data();
    void ignoredSwitchesAreNamed();
    void accessFileCheckedAtStart_data();
    void accessFileCheckedAtStart();

private:
    // Made anew for each data row, as init() and cleanup() run around every row; no row sees the
    // files of another.
    std::unique_ptr<QTemporaryDir> scratch;
    // Only names the folder. It does not exist until the program or the test creates it, and some
    // tests check that it was never made.
    QString dataPath() const { return scratch->filePath(QStringLiteral("data")); }
};

void TestMain::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
}

void TestMain::cleanup()
{
    // Also runs after a failed check. The Program objects are locals of the test function, so they
    // have ended their processes by now and the folder can be deleted.
    scratch.reset();
}

void TestMain::secondProgramEndsAndChangesNothing_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("same name") << false;
    QTest::newRow("the folder named through a link") << true;
}

void TestMain::secondProgramEndsAndChangesNothing()
{
    QFETCH(bool, throughLink);
    Program first(dataPath());
    QVERIFY2(first.started(), first.output.constData());
    // Taken when the first program has drawn its screen. The comparison at the end covers that
    // program too, so it relies on it writing nothing while it idles.
    const QMap<QString, Entry> before = snapshot(dataPath());
    QVERIFY(before.contains(QLatin1String(DataDirectoryLock::FILE_NAME)));

    const QString link = scratch->filePath(QStringLiteral("link"));
    // The lock has to follow the folder and not the name it was given, so the second program gets
    // another path to the same place.
    if (throughLink)
        QVERIFY(QFile::link(dataPath(), link));
    Program second(throughLink ? link : dataPath());
    QVERIFY2(second.finish(), second.output.constData());
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 1);
    // A level-3 line that names the directory and the program holding it (plain: standard error
    // is a pipe here, so the level is written as "L3" instead of its colour).
    const QByteArray expected = "] L3 \"Another Corvana program (process "
        + QByteArray::number(first.process.processId()) + ") " + IN_USE + ' '
        + QFile::encodeName(throughLink ? QFileInfo(dataPath()).canonicalFilePath() : dataPath());
    // Started through the link, the program reports the real path of the folder; otherwise the
    // path appears as it was passed.
    QVERIFY2(second.output.contains(expected), second.output.constData());
    QVERIFY(!second.output.contains(FIRST_SCREEN));

    QVERIFY(first.running());
    QVERIFY(snapshot(dataPath()) == before);
    // The first program must still end normally, which shows that the refused start took nothing
    // away from it.
    QVERIFY(first.endBy(SIGTERM));
    QCOMPARE(first.process.exitCode(), 0);
}

void TestMain::secondRefusedWhateverLiesInPlaceOfTheLockFile_data()
{
    // What lies where the lock file belongs, and whether it was left there before the first
    // program came or put there while it runs. A file the test may not open stands for one
    // left by a start as root (the test itself may be root: then it can open it all the same).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("file nobody may open, left behind") << "unopenable" << false;
    QTest::newRow("link, left behind") << "link" << false;
    QTest::newRow("FIFO, left behind") << "fifo" << false;
    QTest::newRow("folder, left behind") << "folder" << false;
    QTest::newRow("made unopenable while running") << "unopenable" << true;
    QTest::newRow("link put in while running") << "link" << true;
    QTest::newRow("FIFO put in while running") << "fifo" << true;
    QTest::newRow("folder put in while running") << "folder" << true;
    QTest::newRow("deleted while running") << "deleted" << true;
}

void TestMain::secondRefusedWhateverLiesInPlaceOfTheLockFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, whileRunning);
    const QString lockFile = dataPath() + '/' + DataDirectoryLock::FILE_NAME;
    const QString target = scratch->filePath(QStringLiteral("target"));
    // An empty file for the link to point to. Its size is checked again at the end: neither
    // program may write through the link.
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    targetFile.close();
    // Three cases: "unopenable" while running alters the lock file the first program made, so that
    // file must not be removed; "deleted" only removes it; all others replace it. Before the first
    // start there is nothing to remove, and the call has no effect.
    const auto putInPlace = [&] {
        if (kind != "unopenable" || !whileRunning)
            QFile::remove(lockFile);
        if (kind != "deleted")
            QVERIFY(TestFiles::putInPlace(lockFile, kind, target));
    };

    if (!whileRunning) {
        QVERIFY(QDir().mkpath(dataPath()));
        putInPlace();
    }
    Program first(dataPath());
    QVERIFY2(first.started(), first.output.constData());
    // The first program has its lock by now, so the second must be refused although what it finds
    // under the name is no longer what the first one set up.
    if (whileRunning)
        putInPlace();
    // Taken after the exchange, so that only changes made by the programs can show up.
    const QMap<QString, Entry> before = snapshot(dataPath());

    Program second(dataPath());
    QVERIFY2(second.finish(), second.output.constData());
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 1);
    QVERIFY2(second.output.contains(IN_USE + ' ' + QFile::encodeName(dataPath())),
             second.output.constData());
    QVERIFY(!second.output.contains(FIRST_SCREEN));

    QVERIFY(first.running());
    QVERIFY(snapshot(dataPath()) == before);
    QCOMPARE(QFileInfo(target).size(), 0);
    QVERIFY(first.endBy(SIGTERM));
    QCOMPARE(first.process.exitCode(), 0);
}

void TestMain::lockOfAKilledProgramIsTakenOver()
{
    {
        Program killed(dataPath());
        QVERIFY2(killed.started(), killed.output.constData());
        // A killed program gets no chance to tidy up, unlike one that is sent a termination
        // signal.
        killed.process.kill();
        QVERIFY(killed.finish());
    }
    // The file is still there, so the start that follows proves that the file alone does not count
    // as a lock: a running holder is needed.
    QVERIFY(QFileInfo::exists(dataPath() + '/' + DataDirectoryLock::FILE_NAME));

    Program next(dataPath());
    QVERIFY2(next.started(), next.output.constData());
    QVERIFY(!next.output.contains(IN_USE));
    QVERIFY(next.endBy(SIGTERM));
    QCOMPARE(next.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.process.exitCode(), 0);
}

void TestMain::dataFolderThatCannotBeUsedEndsTheStart_data()
{
    // What stands in the way, the folder named in the line and the reason given.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("data folder is a file") << "data file"
                                           << "data"
                                           << "it is not a folder";
    // The reason ends at the opening bracket, because what follows inside it is not compared.
    QTest::newRow("data folder not writable") << "data read-only"
                                              << "data"
                                              << "it cannot be written (";
    QTest::newRow("missions is a file") << "missions file"
                                        << "data/missions"
                                        << "it is not a folder";
    // A link is refused for this folder inside the data directory, while the data directory itself
    // may be named through one, as foldersNamedThroughLinks() shows.
    QTest::newRow("missions is a link") << "missions link"
                                        << "data/missions"
                                        << "it is a link";
}

void TestMain::dataFolderThatCannotBeUsedEndsTheStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    const QString target = scratch->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    // The first word of the kind says where the obstacle goes: "data" puts it in place of the data
    // folder itself, otherwise it takes the place of missions, and the data folder has to be made
    // first.
    const QString inside = kind.startsWith("data") ? dataPath() : dataPath() + "/missions";
    if (!kind.startsWith("data"))
        QVERIFY(QDir().mkpath(dataPath()));
    // The rest after the first blank is what to put there: "data read-only" gives "read-only",
    // "missions link" gives "link".
    QVERIFY(TestFiles::putInPlace(inside, kind.section(' ', 1), target));
    // Root may write whatever the permission bits say, so the obstacle would be none and the row
    // is skipped.
    if (kind.endsWith("read-only") && ::access(QFile::encodeName(inside).constData(), W_OK) == 0)
        QSKIP("permission bits do not stop this user's writes (root)");
    // Covers the whole scratch folder and with it the link's target, so that anything written
    // behind the link would show as well.
    const QMap<QString, Entry> before = snapshot(scratch->path());

    Program program(dataPath());
    QVERIFY2(program.finish(), program.output.constData());
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 1);
    const QByteArray line = "] L3 \"The folder " + QFile::encodeName(scratch->filePath(folder))
        + " cannot be used for the program's data: " + reason.toUtf8();
    QVERIFY2(program.output.contains(line), program.output.constData());
    QVERIFY(program.output.contains("Nothing done in this run would be kept"));
    QVERIFY(!program.output.contains(FIRST_SCREEN));
    // Nothing was made, neither in the data folder nor behind the link.
    QVERIFY(snapshot(scratch->path()) == before);
    ::chmod(QFile::encodeName(inside).constData(), 0700);
}

void TestMain::terminationSignalSaves_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestMain::terminationSignalSaves()
{
    QFETCH(int, signalNumber);
    const QString stored = dataPath() + QStringLiteral("/Datenpool.dat");
    Program program(dataPath());
    QVERIFY2(program.started(), program.output.constData());
    // The file may have been written during the start. Once it is deleted, a file found at the end
    // can only come from the program's way out.
    QFile::remove(stored);

    QVERIFY(program.endBy(signalNumber));
    // Had the signal's default action ended the program, this would be a crash exit; a normal one
    // shows that the program handled the signal itself.
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 0);
    QVERIFY2(program.output.contains(QByteArray("signal ") + QByteArray::number(signalNumber)
                                     + " received"),
             program.output.constData());
    // Switching the device off saved the settings.
    QVERIFY(QFileInfo(stored).size() > 0);
}

void TestMain::signalAtAnyMomentOfTheStartEndsInOrder_data()
{
    // Milliseconds from the program's execution to the signal: from its first instruction, through
    // the toolkit's start, the data directory and the switch-on, to the running device.
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("0 ms, SIGTERM") << 0 << int(SIGTERM);
    QTest::newRow("5 ms, SIGINT") << 5 << int(SIGINT);
    QTest::newRow("15 ms, SIGHUP") << 15 << int(SIGHUP);
    QTest::newRow("30 ms, SIGTERM") << 30 << int(SIGTERM);
    QTest::newRow("50 ms, SIGINT") << 50 << int(SIGINT);
    QTest::newRow("80 ms, SIGHUP") << 80 << int(SIGHUP);
    QTest::newRow("120 ms, SIGTERM") << 120 << int(SIGTERM);
    QTest::newRow("200 ms, SIGINT") << 200 << int(SIGINT);
    QTest::newRow("400 ms, SIGTERM") << 400 << int(SIGTERM);
}

void TestMain::signalAtAnyMomentOfTheStartEndsInOrder()
{
    QFETCH(int, delayMs);
    QFETCH(int, signalNumber);
    // At 0 ms the program cannot have set up its handling yet, and the default action would end
    // it. Holding the signals back makes the early rows test the program and not this gap.
    Program program(dataPath(), QString(), QStringList(), holdTerminationSignals);
    // Returns once the program is being executed, so the delay is counted from there and not from
    // the fork.
    QVERIFY(program.process.waitForStarted(START_TIMEOUT_MS));
    QTest::qSleep(delayMs);
    QVERIFY(program.endBy(signalNumber));
    QVERIFY2(program.endedInOrder(), program.output.constData());
    QVERIFY2(program.output.contains(QByteArray("signal ") + QByteArray::number(signalNumber)
                                     + " received, ending the program"),
             program.output.constData());
    // A device that was switched on was switched off again, which saves its settings.
    if (program.output.contains("Datenpool"))
        QVERIFY(QFileInfo(dataPath() + QStringLiteral("/Datenpool.dat")).size() > 0);
}

void TestMain::furtherSignalsDoNotCutTheOrderlyEndShort()
{
    const QString stored = dataPath() + QStringLiteral("/Datenpool.dat");
    Program program(dataPath());
    QVERIFY2(program.started(), program.output.constData());
    QFile::remove(stored);

    // One signal after the other until the program has ended, as an impatient user or a
    // logging-out desktop sends them.
    const pid_t pid = pid_t(program.process.processId());
    QElapsedTimer timer;
    timer.start();
    // SIGTERM goes first, then SIGINT and SIGTERM in turn, about a millisecond apart. running() is
    // asked before each one, so nothing is sent to the process number after its end has been
    // noticed.
    for (int i = 0; program.running() && timer.elapsed() < START_TIMEOUT_MS; ++i) {
        ::kill(pid, i % 2 ? SIGINT : SIGTERM);
        // Besides the pause, this call lets QProcess notice the end of the child; without it
        // running() would stay true until the timeout.
        program.process.waitForFinished(1);
    }
    QVERIFY(!program.running());
    // finish() would report false for a process that has already ended, so the remaining output is
    // collected by hand.
    program.output += program.process.readAll();
    QVERIFY2(program.endedInOrder(), program.output.constData());
    // The size is 0 for a missing file as well, so this one check covers both a file never written
    // and one left empty by an interrupted save.
    QVERIFY(QFileInfo(stored).size() > 0);
}

void TestMain::hangUpIgnoredAsInheritedStaysIgnored()
{
    // An ignored signal stays ignored across the execution of a program, so the program can see
    // how it was started and has to leave this setting alone.
    Program program(dataPath(), QString(), QStringList(), ignoreHangUp);
    QVERIFY2(program.started(), program.output.constData());
    ::kill(pid_t(program.process.processId()), SIGHUP);
    // Running into the timeout is the expected result here: half a second after the hang-up the
    // program must still be there.
    QVERIFY(!program.process.waitForFinished(500));
    QVERIFY(program.running());
    QVERIFY(!program.output.contains("signal 1 received"));

    // SIGTERM was not ignored at the start, so it must still bring about the orderly end.
    QVERIFY(program.endBy(SIGTERM));
    QVERIFY2(program.endedInOrder(), program.output.constData());
}

void TestMain::withoutDisplaySaysHowToRunIt()
{
    Program program(dataPath(), QString(), QStringList(), {}, false);
    QVERIFY2(program.finish(), program.output.constData());
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 1);
    QVERIFY2(program.output.contains("no display"), program.output.constData());
    QVERIFY(program.output.contains("tools/run-simulator.sh"));
    QVERIFY(program.output.contains("QT_QPA_PLATFORM=offscreen"));
    // Ended before it looked for its data directory.
    QVERIFY(!QFileInfo::exists(dataPath()));
}

void TestMain::foldersNamedThroughLinks()
{
    // The real folders lie one level deeper than the links, so a path built from the wrong one
    // leads to a different place.
    const QString data = scratch->filePath(QStringLiteral("disk/data"));
    const QString stick = scratch->filePath(QStringLiteral("disk/stick"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(stick));
    const QString dataLink = scratch->filePath(QStringLiteral("data-link"));
    const QString stickLink = scratch->filePath(QStringLiteral("stick-link"));
    QVERIFY(QFile::link(data, dataLink));
    QVERIFY(QFile::link(stick, stickLink));

    Program program(dataLink, stickLink);
    QVERIFY2(program.started(), program.output.constData());
    QVERIFY(program.endBy(SIGTERM));
    QCOMPARE(program.process.exitCode(), 0);
    QVERIFY2(!program.output.contains("refused"), program.output.constData());
    // Everything went into the folder the link names.
    for (const char *name : {"Datenpool.dat", "Datenpool.xml", DataDirectoryLock::FILE_NAME})
        QVERIFY2(QFileInfo(data + '/' + name).isFile(), name);
    // The link must not have been replaced by a real folder or file of the same name.
    QVERIFY(QFileInfo(dataLink).isSymLink());
}

void TestMain::ownerOnlyWhateverTheUmask()
{
    // The child inherits the mask when it is started in the constructor, so it is opened just
    // before and restored right after. With a mask of 0 nothing is taken off the modes, and the
    // program has to ask for the narrow ones itself.
    const mode_t saved = ::umask(0);
    Program program(dataPath());
    ::umask(saved);
    QVERIFY2(program.started(), program.output.constData());
    QVERIFY(program.endBy(SIGTERM));
    QCOMPARE(program.process.exitCode(), 0);

    struct stat st;
    QVERIFY(::stat(QFile::encodeName(dataPath()).constData(), &st) == 0);
    // 07777 cuts off the file type and keeps the permission bits together with the set-id and
    // sticky bits, so none of those may be set either.
    QCOMPARE(int(st.st_mode & 07777), 0700);
    const QMap<QString, Entry> entries = snapshot(dataPath());
    // Makes sure that the loop has something to check: the settings must have been saved by then.
    QVERIFY(entries.contains(QStringLiteral("Datenpool.dat")));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const int mode = it->mode & 07777;
        const int expected = S_ISDIR(it->mode) ? 0700 : 0600;
        QVERIFY2(mode == expected,
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(mode, 0, 8)));
    }
}

void TestMain::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("--help") << QStringList {"--help"} << StartOptions::helpText();
    // Help wins over the other switches, and not even the unknown one is reported, as the error
    // stream must stay empty in every row.
    QTest::newRow("-h among other switches")
        << QStringList {"--sm", "-h", "--nosuchswitch"} << StartOptions::helpText();
    QTest::newRow("--version") << QStringList {"--version"}
                               << QByteArray("corvana ") + BUILD_REVISION + '\n';
}

// Answered on standard output and ended with 0 before anything needs a display or touches the
// data directory.
void TestMain::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    const Finished finished = runWithoutDisplay(dataPath(), arguments);
    QVERIFY2(finished.exitCode == 0, finished.err.constData());
    // Compared as a whole, not searched, so no log line may get mixed into the answer; this is why
    // the two streams are read apart.
    QCOMPARE(finished.out, expected);
    QCOMPARE(finished.err, QByteArray());
    QVERIFY(!QFileInfo::exists(dataPath()));
}

void TestMain::ignoredSwitchesAreNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    // This text stops before the closing quote, so more may follow in the line. The two rows after
    // it include the quote and the newline and fix the line to its end.
    QTest::newRow("mistyped --sm")
        << QStringList {"--SM"} << QByteArray("] L3 \"unknown option --SM ignored");
    QTest::newRow("--update without --sm")
        << QStringList {"--update"} << QByteArray("] L3 \"--update needs --sm: ignored\"\n");
    // The first switch here is a known one and goes unmentioned; the check for a single "ignored"
    // would fail if it were reported too.
    QTest::newRow("--finaltest without --sm")
        << QStringList {"--debug", "--finaltest"}
        << QByteArray("] L3 \"--finaltest needs --sm: ignored\"\n");
    // The toolkit's own options are its own, no unknown ones.
    QTest::newRow("toolkit option") << QStringList {"-platform", "offscreen"} << QByteArray();
}

// Named in a level-3 line (plain output: "L" and the level), and the program starts all the
// same.
void TestMain::ignoredSwitchesAreNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    Program program(dataPath(), QString(), arguments);
    QVERIFY2(program.started(), program.output.constData());
    QVERIFY(program.endBy(SIGTERM));
    QCOMPARE(program.process.exitCode(), 0);
    QVERIFY2(program.output.contains("] L1 \"" + FIRST_SCREEN + "\"\n"),
             program.output.constData());
    // An empty text stands for a command line on which nothing may be reported.
    if (line.isEmpty()) {
        QVERIFY2(!program.output.contains("ignored"), program.output.constData());
    } else {
        QVERIFY2(program.output.contains(line), program.output.constData());
        QCOMPARE(program.output.count("ignored"), 1);
    }
}

void TestMain::accessFileCheckedAtStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("a bad code") << QByteArray("[access]\nserviceMasterCode=X807\n")
                                << QByteArray("] L3 \"serviceMasterCode in corvana.conf ignored");
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the E and F after it would be read as part of the number.
    QTest::newRow("garbage") << QByteArray("\x7f"
                                           "ELF\x02\x01\x01 no settings here\n")
                             << QByteArray("] L3 \"<data>/corvana.conf is not a valid INI file");
}

// Reported when the program starts, before anyone types a code; the code itself never shows.
void TestMain::accessFileCheckedAtStart()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, line);
    QVERIFY(QDir().mkpath(dataPath()));
    QFile file(dataPath() + QStringLiteral("/corvana.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The whole content has to be written and the file closed before the program starts and reads
    // it.
    QCOMPARE(file.write(content), content.size());
    file.close();

    Program program(dataPath());
    QVERIFY2(program.started(), program.output.constData());
    QVERIFY(program.endBy(SIGTERM));
    QCOMPARE(program.process.exitCode(), 0);
    // The rows are built before init() makes the scratch folder, so they carry a placeholder that
    // is replaced by the real path here.
    line.replace("<data>", QFile::encodeName(dataPath()));
    QVERIFY2(program.output.contains(line), program.output.constData());
    QVERIFY(!program.output.contains("X807"));
}

CORVANA_TEST_MAIN(TestMain)
#include "tst_main.moc"
