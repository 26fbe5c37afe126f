#pragma once

#include <QObject>
#include <QtGlobal>

// The device's Bluetooth module. Only a device platform has one; IoManager::btAdapter is null
// on the desktop, and every user checks for null and skips the module.
class BluetoothAdapter : public QObject
{
    Q_OBJECT

public:
    // Why a connection ended (reported with connected == false).
    enum DisconnectReason {
        DISCONNECT_NONE = 0, // connected, or no connection had been made
        DISCONNECT_LOCAL = 1, // this side closed the link (switched off, standby)
        DISCONNECT_REMOTE = 2, // the peer closed the link
        DISCONNECT_LINK_LOST = 3, // the radio link was lost (out of range, time-out)
        DISCONNECT_MODULE_ERROR = 4 // the module reported a failure
    };
    Q_ENUM(DisconnectReason)

    using QObject::QObject;

    virtual void switchOff() = 0;
    virtual void switchOn() = 0;
    virtual void setStandby(bool standby) = 0;
    // The module's own address, 0 on failure.
    virtual quint64 readLocalAddress(int timeoutMs) = 0;
    virtual int bytesAvailable() = 0;
    // The received bytes, in place; they stay in the buffer until consumed or flushed.
    virtual const char *receiveBuffer() = 0;
    // Bytes written.
    virtual int write(const char *data, int length) = 0;
    // Discards every received byte.
    virtual void flush() = 0;
    // Removes a processed request of count bytes from the front of the buffer.
    virtual void consume(const char *data, int count) = 0;
    // Called once after the own address has been stored.
    virtual void addressStored() = 0;

signals:
    void readyRead();
    void connectionState(bool connected, BluetoothAdapter::DisconnectReason reason);
};
