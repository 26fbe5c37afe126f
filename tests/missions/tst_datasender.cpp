/*
 * Plays the remote side of the Bluetooth link: request bytes are put into a test adapter and the
 * frames written back are decoded and compared. An accepted request is answered by an
 * acknowledgement and a data frame, a refused one by the acknowledgement alone, so many tests
 * begin by counting frames. Tests store missions on disk first, then build the file manager and
 * the sender, then send OPEN, without which nearly all commands are refused. Mission data is read
 * from disk in the background, so a first request may be told to ask again.
 */
#include "alarms/alarmmanager.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "missions/datacontainer.h"
#include "missions/datasender.h"
#include "missions/filemanager.h"
#include "missions/metainfo.h"
#include "missions/mission.h"
#include "missions/missiondata.h"
#include "support/alarmrig.h"
#include "support/missiondecoder.h"
#include "support/protocolpeer.h"
#include "support/testbluetoothadapter.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QtEndian>
#include <functional>
#include <memory>

using namespace ProtocolPeer;

namespace {

// Payload of a mission entry: its time, its number, then bytes that differ per entry.
QByteArray payload(int length, quint32 time, quint32 number)
{
    // The number is part of the filling too, so a page that repeats, skips or swaps entries fails
    // the comparison: byte 8 is 0x08 in entry 0 and 0x0f in entry 1.
    QByteArray bytes = u32(time) + u32(number);
    for (int i = 8; i < length; ++i)
        bytes.append(char((number * 7 + quint32(i)) & 0xff));
    return bytes;
}

QByteArray entry(quint16 type, const QByteArray &payloadBytes)
{
    // The checksum is taken over type, length and payload and then put in front, so it does not
    // cover itself.
    const QByteArray body = u16(type) + u16(quint16(payloadBytes.size())) + payloadBytes;
    return u16(MissionDecoder::checksum(body)) + body;
}

// These values also index storedPayloads and the counts in storeMission, so they have to stay 0 to
// 2.
constexpr quint16 TREND = 0;
constexpr quint16 SETTINGS = 1;
constexpr quint16 ALARMS = 2;

int payloadLength(quint16 type)
{
    // With the 4 bytes that item() adds, the sizes on the link become 48, 204 and 24, the numbers
    // behind the page limits below.
    return type == TREND ? 44 : type == SETTINGS ? 200 : 20;
}

// Entry times of the stored missions.
quint32 entryTime(int i)
{
    return 1000u + quint32(i) * 500u;
}

// The item of an answer: its size, a zero word, the payload.
QByteArray item(const QByteArray &payloadBytes)
{
    // The size counts its own word and the zero word as well: a 44-byte payload is announced as
    // 48.
    return u16(quint16(payloadBytes.size() + 4)) + u16(0) + payloadBytes;
}

} // namespace

// Each test gets a fresh rig, while the adapter is one object for the whole run and has to be set
// back by hand. Qt Test calls init() and cleanup() around each test and also around each row of a
// table.
class TestDataSender : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openIsAnsweredByteExact();
    void invalidRequestsGetTheAcknowledgementOnly_data();
    void invalidRequestsGetTheAcknowledgementOnly();
    void onlyEchoAndOpenBeforeOpen();
    void currentMissionWhileIdleHasNoData();
    void deviceInfoByteExact();
    void missionItemsArePaged_data();
    void missionItemsArePaged();
    void storedMissionsAndTheirInfo();
    void recordingMissionIsServedFromItsWriter();
    void continuedMissionIsReadAgain();
    void oversizedDataLengthIsFlushed_data();
    void oversizedDataLengthIsFlushed();
    void wrongHeaderChecksumFlushes();
    void requestWaitsForItsData();
    void shortAcknowledgementEndsTheRequest();
    void hintBlocks_data();
    void hintBlocks();
    void connectionFollowsTheSetting();
    void resetSwitchesTheModuleOn_data();
    void resetSwitchesTheModuleOn();
    void missionAnswersThroughItsSender();

private:
    // Sends the bytes and returns the frames written in answer.
    QList<Frame> exchange(const QByteArray &bytes);
    void open();
    // Asks until the mission has been read; the frames of the last answer.
    QList<Frame> askUntilRead(const QByteArray &bytes);
    void makeSender();
    // Writes a stored mission with that many entries of each type and an index naming it.
    void storeMission(quint32 number, int trend, int settings, int alarms);
    int bluetoothEnable() const;
    void setBluetoothEnable(int value);

    std::unique_ptr<AlarmRig> rig;
    TestBluetoothAdapter adapter;
    MetaInfo::MissionList stored;
    // The payloads of the mission stored last, by type.
    QList<QByteArray> storedPayloads[3];
    std::unique_ptr<FileManager> fileManager;
    std::unique_ptr<DataSender> sender;
};

void TestDataSender::init()
{
    // The rig comes first, since the adapter is hooked into its io object. The mission directory
    // is emptied so that counts and mission numbers start anew: a later test expects its first
    // mission to be number 1.
    rig = std::make_unique<AlarmRig>();
    QDir(MetaInfo::getMissionsPath()).removeRecursively();
    QDir().mkpath(MetaInfo::getMissionsPath());
    rig->io.btAdapter = &adapter;
    adapter.received.clear();
    adapter.written.clear();
    // -1 sets no limit. One test lowers it to cut a frame short, and that must not reach the next
    // test.
    adapter.writeLimit = -1;
    adapter.flushCount = 0;
    adapter.consumed.clear();
    adapter.switchOnCount = 0;
    adapter.switchOffCount = 0;
    stored.clear();
}

void TestDataSender::cleanup()
{
    // The order matters: the sender was given the file manager, so it goes first, and both go
    // before the rig whose io object they work with. The adapter is unhooked while the rig still
    // exists.
    sender.reset();
    fileManager.reset();
    rig->io.btAdapter = nullptr;
    rig.reset();
}

void TestDataSender::makeSender()
{
    // Without this, assigning a new file manager would destroy the old one while a sender made
    // from it is still alive.
    sender.reset();
    fileManager = std::make_unique<FileManager>();
    sender = std::make_unique<DataSender>(nullptr, *fileManager);
}

// The answer is taken directly after receive() without running the event loop, so it has to be
// written during that call. Request bytes that were not used up stay in the adapter and are joined
// by those of the next exchange. An empty array therefore signals the sender again without adding
// anything.
QList<Frame> TestDataSender::exchange(const QByteArray &bytes)
{
    adapter.written.clear();
    adapter.receive(bytes);
    return decodeFrames(adapter.takeWritten());
}

void TestDataSender::open()
{
    const QList<Frame> frames = exchange(request(DataSender::OPEN));
    // A failed QCOMPARE leaves this helper and not its caller; the test is marked as failed but
    // goes on.
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].status, quint16(0));
}

QList<Frame> TestDataSender::askUntilRead(const QByteArray &bytes)
{
    QList<Frame> frames;
    // Each try sends the whole request again. While the file is being read the data frame carries
    // STATUS_READING, and qWaitFor runs the event loop between tries so that reading can finish.
    // The size is checked first, because a refused request has no second frame.
    const auto answered = [&] {
        frames = exchange(bytes);
        return frames.size() == 2 && frames[1].status != DataSender::STATUS_READING;
    };
    // After five seconds the last frames are returned as they are, and the comparisons of the
    // caller report the failure.
    if (!QTest::qWaitFor(answered, 5000))
        qWarning("mission not read");
    return frames;
}

void TestDataSender::storeMission(quint32 number, int trend, int settings, int alarms)
{
    // The times and the offset follow from the mission number, so tests can work out the expected
    // info: mission 9 starts 9 * 3600 seconds after the base and has the offset 5009.
    auto md = std::make_unique<MissionData>(number);
    md->serialNumber = 77;
    md->startTime = 1600000000 + qint64(number) * 3600;
    md->lastChange = md->startTime + 1800;
    md->timeOffset = 5000 + number;
    QByteArray file;
    quint32 n = 0;
    const int counts[3] = {trend, settings, alarms};
    for (auto &list : storedPayloads)
        list.clear();
    // Interleaved, as a recording writes them.
    const int most = std::max({trend, settings, alarms});
    // One number runs across all types. With 2 trend entries and 1 each of the others, the first
    // round hands out 0, 1 and 2 to trend, settings and alarms, and the second trend entry gets 3.
    for (int i = 0; i < most; ++i) {
        for (quint16 type : {TREND, SETTINGS, ALARMS}) {
            if (i >= counts[type])
                continue;
            const QByteArray bytes = payload(payloadLength(type), entryTime(i), n++);
            storedPayloads[type].append(bytes);
            file += entry(type, bytes);
        }
    }
    md->entryCount.store(n);
    QVERIFY(TestFiles::writeFile(md->getFilePath(), file));
    // The list keeps the missions of earlier calls, so the index written next names all of them.
    // storedPayloads, in contrast, holds the last mission alone. The file path is needed before
    // this line, since md is empty after the move.
    stored.push_back(std::move(md));
    QVERIFY(MetaInfo::writeIndexData(qint32(number), stored));
}

int TestDataSender::bluetoothEnable() const
{
    return rig->setting(EinstellParameterSet::BLUETOOTH_ENABLE);
}

void TestDataSender::setBluetoothEnable(int value)
{
    rig->setSetting(EinstellParameterSet::BLUETOOTH_ENABLE, value);
}

void TestDataSender::openIsAnsweredByteExact()
{
    makeSender();
    // Bytes 4 and 5 are the header checksum, counted as zero while summing: 0x0024 + 0x1101 +
    // 0x0001 is 0x1126, whose complement 0xEED9 is sent as d9 ee.
    const QByteArray openRequest = QByteArray::fromHex("24 00 01 11 d9 ee 00 00"
                                                       "00 00 00 00 01 00 00 00");
    QCOMPARE(openRequest, request(DataSender::OPEN));
    adapter.receive(openRequest);
    // The sequence byte 0x11 of the request comes back in both frames. The data words add up to 7,
    // hence 0xFFF8, and that checksum is part of the header sum of the second frame: 0x1D430,
    // folded to 0xD431, complement 0x2BCE.
    const QByteArray expected = QByteArray::fromHex(
        // acknowledgement
        "24 c3 02 11 d8 2b 00 00 00 00 00 00 01 00 00 00"
        // data answer: 16 bytes, data checksum 0xfff8
        "24 c3 03 11 ce 2b f8 ff 10 00 00 00 01 00 00 00"
        "01 00 00 00 05 00 00 00 01 00 00 00 00 00 00 00");
    QCOMPARE(adapter.written.toHex(' '), expected.toHex(' '));
    QCOMPARE(adapter.consumed, QList<int>({16}));
    QVERIFY(adapter.received.isEmpty());
}

void TestDataSender::invalidRequestsGetTheAcknowledgementOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint16>("command");
    QTest::addColumn<quint16>("status");

    // The first byte holds the protocol in its upper half and the version in its lower half, so
    // 0x34 and 0x25 each have one half wrong and 0x15 has both.
    QTest::newRow("protocol 3") << request(2, {}, 0x34) << quint16(2) << quint16(2);
    QTest::newRow("version 5") << request(2, {}, 0x25) << quint16(2) << quint16(7);
    // The protocol is checked before the version.
    QTest::newRow("protocol and version") << request(2, {}, 0x15) << quint16(2) << quint16(2);
    // The protocol is checked before the data and the command.
    QTest::newRow("protocol before command")
        << request(336, {}, 0x14) << quint16(336) << quint16(2);
    QByteArray corrupt = request(DataSender::ECHO, "abcd");
    // Index 17 is the second data byte after the 16-byte header. The header stays correct, so the
    // request is taken whole and refused for its data rather than flushed.
    corrupt[17] = 'x';
    QTest::newRow("data checksum") << corrupt << quint16(0) << quint16(32);
    QByteArray corruptUnknown = request(300, "abcd");
    corruptUnknown[17] = 'x';
    QTest::newRow("data checksum before command") << corruptUnknown << quint16(300) << quint16(32);
    // The numbers lie beside and between the known commands, for example 287 and 291 around the
    // block 288 to 290.
    for (quint16 command : {7, 255, 260, 287, 291, 336, 337, 65535})
        QTest::newRow(qPrintable(QStringLiteral("command %1").arg(command)))
            << request(command) << command << quint16(5);
}

void TestDataSender::invalidRequestsGetTheAcknowledgementOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint16, command);
    QFETCH(quint16, status);

    makeSender();
    // With the link open, status 3 for a link that is not open plays no part in the results.
    open();
    const QList<Frame> frames = exchange(bytes);
    QCOMPARE(frames.size(), 1);
    const Frame &ack = frames[0];
    QCOMPARE(ack.protocol, quint8(0x24));
    QCOMPARE(ack.marker, quint8(0xC3));
    QCOMPARE(ack.frameType, quint8(2));
    QCOMPARE(ack.sequence, quint8(0x11));
    QVERIFY(ack.headerChecksumOk);
    QCOMPARE(ack.dataLength, quint32(0));
    QCOMPARE(ack.dataChecksum, quint16(0));
    QCOMPARE(ack.command, command);
    QCOMPARE(ack.status, status);
    QVERIFY(adapter.received.isEmpty());
}

void TestDataSender::onlyEchoAndOpenBeforeOpen()
{
    makeSender();
    QList<Frame> frames = exchange(request(DataSender::GET_DEVICE_INFO));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].status, quint16(3));

    // ECHO works without OPEN and returns its data and its own sequence number unchanged.
    frames = exchange(request(DataSender::ECHO, "ping", 0x24, 0x42));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].status, quint16(0));
    QCOMPARE(frames[1].sequence, quint8(0x42));
    QCOMPARE(frames[1].data, QByteArray("ping"));
    QCOMPARE(frames[1].dataChecksum, MissionDecoder::checksum("ping"));

    open();
    frames = exchange(request(DataSender::GET_TIME));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].status, quint16(0));

    // The connection ends: everything but ECHO and OPEN waits for OPEN again.
    setBluetoothEnable(1);
    adapter.reportConnection(true);
    adapter.reportConnection(false, BluetoothAdapter::DISCONNECT_REMOTE);
    frames = exchange(request(DataSender::GET_TIME));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].status, quint16(3));
    open();
    frames = exchange(request(DataSender::GET_TIME));
    QCOMPARE(frames.size(), 2);
}

void TestDataSender::currentMissionWhileIdleHasNoData()
{
    makeSender();
    open();
    const QList<Frame> frames = exchange(request(DataSender::GET_CURRENT_MISSION));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].frameType, quint8(2));
    QCOMPARE(frames[0].status, quint16(0));
    QCOMPARE(frames[1].frameType, quint8(3));
    // The request itself is valid, so the acknowledgement has status 0 and the lack of data is
    // reported in the second frame as 35.
    QCOMPARE(frames[1].status, quint16(35));
    QCOMPARE(frames[1].dataLength, quint32(0));
    QCOMPARE(frames[1].dataChecksum, quint16(0));
    QVERIFY(frames[1].headerChecksumOk);
}

void TestDataSender::deviceInfoByteExact()
{
    rig->device.datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] = 4711;
    makeSender();
    open();
    adapter.receive(QByteArray::fromHex("24 00 01 22 d7 dd 00 00 00 00 00 00 03 00 00 00"));
    // The data are two words and three zero-terminated strings: 8 + 5 + 4 + 18 is 35, or 0x23. The
    // serial number 4711 set above is sent as text, not as a number.
    const QByteArray expected
        = QByteArray::fromHex("24 c3 02 22 d6 1a 00 00 00 00 00 00 03 00 00 00"
                              // 35 bytes, data checksum 0x0c90
                              "24 c3 03 22 22 0e 90 0c 23 00 00 00 03 00 00 00"
                              "01 00 00 00 03 00 00 00"
                              "34 37 31 31 00"
                              "35 2e 31 00"
                              "43 4f 52 56 41 4e 41 20 54 72 61 6e 73 70 6f 72 74 00");
    QCOMPARE(adapter.written.toHex(' '), expected.toHex(' '));
}

void TestDataSender::missionItemsArePaged_data()
{
    QTest::addColumn<quint16>("command");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("firstPage");

    // Another item is added only while it ends below 3936 bytes.
    QTest::newRow("trend, 82 entries") << quint16(256) << TREND << 82 << 81;
    QTest::newRow("settings, 20 entries") << quint16(257) << SETTINGS << 20 << 19;
    QTest::newRow("alarms, 164 entries") << quint16(258) << ALARMS << 164 << 163;
    // Here everything fits into the first page, and the follow-up request must find nothing.
    QTest::newRow("trend, 81 entries") << quint16(256) << TREND << 81 << 81;
}

void TestDataSender::missionItemsArePaged()
{
    QFETCH(quint16, command);
    QFETCH(quint16, type);
    QFETCH(int, entries);
    QFETCH(int, firstPage);

    // The other types get one entry each, which must not turn up in the pages of the requested
    // type.
    storeMission(3, type == TREND ? entries : 1, type == SETTINGS ? entries : 1,
                 type == ALARMS ? entries : 1);
    makeSender();
    open();

    // The first request starts reading the file.
    QList<Frame> frames = exchange(request(command, missionData(3, 0)));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].status, quint16(0));
    QCOMPARE(frames[1].status, quint16(1));
    QCOMPARE(frames[1].dataLength, quint32(0));

    frames = askUntilRead(request(command, missionData(3, 0)));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].status, quint16(0));
    QByteArray expected;
    for (int i = 0; i < firstPage; ++i)
        expected += item(storedPayloads[type][i]);
    QCOMPARE(frames[1].dataLength, quint32(expected.size()));
    QCOMPARE(frames[1].data.toHex(), expected.toHex());
    QCOMPARE(frames[1].dataChecksum, MissionDecoder::checksum(expected));
    QVERIFY(frames[1].headerChecksumOk);

    // The peer goes on after the last time it got.
    frames = exchange(request(command, missionData(3, entryTime(firstPage - 1) + 1)));
    QCOMPARE(frames.size(), 2);
    if (firstPage < entries) {
        QCOMPARE(frames[1].status, quint16(0));
        QByteArray rest;
        for (int i = firstPage; i < entries; ++i)
            rest += item(storedPayloads[type][i]);
        QCOMPARE(frames[1].data.toHex(), rest.toHex());
    } else {
        QCOMPARE(frames[1].status, quint16(35));
    }

    // A start time after the last entry gives no data.
    frames = exchange(request(command, missionData(3, entryTime(entries - 1) + 1)));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].status, quint16(35));
    QCOMPARE(frames[1].dataLength, quint32(0));
}

void TestDataSender::storedMissionsAndTheirInfo()
{
    storeMission(4, 2, 1, 1);
    storeMission(9, 1, 1, 1);
    makeSender();
    open();

    QList<Frame> frames = exchange(request(DataSender::GET_MISSION_COUNT));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].data.toHex(), u32(2).toHex());

    frames = exchange(request(DataSender::GET_MISSION_INFO, u32(9)));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].status, quint16(0));
    // The size 20 counts the whole item: two 16-bit words and four 32-bit ones.
    const QByteArray info = u16(20) + u16(0) + u32(1600000000 + 9 * 3600) + u32(0)
        + u32(1600000000 + 9 * 3600 + 1800) + u32(5009);
    QCOMPARE(frames[1].data.toHex(), info.toHex());

    frames = exchange(request(DataSender::GET_MISSION_INFO, u32(5)));
    QCOMPARE(frames[1].status, quint16(35));
    // Without data the mission number is -1: no such mission.
    frames = exchange(request(DataSender::GET_MISSION_INFO));
    QCOMPARE(frames[1].status, quint16(35));

    // An unknown mission gives different statuses by command: 35 when its info is asked for, 33
    // when its data is.
    frames = exchange(request(DataSender::GET_TREND_DATA, missionData(5, 0)));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].status, quint16(0));
    QCOMPARE(frames[1].status, quint16(33));
    QCOMPARE(frames[1].dataLength, quint32(0));

    // Asking for another mission reads that one; asking again for the first reads it anew.
    frames = askUntilRead(request(DataSender::GET_TREND_DATA, missionData(4, 0)));
    QCOMPARE(frames[1].dataLength, quint32(2 * 48));
    frames = askUntilRead(request(DataSender::GET_ALARM_DATA, missionData(9, 0)));
    QCOMPARE(frames[1].data.toHex(), item(payload(20, entryTime(0), 2)).toHex());
    // The start time equals that of the second entry, which is included. Its number is 3 because
    // settings and alarms took 1 and 2.
    frames = askUntilRead(request(DataSender::GET_TREND_DATA, missionData(4, entryTime(1))));
    QCOMPARE(frames[1].data.toHex(), item(payload(44, entryTime(1), 3)).toHex());
}

void TestDataSender::recordingMissionIsServedFromItsWriter()
{
    storeMission(6, 1, 1, 1);
    // The value needs more than 32 bits on purpose: the status carries its lower half, 0x23456789.
    rig->device.datenpool->lastFunctionCheckTime = 0x123456789LL;
    rig->io.setMonotonicMs(0);
    rig->io.startClock();
    makeSender();
    open();

    QList<Frame> frames = exchange(request(DataSender::GET_STATUS));
    QCOMPARE(frames[1].data.toHex(), (u32(0x23456789) + u32(0)).toHex());
    frames = exchange(request(DataSender::GET_TIME));
    const quint32 now = quint32(AlarmRig::pinnedNow().toSecsSinceEpoch());
    QCOMPARE(frames[1].data.toHex(), (u32(0) + u32(now)).toHex());

    // false starts a new mission, which takes the number after the stored 6. The status word
    // changes from 0 to 1 while it records.
    fileManager->startMission(false);
    QVERIFY(fileManager->isRecording());
    for (int i = 0; i < 3; ++i) {
        // The clock moves before each entry, so the three are stamped 1000, 2000 and 3000. Neither
        // time nor number is set here; addEntry supplies them, as the answer shows further down.
        rig->io.advanceMs(1000);
        DataContainer trend(DataContainer::TREND);
        trend.setWord(8, quint32(100 + i));
        QVERIFY(fileManager->addEntry(trend));
    }
    rig->io.advanceMs(234);

    frames = exchange(request(DataSender::GET_CURRENT_MISSION));
    QCOMPARE(frames[1].status, quint16(0));
    QCOMPARE(frames[1].data.toHex(), u32(7).toHex());
    frames = exchange(request(DataSender::GET_STATUS));
    QCOMPARE(frames[1].data.toHex(), (u32(0x23456789) + u32(1)).toHex());
    frames = exchange(request(DataSender::GET_TIME));
    // 3 * 1000 + 234 ms have passed since the start. The second word stays at the pinned time,
    // which advanceMs does not move.
    QCOMPARE(frames[1].data.toHex(), (u32(3234) + u32(now)).toHex());

    // The writer adds the entries in its thread.
    const QByteArray trendRequest = request(DataSender::GET_TREND_DATA, missionData(7, 2000));
    // value(1) yields a default frame if the list is too short, so an early try fails the
    // comparison instead of reading past the end. Starting at 2000 leaves two of the three
    // entries.
    QTRY_COMPARE(exchange(trendRequest).value(1).dataLength, quint32(2 * 48));
    frames = exchange(trendRequest);
    QCOMPARE(frames[1].status, quint16(0));
    const QByteArray items = frames[1].data;
    // Payload offsets are shifted by the 4 leading bytes of an item: time at 4, number at 8, and
    // the word set at payload offset 8 at 12. The second item begins at 48.
    QCOMPARE(qFromLittleEndian<quint16>(items.constData()), quint16(48));
    QCOMPARE(qFromLittleEndian<quint32>(items.constData() + 4), quint32(2000));
    QCOMPARE(qFromLittleEndian<quint32>(items.constData() + 8), quint32(1));
    QCOMPARE(qFromLittleEndian<quint32>(items.constData() + 12), quint32(101));
    QCOMPARE(qFromLittleEndian<quint32>(items.constData() + 48 + 4), quint32(3000));

    frames = exchange(request(DataSender::GET_MISSION_COUNT));
    // The recording mission counts along with the stored one.
    QCOMPARE(frames[1].data.toHex(), u32(2).toHex());
    fileManager->stopMission();
}

void TestDataSender::continuedMissionIsReadAgain()
{
    storeMission(2, 3, 1, 1);
    makeSender();
    open();
    const QByteArray trendRequest = request(DataSender::GET_TREND_DATA, missionData(2, 0));
    QList<Frame> frames = askUntilRead(trendRequest);
    QCOMPARE(frames[1].dataLength, quint32(3 * 48));

    // The mission is continued and stopped again: its file holds one more trend entry.
    fileManager->startMission(true);
    QVERIFY(fileManager->addEntry(DataContainer(DataContainer::TREND)));
    fileManager->stopMission();

    frames = askUntilRead(trendRequest);
    QCOMPARE(frames[1].status, quint16(0));
    QCOMPARE(frames[1].dataLength, quint32(4 * 48));
}

void TestDataSender::oversizedDataLengthIsFlushed_data()
{
    QTest::addColumn<quint32>("dataLength");

    // 3936 bytes is the most an answer carries, so this is the first length beyond it.
    QTest::newRow("one byte more than an answer") << quint32(3937);
    // 16 + length wraps to 0 in 32 bits.
    QTest::newRow("wraps to zero") << quint32(0xFFFFFFF0);
    QTest::newRow("largest") << quint32(0xFFFFFFFF);
}

void TestDataSender::oversizedDataLengthIsFlushed()
{
    QFETCH(quint32, dataLength);

    makeSender();
    open();
    rig->io.clearRecords();
    adapter.consumed.clear();
    // A few data bytes follow the header; the rest would lie beyond the received bytes.
    const QList<Frame> frames
        = exchange(header(0x24, 1, 0, dataLength, DataSender::ECHO) + QByteArray(8, 'x'));
    QVERIFY(frames.isEmpty());
    QCOMPARE(adapter.flushCount, 1);
    QVERIFY(adapter.received.isEmpty());
    // The bytes are dropped by the flush and not consumed as a request.
    QVERIFY(adapter.consumed.isEmpty());
    QCOMPARE(rig->io.countLines(QStringLiteral("flushing"), 3), 1);

    // The link works on.
    QCOMPARE(exchange(request(DataSender::GET_MISSION_COUNT)).size(), 2);
}

void TestDataSender::wrongHeaderChecksumFlushes()
{
    makeSender();
    open();
    rig->io.clearRecords();
    QByteArray bytes = request(DataSender::GET_MISSION_COUNT) + request(DataSender::OPEN);
    // Byte 4 is the low half of the header checksum. With a header that cannot be relied on, its
    // length cannot be either, so the start of the next request is unknown and the intact OPEN
    // behind it is dropped too.
    bytes[4] = char(bytes[4] ^ 0x01);
    QVERIFY(exchange(bytes).isEmpty());
    QCOMPARE(adapter.flushCount, 1);
    QVERIFY(adapter.received.isEmpty());
    QCOMPARE(rig->io.countLines(QStringLiteral("wrong header checksum, flushing"), 3), 1);
}

void TestDataSender::requestWaitsForItsData()
{
    makeSender();
    // The request is 24 bytes long, 16 of header and 8 of data, and arrives in pieces of 10, 10
    // and 4.
    const QByteArray echo = request(DataSender::ECHO, "12345678");
    // Fewer than 16 bytes, then the header without all its data: nothing yet.
    QVERIFY(exchange(echo.left(10)).isEmpty());
    QVERIFY(exchange(echo.mid(10, 10)).isEmpty());
    QVERIFY(adapter.consumed.isEmpty());
    QList<Frame> frames = exchange(echo.mid(20) + request(DataSender::OPEN));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].data, QByteArray("12345678"));
    // The partial bytes were left in the adapter until the request was complete and then taken in
    // one step.
    QCOMPARE(adapter.consumed, QList<int>({24}));

    // The second request waits for the next signal.
    QCOMPARE(adapter.received, request(DataSender::OPEN));
    frames = exchange(QByteArray());
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].command, quint16(DataSender::OPEN));
    QVERIFY(adapter.received.isEmpty());
}

void TestDataSender::shortAcknowledgementEndsTheRequest()
{
    makeSender();
    open();
    // An acknowledgement has 16 bytes, so this limit cuts it. The request is used up all the same,
    // so its bytes do not remain in front of the next one.
    adapter.writeLimit = 10;
    adapter.written.clear();
    adapter.receive(request(DataSender::GET_MISSION_COUNT));
    QCOMPARE(adapter.written.size(), 10);
    QVERIFY(adapter.received.isEmpty());
}

void TestDataSender::hintBlocks_data()
{
    QTest::addColumn<quint16>("command");
    QTest::addColumn<int>("sources");
    QTest::addColumn<QByteArray>("firstName");

    // The second number is an upper bound for the records, not the exact count, because a long
    // block may be cut.
    QTest::newRow("measured values") << quint16(288) << 9 << QByteArray("Pmean");
    QTest::newRow("settings") << quint16(289) << 47 << QByteArray("PEEP");
    QTest::newRow("alarms") << quint16(290) << 33 << QByteArray("syTavenAlarm");
}

void TestDataSender::hintBlocks()
{
    QFETCH(quint16, command);
    QFETCH(int, sources);
    QFETCH(QByteArray, firstName);

    makeSender();
    open();
    const QList<Frame> frames = exchange(request(command));
    QCOMPARE(frames.size(), 2);
    const Frame &answer = frames[1];
    QCOMPARE(answer.status, quint16(0));
    QVERIFY(answer.dataLength <= 3936);
    QCOMPARE(answer.dataChecksum, MissionDecoder::checksum(answer.data));

    // The records chain up to the end of the block; a block too large for one answer is
    // cut after a whole record.
    const QByteArray &block = answer.data;
    const quint32 count = qFromLittleEndian<quint32>(block.constData());
    QVERIFY(count > 0 && int(count) <= sources);
    // The first record follows the 4-byte count. Each record starts with the offset of the next
    // one, measured from the start of the block, and has 8 bytes before its texts.
    quint32 end = 4;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 next = qFromLittleEndian<quint32>(block.constData() + end);
        // Offsets have to grow and stay inside the block, otherwise the next read would go astray.
        QVERIFY(next > end + 8 && next <= quint32(block.size()));
        end = next;
    }
    QCOMPARE(end, answer.dataLength);
    // The first record's label and unit, then its name.
    const char *texts = block.constData() + 12;
    texts += qstrlen(texts) + 1;
    texts += qstrlen(texts) + 1;
    QCOMPARE(QByteArray(texts), firstName);
}

void TestDataSender::connectionFollowsTheSetting()
{
    makeSender();
    // The setting is 0 for off, 1 for on and 2 for connected. It works both ways: changing it
    // switches the module, and a reported connection or disconnection changes it.
    setBluetoothEnable(0);
    QCOMPARE(adapter.switchOffCount, 1);
    setBluetoothEnable(1);
    QCOMPARE(adapter.switchOnCount, 1);
    QVERIFY(adapter.switchedOn);
    // Connected: the module is neither switched on nor off.
    setBluetoothEnable(2);
    // One switch-off and one switch-on so far; the change to 2 must add none.
    QCOMPARE(adapter.switchOnCount + adapter.switchOffCount, 2);
    setBluetoothEnable(1);

    adapter.reportConnection(true);
    QCOMPARE(bluetoothEnable(), 2);
    adapter.reportConnection(false, BluetoothAdapter::DISCONNECT_LINK_LOST);
    QCOMPARE(bluetoothEnable(), 1);

    setBluetoothEnable(0);
    QCOMPARE(adapter.switchOffCount, 2);
    QVERIFY(!adapter.switchedOn);
    rig->io.clearRecords();
    // A connection while the setting is 0 is logged as an error and must not turn Bluetooth on
    // behind the user's back.
    adapter.reportConnection(true);
    QCOMPARE(bluetoothEnable(), 0);
    QCOMPARE(rig->io.countLines(QStringLiteral("error: got bt connection with bt disabled!"), 3),
             1);
    // A disconnection while disabled leaves the setting as it is.
    adapter.reportConnection(false);
    QCOMPARE(bluetoothEnable(), 0);
}

void TestDataSender::resetSwitchesTheModuleOn_data()
{
    QTest::addColumn<int>("enable");
    QTest::addColumn<int>("switchOns");
    QTest::addColumn<int>("after");

    QTest::newRow("off") << 0 << 0 << 0;
    QTest::newRow("on") << 1 << 1 << 1;
    // Leaving "connected" switches on through the setting as well.
    QTest::newRow("connected") << 2 << 2 << 1;
}

void TestDataSender::resetSwitchesTheModuleOn()
{
    QFETCH(int, enable);
    QFETCH(int, switchOns);
    QFETCH(int, after);

    // The setting is made before the sender exists and the counters are cleared after it is built,
    // so that what is counted comes from reset() alone.
    setBluetoothEnable(enable);
    makeSender();
    adapter.switchOnCount = 0;
    adapter.flushCount = 0;
    adapter.received = "stale";
    sender->reset();
    QCOMPARE(adapter.switchOnCount, switchOns);
    QCOMPARE(bluetoothEnable(), after);
    // Old received bytes are dropped in each row, even with Bluetooth off.
    QCOMPARE(adapter.flushCount, 1);
    QVERIFY(adapter.received.isEmpty());
}

void TestDataSender::missionAnswersThroughItsSender()
{
    // The mission brings its own sender, so makeSender() is not called. It has to exist before
    // open(), which needs someone to answer, and it ends with this function, before cleanup()
    // takes the rig away.
    Mission mission(nullptr, *rig->manager);
    open();
    mission.start(false);
    const QList<Frame> frames = exchange(request(DataSender::GET_CURRENT_MISSION));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].data.toHex(), u32(1).toHex());
    mission.stop();
}

CORVANA_TEST_MAIN(TestDataSender)
#include "tst_datasender.moc"
