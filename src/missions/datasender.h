#pragma once

#include "missions/protocolheader.h"
#include "platform/bluetoothadapter.h"

#include <QObject>
#include <QtGlobal>
#include <array>
#include <memory>

class FileManager;
class MissionData;
class MissionFile;
class MissionRecords;

// Answers the transfer protocol that a peer speaks over the Bluetooth module: the list of
// stored missions, each mission's record and its trend, settings and alarm entries, the
// device's identity and time, and the hint tables naming the columns of the entries. Every
// request gets an acknowledgement, and a valid one a data answer after it; the device never
// sends anything unasked. Without a module (the desktop) it never receives a request.
class DataSender : public QObject
{
    Q_OBJECT

public:
    // Largest data part of an answer, and of a request the protocol accepts.
    static constexpr int BUFFER_SIZE = 3936;

    // Byte 0 of every frame: protocol 2 in the high nibble, its version 4 in the low one.
    static constexpr quint8 PROTOCOL = 0x24;
    static constexpr quint8 MARKER = 0xC3;
    static constexpr quint8 FRAME_ACKNOWLEDGE = 2;
    static constexpr quint8 FRAME_DATA = 3;

    enum Command : quint16 {
        ECHO = 0,
        OPEN = 1,
        GET_TIME = 2,
        GET_DEVICE_INFO = 3,
        GET_MISSION_COUNT = 4,
        GET_CURRENT_MISSION = 5,
        GET_MISSION_INFO = 6,
        GET_TREND_DATA = 256,
        GET_SETTINGS_DATA = 257,
        GET_ALARM_DATA = 258,
        GET_STATUS = 259,
        // Followed by the hint type: 288 to 290.
        GET_STATIC_HINTS = 288,
    };

    enum Status : quint16 {
        STATUS_OK = 0,
        STATUS_READING = 1,
        STATUS_WRONG_PROTOCOL = 2,
        STATUS_NOT_OPENED = 3,
        STATUS_UNKNOWN_COMMAND = 5,
        STATUS_WRONG_VERSION = 7,
        STATUS_WRONG_DATA_CHECKSUM = 32,
        STATUS_NO_SUCH_MISSION = 33,
        STATUS_NO_DATA = 35,
    };

    enum HintType { HINTS_MEASURED_VALUES = 0, HINTS_SETTINGS = 1, HINTS_ALARMS = 2 };

    // Bytes of one item of GET_TREND_DATA, GET_SETTINGS_DATA and GET_ALARM_DATA: a u16 with
    // the item's size, a u16 0, then the entry's payload.
    static constexpr int ITEM_HEADER_SIZE = 4;

    DataSender(QObject *parent, const FileManager &fileManager);
    ~DataSender() override;

    DataSender(const DataSender &) = delete;
    DataSender &operator=(const DataSender &) = delete;

    // At the controller's start and after standby: the module is switched on again when
    // Bluetooth is enabled, and whatever it received meanwhile is dropped.
    void reset();

public slots:
    // The module received bytes: answers the first request once it has arrived completely.
    void on_processRequest();
    void connectionState(bool connected, BluetoothAdapter::DisconnectReason reason);
    // The setting BLUETOOTH_ENABLE changed: 0 switches the module off, 1 on.
    void bt_onoff_event(int id, int value);

private:
    // Validates the request, acknowledges it and sends the data answer; true when the data
    // answer was written completely.
    bool processCmd(const ExtProt::ProtocolHeader &request, const char *data);
    // The status of the checks, in their order; 0 when the request is served.
    quint16 checkRequest(const ExtProt::ProtocolHeader &request, const char *data) const;
    // Runs the command into `buffer`; the number of data bytes. May set status 1 or 33.
    int runCommand(const ExtProt::ProtocolHeader &request, const char *data, quint16 &status);
    // Writes a header (and the data); true when every byte was written.
    bool sendFrame(const ExtProt::ProtocolHeader &request, quint8 frameType, quint16 status,
                   const char *data, int length);

    int processCommand_GET_TIME();
    int processCommand_GET_DEVICE_INFO();
    int processCommand_GET_CURRENT_MISSION();
    int processCommand_GET_MISSION_INFO(quint32 missionNumber);
    int processCommand_GET_STATUS();
    int processCommand_GET_STATIC_HINTS(HintType type);
    // The items of one entry type at or after the start time, as many as fit.
    int getMissionRecords(quint16 command, quint32 missionNumber, quint32 startTime,
                          quint16 &status);
    int copyItems(const MissionRecords &records, quint16 command, quint32 startTime);
    // The record of a stored mission; null when there is none of that number.
    const MissionData *findMission(quint32 number) const;
    // Writes a little-endian u32 into `buffer`.
    void putWord(int offset, quint32 value);

    // The reader's own copy of its mission's record: the file manager may give the mission
    // up while the reader still reads it. Declared first, so that it outlives the reader.
    std::unique_ptr<MissionData> readerMission;
    // Read-only file of the stored mission last asked for.
    std::unique_ptr<MissionFile> reader;
    BluetoothAdapter *btAdapter = nullptr;
    bool opened = false;
    const FileManager *fileManager;
    std::array<char, BUFFER_SIZE> buffer {};
};
