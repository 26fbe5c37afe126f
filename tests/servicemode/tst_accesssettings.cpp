// The access codes of "corvana.conf": a configured code replaces the built-in one only when the
// password page could type it.
#include "servicemode/accesssettings.h"
#include "support/testfiles.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QFile>

namespace {

using Getter = QString (*)();

struct Setting
{
    const char *key;
    Getter get;
    const char *builtIn;
};

const Setting SETTINGS[] = {
    {"defaultOperatorPassword", &AccessSettings::defaultOperatorPassword, "9172"},
    {"defaultServicePassword", &AccessSettings::defaultServicePassword, "4w71"},
    {"serviceMasterCode", &AccessSettings::serviceMasterCode, "3807"},
    {"operatorMasterCode", &AccessSettings::operatorMasterCode, "k7mw"},
    {"alarmOptionsPassword", &AccessSettings::alarmOptionsPassword, "572u"},
};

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
};

void TestAccessSettings::cleanup()
{
    QFile::remove(AccessSettings::filePath());
}

void TestAccessSettings::configuredCode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("used");
    QTest::newRow("typable") << "operatorMasterCode" << QByteArray("zz09") << true;
    QTest::newRow("typable, each setting") << "alarmOptionsPassword" << QByteArray("a1b2") << true;
    QTest::newRow("upper case") << "operatorMasterCode" << QByteArray("K7MW") << false;
    QTest::newRow("mixed case") << "defaultServicePassword" << QByteArray("4W71") << false;
    QTest::newRow("too long") << "serviceMasterCode" << QByteArray("38071") << false;
    QTest::newRow("too short") << "defaultOperatorPassword" << QByteArray("917") << false;
    QTest::newRow("empty") << "defaultOperatorPassword" << QByteArray() << false;
    QTest::newRow("other characters") << "defaultServicePassword" << QByteArray("4w-1") << false;
    QTest::newRow("blank inside") << "alarmOptionsPassword" << QByteArray("57 u") << false;
    QTest::newRow("letter outside a-z")
        << "serviceMasterCode" << QStringLiteral("38\u00e47").toUtf8() << false;
    QTest::newRow("a list") << "operatorMasterCode" << QByteArray("k7,mw") << false;
}

void TestAccessSettings::configuredCode()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, used);
    TestIoManager io;
    const Setting *setting = settingNamed(key);
    QVERIFY(setting);
    QVERIFY(TestFiles::writeFile(AccessSettings::filePath(),
                                 "[access]\n" + key.toLatin1() + '=' + value + '\n'));

    const QString expected = used ? QString::fromUtf8(value) : QLatin1String(setting->builtIn);
    QCOMPARE(setting->get(), expected);
    const QString line = QStringLiteral("%1 in corvana.conf ignored").arg(key);
    QCOMPARE(io.countLines(line, 3), used ? 0 : 1);
    // The other settings keep their built-in codes without a word.
    for (const Setting &other : SETTINGS) {
        if (&other != setting)
            QCOMPARE(other.get(), QLatin1String(other.builtIn));
    }
    QCOMPARE(io.countLines(QStringLiteral("ignored"), 3), used ? 0 : 1);
    // The value itself is never logged.
    if (!value.isEmpty()) {
        for (const TestIoManager::LogLine &logged : io.lines)
            QVERIFY2(!logged.text.contains(QString::fromUtf8(value)), qPrintable(logged.text));
    }
}

void TestAccessSettings::missingFileGivesTheBuiltInCodes()
{
    TestIoManager io;
    QFile::remove(AccessSettings::filePath());
    for (const Setting &setting : SETTINGS)
        QCOMPARE(setting.get(), QLatin1String(setting.builtIn));
    QVERIFY(io.lines.isEmpty());
}

CORVANA_TEST_MAIN(TestAccessSettings)
#include "tst_accesssettings.moc"
