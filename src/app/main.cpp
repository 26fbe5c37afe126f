#include "app/logging.h"
#include "app/resourceinit.h"
#include "app/startoptions.h"
#include "platform/datadirectory.h"
#include "platform/datadirectorylock.h"
#include "platform/iomanager.h"
#include "servicemode/accesssettings.h"
#include "shell/skin.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Exit code of a program that found its data directory in use.
constexpr int EXIT_DATA_DIRECTORY_IN_USE = 1;

// Offscreen and minimal platforms have no screen to show a message box on.
bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

int main(int argc, char **argv)
{
    // --help and --version are answered before the application exists: they need no display.
    if (StartOptions::printInformation(argc, argv, stdout))
        return 0;

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana"));
    initCorvanaResources();
    // The switches are handed down from here. The application has taken the toolkit's own
    // options (-platform, -display, ...) out by now, so they are not taken for unknown ones.
    const StartOptions options = StartOptions::parse(QCoreApplication::arguments().mid(1));

    // One program per data directory: a second one ends here, before it has touched any file
    // of the directory. Until the skin makes the device's platform, a plain one writes the log.
    std::unique_ptr<DataDirectoryLock> lock;
    {
        IoManager startPlatform;
        options.logIgnored();
        lock = std::make_unique<DataDirectoryLock>(DataDirectory::dataPath());
        if (lock->state() == DataDirectoryLock::State::InUse) {
            const QString message = lock->inUseMessage();
            VLOG_ERROR("%s", qUtf8Printable(QString(message).replace(QLatin1Char('\n'), ' ')));
            if (hasDisplay())
                QMessageBox::critical(nullptr, QStringLiteral("Corvana"), message);
            return EXIT_DATA_DIRECTORY_IN_USE;
        }
        AccessSettings::check();
    }

    // The skin owns the platform object and switches the device on; it is destroyed (and
    // the device switched off) before the application.
    Skin skin(QStringLiteral(":/Resources/corvana.xml"), options);
    skin.show();

    return app.exec();
}
