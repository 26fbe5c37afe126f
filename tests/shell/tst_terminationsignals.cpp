// SIGINT, SIGTERM and SIGHUP as a Qt signal on the GUI thread, with nested receivers and the
// handlers given back.
#include "shell/terminationsignals.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <csignal>
#include <pthread.h>

namespace {

// The disposition of a signal, as a handler address.
void *dispositionOf(int signalNumber)
{
    struct sigaction current
    {
    };
    ::sigaction(signalNumber, nullptr, &current);
    return reinterpret_cast<void *>(current.sa_handler);
}

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalArrivesOnTheGuiThread_data();
    void signalArrivesOnTheGuiThread();
    void newestReceiverTakesThemAndGivesThemBack();
    void burstOfSignalsIsNotLost();
    // Last: it changes the process for good.
    void caughtFromTheStartForGood();
};

void TestTerminationSignals::init()
{
    // Whatever slips through must not end the test program.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
}

void TestTerminationSignals::cleanup()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

void TestTerminationSignals::signalArrivesOnTheGuiThread_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTerminationSignals::signalArrivesOnTheGuiThread()
{
    QFETCH(int, signalNumber);
    TerminationSignals watcher;
    QVERIFY(watcher.isValid());
    QSignalSpy spy(&watcher, &TerminationSignals::terminationRequested);
    std::raise(signalNumber);
    // Delivered through the event loop, never inside the handler.
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
}

void TestTerminationSignals::newestReceiverTakesThemAndGivesThemBack()
{
    void *const ignored = dispositionOf(SIGTERM);
    auto outer = std::make_unique<TerminationSignals>();
    QSignalSpy outerSpy(outer.get(), &TerminationSignals::terminationRequested);
    {
        TerminationSignals inner;
        QSignalSpy innerSpy(&inner, &TerminationSignals::terminationRequested);
        std::raise(SIGTERM);
        QTRY_COMPARE(innerSpy.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(outerSpy.count(), 0);
    }
    std::raise(SIGINT);
    QTRY_COMPARE(outerSpy.count(), 1);
    QCOMPARE(outerSpy.at(0).at(0).toInt(), int(SIGINT));

    outer.reset();
    QCOMPARE(dispositionOf(SIGTERM), ignored);
    QCOMPARE(dispositionOf(SIGINT), ignored);
    QCOMPARE(dispositionOf(SIGHUP), ignored);
}

void TestTerminationSignals::burstOfSignalsIsNotLost()
{
    TerminationSignals watcher;
    QSignalSpy spy(&watcher, &TerminationSignals::terminationRequested);
    for (int i = 0; i < 40; ++i)
        std::raise(i % 2 ? SIGINT : SIGTERM);
    QTRY_COMPARE(spy.count(), 40);
}

void TestTerminationSignals::caughtFromTheStartForGood()
{
    // SIGHUP is ignored here as nohup leaves it; a SIGTERM comes while held back, as one that
    // comes before the program's first instruction.
    QCOMPARE(dispositionOf(SIGHUP), reinterpret_cast<void *>(SIG_IGN));
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    QVERIFY(::pthread_sigmask(SIG_BLOCK, &held, nullptr) == 0);
    std::raise(SIGTERM);
    QCOMPARE(TerminationSignals::received(), 0);

    QVERIFY(TerminationSignals::catchFromStart());
    QCOMPARE(TerminationSignals::received(), int(SIGTERM));
    QCOMPARE(dispositionOf(SIGHUP), reinterpret_cast<void *>(SIG_IGN));
    void *const handler = dispositionOf(SIGTERM);
    QVERIFY(handler != reinterpret_cast<void *>(SIG_IGN));
    QVERIFY(handler != reinterpret_cast<void *>(SIG_DFL));
    QCOMPARE(dispositionOf(SIGINT), handler);

    // The signal that came before any receiver reaches the first one.
    {
        TerminationSignals first;
        QVERIFY(first.isValid());
        QSignalSpy spy(&first, &TerminationSignals::terminationRequested);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
    }
    // The handlers outlive the receivers: a signal now is kept for the next one.
    QCOMPARE(dispositionOf(SIGTERM), handler);
    QCOMPARE(dispositionOf(SIGINT), handler);
    QCOMPARE(dispositionOf(SIGHUP), reinterpret_cast<void *>(SIG_IGN));
    std::raise(SIGINT);
    std::raise(SIGHUP);
    TerminationSignals next;
    QSignalSpy spy(&next, &TerminationSignals::terminationRequested);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(SIGINT));
    QCOMPARE(TerminationSignals::received(), int(SIGTERM));
}

CORVANA_TEST_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
