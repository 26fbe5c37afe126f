/*
 * Stands in for a Bluetooth module with two byte buffers. receive() appends the peer's bytes and
 * emits readyRead(); receiveBuffer() hands them out as a copy and consume() removes them from the
 * front. Bytes passed to write() collect until takeWritten() fetches them, and the remaining calls
 * are counted or logged.
 */
#include "testbluetoothadapter.h"

#include <cstring>

void TestBluetoothAdapter::switchOff()
{
    switchedOn = false;
    ++switchOffCount;
}

void TestBluetoothAdapter::switchOn()
{
    switchedOn = true;
    ++switchOnCount;
}

void TestBluetoothAdapter::setStandby(bool standby)
{
    standbyCalls.append(standby);
}

quint64 TestBluetoothAdapter::readLocalAddress(int timeoutMs)
{
    addressTimeouts.append(timeoutMs);
    return localAddress;
}

int TestBluetoothAdapter::bytesAvailable()
{
    return int(received.size());
}

const char *TestBluetoothAdapter::receiveBuffer()
{
    // The old block is freed here, so a pointer from an earlier call must not be used again.
    exactCopy.reset(new char[size_t(received.size())]);
    if (!received.isEmpty())
        std::memcpy(exactCopy.get(), received.constData(), size_t(received.size()));
    return exactCopy.get();
}

int TestBluetoothAdapter::write(const char *data, int length)
{
    if (!data || length <= 0)
        return 0;
    // With a limit of 10, two writes of 6 bytes accept 6 and then 4; after that the limit is 0 and
    // nothing more is accepted.
    if (writeLimit >= 0) {
        length = qMin(length, writeLimit);
        writeLimit -= length;
    }
    written.append(data, length);
    return length;
}

void TestBluetoothAdapter::flush()
{
    // Drops only the peer's bytes; written ones stay for takeWritten().
    received.clear();
    ++flushCount;
}

void TestBluetoothAdapter::consume(const char *data, int count)
{
    // Only a request at the front of the buffer, as last handed out, can be consumed.
    if (!data || data != exactCopy.get() || count <= 0)
        return;
    // Logs the count as requested, even when fewer bytes are left to remove.
    consumed.append(count);
    received.remove(0, qMin(count, int(received.size())));
}

void TestBluetoothAdapter::addressStored()
{
    ++addressStoredCount;
}

void TestBluetoothAdapter::receive(const QByteArray &bytes)
{
    received.append(bytes);
    emit readyRead();
}

void TestBluetoothAdapter::reportConnection(bool connected, DisconnectReason reason)
{
    emit connectionState(connected, reason);
}

QByteArray TestBluetoothAdapter::takeWritten()
{
    QByteArray bytes = written;
    written.clear();
    return bytes;
}
