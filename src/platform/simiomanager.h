#pragma once

#include "platform/iomanager.h"

#include <QPointer>
#include <QTemporaryFile>
#include <QWidget>
#include <array>
#include <memory>

class QSoundEffect;

// The desktop platform: plays the alarm sounds and keeps the audio-pause (mute) LED that the
// device window draws. Everything else is the base's.
class SimIoManager : public IoManager
{
    Q_OBJECT

public:
    static constexpr int SOUND_COUNT = 4;

    // skin: the device window, repainted when the LED changes; not owned, may be null.
    explicit SimIoManager(QWidget *skin);
    ~SimIoManager() override;

    // Sounds 1-4: the low, medium, high and high-plus alarm sound, played once; false for
    // every other id and for a sound whose copy could not be made.
    bool playSound(int soundId) override;
    void setMuteLed(bool on) override;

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
};
