// The key-test definition of the function check, as the key test page reads it.
//
// Input: the file.
//
// A rejected definition leaves the buttons and pictures in use as they were; an accepted one
// has at least one button, every button inside the device screen and no key twice.

#include "fuzzsupport.h"

#include "app/globals.h"
#include "display/buttontest.h"
#include "display/fontcollection.h"
#include "display/screenshot.h"
#include "support/isolatedfonts.h"

#include <QSet>
#include <QWidget>

namespace {

FuzzSupport::Device *device = nullptr;
// Kept from one input to the next: each definition is loaded over what the last accepted one left.
ButtonTest *page = nullptr;

// Flattens the page's state into one string, so that a single comparison finds a change in the
// pictures, the remaining count or a button, including the buttons' order. A button A with key
// code 5 at 10,20 and size 30 x 40 adds " A:5:10,20,30,40".
QString describe(const ButtonTest &test)
{
    QString text = test.getGreenPath() + QLatin1Char(' ') + test.getRedPath()
        + QStringLiteral(" %1").arg(test.getRemaining());
    for (const auto &button : test.getButtons())
        text += QStringLiteral(" %1:%2:%3,%4,%5,%6")
                    .arg(button->name)
                    .arg(button->keyCode)
                    .arg(button->rect.x())
                    .arg(button->rect.y())
                    .arg(button->rect.width())
                    .arg(button->rect.height());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    device = new FuzzSupport::Device();
    device->switchOn();
    FUZZ_CHECK(IsolatedFonts::addCompiledInFont() >= 0, QString());
    global::fonts = new FontCollection();
    auto *view = new QWidget();
    view->resize(ButtonTest::SCREEN_WIDTH, ButtonTest::SCREEN_HEIGHT);
    auto *screenshot = new Screenshot(view);
    page = new ButtonTest(view, *screenshot);
    FUZZ_CHECK(!device->io.hasFailure(), describe(*page));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::dataFile(QStringLiteral("buttontest.xml"));
    const QByteArray definition(reinterpret_cast<const char *>(data), int(size));
    FuzzSupport::writeFile(path, definition);
    device->io.clearRecords();

    // Taken before loading, as a rejected definition is measured against this state.
    const QString before = describe(*page);
    if (!page->loadxml(path)) {
        FUZZ_CHECK(describe(*page) == before,
                   QStringLiteral("a rejected definition changed the page"));
    } else {
        // The remaining count must restart at the number of buttons, whatever the previous
        // definition left.
        FUZZ_CHECK(!page->getButtons().empty()
                       && page->getRemaining() == int(page->getButtons().size()),
                   describe(*page));
        // The screen in the page's coordinates: its top edge lies PAGE_Y above the page's origin,
        // so a button may have a negative y down to -PAGE_Y.
        const QRect screen(0, -ButtonTest::PAGE_Y, ButtonTest::SCREEN_WIDTH,
                           ButtonTest::SCREEN_HEIGHT);
        QSet<int> keys;
        for (const auto &button : page->getButtons()) {
            // QRect::contains also accepts rectangles of negative width or height, hence the
            // separate test for emptiness.
            FUZZ_CHECK(screen.contains(button->rect) && !button->rect.isEmpty(), button->name);
            // Key code 0 is exempt, so several buttons may carry it.
            if (button->keyCode != 0) {
                FUZZ_CHECK(!keys.contains(button->keyCode), button->name);
                keys.insert(button->keyCode);
            }
        }
    }
    // Holds for accepted and rejected definitions alike.
    FUZZ_CHECK(FuzzSupport::readFile(path) == definition,
               QStringLiteral("reading changed the file"));
    return 0;
}
