#include "buttontest.h"

#include "app/logging.h"
#include "display/atomdisplayunit.h"
#include "display/graphicsutilities.h"
#include "display/screenshot.h"

#include <QDomDocument>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPaintEvent>
#include <QPainter>
#include <set>

namespace {

const QString MENU_KEY = QStringLiteral("HK2");
const QString SCREENSHOT_KEY = QStringLiteral("HK0");

constexpr int COLOUR_WHITE = 0;
constexpr int COLOUR_BLACK = 1;

// Room above the description's first line for the marks over Thai letters, which reach above
// the font's ascent.
constexpr int DESCRIPTION_TOP_ROOM = 3;

// One coordinate of a rect element: decimal, within 0..limit.
bool coordinate(const QDomElement &rect, const char *name, int limit, int *value)
{
    bool ok = false;
    *value = rect.attribute(QLatin1String(name)).toInt(&ok, 10);
    return ok && *value >= 0 && *value <= limit;
}

} // namespace

ButtonTest::ButtonTest(QWidget *parent, Screenshot &screenshot)
    : QWidget(parent, Qt::FramelessWindowHint)
    , screenshot(screenshot)
{
    setAutoFillBackground(true);
    hide();
    if (parent)
        parent->installEventFilter(this);
    init(QString::fromLatin1(DEFINITION));

    description = new AtomDisplayUnit(QString::fromLatin1(DESCRIPTION), this,
                                      Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    AtomDisplayUnit *text = descriptionText();
    if (!text) {
        logging::assertionFailed(Q_FUNC_INFO, __LINE__, "GETDUL()");
        return;
    }
    text->setAutoFillBackground(true);
    text->setContentsMargins(0, DESCRIPTION_TOP_ROOM, 0, 0);
}

ButtonTest::~ButtonTest()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

void ButtonTest::init(const QString &file)
{
    if (!loadxml(file)) {
        VLOG(LOG_LEVEL_FATAL, "failed to load xml-file.");
        fatalError();
    }

    // Only checked here: the pictures are read when a test starts and freed when it ends.
    if (!isReadablePicture(greenPath)) {
        VLOG(LOG_LEVEL_FATAL, "Green Image not found!");
        fatalError();
    }
    if (!isReadablePicture(redPath)) {
        VLOG(LOG_LEVEL_FATAL, "Red Image not found!");
        fatalError();
    }

    setGeometry(PAGE_X, PAGE_Y, PAGE_WIDTH, PAGE_HEIGHT);
}

bool ButtonTest::loadxml(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        VLOG_ERROR("failed to open xml file <%s>!", qPrintable(fileName));
        return false;
    }
    const QByteArray data = file.read(MAX_DEFINITION_SIZE + 1);
    if (data.size() > MAX_DEFINITION_SIZE) {
        VLOG_ERROR("xml file <%s> is too large!", qPrintable(fileName));
        return false;
    }

    QDomDocument document;
    QString message;
    int line = 0;
    if (!document.setContent(data, &message, &line)) {
        VLOG_ERROR("Error reading xml file at line %d: %s!", line, qPrintable(message));
        return false;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("buttontest")) {
        VLOG_ERROR("Expected 'buttontest' element!");
        return false;
    }

    // Everything is read aside first: a rejected file leaves the buttons in use as they are.
    QString green;
    QString red;
    std::vector<std::unique_ptr<Button>> list;
    std::set<int> keys;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("images")) {
            green = e.attribute(QStringLiteral("green"));
            red = e.attribute(QStringLiteral("red"));
            continue;
        }
        if (e.tagName() != QLatin1String("button"))
            continue;

        auto button = std::make_unique<Button>();
        button->name = e.attribute(QStringLiteral("name"));
        bool hasRect = false;
        for (QDomElement r = e.firstChildElement(QStringLiteral("rect")); !r.isNull();
             r = r.nextSiblingElement(QStringLiteral("rect"))) {
            int x1 = 0;
            int y1 = 0;
            int x2 = 0;
            int y2 = 0;
            if (!coordinate(r, "x1", SCREEN_WIDTH, &x1) || !coordinate(r, "y1", SCREEN_HEIGHT, &y1)
                || !coordinate(r, "x2", SCREEN_WIDTH, &x2)
                || !coordinate(r, "y2", SCREEN_HEIGHT, &y2) || x2 <= x1 || y2 <= y1) {
                VLOG_ERROR("Invalid rect for button <%s>!", qPrintable(button->name));
                return false;
            }
            // x2 and y2 are exclusive; the page starts PAGE_Y below the screen's top.
            button->rect = QRect(QPoint(x1, y1 - PAGE_Y), QPoint(x2 - 1, y2 - PAGE_Y - 1));
            hasRect = true;
        }
        if (!hasRect) {
            VLOG_ERROR("Invalid rect for button <%s>!", qPrintable(button->name));
            return false;
        }

        const QKeySequence sequence(e.attribute(QStringLiteral("key")));
        if (sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown) {
            button->keyCode = sequence[0].key();
            // A key is found by its first button only: a second one could never turn green.
            if (!keys.insert(button->keyCode).second) {
                VLOG_ERROR("Duplicate key for button <%s>!", qPrintable(button->name));
                return false;
            }
        } else {
            VLOG(LOG_LEVEL_FATAL, "Invalid key code for button <%s>!", qPrintable(button->name));
            fatalError();
            button->keyCode = 0;
        }
        list.push_back(std::move(button));
    }
    // Without a button the test could never be passed.
    if (list.empty()) {
        VLOG_ERROR("Expected 'button' element!");
        return false;
    }

    greenPath = green;
    redPath = red;
    buttons = std::move(list);
    remaining = int(buttons.size());
    lastPressed = nullptr;
    return true;
}

void ButtonTest::resetAndShow(bool night)
{
    for (const auto &button : buttons)
        button->pressed = false;
    allPressed = false;
    finished = false;
    remaining = int(buttons.size());
    lastPressed = nullptr;

    // The page starts as the red picture, painted green key by key.
    screenImage = std::make_unique<QImage>(redPath);
    buttonImageGreen = std::make_unique<QImage>(greenPath);
    VASSERT(!screenImage->isNull());
    VASSERT(!buttonImageGreen->isNull());

    if (AtomDisplayUnit *text = descriptionText()) {
        const QColor pen = GraphicsUtilities::getColorByID(night ? COLOUR_WHITE : COLOUR_BLACK);
        const QColor fill = GraphicsUtilities::getColorByID(night ? COLOUR_BLACK : COLOUR_WHITE);
        // Through the unit, so that its own colours agree with what it shows.
        text->setPenColor(pen);
        text->setFillColor(fill);
    }

    raise();
    show();
    QWidget::update();
}

void ButtonTest::hideAndFree()
{
    hide();
    screenImage.reset();
    buttonImageGreen.reset();
}

void ButtonTest::updateLanguageFromRepository()
{
    if (!VASSERT(description))
        return;
    description->updateLanguageFromRepository();
}

bool ButtonTest::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent() || isHidden())
        return QWidget::eventFilter(watched, event);

    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);

    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const Button *button = findButton(keyEvent->key());
    // Holding the menu key is one press, not the menu key pressed twice, whatever the
    // repeats look like; another key means it was let go before.
    const bool menuKey = button && button->name == MENU_KEY;
    bool press = false;
    if (menuKey) {
        press = menuKeyRepeats.isPress(*keyEvent);
    } else {
        menuKeyRepeats.letGo();
        press = event->type() == QEvent::KeyPress && !keyEvent->isAutoRepeat();
    }

    if (event->type() == QEvent::KeyRelease) {
        // A held key repeats as release and press pairs; only its real release counts.
        if (!keyEvent->isAutoRepeat())
            handleKeyRelease(keyEvent->key());
        return true;
    }
    if (finished)
        return true;
    if (!button) {
        VLOG_ERROR("button for key '%c' not found", keyEvent->key());
        return false;
    }
    return press ? handleKeyPress(keyEvent->key()) : true;
}

bool ButtonTest::handleKeyPress(int key)
{
    Button *button = findButton(key);
    if (!button)
        return false;
    if (button->name == MENU_KEY) {
        // HK0 held: the press takes the screenshot and is not counted.
        if (screenshot.trigger())
            return true;
    } else if (button->name == SCREENSHOT_KEY) {
        screenshot.armed = !screenshot.isRunning();
    }
    mark(button);
    return true;
}

void ButtonTest::handleKeyRelease(int key)
{
    const Button *button = findButton(key);
    if (button && button->name == SCREENSHOT_KEY)
        screenshot.armed = false;
}

AtomDisplayUnit *ButtonTest::descriptionText() const
{
    if (!description)
        return nullptr;
    for (AtomDisplayUnit *child : description->getChildren()) {
        if (child->getID() == 0)
            return child;
    }
    return nullptr;
}

ButtonTest::Button *ButtonTest::findButton(int key) const
{
    // A button whose definition named no valid key answers no key.
    if (key == 0)
        return nullptr;
    for (const auto &button : buttons) {
        if (button->keyCode == key)
            return button.get();
    }
    return nullptr;
}

void ButtonTest::mark(Button *button)
{
    if (!button->pressed) {
        button->pressed = true;
        if (screenImage && buttonImageGreen) {
            QPainter painter(screenImage.get());
            painter.drawImage(button->rect.topLeft(), *buttonImageGreen, button->rect);
        }
        QWidget::update(button->rect);
        if (remaining > 0 && --remaining == 0)
            allPressed = true;
    } else if (lastPressed == button && button->name == MENU_KEY) {
        finished = true;
    }
    lastPressed = button;
}

void ButtonTest::paintEvent(QPaintEvent *event)
{
    if (!screenImage)
        return;
    QPainter painter(this);
    painter.drawImage(event->rect(), *screenImage, event->rect());
}
