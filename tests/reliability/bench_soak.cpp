// Soak: simulated ventilation for an hour (or CORVANA_SOAK_MINUTES minutes) without a screen,
// on the road the controller will drive: the simulated patient and board every 10 ms, the
// data reduction and the settings record every 25 ms, the alarm manager every 100 ms, and a
// mission recording its trend every minute, its settings as they are changed every five
// minutes and its alarms as an alarm comes and goes every ten. Every simulated minute the
// memory in use (heap and resident) and the platform's failure flag are sampled; the run fails
// when the flag goes up or the heap grows after the first tenth of the run. Run by hand:
//
//     CORVANA_SOAK_MINUTES=60 build/bench_soak

#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccmdmanager.h"
#include "control/sim/breathsimulationmodel.h"
#include "control/sim/sensorsimulation.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "missions/filemanager.h"
#include "missions/mission.h"
#include "missions/missionfile.h"
#include "missions/missionrecords.h"
#include "platform/randomgenerator.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <malloc.h>
#include <memory>

namespace {

constexpr int DEFAULT_MINUTES = 60;
constexpr qint64 MINUTE_MS = 60000;
constexpr int REDUCTION_MS = 25;
constexpr int ALARM_MS = 100;
// Settings are changed this often, in minutes.
constexpr int SETTINGS_CHANGE_MINUTES = 5;
// In these minutes of every ten the upper minute-volume limit lies below the patient's minute
// volume, so that an alarm comes and goes.
constexpr int ALARM_FROM_MINUTE = 3;
constexpr int ALARM_UNTIL_MINUTE = 6;
// The heap may grow by this much after the warm-up: the mission keeps its entries in memory
// (some kilobytes an hour), anything more is a leak.
constexpr qint64 HEAP_GROWTH_LIMIT = 1 << 20;

struct Sample
{
    int minute = 0;
    qint64 heapBytes = 0;
    qint64 residentBytes = 0;
    int missionEntries = 0;
    int alarmChanges = 0;
    bool failure = false;
};

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

int recordedEntries(const Mission &mission)
{
    const MissionFile *writer = mission.getFileManager().getMissionFile();
    if (!writer)
        return 0;
    return int(writer->getRecords().copy().size());
}

} // namespace

class BenchSoak : public QObject
{
    Q_OBJECT

private slots:
    void ventilateWithFlatMemory();
};

void BenchSoak::ventilateWithFlatMemory()
{
    bool ok = false;
    int minutes = qEnvironmentVariableIntValue("CORVANA_SOAK_MINUTES", &ok);
    if (!ok || minutes <= 0)
        minutes = DEFAULT_MINUTES;
    // The first tenth (at least a minute) fills the buffers and caches.
    const int warmUpMinutes = qMax(1, minutes / 10);

    TestDevice device;
    BreathSimulationModel model;
    model.setDefaults();
    model.reset();
    RandomGenerator::instance()->seed(1);
    global::simulation = &model;

    // Pressure-controlled adult, as the start menu would leave it.
    DatenPool &pool = *device.datenpool;
    const auto set = [&pool](int id, int value) { pool.getEPByID(unsigned(id))->setValue(value); };
    set(EinstellParameterSet::B_MODE, Modus::PCV);
    set(EinstellParameterSet::PMAX, 40);
    set(EinstellParameterSet::PINSP, 20);
    set(EinstellParameterSet::PEEP, 5);
    set(EinstellParameterSet::FREQ, 12);
    set(EinstellParameterSet::TI, 1700);
    pool.updateXcModulData();

    DatenReduzieren *reduction = pool.getDatenReduzieren();
    QVERIFY(reduction);
    reduction->startXC();
    SensorInterface *sensors = device.io.getSensors();
    QVERIFY(sensors);
    SensorSimulation *simulation = sensors->getSimulation();
    QVERIFY(simulation);
    device.io.startClock();

    {
        AlarmManager alarmManager;
        Mission mission(nullptr, alarmManager);
        mission.start(false);
        reduction->sendCommand(XCCmdManager::CMD_START_VENTILATION, 0, 0, 0, 0);

        const IntegerEinstellParameter *mvHigh = pool.getEPByID(EinstellParameterSet::MV_HIGH);
        int alarmChanges = 0;
        QList<Sample> samples;
        QElapsedTimer wall;
        wall.start();
        qint64 elapsedMs = 0;
        for (int minute = 1; minute <= minutes; ++minute) {
            for (qint64 end = elapsedMs + MINUTE_MS; elapsedMs < end;) {
                simulation->step();
                elapsedMs += SensorSimulation::CYCLE_MS;
                device.io.advanceMs(SensorSimulation::CYCLE_MS);
                if (elapsedMs % REDUCTION_MS < SensorSimulation::CYCLE_MS) {
                    // The curve tick: the measurements in, the settings record out.
                    reduction->fetchNewData();
                    pool.updateXcModulData();
                }
                if (elapsedMs % ALARM_MS == 0) {
                    alarmManager.updateAlarms();
                    // Delivers the mission's zero-time timers of settings and alarms.
                    QCoreApplication::processEvents();
                }
            }
            mission.getTrendData();
            if (minute % SETTINGS_CHANGE_MINUTES == 0)
                set(EinstellParameterSet::FREQ, minute % (2 * SETTINGS_CHANGE_MINUTES) ? 14 : 12);
            if (minute % 10 == ALARM_FROM_MINUTE)
                set(EinstellParameterSet::MV_HIGH, mvHigh->lowerLimit());
            else if (minute % 10 == ALARM_UNTIL_MINUTE)
                set(EinstellParameterSet::MV_HIGH, mvHigh->upperLimit());
            QCoreApplication::processEvents();
            alarmChanges += int(device.io.alarmLog.size());
            // The test platform keeps what it is handed; the device keeps nothing of it.
            device.io.clearRecords();

            Sample sample;
            sample.minute = minute;
            sample.heapBytes = heapInUse();
            sample.residentBytes = residentBytes();
            sample.missionEntries = recordedEntries(mission);
            sample.alarmChanges = alarmChanges;
            sample.failure = device.io.hasFailure() || alarmManager.isDeviceFailure();
            samples.append(sample);
            if (minute % 5 == 0 || minute == minutes || sample.failure)
                qInfo("minute %3d: heap %8lld bytes, resident %6lld KiB, %5d mission entries, "
                      "%4d alarm changes, rate %.1f /min%s",
                      minute, sample.heapBytes, sample.residentBytes / 1024, sample.missionEntries,
                      sample.alarmChanges, double(reduction->getAf()),
                      sample.failure ? ", FAILURE" : "");
            QVERIFY2(!sample.failure,
                     qPrintable(QStringLiteral("failure in minute %1").arg(minute)));
        }

        const Sample &base = samples.at(warmUpMinutes - 1);
        const Sample &last = samples.last();
        const qint64 growth = last.heapBytes - base.heapBytes;
        qInfo("%d simulated minutes in %.1f s; heap growth after minute %d: %lld bytes "
              "(limit %lld), resident %+lld KiB, %d mission entries",
              minutes, double(wall.elapsed()) / 1000.0, base.minute, growth, HEAP_GROWTH_LIMIT,
              (last.residentBytes - base.residentBytes) / 1024, last.missionEntries);
        QVERIFY(reduction->isVentilationSeen());
        QVERIFY(last.missionEntries >= minutes);
        if (minutes >= 10)
            QVERIFY2(last.alarmChanges >= 2 * (minutes / 10), "the alarm did not come and go");
        QVERIFY2(growth <= HEAP_GROWTH_LIMIT, "the heap grows");
        mission.stop();
    }
    reduction->stopXC(false);
    global::simulation = nullptr;
}

CORVANA_TEST_MAIN(BenchSoak)
#include "bench_soak.moc"
