/*
 * Reads the command line into a StartOptions value and produces the help and version texts. One
 * table of switches feeds both the parser and the help, so a switch added there is accepted and
 * listed, but parse must also copy it into a field. printInformation parses the raw argument
 * vector itself and can therefore run before an application object exists. logIgnored reports
 * afterwards which switches had no effect.
 */
#include "startoptions.h"

#include "app/buildrevision.h"
#include "app/logging.h"

#include <QCommandLineParser>

namespace {

struct Switch
{
    // parse asks for the first name; the parser answers for the other names of the switch too.
    QStringList names;
    const char *description;
};

// Every switch with its line in the help, in the order the help lists them.
const Switch SWITCH_HELP {{QStringLiteral("h"), QStringLiteral("help")},
                          "print these options and end"};
const Switch SWITCH_VERSION {{QStringLiteral("version")}, "print the build revision and end"};
const Switch SWITCH_SERVICE_MODE {{QStringLiteral("sm")}, "start in the service mode"};
const Switch SWITCH_UPDATE {{QStringLiteral("update")},
                            "with --sm: open the update page, resume a pending update"};
const Switch SWITCH_FINAL_TEST {{QStringLiteral("finaltest")},
                                "with --sm: open the final-test page (the test bench link)"};
const Switch SWITCH_TRANSLATION_TEST {{QStringLiteral("runtests")},
                                      "run the translation test once at switch-on"};
const Switch SWITCH_DEBUG {{QStringLiteral("debug")},
                           "offer the debug entries of the developer menu"};
// A switch missing here would count as unknown in parse and would not appear in the help.
const Switch *const SWITCHES[]
    = {&SWITCH_HELP,       &SWITCH_VERSION,          &SWITCH_SERVICE_MODE, &SWITCH_UPDATE,
       &SWITCH_FINAL_TEST, &SWITCH_TRANSLATION_TEST, &SWITCH_DEBUG};

// "-h" or "--help".
QString written(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

StartOptions StartOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    for (const Switch *option : SWITCHES)
        parser.addOption(QCommandLineOption(option->names));
    // An unknown switch is an error for the parser, which still reads every known one; the
    // program starts all the same.
    parser.parse(QStringList {QStringLiteral("corvana")} + arguments);

    StartOptions options;
    options.serviceMode = parser.isSet(SWITCH_SERVICE_MODE.names.first());
    options.finalTest = parser.isSet(SWITCH_FINAL_TEST.names.first());
    options.update = parser.isSet(SWITCH_UPDATE.names.first());
    options.translationTest = parser.isSet(SWITCH_TRANSLATION_TEST.names.first());
    options.debug = parser.isSet(SWITCH_DEBUG.names.first());
    options.version = parser.isSet(SWITCH_VERSION.names.first());
    // Only "-h" or "--help" on its own: the parser also finds an h in a word after one dash,
    // and the toolkit's own options are such words (-platformtheme, -stylesheet).
    const QStringList switches = arguments.mid(0, arguments.indexOf(QStringLiteral("--")));
    // Without a "--" indexOf gives -1, which makes mid take the whole list; otherwise the words
    // after it are left out.
    options.help = parser.isSet(SWITCH_HELP.names.first())
        && (switches.contains(QStringLiteral("-h")) || switches.contains(QStringLiteral("--help")));
    // The parser returns the names without dashes. Letters after a single dash are read one by
    // one, so "-sm" is reported as "-s" and "-m".
    for (const QString &name : parser.unknownOptionNames())
        options.unknownOptions.append(written(name));
    return options;
}

QStringList StartOptions::arguments(int argc, char **argv)
{
    QStringList arguments;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QByteArray StartOptions::helpText()
{
    QByteArray text = "Usage: corvana [options]\n"
                      "The Corvana Transport ventilator simulator.\n\n"
                      "Options:\n";
    for (const Switch *option : SWITCHES) {
        QStringList names;
        for (const QString &name : option->names)
            names.append(written(name));
        // Pads the names to 13 columns so that the descriptions line up. The longest,
        // "--finaltest", has 11; a name over 13 would not be cut but would push its description to
        // the right.
        text += "  " + names.join(QStringLiteral(", ")).toLatin1().leftJustified(13) + ' '
            + option->description + '\n';
    }
    return text;
}

QByteArray StartOptions::versionText()
{
    return QByteArray("corvana ") + BUILD_REVISION + '\n';
}

bool StartOptions::printInformation(int argc, char **argv, std::FILE *stream)
{
    const StartOptions options = parse(arguments(argc, argv));
    if (!options.help && !options.version)
        return false;
    // The help wins when both switches are given.
    std::fputs((options.help ? helpText() : versionText()).constData(), stream);
    std::fflush(stream);
    return true;
}

void StartOptions::logIgnored() const
{
    for (const QString &option : unknownOptions)
        VLOG_ERROR("unknown option %s ignored (--help lists the options)", qUtf8Printable(option));
    // In the service mode the two switches below take effect, so there is nothing more to report.
    if (serviceMode)
        return;
    if (update)
        VLOG_ERROR("--update needs --sm: ignored");
    if (finalTest)
        VLOG_ERROR("--finaltest needs --sm: ignored");
}
