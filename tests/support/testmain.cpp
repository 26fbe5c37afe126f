/*
 * Points the process environment at the private directory; a platform already chosen by the caller
 * stays.
 */
#include "testmain.h"

TestEnvironment::TestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CORVANA_DATA_DIR", dir.path().toUtf8());
    qputenv("CORVANA_USB_DIR", (dir.path() + QStringLiteral("/usb")).toUtf8());
}
