/*
 * Gives fuzz targets a private data directory, file helpers, a device that can be switched on
 * again and again, and a reader for the input bytes. setUp() must run first, because dataPath()
 * and dataFile() build on the directory it creates. Device keeps one platform double and
 * repository while switchOn() replaces the data pool, so files written in one session are read in
 * the next. state() and invalidState() look into the current pool and are valid only between
 * switchOn() and switchOff().
 */
#include "fuzzsupport.h"

#include "app/globals.h"
#include "app/resourceinit.h"
#include "datapool/datenpool.h"
#include "datapool/datenpoolfile.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace FuzzSupport {

namespace {

QString dataDirectory;

void removeDataDirectory()
{
    // QDir takes an empty path as the current directory, so without this test the working
    // directory would be deleted.
    if (!dataDirectory.isEmpty())
        QDir(dataDirectory).removeRecursively();
}

} // namespace

void setUp(int *argc, char ***argv)
{
    // A filled path marks the set-up as done; a second run would build a second QApplication,
    // which Qt does not allow.
    if (!dataDirectory.isEmpty())
        return;
    QByteArray pattern = qgetenv("TMPDIR");
    if (pattern.isEmpty())
        pattern = "/tmp";
    pattern += "/corvana-fuzz-XXXXXX";
    // mkdtemp() replaces the X characters in place, so from here on pattern holds the real path.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    dataDirectory = QString::fromLocal8Bit(pattern);
    // Handlers run at a normal exit only: after std::abort() in fail() the directory stays on
    // disk.
    std::atexit(removeDataDirectory);
    qputenv("CORVANA_DATA_DIR", pattern);
    qputenv("CORVANA_USB_DIR", pattern + "/usb");
    // Must be set before the QApplication is built, which chooses its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives as long as the process: libFuzzer ends it from inside its loop.
    static QApplication *application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    initCorvanaResources();
}

QString dataPath()
{
    return dataDirectory;
}

QString dataFile(const QString &name)
{
    return dataDirectory + QLatin1Char('/') + name;
}

void fail(const char *file, int line, const char *condition, const QString &detail)
{
    std::fprintf(stderr, "%s:%d: fuzz property failed: %s\n%s\n", file, line, condition,
                 qUtf8Printable(detail));
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so snapshot() cannot tell the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // restore() passes keys with subfolders, such as "a/b.dat", whose folder may not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(__FILE__, __LINE__, "writeFile", path);
}

void removeFile(const QString &path)
{
    QFile::remove(path);
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir base(folder);
    // Only files are listed, so an empty subfolder leaves no trace in the snapshot and restore()
    // does not bring it back.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(base.relativeFilePath(path), readFile(path));
    }
    return files;
}

void restore(const QString &folder, const QMap<QString, QByteArray> &files)
{
    QDir(folder).removeRecursively();
    // Needed for an empty snapshot, where no writeFile() call would create the folder again.
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(folder + QLatin1Char('/') + it.key(), it.value());
}

QString differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    // The first pass finds removed and changed files, the second only added ones. From {a, b} to
    // {b with new content, c} the result is "a removed, b changed, c added"; equal snapshots give
    // an empty string.
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key() + QStringLiteral(" removed");
        else if (after.value(it.key()) != it.value())
            changed << it.key() + QStringLiteral(" changed");
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            changed << it.key() + QStringLiteral(" added");
    }
    return changed.join(QStringLiteral(", "));
}

Device::Device()
{
    io.setWallDateTime(QDateTime::fromSecsSinceEpoch(NOW));
    repository = std::make_unique<RepositoryUtilities>();
    global::repository = repository.get();
}

Device::~Device()
{
    switchOff();
    global::repository = nullptr;
}

DatenPool &Device::switchOn()
{
    switchOff();
    io.uptimeBase = 0;
    io.clearRecords();
    pool = std::make_unique<DatenPool>();
    // Published before init(), so that whatever init() reaches through global::datenpool is
    // already this pool.
    global::datenpool = pool.get();
    pool->init();
    return *pool;
}

void Device::switchOff()
{
    // Clears the global pointer only if it is this device's pool, and does so before the pool is
    // destroyed.
    if (global::datenpool == pool.get())
        global::datenpool = nullptr;
    pool.reset();
}

QByteArray Device::state() const
{
    DatenPoolFile::Header header;
    // The uptime is the one value taken from the platform double; the rest comes from the pool.
    header.uptime = io.getUptimeBase();
    header.filterChangeTime = pool->filterChangeTime;
    header.lastFunctionCheckTime = pool->lastFunctionCheckTime;
    std::copy(std::begin(pool->serialNumbers), std::end(pool->serialNumbers),
              std::begin(header.serialNumbers));
    header.btAddress = pool->btAddress;
    header.activeLanguageIndex = pool->getActiveLanguageIndex();
    std::copy(std::begin(pool->modeEnabled), std::end(pool->modeEnabled),
              std::begin(header.modeEnabled));
    return DatenPoolFile::encode(header, *pool->getEPSet());
}

QString Device::invalidState() const
{
    const int languages = int(pool->getLanguageList().size());
    if (pool->getActiveLanguageIndex() < 0 || pool->getActiveLanguageIndex() >= languages)
        return QStringLiteral("language %1").arg(pool->getActiveLanguageIndex());
    for (const IntegerEinstellParameter *setting : pool->getEPSet()->getEinstellParameter()) {
        if (!setting->persistent())
            continue;
        const auto outside = [setting](int value) {
            return value < setting->lowerLimit() || value > setting->upperLimit();
        };
        if (outside(setting->value()))
            return setting->name() + QStringLiteral(" = %1").arg(setting->value());
        for (int mode = 0; mode < Modus::COUNT; ++mode) {
            for (int group = 0; group < IntegerEinstellParameter::PATIENT_TYPE_COUNT; ++group) {
                int preset = 0;
                // A mode and group without a preset return false and are skipped, so the initial 0
                // is never judged.
                if (setting->getPresetTableValue(
                        mode, IntegerEinstellParameter::PATIENT_TYPE(group), &preset)
                    && outside(preset))
                    return setting->name()
                        + QStringLiteral(" preset %1/%2 = %3").arg(mode).arg(group).arg(preset);
            }
        }
    }
    const int mode = pool->getEPByID(EinstellParameterSet::B_MODE)->value();
    if (mode < 0 || mode >= Modus::COUNT)
        return QStringLiteral("B_MODE = %1").arg(mode);
    return QString();
}

Input::Input(const uint8_t *data, size_t size)
    : data(data)
    , size(size)
{
}

quint8 Input::byte()
{
    return position < size ? data[position++] : 0;
}

quint16 Input::word()
{
    // Reading the low byte in its own statement fixes the order: 0x34 0x12 gives 0x1234, and a
    // lone last byte 0x34 gives 0x0034.
    const quint16 low = byte();
    return quint16(low | (quint16(byte()) << 8));
}

QByteArray Input::take(size_t n)
{
    // The inner qMin keeps the unsigned subtraction from wrapping. With size 10 and position 7,
    // take(5) returns 3 bytes.
    const size_t count = qMin(n, size - qMin(position, size));
    const QByteArray bytes(reinterpret_cast<const char *>(data) + position, int(count));
    position += count;
    return bytes;
}

QByteArray Input::rest()
{
    return take(size);
}

} // namespace FuzzSupport
