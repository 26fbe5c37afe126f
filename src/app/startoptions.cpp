#include "startoptions.h"

#include <QCommandLineParser>

StartOptions StartOptions::parse(const QStringList &arguments)
{
    const QCommandLineOption serviceMode(QStringLiteral("sm"));
    const QCommandLineOption finalTest(QStringLiteral("finaltest"));
    const QCommandLineOption update(QStringLiteral("update"));
    const QCommandLineOption translationTest(QStringLiteral("runtests"));
    const QCommandLineOption debug(QStringLiteral("debug"));

    QCommandLineParser parser;
    parser.addOptions({serviceMode, finalTest, update, translationTest, debug});
    // An unknown switch is an error for the parser, which still reads every known one; the
    // program starts all the same.
    parser.parse(QStringList {QStringLiteral("corvana")} + arguments);

    StartOptions options;
    options.serviceMode = parser.isSet(serviceMode);
    options.finalTest = parser.isSet(finalTest);
    options.update = parser.isSet(update);
    options.translationTest = parser.isSet(translationTest);
    options.debug = parser.isSet(debug);
    return options;
}
