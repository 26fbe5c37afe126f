/*
 * Draws the device's front as a frameless window, turns mouse presses on its areas into key events
 * for the device widget, and builds or tears down that widget together with the global objects.
 * The constructor reads the skin file before it sizes the window and switches the device on last.
 * Each switch goes through powerOn(), which sets a flag while it works; requests that arrive
 * meanwhile are queued and run in arrival order once it is done.
 */
#include "skin.h"

#include "app/globalalloc.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "display/corvanatransportsteuernview.h"
#include "servicemode/cservicemode.h"
#include "shell/skinfile.h"
#include "shell/terminationsignals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const QString RESOURCE_FOLDER = QStringLiteral(":/Resources/");
const QString FONT_FILE = QStringLiteral(":kavixsans.ttf");

// The whole font file; the file's own buffer is gone when this returns.
QByteArray readFont(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

Skin::Skin(const QString &skinFile, const StartOptions &options)
    : QWidget(nullptr)
    , startOptions(options)
    , platform(this)
    , popupMenu(this, options)
    , operatorModeBox(QStringLiteral("Operator-Menu"), this)
{
    // The font and the pictures are opened by resource paths, so the resources are registered
    // before either is touched.
    Q_INIT_RESOURCE(skin);

    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Corvana Transport"));

    const QString fn = FONT_FILE;
    const QByteArray fontData = readFont(fn);
    if (!fontData.isEmpty()) {
        // Added as data, every face and size of the font shares this one copy; added by
        // its resource path, each face would read a copy of its own.
        if (QFontDatabase::addApplicationFontFromData(fontData) == -1)
            logging::checkFailed(Q_FUNC_INFO, __LINE__,
                                 "QFontDatabase::addApplicationFont(fn) == -1");
    } else {
        VLOG_INFO("font file %s not found, using the system fonts", qPrintable(fn));
    }

    readSkinFile(skinFile);

    upPicture.load(RESOURCE_FOLDER + upPictureName);
    // The window is exactly as large as the picture, so the skin file's rectangles serve as widget
    // coordinates without scaling.
    setFixedSize(upPicture.size());
    // Without tracking, moves arrive only while a button is held, and the cursor would not follow
    // the areas.
    setMouseTracking(true);

    shutdownTimer = new QTimer(this);
    shutdownTimer->setObjectName(QStringLiteral("shutdownTimer"));
    shutdownTimer->setSingleShot(true);
    VASSERT(connect(shutdownTimer, &QTimer::timeout, this, &Skin::shutdown, Qt::DirectConnection));

    // Ctrl+C, a desktop logging out and a closed terminal end the program as the close area does.
    terminationSignals = new TerminationSignals(this);
    VASSERT(connect(terminationSignals, &TerminationSignals::terminationRequested, this,
                    [this](int signalNumber) {
                        VLOG_INFO("signal %d received, ending the program", signalNumber);
                        endProgram();
                    }));

    serviceMode = startOptions.serviceMode;

    QFont boxFont(QStringLiteral("Sans Serif"), 16, QFont::Bold);
    operatorModeBox.setFont(boxFont);
    QPalette palette = operatorModeBox.palette();
    // Each colour group has its own text colour; with all three set, the label stays white when
    // the window loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, Qt::white);
    operatorModeBox.setPalette(palette);
    operatorModeBox.adjustSize();
    operatorModeBox.move(140, 718);
    // A click on the box must not take the keyboard focus from the device widget.
    operatorModeBox.setFocusPolicy(Qt::NoFocus);
    VASSERT(connect(&operatorModeBox, &QCheckBox::stateChanged, this, &Skin::checkStateChanged));

    // Ahead of every filter of the device widget (menus, key test, controller).
    QCoreApplication::instance()->installEventFilter(this);

    // Last, because building the device can process events, which then find the timer, the signal
    // receiver and the event filter in place.
    powerOn(true);
}

Skin::~Skin()
{
    // Keeps runDeferred() from starting anything more, so no queued request can switch the device
    // on again during the teardown.
    destroying = true;
    deferred.clear();
    upPicture = QPixmap();
    pressedArea = nullptr;
    hoverArea = nullptr;
    powerArea = nullptr;
    pressed = false;
    areas.clear();
    // Done in the destructor's body, while popupMenu and platform, which switchOff() uses, still
    // exist.
    powerOn(false);
    Q_CLEANUP_RESOURCE(skin);
}

void Skin::readSkinFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Failed to open skin file '%s'", qPrintable(fileName));
        std::fflush(stderr);
        std::exit(1);
    }
    // One byte more than a skin file may have is enough to tell one that is too large.
    SkinFile skinFile;
    if (!skinFile.read(file.read(SkinFile::MAX_SIZE + 1)))
        return;
    upPictureName = skinFile.upPictureName;
    downPictureName = skinFile.downPictureName;
    screenRectangle = skinFile.screenRect;
    ledRect = skinFile.ledRect;
    // The pointer stays valid when the list is moved: the vector hands over its unique_ptrs, and
    // the areas keep their heap addresses.
    powerArea = skinFile.powerArea;
    areas = std::move(skinFile.areas);
}

void Skin::loadDownPictures(const QString &fileName)
{
    const QImage down(fileName);
    if (down.isNull())
        return;
    for (const auto &area : areas) {
        // Clipped first, as QImage::copy() would pad what lies outside the picture. An area at x =
        // 90, 20 wide, over a picture 100 wide keeps a piece 10 wide.
        const QRect inside = area->rect & down.rect();
        if (!inside.isEmpty())
            area->downPicture = QPixmap::fromImage(down.copy(inside));
    }
}

// Where areas overlap, the first in file order wins. The pointer stays owned by the list; null
// means the point is beside them all.
SkinArea *Skin::areaAt(const QPoint &position) const
{
    for (const auto &area : areas) {
        if (area->rect.contains(position))
            return area.get();
    }
    return nullptr;
}

void Skin::sendKey(QEvent::Type type, int keyCode)
{
    if (!device)
        return;
    // Queued rather than delivered here: Qt takes ownership of the event and drops it if the
    // device is deleted before its turn.
    QCoreApplication::postEvent(device,
                                new QKeyEvent(type, keyCode, Qt::NoModifier, QString(), false, 1));
}

void Skin::powerOn(bool on)
{
    if (switching) {
        // global_alloc processes events while the objects are half built: a request that
        // arrives then waits until the switch is complete.
        deferred.append([this, on] { powerOn(on); });
        return;
    }
    // The device pointer is the only record of the power state; a request for the state already
    // reached does nothing.
    if (on == (device != nullptr))
        return;

    switching = true;
    if (on)
        switchOn();
    else
        switchOff();
    // Cleared before the queue is run, since runDeferred() starts nothing while the flag is set.
    switching = false;
    runDeferred();
}

void Skin::switchOn()
{
    global_alloc();

    DatenPool *pool = global::datenpool;
    if (VASSERT(pool)) {
        pool->saveXmlToo = true;
        pool->showStartNotices = false;
        pool->savingEnabled = true;
        if (pool->factoryDefaultsLoaded)
            chooseSystemLanguage(pool, QLocale::system().name());
    }

    if (serviceMode)
        device = new CServiceMode(this, startOptions);
    else
        device = new CorvanaTransportSteuernView(this, startOptions);
    device->move(screenRectangle.topLeft());
    device->setFocusPolicy(Qt::StrongFocus);
    device->show();
    device->setFocus(Qt::OtherFocusReason);

    // The menu works on the device while there is one; switchOff() points it back to this window
    // before the delete.
    popupMenu.setView(device);
}

void Skin::switchOff()
{
    // Cleared before the delete: events processed by the widget's destructors must not
    // reach a half-destroyed widget.
    QWidget *old = device;
    device = nullptr;
    popupMenu.setView(this);
    delete old;

    // The reverse order of switchOn(): the global objects outlive the widget built after them.
    global_free();
    // Nothing of a switched-off device is lit.
    platform.setMuteLed(false);
    platform.setAlarmLed(false);
}

void Skin::whenIdle(std::function<void()> action)
{
    if (switching)
        deferred.append(std::move(action));
    else
        action();
}

void Skin::runDeferred()
{
    // A queued action may call powerOn(), which ends in this method again. The inner call returns
    // here and leaves the rest of the queue to the outer loop.
    if (runningDeferred)
        return;
    runningDeferred = true;
    while (!deferred.isEmpty() && !switching && !destroying)
        deferred.takeFirst()();
    runningDeferred = false;
}

void Skin::shutdown()
{
    powerOn(false);
}

void Skin::endProgram()
{
    // Queued as one action during a switch. powerOn() has finished when it returns, so close()
    // finds no switch in progress and is not refused.
    whenIdle([this] {
        powerOn(false);
        close();
    });
}

void Skin::checkStateChanged(int state)
{
    if (switching) {
        deferred.append([this, state] { checkStateChanged(state); });
        return;
    }
    serviceMode = (state == Qt::Checked);
    // The kind of device widget is chosen in switchOn(), so a running device is restarted to
    // follow the box; one that is off takes the new mode when next switched on.
    if (device) {
        powerOn(false);
        powerOn(true);
    }
}

bool Skin::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool Skin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    const auto *target = qobject_cast<QWidget *>(watched);
    // An application filter sees the events of other widgets too. isAncestorOf() stops at the edge
    // of a window, so separate windows keep their modifier keys.
    const bool toDevice = device && target && (target == device || device->isAncestorOf(target));
    // A modifier alone would end what a device key began, such as the emergency keys' window
    // when "E" is typed with Shift.
    if (toDevice && isModifierKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Skin::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        popupMenu.popup(event->globalPosition().toPoint());
        return;
    }

    // A press beside the areas leaves this false, which lets mouseMoveEvent() drag the window.
    pressed = false;
    const QPoint position = event->position().toPoint();
    if (SkinArea *area = areaAt(position)) {
        // Decoded at the first press rather than holding up the start.
        if (!downPicturesLoaded) {
            // Set before the attempt, so a picture that cannot be read is not tried again at each
            // press.
            downPicturesLoaded = true;
            loadDownPictures(RESOURCE_FOLDER + downPictureName);
        }
        pressed = true;
        pressedArea = area;
        currentKey = area->keyCode;
        if (currentKey != 0)
            sendKey(QEvent::KeyPress, currentKey);
        update(area->rect);
        // A click switches on, a hold switches off: a release after 500 ms stops the timer in
        // time, one after 2000 ms comes too late.
        if (area == powerArea) {
            if (device)
                shutdownTimer->start(POWER_OFF_HOLD_MS);
            else
                powerOn(true);
        }
    }
    pressPosition = position;
}

void Skin::mouseReleaseEvent(QMouseEvent *)
{
    if (!pressed)
        return;
    if (currentKey != 0)
        sendKey(QEvent::KeyRelease, currentKey);
    pressed = false;
    shutdownTimer->stop();

    // The area of the press counts, wherever the pointer is by now, so the key released is the key
    // that was pressed.
    SkinArea *area = pressedArea;
    if (area->name.contains(QLatin1String("CLOSE")))
        endProgram();
    update(area->rect);
}

void Skin::mouseMoveEvent(QMouseEvent *event)
{
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons == Qt::NoButton) {
        SkinArea *area = areaAt(event->position().toPoint());
        if (area) {
            if (area != hoverArea) {
                hoverArea = area;
                setCursor(Qt::CursorShape(area->cursorShape));
            }
        } else if (hoverArea) {
            hoverArea = nullptr;
            setCursor(Qt::ArrowCursor);
        }
    } else if (buttons == Qt::LeftButton && !pressed) {
        // Keeps the gripped point under the pointer: gripped at (30, 40) with the pointer now at
        // (530, 340) on the screen, the window moves to (500, 300).
        move(event->globalPosition().toPoint() - pressPosition);
    }
}

void Skin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, upPicture);
    // The piece was cut from the clipped area, so it is drawn at the clipped corner: an area
    // starting at x = -5 is drawn from 0. Without a piece the normal picture stays.
    if (pressed && pressedArea && !pressedArea->downPicture.isNull())
        painter.drawPixmap((pressedArea->rect & rect()).topLeft(), pressedArea->downPicture);
    if (ledRect.isEmpty())
        return;
    painter.setBrush(platform.isMuteLedOn() ? Qt::yellow : Qt::white);
    painter.drawEllipse(ledRect);
}

void Skin::closeEvent(QCloseEvent *event)
{
    // Ending in the middle of a switch would leave the device half built, so the event is refused
    // and close() repeated afterwards.
    if (switching) {
        event->ignore();
        deferred.append([this] { close(); });
        return;
    }
    event->accept();
    ended = true;
    QCoreApplication::exit(0);
}

void Skin::chooseSystemLanguage(DatenPool *pool, const QString &localeName)
{
    const QString code = languageCodeOfLocale(localeName);
    if (pool->setActiveLanguage(code))
        return;
    QStringList languages;
    for (const QString &language : pool->getLanguageList())
        languages.append(language);
    const QString similar = languageWithSamePrefix(code, languages);
    if (!similar.isEmpty())
        pool->setActiveLanguage(similar);
}

QString Skin::languageCodeOfLocale(const QString &localeName)
{
    return localeName.toUpper().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString Skin::languageWithSamePrefix(const QString &code, const QStringList &languages)
{
    // Three characters take in the hyphen after a two-letter language, so "DE-AT" is compared as
    // "DE-". A shorter code such as "C" matches only an entry equal to it.
    const QString prefix = code.left(3);
    for (const QString &language : languages) {
        if (language.left(3) == prefix)
            return language;
    }
    return QString();
}
