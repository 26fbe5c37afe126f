/*
 * Tests how recorded mission entries become tab-separated text and how missions are exported as
 * text files. The first group builds record lists from raw entry bytes, passes them to
 * MissionText::format and compares whole lines with expected ones. The second group stores mission
 * files together with an index, runs CPageFileExport::exportMissions and reads back what was
 * written. Both groups share the expected lines and the column names, so a change to the line
 * format shows up in both. The platform object has to exist before paths are asked for, and it can
 * delay the readers to provoke a timeout.
 */
#include "missions/hintcreator.h"
#include "missions/metainfo.h"
#include "missions/missiondata.h"
#include "servicemode/cpagefileexport.h"
#include "servicemode/missiontext.h"
#include "support/missionentries.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QThread>
#include <cstring>
#include <memory>

namespace {

using namespace missionentries;

// The lines of these entries, decoded by hand.
const QByteArray LINE_A0 = "A\t0\t1000\t1\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0"
                           "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\r\n";
// After the number and the time come nine values in the order of the trend columns: 12.5 is Pmean,
// 5.25 is etCO2, 500 is Vte and 21 is O2i.
const QByteArray LINE_T1 = "T\t1\t60000\t12.5\t25\t20\t5.25\t15\t7.5\t500\t0\t21\r\n";
// The setting at place i has the value 10 * i, so a shifted or swapped column shows at once: place
// 3, VT, is 30. Places 9 and 46, DELTA_P and CO2_SCALE_FACTOR, hold -1 instead, which also checks
// that values are read as signed.
const QByteArray LINE_S2
    = "S\t2\t61000\t0\t10\t20\t30\t40\t50\t60\t70\t80\t-1\t100\t110\t120\t130\t140\t150\t160"
      "\t170\t180\t190\t200\t210\t220\t230\t240\t250\t260\t270\t280\t290\t300\t310\t320\t330"
      "\t340\t350\t360\t370\t380\t390\t400\t410\t420\t430\t440\t450\t-1\r\n";

// The column names the device's hint sources give.
MissionText::Columns deviceColumns()
{
    MissionText::Columns columns;
    // Names and values are paired by position alone, so the order here has to be the order of the
    // values in a trend entry.
    columns.trend
        = QStringList {"Pmean", "Ppeak", "Pplat", "etCO2", "f", "MVe", "Vte", "Leakage", "O2i"};
    columns.settings = QStringList {"PEEP",
                                    "PINSP",
                                    "PMAX",
                                    "VT",
                                    "FREQ",
                                    "TI",
                                    "PATIENT",
                                    "B_MODE",
                                    "PRAEOXY",
                                    "DELTA_P",
                                    "TRIGGER_ON_OFF",
                                    "TRIGGER_INSP",
                                    "TRIGGER_EXSP",
                                    "PRESSURE_RAMP",
                                    "FLOW_RAMP",
                                    "FLOW_DECREASING",
                                    "PLATEAU_TIME_PERCENT",
                                    "O2",
                                    "NIV",
                                    "VT_HIGH",
                                    "VT_LOW",
                                    "MV_HIGH",
                                    "MV_LOW",
                                    "FSP_HIGH",
                                    "APNOE_TIME",
                                    "ETCO2_HIGH",
                                    "ETCO2_LOW",
                                    "CO2_UNIT",
                                    "AUTO_ALARM_LIMITS",
                                    "BRIGHTNESS",
                                    "BRIGHTNESS_NIGHT",
                                    "NIGHT_MODE",
                                    "AUDIO_VOLUME",
                                    "CURVE_VIEW",
                                    "CO2_PUMP_ON",
                                    "BLUETOOTH_ENABLE",
                                    "ALARM_MUTE",
                                    "BACKUPVENTILATION",
                                    "BACKUP_PEEP",
                                    "BACKUP_PINSP",
                                    "BACKUP_VT",
                                    "BACKUP_FREQ",
                                    "BACKUP_TI",
                                    "BACKUP_PRESS_CONTROL",
                                    "TRIGGER_WINDOW",
                                    "GAS_TYPE",
                                    "CO2_SCALE_FACTOR"};
    // The position of a name is the number of its alarm bit. LINE_A0 has a 1 at places 0, 9 and
    // 32, which are syTavenAlarm, pressureHigh and temperatureLow.
    columns.alarms = QStringList {"syTavenAlarm",
                                  "syTavenFailure",
                                  "deviceFailure",
                                  "flowFreqHigh",
                                  "MVeHigh",
                                  "MVeLow",
                                  "flowUnrealisable",
                                  "volumeInconstant",
                                  "apnoe",
                                  "pressureHigh",
                                  "pressureLow",
                                  "peepHigh",
                                  "CO2failure",
                                  "CO2i",
                                  "etCO2high",
                                  "etCO2low",
                                  "CO2leakage",
                                  "CO2Occlusion",
                                  "CO2temp",
                                  "switchToBattery",
                                  "BatteryLow",
                                  "energyFailure",
                                  "noBattery",
                                  "deviceError",
                                  "deviceLog",
                                  "devicePressureHigh",
                                  "devicePressureLow",
                                  "patientLeakage",
                                  "O2unrealisable",
                                  "O2low",
                                  "temperatureHigh",
                                  "temperatureCritical",
                                  "temperatureLow"};
    return columns;
}

// Builds the expected header on its own, without MissionText, so that the comparison does not test
// the formatter against itself. With no names the line ends after Time.
QByteArray headerLine(const char *tag, const QStringList &names)
{
    QByteArray line = QByteArray(tag) + "\tIndex\tTime";
    for (const QString &name : names)
        line += '\t' + name.toLatin1();
    return line + "\r\n";
}

QByteArray deviceHeader()
{
    const MissionText::Columns columns = deviceColumns();
    // The header lines come in the fixed order T, S, A, whatever the order of the entries below
    // them.
    return headerLine("# T", columns.trend) + headerLine("# S", columns.settings)
        + headerLine("# A", columns.alarms);
}

// Cuts the payload out of a raw file entry, the way the record lists hold it. The entry must be
// exactly six bytes longer than the payload type, since the copy takes payload.size() bytes
// whatever the length of the entry.
template<typename Payload> Payload payloadOf(const QByteArray &entry)
{
    Payload payload;
    const QByteArray bytes = entry.mid(6);
    Q_ASSERT(size_t(bytes.size()) == payload.size());
    std::memcpy(payload.data(), bytes.constData(), payload.size());
    return payload;
}

// An alarm payload of the given number with the given alarm bits set.
MissionRecords::AlarmPayload alarmPayload(quint32 number, std::initializer_list<int> active)
{
    // Zeroed first, so the time in bytes 0 to 3 reads as 0 and the alarms not listed are off.
    MissionRecords::AlarmPayload payload {};
    // Sets just the lowest byte of the little-endian entry number, so this helper is good for
    // numbers up to 255.
    payload[4] = quint8(number);
    // The alarm bits start at byte 12, lowest bit first. Alarms 0 and 2 both land in byte 12 and
    // make it 5; alarm 63 is bit 7 of byte 19. The OR keeps bits set by earlier alarms of the same
    // byte.
    for (int alarm : active)
        payload[12 + alarm / 8] |= quint8(1 << (alarm % 8));
    return payload;
}

// The platform of the tests, whose free-space answer can be made to take its time: a mission
// reader asks for it before it reads.
class SlowIoManager : public TestIoManager
{
public:
    // Sleeps in the calling thread and then returns the real answer, so a reader is held up but
    // otherwise behaves as usual.
    int getFreeSpace(const char *path) override
    {
        if (delayMs > 0)
            QThread::msleep(delayMs);
        return TestIoManager::getFreeSpace(path);
    }
    // Atomic because a test changes it while a reader on another thread may still be asking for
    // the free space.
    std::atomic<int> delayMs {0};
};

// 2021-01-01 00:00:00 UTC.
constexpr qint64 T0 = 1609459200;

} // namespace

class TestMissionText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesAreMergedByTheirNumbers();
    void emptyMissionIsTheHeaderOnly();
    void headerNamesComeFromTheHintSources();
    void lostEntryLeavesOnlyItsNumberOut();
    void entriesBeyondTheIndexCountAreKept();
    void alarmColumnsFollowTheNames_data();
    void alarmColumnsFollowTheNames();
    void floatsInTheStreamNotation();

    void exportWritesOneFilePerMission();
    void emptyMissionFileExportsTheHeaderOnly();
    void missionNotReadInTimeIsNotExported();
    void exportFailsWhenAFileCannotBeCreated();

private:
    // Stores a mission file and its index record; returns the mission.
    MissionData storeMission(quint32 number, const QByteArray &entries, quint32 entryCount);
    void writeIndex();

    std::unique_ptr<SlowIoManager> io;
    // Collects the missions of one test, because each new mission makes writeIndex write the whole
    // index again.
    std::vector<MissionData> stored;
    QString exportDir;
};

void TestMissionText::init()
{
    // Comes first: the clock is set on this object and the USB path below is asked of it.
    io = std::make_unique<SlowIoManager>();
    io->setWallDateTime(QDateTime::fromSecsSinceEpoch(T0));
    stored.clear();
    // Files left by an earlier test would be counted or exported too. The result is not checked,
    // as the mkpath that follows is what has to succeed.
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(MetaInfo::getMissionsPath()));
    exportDir = io->getUsbPath() + QStringLiteral("/export");
    QDir(exportDir).removeRecursively();
    QVERIFY(QDir().mkpath(exportDir));
}

void TestMissionText::cleanup()
{
    io.reset();
}

MissionData TestMissionText::storeMission(quint32 number, const QByteArray &entries,
                                          quint32 entryCount)
{
    // The fields are filled in before the path is asked for, since the file name is made from
    // them: it begins with the serial number and ends with the mission number, as in 1234-...-7.
    MissionData md(number);
    md.serialNumber = 1234;
    md.startTime = T0 + number;
    md.lastChange = T0 + number;
    // Taken as given and not counted from the entries, so a test can store a file that holds fewer
    // entries than its index record claims.
    md.entryCount = entryCount;
    TestFiles::writeFile(md.getFilePath(), entries);
    stored.push_back(md);
    writeIndex();
    return md;
}

// A void function of its own because QVERIFY returns without a value, which storeMission could not
// do. On failure just this function is left; the test is marked as failed and storeMission goes
// on.
void TestMissionText::writeIndex()
{
    MetaInfo::MissionList list;
    // The list owns its elements, so it gets copies and the missions in stored stay usable for the
    // next call.
    for (const MissionData &md : stored)
        list.push_back(std::make_unique<MissionData>(md));
    QVERIFY(MetaInfo::writeIndexData(qint32(stored.size()), list));
}

void TestMissionText::entriesAreMergedByTheirNumbers()
{
    MissionRecords::Lists records;
    records.alarms.push_back(payloadOf<MissionRecords::AlarmPayload>(ALARM_0));
    records.trend.push_back(payloadOf<MissionRecords::TrendPayload>(TREND_1));
    records.settings.push_back(payloadOf<MissionRecords::SettingsPayload>(SETTINGS_2));

    // Each entry sits in a different list, and the numbers 0, 1 and 2 alone give the order A, T,
    // S. Writing list after list in header order would give T, S, A.
    const QByteArray text = MissionText::format(records, 3, deviceColumns(), "m");
    QCOMPARE(text, deviceHeader() + LINE_A0 + LINE_T1 + LINE_S2);
    QCOMPARE(io->countLines(QStringLiteral("ran beyound")), 0);
}

void TestMissionText::emptyMissionIsTheHeaderOnly()
{
    MissionRecords::Lists records;
    const QByteArray text = MissionText::format(records, 0, deviceColumns(), "m");
    QCOMPARE(text, deviceHeader());
    // As many line feeds as CR LF pairs means that no line ends in a bare line feed. Three of each
    // also rule out an empty line at the end.
    QCOMPARE(text.count("\r\n"), 3);
    QCOMPARE(text.count('\n'), 3);
    QVERIFY(text.startsWith("# T\tIndex\tTime\tPmean\tPpeak\tPplat\tetCO2\tf\tMVe\tVte\tLeakage"
                            "\tO2i\r\n# S\tIndex\tTime\tPEEP\tPINSP\t"));
}

// The exported columns are named like the hint records a reader of the Bluetooth link gets:
// the measured values of the trend entry, the settings and the alarms in record order.
void TestMissionText::headerNamesComeFromTheHintSources()
{
    const MissionText::Columns columns = MissionText::hintColumns();
    QCOMPARE(columns.trend.size(), 9);
    QCOMPARE(columns.settings.size(), 47);
    QCOMPARE(columns.alarms.size(), 33);
    // Ties the fixed counts above to the source tables: a hint added to a table changes the
    // columns of the export, and this test then has to be adapted knowingly.
    QCOMPARE(columns.trend.size(), int(getMeasuredValueHintSources().size()));
    QCOMPARE(columns.settings.first(), QLatin1String(getIepHintSources().front().name));
    QCOMPARE(columns.alarms.last(), QLatin1String(getAlarmHintSources().back().name));
    MissionRecords::Lists records;
    const QByteArray text = MissionText::format(records, 0, columns, "m");
    const QList<QByteArray> lines = text.split('\n');
    QVERIFY(lines.size() >= 3);
    // Three fields come before the names: the tag, Index and Time. The carriage return stays
    // attached to the last name and does not change the count.
    QCOMPARE(lines[0].split('\t').size(), 2 + 1 + 9);
    QCOMPARE(lines[1].split('\t').size(), 2 + 1 + 47);
    QCOMPARE(lines[2].split('\t').size(), 2 + 1 + 33);
}

void TestMissionText::lostEntryLeavesOnlyItsNumberOut()
{
    // Entry 1 was lost to a bad checksum: 0 and 2 are still written.
    MissionRecords::Lists records;
    records.alarms.push_back(payloadOf<MissionRecords::AlarmPayload>(ALARM_0));
    records.settings.push_back(payloadOf<MissionRecords::SettingsPayload>(SETTINGS_2));

    // The count of 3 promises the numbers 0 to 2, but no list holds number 1. It gets no line of
    // its own, and one log line names the mission by the text passed last.
    const QByteArray text = MissionText::format(records, 3, deviceColumns(), "1234-x-7");
    QCOMPARE(text, deviceHeader() + LINE_A0 + LINE_S2);
    QCOMPARE(io->countLines(QStringLiteral("\"ran beyound indexed count for 1234-x-7!\""), 3), 1);
}

void TestMissionText::entriesBeyondTheIndexCountAreKept()
{
    // A recording cut short left its index count behind its file.
    MissionRecords::Lists records;
    records.alarms.push_back(payloadOf<MissionRecords::AlarmPayload>(ALARM_0));
    records.trend.push_back(payloadOf<MissionRecords::TrendPayload>(TREND_1));
    records.settings.push_back(payloadOf<MissionRecords::SettingsPayload>(SETTINGS_2));

    // The index count of 1 covers entry 0 alone, yet entries 1 and 2 are written as well.
    // Formatting therefore goes on until the lists are used up, and running past the count this
    // way is not logged.
    const QByteArray text = MissionText::format(records, 1, deviceColumns(), "m");
    QCOMPARE(text, deviceHeader() + LINE_A0 + LINE_T1 + LINE_S2);
    QCOMPARE(io->countLines(QStringLiteral("ran beyound")), 0);
}

void TestMissionText::alarmColumnsFollowTheNames_data()
{
    QTest::addColumn<int>("names");
    QTest::addColumn<QByteArray>("line");
    // Three names show bits 0 to 2 as 1, 0, 1; bit 63 is set too but has no column. With no names
    // the line ends after the time.
    QTest::newRow("three names") << 3 << QByteArray("A\t5\t0\t1\t0\t1\r\n");
    QTest::newRow("no names") << 0 << QByteArray("A\t5\t0\r\n");
    // Bits 0, 2, 63 set; 70 names give the 64 columns an entry holds.
    QByteArray all = "A\t5\t0\t1\t0\t1";
    // Fills places 3 to 62 with 60 zeros. With the three values before them and bit 63 after them
    // this makes 64 columns.
    for (int j = 3; j < 63; ++j)
        all += "\t0";
    all += "\t1\r\n";
    QTest::newRow("more names than alarm bits") << 70 << all;
}

void TestMissionText::alarmColumnsFollowTheNames()
{
    QFETCH(int, names);
    QFETCH(QByteArray, line);

    MissionText::Columns columns;
    for (int i = 0; i < names; ++i)
        columns.alarms << QStringLiteral("a%1").arg(i);
    MissionRecords::Lists records;
    records.alarms.push_back(alarmPayload(5, {0, 2, 63}));

    // Entry 5 is the only one, so a count of 6 leaves the numbers 0 to 4 without lines and the
    // entry follows the header directly.
    const QByteArray text = MissionText::format(records, 6, columns, "m");
    const QList<QByteArray> lines = text.split('\n');
    // Three header lines, the entry and the empty rest behind the last line feed.
    QCOMPARE(lines.size(), 5);
    // The header is limited in the same way as the entry: 70 names give 64 name columns, so header
    // and values stay aligned.
    QCOMPARE(lines[2].count('\t'), 2 + std::min(names, 64));
    QCOMPARE(lines[3] + '\n', line);
}

void TestMissionText::floatsInTheStreamNotation()
{
    // Trend entry number 1 at 60000 ms: 0.1, 1234567, 0.00001, 5.25, 15, 7.5 as floats;
    // -3, 0, 21.
    const QByteArray entry = QByteArray::fromHex("00000000"
                                                 "2c00"
                                                 "60ea0000"
                                                 "01000000"
                                                 "cdcccc3d"
                                                 "38b49649"
                                                 "acc52737"
                                                 "0000a840"
                                                 "00007041"
                                                 "0000f040"
                                                 "fdffffff"
                                                 "00000000"
                                                 "15000000");
    MissionRecords::Lists records;
    // Without its first six bytes the entry leaves 44: time and number with 4 bytes each, six
    // floats with 24 and three integers with 12.
    records.trend.push_back(payloadOf<MissionRecords::TrendPayload>(entry));

    // No column names are given, and still all nine trend values are expected: unlike the alarm
    // columns, they do not depend on the names.
    const QByteArray text = MissionText::format(records, 2, MissionText::Columns(), "m");
    // Floats are written with at most six significant digits and no trailing zeros. 1234567
    // becomes 1.23457e+06, 0.00001 becomes 1e-05, and the float nearest to 0.1 prints as plain
    // 0.1. The last three values are integers, with fdffffff read as -3.
    QVERIFY(
        text.endsWith("\r\nT\t1\t60000\t0.1\t1.23457e+06\t1e-05\t5.25\t15\t7.5\t-3\t0\t21\r\n"));
}

void TestMissionText::exportWritesOneFilePerMission()
{
    const MissionData first = storeMission(7, ALARM_0 + TREND_1 + SETTINGS_2, 3);
    // Holds just entry number 1 while the index claims two entries, so number 0 is missing.
    const MissionData second = storeMission(8, TREND_1, 2);

    QVERIFY(CPageFileExport::exportMissions(exportDir, nullptr, deviceColumns(), 5000));
    QCOMPARE(QDir(exportDir).entryList(QDir::Files).size(), 2);
    QCOMPARE(TestFiles::readFile(exportDir + '/' + first.getFileName() + ".txt"),
             deviceHeader() + LINE_A0 + LINE_T1 + LINE_S2);
    QVERIFY(first.getFileName().startsWith("1234-") && first.getFileName().endsWith("-7"));
    // Entry 0 of the second mission is missing: it is not made up.
    QCOMPARE(TestFiles::readFile(exportDir + '/' + second.getFileName() + ".txt"),
             deviceHeader() + LINE_T1);
}

void TestMissionText::emptyMissionFileExportsTheHeaderOnly()
{
    const MissionData md = storeMission(3, QByteArray(), 0);
    // An earlier export of the same mission is replaced.
    const QString target = exportDir + '/' + md.getFileName() + ".txt";
    QVERIFY(TestFiles::writeFile(target, "old content, longer than the new one"));

    QVERIFY(CPageFileExport::exportMissions(exportDir, nullptr, deviceColumns(), 5000));
    const QByteArray text = TestFiles::readFile(target);
    QCOMPARE(text, deviceHeader());
    // Three header lines and the empty rest after the last line feed, so nothing of the old
    // content is left behind.
    QCOMPARE(text.split('\n').size(), 4);
    QVERIFY(text.endsWith("temperatureLow\r\n"));
}

void TestMissionText::missionNotReadInTimeIsNotExported()
{
    const MissionData slow = storeMission(4, ALARM_0 + TREND_1 + SETTINGS_2, 3);
    const MissionData next = storeMission(5, TREND_1, 2);
    // Every reader first asks for the free space, which now takes longer than the export waits.
    io->delayMs = 300;

    // The wait of 20 is over long before the 300 ms delay, so neither mission is read in time.
    QVERIFY(!CPageFileExport::exportMissions(exportDir, nullptr, deviceColumns(), 20));
    QVERIFY(!QFile::exists(exportDir + '/' + slow.getFileName() + ".txt"));
    QVERIFY(!QFile::exists(exportDir + '/' + next.getFileName() + ".txt"));
    // Two log lines show that the export still tried the second mission after the first had
    // failed. No file exists for either, not even a partial one.
    QCOMPARE(io->countLines(QStringLiteral("not completely read"), 3), 2);

    io->delayMs = 0;
    // The same missions export in full once the delay is gone, so the failed run has left nothing
    // behind that gets in the way.
    QVERIFY(CPageFileExport::exportMissions(exportDir, nullptr, deviceColumns(), 5000));
    QCOMPARE(TestFiles::readFile(exportDir + '/' + slow.getFileName() + ".txt"),
             deviceHeader() + LINE_A0 + LINE_T1 + LINE_S2);
}

void TestMissionText::exportFailsWhenAFileCannotBeCreated()
{
    // A mission has to be stored here: with none there would be no file to create and nothing that
    // could fail.
    const MissionData md = storeMission(9, TREND_1, 2);
    QVERIFY(
        !CPageFileExport::exportMissions(exportDir + "/missing", nullptr, deviceColumns(), 5000));
    // Checked before the next call, so that nothing the second export logs can add to the count.
    // The single line also shows that the missing directory was not created on the way.
    QCOMPARE(io->countLines(QStringLiteral("could not be opened!"), 3), 1);
    QVERIFY(!CPageFileExport::exportMissions(QString(), nullptr, deviceColumns(), 5000));
    Q_UNUSED(md);
}

// The test class is declared in a source file, so the moc output for its Q_OBJECT has to be
// included here, after the class.
CORVANA_TEST_MAIN(TestMissionText)
#include "tst_missiontext.moc"
