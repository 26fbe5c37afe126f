#include "cxcutils.h"

#include "app/globals.h"
#include "control/link/sensorinterface.h"
#include "platform/iomanager.h"

int CXCUtils::busyFlag = 0;

void stopSensors()
{
    if (!global::ioManager)
        return;
    if (SensorInterface *sensors = global::ioManager->getSensors()) {
        sensors->stop(false);
        global::ioManager->deleteSensors();
    }
}
