/*
 * Sends key codes to the preset editor page and compares its labels, cursor and return values with
 * the preset and default tables of the data pool. Most tests build a Screen, which puts one editor
 * on a bare widget; the restart test goes through the whole service-mode shell and then reads the
 * stored XML. Fields are addressed by a single running index, which fieldIndex() computes and
 * selectField() walks to. The helpers work on the global data pool, so a TestDevice has to exist
 * before they or a Screen are used. The page's key handler returns the id of the page to show
 * next.
 */
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/md5xml.h"
#include "datapool/repositoryutilities.h"
#include "datapool/stepfunctions.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagepresetedit.h"
#include "servicemode/cpageventilationmodes.h"
#include "servicemode/cpreseteditlabel.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QFile>
#include <QKeyEvent>
#include <QPointer>

#include <memory>

namespace {

using Set = EinstellParameterSet;
using Patient = IntegerEinstellParameter::PATIENT_TYPE;

constexpr int PCV = 6;
constexpr int APCV = 11;
constexpr int PREOXYGENATION = 12;
constexpr int INHALATION = 13;

// The rows of the PCV editor's first sub-page.
const QList<int> PCV_ROWS
    = {Set::PEEP, Set::PINSP, Set::PMAX, Set::FREQ, Set::O2, Set::PRESSURE_RAMP, Set::TI};
// The order matters: alarmLimitsSubPage() pairs these ids with its menu names by position.
const QList<int> ALARM_ROWS
    = {Set::MV_HIGH, Set::MV_LOW, Set::FSP_HIGH, Set::APNOE_TIME, Set::ETCO2_HIGH, Set::ETCO2_LOW};

IntegerEinstellParameter *parameter(int id)
{
    // Asks the global pool on each call instead of keeping pointers, so the restart test gets the
    // parameters of its second device and not those of the destroyed first one.
    return global::datenpool->getEPByID(unsigned(id));
}

int preset(int id, int mode, int patient)
{
    // Starts at 0, so a lookup that writes nothing reads as 0.
    int value = 0;
    parameter(id)->getPresetTableValue(mode, Patient(patient), &value);
    return value;
}

int factory(int id, int mode, int patient)
{
    // Reads the default table, which the tests use as the reference for what a reset must bring
    // back and for what an untouched preset still holds.
    int value = 0;
    parameter(id)->getDefaultTableValue(mode, Patient(patient), &value);
    return value;
}

void setPreset(int id, int mode, int patient, int value)
{
    // Writes straight to the pool without going through a page. The tests call it before they
    // build the Screen, so the fields are created from the changed values.
    parameter(id)->setPresetTableValue(mode, Patient(patient), value);
}

// The shell stand-in: the shared view and one editor on it, current and in edit mode as when
// the modes page opens it.
struct Screen
{
    // Leaves the page as after opening: sub-page of ventilation settings, cursor on BACK, no field
    // being changed. The shell has to be shown because layout() asks the fields for isVisible(),
    // which is false as long as a parent widget is hidden.
    Screen(int id, int mode, bool alarmLimits)
        : view(&shell)
        , page(&shell, id, &view, mode, alarmLimits)
    {
        shell.resize(800, 480);
        shell.show();
        page.enterAction();
        page.enterEditMode();
    }
    // The order of the members is needed: view and page take the shell's address, and page takes
    // the view's as well. Destruction runs backwards, so the page goes first and the shell last.
    QWidget shell;
    CStandardView view;
    CPagePresetEdit page;
};

// The index of the value field of a row and column: each column has its rows and a reset
// field.
int fieldIndex(const CPagePresetEdit &page, int row, int column)
{
    // With the seven PCV rows a column takes 8 indices: PEEP of the adult column is 2 * 8 + 0 =
    // 16. Passing the row count as the row gives the column's reset field, here 2 * 8 + 7 = 23,
    // and BACK follows at 24.
    return column * (int(page.getShownParameters().size()) + 1) + row;
}

int rowOf(const CPagePresetEdit &page, int id)
{
    // Searches the sub-page that is shown now, so a row found before a switch with SK3 doesn't
    // hold after it. A result of -1 must not go into fieldIndex(), where it would address the
    // field before the column.
    const auto &shown = page.getShownParameters();
    for (int i = 0; i < int(shown.size()); ++i) {
        if (shown[size_t(i)]->id() == id)
            return i;
    }
    return -1;
}

void selectField(CPagePresetEdit &page, int index)
{
    // Relies on Down wrapping from BACK to field 0: from BACK at 24 to field 16 it takes 17
    // presses. The field count bounds the loop, so an index that doesn't exist ends it after one
    // round. No field may be in editing, or Down would change its value instead of moving the
    // cursor.
    for (int i = 0; i < int(page.getEditLabels().size()) && page.getSelectedLabel() != index; ++i)
        page.keyPressEvent(Qt::Key_Down);
}

QList<int> shownIds(const CPagePresetEdit &page)
{
    // Keeps the order of the rows, so comparing the list checks the sequence as well as the
    // selection.
    QList<int> ids;
    for (const IntegerEinstellParameter *ep : page.getShownParameters())
        ids.append(ep->id());
    return ids;
}

// The int attribute at a slash path below the store's root, -1 when it is missing.
int storedInt(const QString &path)
{
    // The file goes through Md5Xml::verify() and not straight into a QDomDocument, so the checksum
    // handling is part of what is read back.
    const QDomDocument document
        = Md5Xml::verify(TestFiles::readFile(TestFiles::dataFile("Datenpool.xml")));
    QDomElement element = document.documentElement();
    // The root's own name is not part of the path. Once a name is missing the element is null, and
    // asking a null element for a child gives null again, so the loop needs no early exit.
    for (const QString &name : path.split(QLatin1Char('/')))
        element = element.firstChildElement(name);
    bool ok = false;
    const int value = element.attribute(QStringLiteral("int")).toInt(&ok);
    // An element without the attribute yields an empty string, which toInt() rejects, so this case
    // ends in -1 too.
    return !element.isNull() && ok ? value : -1;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and, where a _data function exists,
// around each of its rows. Presets changed in one row therefore don't reach the next.
class TestPresetEditPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsOfTheMode_data();
    void rowsOfTheMode();
    void layout();
    void alarmLimitsSubPage();
    void softKeyThreeWithoutAlarmLimitsDoesNothing();
    void cursorRunsColumnByColumn();
    void editingStepsTheSelectedPreset();
    void resetRestoresOnlyItsColumn_data();
    void resetRestoresOnlyItsColumn();
    void leaveActionRemovesTheFields();
    void oxygenFlowStepsAsInTheMode_data();
    void oxygenFlowStepsAsInTheMode();
    void presetsAreStoredAndSurviveARestart_data();
    void presetsAreStoredAndSurviveARestart();

private:
    // Replaced in the middle of the restart test, so pointers into its data pool must not be kept
    // across that point.
    std::unique_ptr<TestDevice> device;
};

void TestPresetEditPage::init()
{
    device = std::make_unique<TestDevice>();
    // Set for all tests, while presetsAreStoredAndSurviveARestart() is the one that reads the
    // files back.
    device->datenpool->savingEnabled = true;
}

void TestPresetEditPage::cleanup()
{
    // Runs after the test function has returned and its local Screen is gone, so the page is
    // destroyed while the data pool still exists.
    device.reset();
}

void TestPresetEditPage::rowsOfTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("PCV") << PCV << PCV_ROWS;
    QTest::newRow("aPCV with trigger and trigger window")
        << APCV << QList<int> {Set::PEEP,          Set::PINSP,        Set::PMAX,
                               Set::FREQ,          Set::TRIGGER_INSP, Set::O2,
                               Set::PRESSURE_RAMP, Set::TI,           Set::TRIGGER_WINDOW};
    QTest::newRow("pre-oxygenation has the oxygen flow only")
        << PREOXYGENATION << QList<int> {Set::PRAEOXY};
}

void TestPresetEditPage::rowsOfTheMode()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, rows);
    // The same page id serves all three modes: the rows must follow from the mode and not from the
    // id. Pre-oxygenation is opened without the alarm limits sub-page.
    Screen screen(19, mode, mode != PREOXYGENATION);
    QCOMPARE(shownIds(screen.page), rows);
    // Each of the three columns has its rows and a reset field, and BACK is added once: 3 * 8 + 1
    // = 25 for PCV, 3 * 10 + 1 = 31 for aPCV and 3 * 2 + 1 = 7 for pre-oxygenation.
    QCOMPARE(int(screen.page.getEditLabels().size()), 3 * (rows.size() + 1) + 1);
    // Three headers and one name per row.
    QCOMPARE(int(screen.page.getStaticLabels().size()), 3 + rows.size());
}

void TestPresetEditPage::layout()
{
    Screen screen(23, PCV, true);
    const CPagePresetEdit &page = screen.page;
    QCOMPARE(screen.view.headerLabels[0]->text(), getModeName(PCV) + QStringLiteral(" Presets"));
    QCOMPARE(page.getEditPage(), CPagePresetEdit::VENTILATION_SETTINGS);
    QCOMPARE(screen.view.softkeyLabels[0]->text(), QStringLiteral("Edit\nalarm\nlimits"));
    QCOMPARE(screen.view.softkeyLabels[0]->style(), 1);

    const int rows = PCV_ROWS.size();
    // The columns stand 156 pixels apart and are 155 wide, which leaves a gap of one pixel. The
    // rows do the same vertically with a step of 23 and a height of 22.
    const int columnX[3] = {249, 405, 561};
    const char *groups[3] = {"infant", "child", "adult"};
    const auto &statics = page.getStaticLabels();
    const auto &fields = page.getEditLabels();
    // Static labels are created column by column, and the first column brings the row names along:
    // index 0 is the infant header, 1 to 7 are the names, 8 and 9 the other two headers.
    int nextStatic = 0;
    for (int column = 0; column < 3; ++column) {
        CDoubleLabel *header = statics[size_t(nextStatic++)];
        const QString group = global::repository->getLabel(
            QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/PATIENT/"
                           "ValueTable/")
            + QLatin1String(groups[column]));
        // Without this check a label missing from the repository could give two empty texts, and
        // the comparison below would pass.
        QVERIFY(!group.isEmpty());
        QCOMPARE(header->text(), group);
        QCOMPARE(header->geometry(), QRect(columnX[column], 55, 155, 22));
        for (int row = 0; row < rows; ++row) {
            if (column == 0) {
                CDoubleLabel *name = statics[size_t(nextStatic++)];
                QCOMPARE(name->text(), parameter(PCV_ROWS[row])->label());
                QCOMPARE(name->geometry(), QRect(83, 78 + 23 * row, 165, 22));
            }
            // dynamic_cast is needed here because the class has no meta-object of its own, which
            // qobject_cast would require.
            auto *value
                = dynamic_cast<CPresetEditLabel *>(fields[size_t(fieldIndex(page, row, column))]);
            QVERIFY(value);
            QCOMPARE(value->getEpId(), PCV_ROWS[row]);
            QCOMPARE(int(value->getPatient()), column);
            QCOMPARE(value->getVMode(), PCV);
            QCOMPARE(value->fraction(), 0.4f);
            QCOMPARE(value->geometry(), QRect(columnX[column], 78 + 23 * row, 155, 22));
            // The fields are children of the shell and not of the shared view, which is why
            // leaveActionRemovesTheFields() searches the shell for leftovers.
            QCOMPARE(value->parentWidget(), &screen.shell);
            QVERIFY(value->isVisible());
            QCOMPARE(value->font().pixelSize(), 14);
        }
        CDoubleLabel *reset = page.getResetLabel(column);
        QCOMPARE(fields[size_t(fieldIndex(page, rows, column))], reset);
        QCOMPARE(reset->text(), QStringLiteral("reset vent. settings"));
        // The reset field takes the place of one more row: 78 + 23 * 7 = 239 for PCV. BACK comes a
        // row below it at 262, in the adult column.
        QCOMPARE(reset->geometry(), QRect(columnX[column], 78 + 23 * rows, 155, 22));
    }
    QCOMPARE(fields.back(), page.getBackLabel());
    QCOMPARE(page.getBackLabel()->text(), QStringLiteral("BACK"));
    QCOMPARE(page.getBackLabel()->geometry(), QRect(561, 78 + 23 * (rows + 1), 155, 22));

    // The cursor starts on BACK.
    QCOMPARE(page.getSelectedLabel(), int(fields.size()) - 1);
    QVERIFY(!page.isEditing());
    // Style 1 marks the field under the cursor and 0 the others; a field being changed has style
    // 2, as editingStepsTheSelectedPreset() shows.
    for (CDoubleLabel *field : fields)
        QCOMPARE(field->style(), field == page.getBackLabel() ? 1 : 0);
    // A value field shows its preset: PEEP of the infant column.
    CDoubleLabel *peep = fields[0];
    QCOMPARE(peep->valuePart()->text(), QString::number(preset(Set::PEEP, PCV, 0)));
    QCOMPARE(peep->unitPart()->text(), QStringLiteral("mbar"));
}

void TestPresetEditPage::alarmLimitsSubPage()
{
    Screen screen(23, PCV, true);
    CPagePresetEdit &page = screen.page;
    // Index 3 is FREQ in the infant column, a value field, so Return starts editing instead of
    // resetting or leaving.
    selectField(page, 3);
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), 23);
    QVERIFY(page.isEditing());

    // SK3 switches even while a field is being changed.
    QCOMPARE(page.keyPressEvent(Qt::Key_F11), 23);
    QCOMPARE(page.getEditPage(), CPagePresetEdit::ALARM_LIMITS);
    // The switch has to end the editing, because the field it belonged to is not among the rows of
    // the other sub-page.
    QVERIFY(!page.isEditing());
    QCOMPARE(shownIds(page), ALARM_ROWS);
    // The cursor goes back to BACK, whose index has changed with the row count: six alarm rows
    // give 3 * 7 = 21 instead of 24.
    QCOMPARE(page.getSelectedLabel(), int(page.getEditLabels().size()) - 1);
    QCOMPARE(screen.view.softkeyLabels[0]->text(), QStringLiteral("Edit\nventilation\nsettings"));
    QCOMPARE(screen.view.softkeyLabels[0]->style(), 1);
    QCOMPARE(page.getResetLabel(1)->text(), QStringLiteral("reset alarm limits"));
    const char *menuNames[] = {"MVUp", "MVDown", "fSpontan", "Apnoe", "etCO2UP", "etCO2Down"};
    for (int row = 0; row < ALARM_ROWS.size(); ++row) {
        const QString name = global::repository->getLabel(
            QStringLiteral("/MainApplication/MenuSection/Alarmgrenzen/")
            + QLatin1String(menuNames[row]));
        QVERIFY(!name.isEmpty());
        // Offset by 1 because static label 0 is the infant header.
        QCOMPARE(page.getStaticLabels()[size_t(1 + row)]->text(), name);
    }
    // The minute volume in litres with two decimals.
    CDoubleLabel *mvHigh = page.getEditLabels()[size_t(fieldIndex(page, 0, 2))];
    QCOMPARE(mvHigh->valuePart()->text(), QStringLiteral("8.60"));

    QCOMPARE(page.keyPressEvent(Qt::Key_F11), 23);
    QCOMPARE(page.getEditPage(), CPagePresetEdit::VENTILATION_SETTINGS);
    QCOMPARE(shownIds(page), PCV_ROWS);
    QCOMPARE(screen.view.softkeyLabels[0]->text(), QStringLiteral("Edit\nalarm\nlimits"));
    QCOMPARE(device->io.countLines(QStringLiteral("Assertion")), 0);
}

void TestPresetEditPage::softKeyThreeWithoutAlarmLimitsDoesNothing()
{
    Screen screen(27, INHALATION, false);
    CPagePresetEdit &page = screen.page;
    // A copy of the label pointers, so the comparison after the key asks for the very same label
    // objects and not just for equal texts.
    const std::vector<CDoubleLabel *> before = page.getEditLabels();
    QCOMPARE(page.keyPressEvent(Qt::Key_F11), 27);
    QCOMPARE(page.getEditPage(), CPagePresetEdit::VENTILATION_SETTINGS);
    QVERIFY(page.getEditLabels() == before);
    QCOMPARE(page.getSelectedLabel(), int(before.size()) - 1);
    QVERIFY(screen.view.softkeyLabels[0]->text().isEmpty());
    QCOMPARE(screen.view.softkeyLabels[0]->style(), 0);
}

void TestPresetEditPage::cursorRunsColumnByColumn()
{
    Screen screen(23, PCV, true);
    CPagePresetEdit &page = screen.page;
    // 24 for PCV. Down from here wraps to 0, the first Up wraps back to 24 and the second reaches
    // 23, the adult reset field.
    const int back = int(page.getEditLabels().size()) - 1;
    QCOMPARE(page.keyPressEvent(Qt::Key_Down), 23);
    QCOMPARE(page.getSelectedLabel(), 0);
    QCOMPARE(page.getEditLabels()[0]->style(), 1);
    QCOMPARE(page.getBackLabel()->style(), 0);
    QCOMPARE(page.keyPressEvent(Qt::Key_Up), 23);
    QCOMPARE(page.keyPressEvent(Qt::Key_Up), 23);
    QCOMPARE(page.getSelectedLabel(), back - 1);
    QCOMPARE(page.getEditLabels()[size_t(back - 1)], page.getResetLabel(2));
    QCOMPARE(page.getResetLabel(2)->style(), 1);
    // BACK returns to the modes page.
    QCOMPARE(page.keyPressEvent(Qt::Key_Down), 23);
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), 1);
}

void TestPresetEditPage::editingStepsTheSelectedPreset()
{
    Screen screen(23, PCV, true);
    CPagePresetEdit &page = screen.page;
    const int peepAdult = fieldIndex(page, rowOf(page, Set::PEEP), 2);
    selectField(page, peepAdult);
    // Kept over the whole test, which relies on the page updating this label in place while its
    // value is stepped.
    CDoubleLabel *field = page.getEditLabels()[size_t(peepAdult)];

    QCOMPARE(page.keyPressEvent(Qt::Key_Return), 23);
    QVERIFY(page.isEditing());
    QCOMPARE(field->style(), 2);
    // The legend loses its highlight during editing, although the key itself still switches, as
    // alarmLimitsSubPage() checks.
    QCOMPARE(screen.view.softkeyLabels[0]->style(), 0);

    // Down is the encoder turned up.
    page.keyPressEvent(Qt::Key_Down);
    page.keyPressEvent(Qt::Key_Down);
    page.keyPressEvent(Qt::Key_Up);
    // Two steps up and one down leave the preset one above the factory value. It is already in the
    // pool here, before Return ends the editing.
    QCOMPARE(preset(Set::PEEP, PCV, 2), factory(Set::PEEP, PCV, 2) + 1);
    QCOMPARE(field->valuePart()->text(), QString::number(factory(Set::PEEP, PCV, 2) + 1));
    QCOMPARE(preset(Set::PEEP, PCV, 1), factory(Set::PEEP, PCV, 1));
    // The cursor stays while editing.
    QCOMPARE(page.getSelectedLabel(), peepAdult);

    // PEEP stops at the PINSP preset.
    for (int i = 0; i < 40; ++i)
        page.keyPressEvent(Qt::Key_Down);
    // The forty steps have to exceed the distance from PEEP to PINSP; the surplus ones check that
    // the value stays at the limit and doesn't wrap.
    QCOMPARE(preset(Set::PEEP, PCV, 2), preset(Set::PINSP, PCV, 2));

    QCOMPARE(page.keyPressEvent(Qt::Key_Return), 23);
    QVERIFY(!page.isEditing());
    QCOMPARE(field->style(), 1);
    QCOMPARE(screen.view.softkeyLabels[0]->style(), 1);
    // Navigating again.
    page.keyPressEvent(Qt::Key_Down);
    // The same key that raised the value now moves the cursor, from 16 to 17, the PINSP field of
    // the adult column.
    QCOMPARE(page.getSelectedLabel(), peepAdult + 1);
    QCOMPARE(field->style(), 0);
}

void TestPresetEditPage::resetRestoresOnlyItsColumn_data()
{
    QTest::addColumn<int>("subPage");
    QTest::addColumn<int>("column");
    // The first number picks the sub-page, 0 for the ventilation settings and 1 for the alarm
    // limits; the second is the column to reset.
    QTest::newRow("ventilation settings, child") << 0 << 1;
    QTest::newRow("ventilation settings, adult") << 0 << 2;
    QTest::newRow("alarm limits, infant") << 1 << 0;
}

void TestPresetEditPage::resetRestoresOnlyItsColumn()
{
    QFETCH(int, subPage);
    QFETCH(int, column);

    // Every column of both sub-pages changed.
    const QList<int> ids = PCV_ROWS + ALARM_ROWS;
    // Changes three parameters of the first sub-page and two of the second, so a reset that
    // reaches into another column or the other sub-page is noticed.
    for (int patient = 0; patient < 3; ++patient) {
        setPreset(Set::PEEP, PCV, patient, 2);
        setPreset(Set::FREQ, PCV, patient, 25);
        setPreset(Set::O2, PCV, patient, 70);
        setPreset(Set::APNOE_TIME, PCV, patient, 50);
        setPreset(Set::MV_HIGH, PCV, patient, 20000);
    }
    // Read back from the pool instead of repeating the numbers written above, so the check also
    // covers the parameters that were left alone.
    QMap<QPair<int, int>, int> before;
    for (int id : ids) {
        for (int patient = 0; patient < 3; ++patient)
            before[{id, patient}] = preset(id, PCV, patient);
    }

    Screen screen(23, PCV, true);
    CPagePresetEdit &page = screen.page;
    if (subPage == 1)
        page.keyPressEvent(Qt::Key_F11);
    const QList<int> reset = subPage == 0 ? PCV_ROWS : ALARM_ROWS;
    // A row equal to the row count addresses the reset field: 2 * 8 + 7 = 23 for the adult
    // ventilation settings, 0 * 7 + 6 = 6 for the infant alarm limits.
    const int resetField = fieldIndex(page, reset.size(), column);
    selectField(page, resetField);
    QCOMPARE(page.keyPressEvent(Qt::Key_Return), 23);
    // Return on a reset field acts at once and opens no editing, unlike on a value field.
    QVERIFY(!page.isEditing());

    for (int id : ids) {
        for (int patient = 0; patient < 3; ++patient) {
            // The factory value is expected just where both the column and the sub-page match; the
            // other presets must equal their snapshot.
            const int expected = patient == column && reset.contains(id) ? factory(id, PCV, patient)
                                                                         : before[{id, patient}];
            QCOMPARE(preset(id, PCV, patient), expected);
        }
    }
    // The column shows the factory values again.
    const int firstRow = 0;
    CDoubleLabel *first = page.getEditLabels()[size_t(fieldIndex(page, firstRow, column))];
    const int firstId = reset[firstRow];
    // A scale of 0 stands for a value shown as it is, so it must not be used as a divisor. Other
    // values are divided by the scale and shown with the parameter's own number of decimals.
    if (parameter(firstId)->scale() == 0)
        QCOMPARE(first->valuePart()->text(), QString::number(factory(firstId, PCV, column)));
    else
        QCOMPARE(
            first->valuePart()->text(),
            QString::number(double(factory(firstId, PCV, column)) / parameter(firstId)->scale(),
                            'f', parameter(firstId)->displayPrec()));
}

void TestPresetEditPage::leaveActionRemovesTheFields()
{
    Screen screen(23, PCV, true);
    // A QPointer turns null when its object is destroyed. As it is checked right after
    // leaveAction(), the fields have to be deleted within that call and not later by the event
    // loop.
    QPointer<CDoubleLabel> field = screen.page.getEditLabels().front();
    screen.page.leaveAction();
    QVERIFY(field.isNull());
    QVERIFY(screen.page.getEditLabels().empty());
    QVERIFY(screen.page.getStaticLabels().empty());
    QCOMPARE(screen.page.getSelectedLabel(), -1);
    QVERIFY(screen.view.softkeyLabels[0]->text().isEmpty());
    QCOMPARE(screen.view.softkeyLabels[0]->style(), 0);
    QVERIFY(!screen.page.isEditMode());
    // The value fields have no meta-object of their own: look for them by their type.
    for (QLabel *label : screen.shell.findChildren<QLabel *>())
        QVERIFY(!dynamic_cast<CPresetEditLabel *>(label));
}

void TestPresetEditPage::oxygenFlowStepsAsInTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("steps");
    // The repeated last number is a further step at the limit, which must leave the value where it
    // is.
    QTest::newRow("pre-oxygenation in fives up to 25")
        << PREOXYGENATION << 28 << 10 << QList<int> {15, 20, 25, 25};
    QTest::newRow("inhalation by one up to 10") << INHALATION << 27 << 8 << QList<int> {9, 10, 10};
}

void TestPresetEditPage::oxygenFlowStepsAsInTheMode()
{
    QFETCH(int, mode);
    QFETCH(int, page);
    QFETCH(int, from);
    QFETCH(QList<int>, steps);

    // Set before the Screen exists, so the field starts from this value; column 2 is the adult
    // one.
    setPreset(Set::PRAEOXY, mode, 2, from);
    Screen screen(page, mode, false);
    const int field = fieldIndex(screen.page, rowOf(screen.page, Set::PRAEOXY), 2);
    selectField(screen.page, field);
    screen.page.keyPressEvent(Qt::Key_Return);
    QVERIFY(screen.page.isEditing());
    for (int expected : steps) {
        screen.page.keyPressEvent(Qt::Key_Down);
        QCOMPARE(preset(Set::PRAEOXY, mode, 2), expected);
    }
}

void TestPresetEditPage::presetsAreStoredAndSurviveARestart_data()
{
    QTest::addColumn<bool>("dataFile");
    QTest::newRow("from the data pool file") << true;
    QTest::newRow("from the service-mode store alone") << false;
}

void TestPresetEditPage::presetsAreStoredAndSurviveARestart()
{
    QFETCH(bool, dataFile);

    // Two above the factory value, matching the two Down presses made while the field is being
    // changed.
    const int peep = factory(Set::PEEP, PCV, 2) + 2;
    {
        // The block ends the shell's life before the file is read, since the store is written when
        // the shell is destroyed.
        CServiceMode shell(nullptr, StartOptions());
        shell.operatorUnlocked = true;
        click(&shell, Qt::Key_Down);
        click(&shell, Qt::Key_Return);
        // PCV is row 4: its "edit presets" field is field 9, ten steps down from BACK.
        for (int i = 0; i < 10; ++i)
            click(&shell, Qt::Key_Down);
        // From BACK the first Down wraps to field 0, so ten presses end on field 9 and Return
        // opens the PCV editor.
        click(&shell, Qt::Key_Return);
        QCOMPARE(shell.getCurrentPage(), 23);
        auto *page = dynamic_cast<CPagePresetEdit *>(shell.page(23));
        QVERIFY(page);
        selectField(*page, fieldIndex(*page, rowOf(*page, Set::PEEP), 2));
        click(&shell, Qt::Key_Return);
        click(&shell, Qt::Key_Down);
        click(&shell, Qt::Key_Down);
        click(&shell, Qt::Key_Return);
        QCOMPARE(preset(Set::PEEP, PCV, 2), peep);
    }
    // The shell saved the store when it ended.
    QCOMPARE(storedInt(QStringLiteral("presets/PCV/ERWACHSENER/PEEP")), peep);
    QCOMPARE(storedInt(QStringLiteral("presets/PCV/KIND/PEEP")), factory(Set::PEEP, PCV, 1));

    // The first device has to be gone before its file is removed and before a second one works on
    // the same data.
    device.reset();
    // Without this file the values can come from Datenpool.xml alone, so the second data row shows
    // that the XML store is enough to restore them.
    if (!dataFile)
        QVERIFY(QFile::remove(TestFiles::dataFile("Datenpool.dat")));
    // Keep leaves the stored files in place, so this construction acts as the restart.
    device = std::make_unique<TestDevice>(TestDevice::DEFAULT_NOW, false,
                                          TestDevice::StoredData::Keep);
    QCOMPARE(preset(Set::PEEP, PCV, 2), peep);
    QCOMPARE(preset(Set::PEEP, PCV, 1), factory(Set::PEEP, PCV, 1));
}

CORVANA_TEST_MAIN(TestPresetEditPage)
#include "tst_cpagepresetedit.moc"
