// The version page on the shared view, on the desktop (nothing answers) and against the
// scripted XC board in its service mode.
#include "control/link/sensorinterface.h"
#include "control/link/xctestdata.h"
#include "datapool/datenpool.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpageversions.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cversionutils.h"
#include "servicemode/cxcutils.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QKeyEvent>

#include <initializer_list>
#include <memory>

namespace {

constexpr int PAGE_ID = 6;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// The version page on the shared view.
struct Screen
{
    Screen()
        : view(&shell)
        , page(&shell, PAGE_ID, &view)
    {
    }

    CDoubleLabel *right(int row) const { return view.rightLabels[row]; }
    // Value and unit part of a right row.
    QStringList parts(int row) const
    {
        return {right(row)->valuePart()->text(), right(row)->unitPart()->text()};
    }

    QWidget shell;
    CStandardView view;
    CPageVersions page;
};

} // namespace

class TestPageVersions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void desktop();
    void allVersionsRead();
    void leavingRestoresTheRows();
    void operatingHours_data();
    void operatingHours();
    void enterDoesNotEditInTheMenu();

private:
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<XcResponder> board;
};

void TestPageVersions::init()
{
    CVersionUtils::clearVersions();
    device = std::make_unique<TestDevice>();
    // Unanswered commands wait on the platform clock.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
}

void TestPageVersions::cleanup()
{
    board.reset();
    CXCUtils::setSleepHandler({});
    stopSensors();
    device.reset();
    CVersionUtils::clearVersions();
}

void TestPageVersions::desktop()
{
    // As on the desktop: the controller stays silent in service idle, no device files.
    device->datenpool->saveXmlToo = true;
    device->io.createSensors(SensorService::SERVICE_IDLE);
    device->io.setUptimeBase(3725);
    Screen screen;
    screen.page.enterAction();

    QCOMPARE(screen.view.headerLabels[0]->text(), QStringLiteral("Version Information"));
    const QStringList names = {"Controller (SwRev)",
                               "Mainboard (Software / Hardware)",
                               "Powerboard (Software / Hardware)",
                               "Displaycontroller (Hardware)",
                               "SyTaven (Software / Hardware)",
                               QString::fromUtf8("CO\u2082 Module (Software)"),
                               "embedded PC (Software / SwRev)",
                               "Valve type",
                               "Operating hours"};
    for (int row = 0; row < CStandardView::ROW_COUNT; ++row) {
        QCOMPARE(screen.view.leftLabels[row]->isHidden(), row >= 9);
        QCOMPARE(screen.right(row)->isHidden(), row >= 9);
        QCOMPARE(screen.right(row)->fraction(), 0.55f);
        if (row < 9)
            QCOMPARE(screen.view.leftLabels[row]->text(), names[row]);
    }
    QCOMPARE(screen.view.hintLabel->text(),
             QStringLiteral("Error: could not read in all version numbers"));
    QVERIFY(!screen.view.hintLabel->isHidden());
    QCOMPARE(screen.view.hintLabel->geometry(), QRect(85, 400, 630, 30));
    QVERIFY(!screen.page.areAllVersionsRead());

    const QString none;
    const QString dash = QStringLiteral("-");
    QCOMPARE(screen.parts(0), (QStringList {none, dash}));
    QCOMPARE(screen.parts(1), (QStringList {dash, dash}));
    QCOMPARE(screen.parts(2), (QStringList {dash, dash}));
    QCOMPARE(screen.parts(3), (QStringList {none, dash}));
    QCOMPARE(screen.parts(4), (QStringList {dash, dash}));
    QCOMPARE(screen.parts(5), (QStringList {dash, none}));
    // No entry of the version table carries this build's revision.
    QCOMPARE(screen.parts(6), (QStringList {none, QStringLiteral("4552")}));
    QVERIFY(!screen.right(6)->valuePart()->isHidden());
    QCOMPARE(screen.right(7)->text(), QStringLiteral("n/a"));
    QCOMPARE(screen.right(8)->text(), QStringLiteral("(h:m:s)  1:02:05"));

    // Legend UP and DOWN only.
    QCOMPARE(screen.view.softkeyLabels[10]->text(), QStringLiteral("UP"));
    QCOMPARE(screen.view.softkeyLabels[9]->text(), QStringLiteral("DOWN"));
    QCOMPARE(screen.view.softkeyLabels[8]->text(), QString());
}

void TestPageVersions::allVersionsRead()
{
    board = std::make_unique<XcResponder>();
    board->serveServiceMode(device->io);
    XcTestData data;
    data.setByte(XcTestData::VALVE_TYPE, quint8(-3));
    board->queueTestData(data);
    QVERIFY(device->io.writeDeviceFile(QStringLiteral("/dev/kavix/i2cport"), "D7\n"));
    QVERIFY(device->io.writeDeviceFile(QStringLiteral("/dev/kavix/i2cmbport"), "M2\n"));
    device->io.createSensors(SensorService::SERVICE_IDLE);
    QVERIFY(board->cycle(2));
    QVERIFY(CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING));
    board->queueAcknowledgement(bytes({4, 3, 2, 1, 0, 0x11, 0x50}));
    board->queueAcknowledgement(bytes({0, 0, 0, 0, 5, 6, 7, 8, 9}));

    Screen screen;
    screen.page.enterAction();
    QCOMPARE(screen.view.hintLabel->text(), QStringLiteral("Got all version numbers."));
    QVERIFY(screen.page.areAllVersionsRead());
    // Signed, from the test data of the oldest queued record.
    QCOMPARE(screen.right(7)->text(), QStringLiteral("-3"));
    QCOMPARE(screen.parts(0), (QStringList {QString(), "4432"}));
    QCOMPARE(screen.parts(1), (QStringList {"2", "M2"}));
    QCOMPARE(screen.parts(2), (QStringList {"3", "4"}));
    QCOMPARE(screen.parts(3), (QStringList {QString(), "D7"}));
    QCOMPARE(screen.parts(4), (QStringList {"0", "0"}));
    QCOMPARE(screen.parts(5), (QStringList {"-1", QString()}));
    QCOMPARE(screen.right(8)->text(), QStringLiteral("(h:m:s)  0:00:00"));
}

void TestPageVersions::leavingRestoresTheRows()
{
    Screen screen;
    screen.page.enterAction();
    QVERIFY(!screen.page.enterEditMode());
    QVERIFY(!screen.page.isEditMode());
    screen.page.leaveAction();
    for (int row = 0; row < CStandardView::ROW_COUNT; ++row) {
        QCOMPARE(screen.right(row)->text(), QString());
        QVERIFY(screen.right(row)->valuePart()->isHidden());
        QVERIFY(screen.right(row)->unitPart()->isHidden());
        QCOMPARE(screen.right(row)->fraction(), 0.75f);
    }
    QCOMPARE(screen.view.hintLabel->geometry(), QRect(85, 230, 625, 120));
    QVERIFY(screen.view.hintLabel->isHidden());
}

void TestPageVersions::operatingHours_data()
{
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0u << "(h:m:s)  0:00:00";
    QTest::newRow("an hour, two minutes and five seconds") << 3725u << "(h:m:s)  1:02:05";
    QTest::newRow("just below a day") << 86399u << "(h:m:s)  23:59:59";
    QTest::newRow("hours beyond two digits") << 360000u << "(h:m:s)  100:00:00";
    QTest::newRow("largest") << 4294967295u << "(h:m:s)  1193046:28:15";
}

void TestPageVersions::operatingHours()
{
    QFETCH(quint32, seconds);
    QFETCH(QString, text);
    device->io.setUptimeBase(seconds);
    Screen screen;
    screen.page.enterAction();
    QCOMPARE(screen.right(8)->text(), text);
}

void TestPageVersions::enterDoesNotEditInTheMenu()
{
    CServiceMode shell(nullptr, StartOptions());
    shell.operatorUnlocked = true;
    shell.serviceUnlocked = true;
    for (int page : {9, 8, 7, 6}) {
        click(&shell, Qt::Key_Up);
        QCOMPARE(shell.getCurrentPage(), page);
    }
    click(&shell, Qt::Key_Return);
    QVERIFY(!shell.page(6)->isEditMode());
    QCOMPARE(shell.view()->headerLabels[1]->text(), QStringLiteral("Scroll:   Page 7"));
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 7);
    click(&shell, Qt::Key_Return);
    QVERIFY(!shell.page(7)->isEditMode());
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 8);
}

CORVANA_TEST_MAIN(TestPageVersions)

#include "tst_cpageversions.moc"
