#pragma once

#include <QString>

// Numbers from the XML definition; a text that is not a number is logged and gives 0.
class StringUtilities
{
public:
    static int getIntValue(const QString &text);
    static unsigned int getUnsignedIntValue(const QString &text);
};
