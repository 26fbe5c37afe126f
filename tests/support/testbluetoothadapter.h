#pragma once

#include "platform/bluetoothadapter.h"

#include <QByteArray>
#include <QList>
#include <memory>

// A Bluetooth module for tests: answers with a settable own address, keeps the bytes the peer
// sent in an in-memory receive buffer and logs what the system writes and does with the
// module.
class TestBluetoothAdapter : public BluetoothAdapter
{
    Q_OBJECT

public:
    using BluetoothAdapter::BluetoothAdapter;

    void switchOff() override;
    void switchOn() override;
    void setStandby(bool standby) override;
    quint64 readLocalAddress(int timeoutMs) override;
    int bytesAvailable() override;
    // The received bytes in a block of exactly their size, so that a sanitizer catches any
    // read beyond them. Valid until the buffer next changes.
    const char *receiveBuffer() override;
    int write(const char *data, int length) override;
    void flush() override;
    void consume(const char *data, int count) override;
    void addressStored() override;

    // Bytes the peer sent; readyRead() is emitted.
    void receive(const QByteArray &bytes);
    // Reports a connection made or ended, as the module would.
    void reportConnection(bool connected, DisconnectReason reason = DISCONNECT_NONE);
    // Takes and clears what the system wrote.
    QByteArray takeWritten();

    // The answer of readLocalAddress.
    quint64 localAddress = 0;
    // Bytes that writes still accept before they fall short; -1 without limit.
    int writeLimit = -1;

    bool switchedOn = false;
    int switchOnCount = 0;
    int switchOffCount = 0;
    QList<bool> standbyCalls;
    QList<int> addressTimeouts;
    int addressStoredCount = 0;
    int flushCount = 0;
    // Byte counts of the requests consumed.
    QList<int> consumed;
    QByteArray received;
    QByteArray written;

private:
    std::unique_ptr<char[]> exactCopy;
};
