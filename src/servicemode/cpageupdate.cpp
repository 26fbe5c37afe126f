#include "cpageupdate.h"

#include "app/buildrevision.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/savefile.h"
#include "display/fontcollection.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"
#include "platform/kaviprocess.h"
#include "servicemode/clabel.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cxcutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr QRect LIST_GEOMETRY {90, 60, 610, 360};
constexpr QRect PROGRESS_GEOMETRY {100, 350, 600, 40};
constexpr int TEXT_PIXEL_SIZE = 20;

const QString UPDATE_FILE_PATTERN = QStringLiteral("ZQ53917*.hex*");

const QString TEXT_SUCCESS = QStringLiteral("\nUpdate successful, please switch off device.\n");
const QString TEXT_WRONG_CHECKSUM
    = QStringLiteral("\nUpdate FAILED, wrong checksum, please verify file.\n");
const QString TEXT_TRY_AGAIN = QStringLiteral("\nUpdate FAILED, please try again.\n");

// A file name is short; anything longer in the name file is not one of ours.
constexpr qint64 MAX_NAME_BYTES = 1024;
// The report grows by a few hundred bytes per update.
constexpr qint64 MAX_REPORT_BYTES = 4 * 1024 * 1024;

QFont boldFont()
{
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(TEXT_PIXEL_SIZE);
    return font;
}

// Something, a link included, stands at the path.
bool isPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The whole of a regular file of at most maxBytes; false for anything else.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *data)
{
    QFile file;
    if (!FileAccess::openRegularFileForReading(file, path))
        return false;
    *data = file.read(maxBytes + 1);
    return file.error() == QFileDevice::NoError && data->size() <= maxBytes;
}

bool writeWholeFile(const QString &path, const QByteArray &data)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        VLOG_ERROR("file %s could not be opened!", qUtf8Printable(path));
        return false;
    }
    file.write(data);
    file.close();
    return file.committed();
}

QString dataPath()
{
    return global::ioManager ? global::ioManager->getDataPath() : QString();
}

qint32 deviceSerialNumber()
{
    return global::datenpool ? global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] : 0;
}

} // namespace

CPageUpdate::CPageUpdate(QWidget *parent, unsigned int id, CStandardView *view,
                         bool startedForUpdate)
    : CStandardPage(parent, int(id), view)
    , startedForUpdate(startedForUpdate)
{
    // The list, the details and the bar lie on the shell beside the shared view.
    QWidget *host = parent ? parent : this;

    lBox = new QListWidget(host);
    lBox->setGeometry(LIST_GEOMETRY);
    lBox->setFont(boldFont());
    lBox->hide();
    lBox->installEventFilter(this);

    details = new QTextEdit(host);
    details->setGeometry(LIST_GEOMETRY);
    details->setFont(boldFont());
    details->setReadOnly(true);
    details->hide();

    if (global::ioManager)
        updateProcess = global::ioManager->createProcess(this);
    if (VASSERT(updateProcess)) {
        VASSERT(connect(updateProcess, &KaviProcess::readyRead, this,
                        &CPageUpdate::readUpdateOutput, Qt::DirectConnection));
    }

    progressBar = new QProgressBar(host);
    progressBar->setGeometry(PROGRESS_GEOMETRY);
    progressBar->setMaximum(PROGRESS_MAXIMUM);
    progressBar->hide();

    pgTimer.setObjectName(QStringLiteral("pgTimer"));
    pgTimer.setInterval(PROGRESS_DURATION_MS / PROGRESS_MAXIMUM);
    VASSERT(
        connect(&pgTimer, &QTimer::timeout, this, &CPageUpdate::pgTimeout, Qt::DirectConnection));
    // A double click on BACK must leave the list like Enter on it does.
    VASSERT(connect(lBox, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (chooseFromList(item) == -1)
            leaveEditMode();
    }));
}

CPageUpdate::~CPageUpdate()
{
    // A process still running is ended by its destructor, whose last signals must not reach
    // a page half destroyed.
    if (updateProcess) {
        updateProcess->disconnect(this);
        delete updateProcess;
    }
    delete lBox;
    delete details;
    delete progressBar;
}

bool CPageUpdate::consumeFirstEnter()
{
    return false;
}

bool CPageUpdate::batteryOk()
{
    if (!global::ioManager)
        return true;
    const kavix_battery_info battery = global::ioManager->getBatteryInfo();
    return !(battery.present != 0 && battery.relativeCharge < MIN_BATTERY_PERCENT
             && battery.current < 0);
}

void CPageUpdate::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("Software Update"));
    hintLabel->setText(batteryOk()
                           ? QStringLiteral("Press enter for file selection dialog.")
                           : QStringLiteral("Battery capacity < 50%! To perform an update,\n"
                                            "please connect device to power supply."));
    hintLabel->show();
    setSoftkeyLegend(LEGEND_USUAL);
    showRows();
    progressBar->setValue(0);

    const QString name = takeUpdateName();
    if (!name.isEmpty() && global::ioManager && global::ioManager->mountUsb(true)) {
        enterEditMode();
        resumed = true;
        doUpdate(name);
        resumed = false;
    }
}

QString CPageUpdate::updateNamePath()
{
    const QString data = dataPath();
    return data.isEmpty() ? QString() : data + QStringLiteral("/updatename");
}

QString CPageUpdate::takeUpdateName()
{
    if (!startedForUpdate)
        return QString();
    const QString path = updateNamePath();
    if (path.isEmpty() || !isPresent(path))
        return QString();
    QByteArray content;
    const bool read = readRegularFile(path, MAX_NAME_BYTES, &content);
    // Deleted before it is used: an update that brings the program down is not started again
    // at the next start.
    if (!QFile::remove(path)) {
        VLOG_ERROR("file %s could not be removed, update not resumed", qUtf8Printable(path));
        return QString();
    }
    // UTF-8, as written; anything that does not decode is not a name we wrote.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8.decode(content);
    if (!read || utf8.hasError() || !isUpdateFileName(name)) {
        VLOG_ERROR("no update file name in %s", qUtf8Printable(path));
        return QString();
    }
    return name;
}

bool CPageUpdate::writeUpdateName(const QString &file)
{
    const QString path = updateNamePath();
    return !path.isEmpty() && isStorableName(file) && writeWholeFile(path, file.toUtf8());
}

bool CPageUpdate::isStorableName(const QString &name)
{
    // The name must come back as the same text from the name file (UTF-8) and name the same
    // file on the disk: a name the system could not decode holds replacement characters.
    const QByteArray utf8 = name.toUtf8();
    return !name.contains(QChar::ReplacementCharacter) && utf8.size() <= MAX_NAME_BYTES
        && QString::fromUtf8(utf8) == name && QFile::decodeName(QFile::encodeName(name)) == name;
}

int CPageUpdate::keyPressEvent(int key)
{
    // While an update runs, Enter only switches between the bar and the details.
    if (pgTimer.isActive()) {
        if (isEnterKey(key)) {
            detailsShown = !detailsShown;
            showDetails(detailsShown);
        }
        return pageId;
    }

    const bool processRunning = updateProcess && updateProcess->state() != QProcess::NotRunning;
    if (keyEventsEnabled && !processRunning) {
        if (!isEnterKey(key))
            return pageId;
        if (!details->isHidden() || !progressBar->isHidden()) {
            // An update has ended: back to the start text.
            details->hide();
            progressBar->hide();
            details->clear();
            detailsShown = false;
            enterAction();
            return -1;
        }
        if (!batteryOk())
            return -1;
        if (!global::ioManager || !global::ioManager->mountUsb(true)) {
            hintLabel->setText(QStringLiteral("No USB stick found!"));
            hintLabel->show();
            return -1;
        }
        listUpdateFiles();
    } else if (listShown) {
        if (key == Qt::Key_M || key == Qt::Key_Up) {
            lBox->setCurrentRow(std::max(lBox->currentRow() - 1, 0));
        } else if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            lBox->setCurrentRow(std::min(lBox->currentRow() + 1, lBox->count() - 1));
        } else if (isEnterKey(key)) {
            return chooseFromList(lBox->currentItem());
        }
    }
    return pageId;
}

int CPageUpdate::chooseFromList(QListWidgetItem *item)
{
    if (fileSelected(item))
        return pageId;
    enterAction();
    return -1;
}

bool CPageUpdate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lBox && event->type() == QEvent::KeyPress) {
        if (keyPressEvent(static_cast<QKeyEvent *>(event)->key()) == -1)
            leaveEditMode();
        return true;
    }
    return CStandardPage::eventFilter(watched, event);
}

bool CPageUpdate::listUpdateFiles()
{
    lBox->clear();
    const QString root = global::ioManager ? global::ioManager->getUsbPath() : QString();
    if (!root.isEmpty()) {
        // Regular files only: a link on the stick could name any file of the device.
        const QStringList files = QDir(root).entryList(
            {UPDATE_FILE_PATTERN}, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QString &file : files) {
            // A name that cannot be kept across the restart is not offered: the update would
            // resume with another file or none.
            if (isUpdateFileName(file) && isStorableName(file))
                lBox->addItem(file);
        }
    }
    lBox->addItem(QStringLiteral("BACK"));
    lBox->setCurrentRow(lBox->count() - 1);
    // The keys go to the list now.
    startKeyRepeat(false);
    listShown = true;
    lBox->show();
    lBox->raise();
    return true;
}

bool CPageUpdate::fileSelected(QListWidgetItem *item)
{
    listShown = false;
    lBox->hide();
    if (!item || lBox->row(item) == lBox->count() - 1)
        return false;
    doUpdate(item->text());
    return true;
}

int CPageUpdate::revisionOf(const QString &name)
{
    static const QRegularExpression revision(QStringLiteral("-(\\d+)\\.hex"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = revision.match(name);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok, 10);
    return ok ? value : -1;
}

bool CPageUpdate::isUpdateFileName(const QString &name)
{
    // Anchored: the whole name must match.
    static const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(UPDATE_FILE_PATTERN),
        QRegularExpression::CaseInsensitiveOption);
    return !name.contains(QLatin1Char('/')) && !name.contains(QStringLiteral(".."))
        && pattern.match(name).hasMatch();
}

bool CPageUpdate::doUpdate(const QString &file)
{
    IoManager *io = global::ioManager;
    const QString root = io ? io->getUsbPath() : QString();
    const QString path = root + QLatin1Char('/') + file;
    const QFileInfo info(path);
    if (root.isEmpty() || !isUpdateFileName(file) || !info.isFile() || info.isSymLink()) {
        hintLabel->setText(QStringLiteral("File not found!"));
        // Enter opens the list again.
        startKeyRepeat(true);
        return false;
    }

    const int rev = revisionOf(file);
    VLOG_INFO("new rev: %d current: %d", rev, BUILD_REVISION_NUMBER);
    if (rev > 0 && rev < BUILD_REVISION_NUMBER) {
        hintLabel->setText(QStringLiteral("Downgrade not allowed!"));
        startKeyRepeat(true);
        return false;
    }

    progressBar->show();
    progressBar->raise();
    pgTimer.start();
    const QString preparing = QStringLiteral("preparing update from ") + file;
    hintLabel->setText(preparing);
    appendOutput(preparing + QLatin1Char('\n'));
    setSoftkeyLegend(LEGEND_ENTER);
    // Painted at once, without processing events: nothing may run between here and the
    // hand-over to the platform.
    repaint();
    hintLabel->repaint();
    progressBar->repaint();

    if (io->updateByRestart() && !resumed) {
        if (!writeUpdateName(file)) {
            finishUpdate(-1, EXIT_STATUS_NORMAL);
            return false;
        }
        VLOG_INFO("Exiting for update");
        saveServiceData();
        QCoreApplication::exit(EXIT_CODE_FOR_UPDATE);
        return false;
    }

    int result = -1;
    const QStringList command = io->prepareUpdate(path, &result);
    hintLabel->setText(QStringLiteral("Performing update. Press enter for details."));
    // Named in the report also when the platform itself gives the result.
    updateFileName = file;
    if (!command.isEmpty() && updateProcess) {
        appendOutput(QStringLiteral("starting update...\n"));
        // The XC controller is not served while the update runs.
        stopSensors();
        // A program with its arguments, no shell: the file name is never read as a command.
        updateProcess->start(command.first(), command.mid(1));
    } else {
        finishUpdate(result, EXIT_STATUS_NORMAL);
    }
    return false;
}

void CPageUpdate::appendOutput(const QString &text)
{
    // Taken piece by piece up to each CR, so that output arriving in one chunk shows as it
    // would in pieces.
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        const qsizetype end = cr < 0 ? text.size() : cr + 1;
        QString piece = text.mid(start, end - start);
        start = end;

        QTextCursor cursor = details->textCursor();
        cursor.movePosition(QTextCursor::End);
        if (piece.contains(QLatin1Char('\r'))) {
            piece.remove(QLatin1Char('\r'));
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        }
        cursor.insertText(piece);
        details->setTextCursor(cursor);
    }
    details->ensureCursorVisible();
}

void CPageUpdate::readUpdateOutput()
{
    if (!updateProcess)
        return;
    const QByteArray output = updateProcess->readAllStandardOutput();
    if (!output.isEmpty())
        appendOutput(QString::fromLatin1(output));
    // The end arrives once as the process's end and, after a crash or a failed start, once more
    // as its error; the update finishes at the first of them.
    if (updateProcess->state() == QProcess::NotRunning && pgTimer.isActive()) {
        // A program that never ran reports a normal exit with code 0.
        const bool neverRan = updateProcess->error() == QProcess::FailedToStart;
        finishUpdate(updateProcess->exitCode(),
                     neverRan ? EXIT_STATUS_CRASHED : int(updateProcess->exitStatus()));
    }
}

void CPageUpdate::pgTimeout()
{
    progressBar->setValue(progressBar->value() + 1);
}

void CPageUpdate::showDetails(bool show)
{
    if (show) {
        details->show();
        details->raise();
        details->setFocus();
        progressBar->hide();
    } else {
        progressBar->show();
        details->hide();
    }
}

void CPageUpdate::finishUpdate(int exitCode, int exitStatus)
{
    pgTimer.stop();
    QString text = TEXT_TRY_AGAIN;
    if (exitStatus == EXIT_STATUS_NORMAL && exitCode == EXIT_CODE_SUCCESS)
        text = TEXT_SUCCESS;
    else if (exitStatus == EXIT_STATUS_NORMAL && exitCode == EXIT_CODE_WRONG_CHECKSUM)
        text = TEXT_WRONG_CHECKSUM;
    if (text == TEXT_TRY_AGAIN)
        showDetails(true);

    appendOutput(text);
    hintLabel->setText(text);
    progressBar->setValue(progressBar->maximum());
    if (text == TEXT_SUCCESS)
        appendReport();

    IoManager *io = global::ioManager;
    if (io) {
        io->syncStorage();
        io->mountUsb(false);
    }
    startKeyRepeat(true);
    // The XC controller's interface comes back; after a platform result it was never gone.
    if (io && !io->getSensors())
        io->createSensors(SensorService::SERVICE_IDLE);
}

void CPageUpdate::appendReport()
{
    IoManager *io = global::ioManager;
    const QString root = io ? io->getUsbPath() : QString();
    if (root.isEmpty())
        return;
    const QString serial = QString::number(deviceSerialNumber());
    const QString path = root + QStringLiteral("/update-%1.txt").arg(serial);

    QByteArray report;
    if (isPresent(path) && !readRegularFile(path, MAX_REPORT_BYTES, &report)) {
        VLOG_ERROR("file %s could not be opened!", qUtf8Printable(path));
        return;
    }
    const QString date = io->getDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString entry = QStringLiteral("\r\nSoftwareupdate durchgeführt / software update "
                                         "performed:\r\nDatum / date: ")
        + date + QStringLiteral("\r\nSeriennummer / serial number: ") + serial
        + QStringLiteral("\r\nUpdatedatei / update file: ") + updateFileName
        + QStringLiteral("\r\n\r\n\r\nUnterschrift / signature:\r\n\r\n\r\n\r\n");
    report += entry.toLatin1();
    if (!writeWholeFile(path, report))
        VLOG_ERROR("update report %s not written", qUtf8Printable(path));
}

void CPageUpdate::leaveEditMode()
{
    details->hide();
    if (IoManager *io = global::ioManager) {
        io->syncStorage();
        io->mountUsb(false);
    }
    CStandardPage::leaveEditMode();
}
