// The version texts against the scripted XC board and the device files of the test platform.
#include "control/link/sensorinterface.h"
#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "datapool/datenpool.h"
#include "servicemode/cversionutils.h"
#include "servicemode/cxcutils.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QFile>

#include <initializer_list>
#include <memory>

namespace {

// Taking int lets callers write bytes above 127 without a narrowing error; the cast keeps the low
// eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// Answer bytes of the version command: hardware 5, software 6 and 7, version 1.20 and the
// controller's revision 0x1150 = 4432.
const QByteArray VERSION_ANSWER = bytes({5, 6, 7, 1, 20, 0x11, 0x50, 99, 99, 99});
// Answer bytes of the second version command: 2.3.4.250 and hardware 9.
const QByteArray DETAILS_ANSWER = bytes({99, 99, 99, 99, 2, 3, 4, 250, 9, 99});

// One expectation for compare: the kind and index passed to getVersion, and the text it must
// return.
struct Expected
{
    const char *kind;
    int index;
    const char *text;
};

} // namespace

// The version texts live in static state of CVersionUtils, not in an object, so they outlast a
// test and are cleared before and after each one. Most tests call startDevice, let getAllVersions
// ask the sources once and then look at single texts through compare. The board works on the
// device's io, so the device is made first and released last.
class TestVersionUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void desktopWithoutController();
    void everySource();
    void overallVersionFromTheTable();
    void failedSourcesKeepTheirTexts();
    void longDeviceLineIsCut();

private:
    // The controller in its service mode, its device files in place and both version
    // answers queued.
    void startDevice();
    void compare(std::initializer_list<Expected> expected);
    int lines(const char *text, int level = -1) const;

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<XcResponder> board;
};

void TestVersionUtils::init()
{
    CVersionUtils::clearVersions();
    device = std::make_unique<TestDevice>();
}

void TestVersionUtils::cleanup()
{
    // The order matters: the board goes before the device whose io it serves, and the sleep
    // handler goes before the device too, because the desktop test's handler calls into it.
    board.reset();
    CXCUtils::setSleepHandler({});
    stopSensors();
    // Only the table test writes this file; left behind, it could give later tests an overall
    // version.
    QFile::remove(TestFiles::dataFile("version.txt"));
    device.reset();
    CVersionUtils::clearVersions();
}

// Prepares a different value for each source, so that a text taken from the wrong place shows up.
// A failing QVERIFY in here leaves only this helper; the calling test goes on.
void TestVersionUtils::startDevice()
{
    board = std::make_unique<XcResponder>();
    board->serveServiceMode(device->io);
    SyTavenData flow;
    flow.valid = true;
    flow.extra = 321;
    // Only the upper three bits are reported: 0xB7 & 0xE0 = 0xA0, which everySource expects as
    // 160.
    flow.status = 0xB7;
    board->setSyTaven(flow);
    XcMeasuredData co2;
    co2.co2Aux1 = 44;
    co2.co2Aux2 = -7;
    board->setCo2(co2);
    // The second line must not appear in the text, and neither must the carriage return of the
    // mainboard file below.
    QVERIFY(device->io.writeDeviceFile(QStringLiteral("/dev/kavix/i2cport"), "DC rev B\nsecond\n"));
    QVERIFY(device->io.writeDeviceFile(QStringLiteral("/dev/kavix/i2cmbport"), "MB-3\r\n"));
    device->io.createSensors(SensorService::SERVICE_IDLE);
    // The interface counts as running only after the board has reported, so one cycle has to pass
    // before the state is checked.
    board->cycle();
    QVERIFY(CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING));
    // The answers are used up in the order of the commands, 0x47 first and 0x4C second. Their
    // bytes of 99 stand where no expected text comes from.
    board->queueAcknowledgement(VERSION_ANSWER);
    board->queueAcknowledgement(DETAILS_ANSWER);
}

void TestVersionUtils::compare(std::initializer_list<Expected> expected)
{
    for (const Expected &e : expected) {
        QCOMPARE(CVersionUtils::getVersion(QString::fromLatin1(e.kind), e.index),
                 QString::fromUtf8(e.text));
    }
}

int TestVersionUtils::lines(const char *text, int level) const
{
    // The quotes are part of the searched text, so a message is matched in full and not as a piece
    // of a longer one.
    return device->io.countLines(QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"'),
                                 level);
}

void TestVersionUtils::desktopWithoutController()
{
    // As on the desktop: the simulation flag set, an interface in service idle that nobody
    // answers, no device files.
    device->datenpool->saveXmlToo = true;
    // No board exists here to pass the time, so the handler moves the device's clock itself while
    // the utilities wait for answers.
    CXCUtils::setSleepHandler([this](int ms) { device->io.advanceMs(ms); });
    device->io.createSensors(SensorService::SERVICE_IDLE);

    QVERIFY(!CVersionUtils::getAllVersions());
    QVERIFY(!CVersionUtils::allVersionsRead());
    QCOMPARE(lines("Cannot open Display Device i2cport", 3), 1);
    QCOMPARE(lines("Cannot open Mainboard Device i2cmbport", 3), 1);
    // No version table entry carries this build's revision.
    compare({{"sw", 0, "-"},
             {"sw", 1, "-"},
             {"sw", 2, "-"},
             {"hw", 2, "-"},
             {"sw", 3, "-"},
             {"hw", 3, "-"},
             {"hw", 5, "-"},
             {"sw", 6, "-"},
             {"hw", 6, "-"},
             {"sw", 7, "-"},
             {"hw", 7, "-"},
             {"sw", 4, "-"},
             {"hw", 4, "-"},
             {"sw", 8, ""},
             {"sw", 9, "4552"}});
}

void TestVersionUtils::everySource()
{
    startDevice();
    QVERIFY(CVersionUtils::getAllVersions());
    QVERIFY(CVersionUtils::allVersionsRead());
    QCOMPARE(board->commands().mid(0, 2), (QList<quint8> {0x47, 0x4C}));
    // The first answer is split by position: bytes 0 to 2 give 5, 6 and 7, bytes 3 and 4 are
    // joined to 1.20, and bytes 5 and 6 form the revision with the high byte first.
    compare({{"hw", 3, "5"},
             {"sw", 3, "6"},
             {"sw", 2, "7"},
             {"sw", 0, "1.20"},
             {"sw", 1, "4432"},
             {"hw", 5, "DC rev B"},
             {"hw", 2, "MB-3"},
             {"sw", 4, "2.3.4.250"},
             {"hw", 4, "9"},
             {"sw", 6, "321"},
             // Status bits 5 to 7 of 0xB7.
             {"hw", 6, "160"},
             {"sw", 7, "44"},
             {"hw", 7, "-7"},
             {"sw", 9, "4552"},
             // Pairs without a source, and unknown kinds.
             {"sw", 5, "-"},
             {"hw", 0, "-"},
             {"hw", 1, "-"},
             {"hw", 8, "-"},
             {"hw", 9, "-"},
             {"sw", -1, "-"},
             {"sw", 10, "-"},
             {"SW", 1, "-"},
             {"", 1, "-"}});
}

void TestVersionUtils::overallVersionFromTheTable()
{
    // Only the controller's revision matches, without the simulation flag.
    device->datenpool->saveXmlToo = false;
    // Both entries carry 4552 and differ in the last number, so 4432 alone selects 9.99. The
    // comment line and the trailing word must not disturb the reading.
    QVERIFY(TestFiles::writeFile(TestFiles::dataFile("version.txt"),
                                 "# name voda xc\n9.98 4552 4431\n9.99 4552 4432 approved\n"));
    startDevice();
    QVERIFY(CVersionUtils::getAllVersions());
    compare({{"sw", 1, "4432"}, {"sw", 8, "9.99"}});
}

void TestVersionUtils::failedSourcesKeepTheirTexts()
{
    startDevice();
    QVERIFY(CVersionUtils::getAllVersions());

    // The second version command goes unanswered, the mainboard file is gone and the board
    // reports other versions.
    QVERIFY(QFile::remove(device->io.devicePath(QStringLiteral("/dev/kavix/i2cmbport"))));
    // Seven bytes reach just as far as the revision: bytes 3 and 4 become 4.5, and 0x1234 becomes
    // 4660. The missing second answer leaves sw 4 and hw 4 at the texts of the first run.
    board->queueAcknowledgement(bytes({1, 2, 3, 4, 5, 0x12, 0x34}));
    board->queueMissingAnswer();
    QVERIFY(!CVersionUtils::getAllVersions());
    QVERIFY(!CVersionUtils::allVersionsRead());
    compare({{"hw", 3, "1"},
             {"sw", 0, "4.5"},
             {"sw", 1, "4660"},
             {"hw", 2, "MB-3"},
             {"sw", 4, "2.3.4.250"},
             {"hw", 4, "9"}});
}

void TestVersionUtils::longDeviceLineIsCut()
{
    startDevice();
    // Replaces the short file of startDevice. Of the 1000 characters, 255 remain, and the cut is
    // no failure of the source.
    QVERIFY(device->io.writeDeviceFile(QStringLiteral("/dev/kavix/i2cport"),
                                       QByteArray(1000, 'x') + "\n"));
    QVERIFY(CVersionUtils::getAllVersions());
    QCOMPARE(CVersionUtils::getVersion(QStringLiteral("hw"), 5), QString(255, QLatin1Char('x')));
}

CORVANA_TEST_MAIN(TestVersionUtils)

#include "tst_cversionutils.moc"
