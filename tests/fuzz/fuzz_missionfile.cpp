// A mission file ".mbd" as its worker thread reads it: for the transfer protocol and the export
// (read-only), and for a continued recording, which cuts a damaged tail off before it appends.
//
// Input: one byte, the entry count the index holds for the mission, then the file.
//
// The reader holds exactly the entries with a correct checksum in front of the first damaged
// one (as a decoder of the tests reads them) and changes nothing; the writer keeps every whole
// entry in front of the damage byte for byte, cuts the rest, counts what it kept and numbers
// the next entry after it.

#include "fuzzsupport.h"

#include "missions/datacontainer.h"
#include "missions/metainfo.h"
#include "missions/missiondata.h"
#include "missions/missionfile.h"
#include "missions/missionrecords.h"
#include "support/missiondecoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <vector>

namespace {

FuzzSupport::Device *device = nullptr;

template<typename Payload>
void append(QList<QByteArray> &list, const std::vector<Payload> &payloads)
{
    for (const Payload &payload : payloads)
        list << QByteArray(reinterpret_cast<const char *>(payload.data()), int(payload.size()));
}

// The payloads the records hold, trend first, then settings, then alarms.
QList<QByteArray> payloadsOf(const MissionRecords &records)
{
    const MissionRecords::Lists lists = records.copy();
    QList<QByteArray> list;
    append(list, lists.trend);
    append(list, lists.settings);
    append(list, lists.alarms);
    return list;
}

QList<QByteArray> payloadsOf(const MissionDecoder::Mission &mission)
{
    QList<QByteArray> list;
    for (quint16 type : {0, 1, 2}) {
        for (const MissionDecoder::Entry &entry : mission.entries)
            if (entry.type == type && entry.checksumOk)
                list << entry.payload;
    }
    return list;
}

void waitForCompleteRecords(const MissionFile &file)
{
    QElapsedTimer timer;
    timer.start();
    while (!file.getRecords().complete.load()) {
        FUZZ_CHECK(timer.elapsed() < 10000, QStringLiteral("the reader hangs"));
        QThread::yieldCurrentThread();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();
    device->switchOn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const quint8 storedCount = input.byte();
    const QByteArray file = input.rest();

    MissionData md(7);
    md.serialNumber = 1234;
    md.startTime = FuzzSupport::Device::NOW;
    md.lastChange = FuzzSupport::Device::NOW;
    md.entryCount.store(storedCount);
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    FuzzSupport::writeFile(md.getFilePath(), file);

    const MissionDecoder::Mission decoded = MissionDecoder::decodeMission(file);
    {
        MissionFile reader(static_cast<const MissionData *>(&md));
        waitForCompleteRecords(reader);
        FUZZ_CHECK(payloadsOf(reader.getRecords()) == payloadsOf(decoded),
                   QStringLiteral("the reader holds other entries than the file"));
    }
    FUZZ_CHECK(FuzzSupport::readFile(md.getFilePath()) == file,
               QStringLiteral("reading changed the file"));

    int whole = 0;
    for (const MissionDecoder::Entry &entry : decoded.entries)
        whole += DataContainer::HEADER_SIZE + entry.length;
    const QByteArray kept = file.left(whole);
    {
        MissionFile writer(&md, false);
        waitForCompleteRecords(writer);
    }
    FUZZ_CHECK(FuzzSupport::readFile(md.getFilePath()) == kept,
               QStringLiteral("the writer kept %1 of %2 bytes, not the %3 of its whole entries")
                   .arg(FuzzSupport::readFile(md.getFilePath()).size())
                   .arg(file.size())
                   .arg(kept.size()));
    FUZZ_CHECK(md.entryCount.load() == quint32(decoded.entries.size()),
               QStringLiteral("count %1 for %2 entries")
                   .arg(md.entryCount.load())
                   .arg(decoded.entries.size()));

    // A continued recording appends after what was kept.
    {
        MissionFile writer(&md, false);
        DataContainer entry(DataContainer::ALARMS);
        FUZZ_CHECK(writer.addEntry(entry), QString());
    }
    const MissionDecoder::Mission continued
        = MissionDecoder::decodeMission(FuzzSupport::readFile(md.getFilePath()));
    FUZZ_CHECK(continued.complete && continued.entries.size() == decoded.entries.size() + 1,
               QStringLiteral("the continued file does not read back"));
    const MissionDecoder::Entry &last = continued.entries.last();
    FUZZ_CHECK(last.checksumOk && last.type == DataContainer::ALARMS
                   && last.number() == quint32(decoded.entries.size()),
               QStringLiteral("the appended entry is numbered %1").arg(last.number()));
    return 0;
}
