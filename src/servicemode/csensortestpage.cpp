#include "csensortestpage.h"

#include "servicemode/clabel.h"

#include <algorithm>

namespace {

// controlValve's directions.
constexpr int VALVE_DOWN = 1;
constexpr int VALVE_UP = 0;

} // namespace

CSensorTestPage::CSensorTestPage(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

int CSensorTestPage::getUpdateInterval()
{
    return REFRESH_MS;
}

void CSensorTestPage::showTitle(const QString &title)
{
    // The left header keeps the title of the page that opened this one.
    showOwnTitle(title);
}

bool CSensorTestPage::handleValveKey(int key)
{
    switch (key) {
    case Qt::Key_1:
        controlValve(BYPASS_VALVE, VALVE_DOWN);
        return true;
    case Qt::Key_2:
        controlValve(BYPASS_VALVE, VALVE_UP);
        return true;
    case Qt::Key_3:
        controlValve(INJECTOR_VALVE, VALVE_DOWN);
        return true;
    case Qt::Key_4:
        controlValve(INJECTOR_VALVE, VALVE_UP);
        return true;
    default:
        return false;
    }
}

bool CSensorTestPage::readChannels(float *out)
{
    // A run that found too few records leaves out as it was.
    std::fill(out, out + CXCUtils::SENSOR_CHANNELS, -1.0f);
    return CXCUtils::getAverageSensors(AVERAGED_RECORDS, out, false);
}
