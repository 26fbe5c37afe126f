#include "alarms/alarmlist.h"
#include "alarms/alarmmanager.h"
#include "alarms/alarmviewmanager.h"
#include "app/globals.h"
#include "control/onlinetestsrunner.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/fontcollection.h"
#include "menus/menuset.h"
#include "support/isolatedfonts.h"
#include "support/stderrcapture.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QPixmap>
#include <QSet>
#include <memory>

namespace {

const QByteArray BEGIN = "=========== BEGIN TRANSLATION-TEST\n";
const QByteArray END = "=========== END TRANSLATION-TEST\n";

// The gaps the language files leave on purpose that a language change reads: the labels of
// two newer value tables are translated only in English and German. (The hygiene-filter text,
// the other gap, is read only when the filter menu is shown.)
const char *const NEWER_VALUE_LABELS[] = {
    "EinstellParameterSection/EINSTELL_PARAMETER/NIV/ValueTable/on",
    "EinstellParameterSection/EINSTELL_PARAMETER/PRESSURE_RAMP/ValueTable/flat",
    "EinstellParameterSection/EINSTELL_PARAMETER/PRESSURE_RAMP/ValueTable/medium",
    "EinstellParameterSection/EINSTELL_PARAMETER/PRESSURE_RAMP/ValueTable/steep",
};

// The lines between the markers; empty when a marker is missing or out of order.
QList<QByteArray> reportedLines(const QByteArray &output, bool *markersFound)
{
    const qsizetype begin = output.indexOf(BEGIN);
    const qsizetype end = output.indexOf(END);
    *markersFound = begin >= 0 && end > begin && output.count(BEGIN) == 1 && output.count(END) == 1;
    if (!*markersFound)
        return {};
    const QByteArray inner = output.mid(begin + BEGIN.size(), end - begin - BEGIN.size());
    return inner.split('\n').mid(0, inner.count('\n'));
}

} // namespace

class TestOnlineTestsRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportsOnlyTheDeliberateGapsOfTheLanguageFiles();
    void textsThatDoNotFitAreReported();
    void everyLanguageInTurnThenTheActiveOneAgain();
    void line_data();
    void line();

private:
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    std::unique_ptr<CorvanaTransportSteuernView> view;
    std::unique_ptr<MenuSet> menus;
    std::unique_ptr<AlarmManager> alarms;
};

void TestOnlineTestsRunner::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

// The screen as the controller builds it: the main view with its menus and the alarm list,
// and every text read again when the language changes.
void TestOnlineTestsRunner::init()
{
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    global::fonts = fonts.get();
    view = std::make_unique<CorvanaTransportSteuernView>();
    menus = std::make_unique<MenuSet>(view.get());
    alarms = std::make_unique<AlarmManager>();
    view->getAlarmViewManager()->setAlarmList(alarms->getAlarmList());
    connect(device->datenpool.get(), &DatenPool::languageChanged, this, [this] {
        alarms->getAlarmList()->updateLanguage();
        menus->updateLanguageFromRepository();
        view->updateLanguageFromRepository();
    });
    view->show();
}

void TestOnlineTestsRunner::cleanup()
{
    menus.reset();
    view.reset();
    alarms.reset();
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
}

void TestOnlineTestsRunner::reportsOnlyTheDeliberateGapsOfTheLanguageFiles()
{
    QByteArray output;
    {
        StderrCapture capture;
        OnlineTestsRunner::run();
        output = capture.text();
    }
    bool markersFound = false;
    const QList<QByteArray> lines = reportedLines(output, &markersFound);
    QVERIFY2(markersFound, output.constData());

    QSet<QString> reported;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        QVERIFY2(fields.size() >= 4, line.constData());
        // The kind may hold blanks ("not found"): the first three fields are fixed.
        const QByteArray kind
            = line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3);
        QVERIFY2(kind == "not found", line.constData());
        QCOMPARE(fields[1], QByteArray("-"));
        reported.insert(QString::fromUtf8(fields[0] + ' ' + fields[2]));
    }

    QSet<QString> expected;
    for (const QString &language : device->datenpool->getLanguageList()) {
        if (language == QLatin1String("EN-GB") || language == QLatin1String("DE-DE"))
            continue;
        for (const char *key : NEWER_VALUE_LABELS)
            expected.insert(language + QLatin1Char(' ') + QLatin1String(key));
    }
    QCOMPARE(reported - expected, QSet<QString>());
    QCOMPARE(expected - reported, QSet<QString>());
}

// The check above finds nothing only because everything fits: narrowed fields are reported.
void TestOnlineTestsRunner::textsThatDoNotFitAreReported()
{
    using View = CorvanaTransportSteuernView;
    AtomDisplayUnit *alarmLine = view->getFixedFields()
                                     ->getDisplayUnitByID(View::FIELD_ALARM_LINE)
                                     ->getAtomDisplayUnitByID(0);
    alarmLine->resize(5, alarmLine->height());
    AtomDisplayUnit *softKey = view->getSoftkeySets()
                                   ->getDisplayUnitSet(View::SK_STARTMENU)
                                   ->getDisplayUnitByID(1)
                                   ->getAtomDisplayUnitByID(0);
    softKey->resize(10, softKey->height());

    QByteArray output;
    {
        StderrCapture capture;
        OnlineTestsRunner::run();
        output = capture.text();
    }
    bool markersFound = false;
    const QList<QByteArray> lines = reportedLines(output, &markersFound);
    QVERIFY(markersFound);
    int lengthErrors = 0;
    int sizeErrors = 0;
    for (const QByteArray &line : lines) {
        lengthErrors += line.startsWith("EN-GB ") && line.endsWith(" lengthError")
            && line.contains(" AlarmSection/Alarm_");
        sizeErrors += line.startsWith("EN-GB ") && line.endsWith(" sizeError")
            && line.contains(" DisplayUnitSection/SK3/");
    }
    QCOMPARE(lengthErrors, int(alarms->getAlarmList()->getAlarms().size()));
    QVERIFY(sizeErrors >= 1);
}

void TestOnlineTestsRunner::everyLanguageInTurnThenTheActiveOneAgain()
{
    DatenPool *pool = device->datenpool.get();
    QVERIFY(pool->setActiveLanguage(QStringLiteral("FR-FR")));
    QStringList switched;
    connect(pool, &DatenPool::languageChanged, this,
            [&switched, pool] { switched << pool->getActiveLanguage(); });

    {
        StderrCapture capture;
        OnlineTestsRunner::run();
    }

    QStringList expected;
    for (const QString &language : pool->getLanguageList())
        expected << language;
    expected << QStringLiteral("FR-FR");
    QCOMPARE(switched, expected);
    QCOMPARE(pool->getActiveLanguage(), QStringLiteral("FR-FR"));
    QVERIFY(!device->repository->hasTranslationErrorReceiver());
    QCOMPARE(device->io.countLines(QStringLiteral("Assertion"), LOG_LEVEL_FATAL), 0);
}

void TestOnlineTestsRunner::line_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("missing alarm label")
        << "IT-IT"
        << "/MainApplication/AlarmSection/Alarm_Flow_Ausfall/LABEL"
        << "not found"
        << "-" << QByteArray("IT-IT - AlarmSection/Alarm_Flow_Ausfall not found\n");
    QTest::newRow("alarm key without LABEL")
        << "IT-IT"
        << "/MainApplication/AlarmSection/Alarm_Flow_Ausfall"
        << "lengthError"
        << "12" << QByteArray("IT-IT 12 AlarmSection/Alarm_Flow_Ausfall lengthError\n");
    QTest::newRow("display unit too small")
        << "RU-RU"
        << "/MainApplication/DisplayUnitSection/SK0/sk1/Text_0"
        << "sizeError"
        << "3" << QByteArray("RU-RU 3 DisplayUnitSection/SK0/sk1/Text_0 sizeError\n");
}

void TestOnlineTestsRunner::line()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    QFETCH(QByteArray, line);

    QPixmap picture(4, 4);
    QByteArray output;
    {
        StderrCapture capture;
        OnlineTestsRunner runner;
        runner.translationError(TransErData(language, key, error, detail, &picture));
        output = capture.text();
    }
    QCOMPARE(output, line);
}

CORVANA_TEST_MAIN_ISOLATED_FONTS(TestOnlineTestsRunner)

#include "tst_onlinetestsrunner.moc"
