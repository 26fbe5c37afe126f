/*
 * Feeds key events to a KeyRepeatFilter and checks which of them count as presses and when the key
 * counts as released. A release is held back at first, and a press that arrives during the wait
 * continues the same hold. The wait ends in a reported release when letGo() is called or when it
 * runs out.
 */
#include "platform/keyrepeatfilter.h"
#include "support/testmain.h"

#include <QKeyEvent>
#include <QSignalSpy>

class TestKeyRepeatFilter : public QObject
{
    Q_OBJECT

private slots:
    void holdAndRelease_data();
    void holdAndRelease();
    void waitRunsOutByItself();
};

void TestKeyRepeatFilter::holdAndRelease_data()
{
    // P and R are a press and a release, p and r the same flagged as repeats, L another key
    // (the filter is told the key was let go).
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("releases");
    QTest::addColumn<bool>("waiting");

    QTest::newRow("a press") << "P" << 1 << 0 << false;
    QTest::newRow("a release waits") << "PR" << 1 << 0 << true;
    QTest::newRow("flagged pairs") << "PrprprR" << 1 << 0 << true;
    QTest::newRow("flagged presses") << "PpppR" << 1 << 0 << true;
    // Repeats without the flag: each new press meets a release still waiting, so four pairs make
    // one press.
    QTest::newRow("unflagged pairs") << "PRPRPRPR" << 1 << 0 << true;
    QTest::newRow("another key after the release") << "PRL" << 1 << 1 << false;
    QTest::newRow("pressed again after another key") << "PRLPRL" << 2 << 2 << false;
    // No release is waiting when letGo() comes, so none is reported and the hold goes on. The last
    // press then ends the wait begun by R.
    QTest::newRow("another key while held") << "PLRP" << 1 << 0 << false;
}

void TestKeyRepeatFilter::holdAndRelease()
{
    QFETCH(QString, events);
    QFETCH(int, presses);
    QFETCH(int, releases);
    QFETCH(bool, waiting);

    KeyRepeatFilter filter;
    QSignalSpy released(&filter, &KeyRepeatFilter::released);
    int reported = 0;
    // No event loop runs between the letters, so a timer cannot end the wait in the middle of a
    // sequence.
    for (QChar c : events) {
        if (c == QLatin1Char('L')) {
            filter.letGo();
            continue;
        }
        const bool press = c.toUpper() == QLatin1Char('P');
        // Lower case sets the last argument, the auto-repeat flag.
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier,
                        QString(), c.isLower());
        // Releases go through isPress() too, as that is how the filter learns of them.
        reported += filter.isPress(event) ? 1 : 0;
    }
    QCOMPARE(reported, presses);
    QCOMPARE(released.count(), releases);
    QCOMPARE(filter.isWaiting(), waiting);
}

// Nothing follows the release: the key was let go, and the next press is a press again.
void TestKeyRepeatFilter::waitRunsOutByItself()
{
    KeyRepeatFilter filter;
    QSignalSpy released(&filter, &KeyRepeatFilter::released);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QVERIFY(filter.isPress(press));
    QVERIFY(!filter.isPress(release));
    // Waiting for the signal runs the event loop, which lets the filter's own wait run out.
    QVERIFY(released.wait(1000));
    QCOMPARE(released.count(), 1);
    QVERIFY(!filter.isWaiting());
    QVERIFY(filter.isPress(press));
}

CORVANA_TEST_MAIN(TestKeyRepeatFilter)
#include "tst_keyrepeatfilter.moc"
