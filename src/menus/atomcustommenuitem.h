#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <map>

class QPainter;
class QPixmap;

// The colour ids of one menu, shared by its items.
struct MenuProperties
{
    int titleTextColor = 0; // TCOL
    int titleBackgroundColor = 7; // TBCOL
    int separatorTextColor = 0; // SCOL
    int separatorBackgroundColor = 15; // SBCOL
    int backgroundColor = 17; // BCOL
    int disabledTextColor = 15; // DCOL
    int disabledBackgroundColor = 17; // DBCOL
    int cursorBackgroundColor = 30; // HCOL
    int textColor = 1; // no attribute
    int cursorTextColor = 0; // HTCOL
};

// Font and alignment of a menu, copied into each of its items.
struct ITEM_PROPERTIES
{
    static constexpr int DEFAULT_FONT = 10;
    static constexpr int DEFAULT_FLAGS = Qt::AlignCenter | Qt::TextDontClip | Qt::TextShowMnemonic;

    int fontId = DEFAULT_FONT;
    int alignment = DEFAULT_FLAGS;
};

// One line of a menu, read from its element below the menu's key: a title, a separator or
// text line, a sub-menu or action entry, a toggle or radio entry, a setting value with its
// unit, or a picture.
class AtomCustomMenuItem
{
public:
    // The line value of a trigger that is switched off.
    static constexpr int TRIGGER_OFF = 2147483647;
    // SUBMENUID of a line that only acts; the other codes below it: back to the parent menu,
    // close all menus, the focus into the right half of a double menu. Codes from 0 are menu ids.
    static constexpr int NO_SUBMENU = -1;
    static constexpr int SUBMENU_BACK = -2;
    static constexpr int SUBMENU_CLOSE_ALL = -3;
    static constexpr int SUBMENU_RIGHT_HALF = -4;

    enum ScrollMark { NO_MARK = 0, HIDDEN_ABOVE = 1, HIDDEN_BELOW = 2 };

    // The menu passes its key and "/" as location.
    AtomCustomMenuItem(const QString &location, const QString &name,
                       const ITEM_PROPERTIES &properties, MenuProperties *menuProperties);

    AtomCustomMenuItem(const AtomCustomMenuItem &) = delete;
    AtomCustomMenuItem &operator=(const AtomCustomMenuItem &) = delete;

    // The flags of an ALIGN keyword.
    static int alignmentFlags(const QString &keyword);

    const QString &getName() const { return name; }
    const QString &getPath() const { return path; }
    const QString &getLabel() const { return label; }
    int getParameterID() const { return parameterID; }
    int getSubMenuId() const { return subMenuId; }
    int getActionGroup() const { return actionGroup; }
    int getActionValue() const { return actionValue; }
    bool hasActionValue() const { return hasActionVal; }
    bool isInActionGroup() const { return actionGroup >= 1; }
    bool isToggle() const { return toggle; }
    bool isTitle() const { return title; }
    bool isSeparator() const { return separator; }
    bool isDisabled() const { return disabled; }
    int getFontId() const { return fontId; }
    int getAlignment() const { return alignment; }
    // Where the text is drawn in the line's rectangle: a title or separator has room above
    // and below its text for the marks of letters.
    QRect textRect(const QRect &lineRect) const
    {
        return lineRect.adjusted(0, textTopMargin, 0, 0);
    }
    int getValueTableValue() const { return valueTableValue; }
    const QString &getUnit() const { return unit; }

    bool isChecked() const;
    // What the line shows, before the arguments are substituted.
    QString getValueText() const;

    // Written by the menu, the menu set and the handler.
    int getValue() const { return value; }
    void setValue(int v) { value = v; }
    bool getCheckedField() const { return checked; }
    void setChecked(bool c) { checked = c; }
    bool isVisible() const { return visible; }
    void setVisible(bool v) { visible = v; }
    float getScale() const { return scale; }
    void setScale(float s) { scale = s; }
    int getPrecision() const { return precision; }
    void setPrecision(int p) { precision = p; }
    int getBackgroundOverride() const { return backgroundOverride; }
    void setBackgroundOverride(int colorId) { backgroundOverride = colorId; }
    const QStringList &getArguments() const { return arguments; }
    void setArguments(const QStringList &a) { arguments = a; }
    int getScrollMark() const { return scrollMark; }
    // A mark needs room: the size follows.
    void setScrollMark(int mark);

    void setLabel(const QString &text);
    void updateLabelFromRepository();
    void setUnit(const QString &text) { unit = text; }
    // For lines without a setting: the picture of value 0, normal and under the cursor.
    void setBitmap(const QPixmap *picture);
    void setBitmaps(const QPixmap *picture, const QPixmap *cursorPicture, int forValue);
    bool hasBitmaps() const { return !bitmaps.empty(); }
    const QPixmap *getBitMap(int forValue) const;
    const QPixmap *getBitMapCursor(int forValue) const;

    // The line rectangle; right and bottom are inclusive.
    int left() const { return x1; }
    int top() const { return y1; }
    int right() const { return x2; }
    int bottom() const { return y2; }
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
    // Moves the line, keeping its size.
    void moveTo(int x, int y);

    void calcSize();
    void paint(QPainter *painter, const QRect &rect, bool selected, bool active) const;

private:
    void readTokensFromRepository();
    bool isPlainSettingLine() const;
    QString triggerOffText() const;

    QStringList arguments;
    int fontId = ITEM_PROPERTIES::DEFAULT_FONT;
    int alignment = ITEM_PROPERTIES::DEFAULT_FLAGS;
    MenuProperties *menuProperties = nullptr;
    QString path;
    QString name;
    QString label;
    bool toggle = false;
    int parameterID = -1;
    int value = 0;
    int actionValue = 0;
    float scale = -1.0f;
    int precision = -1;
    QString unit;
    bool checked = false;
    int actionGroup = 0;
    bool hasActionVal = false;
    int subMenuId = NO_SUBMENU;
    bool title = false;
    bool disabled = false;
    bool separator = false;
    bool visible = true;
    int backgroundOverride = 0;
    // Owned by the menu set.
    std::map<int, const QPixmap *> bitmaps;
    std::map<int, const QPixmap *> cursorBitmaps;
    int x1 = 0;
    int y1 = 0;
    int x2 = -1;
    int y2 = -1;
    int scrollMark = NO_MARK;
    int valueTableValue = -1;
    // Room above the text of a title or separator for marks above its letters.
    int textTopMargin = 0;
};
