/*
 * Tests the interface object that holds the sensor queue, the alarm queue and the command manager,
 * and the platform functions that create, find and delete it. Most slots run on one thread and
 * check the single instance rule, the start state, the queue limits and the fetching of alarm
 * records. The last one runs a board thread against the test thread: commands go out through the
 * manager, and acknowledgements come back inside sensor records. The platform is shared by all
 * slots, so its log is cleared before each one and its interface deleted after each one.
 */
#include "app/globals.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccommandack.h"
#include "control/link/xcstatusdata.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

class TestSensorInterface : public QObject
{
    Q_OBJECT

private slots:
    void init() { platform.clearRecords(); }
    // Runs even if a slot stops at a failed check, so the next one starts without an interface.
    // The result is false when there was none to delete, which does not matter here.
    void cleanup() { platform.deleteSensors(); }
    void platformKeepsAtMostOneInterface();
    void deleteWithoutInterfaceFails();
    void newInterfaceState_data();
    void newInterfaceState();
    void queuesHold150Records();
    void co2OperationsSucceed();
    void fetchAlarmSharedDataTakesTheAlarmQueue();
    void boardAndGuiThreadsExchangeCommandsAndRecords();

private:
    TestIoManager platform;
};

void TestSensorInterface::platformKeepsAtMostOneInterface()
{
    QVERIFY(platform.getSensors() == nullptr);
    SensorInterface *first = platform.createSensors(SensorInterface::Service::OFF);
    QVERIFY(first);
    QCOMPARE(platform.getSensors(), first);
    QVERIFY(platform.lines.isEmpty());

    // The second call asks for another state but gets the existing object, which keeps its state
    // OFF. The only other effect is one error line.
    SensorInterface *second = platform.createSensors(SensorInterface::Service::SERVICE_IDLE);
    QCOMPARE(second, first);
    QCOMPARE(second->getState(), SensorInterface::Service::OFF);
    QCOMPARE(platform.countLines(QStringLiteral("\"already exists!\""), LOG_LEVEL_ERROR), 1);
    QCOMPARE(platform.lines.size(), 1);

    QVERIFY(platform.deleteSensors());
    QVERIFY(platform.getSensors() == nullptr);
    // After the delete the first pointer is no longer valid, and the new object takes the
    // requested state.
    SensorInterface *third = platform.createSensors(SensorInterface::Service::SERVICE_IDLE);
    QVERIFY(third);
    QCOMPARE(third->getState(), SensorInterface::Service::SERVICE_IDLE);
}

void TestSensorInterface::deleteWithoutInterfaceFails()
{
    QVERIFY(!platform.deleteSensors());
    // Deleting when there is no interface is reported by the result alone, without a log line.
    QVERIFY(platform.lines.isEmpty());
}

void TestSensorInterface::newInterfaceState_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("normal operation") << int(SensorInterface::Service::OFF);
    QTest::newRow("self test") << int(SensorInterface::Service::SELF_TEST);
    QTest::newRow("service idle") << int(SensorInterface::Service::SERVICE_IDLE);
}

void TestSensorInterface::newInterfaceState()
{
    QFETCH(int, state);
    // The table stores the state as an int, so it is converted back to the enum here.
    SensorInterface sensors {SensorInterface::Service::State(state)};
    QCOMPARE(int(sensors.getState()), state);
    QCOMPARE(sensors.getError(), -1);
    QVERIFY(sensors.getSensorFifo().isEmpty());
    QVERIFY(sensors.getAlarmFifo().isEmpty());
    // Starting at 0xFF shows that the 0 below was written by the call; 0 means that no command is
    // waiting.
    quint8 command = 0xFF;
    quint8 params[4];
    sensors.getCmdManager().getCommandToSend(command, params);
    QCOMPARE(command, quint8(0));

    sensors.setState(SensorInterface::Service::SERVICE_RUNNING);
    QCOMPARE(sensors.getState(), SensorInterface::Service::SERVICE_RUNNING);
}

void TestSensorInterface::queuesHold150Records()
{
    SensorInterface sensors(SensorInterface::Service::OFF);
    for (int i = 0; i < 150; ++i) {
        QVERIFY(sensors.getSensorFifo().put(
            new SensorData(SyTavenData(), XcMeasuredData(), XcStatusData(), nullptr)));
        QVERIFY(sensors.getAlarmFifo().put(
            new AlarmSharedData(SyTavenData(), XcMeasuredData(), XcStatusData())));
    }
    // The 151st put returns false because the oldest record had to go. The new record is kept, so
    // the size stays at 150.
    QVERIFY(!sensors.getSensorFifo().put(
        new SensorData(SyTavenData(), XcMeasuredData(), XcStatusData(), nullptr)));
    QVERIFY(!sensors.getAlarmFifo().put(
        new AlarmSharedData(SyTavenData(), XcMeasuredData(), XcStatusData())));
    QCOMPARE(sensors.getSensorFifo().size(), 150u);
    QCOMPARE(sensors.getAlarmFifo().size(), 150u);
}

void TestSensorInterface::co2OperationsSucceed()
{
    SensorInterface sensors(SensorInterface::Service::OFF);
    QVERIFY(sensors.executeCO2Command());
    QCOMPARE(sensors.startCO2Pump(), 1);
    QCOMPARE(sensors.stopCO2Pump(), 1);
    // Neither argument of stop changes the state, as the check below shows.
    sensors.stop(true);
    sensors.stop(false);
    QCOMPARE(sensors.getState(), SensorInterface::Service::OFF);
}

void TestSensorInterface::fetchAlarmSharedDataTakesTheAlarmQueue()
{
    QVERIFY(fetchAlarmSharedData() == nullptr);

    SensorInterface *sensors = platform.createSensors(SensorInterface::Service::OFF);
    // An interface with an empty alarm queue gives the same null as no interface at all, so a
    // caller can't tell the two apart.
    QVERIFY(fetchAlarmSharedData() == nullptr);
    for (qint16 cycle = 1; cycle <= 3; ++cycle) {
        XcStatusData status;
        // The cycle count numbers the records 1 to 3, so their order in the chain can be checked.
        status.cycleCount = cycle;
        sensors->getAlarmFifo().put(new AlarmSharedData(SyTavenData(), XcMeasuredData(), status));
    }
    AlarmSharedData *chain = fetchAlarmSharedData();
    QVERIFY(chain);
    QCOMPARE(chain->cycleCount, qint16(1));
    QVERIFY(chain->next);
    QCOMPARE(chain->next->cycleCount, qint16(2));
    QVERIFY(chain->next->next);
    QCOMPARE(chain->next->next->cycleCount, qint16(3));
    QVERIFY(chain->next->next->next == nullptr);
    // The fetched chain belongs to the caller, and deleting its head frees the other two records
    // too.
    delete chain;
    QVERIFY(fetchAlarmSharedData() == nullptr);
}

// The board side runs on its own thread and only try-locks; the GUI side (this thread)
// places each command after it has seen the previous acknowledgement in the sensor records,
// as the data reduction does.
void TestSensorInterface::boardAndGuiThreadsExchangeCommandsAndRecords()
{
    SensorInterface *sensors = platform.createSensors(SensorInterface::Service::OFF);
    // The board thread uses these two by reference, so they must outlive it; the wait further down
    // makes sure of that.
    std::atomic<bool> stop {false};
    std::atomic<int> dropped {0};

    QThread *board = QThread::create([sensors, &stop, &dropped] {
        XCCmdManager &manager = sensors->getCmdManager();
        quint32 sequence = 0;
        while (!stop.load()) {
            quint8 command = 0;
            quint8 params[4];
            manager.getCommandToSend(command, params);
            XcCommandAck *ack = nullptr;
            if (command != 0) {
                // The manager is told before the acknowledgement enters the sensor queue. The
                // other way round, the GUI side could see it and add the next command while the
                // old one was still open.
                manager.acknowledgeCommand(command);
                ack = new XcCommandAck(command);
            }
            XcMeasuredData co2;
            // The first record carries 1, so it is greater than the 0 that the comparisons on the
            // other side start from.
            co2.reserved = ++sequence; // carries the cycle number
            XcStatusData status;
            if (!sensors->getAlarmFifo().put(new AlarmSharedData(SyTavenData(), co2, status)))
                ++dropped;
            // The acknowledgement now belongs to the record and is freed with it.
            if (!sensors->getSensorFifo().put(new SensorData(SyTavenData(), co2, status, ack)))
                ++dropped;
            // At two records per second-thousandth at most, a queue of 150 covers about 75 ms in
            // which the other side takes nothing.
            QThread::usleep(500);
        }
    });
    board->start();

    // Some codes come twice in a row, so a repeated command must be sent and acknowledged again
    // and not be taken for the one before it.
    const quint8 codes[] = {0x33, 0x33, 0x35, 0x47, 0x47, 0x36};
    QList<quint8> sent;
    QList<quint8> acknowledged;
    bool awaitingAck = false;
    bool refused = false;
    bool sensorOrderKept = true;
    bool alarmOrderKept = true;
    quint32 lastSensor = 0;
    quint32 lastAlarm = 0;
    QElapsedTimer timer;
    timer.start();
    // Ends after 60 acknowledgements or 3 seconds; the count check after the loop tells which it
    // was.
    while (acknowledged.size() < 60 && timer.elapsed() < 3000) {
        if (!awaitingAck) {
            // The seventh command finds six already sent, and 6 % 6 = 0 starts the list again.
            const quint8 code = codes[sent.size() % 6];
            refused |= !sensors->getCmdManager().addCommand(code, 0, 0, 0, 0);
            sent.append(code);
            awaitingAck = true;
        }
        SensorData *records = sensors->getSensorFifo().takeAll();
        for (SensorData *r = records; r; r = r->next) {
            // Numbers must rise strictly, so a repeated or swapped record fails the check. Dropped
            // records are counted on the board side instead.
            sensorOrderKept &= r->co2.reserved > lastSensor;
            lastSensor = r->co2.reserved;
            if (r->cmdAck) {
                acknowledged.append(r->cmdAck->command());
                // Only now may the next command be placed, which keeps one command at a time under
                // way.
                awaitingAck = false;
            }
        }
        delete records;
        AlarmSharedData *alarms = sensors->getAlarmFifo().takeAll();
        for (AlarmSharedData *a = alarms; a; a = a->next) {
            alarmOrderKept &= a->co2.reserved > lastAlarm;
            lastAlarm = a->co2.reserved;
        }
        delete alarms;
        QThread::yieldCurrentThread();
    }
    // The flag must be set before the wait, as the board loop has no other way to end. The
    // interface may be deleted only after the thread has finished.
    stop.store(true);
    QVERIFY(board->wait(5000));
    delete board;

    QVERIFY(!refused);
    QVERIFY(sensorOrderKept);
    QVERIFY(alarmOrderKept);
    QCOMPARE(dropped.load(), 0);
    QCOMPARE(acknowledged.size(), 60);
    // The acknowledgements must match the commands in order as well as in number.
    QCOMPARE(acknowledged, sent.mid(0, 60));
    QVERIFY(lastSensor > 60);
    QVERIFY(platform.errorLog.isEmpty());
    QVERIFY(platform.lines.isEmpty());
}

CORVANA_TEST_MAIN(TestSensorInterface)
#include "tst_sensorinterface.moc"
