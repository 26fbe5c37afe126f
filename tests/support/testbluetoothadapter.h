#pragma once

#include "platform/bluetoothadapter.h"

#include <QByteArray>
#include <QList>

// A Bluetooth module for tests: answers with a settable own address, takes received bytes
// from the test and records what the system does with the module.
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
    const char *receiveBuffer() override;
    int write(const char *data, int length) override;
    void flush() override;
    void consume(const char *data, int count) override;
    void addressStored() override;

    // Bytes the peer sent; readyRead() is emitted.
    void receive(const QByteArray &bytes);

    // The answer of readLocalAddress.
    quint64 localAddress = 0;

    bool switchedOn = false;
    QList<bool> standbyCalls;
    QList<int> addressTimeouts;
    int addressStoredCount = 0;
    QByteArray received;
    QByteArray written;
};
