// A stream of requests from a Bluetooth peer, as the transfer protocol answers it, against a
// device with two stored missions.
//
// Input: one byte, then the bytes the peer sends. Bit 0 puts the right checksums into every
// request of the stream (header and data, where the data have arrived), so that the commands
// behind the checks are reached; bit 1 has a recording running (the newest mission continued);
// bits 4 to 7 cut the stream into pieces of 7 x n + 1 bytes (0: in one piece). Requests are
// answered as the module reports the pieces, as btpipe does.
//
// Every byte the device sends belongs to a well-formed answer: the protocol byte and marker,
// correct checksums, at most 3936 data bytes, one acknowledgement per request taken from the
// buffer and a data answer only right after an acknowledgement of status 0 for the same
// request. Without a recording, nothing stored changes.

#include "fuzzsupport.h"

#include "alarms/alarmmanager.h"
#include "datapool/datenpool.h"
#include "missions/datacontainer.h"
#include "missions/datasender.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/mission.h"
#include "support/missiondecoder.h"
#include "support/protocolpeer.h"
#include "support/testbluetoothadapter.h"

#include <QtEndian>
#include <memory>

namespace {

FuzzSupport::Device *device = nullptr;
AlarmManager *alarmManager = nullptr;
QMap<QString, QByteArray> storedFiles;

// The checksums a careful peer would send.
QByteArray repaired(QByteArray stream)
{
    int at = 0;
    while (at + ExtProt::PROTOCOL_HEADER_SIZE <= stream.size()) {
        char *header = stream.data() + at;
        const quint32 length = qFromLittleEndian<quint32>(header + 8);
        const int dataAt = at + ExtProt::PROTOCOL_HEADER_SIZE;
        const bool arrived = length <= quint32(stream.size() - dataAt);
        if (arrived && length > 0)
            qToLittleEndian<quint16>(MissionDecoder::checksum(stream.mid(dataAt, int(length))),
                                     header + 6);
        qToLittleEndian<quint16>(0, header + ExtProt::HEADER_CHECKSUM_OFFSET);
        qToLittleEndian<quint16>(
            MissionDecoder::checksum(QByteArray(header, ExtProt::PROTOCOL_HEADER_SIZE)),
            header + ExtProt::HEADER_CHECKSUM_OFFSET);
        if (!arrived)
            break;
        at = dataAt + int(length);
    }
    return stream;
}

// Answers every complete request received so far: the protocol takes one per signal.
void answerReceived(TestBluetoothAdapter &adapter)
{
    for (;;) {
        const int before = adapter.bytesAvailable();
        adapter.receive(QByteArray());
        const int after = adapter.bytesAvailable();
        if (after == before || after < ExtProt::PROTOCOL_HEADER_SIZE)
            return;
    }
}

void checkAnswers(const QByteArray &written, int requests)
{
    const QList<ProtocolPeer::Frame> frames = ProtocolPeer::decodeFrames(written);
    int acknowledgements = 0;
    int size = 0;
    const ProtocolPeer::Frame *previous = nullptr;
    for (const ProtocolPeer::Frame &frame : frames) {
        const QString where = QStringLiteral("frame %1 of %2").arg(size).arg(written.size());
        FUZZ_CHECK(frame.protocol == DataSender::PROTOCOL && frame.marker == DataSender::MARKER
                       && frame.headerChecksumOk,
                   where);
        FUZZ_CHECK(frame.dataLength <= quint32(DataSender::BUFFER_SIZE)
                       && frame.data.size() == int(frame.dataLength),
                   where);
        FUZZ_CHECK(frame.dataLength == 0
                       ? frame.dataChecksum == 0
                       : frame.dataChecksum == MissionDecoder::checksum(frame.data),
                   where);
        if (frame.frameType == DataSender::FRAME_ACKNOWLEDGE) {
            FUZZ_CHECK(frame.dataLength == 0, where);
            ++acknowledgements;
        } else {
            FUZZ_CHECK(frame.frameType == DataSender::FRAME_DATA && previous
                           && previous->frameType == DataSender::FRAME_ACKNOWLEDGE
                           && previous->status == DataSender::STATUS_OK
                           && previous->sequence == frame.sequence
                           && previous->command == frame.command,
                       where);
        }
        size += ExtProt::PROTOCOL_HEADER_SIZE + frame.data.size();
        previous = &frame;
    }
    FUZZ_CHECK(size == written.size(), QStringLiteral("bytes outside any answer"));
    FUZZ_CHECK(
        acknowledgements == requests,
        QStringLiteral("%1 acknowledgements for %2 requests").arg(acknowledgements).arg(requests));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();
    DatenPool &pool = device->switchOn();
    pool.serialNumbers[DatenPool::SERIAL_DEVICE] = 4711;
    alarmManager = new AlarmManager();

    // Two stored missions with entries of every type.
    {
        Mission mission(nullptr, *alarmManager);
        for (int m = 0; m < 2; ++m) {
            mission.start(false);
            for (int i = 0; i < 5; ++i) {
                device->io.advanceMs(60000);
                mission.getTrendData();
                mission.getAlarmData();
                mission.getSettingsData();
            }
            mission.stop();
        }
    }
    storedFiles = FuzzSupport::snapshot(MetaInfo::getMissionsPath());
    FUZZ_CHECK(storedFiles.size() == 3, QStringList(storedFiles.keys()).join(' '));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const quint8 choice = input.byte();
    QByteArray stream = input.rest();
    if (choice & 1)
        stream = repaired(stream);
    const bool recording = choice & 2;
    const int piece = (choice >> 4) ? (choice >> 4) * 7 + 1 : qMax(1, int(stream.size()));

    device->io.clearRecords();
    TestBluetoothAdapter adapter;
    device->io.btAdapter = &adapter;
    {
        Mission mission(nullptr, *alarmManager);
        if (recording)
            mission.start(true);
        mission.getDataSender().reset();
        adapter.reportConnection(true);
        for (int at = 0; at < stream.size(); at += piece) {
            adapter.received.append(stream.mid(at, piece));
            answerReceived(adapter);
        }
        checkAnswers(adapter.written, int(adapter.consumed.size()));
        int taken = 0;
        for (int count : adapter.consumed) {
            FUZZ_CHECK(count >= ExtProt::PROTOCOL_HEADER_SIZE
                           && count <= ExtProt::PROTOCOL_HEADER_SIZE + DataSender::BUFFER_SIZE,
                       QString::number(count));
            taken += count;
        }
        FUZZ_CHECK(taken + adapter.bytesAvailable() <= stream.size(), QString());
    }
    device->io.btAdapter = nullptr;

    const auto after = FuzzSupport::snapshot(MetaInfo::getMissionsPath());
    if (!recording)
        FUZZ_CHECK(after == storedFiles, FuzzSupport::differences(storedFiles, after));
    else
        FuzzSupport::restore(MetaInfo::getMissionsPath(), storedFiles);
    return 0;
}
