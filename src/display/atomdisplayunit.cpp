/*
 * Builds a tree of labels from the definition held in the repository and keeps their colours and
 * texts current. A constructor reads its own element first and then constructs the child units,
 * whose constructors do the same, so one call on the root yields the whole subtree. A unit holds a
 * steady and a flash colour pair; the timer flips flashPhase, and the change runs down the tree
 * from the flashing unit. A language change walks the same tree, children before parent.
 */
#include "atomdisplayunit.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "display/ticker.h"
#include "platform/stringutilities.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <list>
#include <new>

namespace {

const QString PICTURE_PREFIX = QStringLiteral(":/Resources/");
const QString TEXT_ELEMENT = QStringLiteral("tr");

constexpr int ALIGN_LEFT = 1;
constexpr int ALIGN_CENTER = 132;

struct AlignmentKeyword
{
    const char *keyword;
    int value;
};

// Values as the definition expects them, also where two flags of one direction meet.
constexpr AlignmentKeyword ALIGNMENTS[] = {
    {"AUTO", 1},           {"LEFT", 1},
    {"RIGHT", 2},          {"H_CENTER", 4},
    {"TOP", 32},           {"BOTTOM", 64},
    {"V_CENTER", 128},     {"CENTER", 132},
    {"TOP_LEFT", 33},      {"TOP_RIGHT", 34},
    {"BOTTOM_LEFT", 65},   {"BOTTOM_RIGHT", 66},
    {"TOP_CENTER", 164},   {"BOTTOM_CENTER", 196},
    {"LEFT_HCENTER", 5},   {"RIGHT_HCENTER", 6},
    {"LEFT_VCENTER", 129}, {"RIGHT_VCENTER", 130},
};

// The match is exact and case-sensitive; a keyword outside the table falls back to left without a
// report. The numbers are Qt's own flag bits, so "TOP_RIGHT" gives 34, which is AlignTop (32) plus
// AlignRight (2).
int alignmentOf(const QString &keyword)
{
    for (const AlignmentKeyword &entry : ALIGNMENTS) {
        if (keyword == QLatin1String(entry.keyword))
            return entry.value;
    }
    return ALIGN_LEFT;
}

Qt::Alignment toAlignment(int value)
{
    return Qt::Alignment(QFlag(value));
}

QColor colorOf(const QString &text)
{
    return GraphicsUtilities::getColorByID(StringUtilities::getIntValue(text));
}

} // namespace

AtomDisplayUnit::AtomDisplayUnit(const QString &internalName, QWidget *parent,
                                 Qt::WindowFlags flags)
    : QLabel(parent, flags)
    , internalName(internalName)
    , penColor(GraphicsUtilities::getColorByID(1))
    , penFlashColor(0, 0, 0, 0)
    , fillColor(0, 0, 0, 0)
    , fillFlashColor(0, 0, 0, 0)
{
    flashTimer = new Ticker(this, 0, 0);
    setAutoFillBackground(true);
    // Done before the definition is read, so that a VISIBLE of 0 there has the last word; a child
    // added to a parent already on screen would otherwise stay hidden.
    setVisible(true);
    VASSERT(connect(flashTimer, &QTimer::timeout, this, &AtomDisplayUnit::toggleDisplay,
                    Qt::DirectConnection));

    // Reading the definition only stores the colours in the members; the call after it puts the
    // steady pair on the widget, so the two must stay in this order.
    fillFromRepository();
    setWidgetColors(this, penColor, fillColor);
}

AtomDisplayUnit::~AtomDisplayUnit()
{
    flashTimer->stop();
    // Deleting a child detaches it from its Qt parent, so the base destructor does not delete it a
    // second time.
    for (AtomDisplayUnit *child : children)
        delete child;
    children.clear();
}

// Children are named by path: in unit "A/B" the key "C" becomes "A/B/C", and its constructor comes
// back here for the next level. The vector keeps the order of the key list, which decides the
// first match in the searches below.
void AtomDisplayUnit::fillFromRepository()
{
    readTokensFromRepository(internalName);

    if (!VASSERT(global::repository))
        return;
    QStringList names;
    if (!global::repository->getKeyList(internalName, &names)) {
        VLOG(LOG_LEVEL_FATAL, "keyList is empty!");
        fatalError();
        return;
    }
    for (const QString &name : qAsConst(names)) {
        if (name == TEXT_ELEMENT)
            continue;
        AtomDisplayUnit *child = new (std::nothrow)
            AtomDisplayUnit(internalName + QLatin1Char('/') + name, this, Qt::FramelessWindowHint);
        if (!child) {
            VLOG(LOG_LEVEL_FATAL, "error allocating displayUnit!");
            fatalError();
            break;
        }
        children.push_back(child);
    }
}

// Attributes take effect in list order: ALIGN after BITMAP replaces the centring, and LABEL after
// BITMAP drops the picture, since a QLabel holds one or the other. The geometry is gathered and
// set once at the end; a missing part counts as 0.
void AtomDisplayUnit::readTokensFromRepository(const QString &name)
{
    if (!VASSERT(global::repository))
        return;
    std::list<NameValue> attributes;
    if (!global::repository->getAttributes(name, &attributes)) {
        VLOG(LOG_LEVEL_FATAL, "failed to read from repository for <%s>", qPrintable(name));
        fatalError();
    }

    int ulx = 0;
    int uly = 0;
    int w = 0;
    int h = 0;
    for (const NameValue &attribute : attributes) {
        const QString &key = attribute.name;
        const QString &value = attribute.value;
        if (key == QLatin1String("ID")) {
            id = StringUtilities::getUnsignedIntValue(value);
        } else if (key == QLatin1String("ULX")) {
            ulx = StringUtilities::getIntValue(value);
        } else if (key == QLatin1String("ULY")) {
            uly = StringUtilities::getIntValue(value);
        } else if (key == QLatin1String("WIDTH")) {
            w = StringUtilities::getIntValue(value);
        } else if (key == QLatin1String("HEIGHT")) {
            h = StringUtilities::getIntValue(value);
        } else if (key == QLatin1String("FCOL")) {
            fillColor = colorOf(value);
        } else if (key == QLatin1String("FCOL_FLASH")) {
            fillFlashColor = colorOf(value);
        } else if (key == QLatin1String("PCOL")) {
            penColor = colorOf(value);
        } else if (key == QLatin1String("PCOL_FLASH")) {
            penFlashColor = colorOf(value);
        } else if (key == QLatin1String("FONT")) {
            if (VASSERT(global::fonts))
                setFont(global::fonts->getFont(value.toInt()));
        } else if (key == QLatin1String("ALIGN")) {
            setAlignment(toAlignment(alignmentOf(value)));
        } else if (key == QLatin1String("LABEL")) {
            setText(value);
        } else if (key == QLatin1String("BITMAP")) {
            // The loader appends the image suffix to a name without one.
            const QPixmap px(PICTURE_PREFIX + value);
            if (VASSERT(!px.isNull())) {
                setPixmap(px);
                setAlignment(toAlignment(ALIGN_CENTER));
            }
        } else if (key == QLatin1String("ACTION_TYPE")) {
            // Text that is no number gives 0, which getDisplayValueItem passes over.
            actionType = value.toInt();
        } else if (key == QLatin1String("PARAMETER_ID")) {
            parameterId = StringUtilities::getIntValue(value);
        } else if (key == QLatin1String("VISIBLE")) {
            setVisible(StringUtilities::getIntValue(value) != 0);
        } else {
            VLOG(LOG_LEVEL_FATAL, "unknown attribute attr=\"%s\", value=\"%s\"", qPrintable(key),
                 qPrintable(value));
            fatalError();
        }
    }
    setGeometry(ulx, uly, w, h);
}

AtomDisplayUnit *AtomDisplayUnit::getAtomDisplayUnitByID(int wanted)
{
    for (AtomDisplayUnit *child : children) {
        // Both sides are widened: compared directly, a wanted -1 would turn into 4294967295 and
        // could match such an unsigned id.
        if (static_cast<long long>(child->id) == wanted)
            return child;
    }
    VLOG(LOG_LEVEL_FATAL, "no displayUnit with id=%d in '%s'", wanted, qPrintable(internalName));
    fatalError();
    return nullptr;
}

AtomDisplayUnit *AtomDisplayUnit::getDisplayValueItem()
{
    for (AtomDisplayUnit *child : children) {
        if (child->actionType != 0)
            return child;
    }
    VLOG(LOG_LEVEL_FATAL, "no value label in '%s'", qPrintable(internalName));
    fatalError();
    return nullptr;
}

// Geometry and colours are not read again, so colours set at run time survive. The children's
// results are dropped and do not affect the return value. The old text is cleared first, so that a
// unit whose element has no LABEL ends up empty.
bool AtomDisplayUnit::updateLanguageFromRepository()
{
    for (AtomDisplayUnit *child : children)
        child->updateLanguageFromRepository();

    // Setting a text would drop a picture; a unit showing one has no text anyway.
    if (pixmap().isNull())
        setText(QString());

    std::list<NameValue> attributes;
    if (!VASSERT(global::repository)
        || !global::repository->getAttributes(internalName, &attributes)) {
        VLOG(LOG_LEVEL_FATAL, "failed to read attributes from repository for '%s'",
             qPrintable(internalName));
        fatalError();
        return false;
    }
    for (const NameValue &attribute : attributes) {
        if (attribute.name != QLatin1String("LABEL"))
            continue;
        setText(attribute.value);
        if (attribute.translated)
            checkSize();
    }
    return true;
}

// Glyphs are looked for only once the text fits, and a missing one is logged but leaves the result
// true.
bool AtomDisplayUnit::checkSize() const
{
    const QString content = text();
    const QFontMetrics metrics = fontMetrics();
    const QRect textRect
        = metrics.boundingRect(QRect(0, 0, width(), height()), Qt::TextWordWrap, content);

    if (textRect.width() > width() || textRect.height() > height()) {
        // The larger overshoot is reported: a text of 130x20 in a unit of 120x24 gives max(10, -4)
        // = 10.
        const int excess = std::max(textRect.width() - width(), textRect.height() - height());
        // grab() renders the widget; it leaves the unit itself unchanged.
        QPixmap picture = const_cast<AtomDisplayUnit *>(this)->grab();
        const QString language =
                global::datenpool ? global::datenpool->getActiveLanguage() : QString();
        const TransErData data(language, internalName, QStringLiteral("sizeError"),
                               QString::number(excess), &picture);
        if (!VASSERT(global::repository) || !global::repository->reportTranslationError(data)) {
            VLOG_ERROR("text '%s' does not fit into label %s! (t: %dx%d > l: %dx%d)",
                       qPrintable(content), qPrintable(internalName), textRect.width(),
                       textRect.height(), width(), height());
        }
        return false;
    }

    for (int i = 0; i < content.size(); ++i) {
        // Remembers where the character starts: one beyond the 16-bit range takes two units, so a
        // pair at 4 and 5 moves i to 5 but is reported as 4.
        const int index = i;
        char32_t ucs4 = content.at(i).unicode();
        if (QChar::isHighSurrogate(ucs4) && i + 1 < content.size()
            && content.at(i + 1).isLowSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(content.at(i), content.at(i + 1));
            ++i;
        }
        const QChar::Category category = QChar::category(ucs4);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned)
            continue;
        if (!metrics.inFontUcs4(ucs4))
            VLOG_ERROR("Glyph %d missing in '%s'", index, qPrintable(internalName));
    }
    return true;
}

// The colour is stored in either phase but shown at once only in the steady one; otherwise it
// appears when showPhaseColors next switches back. The invalid QColor() stands for the colour that
// is not being set.
void AtomDisplayUnit::setPenColor(const QColor &color)
{
    penColor = color;
    if (!flashPhase && getForegroundColor(this) != color)
        setWidgetColors(this, color, QColor());
}

void AtomDisplayUnit::setPenFlashColor(const QColor &color)
{
    penFlashColor = color;
    if (flashPhase && getForegroundColor(this) != color)
        setWidgetColors(this, color, QColor());
}

// Passing the colour on overwrites the fill colours the descendants had from their own
// definitions. Each of them decides by its own flashPhase whether to show it now.
void AtomDisplayUnit::setFillColor(const QColor &color)
{
    fillColor = color;
    if (!flashPhase && getBackgroundColor(this) != color)
        setWidgetColors(this, QColor(), color);
    for (AtomDisplayUnit *child : children)
        child->setFillColor(color);
}

void AtomDisplayUnit::setFillFlashColor(const QColor &color)
{
    fillFlashColor = color;
    if (flashPhase && getBackgroundColor(this) != color)
        setWidgetColors(this, QColor(), color);
    for (AtomDisplayUnit *child : children)
        child->setFillFlashColor(color);
}

// The flash colours show at once, not after the first period. With 500 the steady colours follow
// after 500 ms and the flash colours again after 1000 ms, so a full cycle takes two periods.
void AtomDisplayUnit::startFlashing(int periodMs)
{
    flashTimer->start(periodMs);
    flashPhase = true;
    showPhaseColors(flashPhase);
}

void AtomDisplayUnit::stopFlashing()
{
    flashTimer->stop();
    flashPhase = false;
    showPhaseColors(flashPhase);
}

bool AtomDisplayUnit::isFlashing() const
{
    return flashTimer->isActive();
}

void AtomDisplayUnit::toggleDisplay()
{
    // A timer event queued before stopFlashing must not bring the flash colours back.
    if (!flashTimer->isActive())
        return;
    flashPhase = !flashPhase;
    showPhaseColors(flashPhase);
}

// A descendant uses its own colours for the phase, not those of the flashing unit; one that was
// never given a flash pen has a fully transparent one. The comparisons skip widget updates that
// would change nothing.
void AtomDisplayUnit::showPhaseColors(bool flash)
{
    const QColor pen = flash ? penFlashColor : penColor;
    if (getForegroundColor(this) != pen)
        setWidgetColors(this, pen, QColor());
    const QColor fill = flash ? fillFlashColor : fillColor;
    if (getBackgroundColor(this) != fill)
        setWidgetColors(this, QColor(), fill);
    // The descendants show the phase passed down; their own phase stays as it was.
    for (AtomDisplayUnit *child : children)
        child->showPhaseColors(flash);
}

// Reaches the direct children only: a deeper unit that was hidden itself stays hidden.
void AtomDisplayUnit::showChildren()
{
    for (AtomDisplayUnit *child : children)
        child->show();
}

void AtomDisplayUnit::hideChildren()
{
    for (AtomDisplayUnit *child : children)
        child->hide();
}

// A unit with a picture is drawn even when its two colours are equal; for text, skipping the base
// call leaves just the background.
void AtomDisplayUnit::paintEvent(QPaintEvent *event)
{
    // The background is filled before this; text in the background colour would not show.
    if (pixmap().isNull() && getForegroundColor(this) == getBackgroundColor(this))
        return;
    QLabel::paintEvent(event);
}
