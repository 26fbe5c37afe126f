#include "app/resourceinit.h"
#include "shell/skin.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana"));
    initCorvanaResources();

    // The skin owns the platform object and switches the device on; it is destroyed (and
    // the device switched off) before the application.
    Skin skin(QStringLiteral(":/Resources/corvana.xml"));
    skin.show();

    return app.exec();
}
