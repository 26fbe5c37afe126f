/*
 * Checks how a program revision and an XC revision are looked up in a version table to give a
 * release name and an approval flag. The cases write a version.txt into the data directory, call
 * getOverallVersion() and compare the result and the logged errors; with no regular file there,
 * the compiled-in table is used instead. The expected results rest on the program's own revision
 * being 4552. One device serves the whole class, so init() resets its flag and log, and cleanup()
 * removes the table.
 */
#include "control/overallversion.h"
#include "datapool/datenpool.h"
#include "support/fifowatchdog.h"
#include "support/testdevice.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

class TestOverallVersion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void looksUpDataDirectoryTable_data();
    void looksUpDataDirectoryTable();
    void compiledInTableHasNoEntryForThisRevision_data();
    void compiledInTableHasNoEntryForThisRevision();
    void compiledInTableHoldsTheReleases();
    void withoutAnyTableNothingIsFound();
    void dataPoolFlagDecides_data();
    void dataPoolFlagDecides();
    void tableThatIsNotARegularFileIsLikeAMissingOne_data();
    void tableThatIsNotARegularFileIsLikeAMissingOne();

private:
    // A file at this path takes precedence over the compiled-in table, so one left behind would
    // change the outcome of later cases.
    QString tablePath() { return platform.getDataPath() + QStringLiteral("/version.txt"); }
    TestDevice device;
    // A reference into device, which must stay declared above it because members are initialised
    // in order of declaration.
    TestIoManager &platform = device.io;
};

void TestOverallVersion::init()
{
    // The lookup without a simulation argument reads this flag, and dataPoolFlagDecides() changes
    // it.
    device.datenpool->saveXmlToo = false;
    platform.clearRecords();
}

void TestOverallVersion::cleanup()
{
    // Removes a file, a FIFO or a link, but not a directory; the case that creates a directory
    // removes it itself.
    QFile::remove(tablePath());
}

void TestOverallVersion::looksUpDataDirectoryTable_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("xcRevision");
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logged");

    // The columns are name, program revision, XC revision and an optional "approved".
    const QByteArray approvedLine = "9.99 4552 4448 approved\n";
    QTest::newRow("approved pair") << approvedLine << QStringLiteral("4448") << false << true
                                   << true << QStringLiteral("9.99") << QString();
    QTest::newRow("other XC revision") << approvedLine << QStringLiteral("4449") << false << false
                                       << false << QString() << QString();
    QTest::newRow("simulation accepts any XC revision")
        << approvedLine << QStringLiteral("4449") << true << true << true << QStringLiteral("9.99")
        << QString();
    // Simulation waives the comparison of the XC revision only: 4551 is still not 4552, so nothing
    // is found.
    QTest::newRow("other program revision")
        << QByteArray("9.99 4551 4448 approved\n") << QStringLiteral("4448") << true << false
        << false << QString() << QString();
    // Adjacent separators count as one, so the empty column does not shift 4448 out of third
    // place. Without a fourth entry the version is found but not approved.
    QTest::newRow("tabs and an empty column")
        << QByteArray("9.99\t4552\t\t4448\n") << QStringLiteral("4448") << false << true << false
        << QStringLiteral("9.99") << QString();
    QTest::newRow("approval is case-sensitive")
        << QByteArray("9.99 4552 4448 Approved\n") << QStringLiteral("4448") << false << true
        << false << QStringLiteral("9.99") << QString();
    // Both lines match, and the approval comes from the same line as the name: 9.97 is not
    // approved although 9.98 is.
    QTest::newRow("first matching line wins")
        << QByteArray("9.97 4552 4448\n9.98 4552 4448 approved\n") << QStringLiteral("4448")
        << false << true << false << QStringLiteral("9.97") << QString();
    QTest::newRow("comments after blanks and empty lines are skipped")
        << QByteArray("   # 9.96 4552 4448 approved\n\n  \t \n9.98 4552 4448\n")
        << QStringLiteral("4448") << false << true << false << QStringLiteral("9.98") << QString();
    // The second line would match, but the two-entry line above it stops the search, so the result
    // is "not found" plus one logged error.
    QTest::newRow("short line ends the search")
        << QByteArray("x 4552\n9.99 4552 4448 approved\n") << QStringLiteral("4448") << false
        << false << false << QString()
        << QStringLiteral("\"wrong number of entries in line 'x 4552'\"");
    // The 4000 line is passed over because its program revision differs, and the last line counts
    // even without a '\n'.
    QTest::newRow("line without end of line")
        << QByteArray("5.0 4000 4448\n9.99 4552 4448 approved") << QStringLiteral("4448") << false
        << true << true << QStringLiteral("9.99") << QString();
}

void TestOverallVersion::looksUpDataDirectoryTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, xcRevision);
    QFETCH(bool, simulation);
    QFETCH(bool, found);
    QFETCH(bool, approved);
    QFETCH(QString, name);
    QFETCH(QString, logged);

    QFile file(tablePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(table);
    // Closing flushes the table to disk before the lookup opens it.
    file.close();

    const OverallVersion version = OverallVersion::getOverallVersion(xcRevision, simulation);
    QCOMPARE(version.found, found);
    QCOMPARE(version.approved, approved);
    QCOMPARE(version.name, name);
    // A row with no expected message demands an empty log, so an unexpected error fails the case
    // even if the result is right.
    if (logged.isEmpty()) {
        QVERIFY(platform.lines.isEmpty());
    } else {
        QCOMPARE(platform.lines.size(), 1);
        QCOMPARE(platform.lines.first().level, int(LOG_LEVEL_ERROR));
        QCOMPARE(platform.lines.first().text, logged);
    }
}

void TestOverallVersion::compiledInTableHasNoEntryForThisRevision_data()
{
    QTest::addColumn<QString>("xcRevision");
    QTest::addColumn<bool>("simulation");
    QTest::newRow("XC 4448") << QStringLiteral("4448") << false;
    // Simulation ignores the XC revision, so this row shows that the program revision itself is
    // absent from the table.
    QTest::newRow("XC 0 in simulation") << QStringLiteral("0") << true;
}

void TestOverallVersion::compiledInTableHasNoEntryForThisRevision()
{
    QFETCH(QString, xcRevision);
    QFETCH(bool, simulation);
    // Guards the precondition: with a table in the data directory, the compiled-in one would not
    // be consulted.
    QVERIFY(!QFile::exists(tablePath()));
    const OverallVersion version = OverallVersion::getOverallVersion(xcRevision, simulation);
    QVERIFY(!version.found);
    QVERIFY(!version.approved);
    QVERIFY(version.name.isEmpty());
    QVERIFY(platform.lines.isEmpty());
}

void TestOverallVersion::compiledInTableHoldsTheReleases()
{
    // The order is part of the check, since the first matching line wins. The entries are written
    // with single blanks here and turned into the file's tab layout below.
    const QStringList expected = {
        "5.03 4506 4448 approved", "5.01 4495 4448 approved", "5.062 4492 4448", "5.060 4490 4448",
        "5.058 4487 4448",         "5.056 4481 4448",         "5.052 4466 4393", "5.050 4464 4393",
        "5.048 4461 4393",         "5.046 4442 4393",         "5.044 4436 4393", "5.042 4434 4393",
        "5.040 4427 4393",         "5.038 4413 4393",         "5.036 4411 4393", "5.034 4405 4393",
        "5.032 4374 4353",         "5.030 4362 4353",         "5.028 4327 4239", "5.026 4321 4239",
        "5.024 4258 4239",         "5.022 4246 4239",         "5.020 4233 4209", "5.018 4228 4209",
        "5.016 4225 4209",         "5.014 4222 4209",         "5.012 4220 4209", "5.010 4218 4209",
        "5.08 4214 4209",          "5.06 4211 4209",          "5.04 4196 4016",  "5.02 4194 4016",
        "5.00 4192 4016",          "4.33 4017 3785 approved"};

    QFile file(QStringLiteral(":version.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file has 37 line ends: 2 comments, 34 entries and 1 empty line. Splitting gives one
    // piece more, hence 38.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two comment lines, 34 entries, an empty last line (and the split's empty remainder).
    QCOMPARE(lines.size(), 2 + 34 + 2);
    QCOMPARE(lines.at(0), QByteArray("#name\tvoda\t\txc\tis release version"));
    QCOMPARE(lines.at(1), QByteArray(50, '#'));
    QCOMPARE(lines.at(36), QByteArray());
    QCOMPARE(lines.at(37), QByteArray());
    for (int i = 0; i < 34; ++i) {
        const QByteArray &line = lines.at(2 + i);
        const QStringList fields = expected.at(i).split(QLatin1Char(' '));
        // Two tabs stand before the XC revision. The entries 5.08 and 5.06 also end in a tab, so
        // 5.08 reads "5.08\t4214\t\t4209\t".
        QByteArray raw = fields.at(0).toLatin1() + '\t' + fields.at(1).toLatin1() + "\t\t"
            + fields.at(2).toLatin1();
        if (fields.size() > 3)
            raw += '\t' + fields.at(3).toLatin1();
        if (fields.at(0) == QLatin1String("5.08") || fields.at(0) == QLatin1String("5.06"))
            raw += '\t';
        QCOMPARE(line, raw);
    }
}

void TestOverallVersion::withoutAnyTableNothingIsFound()
{
    // Unregisters the compiled-in table, which leaves the lookup no source. It has to be
    // registered again before the first check, because a failed check returns at once and would
    // leave the later cases without it.
    Q_CLEANUP_RESOURCE(version);
    // Simulation is the more lenient mode, so a miss here comes from the absent table and not from
    // the XC revision.
    const OverallVersion version = OverallVersion::getOverallVersion(QStringLiteral("4448"), true);
    Q_INIT_RESOURCE(version);

    QVERIFY(!version.found);
    QVERIFY(!version.approved);
    QVERIFY(version.name.isEmpty());
    QCOMPARE(
        platform.countLines(QStringLiteral("\"could not open version file\""), LOG_LEVEL_ERROR), 1);
    // Confirms that the resource is back for the cases that follow.
    QVERIFY(QFile::exists(QStringLiteral(":version.txt")));
}

void TestOverallVersion::dataPoolFlagDecides_data()
{
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<QString>("xcRevision");
    QTest::addColumn<QString>("name");

    // With 4448 the first line fails on 4000 and the second gives 9.98. With 4449 neither matches,
    // which the empty name stands for. In simulation the first line is enough, so 9.97 is taken
    // and is not approved.
    QTest::newRow("board revision listed")
        << false << QStringLiteral("4448") << QStringLiteral("9.98");
    QTest::newRow("board revision not listed") << false << QStringLiteral("4449") << QString();
    QTest::newRow("simulation takes the first line")
        << true << QStringLiteral("4449") << QStringLiteral("9.97");
}

void TestOverallVersion::dataPoolFlagDecides()
{
    QFETCH(bool, simulation);
    QFETCH(QString, xcRevision);
    QFETCH(QString, name);

    QFile file(tablePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("9.97 4552 4000\n9.98 4552 4448 approved\n");
    file.close();

    device.datenpool->saveXmlToo = simulation;
    // The call without the second argument takes the simulation mode from the data pool's
    // saveXmlToo.
    const OverallVersion version = OverallVersion::getOverallVersion(xcRevision);
    QCOMPARE(version.found, !name.isEmpty());
    QCOMPARE(version.name, name);
    QCOMPARE(version.approved, name == QLatin1String("9.98"));
}

void TestOverallVersion::tableThatIsNotARegularFileIsLikeAMissingOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to a table") << QStringLiteral("link");
    QTest::newRow("directory") << QStringLiteral("directory");
}

void TestOverallVersion::tableThatIsNotARegularFileIsLikeAMissingOne()
{
    QFETCH(QString, kind);
    // The table in this other directory would match and is approved, so following the link would
    // show up as a found version.
    QTemporaryDir outside;
    const QString forged = outside.filePath(QStringLiteral("version.txt"));
    QFile table(forged);
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write("9.99 4552 4448 approved\n");
    table.close();
    if (kind == QLatin1String("fifo"))
        QVERIFY(FifoWatchdog::makeFifo(tablePath()));
    else if (kind == QLatin1String("link"))
        QVERIFY(::symlink(QFile::encodeName(forged).constData(),
                          QFile::encodeName(tablePath()).constData())
                == 0);
    else
        QVERIFY(QDir().mkdir(tablePath()));

    OverallVersion version;
    {
        // Opening a FIFO for reading normally blocks until a writer appears. The watchdog covers
        // the lookup and is asked before its scope ends.
        FifoWatchdog watchdog({tablePath()});
        version = OverallVersion::getOverallVersion(QStringLiteral("4448"), false);
        QVERIFY2(!watchdog.fired(), "the lookup waited for a writer");
    }
    // The compiled-in table, which has no entry for this revision.
    QVERIFY(!version.found);
    QVERIFY(!version.approved);
    // Falling back is silent: an irregular file at this path is not logged as an error.
    QVERIFY(platform.lines.isEmpty());
    // remove() takes the FIFO or the link, leaving the link's target alone; rmdir() takes the
    // directory, which cleanup() could not.
    QVERIFY(QFile::remove(tablePath()) || QDir().rmdir(tablePath()));
}

CORVANA_TEST_MAIN(TestOverallVersion)
#include "tst_overallversion.moc"
