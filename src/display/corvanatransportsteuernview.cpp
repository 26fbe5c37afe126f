/*
 * Builds the ventilator's main screen and keeps it up to date: setting fields, soft keys, measured
 * values, curves, alarm line and battery symbol. The constructor creates the units from repository
 * keys first and the controller last, as the controller works on the finished view. Settings are
 * read from the global data pool through valueOf() and labelOf() when something is drawn, so the
 * view itself mainly keeps display state such as the active soft-key set, the status text and
 * saved colours. Units are found by id in fixedFields or softkeySets. One line is shared by alarm
 * and status texts, and an active alarm wins.
 */
#include "corvanatransportsteuernview.h"

#include "alarms/alarm_basic.h"
#include "alarms/alarmlist.h"
#include "alarms/alarmviewmanager.h"
#include "app/globals.h"
#include "app/logging.h"
#include "control/corvanatransportsteuernprocess.h"
#include "control/datenreduzieren.h"
#include "datapool/backupmodehandler.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "display/akkuanzeige.h"
#include "display/atomdisplayunit.h"
#include "display/curvedisplay.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/graphicsutilities.h"
#include "platform/compat.h"
#include "platform/iomanager.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <iterator>
#include <new>

namespace {

using Set = EinstellParameterSet;

const QString SECTION = QStringLiteral("/MainApplication/DisplayUnitSection/");
// Unlike SECTION this key has no trailing slash, so a slash is added before a mode name is
// appended.
const QString MODE_TEXTS = QStringLiteral("/MainApplication/EinstellParameterSection/"
                                          "BeatmungsmodusTexte");

// These are ids for GraphicsUtilities::getColorByID(), used through colourOf(). MUTED_MARK_COLOUR
// is a ready ARGB value instead and must not be passed there.
constexpr int COLOUR_WHITE = 0;
constexpr int COLOUR_BLACK = 1;
constexpr int COLOUR_RED = 2;
constexpr int COLOUR_DARK_BLUE = 7;
constexpr QRgb MUTED_MARK_COLOUR = 0xffff0000;

// Soft-key set 3: the start menu's first field and its two text sources.
constexpr unsigned START_MENU_SET = 3;
constexpr int COUNTDOWN_TEXT = 1;
constexpr int COUNTDOWN_EXPIRED_TEXT = 2;

// Children of the setting fields and of the alarm line.
constexpr int LABEL_CHILD = 0;
// Child ids count within their own field, so equal numbers do not clash: UNIT_CHILD belongs to a
// setting field and BLUETOOTH_CHILD to the oxygen field, and both are 2.
constexpr int UNIT_CHILD = 2;
constexpr int TRIGGER_OFF_CHILD = 3;
constexpr int MINUTE_VOLUME_TEXT = 3;
constexpr int BLUETOOTH_CHILD = 2;
constexpr int ALARM_LINE_TEXT = 0;
constexpr int CHECK_ACTIVE_TEXT = 1;
constexpr int CHECK_FINISHED_TEXT = 2;

// Children of the measured-value fields.
constexpr int UPPER_LIMIT_CHILD = 3;
constexpr int LIMIT_MARK_CHILD = 4;
constexpr int LOWER_LIMIT_CHILD = 5;
constexpr int CO2_UNIT_CHILD = 1;

// The limit-alarm symbol of the screen font.
constexpr char16_t LIMIT_MARK = 0xE000;
// A watch in front of the clock line.
constexpr char16_t WATCH = 0x231A;

// Flash periods of a limit and of the alarm line by the alarm's priority.
constexpr int MEDIUM_FLASH_MS = 833;
constexpr int HIGH_FLASH_MS = 250;
constexpr int WARNING_FLASH_MS = 1000;

// Largest rate the frequency field shows; MVe text width.
constexpr int MAX_SHOWN_RATE = 99;
// Four characters hold "99.9" as well as the padded " -- " that stands for a missing value.
constexpr int MVE_TEXT_LENGTH = 4;

// Hundredths of vol% to hPa at normal pressure, hPa to mmHg.
constexpr double HPA_PER_VOL_PERCENT = 1013.0;
constexpr double MMHG_PER_HPA = 0.75006158;

// Below this rate TI is set in whole seconds and shown as such; from it as the I:E ratio.
constexpr int SECONDS_FREQUENCY = MIN_IE_FREQUENCY;

// The large mode display's and the hint field's right edge, and the margins around the text.
constexpr int MODE_DISPLAY_RIGHT = 715;
constexpr int MODE_DISPLAY_TOP = 55;
constexpr int TEXT_MARGIN_WIDTH = 30;
// Room left and right of the text in the small mode display.
constexpr int SMALL_MODE_MARGIN = 4;
// The large mode display ends at the left edge of the curve display.
constexpr int LARGE_MODE_LEFT = 180;
// No mode text is drawn smaller than this.
constexpr int MIN_MODE_PIXELS = 12;
constexpr int TEXT_MARGIN_HEIGHT = 5;

// Emergency field and patient symbol of each patient group.
struct EmergencyPair
{
    unsigned field;
    unsigned symbol;
};
// The position in this table is the group number that setNotfallFlashing() takes: 0 infant, 1
// child, 2 adult. Reordering the rows would make the wrong field flash.
constexpr EmergencyPair EMERGENCY_PAIRS[] = {
    {CorvanaTransportSteuernView::FIELD_EMERGENCY_INFANT,
     CorvanaTransportSteuernView::FIELD_SYMBOL_INFANT},
    {CorvanaTransportSteuernView::FIELD_EMERGENCY_CHILD,
     CorvanaTransportSteuernView::FIELD_SYMBOL_CHILD},
    {CorvanaTransportSteuernView::FIELD_EMERGENCY_ADULT,
     CorvanaTransportSteuernView::FIELD_SYMBOL_ADULT},
};

// Gives 0 for a missing data pool or an unknown setting as well as for a stored 0, so a caller
// cannot tell these cases apart.
int valueOf(int id)
{
    if (!VASSERT(global::datenpool))
        return 0;
    const IntegerEinstellParameter *parameter = global::datenpool->getEPByID(unsigned(id));
    return parameter ? parameter->value() : 0;
}

// Gives an empty string where the data pool or the setting is missing, so the caller can use the
// result as text without a check.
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

// The order of the steps matters: resources before pixmaps, units before the soft-key set is
// chosen, fonts and colours saved before a mode text can change them, and the controller at the
// very end.
CorvanaTransportSteuernView::CorvanaTransportSteuernView(QWidget *parent,
                                                         const StartOptions &options)
    : QWidget(parent)
    , softkeySets(std::make_unique<DisplayUnitSetSet>())
    , fixedFields(std::make_unique<DisplayUnitSet>())
{
    if (VASSERT(global::datenpool))
        reducedValues = global::datenpool->getDatenReduzieren();
    akkuAnzeige = std::make_unique<AkkuAnzeige>();
    // Registers the compiled-in pictures. If they are linked from a static library, the
    // ":/Resources" paths below would not resolve without this call.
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
        // The connect call stands inside VASSERT, so the macro must evaluate its argument in every
        // build; otherwise the Bluetooth symbol would no longer follow its setting.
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

    // setSkBelegung() shows and hides keys only on a change. Naming the ventilation set as the
    // current one makes the next call show the start menu keys without having another set to hide.
    skBelegung = SK_BEATMUNG;
    setSkBelegung(SK_STARTMENU);

    // Supplies the alarm line with its text and colours and the limit fields with their active
    // alarms. The allocation does not throw, so the result has to be tested here, and a failure is
    // fatal.
    alarmViewManager.reset(new (std::nothrow) AlarmViewManager());
    if (!alarmViewManager) {
        VLOG(LOG_LEVEL_FATAL, "cannot create new AlarmViewManager");
        fatalError();
    }

    show();
    // Saves the configured look of the mode displays. updateSmallModusAnzeige() goes back to this
    // colour when backup mode ends, and both mode displays shrink their text from these fonts, not
    // from the one last used.
    if (AtomDisplayUnit *mode = fixedField(FIELD_SMALL_MODE)) {
        if (AtomDisplayUnit *value = mode->getDisplayValueItem()) {
            modusColor = value->getFillColor();
            smallModusFont = value->font();
        }
    }
    if (AtomDisplayUnit *mode = fixedField(FIELD_LARGE_MODE)) {
        if (AtomDisplayUnit *text = mode->getAtomDisplayUnitByID(0))
            largeModusFont = text->font();
    }

    if (AtomDisplayUnit *popup = fixedField(FIELD_TI_POPUP))
        popup->hide();
    updateBluetoothDisplay();
    hideSimWidget(true);

    // Last: the controller connects itself and enters the start menu.
    controller = std::make_unique<CorvanaTransportSteuernProcess>(this, options);
}

// Clears the shared pointer only if it still refers to this view's sets; a pointer to other sets
// is left as it is.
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

// The controller member is assigned only after the controller's constructor has returned. If that
// constructor calls back into the view, this answers false, as does startMenuOnPatientPage().
bool CorvanaTransportSteuernView::startMenuShown() const
{
    return controller && controller->isStartMenuShown();
}

bool CorvanaTransportSteuernView::startMenuOnPatientPage() const
{
    return controller
        && controller->getStartMenuState()
        == CorvanaTransportSteuernProcess::StartMenuState::PatientPage;
}

// --- Construction -----------------------------------------------------------------------

void CorvanaTransportSteuernView::createDisplayUnits()
{
    // The number in the key is also the set's number: "SK0" becomes set 0. The repository keys and
    // the SK_BELEGUNG values therefore have to stay in step, and a set has to exist for each
    // number below NUM_SK_BELEGUNG.
    for (unsigned n = 0; n < unsigned(NUM_SK_BELEGUNG); ++n) {
        auto set = std::make_unique<DisplayUnitSet>();
        getDisplayUnitsByKeys(set.get(), SECTION + QStringLiteral("SK%1").arg(n));
        softkeySets->addDisplayUnitSet(n, set.release());
    }

    // The ventilation set is made visible once here and is not hidden by setSkBelegung() later.
    // The loop takes ids from 0 to size - 1, so a gap in the ids of a set would trip VASSERT and
    // leave a unit out.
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

    // Without a CO2 module only the contents of the field are hidden; the field itself keeps its
    // place on the screen.
    if (valueOf(Set::CO2Module) == 0) {
        if (AtomDisplayUnit *co2Unit = fixedField(FIELD_ETCO2))
            co2Unit->hideChildren();
        else
            VLOG_ERROR("co2Unit == NULL");
    }

    if (global::datenpool)
        global::datenpool->softkeySets = softkeySets.get();

    // The view is the Qt parent and deletes the curve display. Its left edge of 180 has to agree
    // with LARGE_MODE_LEFT, which limits how far the large mode text may reach.
    curveDisplay = new CurveDisplay(this);
    curveDisplay->move(180, 50);
}

// Creates one unit for each name listed under the key, with the view as parent, and adds it to the
// set. A missing repository or key list is fatal and gives false; a single failed allocation is
// reported as fatal too, but the loop goes on with the next name.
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
    // Cleared only once the key list has been read, so a failed read keeps the texts of the
    // previous language.
    modusTexte.clear();
    for (const QString &name : qAsConst(modeList)) {
        const auto mode = modusNameMap.find(name);
        if (mode == modusNameMap.end()) {
            VLOG(LOG_LEVEL_FATAL, "Key %s not recognized as ventilation mode", qPrintable(name));
            fatalError();
            continue;
        }
        const QString t = global::repository->getLabel(key + QLatin1Char('/') + name);
        // An empty text fails the check but is still entered, so the mode display would then be
        // blank for this mode.
        if (t.isEmpty())
            logging::checkFailed(Q_FUNC_INFO, __LINE__, "t.isEmpty()");
        modusTexte.insert(mode->second, t);
    }
}

// --- Language ---------------------------------------------------------------------------

void CorvanaTransportSteuernView::updateLanguageFromRepository()
{
    // The stored texts are renewed first, then whatever was composed from them. Setting fields,
    // mode display and status line contain copies of labels, so they would keep the old language
    // if they were not built again afterwards.
    readBeatmungsModusTexteFromRepository();
    fixedFields->updateLanguageFromRepository();
    softkeySets->updateLanguageFromRepository();
    if (curveDisplay && curveDisplay->getMeasureFields())
        curveDisplay->getMeasureFields()->updateLanguageFromRepository();
    setDisplayUnitsToBeatmungsModus();
    // This has to come before updateStatusLine(), because the check writes overlong alarm texts
    // into the visible line to take pictures of them. The status update then puts the proper text
    // back.
    checkAlarmLineTexts();
    updateStatusLine(statusLine);
}

// --- Soft keys and emergency fields -----------------------------------------------------

void CorvanaTransportSteuernView::setSkBelegung(CorvanaTransportSteuernView::SK_BELEGUNG mode)
{
    if (!VASSERT(mode < NUM_SK_BELEGUNG))
        return;

    // Only a real change touches the key sets. The new set is shown and raised before the old one
    // is hidden, so the ventilation keys beneath do not appear in between.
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
            // Brings the ventilation keys up to date before the covering set goes away.
            // setDisplayUnitsToBeatmungsModus() leaves several of them out while the start menu is
            // shown, so their layout can be behind.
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

    // Stands outside the change test, so calling again with the same set restores the emergency
    // fields, for example after setNotfallFlashing() has hidden one of them.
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

// Starts or ends the flashing of one patient group's emergency field. keepVisible counts only when
// flashing is switched off: with it the field stays on as a steady one, without it the field
// disappears. A group outside 0 to 2 is fatal.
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
        // The field is raised first and the symbol second; the other way round the field would
        // cover the symbol.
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

// Child 0 is the visible text and is composed anew from one of two source children. With 30
// seconds left it shows the countdown text followed by " 30 s"; 0 still counts as running, and a
// negative number selects the expired text without a number.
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
    // The source child is only read. Appending to the visible text instead would add another
    // number on every call.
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
    // Seven settings have their field in the fixed set, the other four on the ventilation soft
    // keys. Any other id is logged and gives null, so a new setting with a field needs an entry
    // here and in displayEinstellParameterValue().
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

// Shows the value it is given, which need not be the stored one, so that a setting can be
// previewed while it is edited. Two things still come from the data pool: whether the trigger is
// on, and the rate that decides how TI is shown.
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

    // Colour id 0 means no flashing, so white, which has that id, cannot serve as a flash colour
    // here. A field that already flashes only gets the new colour and is not started again.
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
    // The number with its unit and the "off" text share the field, and exactly one of the two is
    // visible. The switch is a setting of its own, so a trigger level can be stored while "off" is
    // shown. In a mode without a trigger nothing is touched.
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
        // The rate picks the form and the label goes with it. Below the limit 3000 ms appears as
        // "3 s" under the label of TI; from the limit on the ratio appears under "I:E". The
        // division drops parts of a second, which relies on TI being set in whole seconds there.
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

// Shows the stored value and, through flash colour 0, ends any flashing of the field. It also
// discards a previewed value from the display.
void CorvanaTransportSteuernView::displayEinstellParameter(unsigned int parameterId)
{
    displayEinstellParameterValue(parameterId, valueOf(int(parameterId)), 0);
}

// Expects the layout for the current mode to be in place already. Each id listed here must be
// known to displayEinstellParameterValue(), which treats others as fatal.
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
    if (startMenuOnPatientPage())
        return;
    setDisplayUnitsToBeatmungsModus(valueOf(Set::B_MODE));
    // Has to follow the layout step. That step shows all children of an adjustable field,
    // including both the number and the "off" text of the trigger; setting the values afterwards
    // hides the one that does not apply.
    displayAllEinstellParameterValues();
    updateSmallModusAnzeige();
}

// Lays out the fields for the given mode, which may differ from the stored one, without writing
// any values. The measured values follow the mode only while the curves are visible, so a screen
// hidden by showMessfelder() is not brought back.
void CorvanaTransportSteuernView::setDisplayUnitsToBeatmungsModus(int mode)
{
    // The bottom row first; the soft-key fields last, since the start menu covers them.
    static constexpr int ORDER[]
        = {Set::PEEP, Set::PINSP,   Set::VT,      Set::FREQ,           Set::TI,
           Set::PMAX, Set::PRAEOXY, Set::DELTA_P, Set::TRIGGER_WINDOW, Set::TRIGGER_INSP};
    // Counts the entries of ORDER up to and including PRAEOXY. While the start menu is shown the
    // loop ends there and leaves the soft-key fields alone. An entry added to the bottom row has
    // to go before that point and raise this number.
    constexpr int BOTTOM_ROW = 7;
    const int count = startMenuShown() ? BOTTOM_ROW : int(std::size(ORDER));

    const auto field = [this](int id) { return getDisplayUnitByEinstellParameterID(unsigned(id)); };

    // Inhalation has no measured values to show.
    if (curveDisplay && curveDisplay->isVisible())
        showLeftMeasureFields(mode != Modus::INHALATION);

    for (int i = 0; i < count; ++i) {
        const int id = ORDER[i];
        AtomDisplayUnit *du = field(id);
        if (!VASSERT(du != 0))
            continue;
        // The TI field shows I:E or seconds exactly when the rate can be set.
        const int askedId = id == Set::TI ? int(Set::FREQ) : id;
        const bool adjustable = global::datenpool && global::datenpool->isAdjustable(askedId, mode);
        // A setting that the mode does not use loses its contents but the field is not hidden, so
        // an empty box remains unless a field sharing its place takes over.
        if (!adjustable) {
            du->hideChildren();
            continue;
        }

        // Fields sharing a place on the screen.
        switch (id) {
        // PINSP and VT occupy one place, so showing one hides the other. If a mode allowed both,
        // VT would win because it comes later in ORDER.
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
        // Shares its place with TI and is handled after it, so it takes the place whenever the
        // mode lets it be set.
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
        // Fills in the label only where there is neither text nor picture. Without this test the
        // "I:E" label of the TI field would be overwritten on each layout.
        if (dul->text().isEmpty() && dul->pixmap().isNull())
            dul->setText(labelOf(id));
        du->showChildren();
        du->raise();
    }
    // An open menu's soft keys stay over the fields raised here: the keys still act for it.
    raiseSoftkeySet();
}

void CorvanaTransportSteuernView::raiseSoftkeySet()
{
    // Nothing to do for the ventilation keys: they are the lowest set, and the layout loop raises
    // those that are in use.
    if (skBelegung == SK_BEATMUNG)
        return;
    if (DisplayUnitSet *set = softkeySets->getDisplayUnitSet(unsigned(skBelegung))) {
        for (unsigned id = 0; id < set->size(); ++id) {
            if (AtomDisplayUnit *du = set->getDisplayUnitByID(id))
                du->raise();
        }
    }
}

// Empties the bottom row and the small mode display but leaves the fields themselves standing.
// setDisplayUnitsToBeatmungsModus() brings the contents back, each field according to the mode and
// the mode text through updateSmallModusAnzeige().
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

// Raises the confirm field only when it appears, so repeated calls leave the stacking order alone.
// With restart the flashing begins again even if it is running; otherwise a running one continues.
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

// Negative arguments mean "not given". Without tiMs only the minute volume is shown; without
// frequency or vt only the time, and the rate is then taken from the stored setting. The label is
// written before the popup is raised and shown, so old text is not seen.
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
            // Rounds to tenths of a second in whole numbers first: 1740 ms gives 17.4, then 17,
            // and is shown as "1.7 s".
            const double seconds = roundToInt(float(tiMs) / 100.0f) / 10.0;
            text += QStringLiteral("%1 = %2 s")
                        .arg(labelOf(Set::TI), QString::number(seconds, 'f', 1));
        }
    }
    if (frequency >= 0 && vt >= 0) {
        QString mvText;
        // The translated name of the minute volume is borrowed from a child of the alarm line. If
        // that child is missing the number still appears, without its name.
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

// Makes the highlighted fields match the list. The first loop gives fields that left the list
// their old colour back, the second colours the new ones. The map holds the original colour of
// each field that is coloured now, and an empty list therefore clears all highlights.
void CorvanaTransportSteuernView::highlightDuForEpId(const EntangledList &list)
{
    for (auto entry = highlighted.begin(); entry != highlighted.end();) {
        if (list.count(entry->first) != 0) {
            ++entry;
            continue;
        }
        if (AtomDisplayUnit *du = getDisplayUnitByEinstellParameterID(unsigned(entry->first)))
            du->setFillColor(entry->second);
        // erase() returns the next entry, and that is why the loop header does not advance the
        // iterator itself.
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
        // The old colour has to be read before the new one is set. Ids already in the map are
        // skipped above, since saving again would store dark blue as the original and the field
        // would keep it.
        highlighted[id] = du->getFillColor();
        du->setFillColor(colourOf(COLOUR_DARK_BLUE));
    }
}

// Called for each changed setting, though only the Bluetooth one matters here. The passed value is
// not used; updateBluetoothDisplay() reads the data pool, so the new value must be stored before
// the signal is sent.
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
    // 2 shows the connected symbol and 1 the disconnected one. Any other value, including the 0
    // that valueOf() gives for a missing setting, clears the symbol.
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

QFont CorvanaTransportSteuernView::fittingFont(QFont font, const QString &text, int width)
{
    // A long mode text of a language is drawn smaller rather than cut at both ends.
    while (font.pixelSize() > MIN_MODE_PIXELS && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    // The font came in as a copy, so the saved one keeps its size and a shorter text is drawn
    // large again next time. A font sized in points reports a pixel size of -1 and is returned
    // unchanged. At the minimum size a text may still be too wide.
    return font;
}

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
    // A mode without an entry gives an empty string, and the display is then blank rather than
    // showing the previous mode.
    const QString text = modusTexte.value(mode);
    value->setFont(fittingFont(smallModusFont, text, value->width() - 2 * SMALL_MODE_MARGIN));
    value->setText(text);
    // Red marks an active backup mode. The other branch restores the colour saved by the
    // constructor, so this method has to run again when backup mode starts or ends.
    const bool backup = global::datenpool && global::datenpool->getBackupModeHandler().isActive();
    value->setFillColor(backup ? colourOf(COLOUR_RED) : modusColor);
    du->showChildren();
}

// Sizes the large display to its text and places it at the right. A long text is shrunk until it
// fits 715 - 180 - 30 = 505 pixels.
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
    // Hidden while font, size and position change, so the intermediate steps are not seen on the
    // screen.
    atu->hide();
    const QString text = modusTexte.value(valueOf(Set::B_MODE));
    dul->setFont(fittingFont(largeModusFont, text,
                             MODE_DISPLAY_RIGHT - LARGE_MODE_LEFT - TEXT_MARGIN_WIDTH));
    dul->setText(text);
    // Only valid after font and text are set, since the hint is calculated from both.
    const QSize hint = dul->sizeHint();
    const QSize size(hint.width() + TEXT_MARGIN_WIDTH, hint.height() + TEXT_MARGIN_HEIGHT);
    atu->resize(size);
    dul->resize(size);
    // Keeps the right edge fixed at 715 for any text. A hint 200 wide gives a display of 230 at x
    // = 485, and 485 + 230 = 715.
    atu->move(MODE_DISPLAY_RIGHT - TEXT_MARGIN_WIDTH - hint.width(), MODE_DISPLAY_TOP);
    atu->show();
    atu->raise();
}

// --- Curve display ----------------------------------------------------------------------

void CorvanaTransportSteuernView::drawCurveValues()
{
    if (VASSERT(curveDisplay))
        curveDisplay->drawCurveValues();
}

void CorvanaTransportSteuernView::clearCurves()
{
    if (VASSERT(curveDisplay))
        curveDisplay->clearCurves();
}

// --- Night mode and warning field -------------------------------------------------------

void CorvanaTransportSteuernView::updateNachtModus()
{
    // nachtModusShown remembers what is on the screen, so repeated calls cost only a comparison.
    // The constructor presets it to the opposite of the setting to force the first pass through.
    const bool night = valueOf(Set::NIGHT_MODE) != 0;
    if (night == nachtModusShown)
        return;
    nachtModusShown = night;
    setWidgetColors(this, QColor(), colourOf(night ? COLOUR_BLACK : COLOUR_WHITE));
    update();
}

// The text also serves as the state of the field: clearing it here stops hideSimWidget() from
// bringing back a warning that has ended. There is one field for all warnings, so a new text
// replaces the one before.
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
            simfield->startFlashing(WARNING_FLASH_MS);
    } else {
        simfield->setText(QString());
        simfield->hide();
    }
}

// Covers the warning for a time without ending it. The text is kept, and hideSimWidget(false)
// shows the field again only if there is a text.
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

void CorvanaTransportSteuernView::showNotForPatientUse()
{
    showSimWidget(true, QStringLiteral("Not for patient use!"));
}

void CorvanaTransportSteuernView::showSimulationMode(bool show)
{
    showSimWidget(show, QStringLiteral("Simulation mode!"));
}

// --- Hint field -------------------------------------------------------------------------

void CorvanaTransportSteuernView::showHintDisplay(bool show, const QString &text)
{
    AtomDisplayUnit *atu = fixedField(FIELD_HINT);
    if (!VASSERT(atu))
        return;
    AtomDisplayUnit *dul = atu->getAtomDisplayUnitByID(0);
    if (!VASSERT(dul))
        return;
    if (!show) {
        atu->hide();
        return;
    }
    // The size is calculated from the font and the new text directly, so it does not depend on
    // what the label held before.
    const QFontMetrics metrics(dul->font());
    const QSize size(metrics.horizontalAdvance(text) + TEXT_MARGIN_WIDTH,
                     metrics.height() + TEXT_MARGIN_HEIGHT);
    atu->resize(size);
    dul->resize(size);
    dul->setText(text);
    // Right-aligned like the large mode display: a text 100 wide gives a field of 130 at x = 585.
    // Both start at the same height, so they can overlap.
    atu->move(MODE_DISPLAY_RIGHT - size.width(), MODE_DISPLAY_TOP);
    if (curveDisplay)
        curveDisplay->stackUnder(atu);
    atu->show();
}

void CorvanaTransportSteuernView::showSauerstoff100(bool show)
{
    showHintDisplay(show, QStringLiteral("100% O₂i"));
}

// --- Measured values --------------------------------------------------------------------

void CorvanaTransportSteuernView::setMeasuredValueText(AtomDisplayUnit *label, int value)
{
    if (!VASSERT(label))
        return;
    // Negative values mean that there is no measurement, while 0 is a real value and is shown as
    // "0".
    label->setText(value < 0 ? QStringLiteral("--") : QString::number(value));
}

// The map is keyed by the id of the limit setting, which markLimit() looks up. Without an alarm
// manager or alarm list it is empty, and no limit starts flashing.
QMap<int, IAlarm_Basic *> CorvanaTransportSteuernView::activeLimitAlarms() const
{
    if (!alarmViewManager || !alarmViewManager->getAlarmList())
        return {};
    return alarmViewManager->getAlarmList()->getActiveLimitAlarms();
}

// Makes a limit flash while its alarm is active, in colour and speed of the alarm's priority, and
// stops it once the alarm is no longer in the map. The limit's text is set by the caller.
void CorvanaTransportSteuernView::markLimit(AtomDisplayUnit *limit, int parameterId,
                                            const QMap<int, IAlarm_Basic *> &alarms) const
{
    if (!VASSERT(limit) || !VASSERT(alarmViewManager))
        return;
    const auto alarm = alarms.constFind(parameterId);
    if (alarm == alarms.constEnd()) {
        limit->stopFlashing();
        return;
    }
    switch ((*alarm)->getPriority()) {
    case Alarm::PRIO_MEDIUM:
        limit->setFillFlashColor(alarmViewManager->getMediumColour());
        // This runs again with each new value. Starting only when the limit is not yet flashing
        // lets a running flash go on undisturbed.
        if (!limit->isFlashing())
            limit->startFlashing(MEDIUM_FLASH_MS);
        break;
    case Alarm::PRIO_HIGH:
        limit->setFillFlashColor(alarmViewManager->getHighColour());
        if (!limit->isFlashing())
            limit->startFlashing(HIGH_FLASH_MS);
        break;
    default:
        break;
    }
}

// Shows the limit-alarm symbol plain, or crossed out while the alarm sound is paused. The crossed
// form is a picture taken from the label itself, so crossedMarks records the look for which it was
// made.
void CorvanaTransportSteuernView::showLimitMark(AtomDisplayUnit *mark) const
{
    if (!VASSERT(mark))
        return;
    // A hidden mark counts as not crossed and loses its entry, so it is drawn afresh once it is
    // visible again.
    const bool crossed = mark->isVisible() && valueOf(Set::ALARM_MUTE) != 0;
    const QPalette &palette = mark->palette();
    // Size and both colours go into the comparison, because a change in any of them makes the
    // stored picture outdated.
    const MarkLook look {mark->size(), palette.color(QPalette::Window).rgba(),
                         palette.color(QPalette::WindowText).rgba()};
    const auto drawn = crossedMarks.find(mark);
    // Renewed every second: a crossed-out mark that still looks the same is left standing.
    if (crossed && drawn != crossedMarks.end() && drawn->second == look && !mark->pixmap().isNull())
        return;
    // The plain symbol has to be back in the label before grab(). Otherwise the new picture would
    // be taken from the old crossed one.
    mark->setText(QString(QChar(LIMIT_MARK)));
    if (!crossed) {
        if (drawn != crossedMarks.end())
            crossedMarks.erase(drawn);
        return;
    }
    crossedMarks[mark] = look;
    // The audio pause crosses the symbol out.
    QPixmap picture = mark->grab();
    QPainter painter(&picture);
    painter.setFont(mark->font());
    painter.setPen(QColor::fromRgb(MUTED_MARK_COLOUR));
    painter.drawText(QRect(QPoint(0, 0), mark->size()), Qt::AlignCenter, QStringLiteral("X"));
    painter.end();
    mark->setPixmap(picture);
}

// Refreshes one measured field together with its limits and limit mark. Ids without a case of
// their own are ignored, which lets showLeftMeasureFields() run over a whole range of ids.
void CorvanaTransportSteuernView::displayUnitValue(unsigned int id)
{
    if (!VASSERT(reducedValues))
        return;
    const auto limitText = [](double limit) { return QStringLiteral("%1").arg(limit, 0, 'f', 1); };

    switch (id) {
    case FIELD_VTE: {
        AtomDisplayUnit *du = fixedField(FIELD_VTE);
        if (!VASSERT(du))
            return;
        setMeasuredValueText(du->getDisplayValueItem(), roundToInt(float(reducedValues->getVte())));
        break;
    }
    case FIELD_FREQUENCY: {
        AtomDisplayUnit *du = fixedField(FIELD_FREQUENCY);
        AtomDisplayUnit *spontaneous = fixedField(FIELD_SPONTANEOUS);
        if (!VASSERT(du) || !VASSERT(spontaneous))
            return;
        const int rate = roundToInt(reducedValues->getAf());
        // The spontaneous part is what was measured above the set rate: 18 measured with 12 set
        // gives 6, while 10 measured gives -2 and is shown as 0.
        int fSpontan = rate - valueOf(Set::FREQ);
        // Fewer breaths than set leave no spontaneous part.
        if (fSpontan < 0)
            fSpontan = 0;
        VASSERT(fSpontan >= 0);
        // Beyond 99 or below 0 both numbers are replaced by dashes, since the spontaneous part is
        // derived from the same rate.
        if (rate > MAX_SHOWN_RATE || rate < 0) {
            setMeasuredValueText(du->getDisplayValueItem(), -1);
            setMeasuredValueText(spontaneous->getDisplayValueItem(), -1);
        } else {
            setMeasuredValueText(du->getDisplayValueItem(), rate);
            setMeasuredValueText(spontaneous->getDisplayValueItem(), fSpontan);
        }
        const QMap<int, IAlarm_Basic *> alarms = activeLimitAlarms();
        AtomDisplayUnit *upper = du->getAtomDisplayUnitByID(UPPER_LIMIT_CHILD);
        markLimit(upper, Set::FSP_HIGH, alarms);
        if (upper)
            upper->setText(QStringLiteral("%1").arg(valueOf(Set::FSP_HIGH)));
        showLimitMark(du->getAtomDisplayUnitByID(LIMIT_MARK_CHILD));
        break;
    }
    case FIELD_MVE: {
        AtomDisplayUnit *du = fixedField(FIELD_MVE);
        if (!VASSERT(du))
            return;
        const float mve = reducedValues->getMve();
        QString text = QStringLiteral(" -- ");
        if (mve >= 0.0f) {
            // Rounded to tenths first, so that 99.95 and above shows as 100, not as 100.0.
            const int tenths = roundToInt(mve * 10.0f);
            // 7.26 gives 73 tenths and "7.3"; 99.94 gives 999 and "99.9"; 99.96 gives 1000 and so
            // "100". Testing mve itself against 100 would let 99.96 through to "100.0", which the
            // cut to four characters turns into "100.".
            if (tenths >= 1000)
                text = QString::asprintf("%d", roundToInt(mve));
            else
                text = QString::asprintf("%.1f", tenths / 10.0);
        }
        if (AtomDisplayUnit *value = du->getDisplayValueItem())
            value->setText(text.left(MVE_TEXT_LENGTH));
        const QMap<int, IAlarm_Basic *> alarms = activeLimitAlarms();
        AtomDisplayUnit *lower = du->getAtomDisplayUnitByID(LOWER_LIMIT_CHILD);
        markLimit(lower, Set::MV_LOW, alarms);
        // The minute volume limits are stored in thousandths of the shown unit, so 4500 appears as
        // "4.5".
        if (lower)
            lower->setText(limitText(valueOf(Set::MV_LOW) / 1000.0));
        AtomDisplayUnit *upper = du->getAtomDisplayUnitByID(UPPER_LIMIT_CHILD);
        markLimit(upper, Set::MV_HIGH, alarms);
        if (upper)
            upper->setText(limitText(valueOf(Set::MV_HIGH) / 1000.0));
        showLimitMark(du->getAtomDisplayUnitByID(LIMIT_MARK_CHILD));
        break;
    }
    case FIELD_ETCO2: {
        AtomDisplayUnit *du = fixedField(FIELD_ETCO2);
        if (!VASSERT(du))
            return;
        AtomDisplayUnit *value = du->getDisplayValueItem();
        AtomDisplayUnit *lower = du->getAtomDisplayUnitByID(LOWER_LIMIT_CHILD);
        AtomDisplayUnit *upper = du->getAtomDisplayUnitByID(UPPER_LIMIT_CHILD);
        if (!VASSERT(value) || !VASSERT(lower) || !VASSERT(upper))
            return;
        // Limits are stored in hundredths of vol%.
        const double highHpa = valueOf(Set::ETCO2_HIGH) / 100.0 * HPA_PER_VOL_PERCENT;
        // This and highHpa are still a hundred times the pressure, as the factor 1013 belongs to
        // the whole gas and not to one percent. The cases below divide by 100: a stored 500 is 5
        // vol%, gives 5065 here, and ends as 38.0 mmHg or 5.1 kPa.
        const double lowHpa = valueOf(Set::ETCO2_LOW) / 100.0 * HPA_PER_VOL_PERCENT;
        const auto valueText = [](float v) {
            return v < 0.0f ? QStringLiteral("--") : QString::number(double(v), 'f', 1);
        };

        QString unitText;
        double low = 0.0;
        double high = 0.0;
        bool known = true;
        // The measured value comes ready in each unit, but the limits are converted here. An
        // unknown unit leaves value and limits as they were and empties the unit label.
        switch (valueOf(Set::CO2_UNIT)) {
        case 0:
            unitText = QStringLiteral("mmHg");
            value->setText(valueText(reducedValues->getEtco2mmHg()));
            low = lowHpa * MMHG_PER_HPA / 100.0;
            high = highHpa * MMHG_PER_HPA / 100.0;
            break;
        case 1:
            unitText = QStringLiteral("vol%");
            value->setText(valueText(reducedValues->getEtco2Percent()));
            low = valueOf(Set::ETCO2_LOW) / 100.0;
            high = valueOf(Set::ETCO2_HIGH) / 100.0;
            break;
        case 2:
            unitText = QStringLiteral("kPa");
            value->setText(valueText(reducedValues->getEtco2kPa()));
            low = lowHpa / 10.0 / 100.0;
            high = highHpa / 10.0 / 100.0;
            break;
        default:
            known = false;
            break;
        }
        if (known) {
            const QMap<int, IAlarm_Basic *> alarms = activeLimitAlarms();
            markLimit(lower, Set::ETCO2_LOW, alarms);
            lower->setText(limitText(low));
            markLimit(upper, Set::ETCO2_HIGH, alarms);
            upper->setText(limitText(high));
            showLimitMark(du->getAtomDisplayUnitByID(LIMIT_MARK_CHILD));
        }
        // Has to come after the value is set, so that the symbol replaces the number while the
        // pump is off. It applies whatever the unit is.
        if (valueOf(Set::CO2_PUMP_ON) == 0)
            value->setPixmap(NoCO2P);
        AtomDisplayUnit *unitLabel = du->getAtomDisplayUnitByID(CO2_UNIT_CHILD);
        if (!unitLabel) {
            VLOG_ERROR("unitLabel is NULL!");
            break;
        }
        unitLabel->setText(unitText);
        break;
    }
    case FIELD_O2: {
        AtomDisplayUnit *du = fixedField(FIELD_O2);
        if (!VASSERT(du))
            return;
        AtomDisplayUnit *value = du->getDisplayValueItem();
        if (!VASSERT(value))
            return;
        const int o2i = roundToInt(float(reducedValues->getO2Concentration()));
        // Checked after rounding, so 100.4 counts as 100 and is still shown. Values outside 0 to
        // 100 are logged and replaced by dashes.
        if (o2i > 100 || o2i < 0) {
            VLOG_ERROR("o2i is out of range, value=%d", o2i);
            value->setText(QStringLiteral("--"));
        } else {
            // Padded to three digits so that the percent sign keeps its distance: 21 becomes "
            // 21%", 100 becomes "100%".
            value->setText(QString::asprintf("%3d%%", o2i));
        }
        break;
    }
    default:
        break;
    }
}

// Refreshes the fields before changing their visibility, so that old values do not appear for a
// moment. The loop relies on the ids from FIELD_VTE to FIELD_ETCO2 following one another.
void CorvanaTransportSteuernView::showLeftMeasureFields(bool show)
{
    for (unsigned id = FIELD_VTE; id <= FIELD_ETCO2; ++id)
        displayUnitValue(id);
    // FIELD_SPONTANEOUS is listed only here: its number is written along with FIELD_FREQUENCY, but
    // it is a separate field that has to be shown and hidden itself.
    for (unsigned id : {FIELD_VTE, FIELD_FREQUENCY, FIELD_MVE, FIELD_ETCO2, FIELD_SPONTANEOUS}) {
        AtomDisplayUnit *du = fixedField(id);
        if (!VASSERT(du != 0))
            continue;
        du->setVisible(show);
    }
}

// Switches measured values and curves together. For oxygen only the children change, since the
// field also carries the Bluetooth symbol. The curves come last, and their visibility is what
// setDisplayUnitsToBeatmungsModus() checks later.
void CorvanaTransportSteuernView::showMessfelder(bool show)
{
    showLeftMeasureFields(show);
    if (AtomDisplayUnit *o2 = fixedField(FIELD_O2)) {
        // The Bluetooth symbol stays.
        for (AtomDisplayUnit *child : o2->getChildren()) {
            if (show)
                child->show();
            else if (child->getID() != BLUETOOTH_CHILD)
                child->hide();
        }
    }
    if (curveDisplay)
        curveDisplay->setVisible(show);
}

// --- Status line and alarm line ---------------------------------------------------------

void CorvanaTransportSteuernView::updateStatusLine(CorvanaTransportSteuernView::STATUSLINE line)
{
    // Remembered so that updateLanguageFromRepository() can build the same line again in the new
    // language.
    statusLine = line;
    QString text;
    AtomDisplayUnit *du = fixedField(FIELD_ALARM_LINE);
    switch (line) {
    case STATUSLINE_NONE:
        break;
    case STATUSLINE_TIME: {
        if (!VASSERT(du != 0))
            break;
        AtomDisplayUnit *dul = du->getAtomDisplayUnitByID(MINUTE_VOLUME_TEXT);
        if (!VASSERT(dul != 0))
            break;
        // TI is rounded to tenths of a second before printing, in the same way as in the popup:
        // 1740 ms gives 17 tenths and "1.7 s".
        const double ti = roundToInt(float(valueOf(Set::TI)) / 100.0f) / 10.0;
        const float minuteVolume
            = calculateMinuteVolume(unsigned(valueOf(Set::FREQ)), unsigned(valueOf(Set::VT)));
        const double mv = roundToInt(minuteVolume * 10.0f) / 10.0;
        const QTime now = VASSERT(global::ioManager)
            ? global::ioManager->getDateTime().toLocalTime().time()
            : QTime(0, 0);
        const QByteArray tiLabel = labelOf(Set::TI).toUtf8();
        // Picks what follows the clock: inspiration time and minute volume in volume-controlled
        // modes, the time alone where only TI can be set, otherwise nothing. The minute volume is
        // calculated from the set rate and volume, not measured.
        const bool volumeControlled
            = global::datenpool && global::datenpool->isVolumeControlled(valueOf(Set::B_MODE));
        if (volumeControlled) {
            text = QString::asprintf(" %02d:%02d  %s = %.1f s  %s = %.1f l/min", now.hour(),
                                     now.minute(), tiLabel.constData(), ti,
                                     dul->text().toUtf8().constData(), mv);
        } else if (global::datenpool && global::datenpool->isAdjustable(Set::TI)) {
            text = QString::asprintf(" %02d:%02d   %s = %.1f s", now.hour(), now.minute(),
                                     tiLabel.constData(), ti);
        } else {
            text = QString::asprintf(" %02d:%02d", now.hour(), now.minute());
        }
        // Added after the formatting, so the watch stands in front of each of the three forms.
        text.prepend(QChar(WATCH));
        break;
    }
    case STATUSLINE_FUNKTIONSKONTROLLE_AKTIV:
    case STATUSLINE_FUNKTIONSKONTROLLE_BEENDET: {
        if (!VASSERT(du != 0))
            break;
        AtomDisplayUnit *dul = du->getAtomDisplayUnitByID(
            line == STATUSLINE_FUNKTIONSKONTROLLE_AKTIV ? CHECK_ACTIVE_TEXT : CHECK_FINISHED_TEXT);
        if (!VASSERT(dul != 0))
            break;
        text = dul->text();
        break;
    }
    default:
        VLOG_ERROR("invalid case in switch, case=%d", int(line));
        break;
    }
    setStatusLineText(text);
}

void CorvanaTransportSteuernView::setStatusLineText(const QString &text)
{
    // Stored even while an alarm occupies the line. The text then appears with the first
    // updateAlarmDisplay() after the alarm has ended.
    statusText = text;
    updateAlarmDisplay(false);
}

// With recolour false only the text is renewed and a running flash goes on. With true the flashing
// is stopped and set up again from the current priority, so that is meant for changes of the alarm
// state and not for regular refreshes.
void CorvanaTransportSteuernView::updateAlarmDisplay(bool recolour)
{
    AtomDisplayUnit *du = fixedField(FIELD_ALARM_LINE);
    if (!VASSERT(du != 0))
        return;
    AtomDisplayUnit *dul = du->getAtomDisplayUnitByID(ALARM_LINE_TEXT);
    if (!VASSERT(dul != 0) || !VASSERT(alarmViewManager))
        return;
    const bool alarmShown = alarmViewManager->isAnyAlarmActive();

    if (recolour) {
        const QColor restColour = alarmViewManager->getNoAlarmColour();
        const QColor alarmColour = alarmViewManager->getColour();
        du->stopFlashing();
        dul->setPenColor(colourOf(COLOUR_WHITE));
        // Low priority is a steady field in the alarm colour with black text. Medium and the two
        // high levels flash between the rest colour and the alarm colour, medium every 833 ms and
        // high every 250 ms.
        if (alarmShown) {
            du->setFillFlashColor(alarmColour);
            switch (alarmViewManager->getActiveAlarmPrio()) {
            case Alarm::PRIO_LOW:
                dul->setFillColor(alarmColour);
                dul->setPenColor(colourOf(COLOUR_BLACK));
                break;
            case Alarm::PRIO_MEDIUM:
                dul->setPenFlashColor(colourOf(COLOUR_BLACK));
                dul->setFillColor(restColour);
                du->startFlashing(MEDIUM_FLASH_MS);
                break;
            case Alarm::PRIO_HIGH:
            case Alarm::PRIO_HIGH_PLUS:
                dul->setPenFlashColor(colourOf(COLOUR_WHITE));
                dul->setFillColor(restColour);
                du->startFlashing(HIGH_FLASH_MS);
                break;
            // An alarm is reported as active here, so priority 0 contradicts the alarm manager's
            // own state and is treated as fatal.
            case 0:
                VLOG(LOG_LEVEL_FATAL, "invalid priority");
                fatalError();
                break;
            default:
                VLOG(LOG_LEVEL_FATAL, "unknown priority");
                fatalError();
                break;
            }
        } else {
            dul->setFillColor(restColour);
            dul->setPenColor(colourOf(COLOUR_WHITE));
        }
    }

    dul->setText(alarmShown ? alarmViewManager->getShownAlarmString() : statusText);
}

// Reports alarm texts too wide for the alarm line, and only if a receiver for translation errors
// is registered. Each report carries a picture of the cut text, so the visible line is overwritten
// and the caller has to restore it.
void CorvanaTransportSteuernView::checkAlarmLineTexts()
{
    if (!global::repository || !global::repository->hasTranslationErrorReceiver())
        return;
    AlarmList *list = alarmViewManager ? alarmViewManager->getAlarmList() : nullptr;
    if (!list)
        return;
    AtomDisplayUnit *du = fixedField(FIELD_ALARM_LINE);
    if (!VASSERT(du != 0))
        return;
    AtomDisplayUnit *label = du->getAtomDisplayUnitByID(ALARM_LINE_TEXT);
    if (!VASSERT(label != 0))
        return;
    const QFontMetrics metrics(label->font());
    const QString language = global::datenpool ? global::datenpool->getActiveLanguage() : QString();
    for (IAlarm_Basic *alarm : list->getAlarms()) {
        const QString text = alarm->getLabel();
        const int width = metrics.boundingRect(text).width();
        if (width <= label->width())
            continue;
        // The cast gives null for alarms of another class; these are still reported, with an empty
        // path.
        const auto *basic = dynamic_cast<Alarm_Basic *>(alarm);
        label->setText(text);
        QPixmap picture = label->grab();
        // The fourth argument is the excess in pixels: a text 330 wide in a label of 300 is
        // reported with "30". The picture is a local object of this pass, and only its address is
        // handed over.
        const TransErData data(language, basic ? basic->getRepositoryPath() : QString(),
                               QStringLiteral("lengthError"),
                               QString::number(width - label->width()), &picture);
        global::repository->reportTranslationError(data);
    }
}

// --- Battery ----------------------------------------------------------------------------

unsigned int CorvanaTransportSteuernView::akkuPictureIdFor(const kavix_battery_info &info)
{
    // A missing battery gets the same picture as a charge out of range.
    if (info.present == 0)
        return AKKU_DEFEKT;
    // Charging pictures lie at a fixed distance from the normal ones, so one offset serves all
    // levels. The picture ids have to keep that spacing.
    const unsigned offset
        = (info.statusFlags & kavix_battery_info::STATUS_CHARGING) ? AKKU_CHARGING_OFFSET : 0;
    // The low flag of the battery goes before the charge figure: with it set the empty picture is
    // shown even at 50 percent.
    if (info.statusFlags & kavix_battery_info::STATUS_LOW)
        return AKKU_00 + offset;
    const int charge = info.relativeCharge;
    // The limits lie between the steps of the pictures: 37 still gives AKKU_20 and 38 gives
    // AKKU_40, 62 and 63 divide AKKU_40 from AKKU_60, and 87 and 88 divide AKKU_60 from AKKU_80.
    if (charge <= 37)
        return AKKU_20 + offset;
    if (charge <= 62)
        return AKKU_40 + offset;
    if (charge <= 87)
        return AKKU_60 + offset;
    if (charge <= 100)
        return AKKU_80 + offset;
    VLOG_ERROR("battery capacity out of range, cap=%d", charge);
    return AKKU_DEFEKT;
}

void CorvanaTransportSteuernView::updateAkkuAnzeige(const kavix_battery_info &info)
{
    AtomDisplayUnit *displayUnit = fixedField(FIELD_BATTERY);
    if (!VASSERT(displayUnit != 0))
        return;
    const unsigned picture = akkuPictureIdFor(info);
    // Set only on a change.
    if (picture == lastAkkuPicture)
        return;
    const QPixmap *akkuBitmap = akkuAnzeige->getAkkuAnzeigeBitMapByID(picture);
    if (!VASSERT(akkuBitmap != 0))
        return;
    displayUnit->setPixmap(*akkuBitmap);
    // Recorded only after the picture has been set. If the bitmap was missing, the next call tries
    // again instead of taking the picture as shown.
    lastAkkuPicture = picture;
}

// One trace line when the device screen is first drawn: the start-up mark of
// tools/bench-program.sh.
void CorvanaTransportSteuernView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Paint events arrive again and again while the screen is up; the flag limits the trace to the
    // first of them.
    if (!firstScreenDrawn) {
        firstScreenDrawn = true;
        VLOG_INFO("first device screen drawn");
    }
}
