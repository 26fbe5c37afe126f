/*
 * Turns one repository element into a menu line: reads its attributes, works out the text or
 * picture it shows, measures it and paints it. getValueText supplies the text for both measuring
 * and painting and builds it anew from the current state. Changing the label or the scroll mark
 * measures the line again, whereas setting a value, unit, scale or precision does not, so a caller
 * that needs the new size must call calcSize. Some texts also depend on the preview values of
 * breath rate parameters and can change without a call on the line itself.
 */
#include "atomcustommenuitem.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "display/atomdisplayunit.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "platform/stringutilities.h"

#include <QChar>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <list>

namespace {

using Set = EinstellParameterSet;

// Pixels added to a line's text: room around the text, and room for a mark at its left.
constexpr int LINE_EXTRA_HEIGHT = 6;
constexpr int MARK_EXTRA_WIDTH = 50;
constexpr int MARK_INDENT = 3;
constexpr int PICTURE_INDENT = 20;

// Letters that reach furthest above and below the line in the languages' scripts: Latin
// capitals with accents, the tall Thai vowels, and Thai consonants with stacked vowels and tone
// marks or with descenders.
const QString FULL_HEIGHT_SAMPLE = QStringLiteral("ÅÉÇ ใไโ ใหม่ไม้ ปั้ฟื้ฝี่ญูฎุฐูฤๅ");

// The breath rates from which TI is shown as an I:E ratio.
constexpr int SECONDS_BELOW_FREQUENCY = 6;

// The soft-key set SK0 and the child of its trigger field that holds the "off" text.
constexpr unsigned int SOFTKEY_SET_SK0 = 0;
constexpr int TRIGGER_OFF_TEXT_CHILD = 4;

// A title's default background; text on it is always white.
constexpr int DARK_BLUE = 7;
constexpr int WHITE = 0;

const QChar MARK_HIDDEN_BELOW(0x25BC);
const QChar MARK_HIDDEN_ABOVE(0x25B2);
const QChar MARK_RADIO_ON(0x25CF);
const QChar MARK_RADIO_OFF(0x25CB);
const QChar MARK_TOGGLE_ON(0x2611);
const QChar MARK_TOGGLE_OFF(0x2610);

// Gives null without a data pool, so callers test the result. The id is cast to unsigned, so the
// "no parameter" id -1 must be ruled out before the call.
IntegerEinstellParameter *parameter(int id)
{
    if (!VASSERT(global::datenpool))
        return nullptr;
    return global::datenpool->getEPByID(unsigned(id));
}

// Reads the parameter's preview value, not the value stored in the line. A missing parameter
// counts as 0, which as a breath rate selects the display in seconds.
int pendingValue(int id)
{
    const IntegerEinstellParameter *iep = parameter(id);
    return iep ? iep->previewValue() : 0;
}

QString parameterLabel(int id)
{
    const IntegerEinstellParameter *iep = parameter(id);
    return iep ? iep->label() : QString();
}

} // namespace

// Font and alignment start as copies of the menu's and may be replaced by FONT and ALIGN. The
// colours are kept as a pointer, so they must outlive the line, and a change to them shows at the
// next paint.
AtomCustomMenuItem::AtomCustomMenuItem(const QString &location, const QString &name,
                                       const ITEM_PROPERTIES &properties,
                                       MenuProperties *menuProperties)
    : fontId(properties.fontId)
    , alignment(properties.alignment)
    , menuProperties(menuProperties)
    , path(location + name)
    , name(name)
{
    if (!menuProperties) {
        VLOG(LOG_LEVEL_FATAL, "Item without associated Menu!");
        fatalError();
    }
    // Must run before calcSize, because label, font, alignment, group and toggle all enter into
    // the size.
    readTokensFromRepository();
    calcSize();
}

// The result replaces the line's whole flag set, so the text flags of DEFAULT_FLAGS are not
// carried over. An unknown keyword centres the text.
int AtomCustomMenuItem::alignmentFlags(const QString &keyword)
{
    if (keyword == QLatin1String("HCENTER_ALIGN") || keyword == QLatin1String("CENTER"))
        return Qt::AlignCenter;
    if (keyword == QLatin1String("AUTO_ALIGN") || keyword == QLatin1String("LEFT_ALIGN"))
        return Qt::AlignLeft;
    if (keyword == QLatin1String("RIGHT_ALIGN"))
        return Qt::AlignRight;
    return Qt::AlignCenter;
}

void AtomCustomMenuItem::readTokensFromRepository()
{
    if (!VASSERT(global::repository))
        return;
    std::list<NameValue> attributes;
    // A line the repository cannot read stays empty.
    if (!global::repository->getAttributes(path, &attributes))
        return;

    bool labelRead = false;
    for (const NameValue &attribute : attributes) {
        const QString &key = attribute.name;
        const QString &text = attribute.value;
        if (key == QLatin1String("LABEL")) {
            // An explicit attribute comes before the text of a tr child, as getLabel reads it.
            if (!labelRead)
                label = text;
            labelRead = true;
        } else if (key == QLatin1String("SUBMENUID")) {
            subMenuId = StringUtilities::getIntValue(text);
        } else if (key == QLatin1String("TITLE")) {
            title = StringUtilities::getIntValue(text) != 0;
        } else if (key == QLatin1String("SEPARATOR")) {
            separator = StringUtilities::getIntValue(text) != 0;
        } else if (key == QLatin1String("DISABLED")) {
            disabled = StringUtilities::getIntValue(text) != 0;
        } else if (key == QLatin1String("TOGGLE")) {
            toggle = StringUtilities::getIntValue(text) != 0;
        } else if (key == QLatin1String("ACTION_GROUP")) {
            actionGroup = StringUtilities::getIntValue(text);
        } else if (key == QLatin1String("ACTION_VALUE")) {
            actionValue = StringUtilities::getIntValue(text);
            hasActionVal = true;
        } else if (key == QLatin1String("PARAMETER_ID")) {
            parameterID = StringUtilities::getIntValue(text);
        } else if (key == QLatin1String("PARAMETER_UNIT")) {
            unit = text;
        } else if (key == QLatin1String("VALUETABLE")) {
            // "12:3" means parameter 12 and the table entry with id "3". QStringList::value
            // returns an empty string for a part that is not there, so a text without a colon does
            // not index past the end.
            const QStringList parts = text.split(QLatin1Char(':'));
            IntegerEinstellParameter *iep = parameter(StringUtilities::getIntValue(parts.value(0)));
            if (!iep || !VASSERT(iep->hasValueTable()))
                continue;
            parameterID = iep->id();
            // Kept apart from value, which setValue may overwrite later: the line goes on showing
            // this table entry's text. -1 stands for "no table entry".
            valueTableValue = iep->getValueById(parts.value(1));
            value = valueTableValue;
        } else if (key == QLatin1String("FONT")) {
            fontId = StringUtilities::getIntValue(text);
        } else if (key == QLatin1String("ALIGN")) {
            alignment = alignmentFlags(text);
        } else {
            // A new attribute in the repository needs its own branch above, or it ends here as a
            // fatal error.
            VLOG(LOG_LEVEL_FATAL, "unknown attribute '%s'='%s'", qPrintable(key), qPrintable(text));
            fatalError();
        }
    }
    // Checked after the loop because the attributes may come in any order. A line with an action
    // value needs both a parameter and a group.
    if (hasActionVal) {
        VASSERT(parameterID != -1);
        VASSERT(isInActionGroup());
    }
}

// A radio line derives its state from the value: with action value 2 it is checked while value is
// 2, whatever setChecked stored. Toggles and lines without a group or action value use the stored
// flag.
bool AtomCustomMenuItem::isChecked() const
{
    if (toggle || !isInActionGroup() || !hasActionVal)
        return checked;
    return value == actionValue;
}

bool AtomCustomMenuItem::isPlainSettingLine() const
{
    return parameterID >= 0 && !toggle && !hasActionVal && !separator && subMenuId == NO_SUBMENU;
}

// Borrows the wording from the trigger's soft key, so both places show the same text. If a link on
// the way to it is missing, the text is empty.
QString AtomCustomMenuItem::triggerOffText() const
{
    if (!VASSERT(global::datenpool))
        return QString();
    // The main view hands its soft-key sets over once it has built them.
    DisplayUnitSetSet *sets = global::datenpool->softkeySets;
    if (!VCHECK(sets))
        return QString();
    DisplayUnitSet *sk0 = sets->getDisplayUnitSet(SOFTKEY_SET_SK0);
    AtomDisplayUnit *field
        = sk0 ? sk0->getDisplayUnitByEinstellParameterID(Set::TRIGGER_INSP) : nullptr;
    AtomDisplayUnit *text = field ? field->getAtomDisplayUnitByID(TRIGGER_OFF_TEXT_CHILD) : nullptr;
    return text ? text->text() : QString();
}

// The order of the cases matters. Value table, TI and switched-off trigger lines can also pass
// isPlainSettingLine, so they must be handled before the number formatting.
QString AtomCustomMenuItem::getValueText() const
{
    if (valueTableValue != -1) {
        const IntegerEinstellParameter *iep = parameter(parameterID);
        return iep ? iep->getDisplayTextForValue(valueTableValue) : QString();
    }
    if (parameterID == Set::TI || parameterID == Set::BACKUP_TI) {
        const int frequency = pendingValue(parameterID == Set::TI ? Set::FREQ : Set::BACKUP_FREQ);
        // At rate 5 a value of 2000 shows as "2 s"; from rate 6 on the same value shows as a
        // ratio. The division is in whole numbers.
        if (frequency < SECONDS_BELOW_FREQUENCY)
            return QString::asprintf("%d s", value / 1000);
        return getIeRatioText(value, frequency);
    }
    // These two captions are recognised by element name and switch at the same rate as the TI
    // values, so caption and value agree on seconds or ratio.
    if (name == QLatin1String("BackITOE")) {
        if (pendingValue(Set::BACKUP_FREQ) >= SECONDS_BELOW_FREQUENCY)
            return QStringLiteral("I:E");
        return parameterLabel(Set::TI);
    }
    if (name == QLatin1String("I_TO_E")) {
        if (pendingValue(Set::FREQ) < SECONDS_BELOW_FREQUENCY)
            return parameterLabel(Set::TI);
        return label;
    }
    // The off value is the largest 32-bit integer and would otherwise be printed as a number.
    if (parameterID == Set::TRIGGER_INSP && value == TRIGGER_OFF)
        return triggerOffText();
    if (isPlainSettingLine()) {
        const IntegerEinstellParameter *iep = parameter(parameterID);
        if (!iep)
            return label;
        // A negative scale or precision means "take the parameter's own". Value 125 with scale 10
        // and precision 1 gives "12.5", then a space and the unit. A scale of 0 shows the raw
        // value, which avoids dividing by zero.
        const float s = scale < 0 ? float(iep->scale()) : scale;
        const int decimals = precision < 0 ? iep->displayPrec() : precision;
        const QString number = s > 0 ? QString::number(double(float(value) / s), 'f', decimals)
                                     : QString::number(value);
        return number + QLatin1Char(' ') + unit;
    }
    return label;
}

void AtomCustomMenuItem::setScrollMark(int mark)
{
    if (mark == scrollMark)
        return;
    scrollMark = mark;
    calcSize();
}

void AtomCustomMenuItem::setLabel(const QString &text)
{
    label = text;
    calcSize();
}

void AtomCustomMenuItem::updateLabelFromRepository()
{
    if (!VASSERT(global::repository))
        return;
    // Through setLabel: a text of another language has another size.
    setLabel(global::repository->getLabel(path));
}

// paint looks pictures up by value, so value is set to 0 to match the entry stored here. A line
// with a parameter would change its value and lose the picture.
void AtomCustomMenuItem::setBitmap(const QPixmap *picture)
{
    VASSERT(parameterID < 0);
    value = 0;
    bitmaps[0] = picture;
    cursorBitmaps[0] = picture;
}

// Call once per value the line can take; a second call for the same value replaces the pictures.
// Once an entry exists, paint draws pictures instead of text.
void AtomCustomMenuItem::setBitmaps(const QPixmap *picture, const QPixmap *cursorPicture,
                                    int forValue)
{
    bitmaps[forValue] = picture;
    cursorBitmaps[forValue] = cursorPicture;
}

const QPixmap *AtomCustomMenuItem::getBitMap(int forValue) const
{
    const auto it = bitmaps.find(forValue);
    return it == bitmaps.end() ? nullptr : it->second;
}

const QPixmap *AtomCustomMenuItem::getBitMapCursor(int forValue) const
{
    VASSERT(parameterID != -1);
    const auto it = cursorBitmaps.find(forValue);
    return it == cursorBitmaps.end() ? nullptr : it->second;
}

// Width and height are taken first because they are computed from the edges changed below. A line
// of 100 by 20 moved to (10, 5) ends at x2 = 109, y2 = 24.
void AtomCustomMenuItem::moveTo(int x, int y)
{
    const int w = width();
    const int h = height();
    x1 = x;
    y1 = y;
    x2 = x + w - 1;
    y2 = y + h - 1;
}

// Keeps the top left corner and moves the right and bottom edges. Other lines are not shifted, so
// the menu has to place them again after a change in height. Without fonts the previous size
// stays.
void AtomCustomMenuItem::calcSize()
{
    if (!VASSERT(global::fonts))
        return;
    // The empty rectangle sets no limit on the text. Centred text extends to both sides of it, so
    // just the width and height of the result are used.
    const QRect bounds = global::fonts->getFontMetrics(fontId).boundingRect(
        QRect(0, 0, 0, 0), alignment, getValueText());
    int w = bounds.width();
    int h = bounds.height();
    textTopMargin = 0;
    if (!title && !separator) {
        h += LINE_EXTRA_HEIGHT;
    } else {
        // Titles and separators have no room around their text; they get the font's full
        // height, the marks above and below the letters included, the text moved down to
        // where its marks above are drawn. A title, the first line, starts a pixel above
        // the menu's edge.
        const QFontMetrics metrics = global::fonts->getFontMetrics(fontId);
        const QRect ink = metrics.tightBoundingRect(FULL_HEIGHT_SAMPLE);
        // ink.top() is negative above the baseline. With ascent 20 and ink.top() -23, a separator
        // gets 3 pixels and a title 4.
        textTopMargin = std::max(0, (title ? 1 : 0) - metrics.ascent() - ink.top());
        // QRect::bottom() is inclusive, hence the + 1: with descent 5 and ink.bottom() 6, 2 pixels
        // are added below.
        const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
        h += textTopMargin + below;
    }
    if (isInActionGroup() || toggle || scrollMark != NO_MARK)
        w += MARK_EXTRA_WIDTH;
    x2 = x1 + w - 1;
    y2 = y1 + h - 1;
}

// The cursor colours win over the disabled ones, and those over separator and title. A background
// override therefore shows just on lines where none of these cases applies; 0 means no override.
void AtomCustomMenuItem::paint(QPainter *painter, const QRect &rect, bool selected,
                               bool active) const
{
    if (!VASSERT(painter) || !VASSERT(menuProperties))
        return;
    const MenuProperties &colors = *menuProperties;
    int background = backgroundOverride > 0 ? backgroundOverride : colors.backgroundColor;
    int text = colors.textColor;
    if (selected && !title) {
        background = colors.cursorBackgroundColor;
        text = colors.cursorTextColor;
    } else if (disabled) {
        background = colors.disabledBackgroundColor;
        text = colors.disabledTextColor;
    } else if (separator) {
        background = colors.separatorBackgroundColor;
        text = colors.separatorTextColor;
    } else if (title) {
        background = colors.titleBackgroundColor;
        text = colors.titleTextColor;
    }
    // Applies to whatever background was chosen above, so a title text colour has no effect on
    // this blue.
    if (background == DARK_BLUE)
        text = WHITE;

    painter->fillRect(rect, GraphicsUtilities::getColorByID(background));
    painter->setPen(GraphicsUtilities::getColorByID(text));

    if (selected && !title && active) {
        // QPainter::drawRect with a one-pixel pen covers one pixel more than the given size. From
        // left 0 to right 99 the width passed is 98, so the frame's right side lies at x 98.
        painter->drawRect(rect.left(), rect.top(), rect.right() - 1 - rect.left(),
                          rect.bottom() - 1 - rect.top());
    }

    if (VASSERT(global::fonts))
        painter->setFont(global::fonts->getFont(fontId));

    if (hasBitmaps()) {
        if (!disabled) {
            const QPixmap *picture = selected ? getBitMapCursor(value) : getBitMap(value);
            if (picture) {
                // Centres the picture, counting the inclusive bottom edge: top 0, bottom 39 and
                // picture height 20 give y = 10.
                const int y = rect.top() + (rect.bottom() - rect.top() - picture->height() + 1) / 2;
                painter->drawPixmap(rect.left() + PICTURE_INDENT, y, *picture);
            } else {
                VLOG_ERROR("no bitmap for val=%d", value);
            }
        }
    } else {
        // QString::arg fills the lowest-numbered placeholder left, so the order of the arguments
        // counts: "%1 of %2" with "3" and "8" becomes "3 of 8".
        QString shown = getValueText();
        for (const QString &argument : arguments)
            shown = shown.arg(argument);
        painter->drawText(textRect(rect), alignment, shown);
    }

    // There is room for one mark, and a scroll mark takes the place of the radio or toggle mark. A
    // toggle within a group gets the radio sign, but its state still comes from the stored flag.
    QString mark;
    if (scrollMark == HIDDEN_BELOW)
        mark = MARK_HIDDEN_BELOW;
    else if (scrollMark == HIDDEN_ABOVE)
        mark = MARK_HIDDEN_ABOVE;
    else if (isInActionGroup())
        mark = isChecked() ? MARK_RADIO_ON : MARK_RADIO_OFF;
    else if (toggle)
        mark = isChecked() ? MARK_TOGGLE_ON : MARK_TOGGLE_OFF;
    if (!mark.isEmpty()) {
        const QRect markRect(rect.left() + MARK_INDENT, rect.top(), rect.width() - MARK_INDENT,
                             rect.height());
        painter->drawText(markRect, Qt::AlignLeft | Qt::AlignVCenter, mark);
    }
}
