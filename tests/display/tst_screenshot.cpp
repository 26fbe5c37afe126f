#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "display/screenshot.h"
#include "support/testfiles.h"
#include "support/testdevice.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {

using TestFiles::modeOf;

const QColor SCREEN_COLOUR(20, 160, 60);
const QColor MARKER_COLOUR(200, 30, 40);
// The marker ends at 100 by 60, well clear of the notice at 240,150, so the two can be checked by
// separate pixels.
const QRect MARKER(0, 0, 100, 60);

const char *const TAKING_41 = "Taking screenshot 41, please wait.";
const char *const NO_SPACE = "Not taking screenshot, not enough space.";

// 1 March 2014, 14:03:09 local time.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2014, 3, 1), QTime(14, 3, 9));
}

// The date and time repeat pinnedNow() as text and must change with it: nameFor(41) is
// 41-2014-03-01_140309.png.
QString nameFor(int number)
{
    return QStringLiteral("%1-2014-03-01_140309.png").arg(number);
}

// A plain widget of the device screen's size in place of the device screen, with a marker
// in its upper left corner.
class ScreenStandIn : public QWidget
{
public:
    ScreenStandIn()
    {
        setFixedSize(800, 480);
        paint(this, SCREEN_COLOUR);
        auto *marker = new QWidget(this);
        marker->setGeometry(MARKER);
        paint(marker, MARKER_COLOUR);
    }

private:
    static void paint(QWidget *w, const QColor &colour)
    {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
        // Without this a child widget shows its parent's background, and the marker would not
        // appear in the picture.
        w->setAutoFillBackground(true);
    }
};

// A platform whose free-space query waits for the test: the worker is held while writing.
class GatedIo : public TestIoManager
{
public:
    int getFreeSpace(const char *path) override
    {
        // The arrival is signalled before the wait. In the other order the test would wait for
        // entered while the worker waits for the gate.
        entered.release();
        gate.acquire();
        return TestIoManager::getFreeSpace(path);
    }
    // Both semaphores start at 0, so each query blocks until the test releases the gate once for
    // it.
    QSemaphore entered;
    QSemaphore gate;
};

// Opens the gate for good when a test ends early, so that the worker can end.
struct GateOpener
{
    QSemaphore &gate;
    ~GateOpener() { gate.release(100); }
};

QString folderPath()
{
    return global::ioManager->getDataPath() + QStringLiteral("/screenshots");
}

QStringList pngFiles(const QString &path)
{
    // A folder that does not exist gives an empty list, so an empty result alone does not show
    // that the folder is there.
    return QDir(path).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

bool touch(const QString &path, const QDateTime &modified)
{
    QFile f(path);
    // Flushed first: a later flush would set the time again.
    return f.open(QIODevice::WriteOnly) && f.write("old") == 3 && f.flush()
        && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class tst_Screenshot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesPictureAndKeepsNewest_data();
    void writesPictureAndKeepsNewest();
    void refusedWhenNotReady_data();
    void refusedWhenNotReady();
    void secondTriggerWhileWritingIsRefused();
    void notEnoughSpace();
    void failedSaveStillCountsUp();
    void folderNotUsable();
    void ownerOnlyWhateverTheUmask_data();
    void ownerOnlyWhateverTheUmask();
    void linkInPlaceOfTheFolderIsRefused();
    void switchOffDuringWrite();
    void switchOffCutsNoSpacePause();
    void viewGoneBeforeItsOwner();

private:
    int screenshotNo() const { return ep()->value(); }
    // The parameter belongs to the device's data pool, so the pointer must not be kept beyond
    // cleanup().
    IntegerEinstellParameter *ep() const
    {
        return device->datenpool->getEPByID(EinstellParameterSet::ScreenshotNo);
    }
    // Waits for the worker and delivers its end to the GUI thread.
    static bool finish(Screenshot *shot)
    {
        if (!shot->wait(20000))
            return false;
        // The worker's end arrives as a queued event, and wait() does not process events. Without
        // this call the notice would still be showing when the tests look at it.
        QCoreApplication::processEvents();
        return true;
    }

    std::unique_ptr<TestDevice> device;
};

void tst_Screenshot::init()
{
    device = std::make_unique<TestDevice>();
    device->io.setWallDateTime(pinnedNow());
    const QString data = global::ioManager->getDataPath();
    // Both removals are needed: the first clears a real folder, the second a file or link that a
    // test put in its place.
    QDir(folderPath()).removeRecursively();
    QFile::remove(folderPath());
    // Clears pictures lying directly in the data folder, such as the stray.png of
    // folderNotUsable().
    for (const QString &name : pngFiles(data))
        QFile::remove(data + QLatin1Char('/') + name);
}

void tst_Screenshot::cleanup()
{
    device.reset();
}

void tst_Screenshot::writesPictureAndKeepsNewest_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("next");
    QTest::newRow("first picture") << 0 << 1;
    QTest::newRow("picture 41") << 41 << 42;
    // Adding 1 to the largest int would overflow, so the number has to wrap to 0 instead.
    QTest::newRow("largest number starts again at 0") << std::numeric_limits<int>::max() << 0;
}

void tst_Screenshot::writesPictureAndKeepsNewest()
{
    QFETCH(int, number);
    QFETCH(int, next);

    QVERIFY(QDir().mkpath(folderPath()));
    const QDateTime old(QDate(2020, 1, 1), QTime(8, 0));
    QStringList newestOld;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("old-%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(touch(folderPath() + QLatin1Char('/') + name, old.addSecs(60 * i)));
        // Names and times rise together, one minute apart. With the new picture there are 31 files
        // and 25 may stay, so old-00 to old-05 must go.
        if (i >= 6)
            newestOld << name;
    }
    // As old as the oldest picture but not a PNG: it must be neither counted nor deleted.
    QVERIFY(touch(folderPath() + QStringLiteral("/notes.txt"), old));
    ep()->setValue(number);

    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    shot->armed = true;
    QVERIFY(shot->trigger());

    auto *notice = view.findChild<QLabel *>();
    QVERIFY(notice);
    QVERIFY(!notice->isHidden());
    QCOMPARE(notice->text(), QStringLiteral("Taking screenshot %1, please wait.").arg(number));
    QCOMPARE(notice->pos(), QPoint(240, 150));
    QVERIFY(notice->font().bold());
    QCOMPARE(notice->font().pixelSize(), 25);
    QCOMPARE(notice->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(notice->palette().color(QPalette::Window), QColor(Qt::gray));

    QVERIFY(finish(shot.get()));
    QVERIFY(notice->isHidden());
    QCOMPARE(screenshotNo(), next);

    const QStringList expected = QStringList(newestOld) << nameFor(number);
    QStringList remaining = pngFiles(folderPath());
    QCOMPARE(remaining.size(), 25);
    // Both lists are put into plain string order, so the comparison does not depend on how QDir
    // sorts digits against letters.
    std::sort(remaining.begin(), remaining.end());
    QStringList sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    QCOMPARE(remaining, sortedExpected);
    QVERIFY(QFile::exists(folderPath() + QStringLiteral("/notes.txt")));

    const QString path = folderPath() + QLatin1Char('/') + nameFor(number);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first four bytes of the PNG signature show the real format, whatever the file is called.
    QVERIFY(file.read(8).startsWith("\x89PNG"));
    const QImage picture(path);
    QCOMPARE(picture.size(), QSize(800, 480));
    QCOMPARE(picture.pixelColor(10, 10), MARKER_COLOUR);
    QCOMPARE(picture.pixelColor(799, 479), SCREEN_COLOUR);
    // The notice is shown after the grab, so it is not in the picture.
    QCOMPARE(picture.pixelColor(250, 160), SCREEN_COLOUR);
}

void tst_Screenshot::refusedWhenNotReady_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("withDataPool");
    QTest::newRow("HK0 not held") << false << true;
    QTest::newRow("no data pool") << true << false;
}

void tst_Screenshot::refusedWhenNotReady()
{
    QFETCH(bool, armed);
    QFETCH(bool, withDataPool);

    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    shot->armed = armed;
    if (!withDataPool)
        global::datenpool = nullptr;
    const bool started = shot->trigger();
    // Put back before the first check, because a failing QVERIFY returns at once and would leave
    // the global pointer null.
    global::datenpool = device->datenpool.get();

    QVERIFY(!started);
    QVERIFY(!shot->isRunning());
    QVERIFY(view.findChild<QLabel *>()->isHidden());
    QVERIFY(!QDir(folderPath()).exists());
    // Read through the device, so it does not depend on the global pointer cleared above.
    QCOMPARE(screenshotNo(), 0);
}

void tst_Screenshot::secondTriggerWhileWritingIsRefused()
{
    GatedIo io;
    io.setWallDateTime(pinnedNow());
    {
        ScreenStandIn view;
        auto shot = std::make_unique<Screenshot>(&view);
        // Declared after shot and therefore destroyed before it: when a check fails early, the
        // gate opens before shot is destroyed with its worker still held.
        GateOpener opener {io.gate};
        shot->armed = true;
        QVERIFY(shot->trigger());
        // Once this succeeds the worker is known to be inside the free-space query, so the next
        // trigger() surely meets a running write.
        QVERIFY(io.entered.tryAcquire(1, 20000));

        QVERIFY(!shot->trigger());
        auto *notice = view.findChild<QLabel *>();
        QCOMPARE(notice->text(), QStringLiteral("Taking screenshot 0, please wait."));

        io.gate.release();
        QVERIFY(shot->wait(20000));
        // The worker has ended but its end has not reached the GUI thread: the next request
        // must still take the next number.
        QVERIFY(shot->trigger());
        QCOMPARE(notice->text(), QStringLiteral("Taking screenshot 1, please wait."));
        io.gate.release();
        QVERIFY(finish(shot.get()));
        QVERIFY(notice->isHidden());
    }
    // io ends with this function, so the global pointer must go back to the device's manager
    // before folderPath() uses it.
    global::ioManager = &device->io;

    QCOMPARE(pngFiles(folderPath()), QStringList({nameFor(0), nameFor(1)}));
    QCOMPARE(screenshotNo(), 2);
}

void tst_Screenshot::notEnoughSpace()
{
    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    // Takes away the pause after a lack of space, which would otherwise only slow the test.
    shot->setNoSpacePause(0);
    shot->armed = true;
    auto *notice = view.findChild<QLabel *>();
    ep()->setValue(41);

    // The first request does not know yet: it grabs, then finds too little space.
    device->io.setFreeSpace(int(Screenshot::MIN_FREE_SPACE));
    // Exactly MIN_FREE_SPACE is still too little; one more, as set for the next request, is
    // enough.
    QVERIFY(shot->trigger());
    QCOMPARE(notice->text(), QLatin1String(TAKING_41));
    QVERIFY(finish(shot.get()));
    QVERIFY(pngFiles(folderPath()).isEmpty());
    QCOMPARE(screenshotNo(), 41);

    // Enough space again: the next request only checks.
    device->io.setFreeSpace(int(Screenshot::MIN_FREE_SPACE) + 1);
    // The notice follows what the previous request found, so it still reports too little space.
    // This request takes no picture and leaves the number at 41; the one after it writes picture
    // 41.
    QVERIFY(shot->trigger());
    QCOMPARE(notice->text(), QLatin1String(NO_SPACE));
    QVERIFY(!notice->isHidden());
    QVERIFY(finish(shot.get()));
    QVERIFY(notice->isHidden());
    QVERIFY(pngFiles(folderPath()).isEmpty());
    QCOMPARE(screenshotNo(), 41);

    QVERIFY(shot->trigger());
    QCOMPARE(notice->text(), QLatin1String(TAKING_41));
    QVERIFY(finish(shot.get()));
    QCOMPARE(pngFiles(folderPath()), QStringList(nameFor(41)));
    QCOMPARE(screenshotNo(), 42);
}

void tst_Screenshot::failedSaveStillCountsUp()
{
    ep()->setValue(5);
    // A folder in the way of the file name.
    QVERIFY(QDir().mkpath(folderPath() + QLatin1Char('/') + nameFor(5)));

    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    shot->armed = true;
    QVERIFY(shot->trigger());
    QVERIFY(finish(shot.get()));

    QCOMPARE(device->io.countLines(QStringLiteral("!image.save(fname, \"PNG\")"), 3), 1);
    // The number moves on although nothing was saved, so the next request uses another file name
    // and does not meet the same obstacle.
    QCOMPARE(screenshotNo(), 6);
}

void tst_Screenshot::folderNotUsable()
{
    // A file where the folder belongs: the folder cannot be entered.
    QVERIFY(touch(folderPath(), pinnedNow()));
    // A QDir that fails to enter a folder stays where it was. The stray picture shows that nothing
    // was written to or deleted from the data folder instead.
    const QString strayPng = global::ioManager->getDataPath() + QStringLiteral("/stray.png");
    QVERIFY(touch(strayPng, pinnedNow()));

    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    shot->armed = true;
    QVERIFY(shot->trigger());
    QVERIFY(finish(shot.get()));

    QCOMPARE(device->io.countLines(QStringLiteral("!d.cd(dname)"), 3), 1);
    QCOMPARE(pngFiles(global::ioManager->getDataPath()), QStringList(QStringLiteral("stray.png")));
    // Unlike a failed save, a folder that cannot be used leaves the number alone.
    QCOMPARE(screenshotNo(), 0);
}

void tst_Screenshot::ownerOnlyWhateverTheUmask_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("folder made") << false;
    QTest::newRow("older folder open to others") << true;
}

void tst_Screenshot::ownerOnlyWhateverTheUmask()
{
    QFETCH(bool, folderExists);
    if (folderExists) {
        QVERIFY(QDir().mkpath(folderPath()));
        // Set explicitly, because the mode mkpath() gives depends on the umask of whoever runs the
        // test.
        QVERIFY(::chmod(QFile::encodeName(folderPath()).constData(), 0755) == 0);
    }
    // A umask of 0 takes no permissions away, so 0700 and 0600 can only come from Screenshot
    // itself. It applies to the whole process, worker included, which is why the results are kept
    // in variables and checked only after the old value is back.
    const mode_t savedUmask = ::umask(0);
    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    shot->armed = true;
    const bool triggered = shot->trigger();
    const bool finished = finish(shot.get());
    ::umask(savedUmask);
    QVERIFY(triggered);
    QVERIFY(finished);

    QCOMPARE(pngFiles(folderPath()), QStringList(nameFor(0)));
    QCOMPARE(modeOf(folderPath()), 0700);
    QCOMPARE(modeOf(folderPath() + QLatin1Char('/') + nameFor(0)), 0600);
    // Hidden entries are listed too, so a temporary file left beside the picture would be noticed.
    QVERIFY(QDir(folderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            == QStringList(nameFor(0)));
}

void tst_Screenshot::linkInPlaceOfTheFolderIsRefused()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QVERIFY(QFile::link(elsewhere.path(), folderPath()));

    ScreenStandIn view;
    auto shot = std::make_unique<Screenshot>(&view);
    shot->armed = true;
    QVERIFY(shot->trigger());
    QVERIFY(finish(shot.get()));

    QCOMPARE(device->io.countLines(QStringLiteral("!d.cd(dname)"), 3), 1);
    // Nothing may be written through the link, and the link itself must stay as it was. It dangles
    // once the temporary folder is gone, and init() removes it.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(QFileInfo(folderPath()).isSymLink());
}

void tst_Screenshot::switchOffDuringWrite()
{
    GatedIo io;
    io.setWallDateTime(pinnedNow());
    {
        auto view = std::make_unique<ScreenStandIn>();
        auto shot = std::make_unique<Screenshot>(view.get());
        GateOpener opener {io.gate};
        shot->armed = true;
        QVERIFY(shot->trigger());
        QVERIFY(io.entered.tryAcquire(1, 20000));
        // Opened before shot is deleted: a worker still held at the gate could never end.
        io.gate.release();
        // The owner deletes the object while its worker may still write; the view goes next.
        shot.reset();
        view.reset();
    }
    global::ioManager = &device->io;

    QCOMPARE(pngFiles(folderPath()), QStringList(nameFor(0)));
    // No events were processed here, so the picture and the new number must not depend on the
    // worker's end reaching the GUI thread.
    QCOMPARE(screenshotNo(), 1);
}

void tst_Screenshot::switchOffCutsNoSpacePause()
{
    device->io.setFreeSpace(0);
    auto view = std::make_unique<ScreenStandIn>();
    auto shot = std::make_unique<Screenshot>(view.get());
    // The pause keeps its default length here, unlike in notEnoughSpace(), because cutting it
    // short is what is tested.
    shot->armed = true;
    QVERIFY(shot->trigger());

    QElapsedTimer timer;
    timer.start();
    shot.reset();
    view.reset();
    // Half the pause is a wide margin for a slow machine, yet still shows that the wait was broken
    // off.
    QVERIFY2(timer.elapsed() < qint64(Screenshot::NO_SPACE_PAUSE_MS) / 2,
             "switching off waited for the whole pause");
    QVERIFY(pngFiles(folderPath()).isEmpty());
}

void tst_Screenshot::viewGoneBeforeItsOwner()
{
    auto view = std::make_unique<ScreenStandIn>();
    auto shot = std::make_unique<Screenshot>(view.get());
    // Turns null when the object is deleted. Were shot a child of the view, view.reset() would
    // delete it and shot.reset() would then delete it a second time.
    const QPointer<Screenshot> watched(shot.get());
    shot->armed = true;
    QVERIFY(shot->trigger());
    QVERIFY(finish(shot.get()));

    // The view only shows the notice: the object stays with the owner that made it.
    view.reset();
    QVERIFY(watched);
    shot.reset();
    QCOMPARE(pngFiles(folderPath()), QStringList(nameFor(0)));
    QCOMPARE(screenshotNo(), 1);
}

CORVANA_TEST_MAIN(tst_Screenshot)
#include "tst_screenshot.moc"
