#include "textfit.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace {

QStringList overflowWith(const QFont &font, const QString &text, const QRect &rect, int flags,
                         const QRect &visible)
{
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int step = metrics.height() + metrics.leading();
    const int block = int(lines.size()) * step - metrics.leading();
    int top = rect.top();
    if (flags & Qt::AlignVCenter)
        top += (rect.height() - block) / 2;
    else if (flags & Qt::AlignBottom)
        top += rect.height() - block;
    QStringList problems;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const int advance = metrics.horizontalAdvance(line);
        if (advance > visible.width())
            problems << QStringLiteral("\"%1\" %2 px wide in %3")
                            .arg(line)
                            .arg(advance)
                            .arg(visible.width());
        // The ink of the glyphs, which marks above and below the letters (Thai) may carry
        // beyond the font's ascent and descent, and below the baseline the full descent.
        const int lineTop = top + i * step;
        const QRect ink = metrics.tightBoundingRect(line);
        const int baseline = lineTop + metrics.ascent();
        const int highest = baseline + ink.top();
        const int lowest = std::max(lineTop + metrics.height() - 1, baseline + ink.bottom());
        if (highest < visible.top() || lowest > visible.bottom())
            problems << QStringLiteral("\"%1\" drawn from %2 to %3, the line shows %4 to %5")
                            .arg(line)
                            .arg(highest)
                            .arg(lowest)
                            .arg(visible.top())
                            .arg(visible.bottom());
    }
    return problems;
}

} // namespace

QString TextFit::overflow(const QFont &font, const QString &text, const QRect &rect, int flags,
                          const QRect &visible)
{
    // Full hinting (FreeType's own default) fits the glyphs to the pixel grid; fontconfig's
    // default on a desktop hints only vertically and keeps the advances of the outlines, which
    // may be wider. The screen draws with whichever the host asks for.
    QFont verticalOnly(font);
    verticalOnly.setHintingPreference(QFont::PreferVerticalHinting);
    QStringList problems = overflowWith(font, text, rect, flags, visible);
    problems << overflowWith(verticalOnly, text, rect, flags, visible);
    problems.removeDuplicates();
    return problems.join(QStringLiteral("; "));
}

QString TextFit::overflow(const QLabel &label)
{
    // Laid out in the contents rectangle, drawn anywhere on the label.
    return overflow(label.font(), label.text(), label.contentsRect(), int(label.alignment()),
                    label.rect());
}
