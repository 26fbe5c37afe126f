/*
 * Serialises the settings record into a zero-filled 26-byte buffer, one field at a time, so
 * neither the host's byte order nor its struct padding reaches the wire.
 */
#include "xc_modul_data_bp.h"

#include <QtEndian>

namespace {

constexpr int TI_OFFSET = 4;
constexpr int VT_OFFSET = 8;

} // namespace

QByteArray XC_MODUL_DATA_BP::encode() const
{
    QByteArray out(RECORD_SIZE, '\0');
    char *b = out.data();
    b[0] = char(apnoeTime);
    b[1] = char(peep);
    b[2] = char(pressure);
    b[3] = char(padding0);
    qToLittleEndian<quint16>(ti, b + TI_OFFSET);
    b[6] = char(freq);
    b[7] = char(padding1);
    // For example vt = 500 (0x01F4) puts F4 in byte 8 and 01 in byte 9, low byte first.
    qToLittleEndian<qint16>(vt, b + VT_OFFSET);
    b[10] = char(mode);
    b[11] = char(deltaP);
    b[12] = char(triggerInsp);
    b[13] = char(triggerExsp);
    b[14] = char(triggerWindow);
    b[15] = char(pmax);
    b[16] = char(o2);
    b[17] = char(pressureRamp);
    b[18] = char(flowRamp);
    b[19] = char(plateauTimePercent);
    b[20] = char(niv);
    b[21] = char(triggerOnOff);
    b[22] = char(flowTriggerActive);
    b[23] = char(flowDecreasing);
    b[24] = char(gasType);
    b[25] = char(praeoxy);
    return out;
}
