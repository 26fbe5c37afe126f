/*
 * Tests a bounded queue that owns its records and drops the oldest when full. Records count their
 * live instances, so the tests can tell which were deleted and when. Two tests hold a consumer
 * thread inside clear() through a blocking record, which forces puts from the test thread into a
 * second, pending queue. The platform object collects log lines for all slots and is emptied
 * before each one, and after each one the live count must be back at zero.
 */
#include "control/link/nonblockingfifo.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QSemaphore>
#include <QThread>
#include <vector>

namespace {

// A queue record that counts its live instances; a blocking one holds up its deleter.
struct Record
{
    // The semaphores stay with the caller and must outlive the record; without them the record is
    // an ordinary one that does not block.
    explicit Record(int id, QSemaphore *entered = nullptr, QSemaphore *release = nullptr)
        : id(id)
        , entered(entered)
        , release(release)
    {
        ++alive;
    }
    ~Record()
    {
        // Signalling comes before waiting, so the test knows the deleter has arrived here while it
        // is still held up.
        if (entered)
            entered->release();
        if (release)
            release->acquire();
        // Deleting a record deletes the rest of its chain. The count drops last, so a record
        // blocked above still counts as alive.
        delete next;
        --alive;
    }

    int id;
    QSemaphore *entered;
    QSemaphore *release;
    Record *next = nullptr;
    // A plain int is enough because the semaphores and the wait for the consumer thread keep the
    // two threads from touching it at the same moment.
    static int alive;
};
int Record::alive = 0;

// Only reads the chain; the caller still has to delete it. A null chain gives an empty list.
std::vector<int> ids(Record *chain)
{
    std::vector<int> result;
    for (Record *r = chain; r; r = r->next)
        result.push_back(r->id);
    return result;
}

} // namespace

class TestNonBlockingFifo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keepsTheNewestWithinCapacity_data();
    void keepsTheNewestWithinCapacity();
    void takeAllOnEmptyQueueIsNull();
    void getSizeAndClear();
    void putWhileConsumerHoldsTheLockGoesToPendingQueue();
    void destructorDeletesBothQueues();
    void nullRecordIsRefused();

private:
    TestIoManager platform;
};

void TestNonBlockingFifo::init()
{
    Record::alive = 0;
    platform.clearRecords();
}

void TestNonBlockingFifo::cleanup()
{
    // Chains and single records taken out of a queue must be deleted by the test itself, or the
    // count is not zero here.
    QCOMPARE(Record::alive, 0);
}

void TestNonBlockingFifo::keepsTheNewestWithinCapacity_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("puts");
    QTest::addColumn<int>("firstFailingPut");

    QTest::newRow("150 records fit") << 150 << 150 << -1;
    QTest::newRow("151st drops the oldest") << 150 << 151 << 151;
    // Of 400 records, 251 to 400 remain, and the puts from the 151st on return false.
    QTest::newRow("every put beyond capacity drops") << 150 << 400 << 151;
    QTest::newRow("capacity one") << 1 << 3 << 2;
}

void TestNonBlockingFifo::keepsTheNewestWithinCapacity()
{
    QFETCH(int, capacity);
    QFETCH(int, puts);
    QFETCH(int, firstFailingPut);
    {
        NonBlockingFifo<Record> fifo {unsigned(capacity)};
        for (int i = 1; i <= puts; ++i) {
            // False from put means that an older record was dropped to make room; the new one is
            // stored all the same.
            const bool expectedResult = firstFailingPut < 0 || i < firstFailingPut;
            QCOMPARE(fifo.put(new Record(i)), expectedResult);
        }
        const int kept = qMin(capacity, puts);
        QCOMPARE(fifo.size(), unsigned(kept));
        QCOMPARE(Record::alive, kept);

        Record *chain = fifo.takeAll();
        const std::vector<int> taken = ids(chain);
        QCOMPARE(int(taken.size()), kept);
        // With 151 puts and 150 kept, the first id is 151 - 150 + 1 = 2 and the last is 151.
        for (int i = 0; i < kept; ++i)
            QCOMPARE(taken[size_t(i)], puts - kept + 1 + i);
        QVERIFY(fifo.isEmpty());
        delete chain;
    }
    // Dropping a record is reported by the return value alone and leaves nothing in the log.
    QVERIFY(platform.lines.isEmpty());
}

void TestNonBlockingFifo::takeAllOnEmptyQueueIsNull()
{
    NonBlockingFifo<Record> fifo(150);
    QVERIFY(fifo.takeAll() == nullptr);
    QVERIFY(fifo.get() == nullptr);
    QVERIFY(fifo.isEmpty());
    QCOMPARE(fifo.size(), 0u);
}

void TestNonBlockingFifo::getSizeAndClear()
{
    NonBlockingFifo<Record> fifo(10);
    for (int i = 1; i <= 4; ++i)
        fifo.put(new Record(i));
    Record *first = fifo.get();
    QVERIFY(first);
    QCOMPARE(first->id, 1);
    // The record must be cut off from the queue, otherwise deleting it would take records 2 to 4
    // along.
    QVERIFY(first->next == nullptr);
    delete first;
    QCOMPARE(fifo.size(), 3u);
    QVERIFY(!fifo.isEmpty());
    fifo.clear();
    QVERIFY(fifo.isEmpty());
    QCOMPARE(Record::alive, 0);
}

void TestNonBlockingFifo::putWhileConsumerHoldsTheLockGoesToPendingQueue()
{
    NonBlockingFifo<Record> fifo(3);
    QSemaphore entered;
    QSemaphore release;
    fifo.put(new Record(1, &entered, &release));

    // The consumer thread clears the queue and is held inside the lock by the record's
    // destructor while the producer (this thread) puts.
    QThread *consumer = QThread::create([&fifo] { fifo.clear(); });
    consumer->start();
    // Once this succeeds, clear() is inside the record's destructor and holds the lock, so the
    // puts below cannot get it.
    QVERIFY(entered.tryAcquire(1, 5000));

    QVERIFY(fifo.put(new Record(10)));
    QVERIFY(fifo.put(new Record(11)));
    QVERIFY(fifo.put(new Record(12)));
    // The pending queue is bounded as well: its oldest record goes.
    QVERIFY(!fifo.put(new Record(13)));
    QCOMPARE(Record::alive, 4); // the blocked record and 11, 12, 13

    // The consumer must be let go before the wait, or it would stay blocked until the time limit.
    release.release();
    QVERIFY(consumer->wait(5000));
    delete consumer;

    // Pending records are not visible to the consumer until a put gets the lock.
    QVERIFY(fifo.takeAll() == nullptr);
    QCOMPARE(fifo.size(), 0u);

    // The capacity of 3 is already used up by the moved records, so this put returns false even
    // though 14 is stored.
    QVERIFY(!fifo.put(new Record(14))); // 11, 12, 13 move over; 11 makes room for 14
    Record *chain = fifo.takeAll();
    QCOMPARE(ids(chain), (std::vector<int> {12, 13, 14}));
    delete chain;
}

void TestNonBlockingFifo::destructorDeletesBothQueues()
{
    {
        NonBlockingFifo<Record> fifo(5);
        fifo.put(new Record(1));
        fifo.put(new Record(2));
        QCOMPARE(Record::alive, 2);
    }
    QCOMPARE(Record::alive, 0);

    QSemaphore entered;
    QSemaphore release;
    {
        NonBlockingFifo<Record> fifo(5);
        fifo.put(new Record(1, &entered, &release));
        QThread *consumer = QThread::create([&fifo] { fifo.clear(); });
        consumer->start();
        QVERIFY(entered.tryAcquire(1, 5000));
        fifo.put(new Record(20));
        fifo.put(new Record(21));
        release.release();
        QVERIFY(consumer->wait(5000));
        delete consumer;
        // The size covers the main queue only, so the pending records 20 and 21 have to be looked
        // for in the live count. The destructor frees them at the end of this scope.
        QCOMPARE(fifo.size(), 0u);
        QCOMPARE(Record::alive, 2); // both still pending
    }
    QCOMPARE(Record::alive, 0);
}

void TestNonBlockingFifo::nullRecordIsRefused()
{
    NonBlockingFifo<Record> fifo(2);
    QVERIFY(!fifo.put(nullptr));
    QCOMPARE(platform.countLines(QStringLiteral("Assertion \"d\" failed."), LOG_LEVEL_FATAL), 1);
    // The refused put leaves just the one error entry and does not change the queue.
    QCOMPARE(platform.errorLog.size(), 1);
    QVERIFY(fifo.isEmpty());
}

CORVANA_TEST_MAIN(TestNonBlockingFifo)
#include "tst_nonblockingfifo.moc"
