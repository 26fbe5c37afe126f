/*
 * Drives PopupMenu through its menu entries or direct calls and reads the outcome from the
 * screenshot saver, the table or the recorded log. widget() builds what the menu acts on, and
 * device() then gives the test device that came with it, so widget() has to be called first.
 * Taking screenshots has two stages: the pictures are grabbed and the file dialog opens, then
 * fileSelected() writes them, which the tests call themselves in place of a user's choice. The
 * hint table and the translation length test share one table, so a new run has to replace the old
 * rows.
 */
#include "alarms/alarmlist.h"
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "servicemode/cservicemode.h"
#include "shell/popupmenu.h"
#include "shell/screenshotsaver.h"
#include "shell/table.h"
#include "support/controllerrig.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

namespace {

using View = CorvanaTransportSteuernView;

// entry() finds an action by these exact texts, so a changed menu text gives a null pointer in the
// tests that trigger it.
const QString SINGLE = QStringLiteral("save screenshot");
const QString ALL_LANGUAGES = QStringLiteral("save screenshot (all lang.)");
const QString HINT_TABLE = QStringLiteral("Jalvos Hint-table");
const QString LENGTH_TEST = QStringLiteral("run translationtest");

// 89 rows when filled from row 0: the measured values start at 0, the settings at 9 and the alarms
// at 56.
constexpr int HINT_ROWS = 9 + 47 + 33;

QAction *entry(const PopupMenu &popup, const QString &text)
{
    for (QAction *action : popup.getMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList headers(const QTableWidget &table)
{
    QStringList labels;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QTableWidgetItem *item = table.horizontalHeaderItem(column);
        labels << (item ? item->text() : QStringLiteral("<none>"));
    }
    return labels;
}

// Lists folders only, sorted by name, so expected lists must be sorted as well and plain files do
// not count.
QStringList subdirectories(const QString &path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestPopupMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entries_data();
    void entries();
    void popupOpensTheMenu();
    void fileDialog();
    void saveScreenshot_data();
    void saveScreenshot();
    void nextDialogOpensInTheLastDirectory();
    void everyLanguageInItsOwnFolder();
    void failedSaveIsLoggedAndTheOthersAreSaved();
    void savedOwnerOnlyWhateverTheUmask();
    void entriesThatCannotWorkDoNothing();
    void hintTable();
    void lengthTest();
    void lengthTestShowsTextsThatDoNotFit();
    void translationErrorRow_data();
    void translationErrorRow();

private:
    // The device widget of a mode: "normal" (the main view with its controller), "service",
    // or "off" (the skin itself).
    QWidget *widget(const QString &mode);
    // Valid only after widget(), which fills either rig or plainDevice; before that both are null.
    TestDevice &device() { return rig ? rig->device : *plainDevice; }

    std::unique_ptr<ControllerRig> rig;
    std::unique_ptr<TestDevice> plainDevice;
    std::unique_ptr<QWidget> skin;
    // Not owned: it points into rig and is set for the "normal" mode only.
    View *view = nullptr;
    std::unique_ptr<CServiceMode> serviceMode;
    std::unique_ptr<QTemporaryDir> target;
};

// The screen's own font, as the skin adds it: the length test measures with it.
void TestPopupMenu::initTestCase()
{
    // A failure here ends the run, as QtTest skips the test functions when initTestCase() fails.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestPopupMenu::init()
{
    skin = std::make_unique<QWidget>();
    skin->resize(1025, 768);
    target = std::make_unique<QTemporaryDir>();
}

void TestPopupMenu::cleanup()
{
    // The service mode widget was built on the skin and with plainDevice in place, so it goes
    // before both. The popups are locals of the tests and are already gone here, before the skin
    // that is their menu's parent.
    serviceMode.reset();
    view = nullptr;
    rig.reset();
    plainDevice.reset();
    skin.reset();
    target.reset();
}

QWidget *TestPopupMenu::widget(const QString &mode)
{
    if (mode == QLatin1String("normal")) {
        // The rig brings its own device, so plainDevice stays empty in this mode.
        rig = std::make_unique<ControllerRig>();
        view = rig->view.get();
        return view;
    }
    // Has to exist before the service mode widget is created below.
    plainDevice = std::make_unique<TestDevice>();
    if (mode == QLatin1String("service")) {
        serviceMode = std::make_unique<CServiceMode>(skin.get(), StartOptions());
        return serviceMode.get();
    }
    return skin.get();
}

void TestPopupMenu::entries_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("texts");
    // One flag for each text, in menu order.
    QTest::addColumn<QList<bool>>("enabled");

    const QStringList plain = {SINGLE, ALL_LANGUAGES};
    const QStringList debug = {SINGLE, ALL_LANGUAGES, HINT_TABLE, LENGTH_TEST};
    // Across the rows, a single screenshot is enabled in each mode, while the other entries need
    // the normal view. The debug option adds two entries but does not change that rule.
    QTest::newRow("normal view") << QStringList() << "normal" << plain << QList<bool> {true, true};
    QTest::newRow("service mode") << QStringList() << "service" << plain
                                  << QList<bool> {true, false};
    QTest::newRow("device off") << QStringList() << "off" << plain << QList<bool> {true, false};
    QTest::newRow("debug, normal view")
        << QStringList {"--debug"} << "normal" << debug << QList<bool> {true, true, true, true};
    QTest::newRow("debug, service mode")
        << QStringList {"--debug"} << "service" << debug << QList<bool> {true, false, false, false};
    QTest::newRow("debug, device off")
        << QStringList {"--debug"} << "off" << debug << QList<bool> {true, false, false, false};
}

void TestPopupMenu::entries()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, enabled);

    PopupMenu popup(skin.get(), StartOptions::parse(arguments));
    // Until setView() is called, the popup uses the widget it was constructed with as its view.
    QCOMPARE(popup.getView(), skin.get());
    popup.setView(widget(mode));
    popup.updateEntries();

    QStringList shownTexts;
    QList<bool> shownEnabled;
    for (const QAction *action : popup.getMenu()->actions()) {
        shownTexts << action->text();
        shownEnabled << action->isEnabled();
    }
    QCOMPARE(shownTexts, texts);
    QCOMPARE(shownEnabled, enabled);
}

void TestPopupMenu::popupOpensTheMenu()
{
    PopupMenu popup(skin.get(), {});
    popup.setView(widget(QStringLiteral("service")));
    // updateEntries() is not called in this test: after popup() alone the entry must already be
    // disabled for the service mode.
    popup.popup(QPoint(300, 200));
    QVERIFY(popup.getMenu()->isVisible());
    QVERIFY(!entry(popup, ALL_LANGUAGES)->isEnabled());
    QCOMPARE(popup.getMenu()->parentWidget(), skin.get());
    popup.getMenu()->hide();
}

void TestPopupMenu::fileDialog()
{
    PopupMenu popup(skin.get(), {});
    QFileDialog *dialog = popup.getSaver()->fileDialog();
    QCOMPARE(dialog->parentWidget(), skin.get());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("save screenshot"));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList {QStringLiteral("*.png")});
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("save"));

    // The dialog does not block: trigger() returns while it is still open, so its state can be
    // checked and it has to be closed by hand.
    entry(popup, SINGLE)->trigger();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->selectedFiles().size(), 1);
    QCOMPARE(QFileInfo(dialog->selectedFiles().first()).fileName(),
             QStringLiteral("screenshot.png"));
    dialog->reject();
}

void TestPopupMenu::saveScreenshot_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("normal view") << "normal";
    QTest::newRow("service mode") << "service";
    QTest::newRow("device off") << "off";
}

void TestPopupMenu::saveScreenshot()
{
    QFETCH(QString, mode);
    PopupMenu popup(skin.get(), {});
    QWidget *shown = widget(mode);
    popup.setView(shown);
    popup.updateEntries();
    entry(popup, SINGLE)->trigger();

    ScreenshotSaver *saver = popup.getSaver();
    QCOMPARE(saver->getPictures().size(), 1);
    // An empty language marks a single screenshot. Its file goes to the chosen path itself, which
    // is why no subfolder may appear below.
    QCOMPARE(saver->getPictures().first().language, QString());
    QVERIFY(saver->fileDialog()->isVisible());

    const QString file = target->filePath(QStringLiteral("shot.png"));
    saver->fileSelected(file);
    QImage saved(file);
    // The picture covers the whole widget of the mode, for example 1025 x 768 when the device is
    // off and the skin itself is shown.
    QCOMPARE(saved.size(), shown->size());
    QVERIFY(subdirectories(target->path()).isEmpty());
    // Saving uses up the pictures, so a later save cannot write them again.
    QVERIFY(saver->getPictures().isEmpty());
    saver->fileDialog()->reject();
}

void TestPopupMenu::nextDialogOpensInTheLastDirectory()
{
    PopupMenu popup(skin.get(), {});
    QFileDialog *dialog = popup.getSaver()->fileDialog();
    // No widget() call here: the skin given to the constructor is the view, and no device is
    // created.
    popup.saveScreenshot();
    dialog->setDirectory(target->path());
    popup.getSaver()->fileSelected(target->filePath(QStringLiteral("a.png")));
    dialog->reject();
    // Moves the dialog away, so the directory checked below must come from the last save and not
    // from what the dialog still showed.
    dialog->setDirectory(QDir::rootPath());

    popup.saveScreenshot();
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(target->path()).canonicalPath());
    dialog->reject();
}

void TestPopupMenu::everyLanguageInItsOwnFolder()
{
    PopupMenu popup(skin.get(), {});
    popup.setView(widget(QStringLiteral("normal")));
    DatenPool *pool = device().datenpool.get();
    // The start language is chosen on purpose before the run, to see that it is set again
    // afterwards.
    QVERIFY(pool->setActiveLanguage(QStringLiteral("FR-FR")));
    QStringList switched;
    QStringList softKeyTexts;
    // This soft key's text is sampled at each language switch to show that the view has been
    // retranslated by then.
    AtomDisplayUnit *newPatient = view->getSoftkeySets()
                                      ->getDisplayUnitSet(View::SK_STARTMENU)
                                      ->getDisplayUnitByID(1)
                                      ->getAtomDisplayUnitByID(0);
    // Connected after the switch to FR-FR, so the first entry recorded is the first language of
    // the run.
    connect(pool, &DatenPool::languageChanged, this, [&] {
        switched << pool->getActiveLanguage();
        softKeyTexts << newPatient->text();
    });

    popup.updateEntries();
    entry(popup, ALL_LANGUAGES)->trigger();

    QStringList languages;
    for (const QString &language : pool->getLanguageList())
        languages << language;
    QCOMPARE(languages.size(), 20);
    // 21 switches: one for each of the 20 languages in the pool's order, then back to FR-FR.
    QCOMPARE(switched, languages + QStringList {QStringLiteral("FR-FR")});
    QCOMPARE(pool->getActiveLanguage(), QStringLiteral("FR-FR"));
    // The texts change with the language before each grab.
    softKeyTexts.removeDuplicates();
    // At least 16 different texts are required, not 20, which leaves room for languages that share
    // the same word.
    QVERIFY(softKeyTexts.size() > 15);

    ScreenshotSaver *saver = popup.getSaver();
    QStringList pictured;
    for (const ScreenshotSaver::Picture &picture : saver->getPictures()) {
        pictured << picture.language;
        QCOMPARE(picture.picture.size(), QSize(View::SCREEN_WIDTH, View::SCREEN_HEIGHT));
    }
    QCOMPARE(pictured, languages);
    QVERIFY(saver->fileDialog()->isVisible());

    saver->fileSelected(target->filePath(QStringLiteral("menu.png")));
    // Sorted only now: the comparisons above need the pool's order, while subdirectories() returns
    // names in sorted order.
    languages.sort();
    QCOMPARE(subdirectories(target->path()), languages);
    for (const QString &language : languages)
        QVERIFY2(QImage(target->filePath(language + QStringLiteral("/menu.png"))).width()
                     == View::SCREEN_WIDTH,
                 qPrintable(language));
    // With several languages the chosen name is used inside each folder, and no file is written at
    // the chosen path itself.
    QVERIFY(!QFile::exists(target->filePath(QStringLiteral("menu.png"))));
    QCOMPARE(pool->getActiveLanguage(), QStringLiteral("FR-FR"));
    saver->fileDialog()->reject();
}

void TestPopupMenu::savedOwnerOnlyWhateverTheUmask()
{
    PopupMenu popup(skin.get(), {});
    popup.setView(widget(QStringLiteral("normal")));
    popup.saveScreenshotAllLang();
    // A umask of 0 takes no permission bits away: a folder created with 0777 would stay 0777,
    // where 022 would turn it into 0755. The modes checked below must therefore be set by the
    // saving code. The umask belongs to the whole process, so it is restored right after the save,
    // before a failing check can leave the function.
    const mode_t saved = ::umask(0);
    popup.getSaver()->fileSelected(target->filePath(QStringLiteral("m.png")));
    ::umask(saved);
    popup.getSaver()->fileDialog()->reject();

    const QStringList folders = subdirectories(target->path());
    QCOMPARE(folders.size(), 20);
    for (const QString &folder : folders) {
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(target->filePath(folder)).constData(), &st) == 0);
        // The mask 07777 also covers the set-user-ID, set-group-ID and sticky bits, so none of
        // them may be set either.
        QCOMPARE(int(st.st_mode & 07777), 0700);
        const QString file = target->filePath(folder + QStringLiteral("/m.png"));
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        // Hidden files are listed too, so a leftover temporary file beside the picture would fail
        // the test.
        QCOMPARE(QDir(target->filePath(folder)).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("m.png")});
    }
}

void TestPopupMenu::failedSaveIsLoggedAndTheOthersAreSaved()
{
    PopupMenu popup(skin.get(), {});
    popup.setView(widget(QStringLiteral("normal")));
    // A file where the German folder would go.
    QFile blocker(target->filePath(QStringLiteral("DE-DE")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    popup.saveScreenshotAllLang();
    // Cleared between grabbing and saving, so the count below covers the save alone.
    device().io.clearRecords();
    popup.getSaver()->fileSelected(target->filePath(QStringLiteral("x.png")));

    const QString failed = QStringLiteral("saving screenshot to %1 failed")
                               .arg(target->filePath(QStringLiteral("DE-DE/x.png")));
    QCOMPARE(device().io.countLines(failed, LOG_LEVEL_INFO), 1);
    // The blocking file is not a folder and is not listed: 20 languages less DE-DE leaves 19.
    QCOMPARE(subdirectories(target->path()).size(), 19);
    QVERIFY(QFile::exists(target->filePath(QStringLiteral("TR-TR/x.png"))));
    popup.getSaver()->fileDialog()->reject();
}

void TestPopupMenu::entriesThatCannotWorkDoNothing()
{
    PopupMenu popup(skin.get(), StartOptions::parse({QStringLiteral("--debug")}));
    popup.setView(widget(QStringLiteral("service")));
    QVERIFY(device().datenpool->setActiveLanguage(QStringLiteral("IT-IT")));
    int switches = 0;
    connect(device().datenpool.get(), &DatenPool::languageChanged, this, [&] { ++switches; });
    device().io.clearRecords();

    // Called directly, because triggering a disabled action does nothing and would not show that
    // the functions check the view themselves.
    popup.saveScreenshotAllLang();
    popup.createJalvosHintTable();
    popup.runLengthTest();

    QVERIFY(popup.getSaver()->getPictures().isEmpty());
    QVERIFY(!popup.getSaver()->fileDialog()->isVisible());
    QVERIFY(!popup.getTable()->isVisible());
    QCOMPARE(switches, 0);
    // Not even a log line is allowed, which is why the records are cleared just before the calls.
    QCOMPARE(device().io.lines.size(), 0);
}

void TestPopupMenu::hintTable()
{
    PopupMenu popup(skin.get(), StartOptions::parse({QStringLiteral("--debug")}));
    popup.setView(widget(QStringLiteral("normal")));
    popup.updateEntries();
    entry(popup, HINT_TABLE)->trigger();

    Table *table = popup.getTable();
    QVERIFY(table->isVisible());
    QVERIFY(table->isWindow());
    QCOMPARE(table->windowTitle(), QStringLiteral("Jalvos hint table"));
    QCOMPARE(table->rowCount(), HINT_ROWS);
    QCOMPARE(headers(*table), QStringList({"Name", "", "", "", ""}));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Pmean"));
    QCOMPARE(table->item(9, 0)->text(), QStringLiteral("PEEP"));
    // The first alarm follows 9 measured values and 47 settings, at row 56.
    QCOMPARE(table->item(56, 0)->text(), QStringLiteral("syTavenAlarm"));
    QCOMPARE(table->item(HINT_ROWS - 1, 0)->text(), QStringLiteral("temperatureLow"));
    // One line for each of the three sources, since each is added as a block of its own.
    QCOMPARE(device().io.countLines(QStringLiteral("total hint data length:"), LOG_LEVEL_INFO), 3);

    // Opened again it shows the same rows, not twice as many.
    entry(popup, HINT_TABLE)->trigger();
    QCOMPARE(table->rowCount(), HINT_ROWS);
}

void TestPopupMenu::lengthTest()
{
    PopupMenu popup(skin.get(), StartOptions::parse({QStringLiteral("--debug")}));
    popup.setView(widget(QStringLiteral("normal")));
    DatenPool *pool = device().datenpool.get();
    QVERIFY(pool->setActiveLanguage(QStringLiteral("PL-PL")));
    popup.updateEntries();
    entry(popup, LENGTH_TEST)->trigger();

    Table *table = popup.getTable();
    QVERIFY(table->isVisible());
    QCOMPARE(table->windowTitle(), QStringLiteral("Translation text length check"));
    QCOMPARE(headers(*table), QStringList({"Lang", "Id", "Pixel", "Error", ""}));
    // The value-table labels that only English and German have, in the other 18 languages.
    QCOMPARE(table->rowCount(), 18 * 4);
    // All 72 rows must be texts that were not found, so a text too long for its field in one of
    // the languages fails here as well.
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 3)->text(), QStringLiteral("not found"));
        QCOMPARE(table->item(row, 0)->background().color(), QColor(Qt::cyan));
        QVERIFY(
            table->item(row, 1)->text().startsWith(QStringLiteral("EinstellParameterSection/")));
    }
    QCOMPARE(pool->getActiveLanguage(), QStringLiteral("PL-PL"));
    // The popup is destroyed at the end of this function, before the repository, so it must not
    // stay registered as receiver.
    QVERIFY(!device().repository->hasTranslationErrorReceiver());

    // A second run starts a new list.
    popup.runLengthTest();
    QCOMPARE(table->rowCount(), 18 * 4);
}

void TestPopupMenu::lengthTestShowsTextsThatDoNotFit()
{
    PopupMenu popup(skin.get(), StartOptions::parse({QStringLiteral("--debug")}));
    popup.setView(widget(QStringLiteral("normal")));
    AtomDisplayUnit *alarmLine = view->getFixedFields()
                                     ->getDisplayUnitByID(View::FIELD_ALARM_LINE)
                                     ->getAtomDisplayUnitByID(0);
    // At 5 pixels wide the field is too narrow for the alarm texts. The height is kept, so only
    // the width causes the errors.
    alarmLine->resize(5, alarmLine->height());

    popup.runLengthTest();

    Table *table = popup.getTable();
    int lengthRows = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The run also reports the labels that were not found, under EinstellParameterSection;
        // those rows are skipped.
        if (!table->item(row, 1)->text().startsWith(QStringLiteral("AlarmSection/")))
            continue;
        ++lengthRows;
        // toInt() gives 0 for text that is not a number, so the "-" of a text that was not found
        // would fail here.
        QVERIFY(table->item(row, 2)->text().toInt() > 0);
        QVERIFY(!table->item(row, 3)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    }
    // One row for each alarm in each of the 20 languages.
    QCOMPARE(lengthRows, 20 * int(device().datenpool->getAlarmList()->getAlarms().size()));
}

void TestPopupMenu::translationErrorRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("shownKey");
    // The colour follows the kind of error: cyan for "not found", red for "lengthError" and yellow
    // for "sizeError".
    QTest::addColumn<QColor>("colour");

    // The shown key loses the leading "/MainApplication/" and a trailing "/LABEL"; other endings,
    // such as "/Text_0" below, are kept.
    QTest::newRow("missing text") << "/MainApplication/AlarmSection/Alarm_Flow_Ausfall/LABEL"
                                  << "not found"
                                  << "-" << false << "AlarmSection/Alarm_Flow_Ausfall"
                                  << QColor(Qt::cyan);
    QTest::newRow("6 pixels too wide")
        << "/MainApplication/AlarmSection/Alarm_Flow_Ausfall"
        << "lengthError"
        << "6" << true << "AlarmSection/Alarm_Flow_Ausfall" << QColor(Qt::red);
    QTest::newRow("5 pixels too large")
        << "/MainApplication/DisplayUnitSection/SK3/DU1/Text_0"
        << "sizeError"
        << "5" << true << "DisplayUnitSection/SK3/DU1/Text_0" << QColor(Qt::yellow);
    // The detail is shown as given, and without a picture the error name takes the picture's place
    // in the fourth column.
    QTest::newRow("too large without picture")
        << "/MainApplication/DisplayUnitSection/SK3/DU1/Text_0"
        << "sizeError"
        << "1" << false << "DisplayUnitSection/SK3/DU1/Text_0" << QColor(Qt::yellow);
}

void TestPopupMenu::translationErrorRow()
{
    QFETCH(QString, key);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    QFETCH(bool, withPicture);
    QFETCH(QString, shownKey);
    QFETCH(QColor, colour);

    PopupMenu popup(skin.get(), StartOptions::parse({QStringLiteral("--debug")}));
    Table *table = popup.getTable();
    // The table is prepared by hand because no length test runs here. The two existing rows show
    // that a report is appended as row 2 and does not overwrite one.
    table->setColumnCount(5);
    table->setRowCount(2);
    QPixmap picture(30, 10);
    picture.fill(Qt::green);
    // A report without a picture still carries a valid pointer, but to a null pixmap.
    QPixmap none;
    popup.translationError(
        TransErData(QStringLiteral("HU-HU"), key, error, detail, withPicture ? &picture : &none));
    // The picture the report pointed to is gone once the report is delivered.
    picture = QPixmap();

    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("HU-HU"));
    QCOMPARE(table->item(2, 0)->background().color(), colour);
    QCOMPARE(table->item(2, 1)->text(), shownKey);
    QCOMPARE(table->item(2, 2)->text(), detail);
    // The source pixmap has been emptied by now, so a size of 30 x 10 proves that the table keeps
    // its own picture.
    const QPixmap shown = table->item(2, 3)->data(Qt::DecorationRole).value<QPixmap>();
    // The cell shows either the picture or the error name, not both.
    if (withPicture) {
        QCOMPARE(shown.size(), QSize(30, 10));
        QCOMPARE(table->item(2, 3)->text(), QString());
    } else {
        QVERIFY(shown.isNull());
        QCOMPARE(table->item(2, 3)->text(), error);
    }
}

CORVANA_TEST_MAIN_ISOLATED_FONTS(TestPopupMenu)

#include "tst_popupmenu.moc"
