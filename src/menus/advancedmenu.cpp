/*
 * Builds a plain menu or one half of a pair and edits settings through their pending values. A
 * confirm key on the left half moves the cursor to the same row on the right, which re-reads that
 * setting. The keys then step only the number held by the row, until confirmValue writes it as the
 * pending value and hands the cursor back. The halves share row numbers, and the base class's
 * activeMenu decides which of them takes the keys. The left half needs its partner before the
 * title is split, because it writes both title lines.
 */
#include "advancedmenu.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "display/fontcollection.h"
#include "display/ticker.h"
#include "platform/stringutilities.h"

#include <QKeyEvent>
#include <cstdlib>
#include <list>

namespace {

using Set = EinstellParameterSet;

// A negative id marks a line without a setting and gives null without an assertion. It is caught
// before the cast, which would turn -1 into a huge unsigned id.
IntegerEinstellParameter *parameter(int id)
{
    if (id < 0 || !VASSERT(global::datenpool))
        return nullptr;
    return global::datenpool->getEPByID(unsigned(id));
}

int pendingValue(int id)
{
    const IntegerEinstellParameter *iep = parameter(id);
    return iep ? iep->previewValue() : 0;
}

// Adjustability follows the mode a pending mode change will bring.
bool isAdjustableInPendingMode(int id)
{
    if (!VASSERT(global::datenpool))
        return false;
    return global::datenpool->isAdjustable(id, pendingValue(Set::B_MODE));
}

bool isConfirmKey(int key)
{
    return key == Qt::Key_N || key == Qt::Key_Return;
}

} // namespace

AdvancedMenu::AdvancedMenu(QWidget *parent, const QString &name)
    : AtomCustomMenu(parent, name)
{
    // The half has to be known first: it decides who keeps the title and what the ticker does.
    // fullTitle is copied before updateTitle replaces the label it is read from.
    readTokensFromRepository();
    if (isLeft)
        fullTitle = getTitle();
    // The halves show parts of the full title, split once both are laid out.
    if (isLeft || isRight)
        updateTitle(QString());
    VASSERT(connect(this, &AtomCustomMenu::aboutToShow, this,
                    qOverload<>(&AdvancedMenu::readEinstellParameter), Qt::DirectConnection));
    if (isRight) {
        // The value half never navigates by the ticker: it repaints the stepped value.
        disconnect(navigationTicker, &QTimer::timeout, this,
                   &AtomCustomMenu::handlePendingNavigation);
        VASSERT(connect(navigationTicker, &QTimer::timeout, this,
                        &AdvancedMenu::handleDelayedUpdate, Qt::DirectConnection));
    }
}

void AdvancedMenu::readTokensFromRepository()
{
    if (!VASSERT(global::repository))
        return;
    std::list<NameValue> attributes;
    if (!global::repository->getAttributes(getKey() + QStringLiteral("/Global"), &attributes)) {
        VLOG(LOG_LEVEL_FATAL, "failed to read tokens from the repository, location='%s'",
             qPrintable(getKey()));
        fatalError();
        return;
    }
    for (const NameValue &attribute : attributes) {
        const bool leftId = attribute.name == QLatin1String("LEFT_ID");
        const bool rightId = attribute.name == QLatin1String("RIGHT_ID");
        if (!leftId && !rightId)
            continue;
        // A menu is at most one half, with one partner.
        bool single = VASSERT(!isLeft);
        // VASSERT stands left of && so that each condition is evaluated even after an earlier one
        // failed. Of several LEFT_ID or RIGHT_ID entries the first one wins.
        single = VASSERT(!isRight) && single;
        single = VASSERT(double_menu_id == -1) && single;
        if (!single)
            continue;
        // The attribute names the partner's side: LEFT_ID points to a left partner, so this menu
        // is the right half.
        isRight = leftId;
        isLeft = rightId;
        double_menu_id = StringUtilities::getIntValue(attribute.value);
    }
}

int AdvancedMenu::getDoubleMenuID() const
{
    VASSERT(isLeft || isRight);
    VASSERT(double_menu_id != -1);
    return double_menu_id;
}

void AdvancedMenu::setRightMenu(AdvancedMenu *rMenu)
{
    const bool left = VASSERT(isLeft);
    if (!VASSERT(rMenu != 0) || !left)
        return;
    rightMenu = rMenu;
}

void AdvancedMenu::setLeftMenu(AdvancedMenu *lMenu)
{
    const bool right = VASSERT(isRight);
    if (!VASSERT(lMenu != 0) || !right)
        return;
    leftMenu = lMenu;
}

int AdvancedMenu::getItemNoByParameterId(int id) const
{
    for (std::size_t i = 0; i < getItemCount(); ++i) {
        if (getItem(i)->getParameterID() == id)
            return int(i);
    }
    return -1;
}

// The base class's updatePosition shifts the left half by this much, which leaves the place at the
// edge to the right half.
int AdvancedMenu::rightPartnerWidth() const
{
    return isLeft && rightMenu ? rightMenu->width() : 0;
}

void AdvancedMenu::readEinstellParameter()
{
    for (std::size_t i = 0; i < getItemCount(); ++i)
        readEinstellParameter(int(i), nullptr);
    update();
}

// Returns whether the line was changed; a line without a setting gives false. With a list, the
// settings coupled to the pending value are collected too.
bool AdvancedMenu::readEinstellParameter(int i, EntangledList *list)
{
    AtomCustomMenuItem *line = getItem(std::size_t(i));
    if (!line)
        return false;
    int id = line->getParameterID();
    // A half's line without a setting follows the setting beside it.
    const AdvancedMenu *partner = isLeft ? rightMenu : (isRight ? leftMenu : nullptr);
    // Name lines on the left thereby appear and vanish together with their values on the right,
    // which keeps the rows of both halves level.
    if (id < 0 && partner && std::size_t(i) < partner->getItemCount())
        id = partner->getItem(std::size_t(i))->getParameterID();
    IntegerEinstellParameter *iep = parameter(id);
    if (!iep)
        return false;

    const int v = iep->previewValue();
    if (list)
        global::datenpool->limitToCoupledParameters(id, v, list);

    bool changed = false;
    if (line->isToggle()) {
        if (line->getCheckedField() != (v != 0)) {
            line->setChecked(v != 0);
            changed = true;
        }
    } else if (line->getValue() != v) {
        line->setValue(v);
        changed = true;
    }

    const bool adjustable = isAdjustableInPendingMode(id);
    if (line->isVisible() != adjustable) {
        setItemVisible(std::size_t(i), adjustable);
        changed = true;
    }

    // Has to follow the value update above, which would overwrite the off mark. The setting keeps
    // its number; being off is held in TRIGGER_ON_OFF.
    if (id == Set::TRIGGER_INSP && pendingValue(Set::TRIGGER_ON_OFF) == 0
        && line->getValue() != AtomCustomMenuItem::TRIGGER_OFF) {
        line->setValue(AtomCustomMenuItem::TRIGGER_OFF);
        changed = true;
    }
    return changed;
}

void AdvancedMenu::handleDelayedUpdate()
{
    updateItem(getActiveItem());
    navigationTicker->stop();
}

void AdvancedMenu::hide()
{
    emit updateViewHighlight(EntangledList());
    AtomCustomMenu::hide();
    if (!savedTitle.isEmpty()) {
        fullTitle = savedTitle;
        savedTitle.clear();
        splitDoubleMenuTitle();
    }
}

bool AdvancedMenu::updateLanguageFromRepository()
{
    AtomCustomMenu::updateLanguageFromRepository();
    // The base call has re-read the title line, so the whole title is taken here before
    // updateTitle blanks it. The title lines then stay blank until splitDoubleMenuTitle runs,
    // which has to wait until the right half is updated too, or that update would wipe its part.
    if (isLeft)
        fullTitle = getTitle();
    // The re-read title is the pair's own; a temporary one is set again when shown.
    savedTitle.clear();
    if (isLeft || isRight)
        updateTitle(QString());
    return true;
}

int AdvancedMenu::textWidth(const QString &text) const
{
    const AtomCustomMenuItem *title = getItem(0);
    if (!title || !VASSERT(global::fonts))
        return 0;
    return global::fonts->getFontMetrics(title->getFontId())
        .boundingRect(QRect(0, 0, 0, 0), title->getAlignment(), text)
        .width();
}

// Starts the cut at the middle character and shifts it one character at a time towards the half
// with more free space, as long as the imbalance shrinks. With halves 140 and 100 wide and ten
// characters of 10 pixels, the difference is 40 at cut 5, 20 at 6 and 0 at 7, so seven characters
// go left and three right. The cut can fall inside a word.
void AdvancedMenu::splitDoubleMenuTitle()
{
    if (!isLeft)
        return;
    if (!VASSERT(rightMenu))
        return;
    const QString &title = fullTitle;
    const int n = int(title.size());
    // Both widths are taken before updateTitle, which lays out each half again and can resize it.
    const int leftWidth = width();
    const int rightWidth = rightMenu->width();
    // Free space of the left half less that of the right half.
    const auto difference = [&](int b) {
        return (leftWidth - textWidth(title.left(b))) - (rightWidth - textWidth(title.mid(b)));
    };

    int b = n / 2;
    for (;;) {
        const int d = difference(b);
        int tried = b;
        if (d > 0 && b + 1 <= n)
            tried = b + 1;
        else if (d < 0 && b - 1 >= 0)
            tried = b - 1;
        if (tried == b || std::abs(difference(tried)) >= std::abs(d))
            break;
        b = tried;
    }
    QString leftPart = title.left(b);
    QString rightPart = title.mid(b);
    if (leftPart.isEmpty())
        leftPart = QStringLiteral(" ");
    if (rightPart.isEmpty())
        rightPart = QStringLiteral(" ");
    updateTitle(leftPart);
    rightMenu->updateTitle(rightPart);
}

// The right half asks its partner, because its own fullTitle is never filled; without a partner it
// returns an empty string.
QString AdvancedMenu::getFullTitle() const
{
    if (isLeft)
        return fullTitle;
    if (isRight)
        return leftMenu ? leftMenu->getFullTitle() : fullTitle;
    return getTitle();
}

void AdvancedMenu::setTemporaryTitle(const QString &text)
{
    // The left half keeps the pair's title.
    if (isRight) {
        if (leftMenu)
            leftMenu->setTemporaryTitle(text);
        return;
    }
    if (!isLeft)
        return;
    // A second temporary title must not lose the pair's own.
    if (savedTitle.isEmpty())
        savedTitle = fullTitle;
    fullTitle = text;
    splitDoubleMenuTitle();
}

// Only the half in activeMenu treats keys. The right half decides about all of them itself and
// passes unknown ones on; the left half tries its own confirm handling and leaves the rest to the
// base.
bool AdvancedMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || activeMenu != this)
        return AtomCustomMenu::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (isRight)
        return handleValueKey(key);
    if (isConfirmKey(key) && handleLeftConfirm())
        return true;
    return AtomCustomMenu::eventFilter(watched, event);
}

bool AdvancedMenu::handleValueKey(int key)
{
    bool up = false;
    switch (key) {
    case Qt::Key_M:
    case Qt::Key_Down:
        up = true;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Up:
        up = false;
        break;
    case Qt::Key_N:
    case Qt::Key_Return:
        confirmValue();
        return true;
    default:
        return false;
    }

    AtomCustomMenuItem *line = getItem(getActiveItem());
    if (!line)
        return true;
    IntegerEinstellParameter *iep = parameter(line->getParameterID());
    if (!VASSERT(iep))
        return true;
    // The step changes only the number in the line; the setting's pending value stays as it is
    // until confirmValue.
    stepValue(*line, iep->id(), up);
    if (!navigationTicker->isActive())
        navigationTicker->start();
    emit reportActivity();
    return true;
}

void AdvancedMenu::stepValue(AtomCustomMenuItem &line, int setting, bool up)
{
    IntegerEinstellParameter *iep = parameter(setting);
    if (!iep)
        return;
    const int old = line.getValue();
    int next = old;
    if (setting == Set::TI || setting == Set::BACKUP_TI) {
        const int frequency = pendingValue(setting == Set::TI ? Set::FREQ : Set::BACKUP_FREQ);
        const int stepped = stepTi(old, frequency, up);
        // Rate 0 gives no time to step to.
        if (stepped >= 0)
            next = stepped;
    } else if (setting == Set::TRIGGER_INSP && old == AtomCustomMenuItem::TRIGGER_OFF) {
        // "Off" lies above the upper limit.
        next = up ? AtomCustomMenuItem::TRIGGER_OFF : iep->upperLimit();
    } else {
        EntangledList list;
        next = up ? iep->getStepUpValue(old, true, &list) : iep->getStepDownValue(old, true, &list);
        emit updateViewHighlight(list);
    }
    // A step up that leaves the trigger value where it was is taken as the upper limit, and the
    // next stop above it is off. If the limit is 15, up leads from 15 to off, and down from off
    // leads back to 15. Off is newly reached only while TRIGGER_ON_OFF can be adjusted.
    if (setting == Set::TRIGGER_INSP && up && isAdjustableInPendingMode(Set::TRIGGER_ON_OFF)
        && (next == old || old == AtomCustomMenuItem::TRIGGER_OFF)) {
        next = AtomCustomMenuItem::TRIGGER_OFF;
    }
    line.setValue(next);
}

void AdvancedMenu::adaptTiToNewFrequency(int frequencySetting, int tiSetting, int newFrequency)
{
    IntegerEinstellParameter *frequency = parameter(frequencySetting);
    IntegerEinstellParameter *ti = parameter(tiSetting);
    if (!frequency || !ti)
        return;
    // The I:E ratio stays as the rate changes.
    ti->setPreviewValue(
        adaptTiToFrequency(ti->previewValue(), frequency->previewValue(), newFrequency));
    // Stored only after Ti was worked out, which needs the old pending rate. Double the rate means
    // half the Ti, apart from rounding.
    frequency->setPreviewValue(newFrequency);
    const int tiLine = getItemNoByParameterId(tiSetting);
    if (tiLine < 0)
        return;
    readEinstellParameter(tiLine, nullptr);
    updateItem(std::size_t(tiLine));
    if (leftMenu)
        leftMenu->updateItem(std::size_t(tiLine));
}

void AdvancedMenu::confirmValue()
{
    const unsigned int index = getActiveItem();
    AtomCustomMenuItem *line = getItem(index);
    if (!line)
        return;
    IntegerEinstellParameter *iep = parameter(line->getParameterID());
    if (!VASSERT(iep))
        return;
    const int setting = iep->id();
    const int v = line->getValue();

    if (setting == Set::BACKUP_FREQ)
        adaptTiToNewFrequency(Set::BACKUP_FREQ, Set::BACKUP_TI, v);
    if (setting == Set::FREQ)
        adaptTiToNewFrequency(Set::FREQ, Set::TI, v);
    // TRIGGER_OFF is never written to the setting: off is stored as 0 in TRIGGER_ON_OFF, and
    // TRIGGER_INSP keeps its last pending number.
    if (setting == Set::TRIGGER_INSP) {
        IntegerEinstellParameter *onOff = parameter(Set::TRIGGER_ON_OFF);
        if (v == AtomCustomMenuItem::TRIGGER_OFF) {
            if (onOff)
                onOff->setPreviewValue(0);
        } else {
            if (onOff)
                onOff->setPreviewValue(1);
            iep->setPreviewValue(v);
        }
    } else {
        // For a rate this repeats what adaptTiToNewFrequency wrote; it is needed where that call
        // returned early for lack of the Ti setting.
        iep->setPreviewValue(v);
    }

    setActiveItem(0);
    if (VASSERT(leftMenu))
        leftMenu->setActiveItem(index);
    emit updateViewHighlight(EntangledList());
    emit activated(int(index));
    emit activated2(int(index));
    emit reportActivity();
}

bool AdvancedMenu::handleLeftConfirm()
{
    // Steps still pending first, so the confirmed line is the one the keys reached.
    handlePendingNavigation();
    const unsigned int index = getActiveItem();
    AtomCustomMenuItem *line = getItem(index);
    if (!line)
        return true;

    // The setting is written before the base acts: isChecked still gives the old state here, so
    // its opposite is stored, and the base flips the mark afterwards. An action value must be in
    // the line by then, because activateItem copies it to the whole group.
    if (line->getParameterID() >= 0 && (line->isToggle() || line->hasActionValue())) {
        if (IntegerEinstellParameter *iep = parameter(line->getParameterID())) {
            if (line->isToggle()) {
                iep->setPreviewValue(line->isChecked() ? 0 : 1);
            } else {
                line->setValue(line->getActionValue());
                iep->setPreviewValue(line->getActionValue());
            }
        }
        return false; // the base handling sets the marks and reports the activation
    }

    if (!isLeft || !rightMenu || index >= rightMenu->getItemCount())
        return false;
    rightMenu->setActiveItem(index);
    updateItem(index);
    emit activated(int(index));
    emit activated2(int(index));
    emit reportActivity();
    if (rightMenu->getItem(index)->getParameterID() > 0) {
        EntangledList list;
        // Editing starts from the current pending value, whatever number the line held before. The
        // right half sends the highlight, as it also sends the empty list at the end.
        rightMenu->readEinstellParameter(int(index), &list);
        emit rightMenu->updateViewHighlight(list);
    }
    return true;
}
