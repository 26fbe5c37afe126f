#include "app/globals.h"
#include "platform/iomanager.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana"));
    initCorvanaResources();

    // The device window (which owns the platform object and switches the device on)
    // takes this place when it exists.
    IoManager platform;

    return app.exec();
}
