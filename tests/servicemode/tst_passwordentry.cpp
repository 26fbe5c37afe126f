/*
 * Drives a PasswordEntry through strings of one-letter operations and compares the shown text, the
 * number of accepted characters and the final result. The rows of display() stop short of a full
 * entry; the two other tests accept four characters and check the result. Each test or row builds
 * its own entry, so nothing carries over. A new entry shows the plain template, and the tests call
 * reset() before they step to a candidate.
 */
#include "servicemode/passwordentry.h"
#include "support/testmain.h"

namespace {

const QString RED = QStringLiteral("<font size=4 color=#ff4040>");
const QString END = QStringLiteral("</font>");

// Operations by letter: n next, p previous, a accept, r reset, c clear.
void run(PasswordEntry &entry, const QString &operations)
{
    // A letter outside the five is skipped without a failure, so a typing error in a row shows up
    // only through its expected values.
    for (QChar op : operations) {
        if (op == u'n')
            entry.next();
        else if (op == u'p')
            entry.previous();
        else if (op == u'a')
            entry.accept();
        else if (op == u'r')
            entry.reset();
        else if (op == u'c')
            entry.clear();
    }
}

} // namespace

class TestPasswordEntry : public QObject
{
    Q_OBJECT

private slots:
    void display_data();
    void display();
    void completesAfterFourAccepts();
    void resetForgetsThePreviousEntry();
};

void TestPasswordEntry::display_data()
{
    QTest::addColumn<QString>("operations");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("page built") << ""
                                << "xxxx" << 0;
    QTest::newRow("reset") << "r" << RED + "0" + END + "xxx" << 0;
    QTest::newRow("next") << "rnn" << RED + "2" + END + "xxx" << 0;
    QTest::newRow("previous from 0 wraps to z") << "rp" << RED + "z" + END + "xxx" << 0;
    QTest::newRow("next from z wraps to 0") << "rpn" << RED + "0" + END + "xxx" << 0;
    // Ten steps from '0': nine reach '9', the tenth goes on to 'a'.
    QTest::newRow("digits then letters") << "rnnnnnnnnnn" << RED + "a" + END + "xxx" << 0;
    QTest::newRow("accept starts the next character at 0") << "rnnna"
                                                           << "*" + RED + "0" + END + "xx" << 1;
    // Trace: 1 accepted, 0 accepted unchanged, 1 accepted, then one step back from the new '0'
    // gives z with count 3.
    QTest::newRow("three accepted, red candidate last") << "rnaanap"
                                                        << "***" + RED + "z" + END << 3;
    QTest::newRow("clear returns to the template") << "rnaac"
                                                   << "xxxx" << 0;
}

void TestPasswordEntry::display()
{
    QFETCH(QString, operations);
    QFETCH(QString, text);
    QFETCH(int, count);

    PasswordEntry entry;
    run(entry, operations);
    QCOMPARE(entry.text(), text);
    QCOMPARE(entry.count(), count);
    // Rows must accept at most three characters; a fourth would complete the entry and fail here.
    QVERIFY(!entry.isComplete());
    QVERIFY(entry.result().isNull());
}

void TestPasswordEntry::completesAfterFourAccepts()
{
    PasswordEntry entry;
    entry.reset();
    // "4w71": 4 steps up, 3 down from '0' (z, y, x, w), 7 up, 1 up.
    run(entry, "nnnn");
    QVERIFY(!entry.accept());
    // Five steps down from '0' end at v; the next() below goes back up to w.
    run(entry, "ppppp");
    QCOMPARE(entry.candidate(), QChar(u'v'));
    entry.next();
    QVERIFY(!entry.accept());
    run(entry, "nnnnnnn");
    QVERIFY(!entry.accept());
    QCOMPARE(entry.text(), "***" + RED + "0" + END);
    entry.next();
    QVERIFY(entry.accept());
    QVERIFY(entry.isComplete());
    QCOMPARE(entry.result(), QStringLiteral("4w71"));

    // A complete entry takes no more characters until it is started again.
    entry.next();
    QVERIFY(entry.accept());
    QCOMPARE(entry.result(), QStringLiteral("4w71"));
    entry.clear();
    QVERIFY(entry.result().isNull());
    QCOMPARE(entry.text(), QStringLiteral("xxxx"));
}

void TestPasswordEntry::resetForgetsThePreviousEntry()
{
    PasswordEntry entry;
    entry.reset();
    // Each accept puts the candidate back to '0', so every single step gives 1 again; without that
    // the result would be 1234.
    run(entry, "nananana");
    QCOMPARE(entry.result(), QStringLiteral("1111"));
    entry.reset();
    QCOMPARE(entry.count(), 0);
    QCOMPARE(entry.candidate(), QChar(u'0'));
    run(entry, "aaaa");
    QCOMPARE(entry.result(), QStringLiteral("0000"));
}

CORVANA_TEST_MAIN(TestPasswordEntry)
#include "tst_passwordentry.moc"
