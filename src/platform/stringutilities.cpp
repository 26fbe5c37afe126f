/*
 * Parses decimal texts with Qt's own conversion, which also rejects values outside the type's
 * range, so an overflowing text is logged and gives 0 just like a malformed one.
 */
#include "stringutilities.h"

#include "app/logging.h"

int StringUtilities::getIntValue(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        VLOG_ERROR("failed to convert value from '%s'", text.toUtf8().constData());
        return 0;
    }
    return value;
}

unsigned int StringUtilities::getUnsignedIntValue(const QString &text)
{
    bool ok = false;
    const unsigned int value = text.toUInt(&ok, 10);
    if (!ok) {
        VLOG_ERROR("failed to convert value from '%s'", text.toUtf8().constData());
        return 0;
    }
    return value;
}
