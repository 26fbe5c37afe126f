#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

// Whether a text fits where it is drawn, by the metrics of its font.
namespace TextFit {

// What of a text drawn into rect with the alignment flags lies outside visible (the part of
// rect on the screen): every line's advance, the ink of its glyphs (marks above and below the
// letters included) and the font's full descent below each line, where the painter lays the
// lines out. The text is measured with the font's own hinting and with the vertical-only
// hinting of a desktop's fontconfig, as the screen may draw it with either. Empty when the
// text fits.
QString overflow(const QFont &font, const QString &text, const QRect &rect, int flags,
                 const QRect &visible);
// The same for a label's plain text, laid out in its contents rectangle.
QString overflow(const QLabel &label);

} // namespace TextFit
