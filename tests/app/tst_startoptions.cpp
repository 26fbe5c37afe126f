/*
 * Checks StartOptions from the raw words of a command line up to what gets printed or logged. The
 * first tests hand word lists to parse() and compare the resulting flags and the list of unknown
 * options. The help test feeds the names found in the help text back into the parser, so the two
 * can't drift apart. The last tests cover output: printInformation() writes to a stream backed by
 * a temporary file, and logIgnored() is observed through a TestIoManager. Most tests are
 * table-driven, with a _data slot supplying the rows, and no test depends on state left by
 * another.
 */
#include "app/buildrevision.h"
#include "app/startoptions.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QTemporaryFile>
#include <unistd.h>

class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, then calls the slot with the same base name once
    // per row. The pair must keep matching names, and the column names must match the QFETCH
    // variables.
    void switches_data();
    void switches();
    void information_data();
    void information();
    void unknownOptions_data();
    void unknownOptions();
    void helpListsEveryOptionOnOneLine();
    void printInformation_data();
    void printInformation();
    void ignoredSwitchesAreLogged_data();
    void ignoredSwitchesAreLogged();
};

void TestStartOptions::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The expected switches in the order service mode, final test, update, translation test,
    // debug.
    QTest::addColumn<QList<bool>>("expected");

    QTest::newRow("none") << QStringList() << QList<bool> {false, false, false, false, false};
    QTest::newRow("--sm") << QStringList {"--sm"} << QList<bool> {true, false, false, false, false};
    QTest::newRow("--finaltest") << QStringList {"--finaltest"}
                                 << QList<bool> {false, true, false, false, false};
    QTest::newRow("--update") << QStringList {"--update"}
                              << QList<bool> {false, false, true, false, false};
    QTest::newRow("--runtests") << QStringList {"--runtests"}
                                << QList<bool> {false, false, false, true, false};
    QTest::newRow("--debug") << QStringList {"--debug"}
                             << QList<bool> {false, false, false, false, true};
    // The words are in a different order from the flags in the expected list, so this row shows
    // that position on the command line has no influence.
    QTest::newRow("all, any order")
        << QStringList {"--debug", "--update", "--sm", "--runtests", "--finaltest"}
        << QList<bool> {true, true, true, true, true};
    // A repeated switch stays on; it neither toggles back nor counts as unknown input.
    QTest::newRow("twice") << QStringList {"--sm", "--sm"}
                           << QList<bool> {true, false, false, false, false};
    // Unknown switches and other words are passed over; the known ones still count.
    QTest::newRow("unknown switch before")
        << QStringList {"--nosuchswitch", "--sm"} << QList<bool> {true, false, false, false, false};
    QTest::newRow("unknown switch after") << QStringList {"--debug", "--nosuchswitch", "-x", "word"}
                                          << QList<bool> {false, false, false, false, true};
    // Only the exact switches count.
    QTest::newRow("single dash") << QStringList {"-sm", "-debug"}
                                 << QList<bool> {false, false, false, false, false};
    // "--" ends the switches, as for every command-line program.
    QTest::newRow("after --") << QStringList {"--debug", "--", "--sm"}
                              << QList<bool> {false, false, false, false, true};
    QTest::newRow("upper case") << QStringList {"--SM", "--Debug"}
                                << QList<bool> {false, false, false, false, false};
    // Both words begin with a real switch, so matching by prefix would wrongly turn on service
    // mode or update.
    QTest::newRow("longer word") << QStringList {"--smx", "--updates"}
                                 << QList<bool> {false, false, false, false, false};
}

void TestStartOptions::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<bool>, expected);

    // parse() gets the words without the program name, unlike printInformation(), which takes a
    // whole argument vector.
    const StartOptions options = StartOptions::parse(arguments);
    // The order must follow the "expected" column, because the comparison goes by position:
    // --update alone has to give true at index 2.
    const QList<bool> read {options.serviceMode, options.finalTest, options.update,
                            options.translationTest, options.debug};
    QCOMPARE(read, expected);
}

void TestStartOptions::information_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");

    QTest::newRow("none") << QStringList() << false << false;
    QTest::newRow("--help") << QStringList {"--help"} << true << false;
    QTest::newRow("-h") << QStringList {"-h"} << true << false;
    QTest::newRow("--version") << QStringList {"--version"} << false << true;
    QTest::newRow("among other switches")
        << QStringList {"--sm", "--nosuchswitch", "--help"} << true << false;
    // Parsing sets both flags independently. Which one wins is settled only when printing, see the
    // "help before version" row.
    QTest::newRow("both") << QStringList {"--version", "-h"} << true << true;
    QTest::newRow("after --") << QStringList {"--", "--help", "--version"} << false << false;
    // The toolkit's own options are words after one dash; an h in them asks for nothing.
    QTest::newRow("toolkit option with an h")
        << QStringList {"-platformtheme", "gtk3", "-stylesheet", "x.qss"} << false << false;
    QTest::newRow("-version is no --version") << QStringList {"-version"} << false << false;
    QTest::newRow("upper case") << QStringList {"--HELP", "--Version"} << false << false;
}

void TestStartOptions::information()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QFETCH(bool, version);

    const StartOptions options = StartOptions::parse(arguments);
    QCOMPARE(options.help, help);
    QCOMPARE(options.version, version);
}

void TestStartOptions::unknownOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("unknown");

    QTest::newRow("none") << QStringList() << QStringList();
    // Holds all the switches that the help test expects to be listed; a new switch belongs in both
    // places.
    QTest::newRow("all known") << QStringList {"--sm",    "--update", "--finaltest", "--runtests",
                                               "--debug", "--help",   "-h",          "--version"}
                               << QStringList();
    QTest::newRow("upper case") << QStringList {"--SM"} << QStringList {"--SM"};
    QTest::newRow("mistyped, known ones kept")
        << QStringList {"--sm", "--updat", "--debug"} << QStringList {"--updat"};
    QTest::newRow("one letter") << QStringList {"-x"} << QStringList {"-x"};
    // After one dash each letter is a switch of its own.
    QTest::newRow("single dash word") << QStringList {"-sm"} << QStringList {"-s", "-m"};
    // A lone dash counts as an ordinary word, not as an option with an empty name.
    QTest::newRow("other words are no options") << QStringList {"word", "-"} << QStringList();
    QTest::newRow("after --") << QStringList {"--", "--nosuchswitch"} << QStringList();
}

void TestStartOptions::unknownOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, unknown);

    QCOMPARE(StartOptions::parse(arguments).unknownOptions, unknown);
}

// Each line of the help that lists an option names switches the parser knows, and no line is
// wider than a terminal.
void TestStartOptions::helpListsEveryOptionOnOneLine()
{
    const QList<QByteArray> lines = StartOptions::helpText().split('\n');
    QStringList listed;
    for (const QByteArray &line : lines) {
        // The size is in bytes and excludes the line break, which split() removed; exactly 80
        // still passes.
        QVERIFY2(line.size() <= 80, line.constData());
        // Other lines only get the width check. An option line indented differently would be
        // skipped here too, but its names would then be missing from the final comparison.
        if (!line.startsWith("  -"))
            continue;
        // "  -h, --help   text": the names, then at least two blanks before the description.
        const QString entry = QString::fromLatin1(line).trimmed();
        // For "-h, --help   text" this gives 10, the length of the names. Without a description
        // there is no double blank, the result is -1 and the next check fails.
        const int end = entry.indexOf(QStringLiteral("  "));
        QVERIFY2(end > 0, line.constData());
        const QStringList names = entry.left(end).split(QStringLiteral(", "));
        for (const QString &name : names) {
            QVERIFY2(StartOptions::parse({name}).unknownOptions.isEmpty(), qPrintable(name));
            listed.append(name);
        }
    }
    // The loop can only judge names that are present; this exact list also catches a switch that
    // was left out of the help, listed twice or moved.
    QCOMPARE(listed,
             QStringList({"-h", "--help", "--version", "--sm", "--update", "--finaltest",
                          "--runtests", "--debug"}));
    QVERIFY(StartOptions::versionText().contains(BUILD_REVISION));
}

void TestStartOptions::printInformation_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("nothing asked") << QStringList {"--sm"} << false << QByteArray();
    QTest::newRow("--help") << QStringList {"--sm", "--help"} << true << StartOptions::helpText();
    QTest::newRow("--version") << QStringList {"--version"} << true
                               << QByteArray("corvana ") + BUILD_REVISION + '\n';
    // The version switch comes first, yet only the help is expected: the comparison is exact, so
    // version text printed as well would fail.
    QTest::newRow("help before version")
        << QStringList {"--version", "-h"} << true << StartOptions::helpText();
}

// As main calls it, with the argument vector and no application object behind it.
void TestStartOptions::printInformation()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, printed);
    QFETCH(QByteArray, expected);

    // The first element takes the place of the program name. The list owns the characters that
    // argv points to, so it has to stay alive and unchanged until the call is over.
    QList<QByteArray> storage {"corvana"};
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    QList<char *> argv;
    for (QByteArray &argument : storage)
        argv.append(argument.data());
    // An argument vector ends with a null pointer that the count leaves out: for "--sm --help"
    // argv has four entries, while storage.size() passes 3.
    argv.append(nullptr);

    QTemporaryFile file;
    QVERIFY(file.open());
    // The stream gets a duplicate descriptor because fclose() closes the one it holds; the
    // original still belongs to the QTemporaryFile, which closes it itself.
    std::FILE *stream = ::fdopen(::dup(file.handle()), "w");
    QVERIFY(stream);
    QCOMPARE(StartOptions::printInformation(int(storage.size()), argv.data(), stream), printed);
    // Closing flushes the stream's buffer, so it must come before the file is read back; otherwise
    // the text could still be missing.
    std::fclose(stream);
    QCOMPARE(TestFiles::readFile(file.fileName()), expected);
}

void TestStartOptions::ignoredSwitchesAreLogged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("nothing ignored")
        << QStringList {"--sm", "--update", "--finaltest", "--debug"} << QStringList();
    QTest::newRow("unknown switches")
        << QStringList {"--SM", "--debug", "-x"}
        << QStringList {"unknown option --SM ignored", "unknown option -x ignored"};
    QTest::newRow("--update without --sm")
        << QStringList {"--update"} << QStringList {"--update needs --sm: ignored"};
    // --runtests works without --sm, so only --finaltest produces a line.
    QTest::newRow("--finaltest without --sm") << QStringList {"--finaltest", "--runtests"}
                                              << QStringList {"--finaltest needs --sm: ignored"};
    // The mistyped word leaves service mode off, so the two switches that need it are reported as
    // well. Unknown options come first, although --sn is last on the command line.
    QTest::newRow("both with a mistyped --sm")
        << QStringList {"--update", "--finaltest", "--sn"}
        << QStringList {"unknown option --sn ignored", "--update needs --sm: ignored",
                        "--finaltest needs --sm: ignored"};
}

void TestStartOptions::ignoredSwitchesAreLogged()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    // Must exist before logIgnored() runs, since the logged lines are read from it afterwards.
    TestIoManager io;
    StartOptions::parse(arguments).logIgnored();
    // Comparing the counts first catches surplus lines and keeps the loop from indexing past the
    // end of io.lines, as a failed QCOMPARE leaves the function.
    QCOMPARE(io.lines.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(io.lines[i].level, 3);
        // The logged text opens with a quotation mark, hence the added character. Only the
        // beginning is compared, so whatever follows the message is left open.
        QVERIFY2(io.lines[i].text.startsWith('"' + lines[i]), qPrintable(io.lines[i].text));
    }
}

// As the Q_OBJECT class is defined in a source file, its generated moc code has to be included
// here, after the class.
CORVANA_TEST_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
