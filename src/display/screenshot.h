#pragma once

#include "platform/thread.h"

#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWaitCondition>

class IoManager;
class QLabel;
class QWidget;

// Saves a picture of the device screen as "screenshots/<n>-yyyy-MM-dd_hhmmss.png" in the
// data directory and keeps the newest 25. The grab, the notice and the setting
// "ScreenshotNo" stay on the GUI thread; the worker only encodes, writes and deletes files,
// so the screen never waits for the disk.
class Screenshot : public Thread
{
    Q_OBJECT

public:
    static constexpr int STACK_SIZE = 131072;
    // At this much free space or less nothing is written.
    static constexpr qint64 MIN_FREE_SPACE = 2097152;
    static constexpr int KEEP_FILES = 25;
    // How long a request that found too little space keeps its notice up.
    static constexpr unsigned long NO_SPACE_PAUSE_MS = 2000;

    // The view is the widget whose picture is taken; the notice is its child. The object
    // itself has one owner, the part that creates it.
    explicit Screenshot(QWidget *view);
    // Waits for a write in progress (a pause for lack of space is cut short).
    ~Screenshot() override;

    // Starts one picture; false when the worker still runs, the object is not armed or there
    // is no data pool.
    bool trigger();

    void setNoSpacePause(unsigned long ms) { noSpacePauseMs = ms; }

    // Set by the key handling while HK0 is held and no picture is being written.
    bool armed = false;

public slots:
    // Hides the notice and stores the next number; runs on the GUI thread after a write.
    void FileIoDone();

protected:
    void run() override;

private:
    // Stores the number the worker counted up in "ScreenshotNo" (GUI thread, worker idle).
    void takeResult();
    void pause();

    // The running number of the picture being written; counted up by the worker.
    int number = -1;
    // Set by every write to whether the free space was too small.
    bool noSpace = false;
    QImage picture;
    QPointer<QLabel> notice;
    QWidget *view;
    // Handed to the worker by trigger.
    bool grabbed = false;
    QString dataPath;
    IoManager *platform = nullptr;
    unsigned long noSpacePauseMs = NO_SPACE_PAUSE_MS;
    // The worker counted the number up; the GUI thread has not stored it yet.
    bool numberAdvanced = false;

    QMutex stopMutex;
    QWaitCondition stopWake;
    bool stopping = false;
};
