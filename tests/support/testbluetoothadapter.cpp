#include "testbluetoothadapter.h"

void TestBluetoothAdapter::switchOff()
{
    switchedOn = false;
}

void TestBluetoothAdapter::switchOn()
{
    switchedOn = true;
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
    return received.constData();
}

int TestBluetoothAdapter::write(const char *data, int length)
{
    if (!data || length <= 0)
        return 0;
    written.append(data, length);
    return length;
}

void TestBluetoothAdapter::flush()
{
    received.clear();
}

void TestBluetoothAdapter::consume(const char *data, int count)
{
    // Only a request at the front of the buffer can be consumed.
    if (data != received.constData() || count <= 0)
        return;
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
