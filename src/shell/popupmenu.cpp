/*
 * Runs the developer menu and the actions behind it. Most entries depend on the current view:
 * updateEntries enables them when the menu opens, and the slots test the view again themselves.
 * The hint table and the length test share one Table window, so each clears and resizes it before
 * filling it. The length test works through signals: it switches through the languages while
 * translationError, connected to the repository for that time, adds a row for each report.
 */
#include "popupmenu.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "display/corvanatransportsteuernview.h"
#include "missions/hintcreator.h"
#include "shell/hinttable.h"
#include "shell/screenshotsaver.h"
#include "shell/table.h"

#include <QAction>
#include <QColor>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidgetItem>
#include <QWidget>

namespace {

// Shared by both lists. The hint table fills all five columns, the length test four.
constexpr int TABLE_COLUMNS = 5;

// Columns of the length test.
constexpr int LANGUAGE_COLUMN = 0;
constexpr int KEY_COLUMN = 1;
constexpr int PIXEL_COLUMN = 2;
constexpr int ERROR_COLUMN = 3;

// Up to this excess in pixels a text that does not fit is marked yellow, above it red.
constexpr int SMALL_EXCESS_PIXELS = 5;

void setHeaders(QTableWidget &table, const QStringList &labels)
{
    // value() returns an empty text past the end of the list, so columns without a label get a
    // blank heading instead of Qt's default number.
    for (int column = 0; column < table.columnCount(); ++column)
        table.setHorizontalHeaderItem(column, new QTableWidgetItem(labels.value(column)));
}

// Columns and rows fitted to their contents, the window as large as its contents within most
// of the screen, so that a list is readable without resizing it first.
void showFitted(QTableWidget &table)
{
    table.resizeColumnsToContents();
    table.resizeRowsToContents();
    QSize size(table.verticalHeader()->width() + table.horizontalHeader()->length(),
               table.horizontalHeader()->height() + table.verticalHeader()->length());
    // Adds the frame and both scroll bars, so that a bar does not cover the last column or row.
    size += QSize(2 * table.frameWidth() + table.verticalScrollBar()->sizeHint().width(),
                  2 * table.frameWidth() + table.horizontalScrollBar()->sizeHint().height());
    // Limits the window to 80 percent of the free area: 1920 by 1080 allows at most 1536 by 864.
    // Longer lists scroll.
    if (const QScreen *screen = table.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.8);
    table.resize(size);
    table.show();
}

bool activateLanguage(const QString &language, const char *condition)
{
    if (global::datenpool && global::datenpool->setActiveLanguage(language))
        return true;
    return logging::assertionFailed(Q_FUNC_INFO, __LINE__, condition);
}

} // namespace

PopupMenu::PopupMenu(QWidget *parent, const StartOptions &options)
    : QObject(parent)
    , parentWidget(parent)
    , view(parent)
    , table(std::make_unique<Table>())
{
    // The menu is a child of the parent widget, which deletes it, whereas the table is owned by
    // this object.
    menu = new QMenu(parent);
    saver = new ScreenshotSaver(parent);

    QAction *single = menu->addAction(QStringLiteral("save screenshot"));
    VASSERT(connect(single, &QAction::triggered, this, &PopupMenu::saveScreenshot));
    allLanguagesAction = menu->addAction(QStringLiteral("save screenshot (all lang.)"));
    VASSERT(
        connect(allLanguagesAction, &QAction::triggered, this, &PopupMenu::saveScreenshotAllLang));
    // Without the debug option both action pointers stay null, which is why updateEntries tests
    // them before use.
    if (options.debug) {
        hintTableAction = menu->addAction(QStringLiteral("Jalvos Hint-table"));
        VASSERT(
            connect(hintTableAction, &QAction::triggered, this, &PopupMenu::createJalvosHintTable));
        lengthTestAction = menu->addAction(QStringLiteral("run translationtest"));
        connect(lengthTestAction, &QAction::triggered, this, &PopupMenu::runLengthTest);
    }
}

// Cuts the connection made by runLengthTest while the table still exists. QObject would do so only
// in its own destructor, after the members are gone.
PopupMenu::~PopupMenu()
{
    if (global::repository)
        disconnect(global::repository, nullptr, this, nullptr);
}

void PopupMenu::setView(QWidget *widget)
{
    view = widget;
}

QWidget *PopupMenu::getView() const
{
    // The QPointer turns null when the device widget is destroyed, and the skin then takes its
    // place.
    return view ? view.data() : parentWidget;
}

bool PopupMenu::isNormalView() const
{
    // The type of the current view is the test: with the skin or another widget showing, the cast
    // gives null.
    return qobject_cast<CorvanaTransportSteuernView *>(getView()) != nullptr;
}

void PopupMenu::updateEntries()
{
    const bool normalView = isNormalView();
    allLanguagesAction->setEnabled(normalView);
    if (lengthTestAction)
        lengthTestAction->setEnabled(normalView);
    // The hint records read the settings of the data pool and the alarms of the controller:
    // elsewhere they would only log failed checks.
    if (hintTableAction)
        hintTableAction->setEnabled(normalView && global::datenpool);
}

void PopupMenu::popup(const QPoint &globalPosition)
{
    // The view may have changed since the menu was last open, so the entries are brought up to
    // date first.
    updateEntries();
    popupPosition = globalPosition;
    menu->popup(globalPosition);
}

void PopupMenu::saveScreenshot()
{
    saver->saveScreenshot(getView());
}

void PopupMenu::saveScreenshotAllLang()
{
    // A public slot can be called without the menu, so a disabled entry alone would not keep this
    // from running.
    if (!isNormalView())
        return;
    saver->saveScreenshotAllLang(getView());
}

void PopupMenu::createJalvosHintTable()
{
    if (!isNormalView() || !global::datenpool)
        return;
    const std::vector<HintDataSource> measured = getMeasuredValueHintSources();
    const std::vector<HintDataSource> settings = getIepHintSources();
    const std::vector<HintDataSource> alarms = getAlarmHintSources();

    table->clear();
    table->setWindowTitle(QStringLiteral("Jalvos hint table"));
    table->setColumnCount(TABLE_COLUMNS);
    // addHints needs the rows in place, so room is made for all three lists: 9 + 47 + 33 = 89
    // rows.
    table->setRowCount(int(measured.size() + settings.size() + alarms.size()));
    setHeaders(*table, {QStringLiteral("Name")});

    // Each call returns the next free row, where the following list starts. If a block was cut
    // short, the unused rows end up blank at the bottom of the table.
    int row = addHints(0, *table, measured);
    row = addHints(row, *table, settings);
    addHints(row, *table, alarms);

    showFitted(*table);
}

void PopupMenu::runLengthTest()
{
    if (!isNormalView() || !VASSERT(global::datenpool) || !VASSERT(global::repository))
        return;
    DatenPool *pool = global::datenpool;

    table->clear();
    // clear() empties the cells but keeps the rows. Since translationError appends, the rows of an
    // earlier run would otherwise stay above the new ones.
    table->setRowCount(0);
    table->setWindowTitle(QStringLiteral("Translation text length check"));
    table->setColumnCount(TABLE_COLUMNS);
    setHeaders(*table,
               {QStringLiteral("Lang"), QStringLiteral("Id"), QStringLiteral("Pixel"),
                QStringLiteral("Error")});

    // Remembered so that the device returns to its language after the test.
    const QString origL = pool->getActiveLanguage();
    // The direct connection runs translationError inside the emitting call, while the picture in
    // the report is still valid.
    VASSERT(connect(global::repository, &RepositoryUtilities::translationError, this,
                    &PopupMenu::translationError, Qt::DirectConnection));

    // A copy: a language switch must not change the list being walked.
    const std::vector<QString> languages = pool->getLanguageList();
    // The loop only switches languages; the rows come from the reports raised meanwhile. A
    // language that cannot be activated is logged and the next one is tried.
    for (const QString &l : languages)
        activateLanguage(l, "global::datenpool->setActiveLanguage((((l)).toUtf8().data()))");

    showFitted(*table);
    // Must come before the original language is restored, or that switch could report its texts a
    // second time. It also keeps a later run from being connected twice, which would double each
    // row.
    disconnect(global::repository, nullptr, this, nullptr);
    activateLanguage(origL, "global::datenpool->setActiveLanguage((((origL)).toUtf8().data()))");
}

void PopupMenu::translationError(const TransErData &data)
{
    const int row = table->rowCount();
    table->insertRow(row);

    QString key = data.key;
    // Shortens the key to the part that tells texts apart: "/MainApplication/MenuSection/X/LABEL"
    // becomes "MenuSection/X".
    key.remove(QStringLiteral("/MainApplication/"));
    key.remove(QStringLiteral("/LABEL"));
    table->setItem(row, KEY_COLUMN, new QTableWidgetItem(key));

    auto *language = new QTableWidgetItem(data.language);
    QColor colour(Qt::cyan);
    // Cyan marks a text that was not found. For other errors the detail is read as the excess in
    // pixels: 5 gives yellow, 6 gives red, and a detail that is not a number counts as 0 and gives
    // yellow.
    if (data.error != QLatin1String("not found"))
        colour = data.detail.toInt() > SMALL_EXCESS_PIXELS ? QColor(Qt::red) : QColor(Qt::yellow);
    language->setBackground(colour);
    table->setItem(row, LANGUAGE_COLUMN, language);

    table->setItem(row, PIXEL_COLUMN, new QTableWidgetItem(data.detail));

    auto *error = new QTableWidgetItem();
    // The picture is valid only while the report is delivered: the item keeps a copy.
    if (data.pixmap && !data.pixmap->isNull())
        error->setData(Qt::DecorationRole, *data.pixmap);
    else
        error->setText(data.error);
    table->setItem(row, ERROR_COLUMN, error);
}
