#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <map>

// The closed set of screen fonts, addressed by id (0 to 17) from the definition and the code.
class FontCollection
{
public:
    static constexpr int FONT_COUNT = 18;

    FontCollection();

    QFont getFont(int id) const;
    QFontMetrics getFontMetrics(int id) const;
    // Width of the text's bounding rectangle in the font of that id.
    int getLengthInPixel(int id, const QString &text) const;

    // "Kavix Sans" when the compiled-in font has been added to the font database.
    static QString getFontFamily();

private:
    std::map<int, QFont> fonts;
    std::map<int, QFontMetrics> metrics;
};
