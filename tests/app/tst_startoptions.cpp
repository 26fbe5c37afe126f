#include "app/startoptions.h"
#include "support/testmain.h"

class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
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
    QTest::newRow("all, any order")
        << QStringList {"--debug", "--update", "--sm", "--runtests", "--finaltest"}
        << QList<bool> {true, true, true, true, true};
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
    QTest::newRow("longer word") << QStringList {"--smx", "--updates"}
                                 << QList<bool> {false, false, false, false, false};
}

void TestStartOptions::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<bool>, expected);

    const StartOptions options = StartOptions::parse(arguments);
    const QList<bool> read {options.serviceMode, options.finalTest, options.update,
                            options.translationTest, options.debug};
    QCOMPARE(read, expected);
}

CORVANA_TEST_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
