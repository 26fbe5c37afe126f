#include "app/logging.h"
#include "app/resourceinit.h"
#include "app/startoptions.h"
#include "missions/metainfo.h"
#include "platform/datadirectory.h"
#include "platform/datadirectorylock.h"
#include "platform/iomanager.h"
#include "servicemode/accesssettings.h"
#include "shell/skin.h"
#include "shell/terminationsignals.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Exit code of a program that cannot have its data directory.
constexpr int EXIT_DATA_DIRECTORY_REFUSED = 1;
// Exit code of a program started without a display to show itself on.
constexpr int EXIT_NO_DISPLAY = 1;

// Without a display and without a platform chosen, the toolkit would abort the program with a
// message that helps nobody; this says how to run it instead.
bool canShowItself(int argc, char **argv)
{
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    // The toolkit's own option chooses a platform too.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return true;
    }
    std::fputs("corvana: there is no display to show the simulator on (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set).\n"
               "Start it with tools/run-simulator.sh, which runs it on a virtual X server "
               "(xvfb-run) when there is no display,\n"
               "or without a window: QT_QPA_PLATFORM=offscreen build/corvana\n",
               stderr);
    return false;
}

// Offscreen and minimal platforms have no screen to show a message box on.
bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Tells the user why this start goes no further: a level-3 line, and a message box where
// there is a screen.
void refuseStart(const QString &message)
{
    VLOG_ERROR("%s", qUtf8Printable(QString(message).replace(QLatin1Char('\n'), ' ')));
    if (!hasDisplay())
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Corvana"), message, QMessageBox::Ok);
    // A termination signal ends the program as the button does.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &box,
                     &QMessageBox::reject);
    box.exec();
}

// A termination signal that came before the device was switched on ends the program at once,
// in order and with exit code 0: nothing has been started that would need switching off.
bool endedBySignal()
{
    const int signalNumber = TerminationSignals::received();
    if (signalNumber == 0)
        return false;
    IoManager startPlatform;
    VLOG_INFO("signal %d received, ending the program", signalNumber);
    return true;
}

// A data directory that cannot be used ends the start at once, since nothing done in the run
// would be kept; one program per data directory: a second one, or one that cannot lock the
// directory, ends too. Both before any file of the directory is touched. Returns false when
// the start is refused.
bool takeDataDirectory(std::unique_ptr<DataDirectoryLock> &lock)
{
    const DataDirectory::Problem problem
        = DataDirectory::findProblem({QLatin1String(MetaInfo::MISSIONS_FOLDER)});
    if (!problem.isEmpty()) {
        refuseStart(problem.message());
        return false;
    }
    lock = std::make_unique<DataDirectoryLock>(DataDirectory::dataPath());
    if (lock->state() == DataDirectoryLock::State::Locked)
        return true;
    refuseStart(lock->refusalMessage());
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // First of all: from here on SIGINT, SIGTERM and SIGHUP end the program in order.
    TerminationSignals::catchFromStart();

    // --help and --version are answered before the application exists: they need no display.
    if (StartOptions::printInformation(argc, argv, stdout))
        return 0;
    if (!canShowItself(argc, argv))
        return EXIT_NO_DISPLAY;

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana"));
    initCorvanaResources();
    // The switches are handed down from here. The application has taken the toolkit's own
    // options (-platform, -display, ...) out by now, so they are not taken for unknown ones.
    const StartOptions options = StartOptions::parse(QCoreApplication::arguments().mid(1));

    if (endedBySignal())
        return 0;
    std::unique_ptr<DataDirectoryLock> lock;
    {
        // Until the skin makes the device's platform, a plain one writes the log.
        IoManager startPlatform;
        options.logIgnored();
        if (!takeDataDirectory(lock))
            return EXIT_DATA_DIRECTORY_REFUSED;
        AccessSettings::check();
    }
    if (endedBySignal())
        return 0;

    // The skin owns the platform object and switches the device on; it is destroyed (and
    // the device switched off) before the application. From here on the skin receives the
    // termination signals, also those that came while it was being made.
    Skin skin(QStringLiteral(":/Resources/corvana.xml"), options);
    if (skin.hasEnded())
        return 0;
    skin.show();

    return app.exec();
}
