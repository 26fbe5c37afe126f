/*
 * Builds every screen font once in the constructor and keeps it with its metrics in two maps under
 * the same id. The lookups only read these maps; an id outside them is fatal, and a fallback is
 * returned should the fatal path come back.
 */
#include "fontcollection.h"

#include "app/logging.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QRect>
#include <QStringList>

namespace {

// The position is the font id, so id 12 is the 24-pixel font. A size inserted in the middle would
// shift the ids of all that follow.
const int PIXEL_SIZES[FontCollection::FONT_COUNT]
    = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 120};

// These two sizes keep the weight the font is created with.
bool isNormalWeight(int pixelSize)
{
    return pixelSize == 22 || pixelSize == 26;
}

} // namespace

FontCollection::FontCollection()
{
    // Read once for the whole collection, so a font added to the database later does not change
    // the fonts built here.
    const QString family = getFontFamily();
    for (int id = 0; id < FONT_COUNT; ++id) {
        QFont font(family);
        if (!isNormalWeight(PIXEL_SIZES[id]))
            font.setWeight(QFont::Bold);
        font.setPixelSize(PIXEL_SIZES[id]);
        fonts.emplace(id, font);
        metrics.emplace(id, QFontMetrics(font));

        // Measures with the metrics stored just above, so it must follow them. An "X" at most one
        // pixel wide shows that the font has no usable glyphs.
        if (getLengthInPixel(id, QStringLiteral("X")) <= 1) {
            // Reported as a failed assertion on the message; this also runs the fatal path.
            const QByteArray message = QByteArray("failed to load font=") + QByteArray::number(id);
            logging::assertionFailed(Q_FUNC_INFO, __LINE__, message.constData());
        }
    }
}

QFont FontCollection::getFont(int id) const
{
    const auto it = fonts.find(id);
    if (it == fonts.end()) {
        VLOG(LOG_LEVEL_FATAL, "font with id=%d doesn't exist in map", id);
        fatalError();
        return QFont();
    }
    return it->second;
}

QFontMetrics FontCollection::getFontMetrics(int id) const
{
    const auto it = metrics.find(id);
    if (it == metrics.end()) {
        VLOG(LOG_LEVEL_FATAL, "font with id=%d doesn't exist in map", id);
        fatalError();
        // QFontMetrics has no default constructor, so the metrics with the lowest id stand in.
        return metrics.empty() ? QFontMetrics(QFont()) : metrics.begin()->second;
    }
    return it->second;
}

int FontCollection::getLengthInPixel(int id, const QString &text) const
{
    const auto it = metrics.find(id);
    if (it == metrics.end()) {
        VLOG(LOG_LEVEL_FATAL, "font with id=%d doesn't exist in map", id);
        fatalError();
        return 0;
    }
    const QRect rect = it->second.boundingRect(text);
    // QRect::right() is the last column inside the rectangle, hence the 1: from 1 to 8 the text is
    // 8 pixels wide.
    return rect.right() - rect.left() + 1;
}

QString FontCollection::getFontFamily()
{
    if (QFontDatabase::families().contains(QStringLiteral("Kavix Sans")))
        return QStringLiteral("Kavix Sans");
    return QStringLiteral("Sans Serif");
}
