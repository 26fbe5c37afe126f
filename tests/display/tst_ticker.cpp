/*
 * Checks a timer that adds to QTimer's plain timeout a second signal carrying its id, unless the
 * id is 0. Signal spies count both kinds while QTRY_VERIFY_WITH_TIMEOUT runs the event loop,
 * without which no timer would expire. The slot that emits the id is also called by hand, with the
 * timer stopped.
 */
#include "display/ticker.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QSignalSpy>

class TestTicker : public QObject
{
    Q_OBJECT

private slots:
    void constructionDoesNotStart();
    void expiryCarriesTheId_data();
    void expiryCarriesTheId();
    void idZeroEmitsOnlyThePlainSignal();
    void slotEmitsTheId();
};

void TestTicker::constructionDoesNotStart()
{
    TestIoManager io;
    QObject owner;
    // The owner on the stack deletes the ticker as its child.
    auto *ticker = new Ticker(&owner, 3000, 5);
    QCOMPARE(ticker->parent(), &owner);
    QCOMPARE(ticker->interval(), 3000);
    QVERIFY(!ticker->isActive());
    QVERIFY(!ticker->isSingleShot());
    QVERIFY(io.lines.isEmpty());
}

void TestTicker::expiryCarriesTheId_data()
{
    QTest::addColumn<unsigned int>("id");
    QTest::addColumn<bool>("singleShot");
    QTest::newRow("curve tick id 1, repeating") << 1u << false;
    QTest::newRow("id 8, single shot") << 8u << true;
}

void TestTicker::expiryCarriesTheId()
{
    QFETCH(unsigned int, id);
    QFETCH(bool, singleShot);

    TestIoManager io;
    Ticker ticker(nullptr, 5, id);
    ticker.setSingleShot(singleShot);
    QSignalSpy withId(&ticker, &Ticker::timeout);
    QSignalSpy plain(&ticker, &QTimer::timeout);
    // The id signal is delivered inside the base signal's emission.
    int idSignalsBeforePlain = -1;
    // Overwritten at each expiry, so it ends as the id count seen at the last plain signal. An id
    // signal sent later would leave it one behind: 1 against 2 after two expiries.
    connect(
        &ticker, &QTimer::timeout, this, [&] { idSignalsBeforePlain = withId.size(); },
        Qt::DirectConnection);

    ticker.start();
    QTRY_VERIFY_WITH_TIMEOUT(withId.size() >= (singleShot ? 1 : 2), 1000);
    QCOMPARE(withId.first().first().toInt(), int(id));
    QCOMPARE(withId.last().first().toInt(), int(id));
    QCOMPARE(withId.size(), plain.size());
    QCOMPARE(idSignalsBeforePlain, withId.size());
    QCOMPARE(ticker.isActive(), !singleShot);
    QVERIFY(io.lines.isEmpty());
}

void TestTicker::idZeroEmitsOnlyThePlainSignal()
{
    Ticker ticker(nullptr, 5, 0);
    QSignalSpy withId(&ticker, &Ticker::timeout);
    QSignalSpy plain(&ticker, &QTimer::timeout);
    ticker.start();
    // Waiting for two plain signals proves that the timer ran, so a count of 0 means suppressed,
    // not late.
    QTRY_VERIFY_WITH_TIMEOUT(plain.size() >= 2, 1000);
    QCOMPARE(withId.size(), 0);
}

void TestTicker::slotEmitsTheId()
{
    Ticker ticker(nullptr, 25, 3);
    QSignalSpy withId(&ticker, &Ticker::timeout);
    ticker.emitArgTimeout();
    QCOMPARE(withId.size(), 1);
    QCOMPARE(withId.first().first().toInt(), 3);
    QVERIFY(!ticker.isActive());
}

CORVANA_TEST_MAIN(TestTicker)
#include "tst_ticker.moc"
