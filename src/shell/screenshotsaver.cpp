#include "screenshotsaver.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/savefile.h"
#include "platform/datadirectory.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

ScreenshotSaver::ScreenshotSaver(QWidget *parent)
    : QObject(parent)
    , parentWidget(parent)
{
}

QFileDialog *ScreenshotSaver::fileDialog()
{
    // Made when first needed: a file dialog keeps a file-system model with a thread and a
    // watcher of its own.
    if (dialog)
        return dialog;
    dialog = new QFileDialog(parentWidget);
    // The platform's own dialog would block the event loop and the simulated device with it.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowTitle(QStringLiteral("save screenshot"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("*.png"));
    dialog->selectFile(QStringLiteral("screenshot.png"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("save"));
    VASSERT(connect(dialog, &QFileDialog::fileSelected, this, &ScreenshotSaver::fileSelected));
    return dialog;
}

void ScreenshotSaver::saveScreenshot(QWidget *widget)
{
    pictures.clear();
    if (!VASSERT(widget))
        return;
    pictures.append({QString(), widget->grab()});
    openDialog();
}

void ScreenshotSaver::saveScreenshotAllLang(QWidget *widget)
{
    pictures.clear();
    if (!VASSERT(widget) || !VASSERT(global::datenpool))
        return;
    DatenPool *pool = global::datenpool;
    const QString original = pool->getActiveLanguage();
    for (const QString &language : pool->getLanguageList()) {
        // The switch re-translates every text before the grab.
        if (!pool->setActiveLanguage(language))
            continue;
        widget->repaint();
        pictures.append({language, widget->grab()});
    }
    pool->setActiveLanguage(original);
    openDialog();
}

void ScreenshotSaver::openDialog()
{
    QFileDialog *files = fileDialog();
    if (lastDirectory.exists())
        files->setDirectory(lastDirectory);
    files->selectFile(QStringLiteral("screenshot.png"));
    files->open();
}

void ScreenshotSaver::fileSelected(const QString &file)
{
    const QFileInfo chosen(file);
    const QDir directory = chosen.absoluteDir();
    lastDirectory = dialog->directory();
    for (const Picture &entry : pictures) {
        QString path;
        if (entry.language.isEmpty()) {
            path = directory.filePath(chosen.fileName());
        } else {
            // A folder made here is owner-only whatever the umask, like every other the
            // program makes; one that exists keeps its permissions.
            DataDirectory::ensurePrivateDirectory(directory.filePath(entry.language), false);
            path = directory.filePath(entry.language + QLatin1Char('/') + chosen.fileName());
        }
        // Owner-only whatever the umask, and never half written under its name.
        SaveFile file(path);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && entry.picture.save(&file, "PNG", PNG_QUALITY);
        file.close();
        if (!written || !file.committed())
            VLOG_INFO("saving screenshot to %s failed", qUtf8Printable(path));
    }
    pictures.clear();
}
