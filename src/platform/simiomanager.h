#pragma once

#include "platform/iomanager.h"

#include <QPointer>
#include <QSet>
#include <QTemporaryFile>
#include <QWidget>
#include <array>
#include <memory>

class QSoundEffect;

// The desktop platform: plays the alarm sounds, keeps the audio-pause (mute) LED that the
// device window draws and opens real serial lines on the host, so that a test bench can be
// connected through a USB-serial converter. Everything else is the base's.
class SimIoManager : public IoManager
{
    Q_OBJECT

public:
    static constexpr int SOUND_COUNT = 4;
    // The test bench's converter; CORVANA_SERIAL_PORT names another node in its place (a
    // pseudo-terminal, for a bench driven from another program).
    static constexpr const char *TEST_BENCH_PORT = "/dev/ttyUSB0";
    static constexpr const char *SERIAL_PORT_VARIABLE = "CORVANA_SERIAL_PORT";

    // skin: the device window, repainted when the LED changes; not owned, may be null.
    explicit SimIoManager(QWidget *skin);
    ~SimIoManager() override;

    // Sounds 1-4: the low, medium, high and high-plus alarm sound, played once; false for
    // every other id and for a sound whose copy could not be made.
    bool playSound(int soundId) override;
    void setMuteLed(bool on) override;

    // Serial lines: raw, 8N1, no flow control (SerialLine). Only descriptors opened here are
    // read, written or closed.
    int openFd(const char *device, int baudRate) override;
    bool closeFd(int fd) override;
    int readFd(int fd, char *buffer, int size, int timeoutMs) override;
    int writeFd(int fd, const char *data, int length) override;
    // The node opened for a device path.
    static QString serialNode(const QString &device);

    bool isMuteLedOn() const { return muteLed; }
    // Playbacks not yet finished.
    int activeSoundCount() const;

protected:
    // Without an output device a sound effect never reports its end, so nothing is started.
    virtual bool hasAudioOutput() const;

private:
    bool muteLed = false;
    // Copies of the compiled-in sounds on disk; null where the copy failed.
    std::array<std::unique_ptr<QTemporaryFile>, SOUND_COUNT> soundFiles;
    std::array<int, SOUND_COUNT> soundLengthMs {};
    QPointer<QWidget> skin;
    QSet<int> serialDescriptors;
};
