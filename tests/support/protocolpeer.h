#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The peer's side of the Bluetooth transfer protocol, written apart from the system's code:
// builds requests and decodes the frames of the answers, so that tests check the bytes on
// the link rather than one implementation against itself.
namespace ProtocolPeer {

struct Frame
{
    quint8 protocol = 0;
    quint8 marker = 0;
    quint8 frameType = 0;
    quint8 sequence = 0;
    quint16 headerChecksum = 0;
    quint16 dataChecksum = 0;
    quint32 dataLength = 0;
    quint16 command = 0;
    quint16 status = 0;
    // The header checksum matches the header.
    bool headerChecksumOk = false;
    QByteArray data;
};

QByteArray u16(quint16 value);
QByteArray u32(quint32 value);

// A 16-byte header with its header checksum; frame type 1, marker 0, status 0.
QByteArray header(quint8 protocol, quint8 sequence, quint16 dataChecksum, quint32 dataLength,
                  quint16 command);
// A request with correct checksums.
QByteArray request(quint16 command, const QByteArray &data = {}, quint8 protocol = 0x24,
                   quint8 sequence = 0x11);
// The data of the mission commands: mission number and start time.
QByteArray missionData(quint32 mission, quint32 startTime);

// The frames in the bytes; a frame whose data are cut short keeps what there is.
QList<Frame> decodeFrames(const QByteArray &bytes);

} // namespace ProtocolPeer
