#include "opmodesettings.h"

#include "app/globals.h"
#include "datapool/datenpool.h"

namespace {

// Wear that uses a filter up (HygFilter_s grows by HygFilterWear every 2 s of use).
constexpr qint64 FILTER_LIFE = 86400;

int valueOf(int id)
{
    if (!global::datenpool)
        return 0;
    const IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    return parameter ? parameter->value() : 0;
}

} // namespace

bool isOpModeSettingSet(int mask)
{
    return (valueOf(EinstellParameterSet::OPMODESETTINGS) & mask) != 0;
}

int getHygFilterPercent()
{
    // 64-bit: the counter has no upper limit.
    const qint64 percent
        = 100 - qint64(valueOf(EinstellParameterSet::HygFilter_s)) * 100 / FILTER_LIFE;
    return percent < 0 ? 0 : int(percent);
}
