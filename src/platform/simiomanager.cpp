#include "simiomanager.h"

#include "app/logging.h"
#include "platform/datadirectory.h"
#include "platform/fileaccess.h"
#include "platform/serialline.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

namespace {

const char *const SOUND_RESOURCES[SimIoManager::SOUND_COUNT] = {
    ":/Resources/alarm_low.wav",
    ":/Resources/alarm_medium.wav",
    ":/Resources/alarm_high.wav",
    ":/Resources/alarm_highplus.wav",
};

// Grace beyond a sound's length before a playback that never reported its end is dropped.
constexpr int PLAYBACK_GRACE_MS = 1000;

// Length of a canonical PCM WAV file, from its byte rate and size.
int wavLengthMs(const QByteArray &wav)
{
    if (wav.size() < 44)
        return 0;
    const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
    if (byteRate == 0)
        return 0;
    return int(qint64(wav.size() - 44) * 1000 / byteRate);
}

// "alarm_low" of ":/Resources/alarm_low.wav".
QString baseNameOf(const QString &resource)
{
    return resource.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
}

// Copies a resource to a private temporary file; null when that fails.
std::unique_ptr<QTemporaryFile> copyToTemporaryFile(const QString &dir, const QString &resource,
                                                    const QByteArray &bytes)
{
    if (dir.isEmpty()) {
        VLOG_ERROR("cannot copy sound '%s'", qUtf8Printable(resource));
        return nullptr;
    }
    auto file = std::make_unique<QTemporaryFile>(dir + QLatin1Char('/') + baseNameOf(resource)
                                                 + QStringLiteral("-XXXXXX.wav"));
    // Asking for the name gives the (possibly still unnamed) file its place on disk.
    if (bytes.isEmpty() || !file->open() || !FileAccess::restrictToOwner(file->handle())
        || file->write(bytes) != bytes.size() || !file->flush() || file->fileName().isEmpty()) {
        VLOG_ERROR("cannot copy sound '%s'", qUtf8Printable(resource));
        return nullptr;
    }
    file->close();
    return file;
}

// Copies left behind by a run that was killed; unlinking removes a link itself, never its
// target.
void removeStaleCopies(const QString &dir)
{
    if (dir.isEmpty())
        return;
    QStringList patterns;
    for (const char *resource : SOUND_RESOURCES)
        patterns << baseNameOf(QString::fromLatin1(resource)) + QStringLiteral("-??????.wav");
    QDir scratch(dir);
    const QStringList stale
        = scratch.entryList(patterns, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : stale)
        scratch.remove(name);
}

} // namespace

SimIoManager::SimIoManager(QWidget *skin)
    : skin(skin)
{
    const QString dir = DataDirectory::tempPath();
    removeStaleCopies(dir);
    for (int i = 0; i < SOUND_COUNT; ++i) {
        const QString resource = QString::fromLatin1(SOUND_RESOURCES[i]);
        QFile source(resource);
        const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
        soundFiles[i] = copyToTemporaryFile(dir, resource, bytes);
        soundLengthMs[i] = wavLengthMs(bytes);
    }
}

SimIoManager::~SimIoManager()
{
    // Stop the playbacks before their files go.
    qDeleteAll(findChildren<QSoundEffect *>(QString(), Qt::FindDirectChildrenOnly));
    for (int fd : std::as_const(serialDescriptors))
        SerialLine::close(fd);
}

bool SimIoManager::playSound(int soundId)
{
    if (soundId < 1 || soundId > SOUND_COUNT)
        return false;
    const int index = soundId - 1;
    if (!soundFiles[index])
        return false;
    if (!hasAudioOutput())
        return true;

    // One effect per request, so a second request overlaps the first.
    auto *effect = new QSoundEffect(this);
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    // An output that goes away mid-play never reports the end.
    QTimer::singleShot(soundLengthMs[index] + PLAYBACK_GRACE_MS, effect, &QObject::deleteLater);
    effect->setSource(QUrl::fromLocalFile(soundFiles[index]->fileName()));
    effect->play();
    return true;
}

void SimIoManager::setMuteLed(bool on)
{
    muteLed = on;
    if (skin)
        skin->update();
}

int SimIoManager::activeSoundCount() const
{
    return int(findChildren<QSoundEffect *>(QString(), Qt::FindDirectChildrenOnly).size());
}

bool SimIoManager::hasAudioOutput() const
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

QString SimIoManager::serialNode(const QString &device)
{
    if (device == QLatin1String(TEST_BENCH_PORT)) {
        const QString replacement = qEnvironmentVariable(SERIAL_PORT_VARIABLE);
        if (!replacement.isEmpty())
            return replacement;
    }
    return device;
}

int SimIoManager::openFd(const char *device, int baudRate)
{
    if (!device)
        return -1;
    const int fd = SerialLine::open(serialNode(QString::fromLocal8Bit(device)), baudRate);
    if (fd >= 0)
        serialDescriptors.insert(fd);
    return fd;
}

bool SimIoManager::closeFd(int fd)
{
    if (!serialDescriptors.remove(fd))
        return false;
    return SerialLine::close(fd);
}

int SimIoManager::readFd(int fd, char *buffer, int size, int timeoutMs)
{
    if (!serialDescriptors.contains(fd))
        return -1;
    return SerialLine::read(fd, buffer, size, timeoutMs);
}

int SimIoManager::writeFd(int fd, const char *data, int length)
{
    if (!serialDescriptors.contains(fd))
        return -1;
    return SerialLine::write(fd, data, length);
}
