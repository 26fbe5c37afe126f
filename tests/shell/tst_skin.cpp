/*
 * Drives the Skin window of the Corvana simulator with synthetic mouse, key, timer and signal
 * input, and checks what comes out: key events at the device widget, drawn pixels, the widget's
 * lifetime and the global:: objects. A typical test builds a Skin on the stack, whose constructor
 * already switches the device on, puts a KeyRecorder on the device widget and sends mouse events
 * through press() and release(). Key events from clicks are only posted, so a test has to drain
 * the event queue before it reads the recorder. The global:: pointers, the application fonts and
 * the quit setting are shared by the whole process, so a skin has to be gone before the next one
 * is built, and a changed setting is put back.
 */
#include "app/globals.h"
#include "control/corvanatransportsteuernprocess.h"
#include "control/datenreduzieren.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/corvanatransportsteuernview.h"
#include "display/ticker.h"
#include "platform/datadirectory.h"
#include "platform/simiomanager.h"
#include "servicemode/cservicemode.h"
#include "shell/skin.h"
#include "support/stderrcapture.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

namespace {

const QString SKIN_FILE = QStringLiteral(":/Resources/corvana.xml");

// A copy of the event's values, because the QKeyEvent itself is gone once its delivery ends, while
// the tests look at the records later.
struct KeyRecord
{
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
    int count;
};

// Records the key events that reach a widget.
class KeyRecorder : public QObject
{
public:
    // The target must not be null. Qt forgets a filter object that is destroyed, so a recorder may
    // end before or after the widget it watches.
    explicit KeyRecorder(QObject *target) { target->installEventFilter(this); }
    QList<KeyRecord> keys;

protected:
    // Returning false passes the event on to the target, so the device reacts to a recorded key
    // just as it would without the recorder.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            keys.append({key->type(), key->key(), key->modifiers(), key->text(),
                         key->isAutoRepeat(), key->count()});
        }
        return false;
    }
};

// Delivers the event synchronously: the skin has handled it when this returns. As in Qt's own
// events, button is the one that changed and buttons is the state after the change, so a move
// carries NoButton together with the buttons held. QPoint(-1, -1) stands for "derive the global
// position from where the skin is now"; a drag test passes its own global position instead,
// because the window moves underneath the pointer.
void sendMouse(Skin &skin, QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons buttons, QPoint global = QPoint(-1, -1))
{
    if (global == QPoint(-1, -1))
        global = skin.pos() + position;
    QMouseEvent event(type, QPointF(position), QPointF(position), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&skin, &event);
}

void press(Skin &skin, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(skin, QEvent::MouseButtonPress, position, button, button);
}

// The released button no longer counts as held, so the button state is empty here, whereas press()
// lists the button in both places.
void release(Skin &skin, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(skin, QEvent::MouseButtonRelease, position, button, Qt::NoButton);
}

// Returns the first area of that name, or nullptr. The skin keeps ownership, so the pointer is
// good only as long as the skin lives.
const SkinArea *findArea(const Skin &skin, const QString &name)
{
    for (const auto &area : skin.skinAreas()) {
        if (area->name == name)
            return area.get();
    }
    return nullptr;
}

// True only when all four are gone, which is the state expected after switching off. The ioManager
// is not part of it; platformLivesWithTheSkin checks that one after the skin's destruction.
bool allGlobalDeviceObjectsNull()
{
    return !global::repository && !global::fonts && !global::simulation && !global::datenpool;
}

// The data pool joins the check once DatenPool exists.
bool globalDeviceObjectsBuilt()
{
    return global::repository && global::fonts && global::simulation;
}

// Counts the normal device screens directly below the skin. A widget that only waits for
// deleteLater() would still be a child and be counted, so 0 means really destroyed, and 1 after a
// switch-on means that no second screen was built beside the first.
int deviceScreens(const Skin &skin)
{
    return skin.findChildren<CorvanaTransportSteuernView *>(QString(), Qt::FindDirectChildrenOnly)
        .size();
}

// The same count for the service mode, so that a switch between the two can be checked for
// leftovers on either side.
int serviceModes(const Skin &skin)
{
    return skin.findChildren<CServiceMode *>(QString(), Qt::FindDirectChildrenOnly).size();
}

// Writes the XML to skin.xml in the directory and returns its path, or an empty string if the file
// can't be opened. The name is fixed, so a second call with the same directory replaces the
// earlier fixture. The QFile's destructor closes and flushes the file before a caller can hand the
// path to a Skin.
QString writeFixture(const QTemporaryDir &dir, const QByteArray &xml)
{
    const QString name = dir.filePath(QStringLiteral("skin.xml"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(xml);
    return name;
}

} // namespace

// Qt Test runs the private slots in the order declared here, all in one process. addsTheDeviceFont
// therefore has to stay first, since any skin built earlier would already have added the font. A
// slot ending in _data fills the table for the test of the same name, which then runs once per row
// and reads its values with QFETCH.
class TestSkin : public QObject
{
    Q_OBJECT

private slots:
    void addsTheDeviceFont();
    void areasOfTheCompiledInSkin_data();
    void areasOfTheCompiledInSkin();
    void windowAndPictures();
    void deviceWidgetSitsInTheScreenRectangle();
    void platformLivesWithTheSkin();
    void clickPostsPressAndRelease_data();
    void clickPostsPressAndRelease();
    void shortPowerPressKeepsTheDeviceOn();
    void holdingPowerSwitchesOffAndAPressSwitchesOn();
    void closeAreaReleaseEndsTheProgramWithZero();
    void terminationSignalEndsTheProgramWithZero_data();
    void terminationSignalEndsTheProgramWithZero();
    void terminationSignalDuringSwitchOnEndsAtOnce();
    void powerClickDuringSwitchOnIsQueued();
    void switchOffDuringSwitchOnRunsAfterIt();
    void closeDuringSwitchOnWaitsForIt();
    void rightClickPostsNoKey();
    void rightClickOpensTheDeveloperMenu();
    void developerMenuFollowsTheDeviceWidget();
    void dragOutsideTheAreasMovesTheWindow();
    void pressOnAnAreaNeverDrags();
    void hoverCursor_data();
    void hoverCursor();
    void pressedAreaDrawnFromTheDownPicture();
    void ledFollowsTheMuteLed();
    void ledDarkWhileOffAndAtTheNextStart();
    void modifierKeysAreNoDeviceKeys();
    void shiftedEmergencyKeyTwiceStartsAnAdult();
    void ledRectangleComesFromTheSkinFile();
    void operatorMenuBox();
    void operatorMenuSwitchesTheRunningDevice();
    void operatorMenuWithDeviceOffOnlySetsTheFlag();
    void startOptionsReachTheDeviceAndTheDeveloperMenu_data();
    void startOptionsReachTheDeviceAndTheDeveloperMenu();
    void skinFileParsing();
    void invalidKeys_data();
    void invalidKeys();
    void unreadableSkinFileStillStartsTheDevice_data();
    void unreadableSkinFileStillStartsTheDevice();
    void missingSkinFileExitsWithStatus1();
    void languageCodeOfLocale_data();
    void languageCodeOfLocale();
    void languageWithSamePrefix_data();
    void languageWithSamePrefix();
    void switchOnSetsTheDataPoolFlags();
    void systemLanguage_data();
    void systemLanguage();
};

// The rows stand in the order of the skin's area list. En4Press has to come before the two encoder
// halves it overlaps: it spans x 787 to 808, while En4- ends at 797 and En4+ begins at 798.
// clickPostsPressAndRelease expects Key_N in that overlap, not Up or Down.
void TestSkin::areasOfTheCompiledInSkin_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QRect>("rect");

    const int hand = Qt::PointingHandCursor;
    const int ver = Qt::SizeVerCursor;
    const struct
    {
        const char *name;
        int key;
        int cursor;
        QRect rect;
    } rows[] = {
        {"SK0", Qt::Key_M, hand, QRect(882, 167, 56, 44)},
        {"SK1", Qt::Key_Tab, hand, QRect(882, 288, 56, 44)},
        {"SK2", Qt::Key_Return, hand, QRect(882, 408, 56, 44)},
        {"SK3", Qt::Key_F11, hand, QRect(10, 158, 56, 61)},
        {"SK4", Qt::Key_F10, hand, QRect(10, 278, 56, 61)},
        {"SK5", Qt::Key_E, hand, QRect(10, 398, 56, 61)},
        {"En0-", Qt::Key_1, ver, QRect(113, 619, 36, 82)},
        {"En0+", Qt::Key_2, ver, QRect(150, 619, 36, 82)},
        {"En1-", Qt::Key_3, ver, QRect(275, 619, 36, 82)},
        {"En1+", Qt::Key_4, ver, QRect(312, 619, 36, 82)},
        {"En2-", Qt::Key_5, ver, QRect(435, 619, 36, 82)},
        {"En2+", Qt::Key_6, ver, QRect(475, 619, 36, 82)},
        {"En3-", Qt::Key_7, ver, QRect(598, 619, 36, 82)},
        {"En3+", Qt::Key_8, ver, QRect(636, 619, 36, 82)},
        {"En4Press", Qt::Key_N, hand, QRect(787, 646, 22, 22)},
        {"En4-", Qt::Key_Up, ver, QRect(758, 619, 40, 82)},
        {"En4+", Qt::Key_Down, ver, QRect(798, 619, 40, 82)},
        {"HK0", Qt::Key_F4, hand, QRect(950, 160, 72, 60)},
        {"HK1", Qt::Key_F2, hand, QRect(950, 280, 72, 60)},
        {"HK2", Qt::Key_F5, hand, QRect(950, 400, 72, 60)},
        {"HK4", Qt::Key_F3, hand, QRect(936, 507, 72, 60)},
        {"PWR", Qt::Key_P, hand, QRect(860, 616, 103, 85)},
        {"SM", Qt::Key_S, hand, QRect(465, 710, 23, 22)},
        {"CLOSE", Qt::Key_X, hand, QRect(20, 20, 30, 30)},
    };
    // The running index ties a row to its position in skinAreas(), so a reordered area fails even
    // if its name and values are right.
    int index = 0;
    for (const auto &row : rows) {
        QTest::newRow(row.name) << index++ << QString::fromLatin1(row.name) << row.key << row.cursor
                                << row.rect;
    }
}

void TestSkin::areasOfTheCompiledInSkin()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, cursor);
    QFETCH(QRect, rect);

    Skin skin(SKIN_FILE, StartOptions());
    // Without the count an additional area at the end of the list would go unnoticed, because the
    // rows only look at indexes 0 to 23. It also keeps the at(index) below within range.
    QCOMPARE(int(skin.skinAreas().size()), 24);
    const SkinArea &area = *skin.skinAreas().at(index);
    QCOMPARE(area.name, name);
    QCOMPARE(area.keyCode, key);
    QCOMPARE(area.cursorShape, cursor);
    QCOMPARE(area.rect, rect);
    // Compares in both directions: the PWR row must be the power button, and the other 23 rows
    // must not be.
    QCOMPARE(skin.powerButtonArea() == &area, name == QLatin1String("PWR"));
}

void TestSkin::windowAndPictures()
{
    Skin skin(SKIN_FILE, StartOptions());
    QVERIFY(skin.isWindow());
    QCOMPARE(skin.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    QCOMPARE(skin.windowTitle(), QStringLiteral("Corvana Transport"));
    QCOMPARE(skin.size(), QSize(1025, 768));
    // Equal minimum and maximum sizes mean the window can't be resized, which the fixed
    // coordinates of the areas depend on.
    QCOMPARE(skin.minimumSize(), skin.maximumSize());
    // Without mouse tracking Qt delivers move events only while a button is held, and the hover
    // cursor could not change.
    QVERIFY(skin.hasMouseTracking());
    // QRect built from two points includes both corners, so this is 872 - 73 + 1 = 800 wide and
    // 546 - 68 + 1 = 479 high.
    QCOMPARE(skin.screenRect(), QRect(QPoint(73, 68), QPoint(872, 546)));

    const QImage up(QStringLiteral(":/Resources/corvana_up.png"));
    const QImage down(QStringLiteral(":/Resources/corvana_down.png"));
    QCOMPARE(up.size(), QSize(1025, 768));
    QCOMPARE(down.size(), QSize(1025, 768));
    // The down picture differs from the up picture inside every key, and only there: a
    // pressed key is drawn within its area (the gap between an encoder's halves aside).
    for (const auto &area : skin.skinAreas()) {
        bool differs = false;
        // right() and bottom() are the last pixels inside the rectangle, hence <=. Both loops stop
        // at the first differing pixel, since one is enough.
        for (int y = area->rect.top(); y <= area->rect.bottom() && !differs; ++y) {
            for (int x = area->rect.left(); x <= area->rect.right() && !differs; ++x)
                differs = up.pixel(x, y) != down.pixel(x, y);
        }
        QVERIFY2(differs, qPrintable(area->name));
    }
    for (int y = 0; y < up.height(); ++y) {
        for (int x = 0; x < up.width(); ++x) {
            bool inArea = false;
            // Three pixels of tolerance on the left and right close the gap between an encoder's
            // halves. En2- ends at x 470 and En2+ begins at 475; widened, they reach 473 and start
            // at 472, so 471 to 474 are covered. Nothing is added vertically.
            for (const auto &area : skin.skinAreas())
                inArea = inArea || area->rect.adjusted(-3, 0, 3, 0).contains(x, y);
            if (!inArea && up.pixel(x, y) != down.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pictures differ at %1,%2").arg(x).arg(y)));
        }
    }
}

void TestSkin::deviceWidgetSitsInTheScreenRectangle()
{
    Skin skin(SKIN_FILE, StartOptions());
    skin.show();
    QWidget *device = skin.deviceWidget();
    QVERIFY(device);
    QCOMPARE(device->parentWidget(), &skin);
    QCOMPARE(device->pos(), QPoint(73, 68));
    // One pixel higher than the screen rectangle, which is 479 high: the device widget has its own
    // fixed size and takes only its position from the skin file.
    QCOMPARE(device->size(), QSize(800, 480));
    QCOMPARE(device->focusPolicy(), Qt::StrongFocus);
    QVERIFY(device->isVisible());
    // The switch-on has run to its end inside the constructor; no event loop is needed to finish
    // it.
    QVERIFY(!skin.isSwitching());
}

// Runs first: no skin has been built in this process yet.
void TestSkin::addsTheDeviceFont()
{
    // Application fonts belong to the process, not to a skin, so this holds only until the first
    // skin is built. It also fails on a machine where the family is installed system-wide.
    QVERIFY(!QFontDatabase::families().contains(QStringLiteral("Kavix Sans")));
    Skin skin(SKIN_FILE, StartOptions());
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Kavix Sans")));
}

// The inner block destroys the skin while the device is still switched on. The destructor alone
// has to clear the ioManager and the device objects, or the next test would start with stale
// global pointers.
void TestSkin::platformLivesWithTheSkin()
{
    {
        Skin skin(SKIN_FILE, StartOptions());
        QVERIFY(qobject_cast<SimIoManager *>(global::ioManager));
    }
    QVERIFY(!global::ioManager);
    QVERIFY(allGlobalDeviceObjectsNull());
}

// Some points sit close to a border to catch off-by-one errors. En3+ covers x 636 to 671 and y 619
// to 700, so (671, 700) is its very last pixel. The En4 rows lie once outside and once inside the
// press area that overlaps both halves.
void TestSkin::clickPostsPressAndRelease_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("key");

    QTest::newRow("En0- left half") << QPoint(120, 660) << int(Qt::Key_1);
    QTest::newRow("En0+ right half") << QPoint(180, 630) << int(Qt::Key_2);
    QTest::newRow("En1-") << QPoint(290, 690) << int(Qt::Key_3);
    QTest::newRow("En1+") << QPoint(330, 660) << int(Qt::Key_4);
    QTest::newRow("En2-") << QPoint(450, 660) << int(Qt::Key_5);
    QTest::newRow("En2+") << QPoint(490, 660) << int(Qt::Key_6);
    QTest::newRow("En3-") << QPoint(600, 620) << int(Qt::Key_7);
    QTest::newRow("En3+") << QPoint(671, 700) << int(Qt::Key_8);
    QTest::newRow("En4- outside the press") << QPoint(765, 660) << int(Qt::Key_Up);
    QTest::newRow("En4+ outside the press") << QPoint(830, 660) << int(Qt::Key_Down);
    QTest::newRow("En4Press over En4-") << QPoint(790, 650) << int(Qt::Key_N);
    QTest::newRow("En4Press over En4+") << QPoint(805, 665) << int(Qt::Key_N);
    QTest::newRow("SK2") << QPoint(900, 430) << int(Qt::Key_Return);
    QTest::newRow("SK3") << QPoint(30, 190) << int(Qt::Key_F11);
    QTest::newRow("HK0") << QPoint(980, 190) << int(Qt::Key_F4);
    QTest::newRow("HK4") << QPoint(1000, 560) << int(Qt::Key_F3);
    QTest::newRow("SM") << QPoint(470, 720) << int(Qt::Key_S);
}

void TestSkin::clickPostsPressAndRelease()
{
    QFETCH(QPoint, position);
    QFETCH(int, key);

    Skin skin(SKIN_FILE, StartOptions());
    KeyRecorder recorder(skin.deviceWidget());

    press(skin, position);
    QVERIFY(recorder.keys.isEmpty()); // posted, not sent
    // Draining the queue after the press and again after the release delivers the two events
    // separately, each while the mouse button is in the matching state.
    QCoreApplication::sendPostedEvents();
    release(skin, position);
    QCoreApplication::sendPostedEvents();

    QCOMPARE(recorder.keys.size(), 2);
    QCOMPARE(recorder.keys.at(0).type, QEvent::KeyPress);
    QCOMPARE(recorder.keys.at(1).type, QEvent::KeyRelease);
    for (const KeyRecord &record : recorder.keys) {
        QCOMPARE(record.key, key);
        QCOMPARE(record.modifiers, Qt::NoModifier);
        // A key from the skin carries no text, only its code, so a device that went by the text
        // would miss it.
        QCOMPARE(record.text, QString());
        QCOMPARE(record.autoRepeat, false);
        QCOMPARE(record.count, 1);
    }
    // None of the clicked areas, SM included, takes the device widget away.
    QVERIFY(skin.deviceWidget());
}

void TestSkin::shortPowerPressKeepsTheDeviceOn()
{
    Skin skin(SKIN_FILE, StartOptions());
    QWidget *device = skin.deviceWidget();
    KeyRecorder recorder(device);
    // The timer is looked up by its object name, so renaming it in the skin breaks this test and
    // the next one.
    auto *timer = skin.findChild<QTimer *>(QStringLiteral("shutdownTimer"));
    QVERIFY(timer);

    const QPoint power(900, 650);
    press(skin, power);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    // The release comes long before the 2000 ms are over and has to stop the timer; left running,
    // it would switch the device off after a mere click.
    release(skin, power);
    QVERIFY(!timer->isActive());
    QCoreApplication::sendPostedEvents();

    // The same pointer as before, so the device was not switched off and rebuilt in between.
    QCOMPARE(skin.deviceWidget(), device);
    QCOMPARE(recorder.keys.size(), 2);
    QCOMPARE(recorder.keys.at(0).type, QEvent::KeyPress);
    QCOMPARE(recorder.keys.at(0).key, int(Qt::Key_P));
    QCOMPARE(recorder.keys.at(1).type, QEvent::KeyRelease);
    QCOMPARE(recorder.keys.at(1).key, int(Qt::Key_P));
}

void TestSkin::holdingPowerSwitchesOffAndAPressSwitchesOn()
{
    Skin skin(SKIN_FILE, StartOptions());
    // A QPointer turns null when its widget is destroyed. A plain pointer could not tell deletion
    // from hiding.
    QPointer<QWidget> first = skin.deviceWidget();
    QVERIFY(first);
    auto *timer = skin.findChild<QTimer *>(QStringLiteral("shutdownTimer"));
    QVERIFY(timer);

    QVERIFY(globalDeviceObjectsBuilt());
    const QPoint power(870, 620);
    press(skin, power);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    // The hold reaches 2000 ms: the timer fires.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    // Emitting the timer's signal by hand saves the two seconds and runs the switch-off before
    // invokeMethod returns. Everything must therefore be gone at this point, with no further event
    // processing.
    QVERIFY(first.isNull());
    QVERIFY(!skin.deviceWidget());
    QVERIFY(!skin.isSwitching());
    QVERIFY(allGlobalDeviceObjectsNull());
    QCOMPARE(deviceScreens(skin), 0);
    // The button is still down from the hold that switched the device off. Letting it go must not
    // switch the device on again.
    release(skin, power);
    QVERIFY(!skin.deviceWidget());

    // A press while off switches on at once; its key press goes nowhere, the release
    // reaches the new device widget.
    press(skin, power);
    QWidget *second = skin.deviceWidget();
    QVERIFY(second);
    QVERIFY(globalDeviceObjectsBuilt());
    QVERIFY(!skin.isSwitching());
    // The press that switches on must not start the hold timer as well, or keeping the button down
    // would switch the new device off two seconds later.
    QVERIFY(!timer->isActive());
    QCOMPARE(deviceScreens(skin), 1);
    KeyRecorder recorder(second);
    // The recorder was installed after the press, but a posted event would still be in the queue
    // and arrive now. Nothing arriving shows that no key press was posted to the new widget.
    QCoreApplication::sendPostedEvents();
    QVERIFY(recorder.keys.isEmpty());
    release(skin, power);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(recorder.keys.size(), 1);
    QCOMPARE(recorder.keys.at(0).type, QEvent::KeyRelease);
    QCOMPARE(recorder.keys.at(0).key, int(Qt::Key_P));
}

void TestSkin::closeAreaReleaseEndsTheProgramWithZero()
{
    // With the default setting Qt itself would quit once the only window closes, and the result 0
    // could not be credited to the close area. The setting is process-wide, so it is restored at
    // the end.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Skin skin(SKIN_FILE, StartOptions());
    skin.show();
    QVERIFY(skin.deviceWidget());

    QEventLoop loop;
    // Runs once the loop below is spinning, so that there is a loop for the skin to end. The point
    // (35, 35) is in the middle of the CLOSE area.
    QTimer::singleShot(0, &skin, [&skin] {
        press(skin, QPoint(35, 35));
        release(skin, QPoint(35, 35));
    });
    // Ends the loop with a distinct code if the close area does nothing, so the test fails instead
    // of hanging.
    QTimer::singleShot(900, &loop, [&loop] { loop.exit(42); });
    QCOMPARE(loop.exec(), 0);
    QVERIFY(!skin.deviceWidget());
    QVERIFY(allGlobalDeviceObjectsNull());
    QVERIFY(!skin.isVisible());
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestSkin::terminationSignalEndsTheProgramWithZero_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("logging out") << int(SIGTERM);
    QTest::newRow("terminal closed") << int(SIGHUP);
}

void TestSkin::terminationSignalEndsTheProgramWithZero()
{
    QFETCH(int, signalNumber);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Skin skin(SKIN_FILE, StartOptions());
    skin.show();
    QVERIFY(skin.deviceWidget());
    // The path is read now because the ioManager that supplies it belongs to the skin. Removing an
    // older file makes its later existence proof that this switch-off saved the settings.
    const QString stored = global::ioManager->getDataPath() + QStringLiteral("/Datenpool.dat");
    QFile::remove(stored);

    // The application's own loop, as the program runs it: its result is the exit code.
    QTimer guard;
    guard.setSingleShot(true);
    // 42 can't be mistaken for the expected 0, so a signal that has no effect shows up as a wrong
    // exit code after 900 ms.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    guard.start(900);
    // The signal is raised from inside the running loop. std::raise() returns only after the
    // handler has run, and the skin then ends the loop.
    QTimer::singleShot(0, &skin, [signalNumber] { std::raise(signalNumber); });
    QCOMPARE(QCoreApplication::exec(), 0);
    guard.stop();
    QVERIFY(!skin.deviceWidget());
    QVERIFY(allGlobalDeviceObjectsNull());
    QVERIFY(!skin.isVisible());
    // Switching off saved the settings.
    QVERIFY(QFile::exists(stored));
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestSkin::terminationSignalDuringSwitchOnEndsAtOnce()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Taken from DataDirectory, because no skin and hence no ioManager exists yet.
    const QString stored = DataDirectory::dataPath() + QStringLiteral("/Datenpool.dat");
    QFile::remove(stored);
    // Raised in global_alloc's first event pass, taken in one of the next.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // The constructor processes events while it switches on, so the timer above fires in here. By
    // the time the constructor returns, the switch-off and the closing have happened as well.
    Skin skin(SKIN_FILE, StartOptions());

    // Switched on, off again and closed before any event loop ran: the program ends without
    // one, since a loop started now would wait for nothing.
    QVERIFY(skin.hasEnded());
    QVERIFY(!skin.deviceWidget());
    QVERIFY(!skin.isSwitching());
    QVERIFY(allGlobalDeviceObjectsNull());
    QVERIFY(QFile::exists(stored));
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestSkin::powerClickDuringSwitchOnIsQueued()
{
    Skin skin(SKIN_FILE, StartOptions());
    // Start from a device that is off, so that the test controls the switch-on which the click
    // falls into.
    skin.powerOn(false);
    QVERIFY(!skin.deviceWidget());

    // The click waits in the event queue and arrives during global_alloc's event passes,
    // while the first switch-on is in progress.
    const QPoint power(900, 650);
    // Posting hands the event over to Qt, which deletes it after delivery; it therefore has to be
    // on the heap, unlike the event in sendMouse().
    QCoreApplication::postEvent(&skin,
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(power),
                                                QPointF(power), QPointF(skin.pos() + power),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    bool seenWhileSwitching = false;
    // Proves that events really were processed during the switch-on. Otherwise the test would pass
    // without ever exercising the case it is about.
    QTimer::singleShot(0, &skin, [&] { seenWhileSwitching = skin.isSwitching(); });
    skin.powerOn(true);

    QVERIFY(seenWhileSwitching);
    QVERIFY(skin.deviceWidget());
    QVERIFY(!skin.isSwitching());
    // A click that started a second switch-on inside the first would have left two screens.
    QCOMPARE(deviceScreens(skin), 1);
}

void TestSkin::switchOffDuringSwitchOnRunsAfterIt()
{
    Skin skin(SKIN_FILE, StartOptions());
    skin.powerOn(false);

    // A dummy value that is only compared and must not be dereferenced. Starting from it, nullptr
    // afterwards shows that the lambda ran; starting from nullptr would prove nothing.
    QWidget *seenDevice = reinterpret_cast<QWidget *>(1);
    QTimer::singleShot(0, &skin, [&] {
        // While the switch-on is in progress the request is only remembered. It is carried out
        // before powerOn(true) returns, which is why the checks below find the device off again.
        skin.shutdown();
        // Nothing half built is touched: the device widget does not exist yet.
        seenDevice = skin.deviceWidget();
    });
    skin.powerOn(true);

    QCOMPARE(seenDevice, nullptr);
    QVERIFY(!skin.deviceWidget());
    QVERIFY(!skin.isSwitching());
    QCOMPARE(deviceScreens(skin), 0);
    QVERIFY(allGlobalDeviceObjectsNull());
}

void TestSkin::closeDuringSwitchOnWaitsForIt()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Skin skin(SKIN_FILE, StartOptions());
    skin.show();
    skin.powerOn(false);

    // Starts as true so that the test also fails if the lambda never runs.
    bool closedAtOnce = true;
    QTimer::singleShot(0, &skin, [&] {
        // The window has to stay visible until the switch-on is complete, and it is closed by the
        // time powerOn(true) returns.
        skin.close();
        closedAtOnce = !skin.isVisible();
    });
    skin.powerOn(true);

    QVERIFY(!closedAtOnce);
    QVERIFY(!skin.isVisible());
    // Closing the window this way leaves the device switched on, unlike a click on the CLOSE area.
    QVERIFY(skin.deviceWidget());
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestSkin::rightClickPostsNoKey()
{
    Skin skin(SKIN_FILE, StartOptions());
    KeyRecorder recorder(skin.deviceWidget());
    // The point lies inside SK0, which would post Key_M for the left button.
    press(skin, QPoint(900, 190), Qt::RightButton);
    release(skin, QPoint(900, 190), Qt::RightButton);
    QCoreApplication::sendPostedEvents();
    QVERIFY(recorder.keys.isEmpty());
    QVERIFY(skin.deviceWidget());
}

void TestSkin::rightClickOpensTheDeveloperMenu()
{
    Skin skin(SKIN_FILE, StartOptions());
    QMenu *menu = skin.developerMenu().getMenu();
    QVERIFY(!menu->isVisible());
    press(skin, QPoint(500, 300), Qt::RightButton);
    // The press has already returned with the menu open, so the menu is shown without blocking in
    // an event loop of its own.
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->parentWidget(), &skin);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("save screenshot"));
    menu->hide();
}

void TestSkin::developerMenuFollowsTheDeviceWidget()
{
    Skin skin(SKIN_FILE, StartOptions());
    PopupMenu &popup = skin.developerMenu();
    // The menu must be given the new widget whenever the device is switched, or it would keep a
    // pointer to a destroyed one. With the device off the skin itself takes that place.
    QCOMPARE(popup.getView(), skin.deviceWidget());
    QVERIFY(qobject_cast<CorvanaTransportSteuernView *>(popup.getView()));
    popup.updateEntries();
    // The second entry is usable only with the normal device screen. updateEntries() has to run
    // before each look at it, since it is what brings the enabled state up to date.
    QVERIFY(popup.getMenu()->actions().at(1)->isEnabled());

    skin.findChild<QCheckBox *>()->setChecked(true);
    QVERIFY(qobject_cast<CServiceMode *>(popup.getView()));
    popup.updateEntries();
    QVERIFY(!popup.getMenu()->actions().at(1)->isEnabled());

    skin.powerOn(false);
    QCOMPARE(popup.getView(), &skin);
    popup.updateEntries();
    QVERIFY(!popup.getMenu()->actions().at(1)->isEnabled());
}

void TestSkin::dragOutsideTheAreasMovesTheWindow()
{
    Skin skin(SKIN_FILE, StartOptions());
    skin.move(100, 50);
    skin.show();
    // The window system may carry out the move later, so the position is polled before the drag is
    // computed from it.
    QTRY_COMPARE(skin.pos(), QPoint(100, 50));

    const QPoint start(500, 30); // the brand lettering, outside every area
    // Fixed before the window moves. The pointer travels by (40, 25), so the window has to go from
    // (100, 50) to (140, 75).
    const QPoint global = skin.pos() + start;
    press(skin, start);
    sendMouse(skin, QEvent::MouseMove, start + QPoint(40, 25), Qt::NoButton, Qt::LeftButton,
              global + QPoint(40, 25));
    QTRY_COMPARE(skin.pos(), QPoint(140, 75));
    release(skin, start + QPoint(40, 25));
}

void TestSkin::pressOnAnAreaNeverDrags()
{
    Skin skin(SKIN_FILE, StartOptions());
    skin.move(100, 50);
    skin.show();
    QTRY_COMPARE(skin.pos(), QPoint(100, 50));

    const QPoint start(900, 190); // SK0
    press(skin, start);
    sendMouse(skin, QEvent::MouseMove, start + QPoint(40, 25), Qt::NoButton, Qt::LeftButton,
              skin.pos() + start + QPoint(40, 25));
    // Gives an unwanted move the chance to take effect; comparing straight away could pass too
    // early.
    QCoreApplication::processEvents();
    QCOMPARE(skin.pos(), QPoint(100, 50));
    release(skin, start);
}

// A path is a series of pointer positions, and the cursor is the one expected after the last. In
// the third row the pointer goes from (770, 660) to (797, 656), which is still within En4- but now
// also within En4Press, so the hand has to replace the vertical arrows.
void TestSkin::hoverCursor_data()
{
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<int>("cursor");

    QTest::newRow("soft key") << QList<QPoint> {QPoint(900, 190)} << int(Qt::PointingHandCursor);
    QTest::newRow("encoder") << QList<QPoint> {QPoint(120, 660)} << int(Qt::SizeVerCursor);
    QTest::newRow("encoder press inside the encoder")
        << QList<QPoint> {QPoint(770, 660), QPoint(797, 656)} << int(Qt::PointingHandCursor);
    QTest::newRow("leaving an area")
        << QList<QPoint> {QPoint(120, 660), QPoint(500, 30)} << int(Qt::ArrowCursor);
}

void TestSkin::hoverCursor()
{
    QFETCH(QList<QPoint>, path);
    QFETCH(int, cursor);

    Skin skin(SKIN_FILE, StartOptions());
    for (const QPoint &point : path)
        sendMouse(skin, QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    QCOMPARE(int(skin.cursor().shape()), cursor);
}

void TestSkin::pressedAreaDrawnFromTheDownPicture()
{
    Skin skin(SKIN_FILE, StartOptions());
    // QImage compares unequal when the formats differ, so the resource pictures and the grabbed
    // window are all converted to the same one.
    const QImage up = QImage(QStringLiteral(":/Resources/corvana_up.png"))
                          .convertToFormat(QImage::Format_RGB32);
    const QImage down = QImage(QStringLiteral(":/Resources/corvana_down.png"))
                            .convertToFormat(QImage::Format_RGB32);
    const SkinArea *hk1 = findArea(skin, QStringLiteral("HK1"));
    QVERIFY(hk1);

    press(skin, hk1->rect.center());
    const QImage pressed = skin.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(pressed.copy(hk1->rect), down.copy(hk1->rect));
    // HK1 covers y 280 to 339 and HK2 begins at 400. Moved down by 60, the rectangle takes in
    // exactly the rows 340 to 399 between them, which the pressed key must not change.
    const QRect beside = hk1->rect.translated(0, 60); // between HK1 and HK2
    QCOMPARE(pressed.copy(beside), up.copy(beside));

    release(skin, hk1->rect.center());
    const QImage released = skin.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(released.copy(hk1->rect), up.copy(hk1->rect));
}

void TestSkin::ledFollowsTheMuteLed()
{
    Skin skin(SKIN_FILE, StartOptions());
    QVERIFY(global::ioManager);
    // grab() paints the window into a pixmap right away, so the LED's state is visible without
    // showing the window or waiting for a repaint.
    QImage image = skin.grab().toImage();
    QCOMPARE(QColor(image.pixel(1012, 220)), QColor(Qt::white));
    // The ellipse's outline is the default black pen.
    QCOMPARE(QColor(image.pixel(1005, 220)), QColor(Qt::black));

    global::ioManager->setMuteLed(true);
    image = skin.grab().toImage();
    QCOMPARE(QColor(image.pixel(1012, 220)), QColor(Qt::yellow));
    // A second point away from the centre shows that the whole ellipse is filled.
    QCOMPARE(QColor(image.pixel(1017, 224)), QColor(Qt::yellow));

    global::ioManager->setMuteLed(false);
    image = skin.grab().toImage();
    QCOMPARE(QColor(image.pixel(1012, 220)), QColor(Qt::white));
}

void TestSkin::ledDarkWhileOffAndAtTheNextStart()
{
    Skin skin(SKIN_FILE, StartOptions());
    auto *box = skin.findChild<QCheckBox *>();
    QVERIFY(box);
    // Grabs anew on each call, so the colour is that of the moment. The point is the middle of the
    // LED, which spans x 1005 to 1019 and y 213 to 227.
    const auto ledColour = [&skin] { return QColor(skin.grab().toImage().pixel(1012, 220)); };
    // An audio pause lights the LED; switching off puts it out.
    global::ioManager->setMuteLed(true);
    QCOMPARE(ledColour(), QColor(Qt::yellow));
    skin.powerOn(false);
    QCOMPARE(ledColour(), QColor(Qt::white));

    // The next start menu has no audio pause, and neither has the service mode.
    skin.powerOn(true);
    QCOMPARE(global::datenpool->getEPByID(EinstellParameterSet::ALARM_MUTE)->value(), 0);
    QCOMPARE(ledColour(), QColor(Qt::white));
    // Lit again, so that the change to the service mode has something to put out.
    global::ioManager->setMuteLed(true);
    box->setChecked(true);
    QVERIFY(qobject_cast<CServiceMode *>(skin.deviceWidget()));
    QCOMPARE(ledColour(), QColor(Qt::white));
}

void TestSkin::modifierKeysAreNoDeviceKeys()
{
    Skin skin(SKIN_FILE, StartOptions());
    QWidget *device = skin.deviceWidget();
    KeyRecorder recorder(device);
    for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr,
                             Qt::Key_Meta, Qt::Key_Super_L, Qt::Key_CapsLock}) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, modifier, Qt::NoModifier);
            // Sent straight to the device widget, yet the recorder must see nothing. The modifier
            // keys therefore have to be dropped before the widget's own event filters run, not
            // just ignored by the widget.
            QCoreApplication::sendEvent(device, &event);
        }
    }
    QVERIFY(recorder.keys.isEmpty());

    // A letter typed with Shift is the same key as without.
    QTest::keyClick(device, Qt::Key_E, Qt::ShiftModifier);
    QTest::keyClick(device, Qt::Key_E);
    // QTest::keyClick() with ShiftModifier also sends a press and a release of Shift itself. Those
    // two are dropped, which leaves press and release of E from each of the two clicks.
    QCOMPARE(recorder.keys.size(), 4);
    for (const KeyRecord &record : recorder.keys)
        QCOMPARE(record.key, int(Qt::Key_E));
    QCOMPARE(recorder.keys.at(0).type, QEvent::KeyPress);
    QCOMPARE(recorder.keys.at(1).type, QEvent::KeyRelease);

    // Keys meant for the window itself are left alone.
    KeyRecorder window(&skin);
    QTest::keyClick(&skin, Qt::Key_Shift);
    // Shift sent to the skin itself comes through, so the filtering is limited to the device's
    // side.
    QCOMPARE(window.keys.size(), 2);
}

void TestSkin::shiftedEmergencyKeyTwiceStartsAnAdult()
{
    Skin skin(SKIN_FILE, StartOptions());
    auto *view = qobject_cast<CorvanaTransportSteuernView *>(skin.deviceWidget());
    QVERIFY(view);
    CorvanaTransportSteuernProcess *controller = view->getController();
    // The keys work once the key lock is over and the simulated board's data arrived.
    QTRY_VERIFY_WITH_TIMEOUT(controller->getKeyLockCountDown().expired()
                                 && global::datenpool->getDatenReduzieren()->isDataReceived(),
                             2000);
    // Leaving the start menu below only means something if the device is still on its first page
    // here.
    QCOMPARE(controller->getStartMenuState(),
             CorvanaTransportSteuernProcess::StartMenuState::PatientPage);

    // The first press only starts the ticker. The second, made while the ticker runs, leaves the
    // start menu and sets the patient to Erw. Shift is held both times to show that it doesn't
    // alter the key.
    QTest::keyClick(view, Qt::Key_E, Qt::ShiftModifier);
    QVERIFY(
        controller->getTicker(CorvanaTransportSteuernProcess::NOTFALLTASTEN_TICKER)->isActive());
    QTest::keyClick(view, Qt::Key_E, Qt::ShiftModifier);
    QVERIFY(!controller->isStartMenuShown());
    QCOMPARE(global::datenpool->getEPByID(EinstellParameterSet::PATIENT)->value(),
             int(IntegerEinstellParameter::Erw));
    QVERIFY(!global::ioManager->hasFailure());
}

void TestSkin::ledRectangleComesFromTheSkinFile()
{
    {
        // The block ends this skin before the next one builds its own set of global objects.
        Skin skin(SKIN_FILE, StartOptions());
        QCOMPARE(skin.muteLedRect(), QRectF(1005, 213, 15, 15));
    }

    QTemporaryDir dir;
    // The directory holds nothing but skin.xml, so the bare picture names are not looked up beside
    // the skin file; the last part of the test compares with the compiled-in picture.
    QString file = writeFixture(dir, R"(<?xml version="1.0"?>
<skin>
  <images up="corvana_up.png" down="corvana_down.png" viewX="73" viewY="68" viewW="800" viewH="479"/>
  <led x="1" y="2" w="3" h="4"/>
  <led x="900" y="100" w="20" h="10"/>
</skin>
)");
    QVERIFY(!file.isEmpty());
    {
        // The last one wins, and the LED is drawn there.
        Skin skin(file, StartOptions());
        QCOMPARE(skin.muteLedRect(), QRectF(900, 100, 20, 10));
        global::ioManager->setMuteLed(true);
        const QImage image = skin.grab().toImage();
        QCOMPARE(QColor(image.pixel(910, 105)), QColor(Qt::yellow));
        // Nothing yellow may remain where the compiled-in skin has its LED.
        QVERIFY(QColor(image.pixel(1012, 220)) != QColor(Qt::yellow));
    }

    // A skin file without one has no LED: the picture stays as it is.
    file = writeFixture(dir, R"(<?xml version="1.0"?>
<skin>
  <images up="corvana_up.png" down="corvana_down.png" viewX="73" viewY="68" viewW="800" viewH="479"/>
</skin>
)");
    Skin skin(file, StartOptions());
    QVERIFY(skin.muteLedRect().isEmpty());
    // Lit on purpose: an LED that is off might go unnoticed, while a lit one would be drawn if the
    // skin still had a place for it.
    global::ioManager->setMuteLed(true);
    const QImage image = skin.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage up = QImage(QStringLiteral(":/Resources/corvana_up.png"))
                          .convertToFormat(QImage::Format_RGB32);
    // The square from (1000, 208) to (1024, 232) surrounds the usual LED place with a margin of
    // five pixels, so an outline drawn there would be caught too.
    QCOMPARE(image.copy(1000, 208, 25, 25), up.copy(1000, 208, 25, 25));
}

void TestSkin::operatorMenuBox()
{
    Skin skin(SKIN_FILE, StartOptions());
    auto *box = skin.findChild<QCheckBox *>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Operator-Menu"));
    QCOMPARE(box->pos(), QPoint(140, 718));
    // A box that took the focus on a click would take the keyboard away from the device widget.
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    QCOMPARE(box->font().family(), QStringLiteral("Sans Serif"));
    QCOMPARE(box->font().pointSize(), 16);
    QCOMPARE(box->font().weight(), QFont::Bold);
    // The colour is checked in all three groups, since a palette can hold a different one for an
    // inactive window or a disabled widget.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(box->palette().color(group, QPalette::WindowText), QColor(Qt::white));
    QVERIFY(!box->isChecked());
    QVERIFY(!skin.isServiceMode());
}

void TestSkin::operatorMenuSwitchesTheRunningDevice()
{
    Skin skin(SKIN_FILE, StartOptions());
    auto *box = skin.findChild<QCheckBox *>();
    QVERIFY(box);
    QPointer<QWidget> normal = skin.deviceWidget();

    box->setChecked(true);
    QVERIFY(skin.isServiceMode());
    // The old screen is destroyed within setChecked(), not just hidden, before the service mode
    // takes over its place.
    QVERIFY(normal.isNull());
    QPointer<QWidget> service = skin.deviceWidget();
    QVERIFY(qobject_cast<CServiceMode *>(service));
    QCOMPARE(deviceScreens(skin), 0);
    QCOMPARE(serviceModes(skin), 1);
    QCOMPARE(service->pos(), skin.screenRect().topLeft());
    QCOMPARE(service->focusPolicy(), Qt::StrongFocus);

    box->setChecked(false);
    QVERIFY(!skin.isServiceMode());
    QVERIFY(service.isNull());
    QVERIFY(skin.deviceWidget());
    QCOMPARE(deviceScreens(skin), 1);
    QCOMPARE(serviceModes(skin), 0);
    // The service mode's sensor interface went with it: the controller could start its own
    // (a second one is refused as fatal).
    SensorInterface *sensors = global::ioManager->getSensors();
    QVERIFY(sensors);
    QCOMPARE(sensors->getState(), SensorService::OFF);
    QVERIFY(!global::ioManager->hasFailure());
}

// The options act independently: --sm selects the mode to start in, --finaltest and --update the
// service mode's page, and --debug raises the menu from 2 to 4 entries. The last row has a page
// without --sm: the device starts normally, and the page applies once the service mode is switched
// on.
void TestSkin::startOptionsReachTheDeviceAndTheDeveloperMenu_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("service");
    // The service mode's start page, also when it is switched to later.
    QTest::addColumn<int>("servicePage");
    QTest::addColumn<int>("menuEntries");

    QTest::newRow("none") << QStringList() << false << CServiceMode::PAGE_PASSWORD << 2;
    QTest::newRow("--debug") << QStringList {"--debug"} << false << CServiceMode::PAGE_PASSWORD
                             << 4;
    QTest::newRow("--sm") << QStringList {"--sm"} << true << CServiceMode::PAGE_PASSWORD << 2;
    QTest::newRow("--sm --update")
        << QStringList {"--sm", "--update"} << true << CServiceMode::PAGE_UPDATE << 2;
    QTest::newRow("--sm --finaltest --debug") << QStringList {"--sm", "--finaltest", "--debug"}
                                              << true << CServiceMode::PAGE_FINAL_TEST << 4;
    QTest::newRow("--finaltest, service mode later")
        << QStringList {"--finaltest"} << false << CServiceMode::PAGE_FINAL_TEST << 2;
}

void TestSkin::startOptionsReachTheDeviceAndTheDeveloperMenu()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, service);
    QFETCH(int, servicePage);
    QFETCH(int, menuEntries);

    Skin skin(SKIN_FILE, StartOptions::parse(arguments));
    QCOMPARE(skin.isServiceMode(), service);
    QCOMPARE(skin.developerMenu().getMenu()->actions().size(), menuEntries);
    // Rows that start normally change over by the box, so both routes end in a CServiceMode whose
    // start page can be compared.
    if (!service) {
        QVERIFY(qobject_cast<CorvanaTransportSteuernView *>(skin.deviceWidget()));
        auto *box = skin.findChild<QCheckBox *>();
        QVERIFY(box);
        box->setChecked(true);
    }
    auto *shell = qobject_cast<CServiceMode *>(skin.deviceWidget());
    QVERIFY(shell);
    QCOMPARE(shell->getStartPage(), servicePage);
}

void TestSkin::operatorMenuWithDeviceOffOnlySetsTheFlag()
{
    Skin skin(SKIN_FILE, StartOptions());
    skin.powerOn(false);
    auto *box = skin.findChild<QCheckBox *>();
    QVERIFY(box);
    box->setChecked(true);
    QVERIFY(skin.isServiceMode());
    // With the device off the box must not build a widget; the flag waits for the next switch-on.
    QVERIFY(!skin.deviceWidget());
    skin.powerOn(true);
    QVERIFY(skin.deviceWidget());
}

void TestSkin::skinFileParsing()
{
    QTemporaryDir dir;
    const QString file = writeFixture(dir, R"(<?xml version="1.0"?>
<skin>
  <images up="missing.png" down="missing.png" viewX="1" viewY="2" viewW="3" viewH="4"/>
  <images up="corvana_up.png" down="corvana_down.png" viewX="10" viewY="20" viewW="300"/>
  <comment>ignored</comment>
  <area name="A" key="Tab" cursor="Cross" powerbutton="1">
    <rect x="1" y="2" w="3" h="4"/>
    <rect x="5" y="6" w="7" h="8"/>
    <other x="99"/>
  </area>
  <area name="B" key="F11" cursor="NoSuchCursor" powerbutton="1">
    <rect x="50" y="60"/>
  </area>
  <area name="C" key="a" cursor="">
    <rect x="70" y="80" w="5" h="5"/>
  </area>
  <area name="D" key="Down" cursor="Busy" powerbutton="0"/>
</skin>
)");
    QVERIFY(!file.isEmpty());

    Skin skin(file, StartOptions());
    const auto &areas = skin.skinAreas();
    QCOMPARE(int(areas.size()), 4);
    // The later images element replaces the first one, and the missing viewH counts as 0.
    QCOMPARE(skin.screenRect(), QRect(10, 20, 300, 0));
    QCOMPARE(skin.size(), QSize(1025, 768));

    QCOMPARE(areas.at(0)->name, QStringLiteral("A"));
    QCOMPARE(areas.at(0)->keyCode, int(Qt::Key_Tab));
    QCOMPARE(areas.at(0)->cursorShape, int(Qt::CrossCursor));
    // Of several rect children the last one counts, and the x of the unknown element is ignored.
    QCOMPARE(areas.at(0)->rect, QRect(5, 6, 7, 8));

    QCOMPARE(areas.at(1)->keyCode, int(Qt::Key_F11));
    // An unknown cursor name falls back to the pointing hand, and so does the empty one of area C.
    QCOMPARE(areas.at(1)->cursorShape, int(Qt::PointingHandCursor));
    QCOMPARE(areas.at(1)->rect, QRect(50, 60, 0, 0));

    // Key names are not case-sensitive: "a" gives Key_A.
    QCOMPARE(areas.at(2)->keyCode, int(Qt::Key_A));
    QCOMPARE(areas.at(2)->cursorShape, int(Qt::PointingHandCursor));

    QCOMPARE(areas.at(3)->cursorShape, int(Qt::BusyCursor));
    QCOMPARE(areas.at(3)->keyCode, int(Qt::Key_Down));
    // An area without a rect child keeps a null rectangle, so no point can hit it.
    QVERIFY(areas.at(3)->rect.isNull());

    // The last area marked as power button wins.
    QCOMPARE(skin.powerButtonArea(), areas.at(1).get());
}

void TestSkin::invalidKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("two keys") << QStringLiteral("a, b");
    QTest::newRow("unknown name") << QStringLiteral("NoSuchKey");
}

void TestSkin::invalidKeys()
{
    QFETCH(QString, key);

    QTemporaryDir dir;
    const QString file = writeFixture(
        dir,
        QStringLiteral("<skin><images up=\"corvana_up.png\" down=\"corvana_down.png\"/>"
                       "<area name=\"K1\" key=\"%1\"><rect x=\"0\" y=\"0\" w=\"50\" "
                       "h=\"50\"/></area></skin>")
            .arg(key)
            .toUtf8());

    QByteArray errors;
    {
        // Has to exist before the skin, because the message is written while the constructor reads
        // the file.
        StderrCapture capture;
        Skin skin(file, StartOptions());
        // Copied into a variable outside the block, so the text can be checked after the capture
        // has ended.
        errors = capture.text();
        QCOMPARE(int(skin.skinAreas().size()), 1);
        // The area stays in the list with key code 0 instead of being dropped, and such an area is
        // inert.
        QCOMPARE(skin.skinAreas().at(0)->keyCode, 0);

        // The area posts nothing.
        KeyRecorder recorder(skin.deviceWidget());
        press(skin, QPoint(10, 10));
        release(skin, QPoint(10, 10));
        QCoreApplication::sendPostedEvents();
        QVERIFY(recorder.keys.isEmpty());
    }
    QVERIFY2(errors.contains("Invalid key code for area 'K1'\n"), errors.constData());
}

void TestSkin::unreadableSkinFileStillStartsTheDevice_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");

    QTest::newRow("parse error") << QByteArray("<skin>\n<area name=\"x\">\n</skin>\n")
                                 << QStringLiteral("^Error reading skin file at line 3: .+\\.$");
    QTest::newRow("wrong root") << QByteArray("<device><area name=\"x\"/></device>")
                                << QStringLiteral("^Expected 'skin' element$");
    // Well-formed, but no skin file is anywhere near this size.
    QTest::newRow("too large") << "<skin><area name=\"x\" key=\"Tab\"/>" + QByteArray(65536, ' ')
            + "</skin>" << QStringLiteral("^Skin file larger than 65536 bytes\\.$");
}

void TestSkin::unreadableSkinFileStillStartsTheDevice()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString file = writeFixture(dir, xml);
    // Must be set up before the skin is built. Qt Test also fails the test if no matching message
    // arrives, so this checks the text as well as silencing it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(message));
    Skin skin(file, StartOptions());
    // An area in a file that is rejected must not be kept, as each of the three fixtures contains
    // one.
    QVERIFY(skin.skinAreas().empty());
    QVERIFY(!skin.powerButtonArea());
    QVERIFY(skin.deviceWidget());
}

void TestSkin::missingSkinFileExitsWithStatus1()
{
    const QByteArray childVariable = "CORVANA_TEST_MISSING_SKIN";
    // The test starts its own executable again, since the exit under test would end the whole test
    // run. The variable tells the child its role and carries the path of the missing file.
    if (qEnvironmentVariableIsSet(childVariable.constData())) {
        // The child: constructing the skin must end this program.
        Skin skin(qEnvironmentVariable(childVariable.constData()), StartOptions());
        QFAIL("the skin was built without its file");
    }

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.xml"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), missing);
    child.setProcessEnvironment(environment);
    // The argument restricts the child to this one test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("missingSkinFileExitsWithStatus1")});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray errors = child.readAllStandardError();
    // Distinguishes a regular exit from a crash or an abort.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    // The exit code alone is not enough: Qt Test returns the number of failed tests, so a child
    // that reached the QFAIL would also end with 1. Only the message shows that the skin ended it.
    QVERIFY2(errors.contains("Failed to open skin file '" + missing.toUtf8() + "'"),
             errors.constData());
}

// The code is the locale name in upper case with hyphens for underscores. The row with a script
// part has two underscores, so replacing just the first would fail.
void TestSkin::languageCodeOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");
    QTest::newRow("German in Austria") << "de_AT"
                                       << "DE-AT";
    QTest::newRow("English in the US") << "en_US"
                                       << "EN-US";
    QTest::newRow("script part") << "zh_Hans_CN"
                                 << "ZH-HANS-CN";
    QTest::newRow("C locale") << "C"
                              << "C";
}

void TestSkin::languageCodeOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, code);
    QCOMPARE(Skin::languageCodeOfLocale(locale), code);
}

// A match needs the first two letters and the hyphen. "PT-XX" fits both PT-PT and PT-BR, and the
// earlier one in the list wins. "EN" has no hyphen and finds nothing, although EN-GB is in the
// list.
void TestSkin::languageWithSamePrefix_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");

    QTest::newRow("Austria finds Germany") << "DE-AT"
                                           << "DE-DE";
    QTest::newRow("first of two matches") << "PT-XX"
                                          << "PT-PT";
    QTest::newRow("no match") << "EO-EO"
                              << "";
    QTest::newRow("two letters need the hyphen") << "EN"
                                                 << "";
    QTest::newRow("empty code") << ""
                                << "";
}

void TestSkin::languageWithSamePrefix()
{
    QFETCH(QString, code);
    QFETCH(QString, language);
    const QStringList languages {"EN-GB", "DE-DE", "PT-PT", "PT-BR"};
    QCOMPARE(Skin::languageWithSamePrefix(code, languages), language);
}

void TestSkin::switchOnSetsTheDataPoolFlags()
{
    Skin skin(SKIN_FILE, StartOptions());
    DatenPool *pool = global::datenpool;
    QVERIFY(pool);
    QVERIFY(pool->saveXmlToo);
    QVERIFY(!pool->showStartNotices);
    QVERIFY(pool->savingEnabled);
}

// The exact code is tried before the prefix. PT-BR must come out as itself, while DE-AT, which has
// no exact match, settles for DE-DE. If neither step finds a language, the active one stays.
void TestSkin::systemLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("exact code") << "fr_FR"
                                << "FR-FR";
    QTest::newRow("German in Austria finds German") << "de_AT"
                                                    << "DE-DE";
    QTest::newRow("Brazilian Portuguese") << "pt_BR"
                                          << "PT-BR";
    QTest::newRow("unknown stays English") << "eo_XX"
                                           << "EN-GB";
}

void TestSkin::systemLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    TestDevice device;
    // The row for the unknown locale expects no change, so it depends on this starting language.
    QCOMPARE(device.datenpool->getActiveLanguage(), QStringLiteral("EN-GB"));
    // The function only borrows the data pool; the test device keeps owning it.
    Skin::chooseSystemLanguage(device.datenpool.get(), locale);
    QCOMPARE(device.datenpool->getActiveLanguage(), language);
}

// TestSkin is declared with Q_OBJECT in a .cpp file, so moc's output has to be included after the
// class; without it the program would not link.
CORVANA_TEST_MAIN(TestSkin)
#include "tst_skin.moc"
