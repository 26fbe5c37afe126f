// The XC utilities against the scripted XC board behind the real sensor interface: the board
// runs while the utilities sleep and speaks the boot loader on its serial line.
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccommandack.h"
#include "control/link/xcstatusdata.h"
#include "control/link/xctestdata.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cxcutils.h"
#include "servicemode/xcbaseutils.h"
#include "support/testdevice.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QLabel>
#include <QTimer>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

using Set = EinstellParameterSet;

// Values are cut to their low eight bits, so 0xFF and the like can be written as they are.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// Builds the five bytes of a write command. Writes address single bytes, so word w lies at 2 * w
// (low byte) and 2 * w + 1 (high byte); the address itself goes high byte first.
QByteArray eepromWrite(int byte, int address)
{
    return bytes({0x51, 0, byte, address >> 8, address & 0xFF});
}

// Unlike a write, a read addresses a whole word: word 5 is written at byte addresses 10 and 11 but
// read at 5.
QByteArray eepromRead(int word)
{
    return bytes({0x52, 0, 0, word >> 8, word & 0xFF});
}

// The two commits that close an EEPROM change. They differ only in the last byte and are expected
// in this order.
const QByteArray COMMIT_0 = bytes({0x55, 0, 0, 0, 0});
const QByteArray COMMIT_1 = bytes({0x55, 0, 0, 0, 1});

// The complete serial traffic of one restart: the connect record directly followed by the run
// record.
QByteArray bootLoaderRecords()
{
    return QByteArray(XCBaseutils::XC_CONNECT) + XCBaseutils::XC_RUN;
}

// Test data with the patient pressure (0.01 hPa) and the bypass and injector currents
// (0.1 mA) set.
XcTestData testData(int patient, int bypass = 0, int injector = 0)
{
    XcTestData data;
    // Going through qint16 keeps negative pressures as two's complement in the unsigned word.
    data.setWord(XcTestData::PATIENT_PRESSURE, quint16(qint16(patient)));
    data.setWord(XcTestData::BYPASS_CURRENT, quint16(bypass));
    data.setWord(XcTestData::INJECTOR_CURRENT, quint16(injector));
    return data;
}

IntegerEinstellParameter *parameter(int id)
{
    return global::datenpool->getEPByID(id);
}

} // namespace

// CXCUtils is driven through its static functions while the scripted board answers. Control passes
// between them in the sleep handler: when the utilities wait, the board runs for that time, queues
// records and takes over commands, so the tests count waited milliseconds instead of real time.
// Most tests begin with startServiceMode; those that leave it out check the behaviour without a
// ready controller. The busy flag and the sleep handler are static and must be put back after each
// test.
class TestXcUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandCarriesItsArgumentMostSignificantFirst();
    void commandSeesOnlyAnswersToItself();
    void commandWithoutAcknowledgement();
    void commandWithoutSensorInterface();
    void wrongAcknowledgeFails();
    void eepromByteOrder();
    void eepromVerifyFailure();
    void resetEeprom();
    void productionDate_data();
    void productionDate();
    void calibration_data();
    void calibration();
    void calibrationRefused_data();
    void calibrationRefused();
    void co2ZeroCalibration();
    void averageChannels_data();
    void averageChannels();
    void averagingTakesTheNewestRecords();
    void averagingWaitsForNewRecordsAfterAFlush();
    void averagingWithoutEnoughRecords();
    void averagingWithoutReadyController();
    void invalidFlowAndCo2Blocks();
    void restartThroughTheBootLoader();
    void restartWhenTheBootstrapIsNotAcknowledged();
    void restartWhenTheBootLoaderDoesNotAnswer();
    void selfTestPasses();
    void selfTestReportsItsResult();
    void selfTestStops_data();
    void selfTestStops();
    void platformCommandCancelsTheSelfTest();
    void desktopWithoutController();
    void gaTest_data();
    void gaTest();
    void bleedTime();
    void ventilationSettingsNeedARecord();

private:
    // The controller in its service mode: an interface in service idle, reported running.
    bool startServiceMode();
    int lines(const char *text, int level = -1) const;
    // The commands taken over since the last call.
    QList<QByteArray> newCommands();

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<XcResponder> board;
    // Position in the board's command list up to which newCommands has already returned entries.
    int commandsSeen = 0;
};

// Creates no sensor interface, so each test chooses whether one exists and in which state it
// starts.
void TestXcUtils::init()
{
    CXCUtils::busyFlag = 0;
    device = std::make_unique<TestDevice>();
    board = std::make_unique<XcResponder>();
    board->serveServiceMode(device->io);
    commandsSeen = 0;
}

void TestXcUtils::cleanup()
{
    board.reset();
    // Handlers set by tests refer to local variables of a test that has ended, so the handler must
    // go before anything else here can wait.
    CXCUtils::setSleepHandler({});
    stopSensors();
    device.reset();
    CXCUtils::busyFlag = 0;
}

// One cycle makes the board report its state. The record it brings is then cleared, so averages
// count only records of the test itself, but the board's packet counter has moved on by one. The
// state check still succeeds with an empty queue.
bool TestXcUtils::startServiceMode()
{
    device->io.createSensors(SensorService::SERVICE_IDLE);
    board->cycle();
    device->io.getSensors()->getSensorFifo().clear();
    return CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING) != nullptr;
}

int TestXcUtils::lines(const char *text, int level) const
{
    return device->io.countLines(QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"'),
                                 level);
}

// Each call uses up what it returns, so a test can check one step after another without repeating
// the earlier commands.
QList<QByteArray> TestXcUtils::newCommands()
{
    const QList<QByteArray> all = board->commandBytes();
    const QList<QByteArray> fresh = all.mid(commandsSeen);
    commandsSeen = int(all.size());
    return fresh;
}

void TestXcUtils::commandCarriesItsArgumentMostSignificantFirst()
{
    QVERIFY(startServiceMode());
    // Five bytes are offered for a buffer of four, so 0xE5 must not be copied.
    board->queueAcknowledgement(bytes({0xA1, 0xB2, 0xC3, 0xD4, 0xE5}));
    unsigned char reply[4] = {};
    QVERIFY(CXCUtils::sendCommand(0x4C, 0x01020304u, reply, 4));
    QCOMPARE(newCommands(), QList<QByteArray> {bytes({0x4C, 1, 2, 3, 4})});
    // Only the bytes asked for.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reply), 4), bytes({0xA1, 0xB2, 0xC3, 0xD4}));
    // The answer came within the first wait.
    QCOMPARE(board->sleptMs(), 50);
}

void TestXcUtils::commandSeesOnlyAnswersToItself()
{
    QVERIFY(startServiceMode());
    // An acknowledgement of an earlier command still waits in the queue.
    SensorInterface *sensors = device->io.getSensors();
    // If sendCommand took the first acknowledgement it finds, it would meet 0x47 here and report a
    // wrong command for 0x55.
    sensors->getSensorFifo().put(
        new SensorData(SyTavenData(), XcMeasuredData(), XcStatusData(), new XcCommandAck(0x47)));
    QVERIFY(CXCUtils::sendCommand(0x55, 0));
    QCOMPARE(lines("acked wrong command", 3), 0);
}

void TestXcUtils::commandWithoutAcknowledgement()
{
    QVERIFY(startServiceMode());
    // The board still sends records, only without acknowledgements, so the queue is never simply
    // silent and the loop has to end by its own count.
    board->setAcknowledgeUnscripted(false);
    QVERIFY(!CXCUtils::sendCommand(0x55, 0));
    QCOMPARE(lines("XC did not ack command", 3), 1);
    // 50 ms, then every empty pass of the 30 waits 10 ms; records without an answer cost none.
    QVERIFY(board->sleptMs() > 50);
    // The upper bound is the first wait plus a wait in each pass: 50 + 30 * 10 = 350 ms.
    QVERIFY(board->sleptMs() <= 350);
}

void TestXcUtils::commandWithoutSensorInterface()
{
    QVERIFY(!CXCUtils::sendCommand(0x55, 0));
    // The result is an int so that -1 stays apart from the stored words, which run from 0 to
    // 65535. With no interface the calls return before their first wait.
    QCOMPARE(CXCUtils::readEeprom(1), -1);
    QCOMPARE(lines("read failed", 3), 1);
    QCOMPARE(board->sleeps(), 0);
}

void TestXcUtils::wrongAcknowledgeFails()
{
    QVERIFY(startServiceMode());
    // The echo 0x52 is 82, while the write command sent is 0x51, or 81.
    board->queueWrongEcho(0x52);
    QVERIFY(!CXCUtils::writeEeprom(5, 413, false));
    QCOMPARE(lines("xc acked wrong command 82, expected: 81!", 3), 1);
    // The second byte is not written after a failed first.
    QCOMPARE(board->commands(), QList<quint8> {0x51});
}

void TestXcUtils::eepromByteOrder()
{
    QVERIFY(startServiceMode());
    // 413 is 0x019D, so 0x9D goes to byte 10 and 0x01 to byte 11. With verify set, the word is
    // then read back.
    QVERIFY(CXCUtils::writeEeprom(5, 413, true));
    QCOMPARE(newCommands(),
             (QList<QByteArray> {eepromWrite(0x9D, 10), eepromWrite(0x01, 11), eepromRead(5)}));
    QCOMPARE(board->eepromWord(5), quint16(413));

    board->setEepromWord(40, 0xBEEF);
    // A word with its top bit set must come back as a positive number, not sign-extended.
    QCOMPARE(CXCUtils::readEeprom(40), 0xBEEF);
    QCOMPARE(newCommands(), QList<QByteArray> {eepromRead(40)});
}

void TestXcUtils::eepromVerifyFailure()
{
    QVERIFY(startServiceMode());
    board->setEepromWord(3, 77);
    // The board goes on acknowledging writes but keeps 77, so the failure can be seen only by
    // reading the word back.
    board->setEepromWriteProtected(true);
    // Without verify the acknowledged writes count as done.
    QVERIFY(CXCUtils::writeEeprom(3, 1000, false));
    QVERIFY(!CXCUtils::writeEeprom(3, 1000, true));
    QCOMPARE(lines("verify failed", 3), 1);
}

void TestXcUtils::resetEeprom()
{
    QVERIFY(startServiceMode());
    // The pattern runs from 0x1111 to 0xFFFF and contains no zero, so a word the reset leaves out
    // is noticed.
    for (int word = 0; word < CXCUtils::EEPROM_WORDS; ++word)
        board->setEepromWord(word, quint16(0x1111 * (word % 15 + 1)));

    QVERIFY(CXCUtils::resetEeprom());
    for (int word = 0; word < CXCUtils::EEPROM_WORDS; ++word) {
        const quint16 expected = word == 6 ? 400 : word == 5 ? 413 : 0;
        QCOMPARE(board->eepromWord(word), expected);
    }
    // Each word costs two byte writes and one read for the verify. The commits come last, after
    // the factory words are in place.
    const QList<QByteArray> commands = newCommands();
    // Three commands a word, four factory words, two commits.
    QCOMPARE(commands.size(), 3 * CXCUtils::EEPROM_WORDS + 3 * 4 + 2);
    QCOMPARE(commands.mid(commands.size() - 2), (QList<QByteArray> {COMMIT_0, COMMIT_1}));

    board->setEepromWriteProtected(true);
    // Verifying makes the reset fail here, although each single write is acknowledged.
    QVERIFY(!CXCUtils::resetEeprom());
}

void TestXcUtils::productionDate_data()
{
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("line");

    // A date of -1 only reads. The log prints the old date in hexadecimal, so 0x1234 appears as
    // 1234, but the new one in decimal.
    QTest::newRow("read only") << -1 << 0x1234 << QList<QByteArray> {eepromRead(1)}
                               << "date is -1 olddate 1234";
    // 2105 is 0x0839: 0x39 goes to byte 2 and 8 to byte 3. The first read fetches the old date,
    // the second verifies the new one, and the commits follow only then.
    QTest::newRow("write") << 2105 << 2105
                           << QList<QByteArray> {eepromRead(1),     eepromWrite(2105 & 0xFF, 2),
                                                 eepromWrite(8, 3), eepromRead(1),
                                                 COMMIT_0,          COMMIT_1}
                           << "date is 2105 olddate 1234";
}

void TestXcUtils::productionDate()
{
    QFETCH(int, date);
    QFETCH(int, stored);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, line);

    QVERIFY(startServiceMode());
    board->setEepromWord(1, 0x1234);
    // The return value is the date stored before the call, also when a new one is written.
    QCOMPARE(CXCUtils::setProductionDate(date), 0x1234);
    QCOMPARE(board->eepromWord(1), quint16(stored));
    QCOMPARE(newCommands(), commands);
    QCOMPARE(lines(line.toUtf8().constData(), 1), 1);
}

void TestXcUtils::calibration_data()
{
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("offset"); // of the test data's field
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("actual");
    QTest::addColumn<bool>("resetUser");
    QTest::addColumn<int>("productionWord");
    QTest::addColumn<int>("production");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("expectedProduction");
    QTest::addColumn<int>("expectedUser");

    // 1.5 hPa measured for 0: 1.5 / 0.0257130228 = 58.34 counts above the production offset.
    QTest::newRow("patient pressure, production offset in use")
        << 0 << int(XcTestData::PATIENT_PRESSURE) << 150 << 0 << false << 2 << 8000 << 0 << 8000
        << 8058;
    // -0.2 / 0.0061249123 = -32.65 counts from the user offset, which is in use.
    QTest::newRow("PEEP pressure, user offset in use")
        << 1 << int(XcTestData::PEEP_PRESSURE) << -20 << 0 << false << 4 << 3000 << 5000 << 3000
        << 4967;
    // 13 / 0.244125724 = 53.25 counts from the user offset, written as production offset.
    QTest::newRow("atmospheric pressure, user offset reset")
        << 5 << int(XcTestData::ATMOSPHERIC_PRESSURE) << 1013 << 1000 << true << 7 << 4000 << 4100
        << 4153 << 0;
    // 5 / 0.855383217 = 5.85 counts; the user offset lies beyond the compared words.
    QTest::newRow("device temperature") << 9 << int(XcTestData::DEVICE_TEMPERATURE) << 30 << 25
                                        << false << 8 << 300 << 0 << 300 << 306;
    // -1.5 / 0.036529582 = -41.06 counts.
    QTest::newRow("device pressure")
        << 2 << int(XcTestData::DEVICE_PRESSURE) << -150 << 0 << false << 3 << 60 << 0 << 60 << 19;
}

void TestXcUtils::calibration()
{
    QFETCH(int, sensor);
    QFETCH(int, offset);
    QFETCH(int, raw);
    QFETCH(int, actual);
    QFETCH(bool, resetUser);
    QFETCH(int, productionWord);
    QFETCH(int, production);
    QFETCH(int, user);
    QFETCH(int, expectedProduction);
    QFETCH(int, expectedUser);

    QVERIFY(startServiceMode());
    // The user offset of a sensor lies eight words above its production offset, such as words 2
    // and 10 for the patient pressure.
    const int userWord = productionWord + 8;
    board->setEepromWord(productionWord, quint16(production));
    board->setEepromWord(userWord, quint16(user));
    // Word 1 holds the production date and is checked afterwards, because a calibration must leave
    // it alone.
    board->setEepromWord(1, 2105);
    XcTestData data;
    // The device temperature is a single byte in the test data, the other fields used here are
    // words; both keep the sign as two's complement.
    if (offset == XcTestData::DEVICE_TEMPERATURE)
        data.setByte(offset, quint8(qint8(raw)));
    else
        data.setWord(offset, quint16(qint16(raw)));
    // Queued once, the data is repeated in the following records, so the averaging behind the
    // calibration sees a steady value.
    board->queueTestData(data);

    QVERIFY(CXCUtils::calibrateSensor(sensor, actual, resetUser));
    QCOMPARE(int(board->eepromWord(productionWord)), expectedProduction);
    QCOMPARE(int(board->eepromWord(userWord)), expectedUser);
    QCOMPARE(board->eepromWord(1), quint16(2105));
    QCOMPARE(CXCUtils::busyFlag, 0);
    QCOMPARE(board->commandBytes().count(COMMIT_0), 1);
    QCOMPARE(board->commandBytes().count(COMMIT_1), 1);
    const QByteArray going = "going to calibrate sensor " + QByteArray::number(sensor);
    QCOMPARE(lines(going.constData(), 1), 1);
    // The log names the offset that was written: the production offset after a user reset,
    // otherwise the user offset.
    const int written = resetUser ? expectedProduction : expectedUser;
    const QByteArray writing = "writing new offset " + QByteArray::number(written) + " to eprom.";
    QCOMPARE(lines(writing.constData(), 1), 1);
    QCOMPARE(device->io.countLines(QStringLiteral("eeprom error")), 0);
}

void TestXcUtils::calibrationRefused_data()
{
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("actual");
    QTest::addColumn<QString>("line");

    // (5 - 10) / 0.0257130228 + 10 = -184.45: below what a word holds.
    QTest::newRow("negative offset") << 0 << 10 << "offset -183 out of range for uint16 type.";
    QTest::newRow("not calibratable") << 3 << 0 << "wrong sensor!";
}

void TestXcUtils::calibrationRefused()
{
    QFETCH(int, sensor);
    QFETCH(int, actual);
    QFETCH(QString, line);

    QVERIFY(startServiceMode());
    board->setEepromWord(2, 10);
    board->queueTestData(testData(500));
    QVERIFY(!CXCUtils::calibrateSensor(sensor, actual, false));
    QCOMPARE(lines(line.toUtf8().constData(), 3), 1);
    // The refusal has to come before the first write: neither a byte nor a commit may reach the
    // board.
    QVERIFY(!board->commands().contains(0x51));
    QVERIFY(!board->commands().contains(0x55));
    QCOMPARE(board->eepromWord(2), quint16(10));
}

void TestXcUtils::co2ZeroCalibration()
{
    // Not ready: nothing is calibrated, and that is no success.
    device->io.createSensors(SensorService::SERVICE_IDLE);
    // The interface exists but no cycle has run, so the board has not yet reported its state.
    QVERIFY(!CXCUtils::calibrateSensor(0, 0, false));
    QVERIFY(!CXCUtils::calibrateSensor(CXCUtils::SENSOR_CO2, 0, false));
    QVERIFY(board->commands().isEmpty());

    board->cycle();
    // Once the controller is ready, the CO2 sensor succeeds without a command being sent.
    QVERIFY(CXCUtils::calibrateSensor(CXCUtils::SENSOR_CO2, 0, false));
    QVERIFY(board->commands().isEmpty());
}

void TestXcUtils::averageChannels_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<float>("expected");

    // Two records: the means lie halfway, the "last" channels are the second record's.
    QTest::newRow("patient pressure") << 0 << 16.0f;
    QTest::newRow("PEEP pressure") << 1 << 5.0f;
    QTest::newRow("device pressure") << 2 << -3.0f;
    QTest::newRow("input pressure") << 3 << 4005.0f;
    QTest::newRow("valve pressure") << 4 << 785.0f;
    QTest::newRow("atmospheric pressure") << 5 << 1014.0f;
    QTest::newRow("bypass current") << 6 << 13.0f;
    QTest::newRow("injector current") << 7 << 4.0f;
    QTest::newRow("molar mass") << 8 << 29.0f;
    QTest::newRow("device temperature") << 9 << -6.0f;
    QTest::newRow("gas temperature") << 10 << 24.0f;
    QTest::newRow("second gas temperature") << 11 << -2.0f;
    QTest::newRow("O2") << 12 << 22.0f;
    QTest::newRow("internal flow") << 13 << 12.5f;
    QTest::newRow("flow") << 14 << 15.0f;
    QTest::newRow("vte") << 15 << 410.0f;
    QTest::newRow("vti") << 16 << 430.0f;
    QTest::newRow("te") << 17 << 1.6f;
    QTest::newRow("ti") << 18 << 1.1f;
    QTest::newRow("mve") << 19 << 6.5f;
    QTest::newRow("af") << 20 << 13.0f;
    QTest::newRow("flow valid") << 21 << 1.0f;
    QTest::newRow("CO2") << 22 << 4.0f;
    QTest::newRow("etCO2") << 23 << 4.5f;
    QTest::newRow("CO2 pressure") << 24 << 1005.0f;
    QTest::newRow("3.3 V") << 25 << 3.305f;
    QTest::newRow("5 V") << 26 << 5.005f;
    QTest::newRow("6.5 V") << 27 << 6.505f;
    QTest::newRow("9-15 V") << 28 << 12.005f;
    QTest::newRow("error number: last one not 0") << 29 << 7.0f;
    // The record of the start and the two: the board counts from 1.
    QTest::newRow("packet counter") << 30 << 3.0f;
    QTest::newRow("flow extra") << 31 << 88.0f;
    QTest::newRow("flow status bits 5 to 7") << 32 << 224.0f;
    QTest::newRow("CO2 aux 1") << 33 << 7.0f;
    QTest::newRow("CO2 aux 2") << 34 << 8.0f;
}

void TestXcUtils::averageChannels()
{
    QFETCH(int, channel);
    QFETCH(float, expected);

    // One record in the raw units of the link: pressures of patient, PEEP and device in
    // hundredths, currents and gas temperatures in tenths, molar mass and supply voltages in
    // thousandths.
    struct Values
    {
        int internalFlow, molarMass, o2, gasTemp, gasTemp2, deviceTemp, input, valve, peep,
            devicePressure, patient, atmosphere, bypass, injector, rails[4], status;
        float flow;
        int vte, vti;
        float te, ti, mve, af;
        int flowStatus, extra;
        float co2, etco2;
        int co2Pressure, aux1, aux2;
    };
    const Values records[] = {
        {123,  28960, 21,    235,  -15,
         -5,   4000,  780,   512,  -250,
         1500, 1013,  125,   30,   {3300, 5000, 6500, 12000},
         7,    10.0f, 400,   420,  1.5f,
         1.0f, 6.0f,  12.0f, 0x21, 77,
         3.0f, 4.0f,  1000,  5,    6},
        {127,  29040, 23,    245,  -25,
         -7,   4010,  790,   488,  -350,
         1700, 1015,  135,   50,   {3310, 5010, 6510, 12010},
         0,    20.0f, 410,   430,  1.6f,
         1.1f, 6.5f,  13.0f, 0xE1, 88,
         5.0f, 4.5f,  1010,  7,    8},
    };

    QVERIFY(startServiceMode());
    // Each pass sets the test data, flow and CO2 for one record and then runs one cycle, so the
    // two entries become exactly two records in this order.
    for (const Values &v : records) {
        XcTestData data;
        data.setWord(XcTestData::INTERNAL_FLOW, quint16(v.internalFlow));
        data.setWord(XcTestData::MOLAR_MASS, quint16(v.molarMass));
        data.setByte(XcTestData::O2_CONCENTRATION, quint8(v.o2));
        data.setWord(XcTestData::GAS_TEMPERATURE, quint16(qint16(v.gasTemp)));
        data.setWord(XcTestData::GAS_TEMPERATURE_2, quint16(qint16(v.gasTemp2)));
        data.setByte(XcTestData::DEVICE_TEMPERATURE, quint8(qint8(v.deviceTemp)));
        data.setWord(XcTestData::INPUT_PRESSURE, quint16(v.input));
        data.setWord(XcTestData::VALVE_PRESSURE, quint16(v.valve));
        data.setWord(XcTestData::PEEP_PRESSURE, quint16(qint16(v.peep)));
        data.setWord(XcTestData::DEVICE_PRESSURE, quint16(qint16(v.devicePressure)));
        data.setWord(XcTestData::PATIENT_PRESSURE, quint16(qint16(v.patient)));
        data.setWord(XcTestData::ATMOSPHERIC_PRESSURE, quint16(v.atmosphere));
        data.setWord(XcTestData::BYPASS_CURRENT, quint16(v.bypass));
        data.setWord(XcTestData::INJECTOR_CURRENT, quint16(v.injector));
        for (int rail = 0; rail < 4; ++rail)
            data.setWord(XcTestData::SUPPLY_VOLTAGES + 2 * rail, quint16(v.rails[rail]));
        data.setByte(XcTestData::STATUS_CODE, quint8(v.status));
        board->queueTestData(data);

        SyTavenData flow;
        flow.valid = true;
        flow.flow = v.flow;
        flow.vte = v.vte;
        flow.vti = v.vti;
        flow.te = v.te;
        flow.ti = v.ti;
        flow.mve = v.mve;
        flow.af = v.af;
        flow.status = quint8(v.flowStatus);
        flow.extra = quint16(v.extra);
        board->setSyTaven(flow);
        XcMeasuredData co2;
        co2.valid = true;
        co2.co2Percent = v.co2;
        co2.etco2Percent = v.etco2;
        co2.co2Pressure = quint16(v.co2Pressure);
        co2.co2Aux1 = v.aux1;
        co2.co2Aux2 = v.aux2;
        board->setCo2(co2);
        QVERIFY(board->cycle());
    }

    float channels[CXCUtils::SENSOR_CHANNELS];
    // Taken without a flush, since the records are already waiting. Example for the patient
    // pressure: (1500 + 1700) / 2 * 0.01 = 16. The flow status comes from the second record: 0xE1
    // & 0xE0 = 224.
    QVERIFY(CXCUtils::getAverageSensors(2, channels, false));
    QCOMPARE(channels[channel], expected);
    QCOMPARE(CXCUtils::lastAveragedSensors()[channel], expected);
}

void TestXcUtils::averagingTakesTheNewestRecords()
{
    QVERIFY(startServiceMode());
    for (int i = 1; i <= 45; ++i) {
        // Record i carries i hPa, so the mean tells which records were used: 6 to 45 give (6 + 45)
        // / 2 = 25.5, while 1 to 40 would give 20.5.
        board->queueTestData(testData(100 * i));
        QVERIFY(board->cycle());
    }
    float channels[CXCUtils::SENSOR_CHANNELS];
    QVERIFY(CXCUtils::getAverageSensors(40, channels, false));
    // Records 6 to 45: the five oldest are dropped.
    QCOMPARE(channels[CXCUtils::CH_PATIENT_PRESSURE], 25.5f);
    // The averaging empties the queue, the dropped records included, and needs no wait when enough
    // records are there.
    QCOMPARE(device->io.getSensors()->getSensorFifo().size(), 0u);
    QCOMPARE(board->sleeps(), 0);
}

void TestXcUtils::averagingWaitsForNewRecordsAfterAFlush()
{
    QVERIFY(startServiceMode());
    // The old value of 100 hPa would stand out: ten old and ten new records would average (10 *
    // 100 + 10 * 2) / 20 = 51 instead of 2.
    board->queueTestData(testData(10000));
    QVERIFY(board->cycle(10));
    board->queueTestData(testData(200));
    // The ten old records are flushed; twenty new ones arrive while it waits.
    QCOMPARE(CXCUtils::getAverageSensor(CXCUtils::CH_PATIENT_PRESSURE, 20, true), 2.0f);
    // One cycle takes 10 ms and brings one record, so twenty records take 200 ms.
    QCOMPARE(board->sleptMs(), 200);
}

void TestXcUtils::averagingWithoutEnoughRecords()
{
    QVERIFY(startServiceMode());
    QVERIFY(board->cycle(10));
    // No record arrives while it waits.
    int waits = 0;
    // This handler replaces the board's own and does not run the board, so the queue stays at ten
    // records.
    CXCUtils::setSleepHandler([&waits](int ms) {
        QCOMPARE(ms, 10);
        ++waits;
    });
    float channels[CXCUtils::SENSOR_CHANNELS];
    std::fill(std::begin(channels), std::end(channels), 5.0f);
    QVERIFY(!CXCUtils::getAverageSensors(40, channels, false));
    // The waiting is bounded: after 43 waits of 10 ms the call gives up instead of blocking on a
    // silent controller.
    QCOMPARE(waits, 43);
    QCOMPARE(lines("cannot get enough sensor data!", 3), 1);
    // A failed averaging leaves the waiting records in the queue.
    QCOMPARE(device->io.getSensors()->getSensorFifo().size(), 10u);
}

void TestXcUtils::averagingWithoutReadyController()
{
    device->io.createSensors(SensorService::SERVICE_IDLE);
    float channels[CXCUtils::SENSOR_CHANNELS] = {};
    QVERIFY(!CXCUtils::getAverageSensors(40, channels, true));
    // Without a ready controller each channel is set to -1, so the zeros from the initialisation
    // must be gone.
    for (float value : channels)
        QCOMPARE(value, -1.0f);
    QCOMPARE(CXCUtils::getAverageSensor(CXCUtils::CH_O2_CONCENTRATION, 40, true), -1.0f);
    QCOMPARE(board->sleeps(), 0);
}

void TestXcUtils::invalidFlowAndCo2Blocks()
{
    QVERIFY(startServiceMode());
    SyTavenData flow;
    flow.valid = true;
    flow.flow = 10.0f;
    XcMeasuredData co2;
    co2.valid = true;
    co2.co2Percent = 6.0f;
    co2.co2Pressure = 900;
    float channels[CXCUtils::SENSOR_CHANNELS];

    // One invalid flow block spoils the mean; the CO2 sum counts the valid blocks but is
    // divided by all records.
    board->setSyTaven(flow);
    board->setCo2(co2);
    QVERIFY(board->cycle());
    flow.valid = false;
    board->setSyTaven(flow);
    XcMeasuredData invalidCo2 = co2;
    invalidCo2.valid = false;
    board->setCo2(invalidCo2);
    QVERIFY(board->cycle());
    flow.valid = true;
    board->setSyTaven(flow);
    board->setCo2(co2);
    QVERIFY(board->cycle());
    // The middle record is invalid. The flow mean turns into NaN, but the validity channel shows
    // the last record and stays 1. CO2 is (6 + 6) / 3 = 4 and its pressure (900 + 900) / 3 = 600.
    QVERIFY(CXCUtils::getAverageSensors(3, channels, false));
    QVERIFY(std::isnan(channels[CXCUtils::CH_FLOW]));
    QCOMPARE(channels[CXCUtils::CH_FLOW_VALID], 1.0f);
    QCOMPARE(channels[CXCUtils::CH_CO2], 4.0f);
    QCOMPARE(channels[CXCUtils::CH_CO2_PRESSURE], 600.0f);

    // An invalid CO2 block in the newest record: no CO2 values.
    board->setCo2(invalidCo2);
    // The queue was emptied by the averaging before, so only these two records count. Their flow
    // is valid again, which brings the mean back to 10.
    QVERIFY(board->cycle(2));
    QVERIFY(CXCUtils::getAverageSensors(2, channels, false));
    QCOMPARE(channels[CXCUtils::CH_CO2], -1.0f);
    QCOMPARE(channels[CXCUtils::CH_CO2_PRESSURE], -1.0f);
    QCOMPARE(channels[CXCUtils::CH_FLOW], 10.0f);
}

void TestXcUtils::restartThroughTheBootLoader()
{
    QVERIFY(startServiceMode());
    // The restart has a fixed order: the bootstrap command over the old interface, the two records
    // on the serial line, then a new interface in the requested state.
    CXCUtils::resetXC(SensorService::SELF_TEST);

    QCOMPARE(lines("sending bootstrap command to xc", 1), 1);
    QCOMPARE(board->commands(), QList<quint8> {0x5B});
    QVERIFY(board->inBootLoader());
    QCOMPARE(device->io.openedPorts,
             (QList<QPair<QString, int>> {{QStringLiteral("/dev/ttySA0"), 460800}}));
    QCOMPARE(board->bootLoaderTraffic(), bootLoaderRecords());
    // The list holds the state of each interface created: 8 is the service idle of
    // startServiceMode, 1 the self test asked for here.
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 1}));
    QVERIFY(device->io.errorLog.isEmpty());

    // The board runs its application in the new state.
    QVERIFY(board->cycle());
    QVERIFY(!board->inBootLoader());
    QVERIFY(CXCUtils::waitForState(SensorService::SERVICE_RUNNING));
}

void TestXcUtils::restartWhenTheBootstrapIsNotAcknowledged()
{
    QVERIFY(startServiceMode());
    board->setAcknowledgeUnscripted(false);
    CXCUtils::resetXC(SensorService::SERVICE_IDLE);

    // A missing acknowledgement is logged and counted as a failure but does not stop the restart,
    // so a controller that hangs can still be reached through its boot loader.
    QCOMPARE(lines("Could not send bootstrap command, continuing anyway", 4), 1);
    QVERIFY(device->io.hasFailure());
    QVERIFY(!device->io.errorLog.isEmpty());
    // It goes on through the boot loader.
    QCOMPARE(board->bootLoaderTraffic(), bootLoaderRecords());
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 8}));
}

void TestXcUtils::restartWhenTheBootLoaderDoesNotAnswer()
{
    QVERIFY(startServiceMode());
    // The answer has 13 characters including the line end, the number that the log line reports.
    board->setBootLoaderAnswer(QByteArrayLiteral(":000D0110E3\r\n"));
    CXCUtils::resetXC(SensorService::SERVICE_IDLE);
    QCOMPARE(lines("xc did not ack command, got 13 chars.", 3), 1);
    QCOMPARE(lines("XC_CONNECT failed.", 3), 1);
    QCOMPARE(lines("XC_RUN failed.", 3), 0);
    // The run record is sent even after the failed connect, and a new interface is created in any
    // case.
    QCOMPARE(board->bootLoaderTraffic(), bootLoaderRecords());
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 8}));
}

void TestXcUtils::selfTestPasses()
{
    QVERIFY(startServiceMode());
    QLabel label;
    int running = 1;
    // The result 0 stands for a passed test. The running flag stays 1, so the loop ends because of
    // the board's report.
    QCOMPARE(CXCUtils::executeXcSelftest(&label, &running), 0);
    QCOMPARE(lines("servicemode is running", 1), 1);
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 1}));
    QCOMPARE(board->bootLoaderTraffic(), bootLoaderRecords());
    // No follow-up command for a controller that reached its service mode.
    QCOMPARE(board->commands(), QList<quint8> {0x5B});
    QCOMPARE(label.text(), QStringLiteral("XC state is 1"));
    QCOMPARE(CXCUtils::busyFlag, 0);
}

void TestXcUtils::selfTestReportsItsResult()
{
    QVERIFY(startServiceMode());
    // The self test runs for 25 cycles, then fails with error 3.
    for (int i = 0; i < 25; ++i)
        board->queueServiceReport(SensorService::SELF_TEST, -(i + 2));
    // A failure packs two numbers and negates them: the error in the upper half and 10 in the
    // lower, so -(3 * 65536 + 10) = -196618.
    const int failed = -(3 << 16 | 10);
    board->queueServiceReport(SensorService::SERVICE_RUNNING, failed);
    QLabel label;
    QCOMPARE(CXCUtils::executeXcSelftest(&label, nullptr), failed);
    // Shown before each wait: the value of the pass before, negated.
    QCOMPARE(label.text(), QStringLiteral("XC state is 21"));
    QCOMPARE(board->commands(), QList<quint8> {0x5B});
}

void TestXcUtils::selfTestStops_data()
{
    QTest::addColumn<bool>("byBusyFlag");
    QTest::newRow("cancel requested") << true;
    QTest::newRow("caller stops it") << false;
}

void TestXcUtils::selfTestStops()
{
    QFETCH(bool, byBusyFlag);

    QVERIFY(startServiceMode());
    // A self test that never ends by itself.
    board->queueServiceReport(SensorService::SELF_TEST, -5);
    int running = 1;
    int waits = 0;
    // The replacement has to run the board itself. The waits of 100 ms belong to the passes of the
    // self test; waits of other lengths come from the restart and are not counted.
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        // A handler run by the event processing of the fourth pass stops it.
        if (ms == 100 && ++waits == 3) {
            // The timer does not fire inside the handler but when the next pass processes events,
            // so the loop ends before a fourth wait. The captured flag is still alive then, as the
            // self test has not returned.
            QTimer::singleShot(0, [&running, byBusyFlag] {
                if (byBusyFlag)
                    CXCUtils::busyFlag = -1;
                else
                    running = 0;
            });
        }
    });

    // Both ways of stopping return the last reported value, here the -5 of the unfinished test.
    QCOMPARE(CXCUtils::executeXcSelftest(nullptr, &running), -5);
    QCOMPARE(waits, 3);
    // The controller did not reach its service mode: back to idle by the follow-up command.
    QCOMPARE(board->commands(), (QList<quint8> {0x5B, 0x34}));
    QCOMPARE(CXCUtils::busyFlag, 0);
    QVERIFY(CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING));
}

void TestXcUtils::platformCommandCancelsTheSelfTest()
{
    // The shell creates the sensor interface itself, so startServiceMode must not be called here;
    // it would create a second one.
    CServiceMode shell(nullptr, StartOptions());
    QCOMPARE(device->io.createdSensorStates, QList<int> {8});
    QVERIFY(board->cycle());
    board->queueServiceReport(SensorService::SELF_TEST, -5);
    int waits = 0;
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        // Sending the command through a timer delivers it during event processing, in the middle
        // of the running self test.
        if (ms == 100 && ++waits == 2)
            QTimer::singleShot(0, [this] { device->io.emitCommand(IoManager::GOTO_STANDBY); });
    });

    QCOMPARE(CXCUtils::executeXcSelftest(nullptr, nullptr), -5);
    QCOMPARE(waits, 2);
    QCOMPARE(CXCUtils::busyFlag, 0);
    // The standby waits for the next poll of the shell, which finds the test ended.
    QCOMPARE(device->io.powerOffCount, 0);
    auto *poll = shell.findChild<QTimer *>(QStringLiteral("shutdownPollTimer"));
    QVERIFY(poll && poll->isActive());
    // The timer is stopped and its signal raised by hand, so exactly one poll takes place without
    // waiting for real time.
    poll->stop();
    QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
    QCOMPARE(device->io.powerOffCount, 1);
}

void TestXcUtils::desktopWithoutController()
{
    // No board and no serial line, as on the desktop.
    board.reset();
    device.reset();
    device = std::make_unique<TestDevice>();
    QList<int> waits;
    CXCUtils::setSleepHandler([&waits](int ms) { waits.append(ms); });

    QLabel label;
    QCOMPARE(CXCUtils::executeXcSelftest(&label, nullptr), -1);
    QCOMPARE(lines("xc offline, assuming running Basissoftware", 1), 1);
    QCOMPARE(lines("Could not open com port.", 3), 1);
    QCOMPARE(label.text(), QStringLiteral("XC state is 1"));
    QVERIFY(!device->io.getSensors());
    // One pass, then the wait for the service mode, which never comes.
    QCOMPARE(waits, QList<int>(20, 100));
    QCOMPARE(CXCUtils::busyFlag, 0);

    QCOMPARE(CXCUtils::doGaXc(500), 0);

    IntegerEinstellParameter *mode = parameter(Set::B_MODE);
    const int modeBefore = mode->value();
    const int o2Before = parameter(Set::O2)->value();
    // An unlikely start value shows whether the call writes to the variable at all.
    int last = 12345;
    int maximum = 12345;
    QCOMPARE(CXCUtils::measureBleedTime(&label, nullptr, &last, &maximum), 0);
    // Stopped at its first pass, the settings restored.
    QCOMPARE(last, 12345);
    // The measurement puts in settings of its own, so mode and O2 must be back even when it ends
    // at once.
    QCOMPARE(mode->value(), modeBefore);
    QCOMPARE(parameter(Set::O2)->value(), o2Before);
    QCOMPARE(CXCUtils::busyFlag, 0);
}

void TestXcUtils::gaTest_data()
{
    QTest::addColumn<bool>("triggers");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("waits");
    // Triggered 200 ms after the request: seen after the tenth wait of 20 ms.
    QTest::newRow("triggered") << true << 1 << 10;
    QTest::newRow("never triggered") << false << 0 << 200 / 20 + 5;
}

void TestXcUtils::gaTest()
{
    QFETCH(bool, triggers);
    QFETCH(int, result);
    QFETCH(int, waits);

    QVERIFY(startServiceMode());
    board->setGaTriggers(triggers);
    int gaWaits = 0;
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        // The restart before the test waits too, with other lengths, so only the 20 ms waits are
        // counted.
        if (ms == 20)
            ++gaWaits;
    });
    QCOMPARE(CXCUtils::doGaXc(200), result);
    QCOMPARE(gaWaits, waits);
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 3}));
    // The result is 1 or 0, so it also serves as the expected number of log lines.
    QCOMPARE(lines("ga triggered!", 1), result);
}

void TestXcUtils::bleedTime()
{
    QVERIFY(startServiceMode());
    // Each of these values differs from the substitute used during the measurement, except VT,
    // which has to stay as it is.
    const int values[][2] = {{Set::PATIENT, 2}, {Set::NIV, 1},  {Set::B_MODE, 2},
                             {Set::VT, 500},    {Set::PEEP, 5}, {Set::O2, 40}};
    for (const auto &[id, value] : values)
        parameter(id)->setValue(value);
    CXCUtils::VentSettings before {};
    QCOMPARE(CXCUtils::saveVentilationSettings(&before), 0);

    // Each report stands for two cycles, one wait of 20 ms. While it starts, the lower half
    // holds the negated state and the upper half the negated error (all ones for none).
    const int reports[] = {int(0xFFFEFFFBu), -7, 1 | 500 << 16, 4 | 300 << 16, 5 | 250 << 16};
    for (int report : reports) {
        board->queueServiceReport(SensorService::BLEED_TIME_TEST, report);
        board->queueServiceReport(SensorService::BLEED_TIME_TEST, report);
    }
    QLabel label;
    int running = 1;
    int waits = 0;
    QStringList texts;
    CXCUtils::VentSettings during {};
    CXCUtils::setSleepHandler([&](int ms) {
        board->runFor(ms);
        if (ms != 20)
            return;
        // The label is read at the start of each wait, so it shows the report of the wait before;
        // the first text appears before any report was evaluated.
        texts.append(label.text());
        // At the first wait the substitute settings are already in force, which makes this the
        // moment to copy them.
        if (++waits == 1)
            CXCUtils::saveVentilationSettings(&during);
        // Five reports and the initial text make six texts, then the caller's flag ends the
        // measurement.
        if (waits == 6)
            running = 0;
    });
    int last = 0;
    int maximum = 0;
    QCOMPARE(CXCUtils::measureBleedTime(&label, &running, &last, &maximum), 0);

    QCOMPARE(texts,
             (QStringList {"Initializing (XC state is 1, error 0) ...",
                           "Initializing (XC state is 5, error 2) ...",
                           "Initializing (XC state is 7, error 0) ...",
                           "Bleed time of mixing chamber (cycle 1): 500ms max: 0ms",
                           "Bleed time of mixing chamber (cycle 4): 300ms max: 300ms",
                           "Bleed time of mixing chamber (cycle 5): 250ms max: 300ms"}));
    QCOMPARE(last, 5 | 250 << 16);
    // The 500 ms of cycle 1 do not enter the maximum, the 300 ms of cycle 4 do, and the later 250
    // ms leave it unchanged.
    QCOMPARE(maximum, 300);

    // The substitute settings while it ran; VT is kept.
    QCOMPARE(during.patient, 0);
    QCOMPARE(during.niv, 0);
    QCOMPARE(during.mode, 6);
    QCOMPARE(during.vt, 500);
    QCOMPARE(during.pmax, 20);
    QCOMPARE(during.pinsp, 20);
    QCOMPARE(during.peep, 0);
    QCOMPARE(during.freq, 20);
    QCOMPARE(during.ti, 1000);
    QCOMPARE(during.o2, 100);

    // Back in service idle with the settings of before.
    CXCUtils::VentSettings after {};
    QCOMPARE(CXCUtils::saveVentilationSettings(&after), 0);
    // Comparing the raw bytes covers each field of the record at once.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&after), sizeof after),
             QByteArray(reinterpret_cast<const char *>(&before), sizeof before));
    QCOMPARE(board->commands(), (QList<quint8> {0x5B, 0x0B, 0x5B}));
    // State 6 is the bleed time test; afterwards the interface is created in service idle again.
    QCOMPARE(device->io.createdSensorStates, (QList<int> {8, 6, 8, 8}));
    QVERIFY(CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING));
    QCOMPARE(CXCUtils::busyFlag, 0);
}

void TestXcUtils::ventilationSettingsNeedARecord()
{
    // Both calls report a null record with -1 and need neither an interface nor a board cycle for
    // that.
    QCOMPARE(CXCUtils::saveVentilationSettings(nullptr), -1);
    QCOMPARE(CXCUtils::applyVentilationSettings(nullptr), -1);
}

CORVANA_TEST_MAIN(TestXcUtils)
#include "tst_cxcutils.moc"
