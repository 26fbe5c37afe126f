/*
 * Drives the display test page and checks what it leaves behind: the text in the VCOM device file,
 * the brightness sent to the platform, the LED records, the log and the message on screen. Before
 * a test a fake device is set up, the VCOM file gets a starting text and a fresh page is built;
 * the test then usually enters the page, presses keys and perhaps leaves it. The device text is
 * twice the VCOM shown plus bit 0, so 129 stands for 64. Sleeps run through a handler that moves
 * the fake clock and may call a hook, which lets a test alter the device during a write.
 */
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "servicemode/clabel.h"
#include "servicemode/cpagetestsdisplay.h"
#include "servicemode/cxcutils.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QFile>
#include <QImage>

#include <functional>
#include <memory>

namespace {

constexpr int PAGE_ID = 12;
const QString VCOM = QStringLiteral("/dev/kavix/vcom");

// Builds the whole expected text, so a comparison covers the fixed wording as well as the numbers.
// The first arg() fills %1 and the second fills %2, while the percent sign behind %2 stays in the
// text: message(64, 70) contains "64/127" and "70%".
QString message(int vcom, int brightness)
{
    return QStringLiteral("Use push-encoder to adjust vcom (current: %1/127).\n"
                          "Use adjacent encoder to adjust brightness (current: %2%).\n"
                          "Press push-encoder to save vcom setting.")
        .arg(vcom)
        .arg(brightness);
}

} // namespace

class TestPageTestsDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dotInversionPicture();
    void enterLightsTheLedsAndShowsTheValues();
    void brightnessSteps_data();
    void brightnessSteps();
    void brightnessBelowTheSettingsLimit();
    void vcomSteps_data();
    void vcomSteps();
    void leavingStoresTheVcom();
    void failedWriteIsRepeatedOnce();
    void withoutVcomDevice();

private:
    IntegerEinstellParameter *brightness() const;
    QByteArray vcomText() const;
    int lines(const char *text, int level = -1) const;

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<QWidget> shell;
    // Owned by the shell, its parent widget, so it is never deleted directly.
    CPageTestsDisplay *page = nullptr;
    // Called on every sleep of the VCOM access, with the sleep's length.
    std::function<void(int)> onSleep;
};

void TestPageTestsDisplay::init()
{
    device = std::make_unique<TestDevice>();
    onSleep = nullptr;
    // The clock moves before the hook is called, so a hook sees the time after the sleep. The
    // lambda looks up onSleep when it runs, which is why a test can set the hook long after
    // init().
    CXCUtils::setSleepHandler([this](int ms) {
        device->io.advanceMs(ms);
        if (onSleep)
            onSleep(ms);
    });
    QVERIFY(device->io.writeDeviceFile(VCOM, "129\n"));
    shell = std::make_unique<QWidget>();
    page = new CPageTestsDisplay(shell.get(), PAGE_ID);
}

void TestPageTestsDisplay::cleanup()
{
    // Deleting the shell deletes the page while the device and the sleep handler still exist. The
    // handler has to go before the device, because its lambda uses the device.
    shell.reset();
    page = nullptr;
    CXCUtils::setSleepHandler({});
    device.reset();
}

IntegerEinstellParameter *TestPageTestsDisplay::brightness() const
{
    return device->datenpool->getEPByID(EinstellParameterSet::BRIGHTNESS);
}

QByteArray TestPageTestsDisplay::vcomText() const
{
    QFile file(device->io.devicePath(VCOM));
    // A missing file gives a text of its own, so it can't be mistaken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

int TestPageTestsDisplay::lines(const char *text, int level) const
{
    // The logged messages carry quotation marks, so the text is searched for with them. It has to
    // be the complete message, since the closing mark follows its last character.
    return device->io.countLines(QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"'),
                                 level);
}

void TestPageTestsDisplay::dotInversionPicture()
{
    QCOMPARE(page->pictureLabel()->geometry(), QRect(0, 0, 800, 480));
    QCOMPARE(page->pictureLabel()->style(), 5);
    QCOMPARE(page->messageLabel()->geometry(), QRect(85, 230, 625, 120));
    QCOMPARE(page->messageLabel()->style(), 5);
    QVERIFY(page->messageLabel()->font().bold());
    QCOMPARE(page->messageLabel()->font().pixelSize(), 20);
    QCOMPARE(page->messageLabel()->alignment(), Qt::AlignCenter);

    const QImage shown = page->pictureLabel()->pixmap().toImage();
    const QImage picture(QStringLiteral(":/Resources/dotinv.png"));
    QCOMPARE(picture.size(), QSize(800, 480));
    // Both images are brought to one format first, because a pixmap may hold its pixels in another
    // format than the loaded file and the images would then differ despite equal colours.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
    // Neighbours across and down drive opposite sub-pixels at half level.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The pattern is a chequerboard: x + y is even at (0, 0) and (1, 1), which have red
            // and blue at 128, and odd at (1, 0) and (0, 1), which have green at 128.
            const QRgb expected = (x + y) % 2 == 0 ? qRgb(128, 0, 128) : qRgb(0, 128, 0);
            if (picture.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }
}

// The numbers in the message come from two sources: 129 in the device file halves to 64, and 70 is
// the brightness setting.
void TestPageTestsDisplay::enterLightsTheLedsAndShowsTheValues()
{
    brightness()->setValue(70);
    page->enterAction();
    QVERIFY(!page->isHidden());
    QCOMPARE(device->io.muteLed, QList<bool> {true});
    QCOMPARE(device->io.alarmLed, QList<bool> {true});
    QCOMPARE(page->messageLabel()->text(), message(64, 70));
    // Written back unchanged, not stored.
    QCOMPARE(vcomText(), QByteArray("129"));
    // Entering shows the brightness setting but sends nothing to the platform; that waits for a
    // key.
    QVERIFY(device->io.brightness.isEmpty());
    QCOMPARE(page->getUpdateInterval(), 2000);
}

// The value sent to the platform and the setting kept afterwards have separate columns because
// they can differ. A step is 10 and the platform value stays within 0 to 100, so 100 plus a step
// is sent as 100 again.
void TestPageTestsDisplay::brightnessSteps_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("settingAfter");
    QTest::newRow("encoder 3 minus") << 50 << int(Qt::Key_7) << 40 << 40;
    QTest::newRow("encoder 3 plus") << 50 << int(Qt::Key_8) << 60 << 60;
    QTest::newRow("at most 100") << 100 << int(Qt::Key_8) << 100 << 100;
    // The platform goes to 0; the setting keeps its own lower limit.
    QTest::newRow("down to 0") << 10 << int(Qt::Key_7) << 0 << 10;
    // Any other key sets the brightness unchanged.
    QTest::newRow("other key") << 50 << int(Qt::Key_5) << 50 << 50;
}

void TestPageTestsDisplay::brightnessSteps()
{
    QFETCH(int, setting);
    QFETCH(int, key);
    QFETCH(int, platform);
    QFETCH(int, settingAfter);
    brightness()->setValue(setting);
    page->enterAction();
    page->enterEditMode();
    // The return value is the page to show next; the page's own number means that it stays.
    QCOMPARE(page->keyPressEvent(key), PAGE_ID);
    QCOMPARE(device->io.brightness, QList<int> {platform});
    QCOMPARE(brightness()->value(), settingAfter);
    QCOMPARE(page->getLastBrightness(), platform);
    // The message follows the setting and not the platform: in the row "down to 0" it shows 10
    // while the platform was given 0.
    QCOMPARE(page->messageLabel()->text(), message(64, settingAfter));
    // The VCOM stays.
    QCOMPARE(vcomText(), QByteArray("129"));
}

// The next step starts from the setting, not from the last value sent. After the minus key the
// platform is at 0 but the setting is still 10, so the plus key gives 10 + 10 = 20 rather than 10.
void TestPageTestsDisplay::brightnessBelowTheSettingsLimit()
{
    brightness()->setValue(10);
    page->enterAction();
    page->keyPressEvent(Qt::Key_7);
    page->keyPressEvent(Qt::Key_8);
    QCOMPARE(device->io.brightness, (QList<int> {0, 20}));
    QCOMPARE(brightness()->value(), 20);
}

// A step changes the VCOM by 1 and therefore the device text by 2: 129 is 64, 131 is 65 and 127 is
// 63. At the ends the text stays at 1 for 0 and 255 for 127. Bit 0 remains set throughout, so
// turning the encoder stores nothing permanently.
void TestPageTestsDisplay::vcomSteps_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("vcom");
    QTest::newRow("main encoder plus")
        << QByteArray("129") << int(Qt::Key_Down) << QByteArray("131") << 65;
    QTest::newRow("main encoder minus")
        << QByteArray("129") << int(Qt::Key_Up) << QByteArray("127") << 63;
    QTest::newRow("not below 0") << QByteArray("1") << int(Qt::Key_Up) << QByteArray("1") << 0;
    QTest::newRow("not above 127")
        << QByteArray("255") << int(Qt::Key_Down) << QByteArray("255") << 127;
    QTest::newRow("encoder 3 leaves it")
        << QByteArray("129") << int(Qt::Key_8) << QByteArray("129") << 64;
}

void TestPageTestsDisplay::vcomSteps()
{
    QFETCH(QByteArray, before);
    QFETCH(int, key);
    QFETCH(QByteArray, after);
    QFETCH(int, vcom);
    // Replaces the text from init(). This works after the page was built because the value is read
    // on entry.
    QVERIFY(device->io.writeDeviceFile(VCOM, before));
    brightness()->setValue(50);
    page->enterAction();
    QCOMPARE(page->keyPressEvent(key), PAGE_ID);
    QCOMPARE(vcomText(), after);
    QVERIFY(page->messageLabel()->text().startsWith(
        QStringLiteral("Use push-encoder to adjust vcom (current: %1/127).").arg(vcom)));
    QCOMPARE(lines("write failed", 3), 0);
}

void TestPageTestsDisplay::leavingStoresTheVcom()
{
    page->enterAction();
    page->enterEditMode();
    page->keyPressEvent(Qt::Key_Down);
    QCOMPARE(vcomText(), QByteArray("131"));
    // Enter returns to the module tests page, whose opening leaves this one.
    QCOMPARE(page->keyPressEvent(Qt::Key_N), 8);
    // The key press merely asks for the other page. The value is stored by leaveAction(), so the
    // text still has bit 0 set here.
    QCOMPARE(vcomText(), QByteArray("131"));

    QList<int> sleeps;
    onSleep = [&sleeps](int ms) { sleeps.append(ms); };
    page->leaveAction();
    QVERIFY(page->isHidden());
    QCOMPARE(device->io.muteLed, (QList<bool> {true, false}));
    QCOMPARE(device->io.alarmLed, (QList<bool> {true, false}));
    // Bit 0 clear: the display stores 65 permanently and needs 300 ms for it; read back while
    // it still programs, the value is the one written.
    QCOMPARE(vcomText(), QByteArray("130"));
    // The hook was set after the key presses, so the list starts with the sleeps of leaving. Later
    // sleeps are not looked at.
    QCOMPARE(sleeps.mid(0, 2), (QList<int> {1, 300}));
    QCOMPARE(lines("write failed", 3), 0);
}

// The display is busy programming when the value is written: the write is refused, the value
// read back differs, and the write is tried once more.
void TestPageTestsDisplay::failedWriteIsRepeatedOnce()
{
    page->enterAction();
    // Puts 128 in place of the value just written, during the wait that follows a write. Bit 0 of
    // 128 is clear, which makes the device look busy when it is read back.
    onSleep = [this](int ms) {
        if (ms == CPageTestsDisplay::VCOM_WRITE_WAIT_MS)
            QVERIFY(device->io.writeDeviceFile(VCOM, "128"));
    };
    QCOMPARE(page->changeVcom(1, false), 65);
    // The message shows the text read, 128, against the VCOM wanted, 65. The method still returns
    // 65, the value it was asked to reach.
    QCOMPARE(lines("write failed (128 != 65), try again...", 3), 1);
    // Refused twice while busy: once the first write and once the repeat.
    QCOMPARE(vcomText(), QByteArray("128"));
    QCOMPARE(lines("eeprom programming in progress", 3), 2 + 10);
}

// Without the file a read gives -1, yet the page works on with a VCOM of 0. The read back is again
// -1, which differs from 0 and causes the one repeat.
void TestPageTestsDisplay::withoutVcomDevice()
{
    QVERIFY(QFile::remove(device->io.devicePath(VCOM)));
    brightness()->setValue(40);
    page->enterAction();
    QCOMPARE(page->messageLabel()->text(), message(0, 40));
    QCOMPARE(lines("write failed (-1 != 0), try again...", 3), 1);
    QCOMPARE(lines("cannot open vcom-device", 3), 4);
    // Never created by the page.
    QVERIFY(!QFile::exists(device->io.devicePath(VCOM)));
}

CORVANA_TEST_MAIN(TestPageTestsDisplay)

#include "tst_cpagetestsdisplay.moc"
