#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdio>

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
    // "--help" or "-h": the options are printed and nothing starts.
    bool help = false;
    // "--version": the version is printed and nothing starts.
    bool version = false;
    // The unknown switches as they are written on the command line ("--SM", "-x"). They are
    // reported and otherwise ignored.
    QStringList unknownOptions;

    // The switches among the arguments that follow the program name. Anything else (unknown
    // switches, other words) is ignored and does not stop the program.
    static StartOptions parse(const QStringList &arguments);
    // The arguments after the program name, from main's argument vector.
    static QStringList arguments(int argc, char **argv);

    // The usage with one line per option.
    static QByteArray helpText();
    // The program's name and build revision on one line.
    static QByteArray versionText();
    // Prints the help or the version to the stream when the command line asks for it; true
    // then, and the program has nothing more to do. Needs no application object, so that it
    // works without a display.
    static bool printInformation(int argc, char **argv, std::FILE *stream);

    // One level-3 line for each switch that is ignored: an unknown one, and --update or
    // --finaltest without the service mode they belong to.
    void logIgnored() const;
};
