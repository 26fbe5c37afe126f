// The key test page over the compiled-in key-test definition and the main view: the 21
// buttons and their pictures, marking keys green, the menu key twice, the screenshot chord,
// the keys it leaves to the controller and the rejection of broken definitions.
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "display/atomdisplayunit.h"
#include "display/buttontest.h"
#include "display/corvanatransportsteuernview.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "display/screenshot.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>

namespace {

using View = CorvanaTransportSteuernView;

// One row of the table the compiled-in definition is checked against. The key, not the name, tells
// two buttons apart: "E00+" stands for Key_2 and again for Key_Down.
struct ExpectedButton
{
    const char *name;
    int key;
    // Page coordinates: the screen's rectangle moved up by the 55 pixels above the page.
    QRect rect;
};

// The order is part of the expectation, because compiledInButtons compares entry i with the page's
// button i. Some rectangles overlap: HK0 spans x 505 to 589 and y 10 to 94, HK2 starts at 570, 85,
// so they share 20 by 10 pixels. E00P likewise shares column 705 with the second E00- and column
// 742 with the second E00+. picturesMatchTheRectangles makes sure that such shared pixels do not
// change colour.
const QList<ExpectedButton> &expectedButtons()
{
    static const QList<ExpectedButton> list = {
        {"SK0", Qt::Key_M, QRect(720, 25, 80, 85)},
        {"SK1", Qt::Key_Tab, QRect(720, 145, 80, 85)},
        {"SK2", Qt::Key_Return, QRect(720, 270, 80, 80)},
        {"SK3", Qt::Key_F11, QRect(0, 25, 80, 90)},
        {"SK4", Qt::Key_F10, QRect(0, 145, 80, 85)},
        {"SK5", Qt::Key_E, QRect(0, 265, 80, 85)},
        {"E00+", Qt::Key_2, QRect(78, 350, 37, 75)},
        {"E00-", Qt::Key_1, QRect(40, 350, 38, 75)},
        {"E01+", Qt::Key_4, QRect(240, 350, 35, 75)},
        {"E01-", Qt::Key_3, QRect(200, 350, 40, 75)},
        {"E02+", Qt::Key_6, QRect(400, 350, 40, 75)},
        {"E02-", Qt::Key_5, QRect(360, 350, 40, 75)},
        {"E01+", Qt::Key_8, QRect(561, 350, 39, 75)},
        {"E01-", Qt::Key_7, QRect(525, 350, 36, 75)},
        {"E00P", Qt::Key_N, QRect(705, 365, 38, 40)},
        {"E00+", Qt::Key_Down, QRect(742, 350, 38, 75)},
        {"E00-", Qt::Key_Up, QRect(665, 350, 41, 75)},
        {"HK0", Qt::Key_F4, QRect(505, 10, 85, 85)},
        {"HK2", Qt::Key_F2, QRect(570, 85, 85, 85)},
        {"HK3", Qt::Key_F5, QRect(570, 180, 85, 85)},
        {"HK4", Qt::Key_F3, QRect(505, 255, 85, 85)},
    };
    return list;
}

// Records the keys that reach the view past the page, as the controller would get them.
class KeyRecorder : public QObject
{
public:
    // Key codes in order of arrival, repeats included. An empty list after a press means that a
    // filter ahead of this one consumed the key.
    QList<int> presses;
    QList<int> releases;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            presses.append(static_cast<QKeyEvent *>(event)->key());
        else if (event->type() == QEvent::KeyRelease)
            releases.append(static_cast<QKeyEvent *>(event)->key());
        // False lets the event go on to the view, so recording does not change what the keys do.
        return false;
    }
};

// The margin of 80 over both other channels keeps greys and weak tints out: 200, 100, 100 counts,
// 180, 100, 100 does not, because 180 is not greater than 180. A colour cannot be both reddish and
// greenish, since each requires its own channel to exceed the other.
bool reddish(QRgb c)
{
    return qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
}

bool greenish(QRgb c)
{
    return qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 30;
}

// The conversion is needed for comparing: QImage's equality is false for images of different
// formats, even with the same colours, and a loaded picture, the screen image and a grab may
// differ in format.
QImage region(const QImage &image, const QRect &rect)
{
    return image.copy(rect).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Qt Test calls init and cleanup around each test function and around each row of a data-driven
// one, so marks, log lines and written files do not carry over from one row to the next. A slot
// ending in _data supplies the rows for the slot of the same name without that ending.
class TestButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionReadsTheCompiledInDefinition();
    void compiledInButtons_data();
    void compiledInButtons();
    void picturesMatchTheRectangles();
    void everyKeyOnceTurnsThePageGreen();
    void pressingAKeyAgainMarksItOnce();
    void menuKeyTwiceInARow_data();
    void menuKeyTwiceInARow();
    void finishedTestConsumesKeys();
    void mainEncoderAreasAreSeparate();
    void heldMenuKeyWhateverTheRepeatSends_data();
    void heldMenuKeyWhateverTheRepeatSends();
    void unknownKeyIsLoggedAndPassedOn();
    void releasesAreConsumed();
    void hiddenPageLeavesKeysAlone();
    void screenshotChord();
    void paintShowsTheGreenKey();
    void descriptionColours_data();
    void descriptionColours();
    void newTestStartsRed();
    void languageChange();
    void validDefinitionDetails();
    void brokenDefinitionIsRejected_data();
    void brokenDefinitionIsRejected();
    void oversizedDefinitionIsRejected();
    void invalidKeyIsFatal();
    void missingDefinitionIsFatalThroughInit();

private:
    // Sends to the view, not to the page, so the key passes the view's event filters. sendEvent
    // delivers before it returns and leaves ownership with the caller, which is why the event can
    // live on the stack and the test can check the result on the next line.
    void press(int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    // Separate from press, so a test can keep a key held, as the screenshot chord needs, or leave
    // the release out.
    void release(int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    // The wait of a released menu key for a repeat's press runs out.
    void letGoOfTheMenuKey() { page->getMenuKeyRepeats().letGo(); }
    // Returns the first match, so a name used twice finds only the earlier button: "E00+" gives
    // the one for Key_2, not the one for Key_Down. The tests ask only for names that occur once
    // and use the result without a null check.
    const ButtonTest::Button *button(const char *name) const
    {
        for (const auto &b : page->getButtons()) {
            if (b->name == QLatin1String(name))
                return b.get();
        }
        return nullptr;
    }
    QString writeDefinition(const QByteArray &content);
    // The names in page order, used to see that a rejected file has replaced nothing.
    QStringList names() const
    {
        QStringList list;
        for (const auto &b : page->getButtons())
            list.append(b->name);
        return list;
    }

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    std::unique_ptr<View> view;
    std::unique_ptr<KeyRecorder> recorder;
    std::unique_ptr<Screenshot> screenshot;
    // Not owned here: the page is a child of the view and is deleted with it, so this pointer is
    // invalid as soon as the view is gone.
    ButtonTest *page = nullptr;
    std::unique_ptr<QTemporaryDir> files;
};

// When this check fails, Qt Test runs none of the test functions.
void TestButtonTest::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestButtonTest::init()
{
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    // Set before the view is built, so that the collection is already reachable through the global
    // pointer while widgets are constructed.
    global::fonts = fonts.get();
    view = std::make_unique<View>(nullptr, StartOptions());
    // Drops what was logged while the view was built. The page is created after this point, so a
    // test expecting no lines also covers the page's constructor.
    device->io.clearRecords();
    // The controller filters the view's keys before the page exists; the page comes first.
    recorder = std::make_unique<KeyRecorder>();
    // Qt calls the filter installed last first. Installed after the page, the recorder would see
    // keys that the page consumes, and the checks for empty lists would fail.
    view->installEventFilter(recorder.get());
    // Must exist before the page, which gets it by reference.
    screenshot = std::make_unique<Screenshot>(view.get());
    page = new ButtonTest(view.get(), *screenshot);
    files = std::make_unique<QTemporaryDir>();
}

// Takes things down against their dependencies. Deleting the view also deletes the page, while the
// screenshot it was given still exists. The global font pointer is cleared before the collection
// is freed, so it never points to a deleted object, and the device goes last.
void TestButtonTest::cleanup()
{
    files.reset();
    view.reset();
    page = nullptr;
    screenshot.reset();
    recorder.reset();
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
}

// The static counter runs on through the whole test program, giving buttontest-1.xml,
// buttontest-2.xml and so on, so one test can write several files without overwriting. The file
// object is destroyed on return, which flushes and closes it before the caller hands the path to
// the page.
QString TestButtonTest::writeDefinition(const QByteArray &content)
{
    static int counter = 0;
    const QString path = files->filePath(QStringLiteral("buttontest-%1.xml").arg(++counter));
    QFile file(path);
    // A failed open or a short write gives an empty path, so a test can tell a file that was not
    // written from one that the page rejected.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void TestButtonTest::constructionReadsTheCompiledInDefinition()
{
    QCOMPARE(page->parent(), view.get());
    // The page takes the full width and the rest of the height below the top 55 pixels: 480 - 55 =
    // 425.
    QCOMPARE(page->geometry(), QRect(0, 55, 800, 425));
    QVERIFY(page->isHidden());
    QVERIFY(page->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(page->getButtons().size(), std::size_t(21));
    QCOMPARE(page->getRemaining(), 21);
    QCOMPARE(page->getRedPath(), QStringLiteral(":/Resources/button_red.png"));
    QCOMPARE(page->getGreenPath(), QStringLiteral(":/Resources/button_green.png"));
    // The screen image exists only while a test is shown: resetAndShow creates it and hideAndFree
    // drops it.
    QVERIFY(!page->getScreenImage());

    AtomDisplayUnit *description = page->getDescription();
    QVERIFY(description);
    QCOMPARE(description->parent(), page);
    QCOMPARE(description->geometry(), QRect(80, 60, 430, 290));
    AtomDisplayUnit *text = description->getAtomDisplayUnitByID(0);
    QVERIFY(text->autoFillBackground());
    // Seven line breaks, so eight lines of text.
    QCOMPARE(text->text().count(QLatin1Char('\n')), 7);
    QCOMPARE(device->io.lines.size(), 0);
}

void TestButtonTest::compiledInButtons_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < expectedButtons().size(); ++i) {
        const ExpectedButton &b = expectedButtons().at(i);
        // The index in front keeps row names unique where button names repeat, for example "6
        // E00+" and "15 E00+".
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(i).arg(QLatin1String(b.name)))) << i;
    }
}

void TestButtonTest::compiledInButtons()
{
    QFETCH(int, index);
    const ExpectedButton &expected = expectedButtons().at(index);
    const ButtonTest::Button &actual = *page->getButtons().at(std::size_t(index));
    QCOMPARE(actual.name, QLatin1String(expected.name));
    QCOMPARE(actual.keyCode, expected.key);
    QCOMPARE(actual.rect, expected.rect);
    QVERIFY(!actual.pressed);
}

// Red and green differ only where exactly one rectangle lies, so painting a pressed key's
// rectangle from the green picture turns that key green and touches no other; each key
// fills a fair part of its rectangle.
void TestButtonTest::picturesMatchTheRectangles()
{
    const QImage red = QImage(page->getRedPath()).convertToFormat(QImage::Format_RGB32);
    const QImage green = QImage(page->getGreenPath()).convertToFormat(QImage::Format_RGB32);
    // The sizes are checked first because the loops below read pixels by fixed coordinates up to
    // 799, 424, and the cover table is laid out for the same size.
    QCOMPARE(red.size(), QSize(800, 425));
    QCOMPARE(green.size(), QSize(800, 425));

    // For each page pixel, the number of button rectangles over it, row by row: pixel x, y is at y
    // * 800 + x. At 580, 90 the count is 2, from HK0 and HK2.
    QVector<int> cover(800 * 425, 0);
    for (const auto &b : page->getButtons()) {
        // QRect's bottom and right are the last row and column inside, hence <=. A rectangle at x
        // 0 with width 80 ends at 79.
        for (int y = b->rect.top(); y <= b->rect.bottom(); ++y) {
            for (int x = b->rect.left(); x <= b->rect.right(); ++x)
                ++cover[y * 800 + x];
        }
    }
    for (int y = 0; y < 425; ++y) {
        for (int x = 0; x < 800; ++x) {
            // With a count of 0 a differing pixel would stay red although all keys were pressed,
            // and with 2 or more, pressing one key would also recolour part of another.
            if (red.pixel(x, y) != green.pixel(x, y))
                QVERIFY2(cover[y * 800 + x] == 1,
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }

    for (const auto &b : page->getButtons()) {
        int own = 0;
        int redPixels = 0;
        int greenPixels = 0;
        for (int y = b->rect.top(); y <= b->rect.bottom(); ++y) {
            for (int x = b->rect.left(); x <= b->rect.right(); ++x) {
                // Shared pixels belong to no single key and, by the check above, are the same in
                // both pictures, so they say nothing about this key's colour.
                if (cover[y * 800 + x] != 1)
                    continue;
                ++own;
                redPixels += reddish(red.pixel(x, y)) ? 1 : 0;
                greenPixels += greenish(green.pixel(x, y)) ? 1 : 0;
                // Nothing green in red, nothing red in green.
                QVERIFY(!greenish(red.pixel(x, y)));
                QVERIFY(!reddish(green.pixel(x, y)));
            }
        }
        // At least a fifth of the key's own pixels must be coloured, written as a product to avoid
        // the rounding of integer division. SK0 has 80 * 85 = 6800 own pixels and needs 1360.
        QVERIFY2(redPixels * 5 >= own, qPrintable(b->name));
        QVERIFY2(greenPixels * 5 >= own, qPrintable(b->name));
    }
}

// Presses the keys in table order and compares the key's area before and after each press. The
// check before the press shows that no earlier key has already changed this area, including where
// rectangles overlap.
void TestButtonTest::everyKeyOnceTurnsThePageGreen()
{
    page->resetAndShow(false);
    QVERIFY(page->isVisible());
    const QImage red = QImage(page->getRedPath()).convertToFormat(QImage::Format_RGB32);
    const QImage green = QImage(page->getGreenPath()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(page->getScreenImage()->convertToFormat(QImage::Format_RGB32), red);

    const QList<ExpectedButton> &all = expectedButtons();
    for (int i = 0; i < all.size(); ++i) {
        QVERIFY(!page->isAllPressed());
        const QRect rect = all.at(i).rect;
        QCOMPARE(region(*page->getScreenImage(), rect), region(red, rect));
        press(all.at(i).key);
        // The release matters for HK0, which comes right before HK2 in the table: with F4 still
        // held, F2 would be taken as the screenshot chord and HK2 would not be marked.
        release(all.at(i).key);
        QCOMPARE(region(*page->getScreenImage(), rect), region(green, rect));
        // Counts down by one per key: 20 after the first press, 0 after the last.
        QCOMPARE(page->getRemaining(), all.size() - 1 - i);
    }
    QVERIFY(page->isAllPressed());
    // Having pressed all keys does not end the test. HK2 was pressed just once here, and finishing
    // takes two presses in a row.
    QVERIFY(!page->isFinished());
    QCOMPARE(page->getScreenImage()->convertToFormat(QImage::Format_RGB32), green);
    QVERIFY(recorder->presses.isEmpty());
    QCOMPARE(device->io.lines.size(), 0);
}

void TestButtonTest::pressingAKeyAgainMarksItOnce()
{
    page->resetAndShow(false);
    press(Qt::Key_M);
    press(Qt::Key_M);
    QCOMPARE(page->getRemaining(), 20);
    QVERIFY(button("SK0")->pressed);
    QVERIFY(!page->isFinished());
}

void TestButtonTest::menuKeyTwiceInARow_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("finished");
    QTest::newRow("HK2, HK2") << QList<int>({Qt::Key_F2, Qt::Key_F2}) << true;
    // Another known button in between starts the count afresh, whereas the unknown key A two rows
    // below does not.
    QTest::newRow("HK2, SK0, HK2") << QList<int>({Qt::Key_F2, Qt::Key_M, Qt::Key_F2}) << false;
    QTest::newRow("SK0, SK0") << QList<int>({Qt::Key_M, Qt::Key_M}) << false;
    QTest::newRow("HK2, unknown A, HK2") << QList<int>({Qt::Key_F2, Qt::Key_A, Qt::Key_F2}) << true;
    QTest::newRow("SK0, HK2, HK2") << QList<int>({Qt::Key_M, Qt::Key_F2, Qt::Key_F2}) << true;
}

void TestButtonTest::menuKeyTwiceInARow()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, finished);
    page->resetAndShow(false);
    for (int key : keys) {
        press(key);
        release(key);
        // Without this, the next F2 press would directly follow the release of F2 and be taken as
        // a keyboard repeat, as in the unflagged pairs of heldMenuKeyWhateverTheRepeatSends, so
        // the test would not finish.
        letGoOfTheMenuKey();
    }
    QCOMPARE(page->isFinished(), finished);
    QVERIFY(!page->isAllPressed());
}

void TestButtonTest::finishedTestConsumesKeys()
{
    page->resetAndShow(false);
    press(Qt::Key_F2);
    // A second unflagged press without a release in between counts as a new press, not as a
    // repeat, so this finishes the test.
    press(Qt::Key_F2);
    QVERIFY(page->isFinished());
    press(Qt::Key_M);
    // While the test is running, A would be logged and passed on. After the finish it is swallowed
    // silently, so no line is logged and the recorder stays empty.
    press(Qt::Key_A);
    QCOMPARE(page->getRemaining(), 20);
    QVERIFY(!button("SK0")->pressed);
    QVERIFY(recorder->presses.isEmpty());
    QCOMPARE(device->io.lines.size(), 0);
}

// The main encoder's left half, right half and press are three keys.
void TestButtonTest::mainEncoderAreasAreSeparate()
{
    page->resetAndShow(false);
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    press(Qt::Key_N);
    QCOMPARE(page->getRemaining(), 18);
    // Counts the marks themselves, so the remaining number, 21 - 3 = 18, is checked against the
    // buttons' own flags.
    int marked = 0;
    for (const auto &b : page->getButtons())
        marked += b->pressed ? 1 : 0;
    QCOMPARE(marked, 3);
    QVERIFY(button("E00P")->pressed);
}

// Three kinds with two repeat counts give six rows. One repeat covers the first event after the
// press, five cover a state that must hold over a longer hold.
void TestButtonTest::heldMenuKeyWhateverTheRepeatSends_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("repeats");
    for (const char *kind : {"flagged pairs", "flagged presses", "unflagged pairs"}) {
        for (int repeats : {1, 5})
            QTest::addRow("%s, %d repeats", kind, repeats) << QString::fromLatin1(kind) << repeats;
    }
}

// A key held on the keyboard repeats, as flagged or unflagged release and press pairs or as
// flagged presses: one press, not the menu key twice. Let go and pressed again, it is twice.
void TestButtonTest::heldMenuKeyWhateverTheRepeatSends()
{
    QFETCH(QString, kind);
    QFETCH(int, repeats);
    page->resetAndShow(false);
    press(Qt::Key_F2);
    for (int i = 0; i < repeats; ++i) {
        if (kind == QLatin1String("flagged pairs")) {
            release(Qt::Key_F2, true);
            press(Qt::Key_F2, true);
        } else if (kind == QLatin1String("flagged presses")) {
            press(Qt::Key_F2, true);
        } else {
            // The hard case: without the flag, these events look just like letting go and pressing
            // again. Only the press following before the wait has run out tells them apart.
            release(Qt::Key_F2);
            press(Qt::Key_F2);
        }
        // Checked after each repeat, so a failure shows at the event that caused it.
        QVERIFY(!page->isFinished());
    }
    QVERIFY(button("HK2")->pressed);
    QCOMPARE(page->getRemaining(), 20);

    release(Qt::Key_F2);
    // Ends the wait that the release started. The following press is then a real second one and
    // finishes the test.
    letGoOfTheMenuKey();
    QVERIFY(!page->isFinished());
    press(Qt::Key_F2);
    QVERIFY(page->isFinished());
    QVERIFY(recorder->presses.isEmpty());
    QVERIFY(recorder->releases.isEmpty());
}

// The developer key A has no button: logged and left to the controller.
void TestButtonTest::unknownKeyIsLoggedAndPassedOn()
{
    page->resetAndShow(false);
    press(Qt::Key_A);
    QCOMPARE(
        device->io.countLines(QStringLiteral("\"button for key 'A' not found\""), LOG_LEVEL_ERROR),
        1);
    QCOMPARE(recorder->presses, QList<int>({Qt::Key_A}));
    QCOMPARE(page->getRemaining(), 21);
    // An error line alone is not a failure of the device, unlike the fatal lines in
    // invalidKeyIsFatal.
    QVERIFY(!device->io.hasFailure());
}

// Releases are consumed even for A, whose press is passed on, and for keys that were not pressed
// before. They mark nothing.
void TestButtonTest::releasesAreConsumed()
{
    page->resetAndShow(false);
    release(Qt::Key_A);
    release(Qt::Key_M);
    release(Qt::Key_F4);
    QVERIFY(recorder->releases.isEmpty());
    QCOMPARE(page->getRemaining(), 21);
}

void TestButtonTest::hiddenPageLeavesKeysAlone()
{
    // The page has not been shown yet, so it neither marks nor logs: even A, which has no button,
    // leaves no line.
    press(Qt::Key_M);
    release(Qt::Key_M);
    press(Qt::Key_A);
    QCOMPARE(recorder->presses, QList<int>({Qt::Key_M, Qt::Key_A}));
    QCOMPARE(recorder->releases, QList<int>({Qt::Key_M}));
    QCOMPARE(device->io.lines.size(), 0);

    page->resetAndShow(false);
    press(Qt::Key_M);
    page->hideAndFree();
    QVERIFY(page->isHidden());
    QVERIFY(!page->getScreenImage());
    press(Qt::Key_Tab);
    // The M pressed while the page was visible was consumed, so Tab comes right after the M and A
    // from the first part.
    QCOMPARE(recorder->presses.last(), int(Qt::Key_Tab));
    QVERIFY(!button("SK1")->pressed);
}

// HK0 held and HK2 pressed saves a screenshot without counting HK2; once HK0 is released
// HK2 counts again.
void TestButtonTest::screenshotChord()
{
    page->resetAndShow(false);
    press(Qt::Key_F4);
    QVERIFY(screenshot->armed);
    // Arming the chord does not cost HK0 its own mark.
    QVERIFY(button("HK0")->pressed);
    press(Qt::Key_F2);
    QVERIFY(!button("HK2")->pressed);
    // The picture must be written before the folder is listed, otherwise the count could be taken
    // too early.
    QVERIFY(screenshot->wait(5000));
    QCoreApplication::processEvents();
    const QDir folder(device->io.getDataPath() + QStringLiteral("/screenshots"));
    QCOMPARE(folder.entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);

    release(Qt::Key_F4);
    QVERIFY(!screenshot->armed);
    // Still the first counted F2, because the one in the chord was not marked. With HK0 that makes
    // two marks, leaving 21 - 2 = 19.
    press(Qt::Key_F2);
    QVERIFY(button("HK2")->pressed);
    QCOMPARE(page->getRemaining(), 19);
    QVERIFY(recorder->presses.isEmpty());
    QVERIFY(recorder->releases.isEmpty());
}

// Goes beyond the screen image: grab renders the widget through its own painting, so this shows
// that the marked picture is really drawn. SK1 serves as the control, since it must still be red.
void TestButtonTest::paintShowsTheGreenKey()
{
    page->resetAndShow(false);
    press(Qt::Key_M);
    const QRect sk0 = button("SK0")->rect;
    const QRect sk1 = button("SK1")->rect;
    const QImage shown = page->grab().toImage();
    const QImage green(page->getGreenPath());
    const QImage red(page->getRedPath());
    QCOMPARE(region(shown, sk0), region(green, sk0));
    QCOMPARE(region(shown, sk1), region(red, sk1));
}

void TestButtonTest::descriptionColours_data()
{
    QTest::addColumn<bool>("night");
    QTest::addColumn<int>("pen");
    QTest::addColumn<int>("fill");
    // Pen and fill are colour IDs, and night swaps them: 1 on 0 by day, 0 on 1 by night.
    QTest::newRow("day") << false << 1 << 0;
    QTest::newRow("night") << true << 0 << 1;
}

void TestButtonTest::descriptionColours()
{
    QFETCH(bool, night);
    QFETCH(int, pen);
    QFETCH(int, fill);
    // Shows the page in the opposite mode first, so the colours checked below must come from a
    // change by the second call and not from an initial state that happens to match.
    page->resetAndShow(!night);
    page->resetAndShow(night);
    AtomDisplayUnit *text = page->getDescription()->getAtomDisplayUnitByID(0);
    QCOMPARE(getForegroundColor(text), GraphicsUtilities::getColorByID(pen));
    QCOMPARE(getBackgroundColor(text), GraphicsUtilities::getColorByID(fill));
    QVERIFY(text->isVisible());
}

// Leaves a finished test with two marked keys behind, then checks that showing the page again
// clears the marks, the counter, the finished state and the picture.
void TestButtonTest::newTestStartsRed()
{
    page->resetAndShow(false);
    press(Qt::Key_M);
    press(Qt::Key_F2);
    press(Qt::Key_F2);
    QVERIFY(page->isFinished());
    page->hideAndFree();

    page->resetAndShow(false);
    QVERIFY(!page->isFinished());
    QVERIFY(!page->isAllPressed());
    QCOMPARE(page->getRemaining(), 21);
    for (const auto &b : page->getButtons())
        QVERIFY(!b->pressed);
    const QImage red = QImage(page->getRedPath()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(page->getScreenImage()->convertToFormat(QImage::Format_RGB32), red);
    // The first HK2 of the new test is a first press.
    press(Qt::Key_F2);
    QVERIFY(!page->isFinished());
}

void TestButtonTest::languageChange()
{
    // Taken before the switch and read after it, so the test also requires the text to be replaced
    // in this same unit.
    AtomDisplayUnit *text = page->getDescription()->getAtomDisplayUnitByID(0);
    const QString before = text->text();
    QVERIFY(device->datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
    page->updateLanguageFromRepository();
    QVERIFY(text->text() != before);
    QVERIFY2(text->text().startsWith(QStringLiteral("Abbruch durch")), qPrintable(text->text()));
}

// Other elements are ignored, the last rect wins, a missing picture attribute is empty.
void TestButtonTest::validDefinitionDetails()
{
    const QString path = writeDefinition(
        "<buttontest><images red=\"r.png\"/><comment/>"
        "<button name=\"A\" key=\"F2\"><rect x1=\"0\" y1=\"55\" x2=\"10\" y2=\"65\"/>"
        "<rect x1=\"100\" y1=\"100\" x2=\"200\" y2=\"480\"/></button>"
        "<button key=\"Tab\"><rect x1=\"0\" y1=\"0\" x2=\"800\" y2=\"480\"/></button>"
        "</buttontest>");
    // loadxml only reads the definition: the picture r.png does not exist, yet the call succeeds
    // and logs nothing. Loading the pictures is left to init.
    QVERIFY(page->loadxml(path));
    QCOMPARE(page->getButtons().size(), std::size_t(2));
    QCOMPARE(page->getRemaining(), 2);
    QCOMPARE(page->getRedPath(), QStringLiteral("r.png"));
    QCOMPARE(page->getGreenPath(), QString());
    // x2 and y2 lie just outside the rectangle, so the width is 200 - 100 = 100 and the height 480
    // - 100 = 380, and the top moves up to 100 - 55 = 45.
    QCOMPARE(page->getButtons().at(0)->rect, QRect(100, 45, 100, 380));
    QCOMPARE(page->getButtons().at(0)->keyCode, int(Qt::Key_F2));
    QCOMPARE(page->getButtons().at(1)->name, QString());
    // Limits are those of the screen, not of the page: a rectangle starting at screen row 0 is
    // accepted and gets the negative top -55.
    QCOMPARE(page->getButtons().at(1)->rect, QRect(0, -55, 800, 480));
    QCOMPARE(device->io.lines.size(), 0);
}

void TestButtonTest::brokenDefinitionIsRejected_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("log");
    const QByteArray images = "<images red=\"r.png\" green=\"g.png\"/>";
    // Puts the button text into an otherwise valid definition, so that the button is the only
    // reason for the rejection.
    const auto withButton = [&images](const QByteArray &button) {
        return "<buttontest>" + images + button + "</buttontest>";
    };
    QTest::newRow("empty file") << QByteArray() << "Error reading xml file at line";
    QTest::newRow("cut short") << QByteArray("<buttontest><images red=\"r.png\"")
                               << "Error reading xml file at line";
    QTest::newRow("other root") << QByteArray("<skin><button name=\"A\" key=\"M\"/></skin>")
                                << "Expected 'buttontest' element!";
    QTest::newRow("no button") << withButton("") << "Expected 'button' element!";
    QTest::newRow("button without rect")
        << withButton("<button name=\"A\" key=\"M\"/>") << "Invalid rect for button <A>!";
    // The x2 value ends in the letter O instead of a zero.
    QTest::newRow("coordinate not a number")
        << withButton("<button name=\"A\" key=\"M\"><rect x1=\"0\" y1=\"55\" x2=\"1O\" y2=\"65\"/>"
                      "</button>")
        << "Invalid rect for button <A>!";
    QTest::newRow("coordinate missing")
        << withButton("<button name=\"A\" key=\"M\"><rect x1=\"0\" y1=\"55\" x2=\"10\"/></button>")
        << "Invalid rect for button <A>!";
    // x1 and x2 are both 10, which gives a width of 0.
    QTest::newRow("empty rect") << withButton(
        "<button name=\"A\" key=\"M\"><rect x1=\"10\" y1=\"55\" x2=\"10\" y2=\"65\"/>"
        "</button>") << "Invalid rect for button <A>!";
    // 801 is one past the allowed edge. 800 itself is accepted, as validDefinitionDetails shows.
    QTest::newRow("beyond the screen") << withButton(
        "<button name=\"A\" key=\"M\"><rect x1=\"700\" y1=\"55\" x2=\"801\" y2=\"65\"/>"
        "</button>") << "Invalid rect for button <A>!";
    QTest::newRow("negative") << withButton(
        "<button name=\"A\" key=\"M\"><rect x1=\"-5\" y1=\"55\" x2=\"10\" y2=\"65\"/>"
        "</button>") << "Invalid rect for button <A>!";
    // The key text is read without regard to case, so "m" is the same key as "M". The message
    // names the second button, where the clash is found.
    QTest::newRow("one key twice")
        << withButton("<button name=\"A\" key=\"M\"><rect x1=\"0\" y1=\"55\" x2=\"10\" y2=\"65\"/>"
                      "</button><button name=\"B\" key=\"m\">"
                      "<rect x1=\"20\" y1=\"55\" x2=\"30\" y2=\"65\"/></button>")
        << "Duplicate key for button <B>!";
}

// A broken file is logged and changes nothing: the buttons in use stay.
void TestButtonTest::brokenDefinitionIsRejected()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, log);
    const QStringList before = names();
    const QString path = writeDefinition(content);
    QVERIFY(!path.isEmpty());
    QVERIFY(!page->loadxml(path));
    QCOMPARE(device->io.countLines(log, LOG_LEVEL_ERROR), 1);
    // Together with the line above, this allows the expected message and no other.
    QCOMPARE(device->io.lines.size(), 1);
    QVERIFY(!device->io.hasFailure());
    QCOMPARE(names(), before);
    QCOMPARE(page->getRedPath(), QStringLiteral(":/Resources/button_red.png"));
    QCOMPARE(page->getRemaining(), 21);
}

void TestButtonTest::oversizedDefinitionIsRejected()
{
    QByteArray content = "<buttontest><images red=\"r.png\" green=\"g.png\"/>";
    const QByteArray one = "<button name=\"A\" key=\"M\"><rect x1=\"0\" y1=\"55\" x2=\"10\" "
                           "y2=\"65\"/></button>\n";
    // Well-formed, with a valid button, only too large.
    while (content.size() <= ButtonTest::MAX_DEFINITION_SIZE)
        content += "<!-- padding -->\n";
    // The padding loop ends above the limit, and the closing tag keeps the file well-formed, so
    // size is the only ground for the rejection.
    content += one + "</buttontest>";
    const QString path = writeDefinition(content);
    QVERIFY(!page->loadxml(path));
    QCOMPARE(device->io.countLines(QStringLiteral("is too large!"), LOG_LEVEL_ERROR), 1);
    QCOMPARE(page->getButtons().size(), std::size_t(21));
}

// "Ctrl+A, B" is a sequence of two key strokes and not one key. Unlike the broken definitions,
// this one is still taken over: loadxml returns true, the button gets key code 0, and the fatal
// line reports it. The button after it is read as usual.
void TestButtonTest::invalidKeyIsFatal()
{
    const QString path = writeDefinition(
        "<buttontest><images red=\"r.png\" green=\"g.png\"/>"
        "<button name=\"X\" key=\"Ctrl+A, B\"><rect x1=\"0\" y1=\"55\" x2=\"10\" "
        "y2=\"65\"/></button>"
        "<button name=\"Y\" key=\"M\"><rect x1=\"20\" y1=\"55\" x2=\"30\" y2=\"65\"/></button>"
        "</buttontest>");
    QVERIFY(page->loadxml(path));
    QCOMPARE(device->io.countLines(QStringLiteral("\"Invalid key code for button <X>!\""),
                                   LOG_LEVEL_FATAL),
             1);
    QVERIFY(device->io.hasFailure());
    QCOMPARE(page->getButtons().at(0)->keyCode, 0);
    QCOMPARE(page->getButtons().at(1)->keyCode, int(Qt::Key_M));
}

void TestButtonTest::missingDefinitionIsFatalThroughInit()
{
    const QString missing = files->filePath(QStringLiteral("missing.xml"));
    // One missing file gives two lines: an error for the failed open, then a fatal one from init
    // because loading failed.
    page->init(missing);
    QCOMPARE(device->io.countLines(QStringLiteral("\"failed to open xml file <%1>!\"").arg(missing),
                                   LOG_LEVEL_ERROR),
             1);
    QCOMPARE(device->io.countLines(QStringLiteral("\"failed to load xml-file.\""), LOG_LEVEL_FATAL),
             1);
    QVERIFY(device->io.hasFailure());
    // The pictures of the definition in use still load.
    QCOMPARE(device->io.countLines(QStringLiteral("Image not found!")), 0);

    // A definition naming pictures that do not exist is fatal at once.
    const QString path = writeDefinition(
        "<buttontest><images red=\"nored.png\" green=\"nogreen.png\"/>"
        "<button name=\"Y\" key=\"M\"><rect x1=\"20\" y1=\"55\" x2=\"30\" y2=\"65\"/></button>"
        "</buttontest>");
    // This definition loads, so the failure comes from the pictures. Both are reported: one
    // missing picture does not keep the other from being checked.
    page->init(path);
    QCOMPARE(device->io.countLines(QStringLiteral("\"Green Image not found!\""), LOG_LEVEL_FATAL),
             1);
    QCOMPARE(device->io.countLines(QStringLiteral("\"Red Image not found!\""), LOG_LEVEL_FATAL), 1);
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
CORVANA_TEST_MAIN(TestButtonTest)
#include "tst_buttontest.moc"
