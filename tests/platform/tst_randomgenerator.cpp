/*
 * Checks RandomGenerator against a second implementation of the same recurrence, so the seeded
 * values are pinned number by number. The later tests swap the shared instance and reseed with and
 * without a platform, comparing the numbers that follow with referenceSequence.
 */
#include "platform/randomgenerator.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QSet>

namespace {

// The example rand() of the C standard, written out independently.
QList<int> referenceSequence(quint32 seed, int count)
{
    quint64 next = seed;
    QList<int> values;
    for (int i = 0; i < count; ++i) {
        // The product stays below 2^63, so 64 bits hold it before the cut to 32. Seed 1 gives
        // 1103527590, and its bits 16 to 30 are 16838.
        next = (next * 1103515245ULL + 12345ULL) & 0xFFFFFFFFULL;
        values.append(int((next >> 16) & 0x7FFF));
    }
    return values;
}

class ScriptedGenerator : public RandomGenerator
{
public:
    int next() override { return 42; }
};

} // namespace

class TestRandomGenerator : public QObject
{
    Q_OBJECT

private slots:
    void seededSequence_data();
    void seededSequence();
    void staysWithinRange();
    void instanceCanBeReplaced();
    void reseedTakesThePlatformWallClock();
    void reseedWithoutPlatformGoesOn();
};

void TestRandomGenerator::seededSequence_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QList<int>>("expected");
    // These literals do not pass through referenceSequence, so a mistake shared by both
    // implementations would still show.
    QTest::newRow("seed 1") << 1u << QList<int> {16838, 5758, 10113, 17515, 31051};
    QTest::newRow("seed 12345") << 12345u << referenceSequence(12345, 8);
    // Here the first state is 3191464396. Shifted it is 48697, and the mask drops the top bit to
    // leave 15929.
    QTest::newRow("seed 0xFFFFFFFF") << 0xFFFFFFFFu << referenceSequence(0xFFFFFFFFu, 8);
}

void TestRandomGenerator::seededSequence()
{
    QFETCH(quint32, seed);
    QFETCH(QList<int>, expected);
    RandomGenerator generator;
    generator.seed(seed);
    QList<int> values;
    for (int i = 0; i < expected.size(); ++i)
        values.append(generator.next());
    QCOMPARE(values, expected);
}

void TestRandomGenerator::staysWithinRange()
{
    RandomGenerator generator;
    generator.seed(7);
    int low = RandomGenerator::MAX;
    int high = 0;
    QSet<int> seen;
    for (int i = 0; i < 100000; ++i) {
        const int value = generator.next();
        QVERIFY(value >= 0 && value <= RandomGenerator::MAX);
        low = qMin(low, value);
        high = qMax(high, value);
        seen.insert(value);
    }
    // The whole range is used, not only a corner of it.
    QVERIFY(low < 100);
    QVERIFY(high > RandomGenerator::MAX - 100);
    // With 15 bits there are 32768 possible values, and 100000 even draws would meet about 31200
    // of them. The fixed seed makes the outcome repeatable.
    QVERIFY(seen.size() > 30000);
}

void TestRandomGenerator::instanceCanBeReplaced()
{
    RandomGenerator *original = RandomGenerator::instance();
    QVERIFY(original);
    ScriptedGenerator scripted;
    RandomGenerator::setInstance(&scripted);
    QCOMPARE(RandomGenerator::instance()->next(), 42);
    // Null brings back the built-in instance. It must happen before scripted leaves the stack, or
    // the shared pointer would dangle.
    RandomGenerator::setInstance(nullptr);
    QCOMPARE(RandomGenerator::instance(), original);
}

void TestRandomGenerator::reseedTakesThePlatformWallClock()
{
    TestIoManager io;
    io.setWallDateTime(QDateTime::fromSecsSinceEpoch(1609459200));
    RandomGenerator generator;
    generator.seed(7);
    generator.reseed();
    QList<int> values;
    for (int i = 0; i < 5; ++i)
        values.append(generator.next());
    QCOMPARE(values, referenceSequence(1609459200, 5));
}

void TestRandomGenerator::reseedWithoutPlatformGoesOn()
{
    QVERIFY(global::ioManager == nullptr);
    RandomGenerator generator;
    generator.seed(12345);
    // One number is drawn first, so a reseed that restarted the sequence would give its first
    // value again instead of the second.
    generator.next();
    generator.reseed();
    QCOMPARE(generator.next(), referenceSequence(12345, 2).last());
}

CORVANA_TEST_MAIN(TestRandomGenerator)
#include "tst_randomgenerator.moc"
