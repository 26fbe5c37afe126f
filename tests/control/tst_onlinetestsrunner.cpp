/*
 * Checks the online translation test: what it writes to standard error, which languages it
 * switches through and when the controller starts it. A ControllerRig supplies the device, data
 * pool and view; runTest() captures one run, and reportedLines() cuts out the part between the two
 * markers. The cases compare those lines with the known gaps in the language files, or with fields
 * narrowed beforehand. The rig is a member, so cleanup() also tears it down after a case that
 * stopped at a failed check.
 */
#include "alarms/alarmlist.h"
#include "app/globals.h"
#include "control/onlinetestsrunner.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "support/controllerrig.h"
#include "support/isolatedfonts.h"
#include "support/stderrcapture.h"
#include "support/testmain.h"

#include <QPixmap>
#include <QSet>
#include <memory>
#include <vector>

namespace {

using View = CorvanaTransportSteuernView;

// The line end belongs to each marker, so skipping BEGIN.size() bytes lands on the first reported
// line.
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

// The lines between the markers; markersFound is false when a marker is missing, repeated
// or out of order.
QList<QByteArray> reportedLines(const QByteArray &output, bool *markersFound)
{
    const qsizetype begin = output.indexOf(BEGIN);
    const qsizetype end = output.indexOf(END);
    *markersFound = begin >= 0 && end > begin && output.count(BEGIN) == 1 && output.count(END) == 1;
    if (!*markersFound)
        return {};
    const QByteArray inner = output.mid(begin + BEGIN.size(), end - begin - BEGIN.size());
    // Each reported line ends in '\n', so the split yields one extra empty piece at the end.
    // Keeping as many pieces as there are line ends drops it: "a\nb\n" gives two lines, and
    // nothing between the markers gives none.
    return inner.split('\n').mid(0, inner.count('\n'));
}

QByteArray runTest()
{
    // The text has to be fetched while the capture still exists, because the capture ends with
    // this scope.
    StderrCapture capture;
    OnlineTestsRunner::run();
    return capture.text();
}

} // namespace

class TestOnlineTestsRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reportsOnlyTheDeliberateGapsOfTheLanguageFiles();
    void textsThatDoNotFitAreReported();
    void everyLanguageInTurnThenTheActiveOneAgain();
    void controllerRunsItWithRuntests_data();
    void controllerRunsItWithRuntests();
    void line_data();
    void line();

private:
    std::unique_ptr<ControllerRig> rig;
};

void TestOnlineTestsRunner::initTestCase()
{
    // Qt Test runs no test function after a failed initTestCase(), so a missing font stops the
    // program here instead of distorting the text measurements later.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestOnlineTestsRunner::cleanup()
{
    // Runs after each data row too, so no rig, with its narrowed fields or changed language,
    // reaches the next case.
    rig.reset();
}

void TestOnlineTestsRunner::reportsOnlyTheDeliberateGapsOfTheLanguageFiles()
{
    rig = std::make_unique<ControllerRig>();
    bool markersFound = false;
    const QByteArray output = runTest();
    const QList<QByteArray> lines = reportedLines(output, &markersFound);
    QVERIFY2(markersFound, output.constData());

    QSet<QString> reported;
    for (const QByteArray &line : lines) {
        // A line reads language, detail, key, kind, separated by single blanks. For "IT-IT -
        // AlarmSection/Alarm_Flow_Ausfall not found" the first three fields take 5 + 1 + 31
        // characters plus 3 blanks, so the kind starts at offset 40.
        const QList<QByteArray> fields = line.split(' ');
        QVERIFY2(fields.size() >= 4, line.constData());
        // The kind may hold blanks ("not found"): the first three fields are fixed.
        const QByteArray kind
            = line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3);
        QVERIFY2(kind == "not found", line.constData());
        QCOMPARE(fields[1], QByteArray("-"));
        reported.insert(QString::fromUtf8(fields[0] + ' ' + fields[2]));
    }

    // Four labels are expected for each language in the pool's list apart from the two that have
    // them translated.
    QSet<QString> expected;
    for (const QString &language : rig->device.datenpool->getLanguageList()) {
        if (language == QLatin1String("EN-GB") || language == QLatin1String("DE-DE"))
            continue;
        for (const char *key : NEWER_VALUE_LABELS)
            expected.insert(language + QLatin1Char(' ') + QLatin1String(key));
    }
    // The two differences separate the failures: first gaps nobody expected, then expected gaps
    // that were not reported. A set hides repeats, so the line count checked last is what catches
    // a gap reported twice.
    QCOMPARE(reported - expected, QSet<QString>());
    QCOMPARE(expected - reported, QSet<QString>());
    QCOMPARE(lines.size(), expected.size());
}

// The check above finds nothing only because everything fits: narrowed fields are reported.
void TestOnlineTestsRunner::textsThatDoNotFitAreReported()
{
    rig = std::make_unique<ControllerRig>();
    View *view = rig->view.get();
    AtomDisplayUnit *alarmLine = view->getFixedFields()
                                     ->getDisplayUnitByID(View::FIELD_ALARM_LINE)
                                     ->getAtomDisplayUnitByID(0);
    // Only the width shrinks, and it does so before the run, which has to measure the changed
    // field.
    alarmLine->resize(5, alarmLine->height());
    AtomDisplayUnit *softKey = view->getSoftkeySets()
                                   ->getDisplayUnitSet(View::SK_STARTMENU)
                                   ->getDisplayUnitByID(1)
                                   ->getAtomDisplayUnitByID(0);
    softKey->resize(10, softKey->height());

    bool markersFound = false;
    const QList<QByteArray> lines = reportedLines(runTest(), &markersFound);
    QVERIFY(markersFound);
    int lengthErrors = 0;
    int sizeErrors = 0;
    for (const QByteArray &line : lines) {
        // Each condition adds 0 or 1. Counting is limited to EN-GB because the same narrow fields
        // may be reported for other languages as well.
        lengthErrors += line.startsWith("EN-GB ") && line.endsWith(" lengthError")
            && line.contains(" AlarmSection/Alarm_");
        sizeErrors += line.startsWith("EN-GB ") && line.endsWith(" sizeError")
            && line.contains(" DisplayUnitSection/SK3/DU1/Text_0 ");
    }
    // One field shows the text of any alarm, so narrowing it gives one error per alarm, while the
    // narrowed soft key accounts for a single line.
    QCOMPARE(lengthErrors, int(rig->device.datenpool->getAlarmList()->getAlarms().size()));
    QCOMPARE(sizeErrors, 1);
}

void TestOnlineTestsRunner::everyLanguageInTurnThenTheActiveOneAgain()
{
    rig = std::make_unique<ControllerRig>();
    DatenPool *pool = rig->device.datenpool.get();
    // The language is set before the signal is connected, so this switch is not recorded. FR-FR
    // differs from the EN-GB the rig starts with, which shows that the run restores the previous
    // language and not a fixed one.
    QVERIFY(pool->setActiveLanguage(QStringLiteral("FR-FR")));
    QStringList switched;
    connect(pool, &DatenPool::languageChanged, this,
            [&switched, pool] { switched << pool->getActiveLanguage(); });

    runTest();

    QStringList expected;
    for (const QString &language : pool->getLanguageList())
        expected << language;
    // The list is walked in its own order, and the language that was active before the run follows
    // once more as the last switch.
    expected << QStringLiteral("FR-FR");
    QCOMPARE(switched, expected);
    QCOMPARE(pool->getActiveLanguage(), QStringLiteral("FR-FR"));
    // The run must leave no receiver registered in the repository once it has finished.
    QVERIFY(!rig->device.repository->hasTranslationErrorReceiver());
    QCOMPARE(rig->device.io.countLines(QStringLiteral("Assertion"), LOG_LEVEL_FATAL), 0);
}

void TestOnlineTestsRunner::controllerRunsItWithRuntests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("runs");
    QTest::newRow("no switch") << QStringList() << false;
    QTest::newRow("--runtests") << QStringList {QStringLiteral("--runtests")} << true;
    QTest::newRow("--runtests among others")
        << QStringList {QStringLiteral("--debug"), QStringLiteral("--runtests")} << true;
}

void TestOnlineTestsRunner::controllerRunsItWithRuntests()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, runs);

    QByteArray output;
    {
        // The test runs while the rig is being constructed, so the capture has to be in place
        // first. The inner block ends the capture before the checks, while the rig lives on as a
        // member.
        StderrCapture capture;
        rig = std::make_unique<ControllerRig>(ControllerRig::Board::Scripted, true, nullptr,
                                              StartOptions::parse(arguments));
        output = capture.text();
    }
    QVERIFY(rig->controller());
    bool markersFound = false;
    const QList<QByteArray> lines = reportedLines(output, &markersFound);
    QCOMPARE(markersFound, runs);
    // Stricter than the marker check, which is also false for a single marker: without the switch
    // the words must not appear at all.
    QCOMPARE(output.contains("TRANSLATION-TEST"), runs);
    // 18 languages lack the 4 labels, which makes 72 lines.
    if (runs)
        QCOMPARE(lines.size(), 18 * 4);
    QCOMPARE(rig->device.datenpool->getActiveLanguage(), QStringLiteral("EN-GB"));
    QVERIFY(!rig->device.repository->hasTranslationErrorReceiver());
}

void TestOnlineTestsRunner::line_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QByteArray>("line");

    // The printed key loses the leading "/MainApplication/" and a trailing "/LABEL". The detail
    // moves between language and key, although it is passed last.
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
        // The error is handed over directly, without run(), so the output holds this one line and
        // no markers.
        OnlineTestsRunner runner;
        runner.translationError(TransErData(language, key, error, detail, &picture));
        output = capture.text();
    }
    QCOMPARE(output, line);
}

int main(int argc, char **argv)
{
    // Environment and fonts are set up before QApplication exists. The test object is created
    // after it and therefore destroyed first, together with any rig it still holds.
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestOnlineTestsRunner tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_onlinetestsrunner.moc"
