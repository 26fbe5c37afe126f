#pragma once

#include "app/startoptions.h"
#include "platform/simiomanager.h"
#include "shell/popupmenu.h"
#include "shell/skinarea.h"

#include <QCheckBox>
#include <QEvent>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DatenPool;
class QTimer;
class TerminationSignals;

// The program's window: the picture of the device's front with its clickable keys, the
// device screen inside it, and the switch that turns the simulated device on and off.
class Skin : public QWidget
{
    Q_OBJECT

public:
    // How long the power area is held before the device switches off.
    static constexpr int POWER_OFF_HOLD_MS = 2000;

    // Reads the skin file and switches the device on. A skin file that cannot be opened
    // ends the program with exit status 1.
    explicit Skin(const QString &skinFile, const StartOptions &options);
    ~Skin() override;

    // Switches the simulated device on (global objects, then the device widget) or off
    // (the device widget, then the global objects).
    void powerOn(bool on);

    // The language code for a locale name: upper case, underscores as hyphens ("de_AT" ->
    // "DE-AT").
    // Shift, Ctrl, Alt, Meta, Caps Lock and their kin: pressed or released alone they are no
    // device key, and the key typed with them is the same key as without.
    static bool isModifierKey(int key);

    // A device without stored data speaks the system's language, or one of its family.
    static void chooseSystemLanguage(DatenPool *pool, const QString &localeName);
    static QString languageCodeOfLocale(const QString &localeName);
    // The first language whose first three characters are those of the code ("DE-AT" finds
    // "DE-DE"); empty when there is none.
    static QString languageWithSamePrefix(const QString &code, const QStringList &languages);

    const std::vector<std::unique_ptr<SkinArea>> &skinAreas() const { return areas; }
    const SkinArea *powerButtonArea() const { return powerArea; }
    QWidget *deviceWidget() const { return device; }
    QRect screenRect() const { return screenRectangle; }
    QRectF muteLedRect() const { return ledRect; }
    bool isServiceMode() const { return serviceMode; }
    PopupMenu &developerMenu() { return popupMenu; }
    // True while the device is being switched on or off.
    bool isSwitching() const { return switching; }
    // True once the window has closed to end the program. A close before the event loop runs
    // (a termination signal taken while the device was switched on) has no loop to end: the
    // caller then ends the program without running one.
    bool hasEnded() const { return ended; }

public slots:
    void shutdown();
    // Switches the device off and closes the window, which ends the program with exit code 0:
    // the release of the close area, SIGINT, SIGTERM and SIGHUP.
    void endProgram();
    void checkStateChanged(int state);

protected:
    // Typed keys pass here before they reach the device widget or any of its filters.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void readSkinFile(const QString &fileName);
    // Keeps of the picture of the pressed keys only what lies under the areas.
    void loadDownPictures(const QString &fileName);
    SkinArea *areaAt(const QPoint &position) const;
    void sendKey(QEvent::Type type, int keyCode);
    void switchOn();
    void switchOff();
    // Runs the action now, or once the switch in progress is complete.
    void whenIdle(std::function<void()> action);
    void runDeferred();

    QPoint pressPosition;
    bool pressed = false;
    int currentKey = 0;
    SkinArea *pressedArea = nullptr;
    SkinArea *hoverArea = nullptr;
    QString upPictureName;
    QString downPictureName;
    QPixmap upPicture;
    bool downPicturesLoaded = false;
    std::vector<std::unique_ptr<SkinArea>> areas;
    SkinArea *powerArea = nullptr;
    QTimer *shutdownTimer = nullptr;
    TerminationSignals *terminationSignals = nullptr;
    QWidget *device = nullptr;
    // The command line's switches, for every device widget made.
    StartOptions startOptions;
    bool serviceMode = false;
    SimIoManager platform;
    QRect screenRectangle;
    // The audio-pause LED, from the skin file's `led` element; empty (no LED) without one.
    QRectF ledRect;
    PopupMenu popupMenu;
    QCheckBox operatorModeBox;

    bool switching = false;
    bool runningDeferred = false;
    bool destroying = false;
    bool ended = false;
    // Requests that arrived while the device was being switched, in arrival order.
    QList<std::function<void()>> deferred;
};
