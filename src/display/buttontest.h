#pragma once

#include "platform/keyrepeatfilter.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class AtomDisplayUnit;
class Screenshot;

// The key test of the function check: a page over the device screen showing the device's
// keys and encoders in red; each turns green when its key arrives. Pressing the menu key
// ("HK2") twice in a row ends the test early. The page filters the keys of its parent
// while it is shown; HK0 held and HK2 pressed saves a screenshot of it.
class ButtonTest : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *DEFINITION = ":/Resources/buttontest.xml";
    static constexpr const char *DESCRIPTION = "/MainApplication/DisplayUnitSection/TastenTest";
    static constexpr int PAGE_X = 0;
    static constexpr int PAGE_Y = 55;
    static constexpr int PAGE_WIDTH = 800;
    static constexpr int PAGE_HEIGHT = 425;
    // The definition's coordinates are those of the whole device screen.
    static constexpr int SCREEN_WIDTH = 800;
    static constexpr int SCREEN_HEIGHT = 480;
    // The compiled-in definition has about 2 KiB; anything near this is no definition.
    static constexpr qint64 MAX_DEFINITION_SIZE = 65536;

    struct Button
    {
        QString name;
        // 0 when the definition's key is not exactly one key.
        int keyCode = 0;
        // Page coordinates.
        QRect rect;
        bool pressed = false;
    };

    // A frameless, hidden child of the view whose keys it filters while shown.
    ButtonTest(QWidget *parent, Screenshot &screenshot);
    ~ButtonTest() override;

    ButtonTest(const ButtonTest &) = delete;
    ButtonTest &operator=(const ButtonTest &) = delete;

    // Reads the definition and checks its two pictures; a failure is fatal.
    void init(const QString &file);
    // Replaces the buttons and picture paths only when the whole file is valid.
    bool loadxml(const QString &file);
    // Starts a test: every key red again, then the page is raised and shown.
    void resetAndShow(bool night);
    void updateLanguageFromRepository();

    bool isAllPressed() const { return allPressed; }
    // Ended early by the menu key pressed twice in a row.
    bool isFinished() const { return finished; }
    int getRemaining() const { return remaining; }
    const std::vector<std::unique_ptr<Button>> &getButtons() const { return buttons; }
    QString getGreenPath() const { return greenPath; }
    QString getRedPath() const { return redPath; }
    // The page's picture while a test is shown, else null.
    const QImage *getScreenImage() const { return screenImage.get(); }
    AtomDisplayUnit *getDescription() const { return description; }
    // Tells the menu key's hold from two presses.
    KeyRepeatFilter &getMenuKeyRepeats() { return menuKeyRepeats; }

public slots:
    // Ends a test: hides the page and frees its picture.
    virtual void hideAndFree();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool handleKeyPress(int key);
    void handleKeyRelease(int key);
    Button *findButton(int key) const;
    // The description's text, child 0; null when the definition lacks it.
    AtomDisplayUnit *descriptionText() const;
    void mark(Button *button);

    QString greenPath;
    QString redPath;
    AtomDisplayUnit *description = nullptr;
    // Both only while a test is shown.
    std::unique_ptr<QImage> buttonImageGreen;
    std::unique_ptr<QImage> screenImage;
    int remaining = 0;
    std::vector<std::unique_ptr<Button>> buttons;
    bool allPressed = false;
    bool finished = false;
    Button *lastPressed = nullptr;
    KeyRepeatFilter menuKeyRepeats;
    Screenshot &screenshot;
};
