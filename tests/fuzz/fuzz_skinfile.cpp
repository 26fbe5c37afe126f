// The skin file of the device picture, as the window reads it at start.
//
// Input: the file.
//
// A file that is not read leaves no picture, rectangle or area behind; one that is read gives
// areas whose key is one key or none, a power area that is one of them, and the same result
// when it is read again.

#include "fuzzsupport.h"

#include "shell/skinfile.h"

#include <QKeySequence>

namespace {

QString describe(const SkinFile &skin)
{
    QString text = skin.upPictureName + QLatin1Char(' ') + skin.downPictureName;
    for (const auto &area : skin.areas)
        text += QStringLiteral(" %1:%2:%3:%4,%5,%6,%7")
                    .arg(area->name)
                    .arg(area->keyCode)
                    .arg(area->cursorShape)
                    .arg(area->rect.x())
                    .arg(area->rect.y())
                    .arg(area->rect.width())
                    .arg(area->rect.height());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    SkinFile skin;
    if (!skin.read(content)) {
        FUZZ_CHECK(skin.upPictureName.isEmpty() && skin.downPictureName.isEmpty()
                       && skin.screenRect.isNull() && skin.ledRect.isNull() && skin.areas.empty()
                       && !skin.powerArea,
                   describe(skin));
        return 0;
    }
    bool powerAreaFound = !skin.powerArea;
    for (const auto &area : skin.areas) {
        FUZZ_CHECK(area, QString());
        if (area->keyCode != 0) {
            const QKeySequence key(area->keyCode);
            FUZZ_CHECK(key.count() == 1 && key[0].key() != Qt::Key_unknown,
                       area->name + QLatin1Char(' ') + QString::number(area->keyCode));
        }
        FUZZ_CHECK(area->cursorShape >= Qt::ArrowCursor && area->cursorShape <= Qt::LastCursor,
                   QString::number(area->cursorShape));
        powerAreaFound = powerAreaFound || area.get() == skin.powerArea;
    }
    FUZZ_CHECK(powerAreaFound, QStringLiteral("the power area is none of the areas"));

    SkinFile again;
    FUZZ_CHECK(again.read(content) && describe(again) == describe(skin), describe(again));
    return 0;
}
