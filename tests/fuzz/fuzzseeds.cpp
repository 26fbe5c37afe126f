// Writes the seed inputs of the fuzz targets, each into the folder of its target below the
// folder given on the command line (tests/fuzz/corpus). The files are what the system itself
// writes (the data pool and its store, the mission index and files, the presets export), the
// compiled-in skin, key-test definition and version table, requests of the peer's side of the
// transfer protocol and lines of the test bench; each behind the leading byte of its target
// where it has one.
//
//     fuzzseeds tests/fuzz/corpus

#include "alarms/alarmmanager.h"
#include "app/globals.h"
#include "app/resourceinit.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/md5xml.h"
#include "datapool/repositoryutilities.h"
#include "datapool/xmldatenpool.h"
#include "missions/datasender.h"
#include "missions/metainfo.h"
#include "missions/mission.h"
#include "support/missiondecoder.h"
#include "support/protocolpeer.h"
#include "support/testdevice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

QString outputFolder;
bool failed = false;

void seed(const char *target, const char *name, const QByteArray &content)
{
    const QString folder = outputFolder + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (content.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write the seed %s/%s\n", target, name);
        failed = true;
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withByte(char first, const QByteArray &content)
{
    return QByteArray(1, first) + content;
}

QString dataFile(const char *name)
{
    return global::ioManager->getDataPath() + QLatin1Char('/') + QLatin1String(name);
}

void dataPoolSeeds()
{
    TestDevice device;
    device.datenpool->savingEnabled = true;
    device.datenpool->saveAll();
    seed("datenpoolfile", "factory", withByte(0, readFile(dataFile("Datenpool.dat"))));
    seed("xmldatenpool", "store-factory", withByte(0, readFile(dataFile("Datenpool.xml"))));

    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        device.datenpool->serialNumbers[i] = 1000 + i;
    device.datenpool->setActiveLanguage(QStringLiteral("FR-FR"));
    device.datenpool->getEPByID(EinstellParameterSet::B_MODE)->setValue(Modus::PCV);
    device.datenpool->getEPByID(EinstellParameterSet::PEEP)->setValue(8);
    device.datenpool->saveAll();
    XmlDatenPool::setString(QStringLiteral("password/op"),
                            QStringLiteral("0123456789abcdef0123456789abcdef"));
    const QByteArray store = readFile(dataFile("Datenpool.xml"));
    seed("datenpoolfile", "changed", withByte(0, readFile(dataFile("Datenpool.dat"))));
    // Only the repairs: a file of zeros of the right size, revision and checksum.
    seed("datenpoolfile", "zeros-repaired", withByte(7, QByteArray(1, '\0')));
    seed("xmldatenpool", "store-changed", withByte(0, store));
    // The body alone, signed by the target.
    seed("xmldatenpool", "store-body", withByte(1, store.mid(Md5Xml::HEADER_SIZE)));
    seed("xmldatenpool", "presets-export",
         withByte(2, Md5Xml::sign(XmlDatenPool::exportPresets())));
    seed("xmldatenpool", "password-store", withByte(6, store));
    // The older store as earlier software wrote it: unsigned, its own element names.
    seed("xmldatenpool", "legacy",
         withByte(4,
                  "<?xml version=\"1.0\"?>\n<ServiceModePresets>\n"
                  " <Settings>\n  <Brightness int=\"5\"/>\n  <Volume int=\"3\"/>\n"
                  "  <Language string=\"de-de\"/>\n  <FilterChangeDate int=\"1600000000\"/>\n"
                  "  <ElapsedTime int=\"3600\"/>\n </Settings>\n"
                  " <Serialnumbers>\n  <serialNumDevice string=\"4711\"/>\n </Serialnumbers>\n"
                  " <IPPV>\n  <Adult>\n   <TV int=\"550\"/>\n   <A_FREQ int=\"14\"/>\n  </Adult>\n"
                  " </IPPV>\n</ServiceModePresets>\n"));
}

void missionSeeds()
{
    TestDevice device;
    AlarmManager alarmManager;
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    {
        Mission mission(nullptr, alarmManager);
        for (int m = 0; m < 2; ++m) {
            device.io.setWallDateTime(
                QDateTime::fromSecsSinceEpoch(TestDevice::DEFAULT_NOW + 3600 * m));
            mission.start(false);
            for (int i = 0; i < 3; ++i) {
                device.io.advanceMs(60000);
                mission.getTrendData();
                device.datenpool->getEPByID(EinstellParameterSet::PEEP)->setValue(5 + i);
                mission.getSettingsData();
            }
            mission.stop();
        }
    }
    const QByteArray index = readFile(MetaInfo::getIndexPath());
    // Bit 1: the target creates the files the records name.
    seed("missionindex", "two-missions", withByte(2, index));
    seed("missionindex", "two-missions-continued", withByte(6, index));

    const MissionDecoder::Index decoded = MissionDecoder::decodeIndex(index);
    if (decoded.records.isEmpty()) {
        failed = true;
        return;
    }
    const MissionDecoder::IndexRecord &last = decoded.records.last();
    const QByteArray mission
        = readFile(MetaInfo::getMissionsPath() + QLatin1Char('/') + last.fileName());
    seed("missionfile", "recorded", withByte(char(last.entryCount), mission));
    // Cut short inside its last entry, as a power loss leaves it.
    seed("missionfile", "torn", withByte(char(last.entryCount), mission.left(mission.size() - 9)));

    using namespace ProtocolPeer;
    const QByteArray session = request(DataSender::OPEN) + request(DataSender::GET_DEVICE_INFO)
        + request(DataSender::GET_MISSION_COUNT) + request(DataSender::GET_MISSION_INFO, u32(1))
        + request(DataSender::GET_TREND_DATA, missionData(1, 0))
        + request(DataSender::GET_SETTINGS_DATA, missionData(2, 0))
        + request(DataSender::GET_ALARM_DATA, missionData(2, 0))
        + request(DataSender::GET_CURRENT_MISSION) + request(DataSender::GET_TIME)
        + request(DataSender::GET_STATUS) + request(DataSender::ECHO, "ping");
    seed("btrequests", "session", withByte(0, session));
    // While recording, arriving in pieces of 8 bytes.
    seed("btrequests", "session-recording-pieces", withByte(0x13, session));
    seed("btrequests", "hints",
         withByte(0,
                  request(DataSender::OPEN) + request(DataSender::GET_STATIC_HINTS)
                      + request(DataSender::GET_STATIC_HINTS + 1)
                      + request(DataSender::GET_STATIC_HINTS + 2)));
}

void fileSeeds()
{
    seed("versiontable", "compiled-in", readFile(QStringLiteral(":version.txt")));
    seed("versiontable", "approved",
         "# name\tvoda\t\txc\tis release version\n9.98\t4551\t\t4448\n"
         "9.99\t4552\t\t4448\tapproved\n");
    seed("skinfile", "compiled-in", readFile(QStringLiteral(":/Resources/corvana.xml")));
    seed("buttontest", "compiled-in", readFile(QStringLiteral(":/Resources/buttontest.xml")));
}

// Lines of the test bench: every command family, the line ends it may use, lines split over
// reads and arriving while a command waits, and the document "sx" reads.
void testBenchSeeds()
{
    TestDevice device;
    seed("testbenchline", "queries",
         withByte(0,
                  "qv\r\nqa\rqp\nqn 6\nqn 7\nqy\nqz\nqe 1 2\nqr 0 sw\nqr 9 hw\nqb at\nqb st\n"
                  "qb reset\nqt 3\nqx\nql 0\nql 1 1\nql 4\n"));
    seed("testbenchline", "settings",
         withByte(0,
                  "sd\nsd 50\nsd g\nsd k\nsd 101\nsy\nsy 1\nsy 2\nsn 6 4712\n"
                  "sn 6 12345678901\nsn 7 1\nse 1 1 5\nse 1 7 5\nse 2 1 999\nso AUDIO_VOLUME\n"
                  "so AUDIO_VOLUME 60\nso audio_volume 1\nsp 3600\nsp -1\nfd\n"));
    seed("testbenchline", "outputs",
         withByte(0,
                  "sb 1\nsb 0\nsb 2\nsl 1\nsl 2\nsl 0\nss 4\nss 9\nst 1\nst 2\nst 0\nsu 1\n"
                  "su 0\nsa 14 100\nsa 15 50\nsa 16 1\nsi sda 1\nsi scl 0\nsi sdb 1\nsv\nsv 5\n"
                  "sv 128\n"));
    seed("testbenchline", "xc",
         withByte(0,
                  "sc 82\nsc 81 00AB0010\nsc 81 12\nsf\nsf 2b3c\nsf 10000\nsm\nsq 12 1013\n"
                  "sq 23\nsq 23 5\nsr\nsj xc 50\nsj\n"));
    seed("testbenchline", "key-test", withByte(0, "sk 1\nqa\nfd  \nsk 2\nsk 0\nqv\n"));
    seed("testbenchline", "time",
         withByte(0,
                  "sz 01011200\nsz 0229123024.30\nsz 2024.02.29-12:30:15\nsz 12:30\n"
                  "sz 02301200\nsz 1a:00\nqz\n"));
    seed("testbenchline", "files",
         withByte(0,
                  "sw\nsg xc.hex\nsh xc.hex\nsh other.hex\nsg ../usb/xc.hex\nsh sub/x\n"
                  "sx\nqv\n"));
    const char lineEnds[] = "qv\r\nqa\n\n  sa   14\t 100  \rqv\0garbage\nQA\n   \n\r";
    seed("testbenchline", "line-ends", withByte(1, QByteArray(lineEnds, sizeof lineEnds - 1)));
    seed("testbenchline", "split-reads",
         withByte(0x11, "qv\nqa\nsd 50\nsn 6 123\nsb 1\nqn 6\nqv\n"));
    // Over-long lines arriving in reads of 106 bytes, with a line too long for the buffer.
    seed("testbenchline", "over-long",
         withByte(0xF1, QByteArray(5000, 'a') + "\nqv\n" + QByteArray(4096, 'b') + "\nqa\n"));
    seed("testbenchline", "during-command", withByte(0x12, "sr\nqa\nqv\nsd 50\nqp\nsr\n"));
    seed("testbenchline", "bleed-time", withByte(0x12, "qc 1\nqc 1\nqa\nqc 0\nqc 2\nqv\n"));
    seed("testbenchline", "flood", withByte(3, "sr\nqa\nqv\n"));
    seed("testbenchline", "device-failure", withByte(1, "qv\nsj voda\nqa\n"));

    // The document of "qx" sent back in the read of "sx", its lines ended by LF: without a port
    // to read on, the rest of that read is the whole document.
    QByteArray document;
    for (const QByteArray &line : XmlDatenPool::getSignedXml(XmlDatenPool::FULL).split('\n')) {
        if (!line.isEmpty())
            document += line + '\n';
    }
    seed("testbenchline", "xml-document", withByte(1, "sx\n" + document));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    outputFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir data;
    qputenv("CORVANA_DATA_DIR", data.path().toLocal8Bit());
    qputenv("CORVANA_USB_DIR", (data.path() + QStringLiteral("/usb")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initCorvanaResources();

    dataPoolSeeds();
    missionSeeds();
    fileSeeds();
    testBenchSeeds();
    return failed ? 1 : 0;
}
