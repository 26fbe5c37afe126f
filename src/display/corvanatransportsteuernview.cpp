#include "corvanatransportsteuernview.h"

#include "alarms/alarmviewmanager.h"
#include "app/globals.h"
#include "app/logging.h"
#include "datapool/backupmodehandler.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "display/atomdisplayunit.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/graphicsutilities.h"
#include "platform/compat.h"

#include <QStringList>
#include <iterator>
#include <new>

namespace {

using Set = EinstellParameterSet;

const QString SECTION = QStringLiteral("/MainApplication/DisplayUnitSection/");
const QString MODE_TEXTS = QStringLiteral("/MainApplication/EinstellParameterSection/"
                                          "BeatmungsmodusTexte");

constexpr int COLOUR_WHITE = 0;
constexpr int COLOUR_BLACK = 1;
constexpr int COLOUR_RED = 2;
constexpr int COLOUR_DARK_BLUE = 7;

// Soft-key set 3: the start menu's first field and its two text sources.
constexpr unsigned START_MENU_SET = 3;
constexpr int COUNTDOWN_TEXT = 1;
constexpr int COUNTDOWN_EXPIRED_TEXT = 2;

// Children of the setting fields and of the alarm line.
constexpr int LABEL_CHILD = 0;
constexpr int UNIT_CHILD = 2;
constexpr int TRIGGER_OFF_CHILD = 3;
constexpr int MINUTE_VOLUME_TEXT = 3;
constexpr int BLUETOOTH_CHILD = 2;

// Below this rate TI is set in whole seconds and shown as such; from it as the I:E ratio.
constexpr int SECONDS_FREQUENCY = MIN_IE_FREQUENCY;

// The large mode display's and the hint field's right edge, and the margins around the text.
constexpr int MODE_DISPLAY_RIGHT = 715;
constexpr int MODE_DISPLAY_TOP = 55;
constexpr int TEXT_MARGIN_WIDTH = 30;
constexpr int TEXT_MARGIN_HEIGHT = 5;

// Emergency field and patient symbol of each patient group.
struct EmergencyPair
{
    unsigned field;
    unsigned symbol;
};
constexpr EmergencyPair EMERGENCY_PAIRS[] = {
    {CorvanaTransportSteuernView::FIELD_EMERGENCY_INFANT,
     CorvanaTransportSteuernView::FIELD_SYMBOL_INFANT},
    {CorvanaTransportSteuernView::FIELD_EMERGENCY_CHILD,
     CorvanaTransportSteuernView::FIELD_SYMBOL_CHILD},
    {CorvanaTransportSteuernView::FIELD_EMERGENCY_ADULT,
     CorvanaTransportSteuernView::FIELD_SYMBOL_ADULT},
};

int valueOf(int id)
{
    if (!VASSERT(global::datenpool))
        return 0;
    const IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    return parameter ? parameter->value() : 0;
}

QString labelOf(int id)
{
    if (!VASSERT(global::datenpool))
        return QString();
    const IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    return parameter ? parameter->label() : QString();
}

QColor colourOf(int id)
{
    return GraphicsUtilities::getColorByID(id);
}

} // namespace

CorvanaTransportSteuernView::CorvanaTransportSteuernView(QWidget *parent)
    : QWidget(parent)
    , softkeySets(std::make_unique<DisplayUnitSetSet>())
    , fixedFields(std::make_unique<DisplayUnitSet>())
{
    if (VASSERT(global::datenpool))
        reducedValues = global::datenpool->getDatenReduzieren();
    // The battery pictures (AkkuAnzeige) are created here once they exist.
    Q_INIT_RESOURCE(pictures);

    LaryP = QPixmap(QStringLiteral(":/Resources/laryngoskop.png"));
    VASSERT(!LaryP.isNull());
    MaskP = QPixmap(QStringLiteral(":/Resources/maske.png"));
    VASSERT(!MaskP.isNull());
    NoCO2P = QPixmap(QStringLiteral(":/Resources/no-co2.png"));
    VASSERT(!NoCO2P.isNull());
    BtConnP = QPixmap(QStringLiteral(":/Resources/btconn.png"));
    VASSERT(!BtConnP.isNull());
    BtDisconnP = QPixmap(QStringLiteral(":/Resources/btdisconn.png"));
    VASSERT(!BtDisconnP.isNull());

    if (global::datenpool) {
        VASSERT(connect(global::datenpool->getEPSet(),
                        &EinstellParameterSet::einstellParameterChanged, this,
                        &CorvanaTransportSteuernView::epChanged));
    }

    setWidgetColors(this, QColor(), colourOf(COLOUR_WHITE));
    setFixedSize(SCREEN_WIDTH, SCREEN_HEIGHT);
    setAutoFillBackground(true);
    statusText.clear();

    // The opposite of the setting, so that the first update applies the colours.
    nachtModusShown = valueOf(Set::NIGHT_MODE) == 0;
    updateNachtModus();

    createDisplayUnits();
    readBeatmungsModusTexteFromRepository();

    skBelegung = SK_BEATMUNG;
    setSkBelegung(SK_STARTMENU);

    alarmViewManager.reset(new (std::nothrow) AlarmViewManager());
    if (!alarmViewManager) {
        VLOG(LOG_LEVEL_FATAL, "cannot create new AlarmViewManager");
        fatalError();
    }

    show();
    if (AtomDisplayUnit *mode = fixedField(FIELD_SMALL_MODE)) {
        if (AtomDisplayUnit *value = mode->getDisplayValueItem())
            modusColor = value->getFillColor();
    }

    if (AtomDisplayUnit *popup = fixedField(FIELD_TI_POPUP))
        popup->hide();
    updateBluetoothDisplay();
    hideSimWidget(true);

    // The controller (CorvanaTransportSteuernProcess) is created here last, with this view as
    // its parent; it connects itself and enters the start menu.
}

CorvanaTransportSteuernView::~CorvanaTransportSteuernView()
{
    // The menus reach the soft-key sets through the data pool, which outlives the view.
    if (global::datenpool && global::datenpool->softkeySets == softkeySets.get())
        global::datenpool->softkeySets = nullptr;
}

AtomDisplayUnit *CorvanaTransportSteuernView::fixedField(unsigned int id) const
{
    return fixedFields->getDisplayUnitByID(id);
}

int CorvanaTransportSteuernView::startMenuActive() const
{
    // The controller's startMenuActive is read here once the controller exists.
    return 0;
}

// --- Construction -----------------------------------------------------------------------

void CorvanaTransportSteuernView::createDisplayUnits()
{
    for (unsigned n = 0; n < unsigned(NUM_SK_BELEGUNG); ++n) {
        auto set = std::make_unique<DisplayUnitSet>();
        getDisplayUnitsByKeys(set.get(), SECTION + QStringLiteral("SK%1").arg(n));
        softkeySets->addDisplayUnitSet(n, set.release());
    }

    if (DisplayUnitSet *sk0 = softkeySets->getDisplayUnitSet(SK_BEATMUNG)) {
        for (unsigned id = 0; id < sk0->size(); ++id) {
            AtomDisplayUnit *du = sk0->getDisplayUnitByID(id);
            if (!VASSERT(du != 0))
                continue;
            du->show();
            du->raise();
        }
    }

    getDisplayUnitsByKeys(fixedFields.get(), SECTION + QStringLiteral("FIXED_TEXT_FIELD"));

    if (valueOf(Set::CO2Module) == 0) {
        if (AtomDisplayUnit *co2Unit = fixedField(FIELD_ETCO2))
            co2Unit->hideChildren();
        else
            VLOG_ERROR("co2Unit == NULL");
    }

    if (global::datenpool)
        global::datenpool->softkeySets = softkeySets.get();

    // The CurveDisplay is created here as a child of the view and moved to 180, 50.
}

bool CorvanaTransportSteuernView::getDisplayUnitsByKeys(DisplayUnitSet *set, const QString &key)
{
    QStringList names;
    if (!VASSERT(global::repository) || !global::repository->getKeyList(key, &names)) {
        VLOG(LOG_LEVEL_FATAL, "List of DisplayUnitKeys is empty!");
        fatalError();
        return false;
    }
    for (const QString &name : qAsConst(names)) {
        AtomDisplayUnit *du = new (std::nothrow) AtomDisplayUnit(
            key + QLatin1Char('/') + name, this, Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        if (!du) {
            VLOG(LOG_LEVEL_FATAL, "Failed to allocate displayUnit!");
            fatalError();
            continue;
        }
        set->addDisplayUnit(du);
    }
    return true;
}

void CorvanaTransportSteuernView::readBeatmungsModusTexteFromRepository()
{
    const QString key = MODE_TEXTS;
    QStringList modeList;
    if (!VASSERT(global::repository) || !VASSERT(global::repository->getKeyList(key, &modeList)))
        return;
    modusTexte.clear();
    for (const QString &name : qAsConst(modeList)) {
        const auto mode = modusNameMap.find(name);
        if (mode == modusNameMap.end()) {
            VLOG(LOG_LEVEL_FATAL, "Key %s not recognized as ventilation mode", qPrintable(name));
            fatalError();
            continue;
        }
        const QString t = global::repository->getLabel(key + QLatin1Char('/') + name);
        if (t.isEmpty())
            logging::checkFailed(Q_FUNC_INFO, __LINE__, "t.isEmpty()");
        modusTexte.insert(mode->second, t);
    }
}

// --- Language ---------------------------------------------------------------------------

void CorvanaTransportSteuernView::updateLanguageFromRepository()
{
    readBeatmungsModusTexteFromRepository();
    fixedFields->updateLanguageFromRepository();
    softkeySets->updateLanguageFromRepository();
    setDisplayUnitsToBeatmungsModus();
}

// --- Soft keys and emergency fields -----------------------------------------------------

void CorvanaTransportSteuernView::setSkBelegung(CorvanaTransportSteuernView::SK_BELEGUNG mode)
{
    if (!VASSERT(mode < NUM_SK_BELEGUNG))
        return;

    if (mode != skBelegung) {
        if (mode != SK_BEATMUNG) {
            if (DisplayUnitSet *set = softkeySets->getDisplayUnitSet(unsigned(mode))) {
                for (unsigned id = 0; id < set->size(); ++id) {
                    AtomDisplayUnit *du = set->getDisplayUnitByID(id);
                    if (!VASSERT(du != 0))
                        continue;
                    du->show();
                    du->raise();
                }
            }
        } else {
            displayEinstellParameter(Set::TRIGGER_INSP);
            displayEinstellParameter(Set::TRIGGER_WINDOW);
            displayEinstellParameter(Set::DELTA_P);
            displayEinstellParameter(Set::NIV);
        }
        // The SK0 units stay: the other sets cover them.
        if (skBelegung != SK_BEATMUNG) {
            if (DisplayUnitSet *set = softkeySets->getDisplayUnitSet(unsigned(skBelegung))) {
                for (unsigned id = 0; id < set->size(); ++id) {
                    if (AtomDisplayUnit *du = set->getDisplayUnitByID(id))
                        du->hide();
                }
            }
        }
        skBelegung = mode;
    }

    const bool showEmergency
        = mode == SK_STARTMENU || mode == SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE;
    for (const EmergencyPair &pair : EMERGENCY_PAIRS) {
        AtomDisplayUnit *du = fixedField(pair.field);
        if (!VASSERT(du != 0))
            continue;
        if (showEmergency) {
            du->show();
            // The patient symbol stays on top of its emergency field.
            if (AtomDisplayUnit *symbol = fixedField(pair.symbol))
                symbol->raise();
        } else {
            du->hide();
        }
    }
}

void CorvanaTransportSteuernView::setNotfallFlashing(int group, bool on, bool keepVisible)
{
    if (group < 0 || group >= int(std::size(EMERGENCY_PAIRS))) {
        VLOG(LOG_LEVEL_FATAL, "invalid range for 'notfall'=%d", group);
        fatalError();
        return;
    }
    AtomDisplayUnit *field = fixedField(EMERGENCY_PAIRS[group].field);
    AtomDisplayUnit *symbol = fixedField(EMERGENCY_PAIRS[group].symbol);
    if (!VASSERT(field != 0) || !VASSERT(symbol != 0))
        return;
    if (on) {
        field->raise();
        symbol->raise();
        field->show();
        field->startFlashing(FLASH_PERIOD_MS);
    } else {
        field->stopFlashing();
        if (!keepVisible)
            field->hide();
    }
}

void CorvanaTransportSteuernView::displayStartMenuTimeout(int seconds)
{
    DisplayUnitSet *dus = softkeySets->getDisplayUnitSet(START_MENU_SET);
    if (!VASSERT(dus != 0))
        return;
    AtomDisplayUnit *atu = dus->getDisplayUnitByID(0);
    if (!VASSERT(atu != 0))
        return;
    AtomDisplayUnit *dul = atu->getAtomDisplayUnitByID(0);
    if (!VASSERT(dul != 0))
        return;
    AtomDisplayUnit *dulSrc
        = atu->getAtomDisplayUnitByID(seconds >= 0 ? COUNTDOWN_TEXT : COUNTDOWN_EXPIRED_TEXT);
    if (!VASSERT(dulSrc != 0))
        return;
    if (seconds >= 0)
        dul->setText(dulSrc->text() + QString::asprintf(" %d s", seconds));
    else
        dul->setText(dulSrc->text());
}

// --- Setting fields ---------------------------------------------------------------------

AtomDisplayUnit *
CorvanaTransportSteuernView::getDisplayUnitByEinstellParameterID(unsigned int parameterId)
{
    switch (parameterId) {
    case Set::PEEP:
    case Set::PINSP:
    case Set::VT:
    case Set::FREQ:
    case Set::PRAEOXY:
    case Set::TI:
    case Set::PMAX:
        return fixedFields->getDisplayUnitByEinstellParameterID(int(parameterId));
    case Set::DELTA_P:
    case Set::TRIGGER_INSP:
    case Set::NIV:
    case Set::TRIGGER_WINDOW:
        if (DisplayUnitSet *sk0 = softkeySets->getDisplayUnitSet(SK_BEATMUNG))
            return sk0->getDisplayUnitByEinstellParameterID(int(parameterId));
        return nullptr;
    default:
        VLOG_ERROR("default reached for unknown iep");
        return nullptr;
    }
}

void CorvanaTransportSteuernView::displayEinstellParameterValue(unsigned int parameterId, int value,
                                                                int flashColourId)
{
    AtomDisplayUnit *du = getDisplayUnitByEinstellParameterID(parameterId);
    if (!du) {
        VLOG(LOG_LEVEL_FATAL, "Could NOT determine displayUnit (parameterId=%d)!",
             int(parameterId));
        fatalError();
        return;
    }
    AtomDisplayUnit *valueLabel = du->getDisplayValueItem();
    if (!valueLabel) {
        VLOG(LOG_LEVEL_FATAL, "displayValueItem not FOUND (parameterId=%d)!", int(parameterId));
        fatalError();
        return;
    }

    if (flashColourId != 0) {
        du->setFillFlashColor(colourOf(flashColourId));
        if (!du->isFlashing())
            du->startFlashing(FLASH_PERIOD_MS);
    } else {
        du->stopFlashing();
    }

    switch (parameterId) {
    case Set::PEEP:
    case Set::PINSP:
    case Set::VT:
    case Set::FREQ:
    case Set::DELTA_P:
    case Set::PRAEOXY:
    case Set::PMAX:
    case Set::TRIGGER_WINDOW:
        valueLabel->setText(QString::number(value));
        break;
    case Set::TRIGGER_INSP: {
        if (!global::datenpool || !global::datenpool->isAdjustable(Set::TRIGGER_INSP))
            break;
        AtomDisplayUnit *unit = du->getAtomDisplayUnitByID(UNIT_CHILD);
        AtomDisplayUnit *off = du->getAtomDisplayUnitByID(TRIGGER_OFF_CHILD);
        if (!VASSERT(unit != 0) || !VASSERT(off != 0))
            break;
        const bool triggerOn = valueOf(Set::TRIGGER_ON_OFF) != 0;
        if (triggerOn)
            valueLabel->setText(QString::number(value));
        valueLabel->setVisible(triggerOn);
        unit->setVisible(triggerOn);
        off->setVisible(!triggerOn);
        break;
    }
    case Set::NIV:
        if (!VASSERT(value == 0 || value == 1))
            break;
        valueLabel->setPixmap(value == 1 ? MaskP : LaryP);
        break;
    case Set::TI: {
        AtomDisplayUnit *dul = du->getAtomDisplayUnitByID(LABEL_CHILD);
        if (!dul) {
            VLOG(LOG_LEVEL_FATAL, "dul == NULL!");
            fatalError();
            break;
        }
        const int frequency = valueOf(Set::FREQ);
        if (frequency < SECONDS_FREQUENCY) {
            valueLabel->setText(QString::asprintf("%d s", value / 1000));
            dul->setText(labelOf(Set::TI));
        } else {
            valueLabel->setText(getIeRatioText(value, frequency));
            dul->setText(QStringLiteral("I:E"));
        }
        break;
    }
    default:
        VLOG(LOG_LEVEL_FATAL, "default reached, parameterId=%d", int(parameterId));
        fatalError();
        break;
    }
}

void CorvanaTransportSteuernView::displayEinstellParameter(unsigned int parameterId)
{
    displayEinstellParameterValue(parameterId, valueOf(int(parameterId)), 0);
}

void CorvanaTransportSteuernView::displayAllEinstellParameterValues()
{
    static constexpr unsigned ORDER[]
        = {Set::TI,      Set::PEEP, Set::PINSP,   Set::VT,           Set::PMAX,          Set::FREQ,
           Set::PRAEOXY, Set::NIV,  Set::DELTA_P, Set::TRIGGER_INSP, Set::TRIGGER_WINDOW};
    for (unsigned id : ORDER)
        displayEinstellParameter(id);
}

void CorvanaTransportSteuernView::setDisplayUnitsToBeatmungsModus()
{
    // The patient page of the start menu keeps its own layout.
    if (startMenuActive() == 1)
        return;
    setDisplayUnitsToBeatmungsModus(valueOf(Set::B_MODE));
    displayAllEinstellParameterValues();
    updateSmallModusAnzeige();
}

void CorvanaTransportSteuernView::setDisplayUnitsToBeatmungsModus(int mode)
{
    // The bottom row first; the soft-key fields last, since the start menu covers them.
    static constexpr int ORDER[]
        = {Set::PEEP, Set::PINSP,   Set::VT,      Set::FREQ,           Set::TI,
           Set::PMAX, Set::PRAEOXY, Set::DELTA_P, Set::TRIGGER_WINDOW, Set::TRIGGER_INSP};
    constexpr int BOTTOM_ROW = 7;
    const int count = startMenuActive() != 0 ? BOTTOM_ROW : int(std::size(ORDER));

    const auto field = [this](int id) { return getDisplayUnitByEinstellParameterID(unsigned(id)); };

    for (int i = 0; i < count; ++i) {
        const int id = ORDER[i];
        AtomDisplayUnit *du = field(id);
        if (!VASSERT(du != 0))
            continue;
        // The TI field shows I:E or seconds exactly when the rate can be set.
        const int askedId = id == Set::TI ? int(Set::FREQ) : id;
        const bool adjustable = global::datenpool && global::datenpool->isAdjustable(askedId, mode);
        if (!adjustable) {
            du->hideChildren();
            continue;
        }

        // Fields sharing a place on the screen.
        switch (id) {
        case Set::PINSP:
            du->show();
            if (AtomDisplayUnit *other = field(Set::VT))
                other->hide();
            break;
        case Set::VT:
            du->show();
            if (AtomDisplayUnit *other = field(Set::PINSP))
                other->hide();
            break;
        case Set::FREQ:
        case Set::TI:
            du->show();
            if (AtomDisplayUnit *other = field(Set::PRAEOXY))
                other->hide();
            break;
        case Set::PRAEOXY:
            du->show();
            if (AtomDisplayUnit *other = field(Set::TI))
                other->hide();
            break;
        default:
            break;
        }

        AtomDisplayUnit *dul = du->getAtomDisplayUnitByID(LABEL_CHILD);
        if (!VASSERT(dul != 0))
            continue;
        if (dul->text().isEmpty() && dul->pixmap().isNull())
            dul->setText(labelOf(id));
        du->showChildren();
        du->raise();
    }
}

void CorvanaTransportSteuernView::hideEncoderFields()
{
    static constexpr unsigned FIELDS[]
        = {Set::PEEP, Set::PINSP, Set::VT, Set::PMAX, Set::FREQ, Set::TI, Set::PRAEOXY};
    for (unsigned id : FIELDS) {
        if (AtomDisplayUnit *du = getDisplayUnitByEinstellParameterID(id))
            du->hideChildren();
    }
    if (AtomDisplayUnit *mode = fixedField(FIELD_SMALL_MODE))
        mode->hideChildren();
}

void CorvanaTransportSteuernView::showEncoderBestaetigung(bool show, bool restart)
{
    AtomDisplayUnit *du = fixedField(FIELD_CONFIRM);
    if (!VASSERT(du != 0))
        return;
    if (show) {
        if (du->isHidden()) {
            du->raise();
            du->show();
        }
        if (restart || !du->isFlashing())
            du->startFlashing(FLASH_PERIOD_MS);
    } else {
        if (!du->isHidden())
            du->hide();
        du->stopFlashing();
    }
}

void CorvanaTransportSteuernView::showTiPopup(bool show, int tiMs, int frequency, int vt)
{
    AtomDisplayUnit *popup = fixedField(FIELD_TI_POPUP);
    if (!VASSERT(popup != 0))
        return;
    if (!show) {
        popup->hide();
        return;
    }

    QString text;
    if (tiMs >= 0) {
        const int rate = frequency < 0 ? valueOf(Set::FREQ) : frequency;
        // The popup shows the other form of the time than the bottom field.
        if (rate < SECONDS_FREQUENCY) {
            text += QStringLiteral("I:E %1").arg(getIeRatioText(tiMs, rate));
        } else {
            const double seconds = roundToInt(float(tiMs) / 100.0f) / 10.0;
            text += QStringLiteral("%1 = %2 s")
                        .arg(labelOf(Set::TI), QString::number(seconds, 'f', 1));
        }
    }
    if (frequency >= 0 && vt >= 0) {
        QString mvText;
        if (AtomDisplayUnit *line = fixedField(FIELD_ALARM_LINE)) {
            if (AtomDisplayUnit *mv = line->getAtomDisplayUnitByID(MINUTE_VOLUME_TEXT))
                mvText = mv->text();
        }
        const float minuteVolume = calculateMinuteVolume(unsigned(frequency), unsigned(vt));
        // The small offset keeps a tenth that is exactly a half from printing downwards.
        const double shown = roundToInt(minuteVolume * 10.0f) / 10.0 + 0.0000001;
        text += QStringLiteral(" %1 = %2 l/min").arg(mvText, QString::number(shown, 'f', 1));
    }

    AtomDisplayUnit *label = popup->getAtomDisplayUnitByID(0);
    if (!VASSERT(label != 0))
        return;
    label->setText(text);
    popup->raise();
    popup->show();
}

void CorvanaTransportSteuernView::highlightDuForEpId(const EntangledList &list)
{
    for (auto entry = highlighted.begin(); entry != highlighted.end();) {
        if (list.count(entry->first) != 0) {
            ++entry;
            continue;
        }
        if (AtomDisplayUnit *du = getDisplayUnitByEinstellParameterID(unsigned(entry->first)))
            du->setFillColor(entry->second);
        entry = highlighted.erase(entry);
    }

    for (int id : list) {
        if (highlighted.count(id) != 0)
            continue;
        // The setting being edited shows itself by flashing.
        const IntegerEinstellParameter *parameter
            = global::datenpool ? global::datenpool->getEPByID(unsigned(id)) : nullptr;
        if (parameter && parameter->isPreviewOpen())
            continue;
        AtomDisplayUnit *du = getDisplayUnitByEinstellParameterID(unsigned(id));
        if (!du) {
            VLOG_ERROR("cannot find du to highlight for epid %d", id);
            continue;
        }
        highlighted[id] = du->getFillColor();
        du->setFillColor(colourOf(COLOUR_DARK_BLUE));
    }
}

void CorvanaTransportSteuernView::epChanged(int id, int value)
{
    Q_UNUSED(value);
    if (id == Set::BLUETOOTH_ENABLE)
        updateBluetoothDisplay();
}

void CorvanaTransportSteuernView::updateBluetoothDisplay()
{
    AtomDisplayUnit *o2 = fixedField(FIELD_O2);
    if (!VASSERT(o2 != 0))
        return;
    AtomDisplayUnit *symbol = o2->getAtomDisplayUnitByID(BLUETOOTH_CHILD);
    if (!VASSERT(symbol != 0))
        return;
    switch (valueOf(Set::BLUETOOTH_ENABLE)) {
    case 2:
        symbol->setPixmap(BtConnP);
        break;
    case 1:
        symbol->setPixmap(BtDisconnP);
        break;
    default:
        symbol->setPixmap(QPixmap());
        break;
    }
}

// --- Mode displays ----------------------------------------------------------------------

void CorvanaTransportSteuernView::updateSmallModusAnzeige()
{
    AtomDisplayUnit *du = fixedField(FIELD_SMALL_MODE);
    if (!VASSERT(du != 0))
        return;
    AtomDisplayUnit *value = du->getDisplayValueItem();
    if (!VASSERT(value != 0))
        return;
    int mode = valueOf(Set::B_MODE);
    // IPPV with a PEEP is called CPPV.
    if (mode == Modus::IPPV && valueOf(Set::PEEP) != 0)
        mode = Modus::CPPV;
    value->setText(modusTexte.value(mode));
    const bool backup = global::datenpool && global::datenpool->getBackupModeHandler().isActive();
    value->setFillColor(backup ? colourOf(COLOUR_RED) : modusColor);
    du->showChildren();
}

void CorvanaTransportSteuernView::showModusAnzeige(bool show)
{
    AtomDisplayUnit *atu = fixedField(FIELD_LARGE_MODE);
    if (!atu) {
        VLOG_ERROR("atu == 0");
        return;
    }
    if (!show) {
        if (atu->isVisible())
            atu->hide();
        return;
    }
    AtomDisplayUnit *dul = atu->getAtomDisplayUnitByID(0);
    if (!VASSERT(dul != 0))
        return;
    atu->hide();
    dul->setText(modusTexte.value(valueOf(Set::B_MODE)));
    const QSize hint = dul->sizeHint();
    const QSize size(hint.width() + TEXT_MARGIN_WIDTH, hint.height() + TEXT_MARGIN_HEIGHT);
    atu->resize(size);
    dul->resize(size);
    atu->move(MODE_DISPLAY_RIGHT - TEXT_MARGIN_WIDTH - hint.width(), MODE_DISPLAY_TOP);
    atu->show();
    atu->raise();
}

// --- Curve display ----------------------------------------------------------------------

void CorvanaTransportSteuernView::drawCurveValues()
{
    // Forwards to CurveDisplay::drawCurveValues once the curve display exists.
}

void CorvanaTransportSteuernView::clearCurves()
{
    // Forwards to CurveDisplay::clearCurves once the curve display exists.
}

// --- Night mode and warning field -------------------------------------------------------

void CorvanaTransportSteuernView::updateNachtModus()
{
    const bool night = valueOf(Set::NIGHT_MODE) != 0;
    if (night == nachtModusShown)
        return;
    nachtModusShown = night;
    setWidgetColors(this, QColor(), colourOf(night ? COLOUR_BLACK : COLOUR_WHITE));
    update();
}

void CorvanaTransportSteuernView::showSimWidget(bool show, const QString &text)
{
    AtomDisplayUnit *simfield = fixedField(FIELD_WARNING);
    if (!VASSERT(simfield))
        return;
    if (show) {
        simfield->setText(text);
        simfield->show();
        simfield->raise();
        if (!simfield->isFlashing())
            simfield->startFlashing(1000);
    } else {
        simfield->setText(QString());
        simfield->hide();
    }
}

void CorvanaTransportSteuernView::hideSimWidget(bool hide)
{
    AtomDisplayUnit *simfield = fixedField(FIELD_WARNING);
    if (!VASSERT(simfield))
        return;
    if (hide)
        simfield->hide();
    else if (!simfield->text().isEmpty())
        simfield->show();
}
