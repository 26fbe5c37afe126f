/*
 * Checks the page on which ventilation modes are switched on and off and their preset pages are
 * opened. Most tests hand keys straight to the page and read its answer: its own number 1 to stay,
 * a preset page's number to go there, or -1 to leave edit mode. The last test sends the same keys
 * through the real shell, which acts on those answers. The fields are numbered in one sequence:
 * row r has its on/off field at 2r and its edit field at 2r + 1, and BACK follows as 20. The
 * enabled flags live in the device's data pool, where the page reads and writes them.
 */
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cpagepresetedit.h"
#include "servicemode/cpageventilationmodes.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cstandardview.h"
#include "support/keyclick.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QKeyEvent>

#include <memory>

namespace {

const QString CHECKED = QStringLiteral("\u2611");
const QString UNCHECKED = QStringLiteral("\u2610");

// Row order of the page: mode number and preset page.
const int MODES[10] = {2, 4, 5, 11, 6, 7, 8, 9, 13, 12};

// The shell stand-in: the shared view and the page on it.
struct Screen
{
    // The shell is really shown, so isVisible can be used on the fields. Entering the page is left
    // to the tests, because layout looks at the state before that.
    Screen()
        : view(&shell)
        , page(&shell, 1, &view)
    {
        shell.resize(800, 480);
        shell.show();
    }
    QWidget shell;
    CStandardView view;
    CPageVentilationModes page;
};

// Moves the cursor to a field with Down.
void selectField(CPageVentilationModes &page, int field)
{
    for (int i = 0; i < CPageVentilationModes::FIELD_COUNT && page.getSelectedLabel() != field; ++i)
        page.keyPressEvent(Qt::Key_Down);
}

} // namespace

class TestVentilationModesPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout();
    void enterActionShowsTheModesAsConfigured();
    void leaveActionHidesTheFields();
    void cursorRunsOverEveryFieldAndWraps_data();
    void cursorRunsOverEveryFieldAndWraps();
    void onOffFieldSwitchesTheMode();
    void editPresetsOpensThePresetPageOfAnEnabledMode_data();
    void editPresetsOpensThePresetPageOfAnEnabledMode();
    void backLeavesEditMode();
    void enablingApcvInTheShellOpensItsPresets();

private:
    std::unique_ptr<TestDevice> device;
};

// A new device for each data row brings back the default modes, so a mode switched in one test
// does not show in the next.
void TestVentilationModesPage::init()
{
    device = std::make_unique<TestDevice>();
}

void TestVentilationModesPage::cleanup()
{
    device.reset();
}

void TestVentilationModesPage::layout()
{
    Screen screen;
    const CPageVentilationModes &page = screen.page;
    QCOMPARE(int(page.getNameLabels().size()), 10);
    QCOMPARE(int(page.getEditLabels().size()), 21);
    // -1 means that no field is selected, which holds outside edit mode.
    QCOMPARE(page.getSelectedLabel(), -1);
    for (int r = 0; r < 10; ++r) {
        const CPageVentilationModes::VentModeEntry &entry = page.getModeEntries()[size_t(r)];
        QCOMPARE(entry.mode, MODES[r]);
        // The preset pages follow the rows and not the mode numbers: row 0 opens page 19 and row 9
        // page 28.
        QCOMPARE(entry.presetPage, 19 + r);
        QVERIFY(!entry.name.isEmpty());
        QCOMPARE(entry.name, getModeName(MODES[r]));

        // Rows are 30 high with a gap of 3. Row 9 starts at 352, and BACK takes the place of an
        // eleventh row at 55 + 330 = 385.
        const int y = 55 + 33 * r;
        CLabel *name = page.getNameLabels()[size_t(r)];
        QCOMPARE(name->text(), entry.name);
        QCOMPARE(name->geometry(), QRect(85, y, 206, 30));
        QCOMPARE(page.getEditLabels()[size_t(2 * r)]->geometry(), QRect(297, y, 206, 30));
        CLabel *edit = page.getEditLabels()[size_t(2 * r + 1)];
        QCOMPARE(edit->geometry(), QRect(509, y, 206, 30));
        QCOMPARE(edit->text(), QStringLiteral("edit presets"));
        // On the shell's screen, not on the page widget.
        QCOMPARE(name->parentWidget(), &screen.shell);
        QCOMPARE(name->font().pixelSize(), 20);
        QVERIFY(name->font().bold());
        QCOMPARE(name->indent(), 10);
        QVERIFY(name->isHidden());
    }
    CLabel *back = page.getEditLabels().back();
    QCOMPARE(back->text(), QStringLiteral("BACK"));
    QCOMPARE(back->geometry(), QRect(509, 385, 206, 30));
    // The fields belong to the shell, so they can be seen although the page widget itself stays
    // hidden.
    QVERIFY(page.isHidden());
}

void TestVentilationModesPage::enterActionShowsTheModesAsConfigured()
{
    Screen screen;
    // Switched off before the page is entered, since that is when the fields take over the flags.
    device->datenpool->modeEnabled[6] = false;
    screen.page.enterAction();

    QCOMPARE(screen.view.headerLabels[0]->text(), QStringLiteral("Ventilation Modes"));
    // The page has no rows of the shared view.
    for (int i = 0; i < CStandardView::ROW_COUNT; ++i) {
        QVERIFY(screen.view.leftLabels[i]->isHidden());
        QVERIFY(screen.view.rightLabels[i]->isHidden());
    }
    QCOMPARE(screen.view.softkeyLabels[10]->text(), QStringLiteral("UP"));
    for (int r = 0; r < 10; ++r) {
        QVERIFY(screen.page.getNameLabels()[size_t(r)]->isVisible());
        CLabel *onOff = screen.page.getEditLabels()[size_t(2 * r)];
        QVERIFY(onOff->isVisible());
        QCOMPARE(onOff->style(), 0);
        // Factory defaults: every mode but aPCV and inhalation; PCV switched off above.
        const bool enabled = MODES[r] != 11 && MODES[r] != 13 && MODES[r] != 6;
        QCOMPARE(onOff->text(), enabled ? CHECKED : UNCHECKED);
    }
    QVERIFY(screen.page.getEditLabels().back()->isVisible());
}

void TestVentilationModesPage::leaveActionHidesTheFields()
{
    Screen screen;
    screen.page.enterAction();
    // Edit mode is still on when the page is left, so leaveAction has to end it and clear the
    // cursor as well as hide the fields.
    screen.page.enterEditMode();
    screen.page.leaveAction();
    for (CLabel *label : screen.page.getNameLabels())
        QVERIFY(label->isHidden());
    for (CLabel *label : screen.page.getEditLabels())
        QVERIFY(label->isHidden());
    QVERIFY(!screen.page.isEditMode());
    QCOMPARE(screen.page.getSelectedLabel(), -1);
}

// The ring runs from 0 to 20 and starts on BACK, so Down leads to 0 and Up to 19. Eight times Down
// ends on 7, the edit field of row 3: its mode is off by default, but the cursor still stops
// there.
void TestVentilationModesPage::cursorRunsOverEveryFieldAndWraps_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("selected");
    QTest::newRow("starts on BACK") << QList<int>() << 20;
    QTest::newRow("down from BACK to the first field") << QList<int> {Qt::Key_Down} << 0;
    QTest::newRow("up from BACK") << QList<int> {Qt::Key_Up} << 19;
    QTest::newRow("up from the first field to BACK") << QList<int> {Qt::Key_Down, Qt::Key_Up} << 20;
    QTest::newRow("over a disabled mode's edit field") << QList<int>(8, Qt::Key_Down) << 7;
    QTest::newRow("other keys stay") << QList<int> {Qt::Key_F11, Qt::Key_Left} << 20;
}

void TestVentilationModesPage::cursorRunsOverEveryFieldAndWraps()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, selected);

    Screen screen;
    screen.page.enterAction();
    screen.page.enterEditMode();
    for (int key : keys)
        QCOMPARE(screen.page.keyPressEvent(key), 1);
    QCOMPARE(screen.page.getSelectedLabel(), selected);
    const auto &fields = screen.page.getEditLabels();
    // Exactly the selected field carries style 1; a field the cursor has left must be back at 0.
    for (int i = 0; i < int(fields.size()); ++i)
        QCOMPARE(fields[size_t(i)]->style(), i == selected ? 1 : 0);
    // The hint line sits under the rows on this page.
    QCOMPARE(screen.view.hintLabel->geometry(), QRect(85, 380, 630, 30));
}

void TestVentilationModesPage::onOffFieldSwitchesTheMode()
{
    Screen screen;
    screen.page.enterAction();
    screen.page.enterEditMode();
    // SIMV, row 5.
    selectField(screen.page, 10);
    QVERIFY(device->datenpool->modeEnabled[7]);
    // Enter and N both toggle the field, and the flag in the data pool changes at once, without a
    // separate step to save it.
    QCOMPARE(screen.page.keyPressEvent(Qt::Key_Return), 1);
    QVERIFY(!device->datenpool->modeEnabled[7]);
    QCOMPARE(screen.page.getEditLabels()[10]->text(), UNCHECKED);
    QCOMPARE(screen.page.keyPressEvent(Qt::Key_N), 1);
    QVERIFY(device->datenpool->modeEnabled[7]);
    QCOMPARE(screen.page.getEditLabels()[10]->text(), CHECKED);
    // Only that mode.
    int enabled = 0;
    for (int mode : MODES)
        enabled += device->datenpool->modeEnabled[mode] ? 1 : 0;
    // Ten modes less the two that are off by default, 11 and 13.
    QCOMPARE(enabled, 8);
}

// An answer of 1 is the page's own number: Enter on the presets of a disabled mode goes nowhere,
// where row 7 would otherwise lead to page 26.
void TestVentilationModesPage::editPresetsOpensThePresetPageOfAnEnabledMode_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("page");
    QTest::newRow("IPPV") << 0 << true << 19;
    QTest::newRow("pre-oxygenation") << 9 << true << 28;
    QTest::newRow("disabled PRVC stays") << 7 << false << 1;
}

void TestVentilationModesPage::editPresetsOpensThePresetPageOfAnEnabledMode()
{
    QFETCH(int, row);
    QFETCH(bool, enabled);
    QFETCH(int, page);

    device->datenpool->modeEnabled[MODES[row]] = enabled;
    Screen screen;
    screen.page.enterAction();
    screen.page.enterEditMode();
    selectField(screen.page, 2 * row + 1);
    QCOMPARE(screen.page.keyPressEvent(Qt::Key_Return), page);
    // Opening the presets must not change the mode's flag.
    QCOMPARE(device->datenpool->modeEnabled[MODES[row]], enabled);
}

void TestVentilationModesPage::backLeavesEditMode()
{
    Screen screen;
    screen.page.enterAction();
    screen.page.enterEditMode();
    // The cursor starts on BACK, so the first Enter already asks to leave. Ending edit mode is
    // then up to the shell, which the test stands in for.
    QCOMPARE(screen.page.keyPressEvent(Qt::Key_Return), -1);
    screen.page.leaveEditMode();
    QCOMPARE(screen.page.getSelectedLabel(), -1);
    for (CLabel *label : screen.page.getEditLabels())
        QCOMPARE(label->style(), 0);
    // The fields stay on the screen while the page is current.
    QVERIFY(screen.page.getEditLabels().back()->isVisible());
}

void TestVentilationModesPage::enablingApcvInTheShellOpensItsPresets()
{
    CServiceMode shell(nullptr, StartOptions());
    shell.operatorUnlocked = true;
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 1);
    // Gives null if page 1 is of another type, and the check below then ends the test before the
    // pointer is used.
    auto *page = dynamic_cast<CPageVentilationModes *>(shell.page(1));
    QVERIFY(page);
    // Field 6 is the on/off field of row 3, mode 11. The pointer is used up to the end of the
    // test, as the page hides its fields and does not delete them.
    CLabel *apcvOnOff = page->getEditLabels()[6];
    QCOMPARE(apcvOnOff->text(), UNCHECKED);

    // Enter opens edit mode on BACK; the disabled mode's presets stay closed.
    click(&shell, Qt::Key_Return);
    QCOMPARE(page->getSelectedLabel(), 20);
    // From BACK at 20 the first press wraps to 0, the other seven lead to 7.
    for (int i = 0; i < 8; ++i)
        click(&shell, Qt::Key_Down);
    QCOMPARE(page->getSelectedLabel(), 7);
    click(&shell, Qt::Key_Return);
    QCOMPARE(shell.getCurrentPage(), 1);

    // Switch aPCV on.
    click(&shell, Qt::Key_Up);
    click(&shell, Qt::Key_Return);
    QVERIFY(device->datenpool->modeEnabled[11]);
    QCOMPARE(apcvOnOff->text(), CHECKED);

    // Its presets open in edit mode; the modes page's fields go.
    click(&shell, Qt::Key_Down);
    click(&shell, Qt::Key_Return);
    // Row 3 gives page 19 + 3 = 22. It opens straight in edit mode, without another Enter.
    QCOMPARE(shell.getCurrentPage(), 22);
    auto *editor = dynamic_cast<CPagePresetEdit *>(shell.page(22));
    QVERIFY(editor);
    QVERIFY(editor->isEditMode());
    QCOMPARE(editor->getVMode(), 11);
    QVERIFY(apcvOnOff->isHidden());
    QCOMPARE(shell.view()->headerLabels[0]->text(), getModeName(11) + QStringLiteral(" Presets"));

    // BACK of the editor returns here in edit mode, the cursor on BACK.
    click(&shell, Qt::Key_Return);
    QCOMPARE(shell.getCurrentPage(), 1);
    QVERIFY(page->isEditMode());
    QCOMPARE(page->getSelectedLabel(), 20);
    QVERIFY(apcvOnOff->isVisible());
    QCOMPARE(shell.view()->headerLabels[0]->text(), QStringLiteral("Ventilation Modes"));
    QCOMPARE(shell.view()->headerLabels[1]->text(), QStringLiteral("Page 2"));
    // Unlike this page, the editor holds no fields once it is closed, so pointers to them must not
    // be kept.
    QVERIFY(editor->getEditLabels().empty());

    // BACK leaves edit mode; the menu scrolls on.
    click(&shell, Qt::Key_Return);
    QVERIFY(!page->isEditMode());
    // Outside edit mode Down turns the page instead of moving the cursor.
    click(&shell, Qt::Key_Down);
    QCOMPARE(shell.getCurrentPage(), 2);
    QVERIFY(apcvOnOff->isHidden());
}

CORVANA_TEST_MAIN(TestVentilationModesPage)
#include "tst_cpageventilationmodes.moc"
