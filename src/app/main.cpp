#include "app/resourceinit.h"
#include "app/startoptions.h"
#include "shell/skin.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana"));
    initCorvanaResources();
    // The one place that reads the command line; the switches are handed down from here.
    const StartOptions options = StartOptions::parse(QCoreApplication::arguments().mid(1));

    // The skin owns the platform object and switches the device on; it is destroyed (and
    // the device switched off) before the application.
    Skin skin(QStringLiteral(":/Resources/corvana.xml"), options);
    skin.show();

    return app.exec();
}
