#pragma once

#include <QStringList>

// The program's command-line switches. They are read once at the start and handed down to the
// parts that act on them, so that nothing else looks at the process's arguments.
struct StartOptions
{
    // "--sm": the service mode instead of the device screen.
    bool serviceMode = false;
    // "--finaltest": the service mode starts on the final test page, unlocked.
    bool finalTest = false;
    // "--update": the service mode starts on the update page and resumes a pending update.
    bool update = false;
    // "--runtests": the translation test runs once when the device is switched on.
    bool translationTest = false;
    // "--debug": the developer menu offers its debug entries.
    bool debug = false;

    // The switches among the arguments that follow the program name. Anything else (unknown
    // switches, other words) is ignored and does not stop the program.
    static StartOptions parse(const QStringList &arguments);
};
