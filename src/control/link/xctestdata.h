#pragma once

#include <QtEndian>
#include <QtGlobal>

// The test data that the XC controller sends with every sensor record while it is in a
// service state. Kept as the board's bytes; every field is little-endian at its offset, and
// the bytes no field names are not read.
class XcTestData
{
public:
    static constexpr int SIZE = 42;

    // Byte offsets of the fields (scale in brackets).
    static constexpr int INTERNAL_FLOW = 2; // unsigned 16, 0.1 l/min
    static constexpr int MOLAR_MASS = 4; // unsigned 16, 0.001 g/mol
    static constexpr int VALVE_TYPE = 6; // signed 8
    static constexpr int O2_CONCENTRATION = 7; // unsigned 8, %
    static constexpr int GAS_TEMPERATURE = 8; // signed 16, 0.1 degC
    static constexpr int GAS_TEMPERATURE_2 = 10; // signed 16, 0.1 degC
    static constexpr int DEVICE_TEMPERATURE = 12; // signed 8, degC
    static constexpr int INPUT_PRESSURE = 14; // unsigned 16, hPa
    static constexpr int VALVE_PRESSURE = 16; // unsigned 16, hPa
    static constexpr int PEEP_PRESSURE = 18; // signed 16, 0.01 hPa
    static constexpr int DEVICE_PRESSURE = 20; // signed 16, 0.01 hPa
    static constexpr int PATIENT_PRESSURE = 22; // signed 16, 0.01 hPa
    static constexpr int ATMOSPHERIC_PRESSURE = 24; // unsigned 16, hPa
    static constexpr int BYPASS_CURRENT = 26; // unsigned 16, 0.1 mA
    static constexpr int INJECTOR_CURRENT = 28; // unsigned 16, 0.1 mA
    // The 3.3-V, 5-V, 6.5-V and 9-15-V rails, in this order.
    static constexpr int SUPPLY_VOLTAGES = 30; // unsigned 16 each, mV
    static constexpr int SUPPLY_RAILS = 4;
    static constexpr int STATUS_CODE = 38; // unsigned 8, error number, 0 = none
    static constexpr int PACKET_COUNTER = 40; // unsigned 16

    quint16 internalFlow() const { return unsigned16(INTERNAL_FLOW); }
    quint16 molarMass() const { return unsigned16(MOLAR_MASS); }
    qint8 valveType() const { return qint8(bytes[VALVE_TYPE]); }
    quint8 o2Concentration() const { return bytes[O2_CONCENTRATION]; }
    qint16 gasTemperature() const { return signed16(GAS_TEMPERATURE); }
    qint16 gasTemperature2() const { return signed16(GAS_TEMPERATURE_2); }
    qint8 deviceTemperature() const { return qint8(bytes[DEVICE_TEMPERATURE]); }
    quint16 inputPressure() const { return unsigned16(INPUT_PRESSURE); }
    quint16 valvePressure() const { return unsigned16(VALVE_PRESSURE); }
    qint16 peepPressure() const { return signed16(PEEP_PRESSURE); }
    qint16 devicePressure() const { return signed16(DEVICE_PRESSURE); }
    qint16 patientPressure() const { return signed16(PATIENT_PRESSURE); }
    quint16 atmosphericPressure() const { return unsigned16(ATMOSPHERIC_PRESSURE); }
    quint16 bypassCurrent() const { return unsigned16(BYPASS_CURRENT); }
    quint16 injectorCurrent() const { return unsigned16(INJECTOR_CURRENT); }
    // Rail 0 to 3; 0 for any other.
    quint16 supplyVoltage(int rail) const
    {
        return rail >= 0 && rail < SUPPLY_RAILS ? unsigned16(SUPPLY_VOLTAGES + 2 * rail) : 0;
    }
    quint8 statusCode() const { return bytes[STATUS_CODE]; }
    quint16 packetCounter() const { return unsigned16(PACKET_COUNTER); }

    // The board side's writers; an offset that leaves no room for the field is ignored.
    void setByte(int offset, quint8 value)
    {
        if (offset >= 0 && offset < SIZE)
            bytes[offset] = value;
    }
    void setWord(int offset, quint16 value)
    {
        if (offset >= 0 && offset + 2 <= SIZE)
            qToLittleEndian<quint16>(value, bytes + offset);
    }

    quint8 bytes[SIZE] = {};

private:
    quint16 unsigned16(int offset) const { return qFromLittleEndian<quint16>(bytes + offset); }
    qint16 signed16(int offset) const { return qFromLittleEndian<qint16>(bytes + offset); }
};
static_assert(sizeof(XcTestData) == XcTestData::SIZE, "test-data record is 42 bytes");
