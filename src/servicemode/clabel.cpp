/*
 * Paints a label in one of a fixed set of colour pairs, looked up by style number.
 */
#include "clabel.h"

#include "display/fontcollection.h"
#include "display/graphicsutilities.h"

namespace {

struct StyleColors
{
    QColor text;
    QColor background;
};

// Indexed by the Style values, so the order here must follow the enum.
const StyleColors STYLE_COLORS[CLabel::STYLE_COUNT] = {
    {Qt::black, QColor(192, 192, 192)}, {Qt::white, QColor(0, 0, 51)},
    {Qt::white, QColor(0, 255, 0)},     {Qt::white, QColor(128, 0, 0)},
    {Qt::white, QColor(0, 128, 0)},     {Qt::black, Qt::white},
};

} // namespace

CLabel::CLabel(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    // Only the family is set, so size and weight still follow the parent's font.
    setFont(QFont(FontCollection::getFontFamily()));
}

void CLabel::setStyle(int style)
{
    // STYLE_NONE is negative and cannot be set again, but as the initial value it differs from
    // each valid style, so the first valid call always applies its colours.
    if (style == currentStyle || style < 0 || style >= STYLE_COUNT)
        return;
    currentStyle = style;
    setWidgetColors(this, STYLE_COLORS[style].text, STYLE_COLORS[style].background);
}
