// The device's storage work from switch-on on, over and over until the program is killed, for
// the power-loss test (tst_powerloss): it reads the stored data as the device does at
// switch-on, continues the newest mission (or now and then begins a new one), then saves the
// data pool and records mission entries in a loop. Each save stores the next generation number
// in the display's serial number; each report goes to standard output in one write as soon as
// what it reports is on disk:
//
//     S <generation> <factory>   switched on: the generation read, 1 when no data pool file was
//                                accepted
//     M <number> <file name>     recording the mission, its file read (and a torn tail cut off)
//     P <generation>             the data pool with this generation saved
//     E <number> <entries>       this many entries of the mission written
//     F <text>                   a fatal log line (assertion)
//     X <text>                   the child could not do its work
//
//     powerlosschild <data directory> <seed>

#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "app/resourceinit.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"
#include "missions/filemanager.h"
#include "missions/mission.h"
#include "missions/missiondata.h"
#include "missions/missionfile.h"
#include "missions/missionrecords.h"
#include "support/testiomanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Entries a recording holds are counted once they were written.
constexpr int WRITE_TIMEOUT_MS = 5000;

TestIoManager *platform = nullptr;
int linesReported = 0;

void report(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    // One write: the line is whole in the pipe, whenever the program is killed.
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) != text.size())
        std::_Exit(3);
}

// Fatal log lines since the last report.
void reportFatalLines()
{
    for (; linesReported < platform->lines.size(); ++linesReported) {
        const TestIoManager::LogLine &line = platform->lines.at(linesReported);
        if (line.level == LOG_LEVEL_FATAL)
            report("F " + (line.place + line.text).toUtf8());
    }
}

int writtenEntries(const MissionFile &writer)
{
    return int(writer.getRecords().copy().size());
}

// Waits until the writer thread has written at least this many entries (the records of a
// writer grow only after the write).
int waitForEntries(const MissionFile &writer, int entries)
{
    QElapsedTimer timer;
    timer.start();
    int written = writtenEntries(writer);
    while (written < entries && timer.elapsed() < WRITE_TIMEOUT_MS) {
        QThread::yieldCurrentThread();
        written = writtenEntries(writer);
    }
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data directory> <seed>\n", argv[0]);
        return 2;
    }
    qputenv("CORVANA_DATA_DIR", argv[1]);
    QCoreApplication app(argc, argv);
    initCorvanaResources();
    QRandomGenerator random(QByteArray(argv[2]).toUInt());

    TestIoManager io;
    platform = &io;
    RepositoryUtilities repository;
    global::repository = &repository;
    DatenPool pool;
    global::datenpool = &pool;
    pool.init();
    // As the skin sets them when it switches the simulated device on.
    pool.saveXmlToo = true;
    pool.showStartNotices = false;
    pool.savingEnabled = true;
    quint32 generation = quint32(pool.serialNumbers[DatenPool::SERIAL_DISPLAY]);
    report(QByteArray("S ") + QByteArray::number(generation) + ' '
           + QByteArray::number(pool.factoryDefaultsLoaded ? 1 : 0));
    reportFatalLines();

    AlarmManager alarmManager;
    Mission mission(nullptr, alarmManager);
    FileManager &fileManager = mission.getFileManager();
    fileManager.checkDiskSpaceAtStart();
    const bool newMission = fileManager.getMissions().empty() || random.bounded(16) == 0;
    mission.start(!newMission);
    const MissionFile *writer = fileManager.getMissionFile();
    const MissionData *recorded = fileManager.getRecordingMission();
    if (!writer || !recorded) {
        report("X no recording");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    while (!writer->getRecords().complete.load() && timer.elapsed() < WRITE_TIMEOUT_MS)
        QThread::yieldCurrentThread();
    const QByteArray number = QByteArray::number(recorded->number);
    report("M " + number + ' '
           + (recorded->getFileName() + QLatin1String(MissionData::FILE_SUFFIX)).toUtf8());
    reportFatalLines();

    IntegerEinstellParameter *peep = pool.getEPByID(EinstellParameterSet::PEEP);
    for (;;) {
        ++generation;
        pool.serialNumbers[DatenPool::SERIAL_DISPLAY] = qint32(generation);
        peep->setValue(5 + int(generation % 10));
        if (!pool.saveAll()) {
            report("X save failed");
            return 1;
        }
        report("P " + QByteArray::number(generation));

        const int before = writtenEntries(*writer);
        mission.getTrendData();
        mission.getSettingsData();
        const int written = waitForEntries(*writer, before + 2);
        if (written < before + 2) {
            report("X entries not written");
            return 1;
        }
        report("E " + number + ' ' + QByteArray::number(written));
        reportFatalLines();
    }
}
