/*
 * Decodes a big-endian sensor frame into scaled values and decides whether they are valid.
 */
#include "sytavendata.h"

#include "app/logging.h"

#include <QtEndian>
#include <algorithm>

// Reads 13 bytes, offsets 0 to 12, so the frame must be at least that long.
SyTavenData::SyTavenData(const unsigned char *frame)
{
    if (!VASSERT(frame))
        return;

    const qint16 flowWord = qFromBigEndian<qint16>(frame);
    rawFlow = flowWord;
    // The raw unit is 1/128, so a word of 128 gives 1.0.
    flow = float(flowWord) * 0.0078125f;
    vte = std::min<int>(qFromBigEndian<quint16>(frame + 2), VTE_LIMIT);
    vti = std::min<int>(qFromBigEndian<quint16>(frame + 4), VTI_LIMIT);
    te = float(qFromBigEndian<quint16>(frame + 6)) / 1000.0f;
    ti = float(qFromBigEndian<quint16>(frame + 8)) / 1000.0f;
    status = frame[10];
    extra = qFromBigEndian<quint16>(frame + 11);

    sensorAlarm = (status & STATUS_SENSOR_ALARM) != 0;
    statusBit4 = (status & STATUS_BIT4) != 0;
    valid = !sensorAlarm && !statusBit4;

    // An excessive flow invalidates the record even when the status bits are clear; the decoded
    // values stay readable.
    if (flow < -FLOW_LIMIT || flow > FLOW_LIMIT) {
        valid = false;
        outOfRange = true;
        VLOG_ERROR("'Flow'=%f out of range, invalidating data", double(flow));
    }
}
