#include "screenshot.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/savefile.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "platform/datadirectory.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMutexLocker>
#include <QWidget>
#include <limits>

namespace {

constexpr const char *FOLDER = "screenshots";
constexpr int NOTICE_X = 240;
constexpr int NOTICE_Y = 150;
constexpr int NOTICE_PIXEL_SIZE = 25;

} // namespace

Screenshot::Screenshot(QWidget *view)
    : Thread(STACK_SIZE)
    , view(view)
{
    notice = new QLabel(view);
    notice->setAutoFillBackground(true);
    setWidgetColors(notice, Qt::blue, Qt::gray);
    QFont font(FontCollection::getFontFamily());
    font.setBold(true);
    font.setPixelSize(NOTICE_PIXEL_SIZE);
    notice->setFont(font);
    notice->move(NOTICE_X, NOTICE_Y);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    notice->hide();

    // finished() comes from the worker; the slot touches a widget, so it is queued.
    VASSERT(connect(this, &QThread::finished, this, &Screenshot::FileIoDone, Qt::QueuedConnection));
}

Screenshot::~Screenshot()
{
    {
        QMutexLocker locker(&stopMutex);
        stopping = true;
        stopWake.wakeAll();
    }
    wait();
    // A write that ended during the switch-off still counts.
    takeResult();
    delete notice.data();
}

bool Screenshot::trigger()
{
    if (isRunning() || !armed || !global::datenpool)
        return false;
    // The previous write may have ended without its queued FileIoDone having run yet.
    FileIoDone();

    IntegerEinstellParameter *screenshotNo
        = global::datenpool->getEPByID(EinstellParameterSet::ScreenshotNo);
    if (!screenshotNo || !VCHECK(global::ioManager) || !VASSERT(view && notice))
        return false;
    number = screenshotNo->value();
    platform = global::ioManager;
    dataPath = platform->getDataPath();

    if (!noSpace) {
        picture = view->grab().toImage();
        grabbed = true;
        notice->setText(QStringLiteral("Taking screenshot %1, please wait.").arg(number));
    } else {
        grabbed = false;
        notice->setText(QStringLiteral("Not taking screenshot, not enough space."));
    }
    notice->adjustSize();
    notice->show();
    notice->raise();
    start(QThread::IdlePriority);
    return true;
}

void Screenshot::FileIoDone()
{
    // A late delivery from an earlier write while the next one runs: that one ends with its
    // own call.
    if (isRunning())
        return;
    takeResult();
    if (notice)
        notice->hide();
}

void Screenshot::takeResult()
{
    if (!numberAdvanced)
        return;
    numberAdvanced = false;
    if (!global::datenpool)
        return;
    if (IntegerEinstellParameter *screenshotNo
        = global::datenpool->getEPByID(EinstellParameterSet::ScreenshotNo))
        screenshotNo->setValue(number);
}

void Screenshot::pause()
{
    QMutexLocker locker(&stopMutex);
    if (!stopping)
        stopWake.wait(&stopMutex, noSpacePauseMs);
}

void Screenshot::run()
{
    const QString dname = QLatin1String(FOLDER);
    QDir d(dataPath);
    // Owner-only whatever the umask, an older folder too; a link or another kind of file in
    // its place is refused.
    const bool existed = d.exists(dname);
    const bool usable = DataDirectory::ensurePrivateDirectory(d.filePath(dname));
    if (!existed && !usable)
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "!d.mkdir(dname)");
    // Without its own folder nothing is written or deleted: the data directory holds the
    // device's other files.
    if (!usable || !d.cd(dname)) {
        logging::checkFailed(Q_FUNC_INFO, __LINE__, "!d.cd(dname)");
        return;
    }

    const QString fname = d.absolutePath()
        + QStringLiteral("/%1-%2.png")
              .arg(number)
              .arg(platform->getDateTime().toLocalTime().toString(
                  QStringLiteral("yyyy-MM-dd_hhmmss")));

    const qint64 freeSpace
        = platform->getFreeSpace(QFile::encodeName(d.absolutePath()).constData());
    noSpace = freeSpace <= MIN_FREE_SPACE;

    if (noSpace) {
        pause();
    } else if (grabbed) {
        // Owner-only whatever the umask, and never half written under its name.
        SaveFile file(fname);
        const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const bool written = opened && picture.save(&file, "PNG");
        file.close();
        if (!written || !file.committed())
            logging::checkFailed(Q_FUNC_INFO, __LINE__, "!image.save(fname, \"PNG\")");
        number = number < std::numeric_limits<int>::max() ? number + 1 : 0;
        numberAdvanced = true;
    }

    const QFileInfoList files = d.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
    for (qsizetype i = KEEP_FILES; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}
