// Power loss: a child program (powerlosschild) saves the data pool and records a mission from
// switch-on on and is killed at random moments, during its start or in the middle of its work;
// after some kills the entry that was being written is left torn, as a power loss can leave it.
// After every kill the data pool file and the service-mode store must be valid and hold the
// generation last reported saved (or the one being saved), the next start must read that data
// pool file, every mission with an entry written must still be in the index (unless given up as
// the oldest beyond 50), and every entry reported written must still be in its file, unchanged.
//
// CORVANA_POWERLOSS_KILLS sets the number of kills (1000 by default), CORVANA_POWERLOSS_SEED the
// seed of the random moments (printed, so that a failing run can be repeated).

#include "datapool/datenpool.h"
#include "datapool/datenpoolfile.h"
#include "datapool/md5xml.h"
#include "datapool/xmldatenpool.h"
#include "missions/metainfo.h"
#include "platform/datadirectory.h"
#include "support/missiondecoder.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QDomElement>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>

namespace {

constexpr int DEFAULT_KILLS = 1000;
// Missions the file manager keeps; older ones are given up on purpose.
constexpr int KEPT_MISSIONS = 50;
// Kills during the start: this many in a hundred.
constexpr int START_KILLS_PERCENT = 30;
// After the start, the child is killed within this many milliseconds of its work at least, and
// within this many rounds of save and entries (the first child measures a round: a slow disk or a
// sanitizer build makes it longer than the least window).
constexpr int WORK_WINDOW_MS = 30;
constexpr int WORK_WINDOW_ROUNDS = 5;
// After this many kills in a hundred, the entry being written is torn: a kill cannot tear a
// write of the size of an entry, a power loss can.
constexpr int TORN_PERCENT = 20;

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// What the children reported, over all of them.
struct Reports
{
    // The generation last reported saved; -1 before the first save.
    qint64 saved = -1;
    // Mission numbers in the order they were first recorded, and the entries each has written.
    QList<quint32> missions;
    QMap<quint32, QString> fileNames;
    QMap<quint32, int> entries;
    int saves = 0;
    int entryReports = 0;
    int starts = 0;
};

} // namespace

class TestPowerLoss : public QObject
{
    Q_OBJECT

private slots:
    void storedDataSurviveKillsAtRandomMoments();

private:
    // Runs one child until the kill and takes in what it reported.
    void runChild(int kill, bool duringStart);
    void parse(const QByteArray &output, int kill);
    void checkDataPool(int kill);
    void checkMissions(int kill);
    // Appends the first part of an entry to the file of the mission recorded last.
    void tearLastEntry();

    QRandomGenerator random;
    Reports reports;
    // The bytes of the entries reported written, per mission: they must never change.
    QMap<quint32, QByteArray> writtenBytes;
    qint64 startMs = 50;
    qint64 workWindowMs = WORK_WINDOW_MS;
    quint32 lastRecorded = 0;
    // The child killed last was recording lastRecorded.
    bool recordedByLastChild = false;
    int tornEntries = 0;
    // What the child killed last reported, shown when a check fails.
    QByteArray lastOutput;
    int persistentCount = 0;
    int languageCount = 0;
};

void TestPowerLoss::storedDataSurviveKillsAtRandomMoments()
{
    const int kills = environmentNumber("CORVANA_POWERLOSS_KILLS", DEFAULT_KILLS);
    const quint32 seed = quint32(environmentNumber(
        "CORVANA_POWERLOSS_SEED", int(QRandomGenerator::global()->bounded(1 << 30))));
    random.seed(seed);
    qInfo("%d kills, seed %u (CORVANA_POWERLOSS_SEED)", kills, seed);

    {
        TestDevice device;
        persistentCount = DatenPoolFile::persistentCount(*device.datenpool->getEPSet());
        languageCount = int(device.datenpool->getLanguageList().size());
    }
    // The platform names the files the children write.
    TestIoManager platform;
    QVERIFY(!platform.getDataPath().isEmpty());
    QDir(MetaInfo::getMissionsPath()).removeRecursively();

    QElapsedTimer timer;
    timer.start();
    for (int kill = 1; kill <= kills; ++kill) {
        // The first child runs until it works, to learn how long a start takes.
        const bool duringStart = kill > 1 && int(random.bounded(100)) < START_KILLS_PERCENT;
        runChild(kill, duringStart);
        if (!QTest::currentTestFailed())
            checkDataPool(kill);
        if (!QTest::currentTestFailed())
            checkMissions(kill);
        if (QTest::currentTestFailed()) {
            qInfo("the child killed last reported:\n%s", lastOutput.constData());
            return;
        }
        if (recordedByLastChild && int(random.bounded(100)) < TORN_PERCENT)
            tearLastEntry();
    }
    qInfo("%d kills in %lld s: %d starts completed, %d saves, %d entry reports, %lld missions, "
          "%d entries torn",
          kills, timer.elapsed() / 1000, reports.starts, reports.saves, reports.entryReports,
          qint64(reports.missions.size()), tornEntries);
    // The kills hit work in progress, not only starts.
    QVERIFY(reports.saves >= kills / 2);
    QVERIFY(reports.entryReports >= kills / 2);
    QVERIFY(reports.missions.size() >= 2);
}

void TestPowerLoss::runChild(int kill, bool duringStart)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    child.start(
        QStringLiteral(POWERLOSSCHILD_PATH),
        {QDir(DataDirectory::dataPath()).absolutePath(), QString::number(random.generate())});
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
    timer.start();

    QByteArray output;
    if (duringStart) {
        // Anywhere in the start, up to the first saves.
        child.waitForFinished(int(random.bounded(quint32(startMs * 5 / 4) + 1)));
    } else {
        while (!output.contains("\nM ") && !output.startsWith("M ")) {
            QVERIFY2(child.state() == QProcess::Running || child.bytesAvailable() > 0,
                     output.constData());
            QVERIFY2(timer.elapsed() < 30000, "the child does not start");
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        if (kill == 1) {
            startMs = qMax<qint64>(1, timer.elapsed());
            // Rounds of work until the kill, to learn how long one takes.
            const qsizetype working = output.size();
            while (output.mid(working).count("\nE ") < WORK_WINDOW_ROUNDS) {
                QVERIFY2(child.state() == QProcess::Running || child.bytesAvailable() > 0,
                         output.constData());
                QVERIFY2(timer.elapsed() < 60000, "the child does not work");
                child.waitForReadyRead(100);
                output += child.readAllStandardOutput();
            }
            workWindowMs = qMax<qint64>(WORK_WINDOW_MS, timer.elapsed() - startMs);
            qInfo("start %lld ms, %d rounds of work %lld ms", startMs, WORK_WINDOW_ROUNDS,
                  workWindowMs);
        }
        child.waitForFinished(int(random.bounded(quint32(workWindowMs) + 1)));
    }
    const bool running = child.state() == QProcess::Running;
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    output += child.readAllStandardOutput();
    lastOutput = output;
    parse(output, kill);
    QVERIFY2(running, qPrintable(QStringLiteral("kill %1: the child ended by itself").arg(kill)));
}

void TestPowerLoss::parse(const QByteArray &output, int kill)
{
    recordedByLastChild = false;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray kind = fields.value(0);
        const QString where = QStringLiteral("kill %1: %2").arg(kill).arg(QString::fromUtf8(line));
        if (kind == "S") {
            ++reports.starts;
            // The start found the data pool file it reads, with the last saved generation or
            // the one whose save was cut short.
            const qint64 generation = fields.value(1).toLongLong();
            const bool readDataPoolFile = fields.value(2) == "0";
            if (reports.saved >= 0) {
                QVERIFY2(readDataPoolFile, qPrintable(where));
                QVERIFY2(generation == reports.saved || generation == reports.saved + 1,
                         qPrintable(where));
            }
            // Read back: on disk, as if it had been reported.
            if (readDataPoolFile)
                reports.saved = generation;
        } else if (kind == "M") {
            const quint32 number = fields.value(1).toUInt();
            const QString fileName = QString::fromUtf8(fields.value(2));
            // A mission killed before its first entry was written may be gone, and its number
            // handed out again.
            if (reports.fileNames.contains(number) && reports.fileNames.value(number) != fileName) {
                QVERIFY2(reports.entries.value(number) == 0, qPrintable(where));
                reports.missions.removeAll(number);
                reports.fileNames.remove(number);
                writtenBytes.remove(number);
            }
            if (!reports.fileNames.contains(number)) {
                reports.missions.append(number);
                reports.fileNames.insert(number, fileName);
            }
            lastRecorded = number;
            recordedByLastChild = true;
        } else if (kind == "P") {
            ++reports.saves;
            reports.saved = fields.value(1).toLongLong();
        } else if (kind == "E") {
            ++reports.entryReports;
            const quint32 number = fields.value(1).toUInt();
            QVERIFY2(reports.fileNames.contains(number), qPrintable(where));
            reports.entries[number] = qMax(reports.entries.value(number), fields.value(2).toInt());
        } else if (!line.isEmpty()) {
            QFAIL(qPrintable(where));
        }
    }
}

void TestPowerLoss::checkDataPool(int kill)
{
    if (reports.saved < 0)
        return;
    const QString where
        = QStringLiteral("kill %1, generation %2 saved").arg(kill).arg(reports.saved);

    const QByteArray file = TestFiles::readFile(TestFiles::dataFile("Datenpool.dat"));
    DatenPoolFile::Header header;
    QVERIFY2(DatenPoolFile::check(file, persistentCount, languageCount, &header),
             qPrintable(where + QStringLiteral(": Datenpool.dat invalid")));
    const qint64 inFile = header.serialNumbers[DatenPool::SERIAL_DISPLAY];
    QVERIFY2(inFile == reports.saved || inFile == reports.saved + 1,
             qPrintable(where + QStringLiteral(": Datenpool.dat holds %1").arg(inFile)));

    const QDomDocument store = Md5Xml::verify(TestFiles::readFile(XmlDatenPool::xmlPath()));
    QVERIFY2(!store.isNull(), qPrintable(where + QStringLiteral(": Datenpool.xml invalid")));
    const qint64 inStore = store.documentElement()
                               .firstChildElement(QStringLiteral("sn"))
                               .firstChildElement(QStringLiteral("DISPLAY"))
                               .attribute(QStringLiteral("int"))
                               .toLongLong();
    // The store is saved first.
    QVERIFY2(inStore == inFile || inStore == inFile + 1,
             qPrintable(where + QStringLiteral(": Datenpool.xml holds %1").arg(inStore)));
}

void TestPowerLoss::checkMissions(int kill)
{
    if (reports.missions.isEmpty())
        return;
    const MissionDecoder::Index index
        = MissionDecoder::decodeIndex(TestFiles::readFile(MetaInfo::getIndexPath()));
    QVERIFY2(index.valid, qPrintable(QStringLiteral("kill %1: index.dat invalid").arg(kill)));
    QMap<quint32, MissionDecoder::IndexRecord> listed;
    for (const MissionDecoder::IndexRecord &record : index.records) {
        QVERIFY2(record.checksumOk && record.layoutOk,
                 qPrintable(QStringLiteral("kill %1: record of mission %2 damaged")
                                .arg(kill)
                                .arg(record.number)));
        listed.insert(record.number, record);
    }

    for (quint32 number : reports.missions) {
        const int entries = reports.entries.value(number);
        // Nothing of a mission is on disk before its first entry.
        if (entries == 0)
            continue;
        const QString where = QStringLiteral("kill %1, mission %2").arg(kill).arg(number);
        if (!listed.contains(number)) {
            // Only given up as the oldest, with the index full of newer ones.
            const auto newer = std::count_if(listed.keyBegin(), listed.keyEnd(),
                                             [number](quint32 other) { return other > number; });
            QVERIFY2(newer >= KEPT_MISSIONS,
                     qPrintable(where + QStringLiteral(" not in the index")));
            continue;
        }
        QCOMPARE(listed.value(number).fileName(), reports.fileNames.value(number));
        const QByteArray file = TestFiles::readFile(MetaInfo::getMissionsPath() + QLatin1Char('/')
                                                    + reports.fileNames.value(number));
        // Written before: never changed since.
        QVERIFY2(file.startsWith(writtenBytes.value(number)),
                 qPrintable(where + QStringLiteral(": entries written before were changed")));

        const MissionDecoder::Mission decoded = MissionDecoder::decodeMission(file);
        QVERIFY2(
            decoded.entries.size() >= entries,
            qPrintable(
                where
                + QStringLiteral(": %1 of %2 entries").arg(decoded.entries.size()).arg(entries)));
        int size = 0;
        for (int i = 0; i < entries; ++i) {
            const MissionDecoder::Entry &entry = decoded.entries.at(i);
            QVERIFY2(entry.checksumOk && entry.number() == quint32(i),
                     qPrintable(where + QStringLiteral(": entry %1 damaged").arg(i)));
            size += 6 + entry.length;
        }
        writtenBytes[number] = file.left(size);
    }
}

void TestPowerLoss::tearLastEntry()
{
    if (!reports.fileNames.contains(lastRecorded))
        return;
    const QString path
        = MetaInfo::getMissionsPath() + QLatin1Char('/') + reports.fileNames.value(lastRecorded);
    const MissionDecoder::Mission decoded
        = MissionDecoder::decodeMission(TestFiles::readFile(path));
    // Only the write in flight can be torn: the entries before it are whole.
    if (!decoded.complete)
        return;
    // An entry like the last one, of which only the first bytes reached the disk.
    QByteArray entry = QByteArray::fromHex("0000"
                                           "0200"
                                           "1400")
        + QByteArray(20, '\0');
    if (!decoded.entries.isEmpty()) {
        const MissionDecoder::Entry &last = decoded.entries.last();
        entry = QByteArray(2, '\x5a') + QByteArray(1, char(last.type)) + '\0'
            + QByteArray(1, char(last.length & 0xFF)) + QByteArray(1, char(last.length >> 8))
            + last.payload;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray torn = entry.left(1 + int(random.bounded(quint32(entry.size() - 1))));
    QCOMPARE(file.write(torn), qint64(torn.size()));
    ++tornEntries;
}

CORVANA_TEST_MAIN(TestPowerLoss)
#include "tst_powerloss.moc"
