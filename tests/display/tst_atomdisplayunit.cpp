/*
 * Builds AtomDisplayUnit labels from elements of a fixture definition and checks what they take
 * from it, how they flash, colour their subtree, change language and report texts that do not fit.
 * Each test that builds a unit creates a Device first, then a bare screen widget, then the unit.
 * Destruction runs the other way round, so a unit leaves its parent before the parent could delete
 * it, and the repository, fonts and log outlive both. Expected problems are read back from the log
 * in device.io: lines of level 4 go with a recorded failure, those of level 3 do not.
 */
#include "display/atomdisplayunit.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "support/displayfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QImage>
#include <QPixmap>
#include <memory>

namespace {

// Paths of the fixture's groups. An element name appended to one gives the path a unit is built
// from, which is also its internal name and the key in its log lines and error reports.
const QString UNITS = QStringLiteral("/MainApplication/DisplayUnitSection/Units/");
const QString ALIGNMENT = QStringLiteral("/MainApplication/DisplayUnitSection/Alignment/");

// Alpha 0, so it compares unequal to the opaque QColor(0, 0, 0) that defaults() expects for the
// pen.
const QColor TRANSPARENT_BLACK(0, 0, 0, 0);

// The display fixture over this test's definition.
struct Device : DisplayFixture
{
    Device()
        : DisplayFixture(QStringLiteral(":/fixtures/atomdisplayunit-fixture.xml"))
    {
    }
};

// Collects the translation errors while connected.
struct ErrorRecorder
{
    explicit ErrorRecorder(RepositoryUtilities &repository)
    {
        // The connection has no receiver object and the lambda keeps this, so the repository must
        // not report once the recorder is gone. The tests declare the recorder after the device
        // and the units.
        QObject::connect(&repository, &RepositoryUtilities::translationError,
                         [this](TransErData data) {
                             reports.append(data);
                             // The size is read while the signal is being delivered, so the tests
                             // need not touch the pixmap afterwards. A report without a pixmap
                             // adds an invalid QSize, which keeps both lists at the same index.
                             pixmapSizes.append(data.pixmap ? data.pixmap->size() : QSize());
                         });
    }
    QList<TransErData> reports;
    QList<QSize> pixmapSizes;
};

// Counts the palette changes a widget goes through.
class PaletteChangeCounter : public QObject
{
public:
    explicit PaletteChangeCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            ++count;
        // False lets the event go on to the widget, so counting does not change how it behaves.
        return false;
    }
};

// Renders the widget without needing it on screen. The fixed format matters because QImage's
// comparison also compares formats, and it makes pixel reads alike for all pictures.
QImage pictureOf(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Tells whether anything is drawn on the background: each pixel is compared with the one at the
// top left. An image without pixels counts as uniform, as the loops never run.
bool isUniform(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

QColor color(int id)
{
    return GraphicsUtilities::getColorByID(id);
}

} // namespace

class TestAtomDisplayUnit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the others, then the tests in the order declared
    // here. A slot ending in _data supplies the rows for the test of the same name.
    void initTestCase();
    void readsEveryAttribute();
    void defaults();
    void numbersThatAreNoNumbers();
    void alignment_data();
    void alignment();
    void unknownAttributeIsFatal();
    void missingElementIsFatal();
    void buildsTheSubtree();
    void hiddenUnitStillGetsChildren();
    void missingChildOrValueLabelIsFatal();
    void picture();
    void missingPictureIsFatal();
    void flashingAlternatesColours();
    void flashingPassesThePhaseDown();
    void flashTimerDrivesTheToggle();
    void lateTimerEventAfterStopChangesNothing();
    void fillColoursReachTheSubtree();
    void penColoursStayOnOneUnit();
    void showAndHideChildren();
    void textInBackgroundColourIsNotDrawn_data();
    void textInBackgroundColourIsNotDrawn();
    void languageChangeRereadsTexts();
    void languageUpdateWithoutElementIsFatal();
    void checkSizeReportsTheExcess_data();
    void checkSizeReportsTheExcess();
    void checkSizeWithoutReceiverIsLogged();
    void onlyTranslatedTextsAreChecked();
    void missingGlyphs();
};

// Registers the compiled-in font before any label is built, as the size and glyph tests depend on
// its metrics and characters. If a check fails here, Qt Test runs none of the tests.
void TestAtomDisplayUnit::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestAtomDisplayUnit::readsEveryAttribute()
{
    Device device;
    QVERIFY(device.repository.isLoaded());
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Full", &screen);

    QCOMPARE(unit.getInternalName(), UNITS + "Full");
    QCOMPARE(unit.getID(), 7u);
    QCOMPARE(unit.geometry(), QRect(12, 34, 120, 40));
    QCOMPARE(unit.getFillColor(), color(16));
    QCOMPARE(unit.getFillFlashColor(), color(14));
    QCOMPARE(unit.getPenColor(), color(0));
    QCOMPARE(unit.getPenFlashColor(), color(12));
    QCOMPARE(unit.font(), device.fonts.getFont(8));
    // 130 is 128 + 2, vertically centred and right, the same as the RIGHT_VCENTER row of
    // alignment_data().
    QCOMPARE(int(unit.alignment()), 130);
    QCOMPARE(unit.text(), QStringLiteral("mbar"));
    QCOMPARE(unit.getActionType(), 1);
    QCOMPARE(unit.getParameterId(), 42);
    // The screen is never shown here, so isVisible() would be false in any case. isHidden() tells
    // the unit's own state.
    QVERIFY(!unit.isHidden());
    QVERIFY(unit.autoFillBackground());
    QVERIFY(unit.getChildren().empty());
    QVERIFY(!unit.isFlashing());
    QVERIFY(!unit.getFlashPhase());
    // Rest colours in the palette.
    QCOMPARE(getForegroundColor(&unit), color(0));
    QCOMPARE(getBackgroundColor(&unit), color(16));
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::defaults()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Defaults", &screen);

    QCOMPARE(unit.getID(), 0u);
    QCOMPARE(unit.geometry(), QRect(0, 0, 0, 0));
    // The pen is the only one of the four colours expected to be opaque. The other three have
    // alpha 0.
    QCOMPARE(unit.getPenColor(), QColor(0, 0, 0));
    QCOMPARE(unit.getPenFlashColor(), TRANSPARENT_BLACK);
    QCOMPARE(unit.getFillColor(), TRANSPARENT_BLACK);
    QCOMPARE(unit.getFillFlashColor(), TRANSPARENT_BLACK);
    QCOMPARE(unit.getParameterId(), -1);
    QCOMPARE(unit.getActionType(), 0);
    QVERIFY(unit.text().isEmpty());
    QVERIFY(!unit.isHidden());
    QVERIFY(unit.autoFillBackground());
    QCOMPARE(getForegroundColor(&unit), QColor(0, 0, 0));
    QCOMPARE(getBackgroundColor(&unit), TRANSPARENT_BLACK);
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::numbersThatAreNoNumbers()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "BadNumbers", &screen);
    QCOMPARE(unit.getID(), 0u);
    QCOMPARE(unit.getActionType(), 0);
    // The expected font is that of number 0, which is what unreadable text is converted to.
    QCOMPARE(unit.font(), device.fonts.getFont(0));
    // Only the ID goes through the logged conversion; action type and font give 0 silently.
    QCOMPARE(device.io.lines.size(), 1);
    QCOMPARE(device.io.countLines(QStringLiteral("\"failed to convert value from 'seven'\""), 3),
             1);
    // A bad number is a level 3 line and no failure, unlike an unknown attribute or a missing
    // element.
    QVERIFY(!device.io.hasFailure());
}

// The values are sums of Qt's alignment flags: left 1, right 2, horizontal centre 4, top 32,
// bottom 64, vertical centre 128. CENTER is 4 + 128 = 132, TOP_LEFT is 32 + 1 = 33.
void TestAtomDisplayUnit::alignment_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("value");

    QTest::newRow("AUTO") << "AUTO" << 1;
    QTest::newRow("LEFT") << "LEFT" << 1;
    QTest::newRow("RIGHT") << "RIGHT" << 2;
    QTest::newRow("H_CENTER") << "H_CENTER" << 4;
    QTest::newRow("TOP") << "TOP" << 32;
    QTest::newRow("BOTTOM") << "BOTTOM" << 64;
    QTest::newRow("V_CENTER") << "V_CENTER" << 128;
    QTest::newRow("CENTER") << "CENTER" << 132;
    QTest::newRow("TOP_LEFT") << "TOP_LEFT" << 33;
    QTest::newRow("TOP_RIGHT") << "TOP_RIGHT" << 34;
    QTest::newRow("BOTTOM_LEFT") << "BOTTOM_LEFT" << 65;
    QTest::newRow("BOTTOM_RIGHT") << "BOTTOM_RIGHT" << 66;
    // 32 + 4 + 128 = 164: the vertical centre flag stays set beside the top flag. The bottom row
    // does the same with 64 + 4 + 128 = 196.
    QTest::newRow("TOP_CENTER keeps both vertical flags") << "TOP_CENTER" << 164;
    QTest::newRow("BOTTOM_CENTER keeps both vertical flags") << "BOTTOM_CENTER" << 196;
    QTest::newRow("LEFT_HCENTER") << "LEFT_HCENTER" << 5;
    QTest::newRow("RIGHT_HCENTER") << "RIGHT_HCENTER" << 6;
    QTest::newRow("LEFT_VCENTER") << "LEFT_VCENTER" << 129;
    QTest::newRow("RIGHT_VCENTER") << "RIGHT_VCENTER" << 130;
    // This row and the next two name fixture elements, not keywords. Each must end up with 1, the
    // same as AUTO, and alignment() checks that nothing is logged about it.
    QTest::newRow("keywords compare case-sensitively") << "LowerCase" << 1;
    QTest::newRow("word not in the table") << "Unknown" << 1;
    QTest::newRow("empty") << "Empty" << 1;
}

void TestAtomDisplayUnit::alignment()
{
    QFETCH(QString, element);
    QFETCH(int, value);

    Device device;
    QWidget screen;
    AtomDisplayUnit unit(ALIGNMENT + element, &screen);
    QCOMPARE(int(unit.alignment()), value);
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::unknownAttributeIsFatal()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Colored", &screen);
    QCOMPARE(device.io.countLines(
                 QStringLiteral("\"unknown attribute attr=\"COLOR\", value=\"3\"\""), 4),
             1);
    // Fatal means a level 4 line and a recorded failure here. The constructor still finishes, so
    // the unit can be examined.
    QVERIFY(device.io.hasFailure());
    QCOMPARE(device.io.errorLog.size(), 1);
    // The other attributes are still applied.
    QCOMPARE(unit.getID(), 5u);
}

void TestAtomDisplayUnit::missingElementIsFatal()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Absent", &screen);
    QCOMPARE(
        device.io.countLines("\"failed to read from repository for <" + UNITS + "Absent>\"", 4), 1);
    // A single missing element gives two fatal lines, one for the failed read and one for the
    // empty key list.
    QCOMPARE(device.io.countLines(QStringLiteral("\"keyList is empty!\""), 4), 1);
    QVERIFY(device.io.hasFailure());
    QCOMPARE(unit.geometry(), QRect(0, 0, 0, 0));
    QVERIFY(unit.getChildren().empty());
}

void TestAtomDisplayUnit::buildsTheSubtree()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tree(UNITS + "Tree", &screen,
                         Qt::FramelessWindowHint | Qt::CustomizeWindowHint);

    QCOMPARE(tree.text(), QStringLiteral("Baum"));
    QCOMPARE(tree.getChildren().size(), size_t(2));
    AtomDisplayUnit *first = tree.getChildren().at(0);
    AtomDisplayUnit *value = tree.getChildren().at(1);
    // A child's name is the parent's path, a slash and the child's element name, down to
    // "Tree/Value/Deep" at the third level.
    QCOMPARE(first->getInternalName(), UNITS + "Tree/First");
    QCOMPARE(value->getInternalName(), UNITS + "Tree/Value");
    QCOMPARE(first->parentWidget(), &tree);
    QCOMPARE(first->geometry(), QRect(5, 6, 50, 20));
    QCOMPARE(value->getChildren().size(), size_t(1));
    QCOMPARE(value->getChildren().front()->getID(), 9u);
    QCOMPARE(value->getChildren().front()->getInternalName(), UNITS + "Tree/Value/Deep");

    QCOMPARE(tree.getAtomDisplayUnitByID(2), value);
    QCOMPARE(tree.getAtomDisplayUnitByID(1), first);
    // Only direct children are searched.
    QCOMPARE(tree.getDisplayValueItem(), value);
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::hiddenUnitStillGetsChildren()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit hidden(UNITS + "Hidden", &screen);
    QVERIFY(hidden.isHidden());
    QCOMPARE(hidden.getChildren().size(), size_t(1));
    QCOMPARE(hidden.getChildren().front()->getID(), 1u);
    // The child's own state is not hidden. It stays off the screen only because its parent is
    // hidden.
    QVERIFY(!hidden.getChildren().front()->isHidden());
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::missingChildOrValueLabelIsFatal()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tree(UNITS + "Tree", &screen);

    // Id 9 does exist in the tree, but on Deep, a grandchild. Asked for at the root it counts as
    // missing: null and one fatal line.
    QCOMPARE(tree.getAtomDisplayUnitByID(9), nullptr);
    QCOMPARE(device.io.lines.size(), 1);
    QCOMPARE(device.io.lines.first().level, 4);
    QCOMPARE(device.io.errorLog.size(), 1);

    AtomDisplayUnit *first = tree.getAtomDisplayUnitByID(1);
    QVERIFY(first);
    // First has no value label among its children, so this lookup fails in the same way and adds a
    // second line and a second error entry.
    QCOMPARE(first->getDisplayValueItem(), nullptr);
    QCOMPARE(device.io.lines.size(), 2);
    QCOMPARE(device.io.lines.last().level, 4);
    QCOMPARE(device.io.errorLog.size(), 2);
}

void TestAtomDisplayUnit::picture()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Picture", &screen);
    QVERIFY(!unit.pixmap().isNull());
    QCOMPARE(unit.pixmap().size(), QSize(8, 6));
    // 4 + 128 = 132, centred both ways.
    QCOMPARE(int(unit.alignment()), 132);
    QVERIFY(unit.text().isEmpty());
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::missingPictureIsFatal()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "NoPicture", &screen);
    QVERIFY(unit.pixmap().isNull());
    // The failed assertion is only logged and recorded. The unit is still built, with a null
    // pixmap.
    QCOMPARE(device.io.countLines(QStringLiteral("\"Assertion \"!px.isNull()\" failed.\""), 4), 1);
    QVERIFY(device.io.hasFailure());
}

void TestAtomDisplayUnit::flashingAlternatesColours()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Setting", &screen);
    screen.show();
    const QImage rest = pictureOf(&unit);
    QVERIFY2(!isUniform(rest), "black text on the fill at rest");

    // Flashing begins with the flash colours at once, not after the first interval. The test never
    // runs the event loop, so the timer cannot add toggles between the calls below.
    unit.startFlashing(250);
    QVERIFY(unit.isFlashing());
    QVERIFY(unit.getFlashPhase());
    QCOMPARE(getForegroundColor(&unit), TRANSPARENT_BLACK);
    QCOMPARE(getBackgroundColor(&unit), color(14));
    const QImage flash = pictureOf(&unit);
    // The flash text colour is fully transparent, so the text disappears and only the flash fill
    // is left.
    QVERIFY2(isUniform(flash), "grey background without text");
    QCOMPARE(QColor(flash.pixel(0, 0)), color(14));

    for (int expiry = 0; expiry < 4; ++expiry) {
        unit.toggleDisplay();
        // The first toggle leaves the flash phase, so expiries 0 and 2 show the rest colours and 1
        // and 3 the flash colours. The loop therefore ends in the flash phase, and stopFlashing()
        // has to bring the rest colours back itself.
        const bool flashing = expiry % 2 == 1;
        QCOMPARE(unit.getFlashPhase(), flashing);
        QCOMPARE(getForegroundColor(&unit), flashing ? TRANSPARENT_BLACK : color(1));
        QCOMPARE(getBackgroundColor(&unit), flashing ? color(14) : color(16));
        QCOMPARE(pictureOf(&unit), flashing ? flash : rest);
    }

    unit.stopFlashing();
    QVERIFY(!unit.isFlashing());
    QVERIFY(!unit.getFlashPhase());
    QCOMPARE(getForegroundColor(&unit), color(1));
    QCOMPARE(getBackgroundColor(&unit), color(16));
    QCOMPARE(pictureOf(&unit), rest);
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::flashingPassesThePhaseDown()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tree(UNITS + "Tree", &screen);
    AtomDisplayUnit *first = tree.getAtomDisplayUnitByID(1);
    // Deep is two levels below the tree, so it shows that the phase passes through Value and does
    // not stop at the direct children.
    AtomDisplayUnit *deep = tree.getAtomDisplayUnitByID(2)->getChildren().front();

    // Starting again from a flashing state begins with the flash colours.
    for (int start = 0; start < 2; ++start) {
        tree.startFlashing(500);
        QCOMPARE(getForegroundColor(first), color(12));
        QCOMPARE(getBackgroundColor(first), color(6));
        QCOMPARE(getBackgroundColor(deep), TRANSPARENT_BLACK);
        // The child shows flash colours but is not flashing itself. Phase and flashing state
        // belong to the unit that was started.
        QVERIFY(!first->getFlashPhase());
        QVERIFY(!first->isFlashing());
    }

    tree.toggleDisplay();
    QCOMPARE(getForegroundColor(first), color(1));
    QCOMPARE(getBackgroundColor(first), color(16));
    QCOMPARE(getBackgroundColor(deep), color(4));

    // Goes back into the flash phase, so that stopping has colours to restore in the whole
    // subtree.
    tree.toggleDisplay();
    tree.stopFlashing();
    QCOMPARE(getForegroundColor(first), color(1));
    QCOMPARE(getBackgroundColor(first), color(16));
    QCOMPARE(getBackgroundColor(deep), color(4));
}

void TestAtomDisplayUnit::flashTimerDrivesTheToggle()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Setting", &screen);
    PaletteChangeCounter counter(&unit);
    unit.startFlashing(5);
    // startFlashing() already changes the palette, so the count after it is the base. Only changes
    // beyond it can come from the timer.
    const int afterStart = counter.count;
    QVERIFY(afterStart > 0);
    // The macro runs the event loop while it waits, which lets the timer fire. Four further
    // changes within a second prove repeated toggling, not just a single expiry.
    QTRY_VERIFY_WITH_TIMEOUT(counter.count >= afterStart + 4, 1000);
    unit.stopFlashing();
}

void TestAtomDisplayUnit::lateTimerEventAfterStopChangesNothing()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Setting", &screen);
    unit.startFlashing(250);
    unit.toggleDisplay();
    // The second toggle returns to the flash phase, so the unit is stopped from there.
    unit.toggleDisplay();
    unit.stopFlashing();

    // Counting starts only after the stop, so any change seen comes from the late call.
    PaletteChangeCounter counter(&unit);
    // Stands for a timer event that arrives after stopFlashing(). It must leave phase, colours and
    // palette alone, or the unit would stay in its flash colours with no timer to end them.
    unit.toggleDisplay();
    QVERIFY(!unit.getFlashPhase());
    QCOMPARE(getForegroundColor(&unit), color(1));
    QCOMPARE(getBackgroundColor(&unit), color(16));
    QCOMPARE(counter.count, 0);
}

void TestAtomDisplayUnit::fillColoursReachTheSubtree()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tree(UNITS + "Tree", &screen);
    std::vector<AtomDisplayUnit *> all {&tree};
    // Collects the subtree level by level while the vector grows: Tree adds First and Value, Value
    // adds Deep, four units in all. It goes by index because an insertion can invalidate
    // iterators.
    for (std::size_t i = 0; i < all.size(); ++i)
        all.insert(all.end(), all[i]->getChildren().begin(), all[i]->getChildren().end());
    QCOMPARE(all.size(), size_t(4));

    // Set on the root only. Both fill colours replace what the children read from their own
    // elements.
    tree.setFillColor(color(2));
    tree.setFillFlashColor(color(7));
    for (AtomDisplayUnit *unit : all) {
        QCOMPARE(unit->getFillColor(), color(2));
        QCOMPARE(unit->getFillFlashColor(), color(7));
        QCOMPARE(getBackgroundColor(unit), color(2));
    }

    tree.startFlashing(250);
    for (AtomDisplayUnit *unit : all)
        QCOMPARE(getBackgroundColor(unit), color(7));

    // Applied at once where the unit itself is in the flash phase.
    tree.setFillFlashColor(color(9));
    QCOMPARE(getBackgroundColor(&tree), color(9));
    // During the flash phase a new rest colour is stored but not shown. It appears on all four
    // units once flashing stops.
    tree.setFillColor(color(13));
    QCOMPARE(getBackgroundColor(&tree), color(9));
    tree.stopFlashing();
    for (AtomDisplayUnit *unit : all)
        QCOMPARE(getBackgroundColor(unit), color(13));
}

void TestAtomDisplayUnit::penColoursStayOnOneUnit()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tree(UNITS + "Tree", &screen);
    AtomDisplayUnit *first = tree.getAtomDisplayUnitByID(1);

    // Unlike the fill colours, pen colours are not handed down: First keeps 1 and 12 from its own
    // element.
    tree.setPenColor(color(2));
    tree.setPenFlashColor(color(8));
    QCOMPARE(getForegroundColor(&tree), color(2));
    QCOMPARE(first->getPenColor(), color(1));
    QCOMPARE(first->getPenFlashColor(), color(12));
    QCOMPARE(getForegroundColor(first), color(1));

    tree.startFlashing(250);
    QCOMPARE(getForegroundColor(&tree), color(8));
    tree.setPenFlashColor(color(10));
    QCOMPARE(getForegroundColor(&tree), color(10));
    // Color 5 is held back during the flash phase and shows only after stopFlashing().
    tree.setPenColor(color(5));
    QCOMPARE(getForegroundColor(&tree), color(10));
    tree.stopFlashing();
    QCOMPARE(getForegroundColor(&tree), color(5));
}

void TestAtomDisplayUnit::showAndHideChildren()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tree(UNITS + "Tree", &screen);
    AtomDisplayUnit *deep = tree.getAtomDisplayUnitByID(2)->getChildren().front();
    tree.hideChildren();
    QVERIFY(!tree.isHidden());
    for (AtomDisplayUnit *child : tree.getChildren())
        QVERIFY(child->isHidden());
    // Only direct children are hidden by the call. Deep keeps its own state and is out of sight
    // merely through its parent.
    QVERIFY(!deep->isHidden());
    tree.showChildren();
    for (AtomDisplayUnit *child : tree.getChildren())
        QVERIFY(!child->isHidden());
}

void TestAtomDisplayUnit::textInBackgroundColourIsNotDrawn_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<bool>("uniform");

    // A half-transparent text colour would add to the same background where it is drawn.
    const QColor halfRed(255, 0, 0, 128);
    QTest::newRow("text in the background colour") << "Setting" << halfRed << true;
    // Same red as the fill, with only the alpha different, 200 against 128. The text must be
    // drawn, so alpha counts when the two colours are compared.
    QTest::newRow("text in another colour") << "Setting" << QColor(255, 0, 0, 200) << false;
    QTest::newRow("picture is still drawn") << "Picture" << halfRed << false;
}

void TestAtomDisplayUnit::textInBackgroundColourIsNotDrawn()
{
    QFETCH(QString, element);
    QFETCH(QColor, pen);
    QFETCH(bool, uniform);

    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + element, &screen);
    // Gives both elements the same area, so the text or the picture has room to show up as
    // differing pixels.
    unit.resize(80, 30);
    unit.setFillColor(QColor(255, 0, 0, 128));
    unit.setPenColor(pen);
    QCOMPARE(isUniform(pictureOf(&unit)), uniform);
}

void TestAtomDisplayUnit::languageChangeRereadsTexts()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit language(UNITS + "Language", &screen);
    AtomDisplayUnit valueLabel(UNITS + "ValueLabel", &screen);
    AtomDisplayUnit picture(UNITS + "Picture", &screen);
    AtomDisplayUnit tree(UNITS + "Tree", &screen);
    QCOMPARE(language.text(), QStringLiteral("Sprache"));

    // Switching the language does not touch existing labels. Each keeps its text until its own
    // updateLanguageFromRepository() runs.
    QVERIFY(device.repository.setActiveLanguage("RU-RU"));
    QCOMPARE(language.text(), QStringLiteral("Sprache"));
    valueLabel.setText(QStringLiteral("12"));
    tree.getAtomDisplayUnitByID(2)->setText(QStringLiteral("34"));

    QVERIFY(language.updateLanguageFromRepository());
    QCOMPARE(language.text(), QStringLiteral("Язык"));
    // Texts the program writes are gone until it writes them again.
    QVERIFY(valueLabel.updateLanguageFromRepository());
    QVERIFY(valueLabel.text().isEmpty());
    QVERIFY(picture.updateLanguageFromRepository());
    // A language update must not drop the picture of a label that has no text.
    QCOMPARE(picture.pixmap().size(), QSize(8, 6));

    // The whole subtree; untranslated labels come back unchanged.
    QVERIFY(tree.updateLanguageFromRepository());
    QVERIFY(tree.getAtomDisplayUnitByID(2)->text().isEmpty());
    QCOMPARE(tree.getAtomDisplayUnitByID(1)->text(), QStringLiteral("P"));

    QVERIFY(device.repository.setActiveLanguage("EN-GB"));
    QVERIFY(language.updateLanguageFromRepository());
    QCOMPARE(language.text(), QStringLiteral("Language"));
    // The fixture's own tr text has no entry in the language files.
    QCOMPARE(device.io.countLines(
                 "\"translation for key '" + UNITS + "Tree' not found, using default value\"", 3),
             1);
    // The tree is updated only once, under RU-RU, so the missing entry is logged once. The other
    // updates log nothing.
    QCOMPARE(device.io.lines.size(), 1);
}

void TestAtomDisplayUnit::languageUpdateWithoutElementIsFatal()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Full", &screen);

    // The product definition has no such group.
    RepositoryUtilities product;
    global::repository = &product;
    // The unit reads through the global pointer at the time of the update, not through the
    // repository it was built from, so after the swap its element cannot be found.
    QVERIFY(!unit.updateLanguageFromRepository());
    global::repository = &device.repository;
    QCOMPARE(device.io.countLines(
                 "\"failed to read attributes from repository for '" + UNITS + "Full'\"", 4),
             1);
    QVERIFY(device.io.hasFailure());
    // The failed update also clears the text, which was "mbar".
    QVERIFY(unit.text().isEmpty());
}

void TestAtomDisplayUnit::checkSizeReportsTheExcess_data()
{
    QTest::addColumn<int>("tooWide");
    QTest::addColumn<int>("tooTall");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("excess");

    // The report carries the larger of the two excesses, so 10 by 3 and 3 by 10 both give "10".
    // Negative numbers are spare room: 7 and -20 mean 7 too narrow with 20 to spare in height.
    QTest::newRow("10 too wide, 3 too tall") << 10 << 3 << false << "10";
    QTest::newRow("3 too wide, 10 too tall") << 3 << 10 << false << "10";
    QTest::newRow("only too wide") << 7 << -20 << false << "7";
    QTest::newRow("only too tall") << -20 << 1 << false << "1";
    // The edge case: a label of just the needed size fits, and nothing is reported.
    QTest::newRow("exactly fits") << 0 << 0 << true << "";
}

void TestAtomDisplayUnit::checkSizeReportsTheExcess()
{
    QFETCH(int, tooWide);
    QFETCH(int, tooTall);
    QFETCH(bool, fits);
    QFETCH(QString, excess);

    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Word", &screen);
    // One word cannot wrap, so it needs this size in any rectangle.
    const QSize needed = unit.fontMetrics()
                             .boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, unit.text())
                             .size();
    // The rows take up to 10 from either side, so the word must be larger than that for the label
    // to keep a real size.
    QVERIFY(needed.width() > 20 && needed.height() > 10);
    unit.resize(needed.width() - tooWide, needed.height() - tooTall);

    ErrorRecorder recorder(device.repository);
    QCOMPARE(unit.checkSize(), fits);
    QCOMPARE(recorder.reports.size(), fits ? 0 : 1);
    if (!fits) {
        const TransErData &report = recorder.reports.first();
        QCOMPARE(report.key, UNITS + "Word");
        QCOMPARE(report.error, QStringLiteral("sizeError"));
        QCOMPARE(report.detail, excess);
        // The report brings a picture as large as the label, not as large as the text.
        QCOMPARE(recorder.pixmapSizes.first(), unit.size());
    }
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::checkSizeWithoutReceiverIsLogged()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Word", &screen);
    const QSize needed = unit.fontMetrics()
                             .boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, unit.text())
                             .size();
    unit.resize(needed.width() - 10, needed.height() - 3);

    // No ErrorRecorder is connected here, so the misfit ends up in the log as a level 3 line
    // instead of a report.
    QVERIFY(!unit.checkSize());
    QCOMPARE(device.io.lines.size(), 1);
    QCOMPARE(device.io.lines.first().level, 3);
    // After t: comes the size the text needs, after l: the size of the label, 10 narrower and 3
    // lower. Unlike the report, the line gives both dimensions.
    QCOMPARE(device.io.lines.first().text,
             QStringLiteral(
                 "\"text 'Atemzugvolumen' does not fit into label %1! (t: %2x%3 > l: %4x%5)\"")
                 .arg(UNITS + "Word")
                 .arg(needed.width())
                 .arg(needed.height())
                 .arg(needed.width() - 10)
                 .arg(needed.height() - 3));
}

void TestAtomDisplayUnit::onlyTranslatedTextsAreChecked()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit tight(UNITS + "Tight", &screen);
    AtomDisplayUnit plain(UNITS + "TightPlain", &screen);
    ErrorRecorder recorder(device.repository);

    // TightPlain goes first, while the recorder is still empty, so the one report afterwards can
    // only come from Tight. It also shows that a language update checks the size without a
    // separate checkSize() call.
    QVERIFY(plain.updateLanguageFromRepository());
    QVERIFY(recorder.reports.isEmpty());
    QVERIFY(tight.updateLanguageFromRepository());
    QCOMPARE(recorder.reports.size(), 1);
    QCOMPARE(recorder.reports.first().key, UNITS + "Tight");
    QCOMPARE(recorder.reports.first().error, QStringLiteral("sizeError"));
    QVERIFY(recorder.reports.first().detail.toInt() > 0);
    QCOMPARE(device.io.lines.size(), 0);
}

void TestAtomDisplayUnit::missingGlyphs()
{
    Device device;
    QWidget screen;
    AtomDisplayUnit unit(UNITS + "Glyphs", &screen);
    // Counted in UTF-16 code units, the same unit as the positions in the log lines below. U+F0001
    // takes two of the ten.
    QCOMPARE(unit.text().size(), 10);

    // The private-use mark U+E000 is in the font; U+E123 and U+F0001 (at 7, two code units)
    // are not; the tab and the unassigned U+0378 are not checked.
    QVERIFY(unit.checkSize());
    // One line for each missing character: the second half of U+F0001 must not give a line of its
    // own.
    QCOMPARE(device.io.lines.size(), 2);
    QCOMPARE(device.io.lines.at(0).level, 3);
    QCOMPARE(device.io.lines.at(0).text, "\"Glyph 3 missing in '" + UNITS + "Glyphs'\"");
    QCOMPARE(device.io.lines.at(1).text, "\"Glyph 7 missing in '" + UNITS + "Glyphs'\"");
    QVERIFY(!device.io.hasFailure());
}

CORVANA_TEST_MAIN_ISOLATED_FONTS(TestAtomDisplayUnit)

#include "tst_atomdisplayunit.moc"
