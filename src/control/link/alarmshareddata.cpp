/*
 * Builds one alarm record from the sensor, CO2 and status values of a cycle, and frees the rest of
 * its chain on destruction.
 */
#include "alarmshareddata.h"

#include "control/link/recordchain.h"
#include "control/link/xcstatusdata.h"

// The status pressure arrives in hundredths of a mbar: 1250 becomes 12.5.
AlarmSharedData::AlarmSharedData(const SyTavenData &syTaven, const XcMeasuredData &co2,
                                 const XcStatusData &status)
    : ambientPressure(status.ambientPressure)
    , xcAuxValue(status.xcAuxValue)
    , pressure(float(status.pressure) / 100.0f)
    , alarmFlags(status.alarmFlags)
    , phase(status.phase)
    , xcErrorNumber(status.xcErrorNumber)
    , inspirationStart(status.inspirationStart)
    , expirationStart(status.expirationStart)
    , cycleCount(status.cycleCount)
    , syTaven(syTaven)
    , co2(co2)
{
}

AlarmSharedData::~AlarmSharedData()
{
    deleteChain(next);
}
