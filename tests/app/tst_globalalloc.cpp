#include "app/globalalloc.h"
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QPointer>
#include <QTimer>

namespace {

// Which of the four device objects exist: R repository, F fonts, S simulation, D data pool.
QString existing()
{
    QString state;
    if (global::repository)
        state += QLatin1Char('R');
    if (global::fonts)
        state += QLatin1Char('F');
    if (global::simulation)
        state += QLatin1Char('S');
    if (global::datenpool)
        state += QLatin1Char('D');
    return state;
}

bool allNull()
{
    return existing().isEmpty();
}

// Records what exists at every pass of event processing until stopped.
class PassRecorder : public QObject
{
public:
    QStringList states;
    bool stopped = false;

    void start()
    {
        QTimer::singleShot(0, this, [this] { record(); });
    }

private:
    void record()
    {
        if (stopped)
            return;
        const QString state = existing();
        if (states.isEmpty() || states.last() != state)
            states.append(state);
        // Posted now, so it is delivered by the next pass, not this one.
        QTimer::singleShot(0, this, [this] { record(); });
    }
};

} // namespace

class TestGlobalAlloc : public QObject
{
    Q_OBJECT

private slots:
    void allocCreatesAllAndFreeClearsAll();
    void eachStepEndsWithAnEventPass();
    void switchingAgainBuildsNewObjects();
    void failureFlagIsReportedAndStartCompletes();
    void noFailureNoReport();
};

void TestGlobalAlloc::allocCreatesAllAndFreeClearsAll()
{
    TestIoManager io;
    QVERIFY(allNull());
    global_alloc();
    QCOMPARE(existing(), QStringLiteral("RFSD"));
    // The data pool is initialised: a language is active.
    QVERIFY(!global::datenpool->getActiveLanguage().isEmpty());

    global_free();
    QVERIFY(allNull());
    QVERIFY(io.errorLog.isEmpty());
    QVERIFY(!io.hasFailure());
}

void TestGlobalAlloc::eachStepEndsWithAnEventPass()
{
    TestIoManager io;
    PassRecorder recorder;
    recorder.start();
    global_alloc();
    recorder.stopped = true;

    // Repository, fonts, breath model and data pool, each seen by an event pass before the
    // next one is created.
    QCOMPARE(recorder.states,
             QStringList({QStringLiteral("R"), QStringLiteral("RF"), QStringLiteral("RFS"),
                          QStringLiteral("RFSD")}));
    global_free();
}

void TestGlobalAlloc::switchingAgainBuildsNewObjects()
{
    TestIoManager io;
    global_alloc();
    QPointer<DatenPool> firstPool = global::datenpool;
    QPointer<RepositoryUtilities> firstRepository = global::repository;
    global_free();
    QVERIFY(firstPool.isNull());
    QVERIFY(firstRepository.isNull());
    QVERIFY(allNull());

    global_alloc();
    QCOMPARE(existing(), QStringLiteral("RFSD"));
    global_free();
    QVERIFY(allNull());
}

void TestGlobalAlloc::failureFlagIsReportedAndStartCompletes()
{
    TestIoManager io;
    io.setFailure();
    global_alloc();

    QCOMPARE(existing(), QStringLiteral("RFSD"));
    QCOMPARE(io.countLines(QStringLiteral("failure in global_alloc()")), 1);
    const int index = io.lines.size() - 1;
    QCOMPARE(io.lines[index].level, 4);
    QCOMPARE(io.lines[index].text, QStringLiteral("\"failure in global_alloc() detected, abort\""));
    QVERIFY(io.lines[index].place.startsWith(QStringLiteral("[")));
    QVERIFY(io.lines[index].place.contains(QStringLiteral("global_alloc")));
    QVERIFY(io.lines[index].place.endsWith(QStringLiteral("] ")));
    // The fatal path ran once: the error-log entry for 256.
    QCOMPARE(io.errorLog.size(), 1);
    QCOMPARE(io.errorNumberAt(0), 256);
    global_free();
}

void TestGlobalAlloc::noFailureNoReport()
{
    TestIoManager io;
    global_alloc();
    QCOMPARE(io.countLines(QStringLiteral("failure in global_alloc()")), 0);
    QCOMPARE(io.countLines(QString(), 4), 0);
    global_free();
}

CORVANA_TEST_MAIN(TestGlobalAlloc)
#include "tst_globalalloc.moc"
