/*
 * Checks two containers: one that finds display units by their own ID or by parameter ID, and one
 * that holds such sets by index and passes a language update on to them. A test creates a Device,
 * lets addGroup build units from a fixture group through global::repository, then compares
 * lookups, sizes and the messages recorded in device.io. Fatal messages are recorded and do not
 * end the process, so a test can go on to show that a rejected call left the container unchanged.
 * Tests that point global::repository elsewhere must point it back at the Device's repository
 * before they return.
 */
#include "display/atomdisplayunit.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/fontcollection.h"
#include "support/displayfixture.h"
#include "support/isolatedfonts.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QPointer>
#include <memory>

namespace {

// Ends in a slash, so a group name is appended directly, while the unit name below the group needs
// its own separator.
const QString SECTION = QStringLiteral("/MainApplication/DisplayUnitSection/");

// Must exist before addGroup runs. The tests declare it first, so it is destroyed after the
// widgets and sets that were built from it.
struct Device : DisplayFixture
{
    Device()
        : DisplayFixture(QStringLiteral(":/fixtures/displayunitset-fixture.xml"))
    {
    }
};

// Builds the top-level units of a group as the view does and adds them to the set.
std::vector<AtomDisplayUnit *> addGroup(const QString &group, QWidget *screen, DisplayUnitSet &set)
{
    std::vector<AtomDisplayUnit *> units;
    QStringList names;
    // A group that cannot be listed yields an empty vector and leaves the set untouched, so
    // callers check sizes or use at().
    if (!global::repository->getKeyList(SECTION + group, &names))
        return units;
    // The vector keeps the order of the key list, not of the IDs: for "Fields", positions 0, 1 and
    // 2 hold the IDs 3, 1 and 2.
    for (const QString &name : names) {
        units.push_back(new AtomDisplayUnit(SECTION + group + "/" + name, screen,
                                            Qt::FramelessWindowHint | Qt::CustomizeWindowHint));
        // A unit that the set rejects still stays in the returned vector, so the vector can be
        // longer than the set.
        set.addDisplayUnit(units.back());
    }
    return units;
}

} // namespace

// The test functions share no state: each one builds its own Device and containers, so they can
// run singly and in any order.
class TestDisplayUnitSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unitsById();
    void missingIdIsFatal();
    void duplicateIdIsFatal();
    void nullUnitIsAsserted();
    void unitByParameterId();
    void missingParameterIdIsFatal();
    void updatesLanguageOfEveryUnit();
    void failedUnitFailsTheSet();
    void setDoesNotOwnItsUnits();
    void setsByIndex();
    void duplicateSetIndexIsFatal();
    void missingOrNullSetIsFatal();
    void setSetUpdatesEverySet();
};

void TestDisplayUnitSet::initTestCase()
{
    // When this check fails, Qt Test runs none of the test functions, so none is measured without
    // the font.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestDisplayUnitSet::unitsById()
{
    Device device;
    QWidget screen;
    DisplayUnitSet set;
    QCOMPARE(set.size(), size_t(0));
    const std::vector<AtomDisplayUnit *> units = addGroup("Fields", &screen, set);
    QCOMPARE(set.size(), size_t(3));
    QCOMPARE(set.getDisplayUnitByID(3), units.at(0));
    QCOMPARE(set.getDisplayUnitByID(1), units.at(1));
    QCOMPARE(set.getDisplayUnitByID(2), units.at(2));
    // A successful lookup must log nothing at all, not merely avoid a fatal message.
    QCOMPARE(device.io.lines.size(), 0);
}

void TestDisplayUnitSet::missingIdIsFatal()
{
    Device device;
    QWidget screen;
    DisplayUnitSet set;
    addGroup("Fields", &screen, set);
    // The failed lookup returns null after logging, so a caller that survives the fatal message
    // must not dereference the result.
    QCOMPARE(set.getDisplayUnitByID(4), nullptr);
    QCOMPARE(device.io.countLines(QStringLiteral("\"requested DisplayUnit is not in map.\""), 4),
             1);
    QVERIFY(device.io.hasFailure());
    // The lookup adds nothing.
    QCOMPARE(set.size(), size_t(3));
}

void TestDisplayUnitSet::duplicateIdIsFatal()
{
    Device device;
    QWidget screen;
    DisplayUnitSet set;
    // Both units of "Twice" carry ID 4. The second is refused, so two units are created but the
    // set holds one.
    const std::vector<AtomDisplayUnit *> units = addGroup("Twice", &screen, set);
    QCOMPARE(units.size(), size_t(2));
    QCOMPARE(
        device.io.countLines(QStringLiteral("\"DisplayUnit with same id is already in map.\""), 4),
        1);
    QVERIFY(device.io.hasFailure());
    QCOMPARE(device.io.errorLog.size(), 1);
    QCOMPARE(set.size(), size_t(1));
    // The size alone would not show which unit survived; the text proves that the earlier one was
    // not overwritten.
    QCOMPARE(set.getDisplayUnitByID(4)->text(), QStringLiteral("first"));
}

void TestDisplayUnitSet::nullUnitIsAsserted()
{
    Device device;
    DisplayUnitSet set;
    set.addDisplayUnit(nullptr);
    QCOMPARE(device.io.countLines(QStringLiteral("\"Assertion \"displayUnit != 0\" failed.\""), 4),
             1);
    QVERIFY(device.io.hasFailure());
    QCOMPARE(set.size(), size_t(0));
}

void TestDisplayUnitSet::unitByParameterId()
{
    Device device;
    QWidget screen;
    DisplayUnitSet set;
    // Position 0 has ID 3 and position 2 has ID 2, so a search in the order of adding would return
    // the wrong unit for parameter 12.
    const std::vector<AtomDisplayUnit *> units = addGroup("Fields", &screen, set);
    // Volume (ID 2) and Pressure (ID 3) both show parameter 12: the lower ID wins.
    QCOMPARE(set.getDisplayUnitByEinstellParameterID(12), units.at(2));
    QCOMPARE(set.getDisplayUnitByEinstellParameterID(20), units.at(1));
    QCOMPARE(device.io.lines.size(), 0);
}

void TestDisplayUnitSet::missingParameterIdIsFatal()
{
    Device device;
    QWidget screen;
    DisplayUnitSet set;
    addGroup("Fields", &screen, set);
    QCOMPARE(set.getDisplayUnitByEinstellParameterID(77), nullptr);
    // The message carries the parameter that was sought and the number of units searched, here 77
    // and 3.
    QCOMPARE(device.io.countLines(QStringLiteral("\"iep=77 NOT found in 3 displayUnits\""), 4), 1);
    QVERIFY(device.io.hasFailure());
}

void TestDisplayUnitSet::updatesLanguageOfEveryUnit()
{
    Device device;
    QWidget screen;
    DisplayUnitSet empty;
    // With no unit to fail, an empty set reports success.
    QVERIFY(empty.updateLanguageFromRepository());

    DisplayUnitSet set;
    const std::vector<AtomDisplayUnit *> units = addGroup("Fields", &screen, set);
    // The texts already match the repository after construction, so they are overwritten first;
    // otherwise an update that did nothing would pass.
    for (AtomDisplayUnit *unit : units)
        unit->setText(QStringLiteral("stale"));
    QVERIFY(set.updateLanguageFromRepository());
    QCOMPARE(units.at(0)->text(), QStringLiteral("Druck"));
    QCOMPARE(units.at(1)->text(), QStringLiteral("Frequenz"));
    QCOMPARE(units.at(2)->text(), QStringLiteral("Volumen"));
    QCOMPARE(device.io.lines.size(), 0);
}

void TestDisplayUnitSet::failedUnitFailsTheSet()
{
    Device device;
    QWidget screen;
    DisplayUnitSet set;
    const std::vector<AtomDisplayUnit *> units = addGroup("Fields", &screen, set);
    for (AtomDisplayUnit *unit : units)
        unit->setText(QStringLiteral("stale"));

    // A definition without the group: every unit is tried, each failure is fatal.
    RepositoryUtilities product;
    // The units read through the global pointer at the time of the update, so swapping it after
    // construction is enough to make their reads fail.
    global::repository = &product;
    QVERIFY(!set.updateLanguageFromRepository());
    // Has to happen before product goes out of scope, or the global would point at a destroyed
    // object.
    global::repository = &device.repository;
    QCOMPARE(device.io.countLines(QStringLiteral("\"failed to read attributes from repository"), 4),
             3);
    // A failed read leaves the text empty; the old "stale" is not kept.
    for (AtomDisplayUnit *unit : units)
        QVERIFY(unit->text().isEmpty());
}

void TestDisplayUnitSet::setDoesNotOwnItsUnits()
{
    Device device;
    QWidget screen;
    // A QPointer becomes null when its object is deleted, so it can be tested after the set has
    // gone without touching freed memory.
    std::vector<QPointer<AtomDisplayUnit>> kept;
    {
        DisplayUnitSet set;
        for (AtomDisplayUnit *unit : addGroup("Fields", &screen, set))
            kept.emplace_back(unit);
    }
    // Without this count the loop below would also pass on an empty list.
    QCOMPARE(kept.size(), size_t(3));
    for (const QPointer<AtomDisplayUnit> &unit : kept)
        QVERIFY(!unit.isNull());
}

// The sanitizer build's leak check fails this when a set stored beyond index size - 1 is
// not deleted.
void TestDisplayUnitSet::setsByIndex()
{
    Device device;
    QWidget screen;
    DisplayUnitSetSet sets;
    // Both sets pass to the outer container when added, which deletes them; the units belong to
    // screen instead.
    auto *fields = new DisplayUnitSet;
    auto *twice = new DisplayUnitSet;
    addGroup("Fields", &screen, *fields);
    sets.addDisplayUnitSet(0, fields);
    // Indexes may have gaps: with 0 and 5 in use the size is 2, so size is no upper bound for an
    // index.
    sets.addDisplayUnitSet(5, twice);
    QCOMPARE(sets.size(), size_t(2));
    QCOMPARE(sets.getDisplayUnitSet(0), fields);
    QCOMPARE(sets.getDisplayUnitSet(5), twice);
    QCOMPARE(sets.getDisplayUnitSet(0)->getDisplayUnitByID(1)->getID(), 1u);
    QCOMPARE(device.io.lines.size(), 0);
}

void TestDisplayUnitSet::duplicateSetIndexIsFatal()
{
    Device device;
    DisplayUnitSetSet sets;
    auto *first = new DisplayUnitSet;
    sets.addDisplayUnitSet(2, first);
    // A rejected set stays with the caller.
    std::unique_ptr<DisplayUnitSet> second(new DisplayUnitSet);
    // get() leaves ownership with the unique_ptr, which matches the rejection: the set is deleted
    // once, at the end of this function.
    sets.addDisplayUnitSet(2, second.get());
    QCOMPARE(device.io.countLines(
                 QStringLiteral("\"DisplayUnitSet with same id is already in map.\""), 4),
             1);
    QVERIFY(device.io.hasFailure());
    QCOMPARE(sets.size(), size_t(1));
    QCOMPARE(sets.getDisplayUnitSet(2), first);
}

void TestDisplayUnitSet::missingOrNullSetIsFatal()
{
    Device device;
    DisplayUnitSetSet sets;
    sets.addDisplayUnitSet(0, new DisplayUnitSet);
    QCOMPARE(sets.getDisplayUnitSet(1), nullptr);
    QCOMPARE(device.io.countLines(QStringLiteral("\"requested DisplayUnitSet is not in map.\""), 4),
             1);
    QCOMPARE(sets.size(), size_t(1));

    sets.addDisplayUnitSet(3, nullptr);
    QCOMPARE(
        device.io.countLines(QStringLiteral("\"Assertion \"displayUnitSet != 0\" failed.\""), 4),
        1);
    QCOMPARE(sets.size(), size_t(1));
    // One message from the missing index and one from the null set; both go to the same Device, so
    // the counts add up.
    QCOMPARE(device.io.errorLog.size(), 2);
}

void TestDisplayUnitSet::setSetUpdatesEverySet()
{
    Device device;
    QWidget screen;
    DisplayUnitSetSet sets;
    QVERIFY(sets.updateLanguageFromRepository());

    auto *fields = new DisplayUnitSet;
    const std::vector<AtomDisplayUnit *> units = addGroup("Fields", &screen, *fields);
    sets.addDisplayUnitSet(1, fields);
    // The empty set takes the lower index and is added last, so the update has to go past it to
    // reach the units at index 1.
    sets.addDisplayUnitSet(0, new DisplayUnitSet);
    units.at(1)->setText(QStringLiteral("stale"));
    QVERIFY(sets.updateLanguageFromRepository());
    QCOMPARE(units.at(1)->text(), QStringLiteral("Frequenz"));

    RepositoryUtilities product;
    global::repository = &product;
    // The empty set still succeeds here, so the result must be false as soon as one of the sets
    // fails.
    QVERIFY(!sets.updateLanguageFromRepository());
    global::repository = &device.repository;
}

CORVANA_TEST_MAIN(TestDisplayUnitSet)
#include "tst_displayunitset.moc"
