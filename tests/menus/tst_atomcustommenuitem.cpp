/*
 * Checks how a single menu line built from a fixture definition derives its text, size, checked
 * state, attributes and painted pixels. The tests that build lines first create a MenuRig, because
 * a line reads the definition while it is constructed, and then a Line, which pairs an item with
 * the properties it needs. The data-driven tests take their cases from the matching _data slot.
 * Painting tests render into an image and compare pixels, and error paths are checked by counting
 * entries in the rig's log. The program's main sets up environment and fonts ahead of QApplication
 * and then runs the slots.
 */
#include "datapool/datenpool.h"
#include "display/graphicsutilities.h"
#include "menus/atomcustommenuitem.h"
#include "support/isolatedfonts.h"
#include "support/menurig.h"
#include "support/testmain.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace {

using Set = EinstellParameterSet;

const QString MENUS = QStringLiteral("/MainApplication/MenuSection/");
const QString MENU_FIXTURE = QStringLiteral(":/fixtures/menu-fixture.xml");
const QString SOFTKEY_FIXTURE = QStringLiteral(":/fixtures/softkey-fixture.xml");

// A line of a menu of the definition, as its menu builds it.
struct Line
{
    // The item is handed the address of this object's own properties, so a Line has to stay where
    // it was built. The path keeps its trailing slash: menu "Main" gives
    // "/MainApplication/MenuSection/Main/", and the line name is passed separately.
    Line(const QString &menu, const QString &name, int fontId = ITEM_PROPERTIES::DEFAULT_FONT)
    {
        ITEM_PROPERTIES itemProperties;
        itemProperties.fontId = fontId;
        item = std::make_unique<AtomCustomMenuItem>(MENUS + menu + '/', name, itemProperties,
                                                    &properties);
    }
    AtomCustomMenuItem *operator->() const { return item.get(); }

    // Declared before item on purpose: members are destroyed in reverse order, so the item goes
    // first while the properties it was given still exist.
    MenuProperties properties;
    std::unique_ptr<AtomCustomMenuItem> item;
};

// Renders the line alone at the image's origin, so pixel coordinates in the tests are relative to
// the line's own rectangle.
QImage paintLine(const AtomCustomMenuItem &item, const QSize &size, bool selected, bool active)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Without the fill, comparing two images could differ in
    // places the line does not paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter, QRect(QPoint(0, 0), size), selected, active);
    return image;
}

QPixmap filled(const QSize &size, const QColor &color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

} // namespace

class TestAtomCustomMenuItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valueText_data();
    void valueText();
    void size_data();
    void size();
    void checkedByKind();
    void readsItsAttributes();
    void itemWithoutMenuIsFatal();
    void labelFromRepositoryFollowsTheLanguage();
    void argumentsAreSubstitutedWhenPainted();
    void pictureAtItsIndent();
    void missingPictureIsLoggedAndMarksStay();
    void bitmapOnASettingLineIsAnAssertion();
};

void TestAtomCustomMenuItem::initTestCase()
{
    // QtTest runs no test function when initTestCase fails, so a wrong font family stops the run
    // here and does not surface later as odd widths and pixels.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestAtomCustomMenuItem::valueText_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("name");
    // A setting to set first (-1 for none) and its value.
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("settingValue");
    QTest::addColumn<int>("value");
    // Unit, scale and precision the menu handler gives a line; scale -1 keeps the setting's.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");

    // An empty unit makes valueText() skip setUnit(), so the line keeps the unit it read from the
    // definition.
    const QString none;
    // Below rate 6 the time itself is shown, and 3000 is converted from milliseconds to "3 s".
    QTest::newRow("TI in seconds below rate 6")
        << "RightBeatmungsParameter"
        << "TI" << Set::FREQ << 5 << 3000 << none << -1.0 << -1 << "3 s";
    // Rate 12 gives a cycle of 60000 / 12 = 5000 ms. With 1667 ms of inspiration, 3333 ms remain,
    // and 3333 / 1667 rounds to 2.0.
    QTest::newRow("TI as I:E from rate 6")
        << "RightBeatmungsParameter"
        << "TI" << Set::FREQ << 12 << 1667 << none << -1.0 << -1 << "1:2.0";
    // Sets BACKUP_FREQ and not FREQ, so the row fails if the backup line looks at the wrong rate.
    QTest::newRow("backup TI follows the backup rate")
        << "RightBackupVentilation"
        << "BackTI" << Set::BACKUP_FREQ << 4 << 5000 << none << -1.0 << -1 << "5 s";
    QTest::newRow("BackITOE above rate 5")
        << "BackupVentilation"
        << "BackITOE" << Set::BACKUP_FREQ << 12 << 0 << none << -1.0 << -1 << "I:E";
    QTest::newRow("BackITOE below rate 6")
        << "BackupVentilation"
        << "BackITOE" << Set::BACKUP_FREQ << 5 << 0 << none << -1.0 << -1 << "Ti";
    // Rate 6 is the boundary: it already shows "I:E", while the next row's 5 still shows "Ti".
    QTest::newRow("I_TO_E from rate 6")
        << "BeatmungsParameter"
        << "I_TO_E" << Set::FREQ << 6 << 0 << none << -1.0 << -1 << "I:E";
    QTest::newRow("I_TO_E below rate 6")
        << "BeatmungsParameter"
        << "I_TO_E" << Set::FREQ << 5 << 0 << none << -1.0 << -1 << "Ti";
    QTest::newRow("scaled with the setting's decimals")
        << "RightAlarmgrenzen"
        << "MVUp" << -1 << 0 << 3600 << none << -1.0 << -1 << "3.60 l/min";
    // The scale is a divisor: 600 / 13.161143 = 45.59, shown as 46 with precision 0. The kPa row
    // gives 600 / 98.71668 = 6.08, shown as 6.1 with precision 1.
    QTest::newRow("etCO2 in mmHg")
        << "RightAlarmgrenzen"
        << "etCO2UP" << -1 << 0 << 600 << "mmHg" << 13.161143 << 0 << "46 mmHg";
    QTest::newRow("etCO2 in kPa") << "RightAlarmgrenzen"
                                  << "etCO2UP" << -1 << 0 << 600 << "kPa" << 98.71668 << 1
                                  << "6.1 kPa";
    QTest::newRow("unscaled with unit")
        << "TriggerRight"
        << "insp" << -1 << 0 << 5 << none << -1.0 << -1 << "5 l/min";
    // The space between value and unit stays even when there is no unit, hence the trailing blank
    // in the expected text.
    QTest::newRow("without unit") << "RightTimeDate"
                                  << "Year" << -1 << 0 << 2021 << none << -1.0 << -1 << "2021 ";
    // 2147483647 is the largest 32-bit int. It is shown as the word for off, without the unit the
    // same line prints for 5.
    QTest::newRow("trigger off") << "TriggerRight"
                                 << "insp" << -1 << 0 << 2147483647 << none << -1.0 << -1 << "aus";
    // The line shows the name of its table entry, not the number 0 it was given.
    QTest::newRow("value-table entry")
        << "CO2Konfig"
        << "volpercent" << -1 << 0 << 0 << none << -1.0 << -1 << "Vol%";
    QTest::newRow("value-table entry of a setting's mode")
        << "Modus"
        << "PCV" << -1 << 0 << 2 << none << -1.0 << -1 << "PCV";
    // Although the line has a setting and receives the value 5, only its label may appear.
    QTest::newRow("sub-menu line with a setting shows its label")
        << "Styled"
        << "Edit" << -1 << 0 << 5 << none << -1.0 << -1 << "Edit PEEP";
    QTest::newRow("toggle shows its label")
        << "Main"
        << "NachtModus" << -1 << 0 << 1 << none << -1.0 << -1 << "Night colours";
    QTest::newRow("title") << "Main"
                           << "Titel" << -1 << 0 << 0 << none << -1.0 << -1 << "Main menu";
}

void TestAtomCustomMenuItem::valueText()
{
    QFETCH(QString, menu);
    QFETCH(QString, name);
    QFETCH(int, setting);
    QFETCH(int, settingValue);
    QFETCH(int, value);
    QFETCH(QString, unit);
    QFETCH(double, scale);
    QFETCH(int, precision);
    QFETCH(QString, text);

    MenuRig rig(MENU_FIXTURE, SOFTKEY_FIXTURE);
    QVERIFY(rig.isValid());
    // Setting ids start at 0, so only a negative number can mean that the row sets nothing. The
    // rate is stored before the line is built and read.
    if (setting >= 0)
        rig.setSetting(setting, settingValue);
    Line line(menu, name);
    line->setValue(value);
    if (!unit.isEmpty())
        line->setUnit(unit);
    // Scale and precision are passed in every row, including the -1 that leaves the formatting to
    // the setting; only the unit is conditional.
    line->setScale(float(scale));
    line->setPrecision(precision);
    QCOMPARE(line->getValueText(), text);
    // Catches a line that yields the right text but logs a failure on the way.
    QVERIFY(!rig.io.hasFailure());
}

void TestAtomCustomMenuItem::size_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scrollMark");
    // Pixels expected beyond the bare text size.
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("extraHeight");

    // -1: a title or separator has only the room for marks above and below the letters
    // (Thai) that reach beyond the font's ascent and descent, a few pixels.
    QTest::newRow("title") << "Main"
                           << "Titel" << 0 << 0 << -1;
    QTest::newRow("separator") << "Navigation"
                               << "Sep" << 0 << 0 << -1;
    QTest::newRow("plain line") << "Navigation"
                                << "A" << 0 << 0 << 6;
    QTest::newRow("radio entry") << "Styled"
                                 << "Radio" << 0 << 50 << 6;
    QTest::newRow("toggle") << "Styled"
                            << "Toggle" << 0 << 50 << 6;
    QTest::newRow("scroll mark") << "Navigation"
                                 << "A" << 1 << 50 << 6;
    // A line that is both a radio entry and carries a scroll mark still gets 50 extra pixels, not
    // 100.
    QTest::newRow("radio entry with a scroll mark") << "Styled"
                                                    << "Radio" << 2 << 50 << 6;
}

void TestAtomCustomMenuItem::size()
{
    QFETCH(QString, menu);
    QFETCH(QString, name);
    QFETCH(int, scrollMark);
    QFETCH(int, extraWidth);
    QFETCH(int, extraHeight);

    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Line line(menu, name);
    // Two different, non-zero coordinates, so a swapped or ignored position is noticed.
    line->moveTo(7, 11);
    line->setScrollMark(scrollMark);
    // Measures the same text with the line's own font and alignment, so the expectation holds for
    // whatever label the fixture has.
    const QRect text
        = rig.fonts.getFontMetrics(line->getFontId())
              .boundingRect(QRect(0, 0, 0, 0), line->getAlignment(), line->getValueText());
    QCOMPARE(line->left(), 7);
    QCOMPARE(line->top(), 11);
    QCOMPARE(line->width(), text.width() + extraWidth);
    // The negative marker selects a range check: taller than the text, but by no more than 6
    // pixels.
    if (extraHeight < 0) {
        QVERIFY(line->height() > text.height());
        QVERIFY(line->height() <= text.height() + 6);
        // The text is drawn below the room for the marks above it.
        const QRect rect(7, 11, line->width(), line->height());
        QVERIFY(line->textRect(rect).top() > rect.top());
        QCOMPARE(line->textRect(rect).bottom(), rect.bottom());
    } else {
        QCOMPARE(line->height(), text.height() + extraHeight);
    }
    // The right edge is inclusive, as in QRect: left 7 and width 100 would give 106.
    QCOMPARE(line->right(), 7 + line->width() - 1);
}

void TestAtomCustomMenuItem::checkedByKind()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // A radio entry with an action value is checked by its value.
    Line unit("CO2Konfig", "kPa");
    QVERIFY(unit->hasActionValue());
    QCOMPARE(unit->getActionValue(), 2);
    unit->setValue(1);
    // The flag contradicts the value on purpose: value 1 differs from action value 2, so the entry
    // must stay unchecked. Below, value 2 with the flag cleared must read as checked.
    unit->setChecked(true);
    QVERIFY(!unit->isChecked());
    unit->setValue(2);
    unit->setChecked(false);
    QVERIFY(unit->isChecked());
    // A radio entry without one, and a toggle, by the checked field.
    Line mode("Modus", "PCV");
    QVERIFY(mode->isInActionGroup());
    QVERIFY(!mode->hasActionValue());
    mode->setChecked(true);
    QVERIFY(mode->isChecked());
    Line toggle("Main", "NachtModus");
    // For a toggle the value alone does not check it; only setChecked() does.
    toggle->setValue(1);
    QVERIFY(!toggle->isChecked());
    toggle->setChecked(true);
    QVERIFY(toggle->isChecked());
}

void TestAtomCustomMenuItem::readsItsAttributes()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // The definition's font 12 wins over the 8 passed in. The line "A" further down has no font of
    // its own and keeps the 8.
    Line own("Styled", "Own", 8);
    QCOMPARE(own->getFontId(), 12);
    QCOMPARE(own->getAlignment(), int(Qt::AlignRight));
    QCOMPARE(own->getPath(), MENUS + "Styled/Own");
    Line inherited("Navigation", "A", 8);
    QCOMPARE(inherited->getFontId(), 8);
    QCOMPARE(inherited->getAlignment(), ITEM_PROPERTIES::DEFAULT_FLAGS);

    Line mmHg("CO2Konfig", "mmHg");
    QCOMPARE(mmHg->getParameterID(), Set::CO2_UNIT);
    QCOMPARE(mmHg->getValueTableValue(), 0);
    QCOMPARE(mmHg->getActionGroup(), 1);
    Line mode("Modus", "PREOXYGENATION");
    QCOMPARE(mode->getParameterID(), Set::B_MODE);
    QCOMPARE(mode->getValueTableValue(), 12);
    // No setValue() was called, so the line starts with the value of its table entry.
    QCOMPARE(mode->getValue(), 12);
    QCOMPARE(mode->getSubMenuId(), 13);
    Line unit("RightBeatmungsParameter", "PEEP");
    QCOMPARE(unit->getUnit(), QStringLiteral("mbar"));
    QCOMPARE(unit->getSubMenuId(), AtomCustomMenuItem::NO_SUBMENU);
    Line back("Navigation", "Back");
    QCOMPARE(back->getSubMenuId(), -2);
    // The temporary Line lives until the end of the full expression, which is long enough for the
    // call through operator->.
    QVERIFY(Line("Navigation", "Off")->isDisabled());
    QVERIFY(Line("Navigation", "Sep")->isSeparator());
    QVERIFY(Line("Navigation", "Titel")->isTitle());
    // The language lines carry their names in LABEL attributes.
    QCOMPARE(Line("Sprache", "EL-GR")->getLabel(), QStringLiteral("Ελληνικά"));
    QVERIFY(!rig.io.hasFailure());
}

void TestAtomCustomMenuItem::itemWithoutMenuIsFatal()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    // Built directly, because the Line helper always supplies properties and this case needs none.
    AtomCustomMenuItem item(MENUS + "Navigation/", "A", ITEM_PROPERTIES(), nullptr);
    QCOMPARE(rig.io.countLines(QStringLiteral("\"Item without associated Menu!\""), 4), 1);
    QVERIFY(rig.io.hasFailure());
    // The item is still usable after the logged failure and has read its label.
    QCOMPARE(item.getLabel(), QStringLiteral("Alpha"));
}

void TestAtomCustomMenuItem::labelFromRepositoryFollowsTheLanguage()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Line title("Main", "Titel");
    const int englishWidth = title->width();
    QVERIFY(rig.setLanguage(QStringLiteral("DE-DE")));
    // Switching the language alone leaves the label as it was read; updateLabelFromRepository()
    // fetches the new text, and the width changes with it.
    QCOMPARE(title->getLabel(), QStringLiteral("Main menu"));
    title->updateLabelFromRepository();
    QCOMPARE(title->getValueText(), QStringLiteral("Hauptmenü"));
    QVERIFY(title->width() != englishWidth);
}

void TestAtomCustomMenuItem::argumentsAreSubstitutedWhenPainted()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    QVERIFY(rig.setLanguage(QStringLiteral("DE-DE")));
    Line filter("FK_Zusammenfassung", "Filter_good");
    QCOMPARE(filter->getValueText(), QStringLiteral("Ansaugfilter (noch %1 Tage)"));
    const int width = filter->width();
    // The argument replaces %1 only while painting, so neither getValueText() nor the measured
    // width depends on it, even after calcSize().
    filter->setArguments({QStringLiteral("182")});
    // The size is that of the text before substitution.
    filter->calcSize();
    QCOMPARE(filter->width(), width);

    // The reference line carries the finished text literally; equal images prove the substitution.
    // The last check, against a line without arguments, shows that the comparison can tell the two
    // texts apart.
    Line written("FK_Zusammenfassung", "Filter_good");
    written->setLabel(QStringLiteral("Ansaugfilter (noch 182 Tage)"));
    const QSize size(400, filter->height());
    const QImage substituted = paintLine(*filter.item, size, false, true);
    QCOMPARE(substituted, paintLine(*written.item, size, false, true));
    QVERIFY(substituted
            != paintLine(*Line("FK_Zusammenfassung", "Filter_good").item, size, false, true));
}

void TestAtomCustomMenuItem::pictureAtItsIndent()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Line ramp("RightBeatmungsParameterExt", "Druckrampe");
    // Two colours, so a pixel tells which of the pictures was painted.
    const QPixmap normal = filled(QSize(10, 6), Qt::red);
    const QPixmap cursor = filled(QSize(10, 6), Qt::green);
    ramp->setBitmaps(&normal, &cursor, 1);
    ramp->setValue(1);
    const QSize size(100, 30);
    // Centres the 6-pixel picture in 30 rows: (30 - 1 - 6 + 1) / 2 = 12. It covers rows 12 to 17
    // and, with an indent of 20, columns 20 to 29.
    const int top = (size.height() - 1 - 6 + 1) / 2;

    const QImage plain = paintLine(*ramp.item, size, false, false);
    QCOMPARE(plain.pixelColor(20, top), QColor(Qt::red));
    QCOMPARE(plain.pixelColor(29, top + 5), QColor(Qt::red));
    // The pixels just left of, above and below the picture must be background, which pins its
    // position exactly.
    QCOMPARE(plain.pixelColor(19, top), GraphicsUtilities::getColorByID(17));
    QCOMPARE(plain.pixelColor(20, top - 1), GraphicsUtilities::getColorByID(17));
    QCOMPARE(plain.pixelColor(20, top + 6), GraphicsUtilities::getColorByID(17));
    const QImage selected = paintLine(*ramp.item, size, true, true);
    QCOMPARE(selected.pixelColor(25, top + 3), QColor(Qt::green));

    // A line without a setting shows one picture, under the cursor too.
    Line result("FK_Z_right", "SyTaven_good");
    // A line without a setting ignores the value, so getValue() stays 0.
    result->setValue(3);
    result->setBitmap(&normal);
    QCOMPARE(result->getValue(), 0);
    QCOMPARE(paintLine(*result.item, size, false, false).pixelColor(25, top + 3), QColor(Qt::red));
    QVERIFY(!rig.io.hasFailure());
}

void TestAtomCustomMenuItem::missingPictureIsLoggedAndMarksStay()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Line ramp("RightBeatmungsParameterExt", "Druckrampe");
    const QPixmap normal = filled(QSize(10, 6), Qt::red);
    // Only value 0 has pictures, so value 2 finds none.
    ramp->setBitmaps(&normal, &normal, 0);
    ramp->setValue(2);
    // The row scanned below, 15, lies within rows 12 to 17, where a picture of this height would
    // appear.
    const QImage image = paintLine(*ramp.item, QSize(100, 30), false, false);
    QCOMPARE(rig.io.countLines(QStringLiteral("\"no bitmap for val=2\""), 3), 1);
    // Nothing is drawn but the background.
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixelColor(x, 15), GraphicsUtilities::getColorByID(17));
    // A missing picture is logged but does not count as a failure, unlike the assertion in the
    // next test.
    QVERIFY(!rig.io.hasFailure());
}

void TestAtomCustomMenuItem::bitmapOnASettingLineIsAnAssertion()
{
    MenuRig rig(MENU_FIXTURE);
    QVERIFY(rig.isValid());
    Line ramp("RightBeatmungsParameterExt", "Druckrampe");
    const QPixmap normal = filled(QSize(10, 6), Qt::red);
    // One picture is accepted only for lines without a setting. The assertion is recorded in the
    // log and execution goes on, so the test can count it.
    ramp->setBitmap(&normal);
    QCOMPARE(rig.io.countLines(QStringLiteral("parameterID < 0"), 4), 1);
    QVERIFY(rig.io.hasFailure());
}

int main(int argc, char **argv)
{
    // Environment and fonts are created before QApplication and, by reverse destruction, outlive
    // it. Without valid fonts the program ends with 1 before any application exists.
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestAtomCustomMenuItem tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_atomcustommenuitem.moc"
