#include "atomcustommenu.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/repositoryutilities.h"
#include "display/ticker.h"
#include "platform/stringutilities.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <list>
#include <new>

namespace {

// The layout leaves this much beside the widest line (right - left + 5).
constexpr int LINE_SPACING = 5;
// The first line starts one pixel above the widget's edge.
constexpr int FIRST_LINE_TOP = -1;

} // namespace

// Shared by all menus: show() and setActiveItem() with a nonzero line claim it, and the destructor
// clears it so that it does not point to a deleted menu.
AtomCustomMenu *AtomCustomMenu::activeMenu = nullptr;

AtomCustomMenu::AtomCustomMenu(QWidget *parent, const QString &name)
    : QWidget(parent, Qt::FramelessWindowHint)
    , key(QLatin1String(MENU_SECTION) + name)
{
    // Created hidden: a child of a widget shown later would otherwise appear with it.
    QWidget::setVisible(false);
    // With these attributes Qt does not clear the background, so paintEvent has to cover the whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    navigationTicker = new Ticker(this, NAVIGATION_DELAY_MS, 0);
    navigationTicker->setSingleShot(true);
    VASSERT(connect(navigationTicker, &QTimer::timeout, this,
                    &AtomCustomMenu::handlePendingNavigation, Qt::DirectConnection));

    // The order matters: the global attributes set the defaults handed to each line, the layout
    // needs the lines, and prepareScrollable works on the height the layout gives.
    readGlobalTokensFromRepository();
    fillFromRepository();
    layoutItems();
    prepareScrollable();
}

AtomCustomMenu::~AtomCustomMenu()
{
    if (activeMenu == this)
        activeMenu = nullptr;
    delete navigationTicker;
    navigationTicker = nullptr;
    items.clear();
}

void AtomCustomMenu::readGlobalTokensFromRepository()
{
    if (!VASSERT(global::repository))
        return;
    const QString globalKey = key + QStringLiteral("/Global");
    std::list<NameValue> attributes;
    global::repository->getAttributes(globalKey, &attributes);
    for (const NameValue &attribute : attributes) {
        const QString &name = attribute.name;
        const QString &text = attribute.value;
        if (name == QLatin1String("ID")) {
            ownId = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("LEFT_ID") || name == QLatin1String("RIGHT_ID")) {
            // Read by the double menu.
        } else if (name == QLatin1String("MIN_WIDTH")) {
            minWidth = StringUtilities::getIntValue(text);
            setMinimumWidth(minWidth);
        } else if (name == QLatin1String("ALIGN")) {
            itemProperties.alignment = AtomCustomMenuItem::alignmentFlags(text);
        } else if (name == QLatin1String("FONT")) {
            itemProperties.fontId = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("TCOL")) {
            menuProperties.titleTextColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("TBCOL")) {
            menuProperties.titleBackgroundColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("SCOL")) {
            menuProperties.separatorTextColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("SBCOL")) {
            menuProperties.separatorBackgroundColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("BCOL")) {
            menuProperties.backgroundColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("DCOL")) {
            menuProperties.disabledTextColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("DBCOL")) {
            menuProperties.disabledBackgroundColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("HCOL")) {
            menuProperties.cursorBackgroundColor = StringUtilities::getIntValue(text);
        } else if (name == QLatin1String("HTCOL")) {
            menuProperties.cursorTextColor = StringUtilities::getIntValue(text);
        } else {
            VLOG_ERROR("unknown (key, value): ('%s','%s') ('%s')", qPrintable(name),
                       qPrintable(text), qPrintable(key));
        }
    }
}

void AtomCustomMenu::fillFromRepository()
{
    if (!VASSERT(global::repository))
        return;
    QStringList keys;
    if (!global::repository->getKeyList(key, &keys)) {
        VLOG(LOG_LEVEL_FATAL, "failed to fill from repository, location='%s'", qPrintable(key));
        fatalError();
        return;
    }
    if (keys.isEmpty()) {
        VLOG(LOG_LEVEL_FATAL, "keys is empty!, location='%s'", qPrintable(key));
        fatalError();
        return;
    }
    const QString location = key + QLatin1Char('/');
    // The order of the keys is the order of the lines, so the first one other than Global becomes
    // the title.
    for (const QString &name : qAsConst(keys)) {
        if (name == QLatin1String("Global"))
            continue;
        std::unique_ptr<AtomCustomMenuItem> item(
            new (std::nothrow) AtomCustomMenuItem(location, name, itemProperties, &menuProperties));
        if (!item) {
            VLOG(LOG_LEVEL_FATAL, "failed to create menuitem '%s'", qPrintable(name));
            fatalError();
            continue;
        }
        // items.size() is the index this line is about to get. Groups store indices, which stay
        // valid as items grows.
        if (item->getActionGroup() > 0)
            actionGroups[item->getActionGroup()].push_back(items.size());
        items.push_back(std::move(item));
    }
}

void AtomCustomMenu::prepareScrollable()
{
    hiddenItemCount = 0;
    if (width() > MAX_WIDTH) {
        VLOG(LOG_LEVEL_FATAL, "menu '%s': menu to wide, won't fit on screen",
             qPrintable(getTitle()));
        fatalError();
    }
    const int limit = height() > MAX_HEIGHT ? MAX_SCROLLED_HEIGHT : MAX_HEIGHT;
    while (height() > limit) {
        const std::size_t h = std::size_t(hiddenItemCount);
        if (h + 2 >= items.size()) {
            VLOG(LOG_LEVEL_FATAL, "no more items to hide, menu '%s' won't fit!",
                 qPrintable(getTitle()));
            fatalError();
            return;
        }
        // Scrolling swaps one line for another, so the menu keeps its height only if both are
        // equally tall. An unequal pair ends the hiding.
        if (items[h + 1]->height() != items[h + 2]->height()) {
            VLOG_ERROR("menu '%s': scrolling works only for equidistant entries!",
                       qPrintable(getTitle()));
            return;
        }
        if (h + 2 == items.size() - 1) {
            VLOG(LOG_LEVEL_FATAL, "no more items to hide, menu '%s' won't fit!",
                 qPrintable(getTitle()));
            fatalError();
            return;
        }
        items[h + 1]->setVisible(false);
        items[h + 1]->setScrollMark(AtomCustomMenuItem::NO_MARK);
        ++hiddenItemCount;
        items[h + 2]->setScrollMark(AtomCustomMenuItem::HIDDEN_ABOVE);
        layoutItems();
    }
}

bool AtomCustomMenu::isNavigationPending() const
{
    return navigationTicker && navigationTicker->isActive();
}

AtomCustomMenuItem *AtomCustomMenu::getItem(std::size_t id) const
{
    if (!VASSERT(id < items.size()))
        return nullptr;
    return items[id].get();
}

// Starts at 1, so the title is not found by its name; -1 means no match.
int AtomCustomMenu::getItemNoByName(const QString &text) const
{
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i]->getName() == text)
            return int(i);
    }
    return -1;
}

QRect AtomCustomMenu::getItemRect(std::size_t nr) const
{
    if (!VASSERT(nr < items.size()))
        return QRect();
    const AtomCustomMenuItem &item = *items[nr];
    return QRect(item.left(), item.top(), width(), item.bottom() - item.top() + 1);
}

void AtomCustomMenu::setActiveItem(std::size_t nr)
{
    if (!VASSERT(nr < items.size()))
        return;
    const unsigned int old = currentItem;
    currentItem = unsigned(nr);
    updateItem(old);
    updateItem(nr);
    if (nr != 0)
        activeMenu = this;
}

// Walks step by step instead of jumping, so that the scroll window follows. The number of steps is
// bounded because an unselectable target is never hit: with a separator at 4 the cursor would
// swing between 3 and 5 for ever.
void AtomCustomMenu::setSelectedItem(int n)
{
    for (std::size_t steps = 0; steps < items.size() && int(currentItem) != n; ++steps) {
        if (int(currentItem) < n)
            moveCursorDown(1);
        else
            moveCursorUp(1);
    }
    if (int(currentItem) != n)
        VLOG_ERROR("can't set active item to no. %d", n);
}

void AtomCustomMenu::activateItem(std::size_t nr)
{
    if (!VASSERT(nr < items.size()))
        return;
    AtomCustomMenuItem &item = *items[nr];
    if (item.isToggle()) {
        item.setChecked(!item.isChecked());
        updateItem(nr);
    } else if (item.isInActionGroup()) {
        // Works like radio buttons: the group is cleared first, the chosen line with it, then that
        // line alone is checked. All members take over its value.
        for (const std::size_t member : actionGroups[item.getActionGroup()]) {
            items[member]->setChecked(false);
            items[member]->setValue(item.getValue());
            updateItem(member);
        }
        item.setChecked(true);
        updateItem(nr);
    }
}

void AtomCustomMenu::clearAllItemsInGroup(std::size_t nr)
{
    if (!VASSERT(nr < items.size()))
        return;
    const AtomCustomMenuItem &item = *items[nr];
    const int itemGroupID = item.getActionGroup();
    if (!VASSERT(itemGroupID > 0))
        return;
    for (const std::size_t member : actionGroups[itemGroupID]) {
        items[member]->setChecked(false);
        items[member]->setValue(item.getValue());
        updateItem(member);
    }
}

void AtomCustomMenu::setItemVisible(std::size_t id, bool visible)
{
    if (!VASSERT(id < items.size()))
        return;
    if (items[id]->isVisible() == visible)
        return;
    items[id]->setVisible(visible);
    layoutItems();
}

// A number past the end is ignored without an assertion; the double menu passes row numbers that
// come from its other half.
void AtomCustomMenu::updateItem(std::size_t i)
{
    if (i >= items.size())
        return;
    update(getItemRect(i));
}

QString AtomCustomMenu::getTitle() const
{
    if (items.empty()) {
        VLOG(LOG_LEVEL_FATAL, "title item is NULL!");
        fatalError();
        return QString();
    }
    return items.front()->getValueText();
}

void AtomCustomMenu::updateTitle(const QString &text)
{
    AtomCustomMenuItem *titleItem = items.empty() ? nullptr : items.front().get();
    if (!VASSERT(titleItem)) {
        VLOG_ERROR("can't set title to '%s', NULL item!", qPrintable(text));
        return;
    }
    titleItem->setLabel(text);
    layoutItems();
}

void AtomCustomMenu::layoutItems()
{
    // Hidden lines count for the width, so the menu does not change its width while scrolling;
    // only visible ones are stacked. Three lines of 20 get the tops -1, 19 and 39 and a height of
    // 59.
    int w = 0;
    for (const auto &item : items)
        w = std::max(w, item->right() - item->left() + LINE_SPACING);
    int y = FIRST_LINE_TOP;
    for (const auto &item : items) {
        if (!item->isVisible())
            continue;
        item->moveTo(0, y);
        y += item->height();
    }
    // The stacked height less the pixel above the edge.
    resize(std::max(w, minWidth), std::max(0, y));
    update();
}

// Keeps the right edge fixed: 200 wide beside a partner of 100, the menu starts 300 left of
// RIGHT_EDGE. It has to run again after a layout has changed the width, because layoutItems only
// resizes.
void AtomCustomMenu::updatePosition()
{
    move(RIGHT_EDGE - width() - rightPartnerWidth(), MENU_TOP);
}

bool AtomCustomMenu::isSelectable(std::size_t i) const
{
    const AtomCustomMenuItem &item = *items[i];
    return item.isVisible() && !item.isTitle() && !item.isSeparator() && !item.isDisabled();
}

unsigned int AtomCustomMenu::stepDown(unsigned int from)
{
    const std::size_t count = items.size();
    std::size_t index = from;
    for (std::size_t tries = 0; tries < count; ++tries) {
        if (index + 1 >= count) {
            // A scrolling menu does not wrap: its window would have to jump.
            if (hiddenItemCount != 0)
                return from;
            index = 0;
        } else {
            ++index;
        }
        if (isSelectable(index)) {
            // The cursor has reached the last line of the window, so the window moves on before
            // the next step needs the line below it.
            if (items[index]->getScrollMark() == AtomCustomMenuItem::HIDDEN_BELOW)
                scrollDown(false);
            return unsigned(index);
        }
    }
    return from;
}

unsigned int AtomCustomMenu::stepUp(unsigned int from)
{
    const std::size_t count = items.size();
    std::size_t index = from;
    for (std::size_t tries = 0; tries < count; ++tries) {
        if (index >= 2) {
            --index;
        } else {
            if (hiddenItemCount != 0)
                return from;
            index = count - 1;
        }
        if (isSelectable(index)) {
            if (items[index]->getScrollMark() == AtomCustomMenuItem::HIDDEN_ABOVE)
                scrollUp(false);
            return unsigned(index);
        }
    }
    return from;
}

void AtomCustomMenu::moveCursorDown(int n)
{
    if (items.empty())
        return;
    unsigned int index = currentItem;
    for (int step = 0; step < n; ++step)
        index = stepDown(index);
    setActiveItem(index);
}

void AtomCustomMenu::moveCursorUp(int n)
{
    if (items.empty())
        return;
    unsigned int index = currentItem;
    for (int step = 0; step < n; ++step)
        index = stepUp(index);
    setActiveItem(index);
}

bool AtomCustomMenu::scrollDown(bool toEnd)
{
    if (hiddenItemCount == 0)
        return false;
    const std::size_t count = items.size();
    std::size_t i = 1;
    int passed = 0;
    // Hide lines at the top of the window until the wanted number lies above it.
    for (; i < count; ++i) {
        AtomCustomMenuItem &item = *items[i];
        if (!item.isVisible()) {
            ++passed;
            continue;
        }
        if (passed == hiddenItemCount)
            return true; // every hidden line lies above: the window is at the end
        item.setVisible(false);
        item.setScrollMark(AtomCustomMenuItem::NO_MARK);
        ++passed;
        if (i + 1 < count)
            items[i + 1]->setScrollMark(AtomCustomMenuItem::HIDDEN_ABOVE);
        if (!toEnd || passed == hiddenItemCount) {
            ++i;
            break;
        }
    }
    // Show as many lines below it.
    for (; i < count; ++i) {
        if (items[i]->getScrollMark() != AtomCustomMenuItem::HIDDEN_BELOW)
            continue;
        items[i]->setScrollMark(AtomCustomMenuItem::NO_MARK);
        if (i + 1 < count) {
            items[i + 1]->setVisible(true);
            // The last line gets no mark, as nothing lies below it.
            if (i + 1 != count - 1)
                items[i + 1]->setScrollMark(AtomCustomMenuItem::HIDDEN_BELOW);
        }
        if (!toEnd)
            break;
    }
    layoutItems();
    return true;
}

bool AtomCustomMenu::scrollUp(bool toEnd)
{
    if (hiddenItemCount == 0)
        return false;
    std::size_t i = items.size() - 1;
    int passed = 0;
    // Hide lines at the bottom of the window until the wanted number lies below it.
    for (; i >= 1; --i) {
        AtomCustomMenuItem &item = *items[i];
        if (!item.isVisible()) {
            ++passed;
            continue;
        }
        if (passed == hiddenItemCount)
            return true; // every hidden line lies below: the window is at the start
        item.setVisible(false);
        item.setScrollMark(AtomCustomMenuItem::NO_MARK);
        ++passed;
        if (i - 1 >= 1)
            items[i - 1]->setScrollMark(AtomCustomMenuItem::HIDDEN_BELOW);
        if (!toEnd || passed == hiddenItemCount) {
            --i;
            break;
        }
    }
    // Show as many lines above it.
    for (; i >= 1; --i) {
        if (items[i]->getScrollMark() != AtomCustomMenuItem::HIDDEN_ABOVE)
            continue;
        items[i]->setScrollMark(AtomCustomMenuItem::NO_MARK);
        if (i - 1 >= 1) {
            items[i - 1]->setVisible(true);
            if (i > 2)
                items[i - 1]->setScrollMark(AtomCustomMenuItem::HIDDEN_ABOVE);
        }
        if (!toEnd)
            break;
    }
    layoutItems();
    return true;
}

int AtomCustomMenu::selectLastItem()
{
    // Scrolls first, because a hidden line is not selectable and the true last line would be
    // missed.
    scrollDown(true);
    for (std::size_t i = items.size(); i-- > 0;) {
        if (isSelectable(i)) {
            setActiveItem(i);
            return int(i);
        }
    }
    return int(currentItem);
}

void AtomCustomMenu::show()
{
    // Sent before the menu becomes visible, so directly connected slots can refresh the lines
    // first.
    emit aboutToShow();
    activeMenu = this;
    // Installing the filter again merely moves it to the front, so a second show() does not double
    // the keys.
    if (QWidget *parent = parentWidget())
        parent->installEventFilter(this);
    raise();
    QWidget::setVisible(true);
}

void AtomCustomMenu::hide()
{
    emit aboutToHide();
    if (QWidget *parent = parentWidget())
        parent->removeEventFilter(this);
    QWidget::setVisible(false);
}

bool AtomCustomMenu::updateLanguageFromRepository()
{
    for (const auto &item : items)
        item->updateLabelFromRepository();
    layoutItems();
    return true;
}

// Steps add up and opposite ones cancel: two down and one up make a single step down. A running
// ticker is not restarted, so a held key cannot postpone the move.
void AtomCustomMenu::addNavigation(int steps)
{
    pendingNavigation += steps;
    if (pendingNavigation == 0)
        navigationTicker->stop();
    else if (!navigationTicker->isActive())
        navigationTicker->start();
}

void AtomCustomMenu::handlePendingNavigation()
{
    const int steps = pendingNavigation;
    if (steps > 0)
        moveCursorDown(steps);
    else if (steps < 0)
        moveCursorUp(-steps);
    // A confirm key also calls this method directly, so the sum and the ticker are both reset;
    // otherwise the same steps would run again at the expiry.
    pendingNavigation = 0;
    navigationTicker->stop();
}

bool AtomCustomMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || activeMenu != this)
        return QWidget::eventFilter(watched, event);

    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_M:
    case Qt::Key_Up:
        addNavigation(-1);
        break;
    case Qt::Key_Tab:
    case Qt::Key_Down:
        addNavigation(1);
        break;
    case Qt::Key_N:
    case Qt::Key_Return: {
        handlePendingNavigation();
        // Taken after the pending steps and before the signals, so both report the line that was
        // activated even if a slot moves the cursor.
        const int index = int(currentItem);
        activateItem(currentItem);
        emit activated(index);
        emit activated2(index);
        break;
    }
    default:
        return false;
    }
    emit reportActivity();
    return true;
}

void AtomCustomMenu::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const bool active = activeMenu == this;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]->isVisible())
            continue;
        const QRect rect = getItemRect(i);
        // Lines outside the region are skipped, so updateItem costs little more than painting its
        // own line.
        if (!event->region().intersects(rect))
            continue;
        items[i]->paint(&painter, rect, i == currentItem, active);
    }
}
