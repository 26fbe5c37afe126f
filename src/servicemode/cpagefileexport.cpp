/*
 * Copies logs, missions and screenshots to a USB stick and moves the presets both ways, one action
 * per menu row. keyPressEvent mounts the stick, lets runRowAction choose the action by cursorRow,
 * unmounts and writes the outcome into the row. The actions run synchronously inside the key
 * handler, so progress reaches the screen only through showStatus. Exported files go through
 * SaveFile, and success is read from committed() after close(). Logs, missions and screenshots
 * land in a folder named after the serial number, while the presets sit at the stick's root.
 */
#include "cpagefileexport.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/md5xml.h"
#include "datapool/savefile.h"
#include "datapool/xmldatenpool.h"
#include "missions/metainfo.h"
#include "missions/missionfile.h"
#include "platform/datadirectory.h"
#include "platform/fileaccess.h"
#include "platform/iomanager.h"
#include "servicemode/cdoublelabel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

const char *const LEFT_TEXTS[CPageFileExport::LEFT_ROWS]
    = {"Service Files", "Mission Logs", "Screenshots", "Export Presets", "Import Presets"};
// One entry more than on the left, because BACK has no text beside it. The other rows must match
// the ROW_ constants that runRowAction switches on.
const char *const RIGHT_TEXTS[CPageFileExport::RIGHT_ROWS]
    = {"export", "export", "export", "export", "import", "BACK"};

constexpr QRect HINT_GEOMETRY {85, 350, 630, 50};
constexpr qint64 COPY_CHUNK = 65536;
// Far beyond any log half or screenshot; a larger file is not copied.
constexpr qsizetype MAX_COPY_BYTES = qsizetype(256) * 1024 * 1024;

// Where the platform keeps the debug log halves on the device.
const QString DEBUG_LOG_FOLDER = QStringLiteral("/application/DebugLog");

qint32 deviceSerialNumber()
{
    // Without a data pool the serial number is 0, and the export folder becomes "Kavix-SN0".
    return global::datenpool ? global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE] : 0;
}

QString dataPath()
{
    return global::ioManager ? global::ioManager->getDataPath() : QString();
}

// Something, a link included, stands at the path.
bool isPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Appends a regular file to data; a link or anything else that is not a regular file fails
// like a missing one.
bool appendFile(QByteArray *data, const QString &path)
{
    QFile in;
    if (!FileAccess::openRegularFileForReading(in, path))
        return false;
    // A file of 150000 bytes takes three rounds: 65536, 65536 and 18928. An empty file skips the
    // loop and counts as read.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(COPY_CHUNK);
        // An empty chunk before the end means the read failed, and stopping here also keeps the
        // loop from spinning. The data may already hold an earlier source, so the limit applies to
        // the joined result, not to each file alone.
        if (chunk.isEmpty() || data->size() + chunk.size() > MAX_COPY_BYTES)
            return false;
        data->append(chunk);
    }
    return in.error() == QFileDevice::NoError;
}

// Writes the files one after the other into target, replacing it in one step. The sources
// are read first, so that the target is left as it was when any of them cannot be read.
bool writeConcatenated(const QString &target, const QStringList &sources)
{
    QByteArray data;
    for (const QString &source : sources) {
        if (!appendFile(&data, source)) {
            VLOG_ERROR("could not read %s", qUtf8Printable(source));
            return false;
        }
    }
    SaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        VLOG_ERROR("file %s could not be opened!", qUtf8Printable(target));
        return false;
    }
    out.write(data);
    out.close();
    // The result of write() is not looked at; committed() is the one answer to whether the target
    // was replaced, and it is asked only after close().
    return out.committed();
}

// A log as its older half (when there is one) followed by its current half.
bool mergeLog(const QString &current, const QString &older, const QString &target)
{
    QStringList sources;
    // The older half may be missing, as before the first rollover. If it is present but
    // unreadable, a link for instance, the merge fails instead of passing the current half off as
    // the whole log. The current half is required.
    if (isPresent(older))
        sources << older;
    sources << current;
    return writeConcatenated(target, sources);
}

void showStatus(QLabel *status, const QString &text)
{
    // Callers may pass no label, in which case the export runs without progress texts.
    if (!status)
        return;
    status->setText(text);
    // Painted at once: processing events here would let keys, or switching the device off,
    // run inside the export.
    status->repaint();
}

} // namespace

CPageFileExport::CPageFileExport(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
{
}

void CPageFileExport::enterAction()
{
    CStandardPage::enterAction();
    headerLabels[0]->setText(QStringLiteral("File Import/Export"));
    for (int i = 0; i < LEFT_ROWS; ++i)
        leftLabels[i]->setPlainText(QString::fromLatin1(LEFT_TEXTS[i]));
    for (int i = 0; i < RIGHT_ROWS; ++i)
        rightLabels[i]->setPlainText(QString::fromLatin1(RIGHT_TEXTS[i]));
    cursorRow = 0;
    leftRowCount = LEFT_ROWS;
    rightRowCount = RIGHT_ROWS;
    hintLabel->setGeometry(HINT_GEOMETRY);
    hintLabel->setText(QString());
    hintLabel->show();
    showRows();
    clearRows();
    setSoftkeyLegend(LEGEND_USUAL);
}

bool CPageFileExport::enterEditMode()
{
    CStandardPage::enterEditMode();
    hintLabel->setText(QString());
    hintLabel->show();
    return true;
}

void CPageFileExport::leaveEditMode()
{
    CStandardPage::leaveEditMode();
}

int CPageFileExport::keyPressEvent(int key)
{
    // While key events are off, no key reaches the row actions: Enter only starts them again, and
    // other keys are swallowed.
    if (!keyEventsEnabled) {
        if (isEnterKey(key)) {
            startKeyRepeat(true);
            rightLabels[0]->setPlainText(QStringLiteral("OK"));
            hintLabel->setText(QString());
        }
        return pageId;
    }

    hintLabel->setText(QString());
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
        return pageId;
    }
    if (!isEnterKey(key))
        return pageId;
    // Tested before the stick is mounted, so that the page can be left without one; -1 ends edit
    // mode.
    if (isBackSelected())
        return -1;

    IoManager *io = global::ioManager;
    if (!io || !io->mountUsb(true)) {
        hintLabel->setText(QStringLiteral("Insert USB stick and retry!"));
        return pageId;
    }
    // Keys that arrive during the action, and within the guard time after it, are dropped.
    startKeyRepeat(false);
    // The success text is preset for the exports; the import replaces it when it succeeds.
    QString text = QStringLiteral("exported");
    const bool result = runRowAction(&text);
    // There is no return between the successful mount and this line, so the stick is released
    // after a failed action too. It must follow runRowAction, whose files are closed by the time
    // it returns.
    io->mountUsb(false);
    // The outcome takes the place of the row's "export" or "import", which enterAction writes
    // again.
    rightLabels[cursorRow]->setPlainText(result ? text : QStringLiteral("failed"));
    setItemHighlight(cursorRow, CLabel::STYLE_SELECTED);
    startKeyRepeat(true);
    return pageId;
}

bool CPageFileExport::runRowAction(QString *text)
{
    switch (cursorRow) {
    case ROW_SERVICE_FILES:
        return exportServiceFiles();
    case ROW_MISSIONS: {
        const QString dir = getUsbPath(QStringLiteral("missions"));
        return !dir.isEmpty() && exportMissions(dir, hintLabel);
    }
    case ROW_SCREENSHOTS:
        return exportScreenshots(hintLabel);
    case ROW_EXPORT_PRESETS:
        return exportPresets();
    case ROW_IMPORT_PRESETS:
        if (!importPresets())
            return false;
        *text = QStringLiteral("imported");
        return true;
    default:
        return false;
    }
}

QString CPageFileExport::getUsbPath(const QString &sub)
{
    // An empty result stands for any failure, from no platform to a refused folder, and callers
    // must test for it: appending a file name to it would give a path outside the stick.
    const QString root = global::ioManager ? global::ioManager->getUsbPath() : QString();
    if (root.isEmpty())
        return QString();
    // Checked without a trailing "/", which would let a link in the folder's place through.
    const QString folder = root + QStringLiteral("/Kavix-SN%1").arg(deviceSerialNumber());
    // Without a sub-folder the path ends in "/", so exportServiceFiles appends file names
    // directly; with one it does not, and the caller adds the separator. With serial number 1234
    // and "missions" the path ends in "/Kavix-SN1234/missions".
    const QString path
        = sub.isEmpty() ? folder + QLatin1Char('/') : folder + QLatin1Char('/') + sub;
    // The stick is not ours: a link standing for a folder is refused, never written through.
    const bool made = DataDirectory::ensurePrivateDirectory(folder, false)
        && (sub.isEmpty() || DataDirectory::ensurePrivateDirectory(path, false));
    if (!made) {
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "!d.mkpath(dir)");
        return QString();
    }
    return path;
}

bool CPageFileExport::exportServiceFiles()
{
    const QString folder = getUsbPath(QString());
    const QString data = dataPath();
    if (folder.isEmpty() || data.isEmpty() || !global::ioManager)
        return false;
    const QString serial = QString::number(deviceSerialNumber());
    const QString debugFolder = global::ioManager->devicePath(DEBUG_LOG_FOLDER);

    bool ok = mergeLog(debugFolder + QStringLiteral("/debug-1.zq"),
                       debugFolder + QStringLiteral("/debug-2.zq"),
                       folder + QStringLiteral("debug-SN%1.zq").arg(serial));
    // The merge stands before "&& ok" so that it runs even after an earlier one failed: a missing
    // debug log must not keep the alarm and error logs off the stick. The row still reports the
    // failure.
    ok = mergeLog(data + QStringLiteral("/AlarmLog-1.txt"),
                  data + QStringLiteral("/AlarmLog-2.txt"),
                  folder + QStringLiteral("AlarmLog-SN%1.txt").arg(serial))
        && ok;
    ok = mergeLog(data + QStringLiteral("/ErrorLog-1.txt"),
                  data + QStringLiteral("/ErrorLog-2.txt"),
                  folder + QStringLiteral("ErrorLog-SN%1.txt").arg(serial))
        && ok;
    return ok;
}

bool CPageFileExport::exportMissions(const QString &dir, QLabel *status)
{
    return exportMissions(dir, status, MissionText::hintColumns(), MISSION_READ_TIMEOUT_MS);
}

bool CPageFileExport::exportMissions(const QString &dir, QLabel *status,
                                     const MissionText::Columns &columns, int readTimeoutMs)
{
    if (dir.isEmpty())
        return false;
    // Two kinds of failure are treated differently below. A mission that cannot be read is skipped
    // and the rest still go out, while a file that cannot be written ends the export, since the
    // target itself is at fault. With no missions at all the result is true.
    qint32 counter = 0;
    const MetaInfo::MissionList missions = MetaInfo::getMissions(counter);
    bool ok = true;
    for (const auto &mission : missions) {
        const QString name = mission->getFileName();
        QByteArray text;
        {
            // A read-only file reads the mission on its own thread and then ends.
            MissionFile reader(mission.get(), true);
            // The wait comes first, so the complete flag is looked at only once the reading thread
            // has ended. The time limit applies to each mission, not to the whole export.
            const bool read
                = reader.wait(QDeadlineTimer(readTimeoutMs)) && reader.getRecords().complete.load();
            if (!read) {
                // Half a mission would pass for the whole one on the stick.
                VLOG_ERROR("mission %s not completely read, not exported", qUtf8Printable(name));
                ok = false;
                continue;
            }
            // The text is built from a copy of the records while the reader still exists; the
            // reader is gone before the stick is written to.
            text = MissionText::format(reader.getRecords().copy(), mission->entryCount.load(),
                                       columns, name);
        }

        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".txt");
        SaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            VLOG_ERROR("file %s could not be opened!", qUtf8Printable(path));
            showStatus(status, QString());
            return false;
        }
        showStatus(status, QStringLiteral("Exporting mission %1...").arg(mission->number));
        file.write(text);
        file.close();
        if (!file.committed()) {
            showStatus(status, QString());
            return false;
        }
    }
    showStatus(status, QString());
    return ok;
}

bool CPageFileExport::exportScreenshots(QLabel *status)
{
    showStatus(status, QStringLiteral("Exporting screenshot, please wait..."));
    const QString target = getUsbPath(QStringLiteral("screenshots"));
    const QString data = dataPath();
    showStatus(status, QString());
    if (target.isEmpty() || data.isEmpty())
        return false;

    const QDir source(data + QStringLiteral("/screenshots"));
    // Links are left out of the list here, because appendFile would refuse them and turn the whole
    // export into a failure.
    const QStringList files
        = source.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    // Having nothing to copy counts as a failure, so the row does not claim an export that put no
    // file on the stick.
    if (files.isEmpty())
        return false;
    bool ok = true;
    for (const QString &name : files) {
        // A list of one source makes this a plain copy with the same one-step replacement. The
        // call stands before "&& ok", so one unreadable screenshot does not stop the others.
        ok = writeConcatenated(target + QLatin1Char('/') + name, {source.filePath(name)}) && ok;
    }
    return ok;
}

QString CPageFileExport::presetsPath()
{
    // Shared by export and import, and free of the serial number, so presets written by one device
    // are found by another.
    const QString root = global::ioManager ? global::ioManager->getUsbPath() : QString();
    return root.isEmpty() ? QString() : root + QStringLiteral("/vq-presets.xml");
}

bool CPageFileExport::exportPresets()
{
    const QString path = presetsPath();
    if (path.isEmpty())
        return false;
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        VLOG_ERROR("file %s could not be opened!", qUtf8Printable(path));
        return false;
    }
    // The whole document is built and signed in memory first, then written in one call.
    file.write(Md5Xml::sign(XmlDatenPool::exportPresets()));
    file.close();
    return file.committed();
}

bool CPageFileExport::importPresets()
{
    const QString path = presetsPath();
    // A missing stick path ends here as a failure, before the data pool's import is called.
    return !path.isEmpty() && XmlDatenPool::importPresets(path);
}
