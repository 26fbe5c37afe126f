// The sensor test pages against the scripted XC board: the board runs while the pages wait
// for its records, restarts into its service states and keeps the calibration memory.
#include "control/link/sensorinterface.h"
#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xctestdata.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagetestsambient.h"
#include "servicemode/cpagetestsco2.h"
#include "servicemode/cpagetestsflow.h"
#include "servicemode/cpagetestspressure.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"
#include "servicemode/valvehandler.h"
#include "support/testdevice.h"
#include "support/testmain.h"
#include "support/xcresponder.h"

#include <QTimer>

#include <memory>

namespace {

using Set = EinstellParameterSet;

constexpr int AMBIENT = 13;
constexpr int FLOW = 14;
constexpr int CO2 = 15;
constexpr int PRESSURE = 16;
constexpr int MODULE_TESTS = 8;

constexpr quint8 CMD_STOP = 0x0B;
constexpr quint8 CMD_EEPROM_WRITE = 0x51;

// Opens the protected parts that the tests look at or drive.
template<class Base> class Page : public Base
{
public:
    using Base::Base;
    // The 20-ms key guard has passed.
    void settle()
    {
        this->keyEventKillTimer.stop();
        this->keyEventKillTimerExpired();
    }
    int key(int k) { return this->keyPressEvent(k); }
    // The last valve step lies long enough back for the next to be a fine one.
    void valvesStill() { this->valveRepeatTimer.stop(); }
};

// The board, the shared view and one page of each kind, as the shell holds them.
struct Rig
{
    Rig()
        : view(&shell)
        , ambient(&shell, AMBIENT, &view)
        , flow(&shell, FLOW, &view)
        , co2(&shell, CO2, &view)
        , pressure(&shell, PRESSURE, &view)
    {
        board.serveServiceMode(device.io);
    }
    ~Rig()
    {
        CXCUtils::setSleepHandler({});
        stopSensors();
    }

    // The controller in its service mode: an interface in service idle, reported running.
    bool startServiceMode()
    {
        device.io.createSensors(SensorService::SERVICE_IDLE);
        board.cycle();
        device.io.getSensors()->getSensorFifo().clear();
        return CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING) != nullptr;
    }
    // Opened from "Module Tests": entered and in edit mode.
    template<class P> void open(P &page)
    {
        page.enterAction();
        page.enterEditMode();
    }
    CStandardPage *page(int id)
    {
        switch (id) {
        case AMBIENT:
            return &ambient;
        case FLOW:
            return &flow;
        case CO2:
            return &co2;
        default:
            return &pressure;
        }
    }
    void openPage(int id)
    {
        page(id)->enterAction();
        page(id)->enterEditMode();
    }

    QString value(int row) const { return view.rightLabels[row]->valuePart()->text(); }
    QString unit(int row) const { return view.rightLabels[row]->unitPart()->text(); }
    QString plain(int row) const { return view.rightLabels[row]->text(); }
    QString hint() const { return view.hintLabel->text(); }
    int lines(const QString &text, int level = -1) const
    {
        return device.io.countLines(QLatin1Char('"') + text + QLatin1Char('"'), level);
    }
    static int parameter(int id) { return global::datenpool->getEPByID(id)->value(); }

    TestDevice device;
    XcResponder board;
    QWidget shell;
    CStandardView view;
    Page<CPageTestsAmbient> ambient;
    Page<CPageTestsFlow> flow;
    Page<CPageTestsCO2> co2;
    Page<CPageTestsPressure> pressure;
};

XcTestData pressures(int input, int valve, int peep = 0, int device = 0, int patient = 0,
                     int atmospheric = 0)
{
    XcTestData data;
    data.setWord(XcTestData::INPUT_PRESSURE, quint16(input));
    data.setWord(XcTestData::VALVE_PRESSURE, quint16(valve));
    data.setWord(XcTestData::PEEP_PRESSURE, quint16(qint16(peep)));
    data.setWord(XcTestData::DEVICE_PRESSURE, quint16(qint16(device)));
    data.setWord(XcTestData::PATIENT_PRESSURE, quint16(qint16(patient)));
    data.setWord(XcTestData::ATMOSPHERIC_PRESSURE, quint16(atmospheric));
    return data;
}

SyTavenData flowSensor(bool valid, float flow)
{
    SyTavenData data;
    data.valid = valid;
    data.flow = flow;
    data.vte = 450;
    data.vti = 470;
    data.te = 2.5f;
    data.ti = 1.25f;
    data.mve = 7.2f;
    data.af = 12.0f;
    return data;
}

// Production offsets of the pressure sensors by word: PEEP 4, device 3, patient 2,
// atmospheric 7; their user offsets lie 8 words higher.
constexpr int PRODUCTION_WORDS[] = {2, 3, 4, 7};

} // namespace

class TestSensorTestPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refreshEveryHalfSecond();
    void ambientRows();
    void valveKeys_data();
    void valveKeys();
    void flowRows_data();
    void flowRows();
    void flowRegulation_data();
    void flowRegulation();
    void flowRegulationIsNotReentered();
    void flowDownAtZeroDoesNothing();
    void co2Rows_data();
    void co2Rows();
    void co2ModuleToggle();
    void co2ZeroCalibration_data();
    void co2ZeroCalibration();
    void co2Pump();
    void pressureRanges_data();
    void pressureRanges();
    void pressureRowsAndHints();
    void pressureCalibration_data();
    void pressureCalibration();
    void pressureCalibrationError();
    void noRefreshWhileCalibrating();
    void atmosphericEntry_data();
    void atmosphericEntry();
    void atmosphericConfirmRunsOnce();
    void eepromReset();

private:
    std::unique_ptr<Rig> rig;
};

void TestSensorTestPages::init()
{
    CXCUtils::busyFlag = 0;
    CStandardPage::bypassCurrent = 0;
    CStandardPage::injectorCurrent = 0;
    rig = std::make_unique<Rig>();
}

void TestSensorTestPages::cleanup()
{
    rig.reset();
    CXCUtils::busyFlag = 0;
}

void TestSensorTestPages::refreshEveryHalfSecond()
{
    for (int id : {AMBIENT, FLOW, CO2, PRESSURE}) {
        QCOMPARE(rig->page(id)->getUpdateInterval(), 500);
        rig->openPage(id);
        // Enter on BACK returns to "Module Tests".
        QCOMPARE(rig->page(id)->keyPressEvent(Qt::Key_Return), MODULE_TESTS);
        rig->page(id)->leaveAction();
    }
}

void TestSensorTestPages::ambientRows()
{
    QVERIFY(rig->startServiceMode());
    XcTestData data;
    data.setByte(XcTestData::DEVICE_TEMPERATURE, quint8(qint8(-3)));
    data.setWord(XcTestData::GAS_TEMPERATURE, 245);
    data.setByte(XcTestData::O2_CONCENTRATION, 21);
    data.setWord(XcTestData::MOLAR_MASS, 28960);
    data.setWord(XcTestData::BYPASS_CURRENT, 1234);
    rig->board.queueTestData(data);

    rig->open(rig->ambient);
    QCOMPARE(rig->view.leftLabels[1]->text(), QStringLiteral("Internal Gas Temperature"));
    QCOMPARE(rig->value(0), QStringLiteral("0.0"));
    QCOMPARE(rig->value(3), QStringLiteral("0.00"));
    QCOMPARE(rig->unit(4), QStringLiteral("BACK"));
    QCOMPARE(rig->view.rightLabels[4]->style(), int(CLabel::STYLE_SELECTED));
    QCOMPARE(rig->view.rightLabels[0]->style(), int(CLabel::STYLE_NORMAL));
    QCOMPARE(rig->view.rightLabels[2]->fraction(), 0.5f);
    QVERIFY(!rig->view.rightLabels[4]->isHidden());
    QVERIFY(rig->view.rightLabels[5]->isHidden());
    QVERIFY(rig->view.leftLabels[4]->isHidden());

    rig->ambient.timerAction();
    const QString expected[][2]
        = {{"-3.0", "\u00B0C"}, {"24.5", "\u00B0C"}, {"21.0", "%"}, {"28.96", "g/mol"}};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(rig->value(row), expected[row][0]);
        QCOMPARE(rig->unit(row), expected[row][1]);
    }
    QVERIFY(rig->view.softkeyLabels[5]->text().contains(QStringLiteral("123.4 mA")));

    // No key moves the cursor.
    QCOMPARE(rig->ambient.key(Qt::Key_Up), AMBIENT);
    QCOMPARE(rig->ambient.getCursorRow(), 4);
    rig->ambient.leaveAction();
    QCOMPARE(rig->view.rightLabels[2]->fraction(), CStandardView::ROW_FRACTION);
    QCOMPARE(rig->view.rightLabels[4]->fraction(), CStandardView::ROW_FRACTION);
}

void TestSensorTestPages::valveKeys_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("bypass");
    QTest::addColumn<int>("injector");
    for (int page : {AMBIENT, FLOW, PRESSURE}) {
        const QByteArray name = QByteArray::number(page);
        QTest::newRow(name + " bypass down") << page << int(Qt::Key_1) << 4 << 5;
        QTest::newRow(name + " bypass up") << page << int(Qt::Key_2) << 6 << 5;
        QTest::newRow(name + " injector down") << page << int(Qt::Key_3) << 5 << 4;
        QTest::newRow(name + " injector up") << page << int(Qt::Key_4) << 5 << 6;
    }
}

void TestSensorTestPages::valveKeys()
{
    QFETCH(int, page);
    QFETCH(int, key);
    QFETCH(int, bypass);
    QFETCH(int, injector);

    CStandardPage::bypassCurrent = 5;
    CStandardPage::injectorCurrent = 5;
    rig->openPage(page);
    // The legend offers the valves on encoders 0 and 1.
    QCOMPARE(rig->view.softkeyLabels[3]->text(), QStringLiteral("Bypass Valve:\n5 mA"));
    QCOMPARE(rig->view.softkeyLabels[3]->style(), int(CLabel::STYLE_SELECTED));
    switch (page) {
    case AMBIENT:
        rig->ambient.valvesStill();
        break;
    case FLOW:
        rig->flow.valvesStill();
        break;
    default:
        rig->pressure.valvesStill();
        break;
    }
    QCOMPARE(rig->page(page)->keyPressEvent(key), page);
    QCOMPARE(CStandardPage::bypassCurrent, bypass);
    QCOMPARE(CStandardPage::injectorCurrent, injector);
    // The stepped valve's current goes to the controller (in 0.1 mA).
    const bool injectorKey = key == Qt::Key_3 || key == Qt::Key_4;
    QCOMPARE(ValveHandler::instance()->target(injectorKey ? 1 : 0),
             (injectorKey ? injector : bypass) * 10);
    rig->page(page)->leaveAction();
}

void TestSensorTestPages::flowRows_data()
{
    QTest::addColumn<bool>("olderValid");
    QTest::addColumn<bool>("newestValid");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("hint");
    QTest::newRow("valid") << true << true << "5.50"
                           << "";
    // One invalid record among those averaged spoils the mean; only the newest one decides
    // the hint.
    QTest::newRow("older record invalid") << false << true << "nan"
                                          << "";
    QTest::newRow("newest record invalid") << true << false << "nan"
                                           << "Sytaven data invalid!";
}

void TestSensorTestPages::flowRows()
{
    QFETCH(bool, olderValid);
    QFETCH(bool, newestValid);
    QFETCH(QString, flow);
    QFETCH(QString, hint);

    QVERIFY(rig->startServiceMode());
    XcTestData data;
    data.setWord(XcTestData::INTERNAL_FLOW, 123);
    rig->board.queueTestData(data);
    rig->open(rig->flow);
    for (int row = 0; row < 8; ++row)
        QCOMPARE(rig->plain(row), QStringLiteral("-"));
    QCOMPARE(rig->plain(8), QStringLiteral("BACK"));
    QCOMPARE(rig->view.hintLabel->geometry(), QRect(85, 400, 630, 30));
    QVERIFY(!rig->view.hintLabel->isHidden());

    // The 40 records averaged: 39 older ones and the newest.
    rig->board.setSyTaven(flowSensor(olderValid, 5.5f));
    rig->board.cycle(39);
    rig->board.setSyTaven(flowSensor(newestValid, 5.5f));
    rig->board.cycle(1);
    rig->flow.timerAction();

    QCOMPARE(rig->value(0), QStringLiteral("12.30"));
    QVERIFY2(rig->value(1).contains(flow), qPrintable(rig->value(1)));
    const QString expected[][2] = {{"450", "ml"}, {"470", "ml"},     {"2.50", "s"},
                                   {"1.25", "s"}, {"7.20", "l/min"}, {"12.00", "1/min"}};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(rig->value(i + 2), expected[i][0]);
        QCOMPARE(rig->unit(i + 2), expected[i][1]);
    }
    QCOMPARE(rig->hint(), hint);
    rig->flow.leaveAction();
    QCOMPARE(rig->view.hintLabel->geometry(), CStandardView::HINT_GEOMETRY);
    QVERIFY(rig->view.hintLabel->isHidden());
}

void TestSensorTestPages::flowRegulation_data()
{
    QTest::addColumn<bool>("byLeaving");
    QTest::newRow("encoder down to 0") << false;
    QTest::newRow("leaving the page") << true;
}

void TestSensorTestPages::flowRegulation()
{
    QFETCH(bool, byLeaving);

    QVERIFY(rig->startServiceMode());
    rig->open(rig->flow);
    QCOMPARE(rig->parameter(Set::B_MODE), 2);

    // The first step up restarts the controller into its flow regulation.
    QCOMPARE(rig->flow.key(Qt::Key_6), FLOW);
    QCOMPARE(rig->lines(QStringLiteral("starting flow reg"), 1), 1);
    QCOMPARE(rig->parameter(Set::B_MODE), 13);
    QCOMPARE(rig->parameter(Set::PRAEOXY), 1);
    QCOMPARE(rig->device.io.createdSensorStates.last(), int(SensorService::FLOW_REGULATION));
    QVERIFY(CXCUtils::getSensorsInState(SensorService::FLOW_REGULATION));

    // Further steps only raise the flow.
    const int interfaces = rig->device.io.sensorGeneration();
    rig->flow.key(Qt::Key_6);
    rig->flow.key(Qt::Key_6);
    QCOMPARE(rig->parameter(Set::PRAEOXY), 3);
    QCOMPARE(rig->device.io.sensorGeneration(), interfaces);
    rig->flow.timerAction();
    QCOMPARE(rig->view.softkeyLabels[5]->text(), QStringLiteral("Flow 3 l/min"));
    QCOMPARE(rig->plain(0), QStringLiteral("-"));

    QVERIFY(!rig->board.commands().contains(CMD_STOP));
    if (byLeaving) {
        rig->flow.leaveAction();
    } else {
        rig->flow.key(Qt::Key_5);
        rig->flow.key(Qt::Key_5);
        QVERIFY(!rig->board.commands().contains(CMD_STOP));
        rig->flow.key(Qt::Key_5);
    }
    QCOMPARE(rig->lines(QStringLiteral("stopping flow reg"), 1), 1);
    QVERIFY(rig->board.commands().contains(CMD_STOP));
    QCOMPARE(rig->flow.getFlowSetpoint(), 0);
    QCOMPARE(rig->parameter(Set::PRAEOXY), 0);
    // Back in the service mode's idle state.
    QCOMPARE(rig->device.io.createdSensorStates.last(), int(SensorService::SERVICE_IDLE));
    QVERIFY(CXCUtils::getSensorsInState(SensorService::SERVICE_RUNNING));
}

void TestSensorTestPages::flowRegulationIsNotReentered()
{
    QVERIFY(rig->startServiceMode());
    rig->open(rig->flow);
    // A second step arrives while the regulation starts.
    QTimer::singleShot(0, &rig->shell, [this] { rig->flow.key(Qt::Key_6); });
    rig->flow.key(Qt::Key_6);
    QCOMPARE(rig->flow.getFlowSetpoint(), 1);
    QCOMPARE(rig->parameter(Set::PRAEOXY), 1);
    QCOMPARE(rig->lines(QStringLiteral("starting flow reg")), 1);
    rig->flow.leaveAction();
}

void TestSensorTestPages::flowDownAtZeroDoesNothing()
{
    QVERIFY(rig->startServiceMode());
    rig->open(rig->flow);
    const int interfaces = rig->device.io.sensorGeneration();
    rig->flow.key(Qt::Key_5);
    rig->flow.leaveAction();
    QCOMPARE(rig->flow.getFlowSetpoint(), 0);
    QCOMPARE(rig->device.io.sensorGeneration(), interfaces);
    QVERIFY(rig->board.commands().isEmpty());
    QCOMPARE(rig->device.io.countLines(QStringLiteral("flow reg")), 0);
}

void TestSensorTestPages::co2Rows_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("measurement");
    QTest::addColumn<QString>("pressure");
    QTest::newRow("valid") << true << "4.2"
                           << "1013.0";
    QTest::newRow("not valid") << false << "-1.0"
                               << "-1.0";
}

void TestSensorTestPages::co2Rows()
{
    QFETCH(bool, valid);
    QFETCH(QString, measurement);
    QFETCH(QString, pressure);

    QVERIFY(rig->startServiceMode());
    XcMeasuredData co2;
    co2.valid = valid;
    co2.co2Percent = 4.2f;
    co2.co2Pressure = 1013;
    rig->board.setCo2(co2);
    rig->open(rig->co2);
    QCOMPARE(rig->view.leftLabels[0]->text(), QStringLiteral("CO\u2082 Measurement"));
    QCOMPARE(rig->plain(0), QStringLiteral("-"));
    QCOMPARE(rig->plain(2), QStringLiteral("start"));
    QCOMPARE(rig->plain(3), QStringLiteral("yes"));
    QCOMPARE(rig->co2.getCursorRow(), 4);
    QCOMPARE(rig->view.rightLabels[4]->style(), int(CLabel::STYLE_SELECTED));

    rig->co2.timerAction();
    QCOMPARE(rig->value(0), measurement);
    QCOMPARE(rig->unit(0), QStringLiteral("vol%"));
    QCOMPARE(rig->value(1), pressure);
    QCOMPARE(rig->unit(1), QStringLiteral("hPa"));

    // Rows 0 and 1 only show values: the cursor passes over them.
    rig->co2.key(Qt::Key_Down);
    QCOMPARE(rig->co2.getCursorRow(), 2);
    rig->co2.key(Qt::Key_Up);
    QCOMPARE(rig->co2.getCursorRow(), 4);
    rig->co2.leaveAction();
    QCOMPARE(rig->co2.getCursorRow(), 2);
}

void TestSensorTestPages::co2ModuleToggle()
{
    rig->open(rig->co2);
    rig->co2.key(Qt::Key_Up);
    QCOMPARE(rig->co2.getCursorRow(), 3);
    rig->co2.key(Qt::Key_Return);
    QCOMPARE(rig->parameter(Set::CO2Module), 0);
    QCOMPARE(rig->plain(3), QStringLiteral("no"));
    QCOMPARE(rig->lines(QStringLiteral("User set CO2modulePresent to 'no'."), 1), 1);
    rig->co2.key(Qt::Key_Return);
    QCOMPARE(rig->parameter(Set::CO2Module), 1);
    QCOMPARE(rig->plain(3), QStringLiteral("yes"));
    QCOMPARE(rig->lines(QStringLiteral("User set CO2modulePresent to 'yes'."), 1), 1);

    // The page shows the stored state when it is opened again.
    rig->co2.key(Qt::Key_Return);
    rig->co2.leaveAction();
    rig->open(rig->co2);
    QCOMPARE(rig->plain(3), QStringLiteral("no"));
}

void TestSensorTestPages::co2ZeroCalibration_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("shown");
    QTest::newRow("succeeds") << true << QList<bool> {true} << 1 << "executed";
    QTest::newRow("fails") << true << QList<bool> {false} << 1 << "start";
    // A success earlier during the visit still counts.
    QTest::newRow("fails after a success") << true << QList<bool> {true, false} << 2 << "executed";
    QTest::newRow("controller not ready") << false << QList<bool> {true} << 0 << "start";
}

void TestSensorTestPages::co2ZeroCalibration()
{
    QFETCH(bool, ready);
    QFETCH(QList<bool>, results);
    QFETCH(int, calls);
    QFETCH(QString, shown);

    if (ready)
        QVERIFY(rig->startServiceMode());
    else
        rig->device.io.createSensors(SensorService::SERVICE_IDLE);
    rig->open(rig->co2);
    rig->co2.key(Qt::Key_Down);
    QCOMPARE(rig->co2.getCursorRow(), 2);
    for (bool result : results) {
        rig->device.io.co2.zeroCalibrationResult = result;
        rig->co2.settle();
        rig->co2.key(Qt::Key_Return);
    }
    QCOMPARE(rig->device.io.co2.zeroCalibrations, calls);
    QCOMPARE(rig->plain(2), shown);

    // A new visit starts without it.
    rig->co2.leaveAction();
    rig->open(rig->co2);
    QCOMPARE(rig->plain(2), QStringLiteral("start"));
}

void TestSensorTestPages::co2Pump()
{
    // Without a sensor interface there is no pump to run.
    rig->open(rig->co2);
    rig->co2.leaveAction();
    QCOMPARE(rig->device.io.co2.pumpStarts, 0);
    QCOMPARE(rig->device.io.co2.pumpStops, 0);

    QVERIFY(rig->startServiceMode());
    rig->open(rig->co2);
    QCOMPARE(rig->device.io.co2.pumpStarts, 1);
    QCOMPARE(rig->device.io.co2.pumpStops, 0);
    rig->co2.leaveAction();
    QCOMPARE(rig->device.io.co2.pumpStops, 1);
    QCOMPARE(rig->device.io.co2.zeroCalibrations, 0);
}

void TestSensorTestPages::pressureRanges_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("valve");
    QTest::addColumn<QString>("inputShown");
    QTest::addColumn<QString>("valveShown");
    QTest::newRow("below both ranges") << true << 1500 << 500 << "< 2000"
                                       << "< 800";
    QTest::newRow("within both ranges") << true << 2500 << 800 << "2500"
                                        << "800";
    QTest::newRow("range limits") << true << 2000 << 799 << "2000"
                                  << "< 800";
    QTest::newRow("just below") << true << 1999 << 2 << "< 2000"
                                << "< 800";
    QTest::newRow("nothing seen") << true << 1 << 0 << "1"
                                  << "0";
    QTest::newRow("controller not ready") << false << 1500 << 500 << "-1"
                                          << "-1";
}

void TestSensorTestPages::pressureRanges()
{
    QFETCH(bool, ready);
    QFETCH(int, input);
    QFETCH(int, valve);
    QFETCH(QString, inputShown);
    QFETCH(QString, valveShown);

    if (ready)
        QVERIFY(rig->startServiceMode());
    rig->board.queueTestData(pressures(input, valve, 1234, -56, 789, 1013));
    rig->open(rig->pressure);
    rig->pressure.timerAction();
    QCOMPARE(rig->value(0), inputShown);
    QCOMPARE(rig->value(1), valveShown);
    QCOMPARE(rig->unit(0), QStringLiteral("hPa"));
    if (ready) {
        QCOMPARE(rig->value(2), QStringLiteral("12.3"));
        QCOMPARE(rig->value(3), QStringLiteral("-0.6"));
        QCOMPARE(rig->value(4), QStringLiteral("7.9"));
        QCOMPARE(rig->value(5), QStringLiteral("1013"));
    } else {
        QCOMPARE(rig->value(5), QStringLiteral("-1"));
    }
    rig->pressure.leaveAction();
}

void TestSensorTestPages::pressureRowsAndHints()
{
    rig->open(rig->pressure);
    QCOMPARE(rig->view.leftLabels[6]->text(), QStringLiteral("Initialize eeprom"));
    QCOMPARE(rig->value(0), QStringLiteral("0"));
    QCOMPARE(rig->value(6), QStringLiteral("start"));
    QCOMPARE(rig->value(7), QStringLiteral("BACK"));
    QCOMPARE(rig->pressure.getCursorRow(), 7);
    QCOMPARE(rig->view.hintLabel->geometry(), QRect(85, 340, 625, 60));
    QVERIFY(!rig->view.hintLabel->isHidden());
    QCOMPARE(rig->hint(), QString());
    // UP, DOWN and ENTER beside the soft keys.
    QCOMPARE(rig->view.softkeyLabels[10]->text(), QStringLiteral("UP"));
    QCOMPARE(rig->view.softkeyLabels[8]->text(), QStringLiteral("ENTER"));

    const std::pair<int, const char *> upward[] = {
        {6, "Attention!\nResets all adjustable offsets, use with care!"},
        {5, "Press encoder to enter calibration pressure\nfor atmospheric pressure sensor!"},
        {4, "Press encoder to start zero calibration\nfor patient pressure sensor!"},
        {3, "Press encoder to start zero calibration\nfor device pressure sensor!"},
        {2, "Press encoder to start zero calibration\nfor PEEP sensor!"},
        // Rows 0 and 1 only show values.
        {7, ""},
    };
    for (const auto &[row, hint] : upward) {
        rig->pressure.key(Qt::Key_Up);
        QCOMPARE(rig->pressure.getCursorRow(), row);
        QCOMPARE(rig->hint(), QString::fromUtf8(hint));
        QCOMPARE(rig->view.rightLabels[row]->style(), int(CLabel::STYLE_SELECTED));
    }
    rig->pressure.key(Qt::Key_Down);
    QCOMPARE(rig->pressure.getCursorRow(), 2);
    // Enter on the value rows does nothing.
    rig->pressure.leaveAction();
}

void TestSensorTestPages::pressureCalibration_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("userWord");
    QTest::newRow("PEEP") << 2 << 1 << 12;
    QTest::newRow("device") << 3 << 2 << 11;
    QTest::newRow("patient") << 4 << 0 << 10;
}

void TestSensorTestPages::pressureCalibration()
{
    QFETCH(int, row);
    QFETCH(int, sensor);
    QFETCH(int, userWord);

    QVERIFY(rig->startServiceMode());
    for (int word : PRODUCTION_WORDS)
        rig->board.setEepromWord(word, quint16(1000 + word));
    // Every pressure reads 0: a zero calibration then keeps the production offset as the
    // user offset of the sensor calibrated.
    rig->board.queueTestData(pressures(2500, 900));
    rig->open(rig->pressure);
    while (rig->pressure.getCursorRow() != row)
        rig->pressure.key(Qt::Key_Up);
    QCOMPARE(rig->pressure.key(Qt::Key_Return), PRESSURE);

    QCOMPARE(rig->lines(QStringLiteral("going to calibrate sensor %1").arg(sensor), 1), 1);
    QCOMPARE(rig->device.io.countLines(QStringLiteral("going to calibrate sensor")), 1);
    QCOMPARE(rig->device.io.countLines(QStringLiteral(", actual 0,")), 1);
    for (int word : PRODUCTION_WORDS) {
        const int user = word + 8;
        QCOMPARE(int(rig->board.eepromWord(user)), user == userWord ? 1000 + word : 0);
        QCOMPARE(int(rig->board.eepromWord(word)), 1000 + word);
    }
    QCOMPARE(rig->hint(), QStringLiteral("Calibration done."));
    // Keys wait for the guard after the calibration.
    QVERIFY(!rig->pressure.areKeyEventsEnabled());
    rig->pressure.settle();
    QVERIFY(rig->pressure.areKeyEventsEnabled());
    rig->pressure.leaveAction();
}

void TestSensorTestPages::pressureCalibrationError()
{
    QVERIFY(rig->startServiceMode());
    rig->board.setEepromWriteProtected(true);
    rig->board.setEepromWord(2, 900);
    rig->open(rig->pressure);
    while (rig->pressure.getCursorRow() != 4)
        rig->pressure.key(Qt::Key_Up);
    rig->pressure.key(Qt::Key_Return);
    QCOMPARE(rig->hint(), QStringLiteral("Calibration error!"));
    rig->pressure.leaveAction();
}

void TestSensorTestPages::noRefreshWhileCalibrating()
{
    QVERIFY(rig->startServiceMode());
    rig->board.queueTestData(pressures(2500, 900));
    rig->open(rig->pressure);
    while (rig->pressure.getCursorRow() != 2)
        rig->pressure.key(Qt::Key_Up);
    // The refresh falls due while the calibration runs.
    QString hintMeanwhile;
    QTimer::singleShot(0, &rig->shell, [this, &hintMeanwhile] {
        hintMeanwhile = rig->hint();
        rig->pressure.timerAction();
    });
    rig->pressure.key(Qt::Key_Return);
    QCOMPARE(hintMeanwhile, QStringLiteral("Calibration in progress, please wait..."));
    QCOMPARE(rig->value(0), QStringLiteral("0"));
    QCOMPARE(rig->hint(), QStringLiteral("Calibration done."));
    rig->pressure.leaveAction();
}

void TestSensorTestPages::atmosphericEntry_data()
{
    // Up lowers, Down raises the target by 1 hPa.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("userOffset");
    QTest::newRow("no change") << QList<int> {} << 1013 << 0;
    // (1013 - 1015) / 0.244125724 + 1007 + 0.5, truncated.
    QTest::newRow("raised by 2 hPa") << QList<int> {Qt::Key_Down, Qt::Key_Down} << 1015 << 999;
    QTest::newRow("down and up again") << QList<int> {Qt::Key_Up, Qt::Key_Down} << 1013 << 0;
}

void TestSensorTestPages::atmosphericEntry()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, target);
    QFETCH(int, userOffset);

    QVERIFY(rig->startServiceMode());
    rig->board.setEepromWord(7, 1007);
    rig->board.queueTestData(pressures(2500, 900, 0, 0, 0, 1013));
    rig->open(rig->pressure);
    rig->pressure.timerAction();
    rig->pressure.key(Qt::Key_Up);
    rig->pressure.key(Qt::Key_Up);
    QCOMPARE(rig->pressure.getCursorRow(), 5);
    rig->pressure.key(Qt::Key_Return);

    QVERIFY(rig->pressure.isAtmosphericEntryActive());
    QVERIFY(!rig->pressure.areKeyEventsEnabled());
    QCOMPARE(rig->pressure.getAtmosphericTarget(), 1013);
    QCOMPARE(rig->view.rightLabels[5]->style(), int(CLabel::STYLE_PASSED));
    QCOMPARE(rig->hint(),
             QStringLiteral("Please edit target value with push-encoder!\nPress OK when ready!"));

    for (int key : keys)
        rig->pressure.key(key);
    QCOMPARE(rig->pressure.getAtmosphericTarget(), target);
    // The refresh leaves the target being entered in its row.
    rig->pressure.timerAction();
    QCOMPARE(rig->value(5), QString::number(target));
    // The valve keys wait for the entry's end.
    rig->pressure.key(Qt::Key_2);
    QCOMPARE(CStandardPage::bypassCurrent, 0);

    const int writesBefore = int(rig->board.commands().count(CMD_EEPROM_WRITE));
    rig->pressure.key(Qt::Key_Return);
    QVERIFY(!rig->pressure.isAtmosphericEntryActive());
    QCOMPARE(rig->view.rightLabels[5]->style(), int(CLabel::STYLE_SELECTED));
    const bool calibrated = target != 1013;
    QCOMPARE(rig->device.io.countLines(QStringLiteral("going to calibrate sensor 5")),
             calibrated ? 1 : 0);
    QCOMPARE(rig->device.io.countLines(QStringLiteral("going to calibrate")), calibrated ? 1 : 0);
    if (!calibrated)
        QCOMPARE(int(rig->board.commands().count(CMD_EEPROM_WRITE)), writesBefore);
    QCOMPARE(int(rig->board.eepromWord(15)), userOffset);
    QCOMPARE(rig->hint(), calibrated ? QStringLiteral("Calibration done.") : QString());

    // Back in navigation once the guard has passed.
    rig->pressure.settle();
    rig->pressure.key(Qt::Key_Down);
    QCOMPARE(rig->pressure.getCursorRow(), 6);
    rig->pressure.leaveAction();
}

void TestSensorTestPages::atmosphericConfirmRunsOnce()
{
    QVERIFY(rig->startServiceMode());
    rig->board.setEepromWord(7, 1007);
    rig->board.queueTestData(pressures(2500, 900, 0, 0, 0, 1013));
    rig->open(rig->pressure);
    rig->pressure.timerAction();
    rig->pressure.key(Qt::Key_Up);
    rig->pressure.key(Qt::Key_Up);
    rig->pressure.key(Qt::Key_Return);
    rig->pressure.key(Qt::Key_Down);
    // A second press arrives while the calibration processes events.
    QTimer::singleShot(0, &rig->shell, [this] { rig->pressure.key(Qt::Key_Return); });
    rig->pressure.key(Qt::Key_Return);
    QCOMPARE(rig->device.io.countLines(QStringLiteral("going to calibrate sensor 5")), 1);
    QVERIFY(!rig->pressure.isAtmosphericEntryActive());
    rig->pressure.leaveAction();
}

void TestSensorTestPages::eepromReset()
{
    QVERIFY(rig->startServiceMode());
    for (int word = 0; word < 64; ++word)
        rig->board.setEepromWord(word, quint16(0x1111 + word));
    rig->open(rig->pressure);
    rig->pressure.key(Qt::Key_Up);
    QCOMPARE(rig->pressure.getCursorRow(), 6);
    rig->pressure.key(Qt::Key_Return);
    QCOMPARE(rig->hint(), QStringLiteral("Calibration done."));
    for (int word = 0; word < 64; ++word) {
        const int expected = word == 5 ? 413 : word == 6 ? 400 : 0;
        QCOMPARE(int(rig->board.eepromWord(word)), expected);
    }
    rig->pressure.leaveAction();
}

CORVANA_TEST_MAIN(TestSensorTestPages)
#include "tst_csensortestpage.moc"
