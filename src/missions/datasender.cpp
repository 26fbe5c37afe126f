/*
 * Answers a client's requests over Bluetooth with mission records, device data and hints. Each
 * readyRead signal runs on_processRequest, which waits until a whole request lies in the receive
 * buffer. processCmd then checks it, sends an acknowledge frame and, if the request is accepted,
 * runs the command and sends the result as a data frame. Commands write into one shared buffer and
 * return the length used, so an answer has to go out before the next command runs. Apart from
 * ECHO, commands need an OPEN earlier in the same connection. Records come from the mission writer
 * or from a single cached reader.
 */
#include "datasender.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "missions/checksum.h"
#include "missions/datacontainer.h"
#include "missions/filemanager.h"
#include "missions/hintcreator.h"
#include "missions/missiondata.h"
#include "missions/missionfile.h"
#include "missions/missionrecords.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QtEndian>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// The answer to OPEN.
constexpr quint32 OPEN_ANSWER[] = {1, 5, 1, 0};
// The words in front of the device information's texts, and its version text.
constexpr quint32 DEVICE_INFO_WORDS[] = {1, 3};
constexpr unsigned DEVICE_VERSION_MAJOR = 5;
constexpr unsigned DEVICE_VERSION_MINOR = 1;
constexpr const char *DEVICE_NAME = "CORVANA Transport";
// Size word of a GET_MISSION_INFO answer.
constexpr int MISSION_INFO_SIZE = 20;

// First and last command of each accepted range, both included; a number outside them is refused
// with STATUS_UNKNOWN_COMMAND.
constexpr quint16 ACCEPTED_COMMANDS[][2] = {
    {DataSender::ECHO, DataSender::GET_MISSION_INFO},
    {DataSender::GET_TREND_DATA, DataSender::GET_STATUS},
    {DataSender::GET_STATIC_HINTS, DataSender::GET_STATIC_HINTS + DataSender::HINTS_ALARMS},
};

bool isKnownCommand(quint16 command)
{
    for (const auto &range : ACCEPTED_COMMANDS)
        if (command >= range[0] && command <= range[1])
            return true;
    return false;
}

// Null without a data pool. bluetoothEnable then reports 0, and setBluetoothEnable does nothing.
IntegerEinstellParameter *bluetoothSetting()
{
    return global::datenpool ? global::datenpool->getEPByID(EinstellParameterSet::BLUETOOTH_ENABLE)
                             : nullptr;
}

// The setting has three values here: 0 is off, 1 is on without a connection, and 2 is connected.
int bluetoothEnable()
{
    const IntegerEinstellParameter *setting = bluetoothSetting();
    return setting ? setting->value() : 0;
}

void setBluetoothEnable(int value)
{
    if (IntegerEinstellParameter *setting = bluetoothSetting())
        setting->setValue(value);
}

// The checksum counts like a signed 16-bit length: only the low 16 bits of the length.
quint16 dataChecksum(const char *data, quint32 length)
{
    // A length of 40000 turns into -25536, for which checksum16 gives 0xFFFF; 65540 turns into 4,
    // so four bytes are summed.
    return checksum16(data, qint64(qint16(quint16(length & 0xFFFF))));
}

int payloadLengthOf(quint16 command)
{
    switch (command) {
    case DataSender::GET_TREND_DATA:
        return DataContainer::TREND_LENGTH;
    case DataSender::GET_SETTINGS_DATA:
        return DataContainer::SETTINGS_LENGTH;
    case DataSender::GET_ALARM_DATA:
        return DataContainer::ALARM_LENGTH;
    default:
        return 0;
    }
}

// Packs the payloads from startTime on as items, one behind the other, and returns the bytes used.
// Whatever no longer fits is left out without a mark; a request with a later start time reaches
// it.
template<typename Payload>
int appendItems(char *buffer, int capacity, const std::vector<Payload> &payloads, quint32 startTime)
{
    constexpr int itemSize = DataSender::ITEM_HEADER_SIZE + int(std::tuple_size<Payload>::value);
    int n = 0;
    for (const Payload &payload : payloads) {
        // Another item only while it ends below the buffer's end.
        if (n + itemSize >= capacity)
            break;
        // Skips instead of stopping, so the payloads need not be in time order. An entry exactly
        // at startTime is sent.
        if (qFromLittleEndian<quint32>(payload.data() + DataContainer::TIME_OFFSET) < startTime)
            continue;
        // The size counts the item header as well as the payload, so adding it to an item's start
        // gives the next item.
        qToLittleEndian<quint16>(quint16(itemSize), buffer + n);
        qToLittleEndian<quint16>(0, buffer + n + 2);
        std::memcpy(buffer + n + DataSender::ITEM_HEADER_SIZE, payload.data(), payload.size());
        n += itemSize;
    }
    return n;
}

} // namespace

DataSender::DataSender(QObject *parent, const FileManager &fileManager)
    : QObject(parent)
    , btAdapter(global::ioManager ? global::ioManager->getBluetoothAdapter() : nullptr)
    , fileManager(&fileManager)
{
    // Without an I/O manager there is no adapter, and just the setting gets connected. The
    // adapter's signals are direct: their slots run in the emitting thread, before the emit
    // returns.
    if (btAdapter) {
        VASSERT(connect(btAdapter, &BluetoothAdapter::readyRead, this,
                        &DataSender::on_processRequest, Qt::DirectConnection));
        VASSERT(connect(btAdapter, &BluetoothAdapter::connectionState, this,
                        &DataSender::connectionState, Qt::DirectConnection));
    }
    IntegerEinstellParameter *setting = bluetoothSetting();
    if (VASSERT(setting))
        VASSERT(connect(setting, &IntegerEinstellParameter::parameterChanged, this,
                        &DataSender::bt_onoff_event));
}

DataSender::~DataSender()
{
    // The reader's thread ends before the record it reads goes.
    reader.reset();
    readerMission.reset();
}

void DataSender::reset()
{
    // A setting left at 2 from an earlier connection goes back to 1 here; at 0 the adapter is not
    // switched on.
    if (bluetoothEnable() > 0) {
        if (btAdapter)
            btAdapter->switchOn();
        setBluetoothEnable(1);
    }
    if (btAdapter)
        btAdapter->flush();
}

void DataSender::bt_onoff_event(int, int value)
{
    if (!btAdapter)
        return;
    // The value 2 needs no action: connectionState sets it once a connection is up.
    if (value == 0)
        btAdapter->switchOff();
    else if (value == 1)
        btAdapter->switchOn();
}

void DataSender::connectionState(bool connected, BluetoothAdapter::DisconnectReason)
{
    if (connected) {
        if (bluetoothEnable() == 0) {
            VLOG_ERROR("error: got bt connection with bt disabled!");
            return;
        }
        setBluetoothEnable(2);
        return;
    }
    // The next connection has to send OPEN again.
    opened = false;
    // Just 2 goes back to 1. If switching Bluetooth off ended the connection, the setting is 0 and
    // has to stay so, as a 1 would make bt_onoff_event switch the adapter on again.
    if (bluetoothEnable() == 2)
        setBluetoothEnable(1);
}

void DataSender::on_processRequest()
{
    if (!VASSERT(btAdapter))
        return;
    const int available = btAdapter->bytesAvailable();
    if (available < ExtProt::PROTOCOL_HEADER_SIZE)
        return;
    const char *received = btAdapter->receiveBuffer();
    if (!VASSERT(received))
        return;

    const ExtProt::ProtocolHeader request = ExtProt::readProtocolHeader(received);
    // Has to come before dataLength is used: with a corrupt length the end of the request, and so
    // the start of the next, is unknown. That is why the whole buffer is dropped.
    if (ExtProt::computeHeaderChecksum(received) != request.headerChecksum) {
        VLOG_ERROR("wrong header checksum, flushing");
        btAdapter->flush();
        return;
    }
    // No valid request carries more than an answer could: a larger length is garbage or an
    // attack, and waiting for its data would block the link for good.
    if (request.dataLength > quint32(BUFFER_SIZE)) {
        VLOG_ERROR("data length %u exceeds %d, flushing", request.dataLength, BUFFER_SIZE);
        btAdapter->flush();
        return;
    }
    const qint64 total = qint64(ExtProt::PROTOCOL_HEADER_SIZE) + qint64(request.dataLength);
    // Nothing is consumed yet, so the next signal starts again at the same header, with more data
    // behind it.
    if (request.dataLength != 0 && qint64(available) < total)
        return;

    // The data pointer leads into the receive buffer, so the request may be consumed only after
    // processCmd has returned.
    processCmd(request,
               request.dataLength != 0 ? received + ExtProt::PROTOCOL_HEADER_SIZE : nullptr);
    // One request per signal; a second one already received waits for the next.
    btAdapter->consume(btAdapter->receiveBuffer(), int(total));
}

// The first failing test decides the status, so a request with several faults reports the earliest
// one here.
quint16 DataSender::checkRequest(const ExtProt::ProtocolHeader &request, const char *data) const
{
    // The high four bits are the protocol, the low four its version. If PROTOCOL were 0x21, 0x31
    // would fail here and 0x22 at the next test.
    if ((request.protocol >> 4) != (PROTOCOL >> 4))
        return STATUS_WRONG_PROTOCOL;
    if ((request.protocol & 0x0F) != (PROTOCOL & 0x0F))
        return STATUS_WRONG_VERSION;
    if (request.dataLength != 0
        && (!data || dataChecksum(data, request.dataLength) != request.dataChecksum))
        return STATUS_WRONG_DATA_CHECKSUM;
    if (!isKnownCommand(request.command))
        return STATUS_UNKNOWN_COMMAND;
    if (request.command != ECHO && request.command != OPEN && !opened)
        return STATUS_NOT_OPENED;
    return STATUS_OK;
}

bool DataSender::processCmd(const ExtProt::ProtocolHeader &request, const char *data)
{
    quint16 status = checkRequest(request, data);
    // The acknowledge frame goes out for refused requests too and carries the reason; a data frame
    // follows only for STATUS_OK.
    if (!sendFrame(request, FRAME_ACKNOWLEDGE, status, nullptr, 0) || status != STATUS_OK)
        return false;

    const int n = runCommand(request, data, status);
    // A status set by the command, such as STATUS_READING, is kept. An empty result without one
    // becomes STATUS_NO_DATA, as for an ECHO without data.
    if (n == 0 && status == STATUS_OK)
        status = STATUS_NO_DATA;
    return sendFrame(request, FRAME_DATA, status, buffer.data(), n);
}

bool DataSender::sendFrame(const ExtProt::ProtocolHeader &request, quint8 frameType, quint16 status,
                           const char *data, int length)
{
    ExtProt::ProtocolHeader answer;
    answer.protocol = PROTOCOL;
    answer.marker = MARKER;
    answer.frameType = frameType;
    // Sequence and command are copied from the request, so both frames can be matched to it.
    answer.sequence = request.sequence;
    answer.dataChecksum = length > 0 ? dataChecksum(data, quint32(length)) : 0;
    answer.dataLength = quint32(qMax(length, 0));
    answer.command = request.command;
    answer.status = status;
    char header[ExtProt::PROTOCOL_HEADER_SIZE];
    ExtProt::writeProtocolHeader(header, answer);
    // The checksum is computed from the serialised header, which is why the header is written
    // twice: once to have bytes to sum, once more to store the result.
    answer.headerChecksum = ExtProt::computeHeaderChecksum(header);
    ExtProt::writeProtocolHeader(header, answer);

    if (btAdapter->write(header, ExtProt::PROTOCOL_HEADER_SIZE) != ExtProt::PROTOCOL_HEADER_SIZE)
        return false;
    if (length <= 0)
        return true;
    return btAdapter->write(data, length) == length;
}

// Returns the number of bytes written to the buffer, 0 for no answer. The status changes only
// where a command has a reason of its own to report.
int DataSender::runCommand(const ExtProt::ProtocolHeader &request, const char *data,
                           quint16 &status)
{
    // Mission number and start time of the mission commands; missing words keep these.
    quint32 missionNumber = quint32(-1);
    quint32 startTime = 0;
    if (data && request.dataLength >= 4)
        missionNumber = qFromLittleEndian<quint32>(data);
    // With 4 to 7 data bytes only the mission is given. The start time then stays 0, which lets
    // every entry through.
    if (data && request.dataLength >= 8)
        startTime = qFromLittleEndian<quint32>(data + 4);

    switch (request.command) {
    case ECHO: {
        const int n = int(qMin(request.dataLength, quint32(BUFFER_SIZE)));
        if (n > 0)
            std::memcpy(buffer.data(), data, size_t(n));
        return n;
    }
    case OPEN:
        opened = true;
        for (int i = 0; i < 4; ++i)
            putWord(4 * i, OPEN_ANSWER[i]);
        return 16;
    case GET_TIME:
        return processCommand_GET_TIME();
    case GET_DEVICE_INFO:
        return processCommand_GET_DEVICE_INFO();
    case GET_MISSION_COUNT:
        putWord(0, quint32(fileManager->getMissions().size()));
        return 4;
    case GET_CURRENT_MISSION:
        return processCommand_GET_CURRENT_MISSION();
    case GET_MISSION_INFO:
        return processCommand_GET_MISSION_INFO(missionNumber);
    case GET_TREND_DATA:
    case GET_SETTINGS_DATA:
    case GET_ALARM_DATA:
        return getMissionRecords(request.command, missionNumber, startTime, status);
    case GET_STATUS:
        return processCommand_GET_STATUS();
    default:
        break;
    }
    // checkRequest has already limited the command to the accepted ranges, so the difference is at
    // most HINTS_ALARMS.
    if (request.command >= GET_STATIC_HINTS)
        return processCommand_GET_STATIC_HINTS(HintType(request.command - GET_STATIC_HINTS));
    return 0;
}

// The offset is not checked. Callers pass small fixed ones, at most 16, so the buffer needs room
// for 20 bytes.
void DataSender::putWord(int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, buffer.data() + offset);
}

int DataSender::processCommand_GET_TIME()
{
    quint32 entryTime = 0;
    if (const MissionData *md = fileManager->getRecordingMission()) {
        const qint64 elapsed = global::ioManager ? global::ioManager->getElapsedMs() : 0;
        // Shifts the running milliseconds by the mission's offset: 5000 elapsed with an offset of
        // 60000 give 65000. When nothing is being recorded the word stays 0.
        entryTime = quint32(elapsed) + md->timeOffset;
    }
    const qint64 now = global::ioManager ? global::ioManager->getDateTime().toSecsSinceEpoch() : 0;
    putWord(0, entryTime);
    putWord(4, quint32(now));
    return 8;
}

int DataSender::processCommand_GET_DEVICE_INFO()
{
    putWord(0, DEVICE_INFO_WORDS[0]);
    putWord(4, DEVICE_INFO_WORDS[1]);
    const qint32 serial
        = global::datenpool ? global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] : 0;
    const QByteArray texts[] = {
        QByteArray::number(serial),
        QString::asprintf("%u.%u", DEVICE_VERSION_MAJOR, DEVICE_VERSION_MINOR).toLatin1(),
        QByteArray(DEVICE_NAME),
    };
    // The texts start behind the two words. A serial number of 1234 fills bytes 8 to 12 with its
    // zero, so the version starts at 13.
    int n = 8;
    for (const QByteArray &text : texts) {
        // The texts are short and fixed in number; a zero ends each.
        std::memcpy(buffer.data() + n, text.constData(), size_t(text.size()) + 1);
        n += int(text.size()) + 1;
    }
    return n;
}

int DataSender::processCommand_GET_CURRENT_MISSION()
{
    const MissionData *md = fileManager->getRecordingMission();
    if (!md)
        return 0;
    putWord(0, md->number);
    return 4;
}

int DataSender::processCommand_GET_MISSION_INFO(quint32 missionNumber)
{
    const MissionData *md = findMission(missionNumber);
    // Returning 0 makes processCmd report STATUS_NO_DATA, whereas the record commands answer an
    // unknown mission with STATUS_NO_SUCH_MISSION.
    if (!md)
        return 0;
    // The size covers the whole answer, itself included: two 16-bit fields and four words make 20
    // bytes.
    qToLittleEndian<quint16>(MISSION_INFO_SIZE, buffer.data());
    qToLittleEndian<quint16>(0, buffer.data() + 2);
    putWord(4, quint32(md->startTime));
    putWord(8, 0);
    putWord(12, quint32(md->lastChange));
    putWord(16, md->timeOffset);
    return MISSION_INFO_SIZE;
}

int DataSender::processCommand_GET_STATUS()
{
    const qint64 lastCheck = global::datenpool ? global::datenpool->lastFunctionCheckTime : 0;
    putWord(0, quint32(lastCheck));
    putWord(4, fileManager->isRecording() ? 1 : 0);
    return 8;
}

int DataSender::processCommand_GET_STATIC_HINTS(HintType type)
{
    std::vector<HintDataSource> sources;
    switch (type) {
    case HINTS_MEASURED_VALUES:
        sources = getMeasuredValueHintSources();
        break;
    case HINTS_SETTINGS:
        sources = getIepHintSources();
        break;
    case HINTS_ALARMS:
        sources = getAlarmHintSources();
        break;
    default:
        VLOG_ERROR("Unknown Hint-Type in processCommand_GET_STATIC_HINTS");
        return 0;
    }
    // A block that would overflow is cut after the last whole record, with a level-3 entry.
    return int(HintCreator::fillBlock(sources, buffer.data(), unsigned(buffer.size())));
}

// The mission found still belongs to the file manager; the pointer is meant for use within the
// current request.
const MissionData *DataSender::findMission(quint32 number) const
{
    for (const auto &md : fileManager->getMissions())
        if (md && md->number == number)
            return md.get();
    return nullptr;
}

int DataSender::getMissionRecords(quint16 command, quint32 missionNumber, quint32 startTime,
                                  quint16 &status)
{
    const MissionData *recording = fileManager->getRecordingMission();
    const MissionFile *writer = fileManager->getMissionFile();
    // The mission being recorded is served from the records its writer holds, so no reader is
    // opened for it.
    if (recording && writer && recording->number == missionNumber) {
        // Records that are still loading would give an answer with gaps, so the client is told to
        // ask again.
        if (!writer->getRecords().complete.load()) {
            status = STATUS_READING;
            return 0;
        }
        return copyItems(writer->getRecords(), command, startTime);
    }

    const MissionData *md = findMission(missionNumber);
    if (!md) {
        status = STATUS_NO_SUCH_MISSION;
        return 0;
    }
    // A mission continued since it was read holds entries the reader never saw.
    if (reader
        && (readerMission->number != md->number || readerMission->lastChange != md->lastChange
            || readerMission->entryCount.load() != md->entryCount.load())) {
        // The reader goes before the record it was built on, as in the destructor.
        reader.reset();
        readerMission.reset();
    }
    if (!reader) {
        // The reader gets its own copy. Later changes to the file manager's entry then show up in
        // the comparison above, which drops the outdated reader. Just one mission is kept, so
        // alternating between two reads them anew each time.
        readerMission = std::make_unique<MissionData>(*md);
        reader
            = std::make_unique<MissionFile>(static_cast<const MissionData *>(readerMission.get()));
    }
    // The request that creates the reader may well end here; repeating it finds the same reader,
    // further on or complete.
    if (!reader->getRecords().complete.load()) {
        status = STATUS_READING;
        return 0;
    }
    return copyItems(reader->getRecords(), command, startTime);
}

int DataSender::copyItems(const MissionRecords &records, quint16 command, quint32 startTime)
{
    char *out = buffer.data();
    const int capacity = int(buffer.size());
    const int length = payloadLengthOf(command);
    // The records' thread may still be adding to them.
    return records.read([&](const MissionRecords::Lists &lists) {
        // The payload length picks the list. This works because the three lengths differ (44, 200
        // and 20); two equal ones would be duplicate case labels and would not compile.
        switch (length) {
        case DataContainer::TREND_LENGTH:
            return appendItems(out, capacity, lists.trend, startTime);
        case DataContainer::SETTINGS_LENGTH:
            return appendItems(out, capacity, lists.settings, startTime);
        case DataContainer::ALARM_LENGTH:
            return appendItems(out, capacity, lists.alarms, startTime);
        default:
            return 0;
        }
    });
}
