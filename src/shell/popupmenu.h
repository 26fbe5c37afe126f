#pragma once

#include "app/startoptions.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class ScreenshotSaver;
class Table;
struct TransErData;

// The developer menu on the skin's right click: screenshots of the device screen in one or
// every language and, with "--debug", the table of the hint records and the translation
// length test over every language.
class PopupMenu : public QObject
{
    Q_OBJECT

public:
    // The parent is the skin; the debug entries are offered with "--debug".
    explicit PopupMenu(QWidget *parent, const StartOptions &options);
    ~PopupMenu() override;

    // The widget that is grabbed and decides which entries work: the device widget while the
    // device is on, the skin while it is off.
    void setView(QWidget *widget);
    QWidget *getView() const;

    // Enables the entries for the current widget and opens the menu there without blocking.
    void popup(const QPoint &globalPosition);
    // Enables the entries for the current widget.
    void updateEntries();

    QMenu *getMenu() const { return menu; }
    Table *getTable() const { return table.get(); }
    ScreenshotSaver *getSaver() const { return saver; }

public slots:
    void saveScreenshot();
    void saveScreenshotAllLang();
    void createJalvosHintTable();
    void runLengthTest();
    void translationError(const TransErData &data);

private:
    bool isNormalView() const;

    QWidget *parentWidget;
    QPointer<QWidget> view;
    QPoint popupPosition;
    QMenu *menu = nullptr;
    std::unique_ptr<Table> table;
    ScreenshotSaver *saver = nullptr;

    QAction *allLanguagesAction = nullptr;
    QAction *hintTableAction = nullptr;
    QAction *lengthTestAction = nullptr;
};
