#include "control/link/recordchain.h"
#include "support/testmain.h"

namespace {

// A record that owns the rest of its chain and counts its deletions.
struct Record
{
    explicit Record(int &deleted)
        : deleted(deleted)
    {
    }
    ~Record()
    {
        ++deleted;
        deleteChain(next);
    }
    int &deleted;
    Record *next = nullptr;
};

// A chain of `length` records, oldest first.
Record *chainOf(int length, int &deleted)
{
    Record *head = nullptr;
    for (int i = 0; i < length; ++i) {
        auto *record = new Record(deleted);
        record->next = head;
        head = record;
    }
    return head;
}

} // namespace

class TestRecordChain : public QObject
{
    Q_OBJECT

private slots:
    void deletesTheRestOnce_data();
    void deletesTheRestOnce();
};

void TestRecordChain::deletesTheRestOnce_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("single record") << 1;
    QTest::newRow("two records") << 2;
    QTest::newRow("a full queue") << 150;
    // Far more than a recursion of destructors would survive on the stack.
    QTest::newRow("a million records") << 1000000;
}

void TestRecordChain::deletesTheRestOnce()
{
    QFETCH(int, length);
    int deleted = 0;
    Record *head = chainOf(length, deleted);
    delete head;
    QCOMPARE(deleted, length);

    // An empty rest is left alone.
    Record *none = nullptr;
    deleteChain(none);
    QVERIFY(none == nullptr);
}

CORVANA_TEST_MAIN(TestRecordChain)
#include "tst_recordchain.moc"
