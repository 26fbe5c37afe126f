/*
 * Checks how the battery page turns the platform's battery record into rows of text. Each test
 * gets a fresh TestIoManager, stores a record in it where the default will not do, and then enters
 * the page, which fills the right rows of the shared view with a value and a unit. Calling
 * timerAction() stands in for the page's timer and must read the record anew. Two static helpers
 * of the page, for the packed date and the firmware text, are also tested directly.
 */
#include "platform/kavixbatteryinfo.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpageakku.h"
#include "servicemode/cstandardview.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <cstring>
#include <memory>

namespace {

constexpr int PAGE_ID = 7;

// The battery page on the shared view.
struct Screen
{
    // Members are built in the order of their declaration: the view needs the shell, and the page
    // needs both. They go in reverse, so the page is gone before the view it writes to, and the
    // shell no longer has these children when it is destroyed itself.
    Screen()
        : view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
    }

    CDoubleLabel *right(int row) const { return view.rightLabels[row]; }
    // The right row as shown: its value and unit part.
    QStringList parts(int row) const
    {
        return {right(row)->valuePart()->text(), right(row)->unitPart()->text()};
    }

    QWidget shell;
    CStandardView view;
    CPageAkku page;
};

} // namespace

class TestPageAkku : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultRecord();
    void fullRecord();
    void noBattery();
    void refreshEveryTwoSeconds();
    void manufactureDate_data();
    void manufactureDate();
    void temperature_data();
    void temperature();
    void firmwareTextIsBounded();

private:
    std::unique_ptr<TestIoManager> io;
};

// A new platform object for each test and each data row, so a battery record set by one of them
// does not reach the next.
void TestPageAkku::init()
{
    io = std::make_unique<TestIoManager>();
}

void TestPageAkku::cleanup()
{
    io.reset();
}

void TestPageAkku::defaultRecord()
{
    // The platform's record: all zero except present and a charge of 73 %.
    Screen screen;
    screen.page.enterAction();
    QCOMPARE(screen.view.headerLabels[0]->text(), QStringLiteral("Battery Info"));
    const QStringList names = {"Serial Number",
                               "Manufacturing Date",
                               "Firmware Version",
                               "Charging Cycles",
                               "Design / Last full capacity",
                               "Actual Capacity",
                               "Voltage",
                               "Current",
                               "Temperature",
                               "Battery status word"};
    // Ten rows carry data; those from row 10 up belong to the shared view as well and must be
    // hidden.
    for (int row = 0; row < CStandardView::ROW_COUNT; ++row) {
        QCOMPARE(screen.view.leftLabels[row]->isHidden(), row >= 10);
        QCOMPARE(screen.right(row)->isHidden(), row >= 10);
        if (row < 10)
            QCOMPARE(screen.view.leftLabels[row]->text(), names[row]);
    }
    const QString none;
    QCOMPARE(screen.parts(0), (QStringList {"0", none}));
    // A date of zero is shown as it unpacks, with month and day 0, and is not replaced by a blank
    // or a message.
    QCOMPARE(screen.parts(1), (QStringList {"1980-0-0", none}));
    QCOMPARE(screen.parts(2), (QStringList {none, none}));
    QCOMPARE(screen.parts(3), (QStringList {"0", none}));
    QCOMPARE(screen.parts(4), (QStringList {"0 / 0", "mAh"}));
    QCOMPARE(screen.parts(5), (QStringList {"73", "%"}));
    QCOMPARE(screen.parts(6), (QStringList {"0.00", "V"}));
    QCOMPARE(screen.parts(7), (QStringList {"0", "mA"}));
    QCOMPARE(screen.parts(8), (QStringList {"-273.1", QString::fromUtf8("\u00B0C")}));
    QCOMPARE(screen.parts(9), (QStringList {"0x0000", none}));
    // Integers end under the first decimal of the floats.
    QCOMPARE(screen.right(0)->valuePart()->indent(), 24);
    QCOMPARE(screen.right(6)->valuePart()->indent(), 10);
    // Legend UP and DOWN; the page never edits.
    QCOMPARE(screen.view.softkeyLabels[10]->text(), QStringLiteral("UP"));
    QCOMPARE(screen.view.softkeyLabels[9]->text(), QStringLiteral("DOWN"));
    QCOMPARE(screen.view.softkeyLabels[8]->text(), none);
    QVERIFY(!screen.page.enterEditMode());
    QVERIFY(!screen.page.isEditMode());
}

void TestPageAkku::fullRecord()
{
    kavix_battery_info info;
    info.present = 1;
    std::strcpy(info.firmwareVersion, "BQ 3.1");
    info.serialNumber = 48213;
    // Year since 1980 in the top 7 bits, month in the next 4, day in the low 5: 0x3A6F is 29, 3
    // and 15, so 2009-3-15.
    info.manufactureDate = 0x3A6F;
    info.statusFlags = 0x000100A2u;
    // The current carries a sign, which must survive into the text.
    info.current = -1250;
    info.relativeCharge = 64;
    // Given in millivolts and shown in volts with two decimals; 14825 is exactly half way and
    // comes out as 14.82.
    info.voltage = 14825;
    // Given in tenths of a kelvin: 301.2 - 273.15 = 28.05, shown as 28.1.
    info.temperature = 3012;
    info.fullChargeCapacity = 5870;
    info.designCapacity = 6400;
    info.cycleCount = 212;
    io->setBatteryInfo(info);

    Screen screen;
    screen.page.enterAction();
    const QString none;
    QCOMPARE(screen.parts(0), (QStringList {"48213", none}));
    QCOMPARE(screen.parts(1), (QStringList {"2009-3-15", none}));
    QCOMPARE(screen.parts(2), (QStringList {"BQ 3.1", none}));
    QCOMPARE(screen.parts(3), (QStringList {"212", none}));
    // The design capacity comes first, then the last full one, in the order of the row's name.
    QCOMPARE(screen.parts(4), (QStringList {"6400 / 5870", "mAh"}));
    QCOMPARE(screen.parts(5), (QStringList {"64", "%"}));
    QCOMPARE(screen.parts(6), (QStringList {"14.82", "V"}));
    QCOMPARE(screen.parts(7), (QStringList {"-1250", "mA"}));
    QCOMPARE(screen.parts(8), (QStringList {"28.1", QString::fromUtf8("\u00B0C")}));
    // Only the low 16 bits.
    QCOMPARE(screen.parts(9), (QStringList {"0x00a2", none}));
}

void TestPageAkku::noBattery()
{
    kavix_battery_info info;
    info.present = 0;
    // A charge in the record must not bring up the rows as long as "present" is 0.
    info.relativeCharge = 50;
    io->setBatteryInfo(info);
    Screen screen;
    screen.page.enterAction();
    QCOMPARE(screen.view.leftLabels[0]->text(), QStringLiteral("no battery available"));
    QVERIFY(!screen.view.leftLabels[0]->isHidden());
    // The message uses the left label of row 0, so that one stays visible while the remaining left
    // rows and the whole right side are hidden.
    for (int row = 1; row < CStandardView::ROW_COUNT; ++row)
        QVERIFY(screen.view.leftLabels[row]->isHidden());
    for (int row = 0; row < CStandardView::ROW_COUNT; ++row)
        QVERIFY(screen.right(row)->isHidden());
}

// Calls timerAction() by hand instead of waiting for the interval of 2000 ms.
void TestPageAkku::refreshEveryTwoSeconds()
{
    Screen screen;
    QCOMPARE(screen.page.getUpdateInterval(), 2000);
    screen.page.enterAction();
    QCOMPARE(screen.parts(5), (QStringList {"73", "%"}));

    // Starts from the record in use, so that the charge is the one thing that changes.
    kavix_battery_info info = io->getBatteryInfo();
    info.relativeCharge = 72;
    io->setBatteryInfo(info);
    screen.page.timerAction();
    QCOMPARE(screen.parts(5), (QStringList {"72", "%"}));

    // The battery taken out meanwhile.
    info.present = 0;
    io->setBatteryInfo(info);
    // The rows were visible until now, so the refresh has to hide them as well as write the
    // message.
    screen.page.timerAction();
    QCOMPARE(screen.view.leftLabels[0]->text(), QStringLiteral("no battery available"));
    QVERIFY(screen.view.leftLabels[1]->isHidden());
    QVERIFY(screen.right(0)->isHidden());
}

void TestPageAkku::manufactureDate_data()
{
    QTest::addColumn<int>("packed");
    QTest::addColumn<QString>("text");
    QTest::newRow("2009-03-15") << 0x3A6F << "2009-3-15";
    QTest::newRow("zero") << 0 << "1980-0-0";
    // Unpacks to 127, 15 and 31, hence 2107-15-31: the parts are printed without a check against
    // the calendar.
    QTest::newRow("every bit of the date") << 0xFFFF << "2107-15-31";
    // Bits above the 16-bit date word are not part of it.
    QTest::newRow("upper bits ignored") << (0x10000 | 0x3A6F) << "2009-3-15";
    // Packed the same way by hand: 44 years after 1980, month 12, day 1. Month and day get no
    // leading zero.
    QTest::newRow("2024-12-01") << ((44 << 9) | (12 << 5) | 1) << "2024-12-1";
}

void TestPageAkku::manufactureDate()
{
    QFETCH(int, packed);
    QFETCH(QString, text);
    QCOMPARE(CPageAkku::manufactureDateText(packed), text);
}

void TestPageAkku::temperature_data()
{
    QTest::addColumn<int>("tenthKelvin");
    QTest::addColumn<QString>("text");
    QTest::newRow("24.95 degrees") << 2981 << "25.0";
    QTest::newRow("59.95 degrees") << 3331 << "60.0";
    QTest::newRow("below freezing") << 2500 << "-23.1";
    QTest::newRow("absolute zero") << 0 << "-273.1";
}

void TestPageAkku::temperature()
{
    QFETCH(int, tenthKelvin);
    QFETCH(QString, text);
    kavix_battery_info info = io->getBatteryInfo();
    info.temperature = tenthKelvin;
    io->setBatteryInfo(info);
    Screen screen;
    screen.page.enterAction();
    QCOMPARE(screen.right(8)->valuePart()->text(), text);
}

void TestPageAkku::firmwareTextIsBounded()
{
    // A record whose text lacks its terminator shows at most 31 characters.
    kavix_battery_info info = io->getBatteryInfo();
    // Fills the array to its last byte, which leaves no zero inside it to end the text.
    std::memset(info.firmwareVersion, 'f', sizeof info.firmwareVersion);
    info.serialNumber = 7;
    QCOMPARE(CPageAkku::firmwareText(info), QString(31, QLatin1Char('f')));
}

CORVANA_TEST_MAIN(TestPageAkku)

#include "tst_cpageakku.moc"
