// The access codes of "corvana.conf": a configured code replaces the built-in one only when the
// password page could type it.
#include "servicemode/accesssettings.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <sys/stat.h>

namespace {

using Getter = QString (*)();

// Ties a key of the file's [access] group to the getter that must honour it and to the code
// expected when the file gives no usable one. The getter is held as a plain function pointer, so
// the tests can loop over the codes instead of naming the five functions.
struct Setting
{
    const char *key;
    Getter get;
    const char *builtIn;
};

// The built-in codes are four characters long, made of a-z and 0-9. Some rejected samples further
// down are these codes in upper case, such as "K7MW" for "k7mw", so a change here should be
// carried over to them.
const Setting SETTINGS[] = {
    {"defaultOperatorPassword", &AccessSettings::defaultOperatorPassword, "9172"},
    {"defaultServicePassword", &AccessSettings::defaultServicePassword, "4w71"},
    {"serviceMasterCode", &AccessSettings::serviceMasterCode, "3807"},
    {"operatorMasterCode", &AccessSettings::operatorMasterCode, "k7mw"},
    {"alarmOptionsPassword", &AccessSettings::alarmOptionsPassword, "572u"},
};

// Returns a pointer into SETTINGS itself, not a copy, which lets configuredCode() tell the other
// entries apart by address. An unknown key gives null, so the caller has to check before using the
// result.
const Setting *settingNamed(const QString &key)
{
    for (const Setting &setting : SETTINGS) {
        if (key == QLatin1String(setting.key))
            return &setting;
    }
    return nullptr;
}

} // namespace

class TestAccessSettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void configuredCode_data();
    void configuredCode();
    void missingFileGivesTheBuiltInCodes();
    void withoutDataDirectoryNoFileIsRead();
    void checkReportsWhatCannotBeUsed_data();
    void checkReportsWhatCannotBeUsed();
};

// Runs after each test and each data row. A file, link or FIFO goes with remove(), an empty folder
// with rmdir(); the call that does not fit simply fails, and its result is ignored. Something left
// behind would make the next mkdir() or mkfifo() fail, or feed its codes to a later row.
void TestAccessSettings::cleanup()
{
    // No platform object here to give the path.
    const QString path = TestFiles::dataFile(AccessSettings::FILE_NAME);
    QFile::remove(path);
    QDir().rmdir(path);
}

// The value is written as raw bytes behind "key=", and "used" tells whether the getter must return
// it or fall back to the built-in code.
void TestAccessSettings::configuredCode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("used");
    QTest::newRow("typable") << "operatorMasterCode" << QByteArray("zz09") << true;
    QTest::newRow("typable, each setting") << "alarmOptionsPassword" << QByteArray("a1b2") << true;
    // Turned to lower case this would be k7mw, the built-in code, so the returned value alone
    // could not show a wrongly accepted entry. The expected log line tells the two cases apart.
    // The same holds for "4W71" in the next row.
    QTest::newRow("upper case") << "operatorMasterCode" << QByteArray("K7MW") << false;
    QTest::newRow("mixed case") << "defaultServicePassword" << QByteArray("4W71") << false;
    QTest::newRow("too long") << "serviceMasterCode" << QByteArray("38071") << false;
    QTest::newRow("too short") << "defaultOperatorPassword" << QByteArray("917") << false;
    // Writes "defaultOperatorPassword=" with nothing behind it. The key is present, so this counts
    // as a refused code and is logged, unlike a missing key.
    QTest::newRow("empty") << "defaultOperatorPassword" << QByteArray() << false;
    QTest::newRow("other characters") << "defaultServicePassword" << QByteArray("4w-1") << false;
    QTest::newRow("blank inside") << "alarmOptionsPassword" << QByteArray("57 u") << false;
    // Four characters but five bytes in UTF-8, as the a-umlaut takes two. Read as text it has the
    // right length, so the check of the characters has to refuse it.
    QTest::newRow("letter outside a-z")
        << "serviceMasterCode" << QStringLiteral("38\u00e47").toUtf8() << false;
    // The INI format of QSettings splits values at a comma, which makes this the two strings "k7"
    // and "mw". Joined again without the comma they would be the built-in code, so here too the
    // log line matters.
    QTest::newRow("a list") << "operatorMasterCode" << QByteArray("k7,mw") << false;
}

void TestAccessSettings::configuredCode()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, used);
    // Has to exist before filePath() is called, since the path comes from the platform object. It
    // also collects the log lines counted below.
    TestIoManager io;
    const Setting *setting = settingNamed(key);
    QVERIFY(setting);
    QVERIFY(TestFiles::writeFile(AccessSettings::filePath(),
                                 "[access]\n" + key.toLatin1() + '=' + value + '\n'));

    // A refused value must give the code built in for this very key, not an empty text.
    const QString expected = used ? QString::fromUtf8(value) : QLatin1String(setting->builtIn);
    QCOMPARE(setting->get(), expected);
    const QString line = QStringLiteral("%1 in corvana.conf ignored").arg(key);
    QCOMPARE(io.countLines(line, 3), used ? 0 : 1);
    // The other settings keep their built-in codes without a word.
    for (const Setting &other : SETTINGS) {
        if (&other != setting)
            QCOMPARE(other.get(), QLatin1String(other.builtIn));
    }
    // Counted again after the other getters have run: the total must still be the one line for
    // this key, so a refused code is not reported on behalf of its neighbours.
    QCOMPARE(io.countLines(QStringLiteral("ignored"), 3), used ? 0 : 1);
    // The value itself is never logged.
    if (!value.isEmpty()) {
        // An empty value is left out because every text contains the empty string, and the check
        // would then fail on the report itself.
        for (const TestIoManager::LogLine &logged : io.lines)
            QVERIFY2(!logged.text.contains(QString::fromUtf8(value)), qPrintable(logged.text));
    }
}

// A missing file is the normal case, not an error: the getters fall back without logging anything.
void TestAccessSettings::missingFileGivesTheBuiltInCodes()
{
    TestIoManager io;
    QFile::remove(AccessSettings::filePath());
    for (const Setting &setting : SETTINGS)
        QCOMPARE(setting.get(), QLatin1String(setting.builtIn));
    QVERIFY(io.lines.isEmpty());
}

// Points the data directory at a regular file, which leaves the platform object without a data
// path. Both check() and the getters then have to cope with an empty file path.
void TestAccessSettings::withoutDataDirectoryNoFileIsRead()
{
    const QByteArray named = qgetenv("CORVANA_DATA_DIR");
    const QString notAFolder = TestFiles::dataFile("not-a-folder");
    // Restores the variable on early returns too, since a failing QVERIFY leaves the function at
    // once and later tests need their data directory back. The guard is declared after the two
    // values it refers to, so it runs before they are destroyed.
    const auto restore = qScopeGuard([&] {
        qputenv("CORVANA_DATA_DIR", named);
        QFile::remove(notAFolder);
    });
    QVERIFY(TestFiles::writeFile(notAFolder, "a file"));
    qputenv("CORVANA_DATA_DIR", QFile::encodeName(notAFolder));

    TestIoManager io;
    QVERIFY(io.getDataPath().isEmpty());
    // Not a name below the root of the file system.
    QCOMPARE(AccessSettings::filePath(), QString());
    AccessSettings::check();
    for (const Setting &setting : SETTINGS)
        QCOMPARE(setting.get(), QLatin1String(setting.builtIn));
}

// What stands at the path of corvana.conf when check() runs. It travels through the data table as
// an int.
enum Kind { Missing, File, Folder, Fifo };

void TestAccessSettings::checkReportsWhatCannotBeUsed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    // The level-3 lines expected, in their order.
    QTest::addColumn<QStringList>("expected");

    const QString notIni = QStringLiteral("corvana.conf is not a valid INI file");
    const QString notRegular = QStringLiteral("corvana.conf is not a regular file");
    QTest::newRow("missing") << int(Missing) << QByteArray() << QStringList();
    QTest::newRow("good codes") << int(File)
                                << QByteArray("; codes\n[access]\noperatorMasterCode=zz09\n"
                                              "serviceMasterCode=a1b2\n[other]\nx=1\n")
                                << QStringList();
    QTest::newRow("one bad code") << int(
        File) << QByteArray("[access]\noperatorMasterCode=ZZ09\nserviceMasterCode=a1b2\n")
                                  << QStringList {"operatorMasterCode in corvana.conf ignored"};
    // The expected lines follow the order of the keys in the file, which is also the order of
    // SETTINGS, so a change to either order in check() shows up here.
    QTest::newRow("every code bad")
        << int(File)
        << QByteArray("[access]\ndefaultOperatorPassword=91!\ndefaultServicePassword=4W71\n"
                      "serviceMasterCode=38071\noperatorMasterCode=k-mw\nalarmOptionsPassword=\n")
        << QStringList {"defaultOperatorPassword in corvana.conf ignored",
                        "defaultServicePassword in corvana.conf ignored",
                        "serviceMasterCode in corvana.conf ignored",
                        "operatorMasterCode in corvana.conf ignored",
                        "alarmOptionsPassword in corvana.conf ignored"};
    QTest::newRow("words") << int(File) << QByteArray("hello world\nthis is no ini file\n")
                           << QStringList {notIni};
    // The length is given because the data holds zero bytes; without it the array would end after
    // the first 8 of its 17 bytes.
    QTest::newRow("binary") << int(File) << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 17)
                            << QStringList {notIni};
    // The closing bracket is missing, yet the code below it is still examined: the format is
    // reported first, then the refused code.
    QTest::newRow("broken group and a bad code")
        << int(File) << QByteArray("[access\nserviceMasterCode=38071\n")
        << QStringList {notIni, "serviceMasterCode in corvana.conf ignored"};
    QTest::newRow("a folder") << int(Folder) << QByteArray() << QStringList {notRegular};
    // Reading a FIFO would wait for a writer for ever.
    QTest::newRow("a FIFO") << int(Fifo) << QByteArray() << QStringList {notRegular};
}

void TestAccessSettings::checkReportsWhatCannotBeUsed()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    TestIoManager io;
    const QString path = AccessSettings::filePath();
    if (kind == File)
        QVERIFY(TestFiles::writeFile(path, content));
    else if (kind == Folder)
        QVERIFY(QDir().mkdir(path));
    else if (kind == Fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Called before the getters, which log refused codes as well; the lines compared next
    // therefore come from check() alone.
    AccessSettings::check();
    // Stops the test on a wrong count, which keeps the index in the loop below within io.lines.
    QCOMPARE(io.lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(io.lines[i].level, 3);
        QVERIFY2(io.lines[i].text.contains(expected[i]), qPrintable(io.lines[i].text));
    }
    // The codes themselves are never logged.
    for (const char *code : {"ZZ09", "91!", "4W71", "38071", "k-mw"}) {
        for (const TestIoManager::LogLine &logged : io.lines)
            QVERIFY2(!logged.text.contains(QLatin1String(code)), qPrintable(logged.text));
    }
    // What cannot be read gives the built-in codes, and nothing waits on it.
    if (kind == Folder || kind == Fifo) {
        for (const Setting &setting : SETTINGS)
            QCOMPARE(setting.get(), QLatin1String(setting.builtIn));
    }
}

CORVANA_TEST_MAIN(TestAccessSettings)
#include "tst_accesssettings.moc"
