/*
 * Builds one measurement record from a cycle's values and frees everything the record owns.
 */
#include "sensordata.h"

#include "control/link/recordchain.h"
#include "control/link/xccommandack.h"
#include "control/link/xcstatusdata.h"
#include "control/link/xctestdata.h"

// Takes over ack, which may be null and is deleted with the record; the status pressure is divided
// by 100, so 1250 becomes 12.5 mbar.
SensorData::SensorData(const SyTavenData &syTaven, const XcMeasuredData &co2,
                       const XcStatusData &status, XcCommandAck *ack)
    : syTaven(syTaven)
    , co2(co2)
    , pressure(float(status.pressure) / 100.0f)
    , o2Concentration(status.o2Concentration)
    , xcErrorNumber(status.xcErrorNumber)
    , phase(status.phase)
    , expirationStart(status.expirationStart)
    , inspirationStart(status.inspirationStart)
    , cmdAck(ack)
{
}

SensorData::~SensorData()
{
    deleteChain(next);
    delete cmdAck;
    delete xcDataPruef;
}
