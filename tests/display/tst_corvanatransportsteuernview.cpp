// The main view over the product definition: soft-key sets, setting fields, mode displays,
// emergency fields and the language change, with the compiled-in font as the only font.
#include "alarms/alarmlist.h"
#include "alarms/alarmviewmanager.h"
#include "app/globals.h"
#include "control/corvanatransportsteuernprocess.h"
#include "control/datenreduzieren.h"
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xcstatusdata.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "display/akkuanzeige.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "support/isolatedfonts.h"
#include "support/testalarm.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <memory>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

QColor colour(int id)
{
    return GraphicsUtilities::getColorByID(id);
}

// Builds the text of a failed assertion as the log holds it, with the outer quotation marks as
// part of the text. The condition has to match the source text of the asserted expression
// character for character, blanks included.
QString assertion(const char *condition)
{
    return QStringLiteral("\"Assertion \"%1\" failed.\"").arg(QLatin1String(condition));
}

// An alarm watching a limit, in the priority and state the test gives it.
class LimitAlarm : public IAlarm_Basic
{
public:
    // Registers the new alarm in the list by its address, so the list has to exist first and the
    // alarm must stay in place while the list is used. Tests that care only about the alarm line
    // pass -1 as the limit.
    LimitAlarm(AlarmList &list, int limit, int prio, const QString &text = QStringLiteral("alarm"))
    {
        limitEP = limit;
        priority = prio;
        displayName = text;
        list.addAlarm(this);
    }
    void setActive(bool on) { active = on; }
    // Does nothing, so no measured value can switch the alarm on or off. Its state changes only
    // through setActive() and reset(), and a test sees the effect at the next refresh of the view.
    void update() override { }
    void updateLanguage() override { }
    void reset() override { active = false; }
};

// An alarm of the definition whose text the test replaces.
class TextAlarm : public TestAlarm
{
public:
    using TestAlarm::TestAlarm;
    void setText(const QString &text) { displayName = text; }
};

// The values of one sensor record that the measured-value fields show.
struct Measured
{
    bool flowValid = true;
    int vte = 0;
    // For the float values -1 means that nothing was measured, and the fields then show dashes.
    // The volume has no such number: 0 is shown as a real 0, and a missing volume is expressed
    // through flowValid instead.
    float af = -1.0f;
    float mve = -1.0f;
    bool co2Valid = true;
    float etco2Percent = -1.0f;
    float etco2mmHg = -1.0f;
    float etco2kPa = -1.0f;
    int o2 = 21;
};

// Returns the interval in milliseconds of the unit's own running timer, or 0 when it has none or
// the timer is stopped. Only direct children are searched, so the timer of a unit nested inside
// this one, such as a limit inside a measured-value field, is not mistaken for its own.
int flashPeriod(AtomDisplayUnit *unit)
{
    const QTimer *timer = unit->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    return timer && timer->isActive() ? timer->interval() : 0;
}

// Looks for at least one pixel of exactly this colour and stops at the first. Blended pixels at
// the edges of letters do not count, so a text is found by its pen colour only where a stroke
// covers a pixel fully.
bool containsColour(const QImage &image, const QColor &wanted)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == wanted)
                return true;
        }
    }
    return false;
}

bool hasRedPixels(const QPixmap &picture)
{
    return containsColour(picture.toImage(), QColor(255, 0, 0));
}

} // namespace

// Every test runs against a fresh device, font collection and view made by init(), and usually
// follows the same path: write settings into the data pool, call one method of the view, then read
// back texts, colours and visibility from the display units. Where flashing matters,
// toggleDisplay() is called by hand in place of a timer tick, so no test has to wait. Faults the
// view reports are found in the records of the device's io, where a fatal line also sets
// hasFailure() and the test runs on.
class TestCorvanaTransportSteuernView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionShowsTheStartMenu();
    void invalidAssignmentIsFatal();
    void sameAssignmentAgainStillHidesTheEmergencyFields();
    void menuToVentilationRefreshesTheSoftKeyFields();
    void ventilationToMenuHidesNothing();
    void tiFieldByFrequency_data();
    void tiFieldByFrequency();
    void tiPopup_data();
    void tiPopup();
    void pressureOrVolumeField_data();
    void pressureOrVolumeField();
    void notAdjustableFieldKeepsOnlyItsBackground();
    void smallModeDisplay_data();
    void smallModeDisplay();
    void backupVentilationFillsTheModeDisplayRed();
    void largeModeDisplayEndsAtTheRightEdge();
    void nivShowsMaskOrLaryngoscope();
    void nivOutsideItsRangeIsFatal();
    void triggerOffShowsAus();
    void unknownSettingIsFatal();
    void flashColourFlashesTheField();
    void highlightAndRestore();
    void emergencyFlashing();
    void invalidEmergencyGroupIsFatal();
    void startMenuCountDown();
    void confirmationField();
    void bluetoothSymbol_data();
    void bluetoothSymbol();
    void languageChangeRereadsTheTexts();
    void nightModeBackground();
    void destructionForgetsTheSoftKeySets();
    void startMenuScreenColours_data();
    void startMenuScreenColours();

    void vte_data();
    void vte();
    void rateAndSpontaneousPart_data();
    void rateAndSpontaneousPart();
    void minuteVolume_data();
    void minuteVolume();
    void etco2ByUnit_data();
    void etco2ByUnit();
    void noCo2PictureWhileThePumpIsOff();
    void noCo2ModuleHidesTheEtco2Field();
    void oxygen_data();
    void oxygen();
    void limitFlashesByPriority_data();
    void limitFlashesByPriority();
    void endedAlarmStopsTheFlashing();
    void mutedLimitMark();
    void measureFieldsShownAndHidden();
    void statusLine_data();
    void statusLine();
    void statusLineInvalidCase();
    void alarmLineColours_data();
    void alarmLineColours();
    void alarmLineAlternates_data();
    void alarmLineAlternates();
    void alarmLineWithoutRecolourKeepsItsColours();
    void alarmLineInvalidPriorityIsFatal();
    void batteryPicture_data();
    void batteryPicture();
    void batteryPictureSetOnlyOnAChange();
    void warningField();
    void hintField();
    void alarmTextsTooLongAreReported();
    void alarmTextsNotCheckedWithoutReceiver();
    void languageChangeRebuildsTheStatusLine();

private:
    int value(int id) const { return device->datenpool->getEPByID(unsigned(id))->value(); }
    // Writes into the data pool, not into the view. Some changes reach the screen by themselves,
    // as the Bluetooth setting does; in most tests the matching update method of the view is
    // called afterwards.
    void set(int id, int v) { device->datenpool->getEPByID(unsigned(id))->setValue(v); }
    // Finds a field that belongs to the screen itself and not to a soft-key set. The numbers are
    // those of the view's FIELD_ constants.
    AtomDisplayUnit *field(unsigned id) const
    {
        return view->getFixedFields()->getDisplayUnitByID(id);
    }
    // The first number selects the soft-key assignment, the second the key within it. Different
    // assignments can have a key of the same number at the same place on the screen, so both are
    // needed.
    AtomDisplayUnit *softKey(unsigned set, unsigned id) const
    {
        return view->getSoftkeySets()->getDisplayUnitSet(set)->getDisplayUnitByID(id);
    }
    AtomDisplayUnit *child(AtomDisplayUnit *unit, int id) const
    {
        return unit->getAtomDisplayUnitByID(id);
    }
    void putIntoStartMenu();
    void startVentilation();
    void feed(const Measured &values);
    QString valueText(unsigned fieldId) const
    {
        return field(fieldId)->getDisplayValueItem()->text();
    }
    // Gives the view's alarm view manager the list and shows the alarm.
    void showAlarm(AlarmList &list, const Alarm &alarm, bool recolour = true)
    {
        // List and alarm have to be in place before the update, which reads them from the manager.
        // With recolour set to false the update changes the text but leaves the colours and the
        // flashing of the line as they were.
        view->getAlarmViewManager()->setAlarmList(&list);
        view->getAlarmViewManager()->setActiveAlarm(&alarm);
        view->updateAlarmDisplay(recolour);
    }

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    // Declared last and so destroyed first if cleanup() has not already done it: the view works on
    // the device's data pool and on the fonts, and both must outlive it.
    std::unique_ptr<View> view;
};

void TestCorvanaTransportSteuernView::initTestCase()
{
    // A negative number means that the font could not be loaded. Qt Test then runs none of the
    // tests, which is wanted, since sizes and drawn texts depend on this font.
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestCorvanaTransportSteuernView::init()
{
    // The order matters: the view reads its settings from the device's data pool and its fonts
    // through the global pointer while it is being built, so both must be there before it.
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    global::fonts = fonts.get();
    // As the skin switches the simulated device on.
    device->datenpool->showStartNotices = false;
    view = std::make_unique<View>(nullptr, StartOptions());
    // Drops what the construction has logged, so that each test counts only the lines it causes
    // itself.
    device->io.clearRecords();
}

void TestCorvanaTransportSteuernView::cleanup()
{
    // Takes things down in the opposite order of init(). The global pointer is cleared before the
    // collection is freed, so it never points to a destroyed object between two tests.
    view.reset();
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
}

// What the controller does on entering the start menu, as far as the screen goes.
void TestCorvanaTransportSteuernView::putIntoStartMenu()
{
    // Leaves the setting fields without their contents and the measured values hidden. The colour
    // test depends on this, because its points would otherwise hit texts instead of the plain
    // background of a field.
    view->showModusAnzeige(false);
    view->setSkBelegung(View::SK_STARTMENU);
    view->hideEncoderFields();
    view->showMessfelder(false);
    view->displayStartMenuTimeout(20);
}

// The controller starts in its start menu, whose layout keeps the soft-key fields; its
// count-down's end starts ventilation, with the full layout.
void TestCorvanaTransportSteuernView::startVentilation()
{
    CorvanaTransportSteuernProcess *controller = view->getController();
    QVERIFY(controller);
    // Moves the device's clock one millisecond beyond the count-down. The clock alone starts
    // nothing: the curve ticker, called by hand in the next step, is what makes the controller
    // notice that the time is up. A check that fails in this helper ends only the helper, so the
    // calling test still runs on, already marked as failed.
    device->io.advanceMs(CorvanaTransportSteuernProcess::START_MENU_COUNTDOWN_MS + 1);
    controller->timer(CorvanaTransportSteuernProcess::CURVE_TICKER);
    QVERIFY(!controller->isStartMenuShown());
}

void TestCorvanaTransportSteuernView::constructionShowsTheStartMenu()
{
    QCOMPARE(view->size(), QSize(800, 480));
    QCOMPARE(view->getSkBelegung(), View::SK_STARTMENU);
    QCOMPARE(device->datenpool->softkeySets, view->getSoftkeySets());
    QCOMPARE(view->getSoftkeySets()->size(), std::size_t(5));
    // The start menu exists in two assignments, one of them for use after the function check. Both
    // have keys 0 to 2, and only the keys of the assignment in force may be visible.
    for (unsigned id = 0; id < 3; ++id) {
        QVERIFY(softKey(View::SK_STARTMENU, id)->isVisible());
        QVERIFY(softKey(View::SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE, id)->isHidden());
    }
    // The ventilation keys are visible although the start menu is in force: they stay on the
    // screen underneath the other sets, as the test of the change from ventilation to the menu
    // shows.
    for (unsigned id = 0; id < 4; ++id)
        QVERIFY(softKey(View::SK_BEATMUNG, id)->isVisible());
    for (unsigned f :
         {View::FIELD_EMERGENCY_INFANT, View::FIELD_EMERGENCY_CHILD, View::FIELD_EMERGENCY_ADULT})
        QVERIFY(field(f)->isVisible());
    QVERIFY(field(View::FIELD_TI_POPUP)->isHidden());
    QVERIFY(field(View::FIELD_WARNING)->isHidden());
    QVERIFY(field(View::FIELD_VTE)->isHidden());
    QCOMPARE(getBackgroundColor(view.get()), colour(0));
    QVERIFY(view->getAlarmViewManager());
    // Every mode of the definition has its text.
    for (int mode :
         {Modus::CPPV, Modus::IPPV, Modus::BILEVEL, Modus::CPAPASB, Modus::PCV, Modus::SIMV,
          Modus::SIPPV, Modus::PRVC, Modus::APCV, Modus::PREOXYGENATION, Modus::INHALATION})
        QVERIFY2(!view->getModusText(mode).isEmpty(), qPrintable(QString::number(mode)));
    QCOMPARE(view->getModusText(Modus::SIPPV), QStringLiteral("S-IPPV"));

    // Building the screen from the definition logs nothing. The link goes with the data
    // pool when the device is switched off; this test keeps its data pool.
    view.reset();
    // Ends the running link before the second view is built, since the data pool, and the link
    // with it, survives the first view here.
    device->datenpool->getDatenReduzieren()->stopXC(false);
    // Cleared after the old view and the link are gone, so that the count of 0 below speaks of the
    // construction alone and not of the shutdown before it.
    device->io.clearRecords();
    view = std::make_unique<View>(nullptr, StartOptions());
    QCOMPARE(device->io.lines.size(), 0);
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::invalidAssignmentIsFatal()
{
    // There are five assignments, numbered 0 to 4, so 5 is the first number outside the range. The
    // call has to log the failed assertion once and keep the old assignment.
    view->setSkBelegung(View::SK_BELEGUNG(5));
    QCOMPARE(device->io.countLines(assertion("mode < NUM_SK_BELEGUNG"), LOG_LEVEL_FATAL), 1);
    QVERIFY(device->io.hasFailure());
    QCOMPARE(view->getSkBelegung(), View::SK_STARTMENU);
}

void TestCorvanaTransportSteuernView::sameAssignmentAgainStillHidesTheEmergencyFields()
{
    view->setSkBelegung(View::SK_MENU);
    QVERIFY(field(View::FIELD_EMERGENCY_CHILD)->isHidden());
    QVERIFY(softKey(View::SK_MENU, 0)->isVisible());
    QVERIFY(softKey(View::SK_STARTMENU, 0)->isHidden());

    // Group 1 is the child. Flashing brings its field back while the menu is in force, so the
    // assignment and the visible fields no longer agree. Setting SK_MENU again must still hide the
    // field; a shortcut that returned early for an unchanged assignment would leave it on the
    // screen.
    view->setNotfallFlashing(1, true, false);
    QVERIFY(field(View::FIELD_EMERGENCY_CHILD)->isVisible());
    view->setSkBelegung(View::SK_MENU);
    QVERIFY(field(View::FIELD_EMERGENCY_CHILD)->isHidden());
    QVERIFY(softKey(View::SK_MENU, 0)->isVisible());
    QCOMPARE(view->getSkBelegung(), View::SK_MENU);
}

void TestCorvanaTransportSteuernView::menuToVentilationRefreshesTheSoftKeyFields()
{
    view->setSkBelegung(View::SK_MENU);
    set(Set::B_MODE, Modus::PCV);
    set(Set::DELTA_P, 12);
    set(Set::TRIGGER_WINDOW, 30);
    set(Set::NIV, 1);
    // Empties the key on purpose. The 12 expected below can then come only from the refresh that
    // belongs to the change of assignment, not from an earlier display of the value.
    softKey(View::SK_BEATMUNG, 1)->getDisplayValueItem()->setText(QString());

    view->setSkBelegung(View::SK_BEATMUNG);
    for (unsigned id = 0; id < 4; ++id)
        QVERIFY(softKey(View::SK_MENU, id)->isHidden());
    QCOMPARE(softKey(View::SK_BEATMUNG, 1)->getDisplayValueItem()->text(), QStringLiteral("12"));
    QCOMPARE(softKey(View::SK_BEATMUNG, 3)->getDisplayValueItem()->text(), QStringLiteral("30"));
    // Key 0 shows the NIV setting as a picture and not as a text, so the check asks for a pixmap.
    QVERIFY(!softKey(View::SK_BEATMUNG, 0)->getDisplayValueItem()->pixmap().isNull());
    QVERIFY(field(View::FIELD_EMERGENCY_ADULT)->isHidden());
}

void TestCorvanaTransportSteuernView::ventilationToMenuHidesNothing()
{
    // Starts from ventilation because the behaviour depends on the direction: leaving the menu
    // hides the menu keys, whereas leaving ventilation hides nothing and only shows the new keys
    // on top.
    view->setSkBelegung(View::SK_BEATMUNG);
    view->setSkBelegung(View::SK_MENU);
    for (unsigned id = 0; id < 4; ++id) {
        // isHidden() tells whether a widget was hidden explicitly. A key that is merely covered by
        // another still counts as not hidden, which is exactly the state wanted here.
        QVERIFY(!softKey(View::SK_BEATMUNG, id)->isHidden());
        QVERIFY(softKey(View::SK_MENU, id)->isVisible());
    }
    // The set shown covers the SK0 fields.
    QVERIFY(softKey(View::SK_MENU, 0)->geometry() == softKey(View::SK_BEATMUNG, 0)->geometry());
    // childAt() returns the topmost visible child at a point. Equal geometry alone would not show
    // which of the two keys the user sees and touches.
    QVERIFY(view->childAt(softKey(View::SK_MENU, 0)->geometry().center())
            == softKey(View::SK_MENU, 0));
}

void TestCorvanaTransportSteuernView::tiFieldByFrequency_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("ti");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ieLabel");
    // The stored rate decides what the field shows. Below 6 per minute it is the time in whole
    // seconds with the rest cut off, so 1500 ms gives 1 s and 2999 ms gives 2 s; from 6 per minute
    // on it is the I:E ratio.
    QTest::newRow("whole seconds below 6/min") << 5 << 1500 << "1 s" << false;
    QTest::newRow("seconds cut, not rounded") << 1 << 2999 << "2 s" << false;
    QTest::newRow("I:E at 6/min") << 6 << 2500 << getIeRatioText(2500, 6) << true;
    QTest::newRow("I:E at 12/min") << 12 << 1500 << getIeRatioText(1500, 12) << true;
}

void TestCorvanaTransportSteuernView::tiFieldByFrequency()
{
    QFETCH(int, frequency);
    QFETCH(int, ti);
    QFETCH(QString, value);
    QFETCH(bool, ieLabel);
    set(Set::FREQ, frequency);
    // The time is passed in and not stored, while the rate is taken from the data pool. That is
    // why FREQ has to be set before this call.
    view->displayEinstellParameterValue(Set::TI, ti, 0);
    AtomDisplayUnit *tiField = field(View::FIELD_TI);
    QCOMPARE(tiField->getDisplayValueItem()->text(), value);
    const QString label
        = ieLabel ? QStringLiteral("I:E") : device->datenpool->getEPByID(Set::TI)->label();
    QCOMPARE(child(tiField, 0)->text(), label);
    // Guards the comparison above it, which would also hold if both the field and the setting had
    // an empty label.
    QVERIFY(!label.isEmpty());
}

void TestCorvanaTransportSteuernView::tiPopup_data()
{
    QTest::addColumn<int>("storedFrequency");
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("vt");
    QTest::addColumn<QString>("text");
    // In the columns for rate and volume -1 means that none is given. The popup shows what the
    // time field leaves out: seconds from 6 per minute on, and the I:E ratio below that.
    QTest::newRow("seconds at 12/min") << 12 << 1500 << 12 << -1 << "Ti = 1.5 s";
    // 1549 ms and the next row's 1550 ms lie on both sides of the rounding step: 1.5 s and 1.6 s.
    // Unlike the time field, the popup rounds.
    QTest::newRow("stored rate when none given") << 12 << 1549 << -1 << -1 << "Ti = 1.5 s";
    QTest::newRow("tenth rounded half up") << 12 << 1550 << -1 << -1 << "Ti = 1.6 s";
    QTest::newRow("I:E below 6/min")
        << 5 << 2000 << -1 << -1 << QStringLiteral("I:E ") + getIeRatioText(2000, 5);
    // The given rate of 12 wins over the stored 20: 500 ml times 12 is 6000 ml, shown as 6.0
    // l/min. With the stored rate it would be 10.0.
    QTest::newRow("with minute volume") << 20 << 1000 << 12 << 500 << "Ti = 1.0 s MV = 6.0 l/min";
    // 450 ml times 15 is 6750 ml, rounded up to 6.8 l/min. The text begins with a blank because
    // the time part in front of it is missing.
    QTest::newRow("minute volume alone") << 20 << -1 << 15 << 450 << " MV = 6.8 l/min";
    // The stored rate is good enough for choosing between seconds and I:E, but not for a minute
    // volume. Without a given rate the volume is left out, even though a tidal volume was passed.
    QTest::newRow("no volume without a given rate") << 12 << 1000 << -1 << 500 << "Ti = 1.0 s";
}

void TestCorvanaTransportSteuernView::tiPopup()
{
    QFETCH(int, storedFrequency);
    QFETCH(int, ti);
    QFETCH(int, frequency);
    QFETCH(int, vt);
    QFETCH(QString, text);
    set(Set::FREQ, storedFrequency);
    view->showTiPopup(true, ti, frequency, vt);
    AtomDisplayUnit *popup = field(View::FIELD_TI_POPUP);
    QVERIFY(popup->isVisible());
    QCOMPARE(child(popup, 0)->text(), text);
    view->showTiPopup(false, ti, frequency, vt);
    QVERIFY(popup->isHidden());
}

void TestCorvanaTransportSteuernView::pressureOrVolumeField_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("pinspShown");
    QTest::addColumn<bool>("vtShown");
    QTest::newRow("IPPV is volume controlled") << Modus::IPPV << false << true;
    QTest::newRow("PCV is pressure controlled") << Modus::PCV << true << false;
}

void TestCorvanaTransportSteuernView::pressureOrVolumeField()
{
    // Needed because the start menu's layout leaves the setting fields as they are. Only after
    // ventilation has started does setDisplayUnitsToBeatmungsModus() apply the full layout that
    // the checks below look for.
    startVentilation();
    QFETCH(int, mode);
    QFETCH(bool, pinspShown);
    QFETCH(bool, vtShown);
    // From the other mode, so that both fields have to move.
    set(Set::B_MODE, mode == Modus::PCV ? Modus::IPPV : Modus::PCV);
    view->setDisplayUnitsToBeatmungsModus();
    set(Set::B_MODE, mode);
    view->setDisplayUnitsToBeatmungsModus();

    AtomDisplayUnit *pinsp = field(View::FIELD_PINSP);
    AtomDisplayUnit *vt = field(View::FIELD_VT);
    QCOMPARE(pinsp->isVisible(), pinspShown);
    QCOMPARE(vt->isVisible(), vtShown);
    // Both fields serve the same purpose in different modes, so exactly one of them is visible.
    // Label and value are then checked against the setting that belongs to the visible one.
    AtomDisplayUnit *shown = pinspShown ? pinsp : vt;
    QVERIFY(child(shown, 1)->isVisible());
    QCOMPARE(child(shown, 0)->text(),
             device->datenpool->getEPByID(pinspShown ? Set::PINSP : Set::VT)->label());
    QCOMPARE(shown->getDisplayValueItem()->text(),
             QString::number(value(pinspShown ? Set::PINSP : Set::VT)));
    QCOMPARE(field(View::FIELD_PEEP)->getDisplayValueItem()->text(),
             QString::number(value(Set::PEEP)));
    // Rate and time share their places with the oxygen flow of the oxygen modes.
    QVERIFY(field(View::FIELD_TI)->isVisible());
    QVERIFY(field(View::FIELD_PRAEOXY)->isHidden());
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::notAdjustableFieldKeepsOnlyItsBackground()
{
    startVentilation();
    set(Set::B_MODE, Modus::PREOXYGENATION);
    view->setDisplayUnitsToBeatmungsModus();
    // No rate, no time: the oxygen flow takes the time's place; PEEP keeps an empty field.
    AtomDisplayUnit *flow = field(View::FIELD_PRAEOXY);
    QVERIFY(flow->isVisible());
    QVERIFY(child(flow, 1)->isVisible());
    QVERIFY(field(View::FIELD_TI)->isHidden());
    AtomDisplayUnit *peep = field(View::FIELD_PEEP);
    QVERIFY(peep->isVisible());
    // The field itself stays as an empty area while each of its children is hidden. Checking only
    // the field's own visibility would miss a value or label left over from the previous mode.
    for (AtomDisplayUnit *c : peep->getChildren())
        QVERIFY(c->isHidden());
    AtomDisplayUnit *freq = field(View::FIELD_FREQ);
    QVERIFY(child(freq, 1)->isHidden());
}

void TestCorvanaTransportSteuernView::smallModeDisplay_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("peep");
    QTest::addColumn<QString>("text");
    QTest::newRow("IPPV without PEEP") << Modus::IPPV << 0 << "IPPV";
    // The text depends on two settings: IPPV is shown as CPPV as soon as PEEP is above 0, here 5.
    // The SIMV row uses the same PEEP to show that the renaming is not applied to that mode.
    QTest::newRow("IPPV with PEEP is CPPV") << Modus::IPPV << 5 << "CPPV";
    QTest::newRow("SIMV with PEEP stays SIMV") << Modus::SIMV << 5 << "SIMV";
    QTest::newRow("CPAP") << Modus::CPAPASB << 5 << "CPAP + ASB";
}

void TestCorvanaTransportSteuernView::smallModeDisplay()
{
    QFETCH(int, mode);
    QFETCH(int, peep);
    QFETCH(QString, text);
    view->hideEncoderFields();
    set(Set::B_MODE, mode);
    set(Set::PEEP, peep);
    // Mode and PEEP are both read at this call, so they have to be set before it.
    view->updateSmallModusAnzeige();
    AtomDisplayUnit *small = field(View::FIELD_SMALL_MODE);
    QCOMPARE(small->getDisplayValueItem()->text(), text);
    QVERIFY(small->getDisplayValueItem()->isVisible());
    // Colour 7 is the normal fill of the mode display. Backup ventilation replaces it with colour
    // 2, which the next test checks together with the way back.
    QCOMPARE(small->getDisplayValueItem()->getFillColor(), colour(7));
}

void TestCorvanaTransportSteuernView::backupVentilationFillsTheModeDisplayRed()
{
    // The connection between the backup handler and the view is made by the controller, and the
    // test relies on it: it never asks the view for an update itself.
    startVentilation();
    set(Set::BACKUPVENTILATION, 1);
    BackupModeHandler &backup = device->datenpool->getBackupModeHandler();
    // The controller has connected the handler to the view.
    backup.setActive(true);
    // Makes sure that the handler has accepted the switch. Otherwise a wrong colour below could
    // not be told apart from a backup that never started.
    QVERIFY(backup.isActive());
    AtomDisplayUnit *modeValue = field(View::FIELD_SMALL_MODE)->getDisplayValueItem();
    QCOMPARE(modeValue->getFillColor(), colour(2));
    QCOMPARE(modeValue->text(), view->getModusText(backup.backupMode()));

    backup.setActive(false);
    QCOMPARE(modeValue->getFillColor(), colour(7));
}

void TestCorvanaTransportSteuernView::largeModeDisplayEndsAtTheRightEdge()
{
    set(Set::B_MODE, Modus::BILEVEL);
    view->showModusAnzeige(true);
    AtomDisplayUnit *large = field(View::FIELD_LARGE_MODE);
    AtomDisplayUnit *text = child(large, 0);
    QVERIFY(large->isVisible());
    QCOMPARE(text->text(), view->getModusText(Modus::BILEVEL));
    const QSize hint = text->sizeHint();
    // The left edge moves with the text so that the right edge stays put. With a text 100 wide the
    // field starts at 585 and is 130 wide, which ends at 715; the width of the text cancels out.
    QCOMPARE(large->geometry(),
             QRect(685 - hint.width(), 55, hint.width() + 30, hint.height() + 5));
    QCOMPARE(text->size(), large->size());
    // QRect::right() is the last column inside the rectangle, one less than x plus width, hence
    // the added 1.
    QCOMPARE(large->geometry().right() + 1, 715);

    view->showModusAnzeige(false);
    QVERIFY(large->isHidden());
}

void TestCorvanaTransportSteuernView::nivShowsMaskOrLaryngoscope()
{
    const QImage mask = QPixmap(":/Resources/maske.png").toImage();
    const QImage laryngoscope = QPixmap(":/Resources/laryngoskop.png").toImage();
    AtomDisplayUnit *niv = softKey(View::SK_BEATMUNG, 0)->getDisplayValueItem();
    // The value is given directly to the view and the stored setting is not touched. 1 selects the
    // mask and 0 the laryngoscope; other numbers have no picture and are fatal, as the next test
    // shows.
    view->displayEinstellParameterValue(Set::NIV, 1, 0);
    QCOMPARE(niv->pixmap().toImage(), mask);
    view->displayEinstellParameterValue(Set::NIV, 0, 0);
    QCOMPARE(niv->pixmap().toImage(), laryngoscope);
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::nivOutsideItsRangeIsFatal()
{
    view->displayEinstellParameterValue(Set::NIV, 2, 0);
    QCOMPARE(device->io.countLines(assertion("value == 0 || value == 1"), LOG_LEVEL_FATAL), 1);
    QVERIFY(device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::triggerOffShowsAus()
{
    set(Set::B_MODE, Modus::SIMV);
    // States the precondition of the test: the key shows a trigger value only in a mode in which
    // the trigger can be set.
    QVERIFY(device->datenpool->isAdjustable(Set::TRIGGER_INSP));
    view->setSkBelegung(View::SK_BEATMUNG);
    view->setDisplayUnitsToBeatmungsModus();
    AtomDisplayUnit *trigger = softKey(View::SK_BEATMUNG, 2);

    set(Set::TRIGGER_ON_OFF, 0);
    // The value 4 is passed although the trigger is off. The switch has to win: children 1 and 2
    // disappear and child 3 with the word for off takes their place.
    view->displayEinstellParameterValue(Set::TRIGGER_INSP, 4, 0);
    QVERIFY(child(trigger, 1)->isHidden());
    QVERIFY(child(trigger, 2)->isHidden());
    QVERIFY(child(trigger, 3)->isVisible());
    QVERIFY(!child(trigger, 3)->text().isEmpty());

    set(Set::TRIGGER_ON_OFF, 1);
    // The same call with the trigger on has to undo every part of the off state, not just write
    // the number, so all three children are checked again.
    view->displayEinstellParameterValue(Set::TRIGGER_INSP, 4, 0);
    QVERIFY(child(trigger, 1)->isVisible());
    QCOMPARE(child(trigger, 1)->text(), QStringLiteral("4"));
    QVERIFY(child(trigger, 2)->isVisible());
    QVERIFY(child(trigger, 3)->isHidden());
}

void TestCorvanaTransportSteuernView::unknownSettingIsFatal()
{
    // Looking up a field for a setting that has none returns null and logs an error, which the run
    // survives. Displaying a value for the same setting is fatal, since the value would be lost
    // without a trace on the screen.
    QVERIFY(!view->getDisplayUnitByEinstellParameterID(Set::O2));
    QCOMPARE(device->io.countLines("\"default reached for unknown iep\"", LOG_LEVEL_ERROR), 1);
    QVERIFY(!device->io.hasFailure());

    view->displayEinstellParameterValue(Set::O2, 40, 0);
    QCOMPARE(device->io.countLines("\"Could NOT determine displayUnit (parameterId=9)!\"",
                                   LOG_LEVEL_FATAL),
             1);
    QVERIFY(device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::flashColourFlashesTheField()
{
    AtomDisplayUnit *peep = field(View::FIELD_PEEP);
    // The last argument is the number of the flash colour, and 0 means no flashing. The field and
    // its value item both take the colour, and the flash phase begins at once, so the background
    // has already changed when the call returns.
    view->displayEinstellParameterValue(Set::PEEP, 7, 2);
    QCOMPARE(peep->getDisplayValueItem()->text(), QStringLiteral("7"));
    QVERIFY(peep->isFlashing());
    QCOMPARE(peep->getFillFlashColor(), colour(2));
    QCOMPARE(peep->getDisplayValueItem()->getFillFlashColor(), colour(2));
    QCOMPARE(getBackgroundColor(peep->getDisplayValueItem()), colour(2));

    // A running flash goes on in its phase.
    peep->toggleDisplay();
    view->displayEinstellParameterValue(Set::PEEP, 8, 2);
    QVERIFY(!peep->getFlashPhase());

    // Goes back to the stored setting. The 7 and 8 shown before were never stored, so the field
    // has to return to the value in the data pool, stop flashing and take its resting colour
    // again.
    view->displayEinstellParameter(Set::PEEP);
    QVERIFY(!peep->isFlashing());
    QCOMPARE(peep->getDisplayValueItem()->text(), QString::number(value(Set::PEEP)));
    QCOMPARE(getBackgroundColor(peep->getDisplayValueItem()), colour(15));
}

void TestCorvanaTransportSteuernView::highlightAndRestore()
{
    AtomDisplayUnit *peep = field(View::FIELD_PEEP);
    AtomDisplayUnit *pmax = field(View::FIELD_PMAX);
    AtomDisplayUnit *deltaP = softKey(View::SK_BEATMUNG, 1);

    // The setting being edited is never highlighted.
    QVERIFY(device->datenpool->getEPByID(Set::PINSP)->beginPreview());
    view->highlightDuForEpId({Set::PEEP, Set::PMAX, Set::DELTA_P, Set::PINSP});
    QCOMPARE(peep->getFillColor(), colour(7));
    QCOMPARE(child(peep, 1)->getFillColor(), colour(7));
    QCOMPARE(pmax->getFillColor(), colour(7));
    QCOMPARE(deltaP->getFillColor(), colour(7));
    QCOMPARE(field(View::FIELD_PINSP)->getFillColor(), colour(15));

    // Each call replaces the previous highlighting: fields missing from the new list get their
    // resting colour back, and fields in both lists stay highlighted. An empty list therefore
    // clears everything.
    view->highlightDuForEpId({Set::PMAX});
    QCOMPARE(peep->getFillColor(), colour(15));
    QCOMPARE(child(peep, 1)->getFillColor(), colour(15));
    QCOMPARE(deltaP->getFillColor(), colour(15));
    QCOMPARE(pmax->getFillColor(), colour(7));

    // A setting without a field is only logged.
    view->highlightDuForEpId({Set::PMAX, Set::O2});
    QCOMPARE(device->io.countLines("\"cannot find du to highlight for epid 9\"", LOG_LEVEL_ERROR),
             1);
    view->highlightDuForEpId({});
    QCOMPARE(pmax->getFillColor(), colour(15));
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::emergencyFlashing()
{
    view->setSkBelegung(View::SK_BEATMUNG);
    AtomDisplayUnit *emergency = field(View::FIELD_EMERGENCY_ADULT);
    AtomDisplayUnit *symbol = field(View::FIELD_SYMBOL_ADULT);
    QVERIFY(emergency->isHidden());

    // Group 2 is the adult. The second argument switches the flashing, the third decides whether
    // the field stays visible when it does not flash; a flashing field is visible whatever the
    // third argument says.
    view->setNotfallFlashing(2, true, false);
    QVERIFY(emergency->isVisible());
    QVERIFY(emergency->isFlashing());
    QCOMPARE(getBackgroundColor(emergency), colour(14));
    // The symbol lies above its field.
    QCOMPARE(view->childAt(symbol->geometry().center()), symbol);
    // One tick of the flash: colour 14 belongs to the flash phase and colour 28 to the rest phase.
    emergency->toggleDisplay();
    QCOMPARE(getBackgroundColor(emergency), colour(28));

    view->setNotfallFlashing(2, false, true);
    QVERIFY(!emergency->isFlashing());
    QVERIFY(emergency->isVisible());
    // Starts the flashing again so that the hiding that follows is tested from the flashing state
    // and not from the steady one before it.
    view->setNotfallFlashing(2, true, false);
    view->setNotfallFlashing(2, false, false);
    QVERIFY(emergency->isHidden());
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::invalidEmergencyGroupIsFatal()
{
    // The groups are 0 to 2, so 3 is the first one outside the range.
    view->setNotfallFlashing(3, true, false);
    QCOMPARE(device->io.countLines("\"invalid range for 'notfall'=3\"", LOG_LEVEL_FATAL), 1);
    QVERIFY(device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::startMenuCountDown()
{
    AtomDisplayUnit *first = softKey(View::SK_STARTMENU, 0);
    // The key is put together from two stored texts: child 1 is the beginning used with a
    // count-down, child 2 the complete text without one, and child 0 shows the result. 0 still
    // counts as a running count-down and shows 0 s; only a negative number switches to the text of
    // child 2.
    view->displayStartMenuTimeout(20);
    QCOMPARE(child(first, 0)->text(), child(first, 1)->text() + " 20 s");
    view->displayStartMenuTimeout(0);
    QCOMPARE(child(first, 0)->text(), child(first, 1)->text() + " 0 s");
    view->displayStartMenuTimeout(-1);
    QCOMPARE(child(first, 0)->text(), child(first, 2)->text());
    QVERIFY(!child(first, 2)->text().isEmpty());
}

void TestCorvanaTransportSteuernView::confirmationField()
{
    AtomDisplayUnit *confirm = field(View::FIELD_CONFIRM);
    QVERIFY(confirm->isHidden());
    view->showEncoderBestaetigung(true, false);
    QVERIFY(confirm->isVisible());
    QVERIFY(confirm->isFlashing());
    QCOMPARE(view->childAt(confirm->geometry().center()), confirm);
    // Moves the field into its rest phase, so that the two calls below can be told apart: the
    // first must leave the phase as it is, the second must return to the flash phase.
    confirm->toggleDisplay();
    // Without a restart the blinking goes on in its phase; a restart begins it anew.
    view->showEncoderBestaetigung(true, false);
    QVERIFY(!confirm->getFlashPhase());
    view->showEncoderBestaetigung(true, true);
    QVERIFY(confirm->getFlashPhase());
    view->showEncoderBestaetigung(false, false);
    QVERIFY(confirm->isHidden());
    QVERIFY(!confirm->isFlashing());
}

void TestCorvanaTransportSteuernView::bluetoothSymbol_data()
{
    QTest::addColumn<int>("enable");
    QTest::addColumn<QString>("picture");
    QTest::newRow("connected") << 2 << ":/Resources/btconn.png";
    QTest::newRow("not connected") << 1 << ":/Resources/btdisconn.png";
    QTest::newRow("off") << 0 << QString();
}

void TestCorvanaTransportSteuernView::bluetoothSymbol()
{
    QFETCH(int, enable);
    QFETCH(QString, picture);
    set(Set::BLUETOOTH_ENABLE, enable == 0 ? 2 : 0);
    // The change of the setting itself updates the symbol.
    set(Set::BLUETOOTH_ENABLE, enable);
    // The symbol is child 2 of the oxygen field and has no field of its own. It is the one child
    // that stays visible when the measured values are hidden.
    AtomDisplayUnit *symbol = child(field(View::FIELD_O2), 2);
    if (picture.isEmpty())
        QVERIFY(symbol->pixmap().isNull());
    else
        QCOMPARE(symbol->pixmap().toImage(), QPixmap(picture).toImage());
}

void TestCorvanaTransportSteuernView::languageChangeRereadsTheTexts()
{
    startVentilation();
    set(Set::B_MODE, Modus::IPPV);
    view->setSkBelegung(View::SK_BEATMUNG);
    view->setDisplayUnitsToBeatmungsModus();
    // Read before the change of language. The comparison further down then shows that the German
    // text has really replaced another one.
    const QString englishNewPatient = child(softKey(View::SK_STARTMENU, 1), 0)->text();

    QVERIFY(device->datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
    // The language is changed in the data pool first, and the view then reads its texts from
    // there. Rereading also resets fields whose contents are put together at run time, so values,
    // mode and labels have to be written again within this same call.
    view->updateLanguageFromRepository();
    QCOMPARE(child(softKey(View::SK_STARTMENU, 1), 0)->text(), QStringLiteral("Neuer Patient"));
    QVERIFY(englishNewPatient != QStringLiteral("Neuer Patient"));
    // Values the program writes are written again at once.
    QCOMPARE(field(View::FIELD_PEEP)->getDisplayValueItem()->text(),
             QString::number(value(Set::PEEP)));
    QCOMPARE(field(View::FIELD_SMALL_MODE)->getDisplayValueItem()->text(),
             view->getModusText(Modus::IPPV));
    QCOMPARE(child(field(View::FIELD_VT), 0)->text(),
             device->datenpool->getEPByID(Set::VT)->label());
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::nightModeBackground()
{
    set(Set::NIGHT_MODE, 1);
    // The view picks the setting up in this call. Background colour 1 belongs to the night mode
    // and colour 0 to the day mode.
    view->updateNachtModus();
    QCOMPARE(getBackgroundColor(view.get()), colour(1));
    set(Set::NIGHT_MODE, 0);
    view->updateNachtModus();
    QCOMPARE(getBackgroundColor(view.get()), colour(0));
}

void TestCorvanaTransportSteuernView::destructionForgetsTheSoftKeySets()
{
    view.reset();
    // The data pool outlives the view and holds a plain pointer to the view's soft-key sets. If it
    // were not cleared, the pool would point to destroyed objects.
    QVERIFY(device->datenpool->softkeySets == nullptr);
}

void TestCorvanaTransportSteuernView::startMenuScreenColours_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");
    // Patient symbols beside their pictures, emergency fields beside their texts.
    QTest::newRow("infant symbol") << QPoint(2, 58) << QColor(255, 204, 0);
    QTest::newRow("child symbol") << QPoint(2, 183) << QColor(255, 102, 0);
    QTest::newRow("adult symbol") << QPoint(2, 308) << QColor(128, 0, 0);
    QTest::newRow("emergency infant") << QPoint(60, 60) << QColor(255, 204, 0);
    QTest::newRow("emergency child") << QPoint(300, 290) << QColor(255, 102, 0);
    QTest::newRow("emergency adult") << QPoint(310, 420) << QColor(128, 0, 0);
    // Setting fields without their contents, the mode display, the soft keys, the alarm line.
    QTest::newRow("PEEP field") << QPoint(80, 455) << QColor(80, 80, 80);
    QTest::newRow("volume field") << QPoint(240, 455) << QColor(80, 80, 80);
    QTest::newRow("PMAX field") << QPoint(400, 455) << QColor(80, 80, 80);
    QTest::newRow("rate field") << QPoint(560, 455) << QColor(80, 80, 80);
    QTest::newRow("time field") << QPoint(720, 455) << QColor(80, 80, 80);
    QTest::newRow("mode display") << QPoint(720, 25) << QColor(0, 0, 128);
    QTest::newRow("new patient key") << QPoint(490, 185) << QColor(80, 80, 80);
    QTest::newRow("alarm line") << QPoint(300, 25) << QColor(80, 80, 80);
    QTest::newRow("O2 field") << QPoint(170, 5) << QColor(192, 192, 192);
    QTest::newRow("gaps show the white screen") << QPoint(400, 250) << QColor(255, 255, 255);
    // Column 158 lies between the PEEP field and the volume field. A field that grew or moved by a
    // few pixels would turn this point from white to grey.
    QTest::newRow("between the setting fields") << QPoint(158, 455) << QColor(255, 255, 255);
}

void TestCorvanaTransportSteuernView::startMenuScreenColours()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);
    putIntoStartMenu();
    const QImage screen = view->grab().toImage();
    // With a screen of exactly 800 by 480 pixels, the points of the table can be used as pixel
    // positions without scaling.
    QCOMPARE(screen.size(), QSize(800, 480));
    QCOMPARE(screen.pixelColor(point), expected);
}

void TestCorvanaTransportSteuernView::feed(const Measured &values)
{
    DatenReduzieren *reduction = device->datenpool->getDatenReduzieren();
    // The link is started by the first call in a test, and later calls reuse it. Starting it
    // creates the sensor interface, which is why the pointer is fetched only after this block.
    if (!device->io.getSensors()) {
        // The test plays the board side: no simulation behind the sensor interface.
        device->datenpool->saveXmlToo = false;
        reduction->startXC();
    }
    SensorInterface *sensors = device->io.getSensors();
    QVERIFY(sensors);
    SyTavenData flow;
    flow.valid = values.flowValid;
    flow.vte = values.vte;
    flow.af = values.af;
    flow.mve = values.mve;
    XcMeasuredData co2;
    co2.valid = values.co2Valid;
    co2.etco2Percent = values.etco2Percent;
    co2.etco2mmHg = values.etco2mmHg;
    co2.etco2kPa = values.etco2kPa;
    XcStatusData status;
    status.o2Concentration = quint8(values.o2);
    // Puts one complete record into the queue, as the board would. Taking it out again with
    // fetchNewData() makes these values the current ones for the display calls that follow, so no
    // thread or waiting is involved.
    QVERIFY(sensors->getSensorFifo().put(new SensorData(flow, co2, status, nullptr)));
    QVERIFY(reduction->fetchNewData());
}

void TestCorvanaTransportSteuernView::vte_data()
{
    QTest::addColumn<bool>("flowValid");
    QTest::addColumn<int>("vte");
    QTest::addColumn<QString>("text");
    QTest::newRow("volume") << true << 450 << "450";
    QTest::newRow("zero") << true << 0 << "0";
    // Carries the same 450 as the first row. The flag alone has to turn the value into dashes,
    // however plausible the number looks.
    QTest::newRow("no flow sensor data") << false << 450 << "--";
}

void TestCorvanaTransportSteuernView::vte()
{
    QFETCH(bool, flowValid);
    QFETCH(int, vte);
    QFETCH(QString, text);
    Measured values;
    values.flowValid = flowValid;
    values.vte = vte;
    feed(values);
    // Refreshes just this one field from the current values. Feeding a record does not by itself
    // write to the screen here.
    view->displayUnitValue(View::FIELD_VTE);
    QCOMPARE(valueText(View::FIELD_VTE), text);
}

void TestCorvanaTransportSteuernView::rateAndSpontaneousPart_data()
{
    QTest::addColumn<float>("af");
    QTest::addColumn<int>("freq");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("spontaneous");
    // The spontaneous part is the measured rate minus the set one, 15 - 12 = 3, and never goes
    // below 0, as the next row shows with 15 measured and 20 set.
    QTest::newRow("15 at 12 set") << 15.0f << 12 << "15"
                                  << "3";
    QTest::newRow("fewer than set: no spontaneous part") << 15.0f << 20 << "15"
                                                         << "0";
    QTest::newRow("rounded half up") << 14.5f << 12 << "15"
                                     << "3";
    // The field has room for two digits. 99.4 is shown as 99 with 99 - 12 = 87 spontaneous
    // breaths, while 99.5 would round to 100, so both fields go over to dashes.
    QTest::newRow("99 is the largest shown") << 99.4f << 12 << "99"
                                             << "87";
    QTest::newRow("rounding to 100") << 99.5f << 12 << "--"
                                     << "--";
    QTest::newRow("100") << 100.0f << 12 << "--"
                         << "--";
    QTest::newRow("no value") << -1.0f << 12 << "--"
                              << "--";
}

void TestCorvanaTransportSteuernView::rateAndSpontaneousPart()
{
    QFETCH(float, af);
    QFETCH(int, freq);
    QFETCH(QString, rate);
    QFETCH(QString, spontaneous);
    set(Set::FREQ, freq);
    set(Set::FSP_HIGH, 36);
    Measured values;
    values.af = af;
    feed(values);
    // One call fills two fields: the spontaneous part is worked out from the same measured rate.
    // The upper limit is child 3 and its alarm symbol child 4.
    view->displayUnitValue(View::FIELD_FREQUENCY);
    QCOMPARE(valueText(View::FIELD_FREQUENCY), rate);
    QCOMPARE(valueText(View::FIELD_SPONTANEOUS), spontaneous);
    QCOMPARE(child(field(View::FIELD_FREQUENCY), 3)->text(), QStringLiteral("36"));
    QCOMPARE(child(field(View::FIELD_FREQUENCY), 4)->text(), QString(QChar(0xE000)));
    // The spontaneous field is refreshed with the rate only.
    view->displayUnitValue(View::FIELD_SPONTANEOUS);
    // Asking for the spontaneous field directly must leave the text as it is, and must not run
    // into an assertion either.
    QCOMPARE(valueText(View::FIELD_SPONTANEOUS), spontaneous);
    QCOMPARE(device->io.countLines("Assertion"), 0);
}

void TestCorvanaTransportSteuernView::minuteVolume_data()
{
    QTest::addColumn<float>("mve");
    QTest::addColumn<QString>("text");
    QTest::newRow("100.4") << 100.4f << "100";
    QTest::newRow("100.5 rounds half up") << 100.5f << "101";
    // The number of decimals depends on the rounded value: 99.94 still fits as 99.9, but 99.95 and
    // above would read 100.0 and are shown as 100 without a decimal.
    QTest::newRow("99.96 would be 100.0") << 99.96f << "100";
    QTest::newRow("99.95") << 99.95f << "100";
    QTest::newRow("99.94") << 99.94f << "99.9";
    QTest::newRow("12.34") << 12.34f << "12.3";
    QTest::newRow("12.35") << 12.35f << "12.4";
    QTest::newRow("0") << 0.0f << "0.0";
    QTest::newRow("no value") << -1.0f << " -- ";
}

void TestCorvanaTransportSteuernView::minuteVolume()
{
    QFETCH(float, mve);
    QFETCH(QString, text);
    set(Set::MV_LOW, 4200);
    set(Set::MV_HIGH, 7850);
    Measured values;
    values.mve = mve;
    feed(values);
    view->displayUnitValue(View::FIELD_MVE);
    QCOMPARE(valueText(View::FIELD_MVE), text);
    // The limits are stored in millilitres and shown in litres: 4200 becomes 4.2 in child 5, the
    // lower limit. The upper one, 7850, becomes 7.8 in child 3, so limits are not rounded up at
    // the half as the measured value is.
    QCOMPARE(child(field(View::FIELD_MVE), 5)->text(), QStringLiteral("4.2"));
    QCOMPARE(child(field(View::FIELD_MVE), 3)->text(), QStringLiteral("7.8"));
}

void TestCorvanaTransportSteuernView::etco2ByUnit_data()
{
    // The limits are stored in hundredths of a vol% whatever the unit, and are converted for
    // display. The mmHg texts fit a factor of 7.6: 4.00 gives 30.4, and 5.30 gives 40.28, shown as
    // 40.3.
    QTest::addColumn<int>("unit");
    QTest::addColumn<float>("etco2");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    // Limits 4.00 and 5.30 vol%: 30.4 and 40.3 mmHg, 4.1 and 5.4 kPa.
    QTest::newRow("mmHg") << 0 << 38.46f << "38.5"
                          << "mmHg"
                          << "30.4"
                          << "40.3";
    QTest::newRow("vol%") << 1 << 5.06f << "5.1"
                          << "vol%"
                          << "4.0"
                          << "5.3";
    QTest::newRow("kPa") << 2 << 5.12f << "5.1"
                         << "kPa"
                         << "4.1"
                         << "5.4";
    QTest::newRow("mmHg without value") << 0 << -1.0f << "--"
                                        << "mmHg"
                                        << "30.4"
                                        << "40.3";
    QTest::newRow("kPa without value") << 2 << -1.0f << "--"
                                       << "kPa"
                                       << "4.1"
                                       << "5.4";
}

void TestCorvanaTransportSteuernView::etco2ByUnit()
{
    QFETCH(int, unit);
    QFETCH(float, etco2);
    QFETCH(QString, value);
    QFETCH(QString, unitText);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    set(Set::CO2_PUMP_ON, 1);
    set(Set::CO2_UNIT, unit);
    set(Set::ETCO2_LOW, 400);
    set(Set::ETCO2_HIGH, 530);
    Measured values;
    // Only the unit asked for carries the value.
    values.etco2Percent = unit == 1 ? etco2 : 99.0f;
    // The 99.0 works as a marker: if the view read the value of another unit, the field would show
    // 99.0 instead of the expected text. This also holds for the rows without a value.
    values.etco2mmHg = unit == 0 ? etco2 : 99.0f;
    values.etco2kPa = unit == 2 ? etco2 : 99.0f;
    feed(values);
    view->displayUnitValue(View::FIELD_ETCO2);
    AtomDisplayUnit *co2 = field(View::FIELD_ETCO2);
    QCOMPARE(valueText(View::FIELD_ETCO2), value);
    QCOMPARE(child(co2, 1)->text(), unitText);
    QCOMPARE(child(co2, 5)->text(), lower);
    QCOMPARE(child(co2, 3)->text(), upper);
    QCOMPARE(child(co2, 4)->text(), QString(QChar(0xE000)));
}

void TestCorvanaTransportSteuernView::noCo2PictureWhileThePumpIsOff()
{
    set(Set::CO2_UNIT, 0);
    set(Set::CO2_PUMP_ON, 0);
    // A good value is fed on purpose. With the pump off the picture has to take its place, while
    // the unit beside it stays readable.
    Measured values;
    values.etco2mmHg = 38.0f;
    feed(values);
    view->displayUnitValue(View::FIELD_ETCO2);
    AtomDisplayUnit *value = field(View::FIELD_ETCO2)->getDisplayValueItem();
    QCOMPARE(value->pixmap().toImage(), QPixmap(":/Resources/no-co2.png").toImage());
    QCOMPARE(child(field(View::FIELD_ETCO2), 1)->text(), QStringLiteral("mmHg"));

    set(Set::CO2_PUMP_ON, 1);
    // No new record is fed after the pump is switched on. The refresh must remove the picture and
    // bring back the value that has been there all along.
    view->displayUnitValue(View::FIELD_ETCO2);
    QVERIFY(value->pixmap().isNull());
    QCOMPARE(value->text(), QStringLiteral("38.0"));
}

void TestCorvanaTransportSteuernView::noCo2ModuleHidesTheEtco2Field()
{
    set(Set::CO2Module, 0);
    // The setting is taken into account when the view is built, hence the second view. The old one
    // is destroyed first: its destructor clears the data pool's pointer to the soft-key sets,
    // which the constructor of the new one sets.
    view.reset();
    view = std::make_unique<View>(nullptr, StartOptions());
    for (AtomDisplayUnit *c : field(View::FIELD_ETCO2)->getChildren())
        QVERIFY(c->isHidden());
    // The field itself may be hidden in the start menu, so isVisible() would be of no use.
    // isVisibleTo() asks whether the child would be seen if its field were shown.
    QVERIFY(child(field(View::FIELD_MVE), 1)->isVisibleTo(field(View::FIELD_MVE)));
}

void TestCorvanaTransportSteuernView::oxygen_data()
{
    QTest::addColumn<int>("o2");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("logged");
    // The number is padded to three places, so the percent sign keeps its position: one blank
    // before 21, two before 0, none before 100. A number above 100 gives dashes and one error
    // line.
    QTest::newRow("21 with a leading space") << 21 << " 21%" << 0;
    QTest::newRow("0") << 0 << "  0%" << 0;
    QTest::newRow("100") << 100 << "100%" << 0;
    QTest::newRow("101 out of range") << 101 << "--" << 1;
}

void TestCorvanaTransportSteuernView::oxygen()
{
    QFETCH(int, o2);
    QFETCH(QString, text);
    QFETCH(int, logged);
    Measured values;
    values.o2 = o2;
    feed(values);
    // Lines logged while the link was started and the record fed must not be mixed up with those
    // of the display call.
    device->io.clearRecords();
    view->displayUnitValue(View::FIELD_O2);
    QCOMPARE(valueText(View::FIELD_O2), text);
    QCOMPARE(device->io.countLines(QStringLiteral("\"o2i is out of range, value=%1\"").arg(o2),
                                   LOG_LEVEL_ERROR),
             logged);
}

void TestCorvanaTransportSteuernView::limitFlashesByPriority_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<unsigned>("fieldId");
    QTest::addColumn<int>("childId");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("period");
    QTest::addColumn<QColor>("flashFill");
    // Medium priority flashes yellow every 833 ms, high priority red every 250 ms. Priorities 1
    // and 4 do not touch the limits at all; for them the period is 0 and the empty colour is never
    // compared.
    QTest::newRow("medium MV_HIGH")
        << int(Set::MV_HIGH) << unsigned(View::FIELD_MVE) << 3 << 2 << 833 << QColor(255, 255, 0);
    QTest::newRow("high MV_LOW") << int(Set::MV_LOW) << unsigned(View::FIELD_MVE) << 5 << 3 << 250
                                 << QColor(255, 0, 0);
    QTest::newRow("high FSP_HIGH") << int(Set::FSP_HIGH) << unsigned(View::FIELD_FREQUENCY) << 3
                                   << 3 << 250 << QColor(255, 0, 0);
    QTest::newRow("medium ETCO2_LOW") << int(Set::ETCO2_LOW) << unsigned(View::FIELD_ETCO2) << 5
                                      << 2 << 833 << QColor(255, 255, 0);
    QTest::newRow("low leaves it alone")
        << int(Set::MV_HIGH) << unsigned(View::FIELD_MVE) << 3 << 1 << 0 << QColor();
    QTest::newRow("high+ leaves it alone")
        << int(Set::ETCO2_HIGH) << unsigned(View::FIELD_ETCO2) << 3 << 4 << 0 << QColor();
}

void TestCorvanaTransportSteuernView::limitFlashesByPriority()
{
    QFETCH(int, limit);
    QFETCH(unsigned, fieldId);
    QFETCH(int, childId);
    QFETCH(int, priority);
    QFETCH(int, period);
    QFETCH(QColor, flashFill);
    set(Set::CO2_UNIT, 1);
    AlarmList list;
    LimitAlarm alarm(list, limit, priority);
    alarm.setActive(true);
    view->getAlarmViewManager()->setAlarmList(&list);
    // The record holds no measured value. The limit flashes because of the active alarm that
    // watches it, not because the view compares numbers itself.
    feed(Measured());
    view->displayUnitValue(fieldId);
    AtomDisplayUnit *limitChild = child(field(fieldId), childId);
    QCOMPARE(flashPeriod(limitChild), period);
    if (period != 0) {
        QCOMPARE(limitChild->getFillFlashColor(), flashFill);
        QCOMPARE(getBackgroundColor(limitChild), flashFill);
        // A flashing limit is not restarted by the next refresh.
        limitChild->toggleDisplay();
        view->displayUnitValue(fieldId);
        QVERIFY(!limitChild->getFlashPhase());
    }
    // The other limit of the field stays still.
    AtomDisplayUnit *other = child(field(fieldId), childId == 3 ? 5 : 3);
    QVERIFY(!other->isFlashing());
}

void TestCorvanaTransportSteuernView::endedAlarmStopsTheFlashing()
{
    AlarmList list;
    LimitAlarm alarm(list, Set::MV_HIGH, Alarm::PRIO_MEDIUM);
    alarm.setActive(true);
    view->getAlarmViewManager()->setAlarmList(&list);
    view->displayUnitValue(View::FIELD_MVE);
    AtomDisplayUnit *upper = child(field(View::FIELD_MVE), 3);
    QVERIFY(upper->isFlashing());

    // Only the flag changes here. The flashing goes on until the next refresh of the field finds
    // no active alarm for this limit and gives it back its resting colour.
    alarm.setActive(false);
    view->displayUnitValue(View::FIELD_MVE);
    QVERIFY(!upper->isFlashing());
    QCOMPARE(getBackgroundColor(upper), colour(16));
}

void TestCorvanaTransportSteuernView::mutedLimitMark()
{
    // Ventilating: no emergency field covers the measured values.
    view->setSkBelegung(View::SK_BEATMUNG);
    // The fields have to be visible, since the crossed-out symbol is drawn only for a visible
    // field; the end of the test checks the opposite case.
    view->showMessfelder(true);
    AtomDisplayUnit *mark = child(field(View::FIELD_MVE), 4);
    set(Set::ALARM_MUTE, 1);
    view->displayUnitValue(View::FIELD_MVE);
    QVERIFY(!mark->pixmap().isNull());
    QVERIFY(hasRedPixels(mark->pixmap()));
    // The position of the mark is relative to its field, so it is shifted by the field's position
    // to find the same area on the screen. This checks that the picture is really drawn there and
    // not just stored.
    QVERIFY(hasRedPixels(view->grab(mark->geometry().translated(field(View::FIELD_MVE)->pos()))));
    // Renewed every second while muted: it stays crossed out, and a new look is drawn anew.
    const QImage crossed = mark->pixmap().toImage();
    view->displayUnitValue(View::FIELD_MVE);
    QCOMPARE(mark->pixmap().toImage(), crossed);
    // A different fill colour makes the existing picture outdated. The corner pixel must then be
    // yellow, which shows that the picture was made anew and not kept from before.
    mark->setFillColor(QColor(Qt::yellow));
    view->displayUnitValue(View::FIELD_MVE);
    QVERIFY(hasRedPixels(mark->pixmap()));
    QCOMPARE(QColor(mark->pixmap().toImage().pixel(0, 0)), QColor(Qt::yellow));

    set(Set::ALARM_MUTE, 0);
    view->displayUnitValue(View::FIELD_MVE);
    // Without muting the picture has to go completely, because the symbol is again drawn as a
    // character.
    QVERIFY(mark->pixmap().isNull());
    QCOMPARE(mark->text(), QString(QChar(0xE000)));
    QVERIFY(!hasRedPixels(view->grab(mark->geometry().translated(field(View::FIELD_MVE)->pos()))));

    // A hidden field keeps the plain symbol.
    view->showMessfelder(false);
    set(Set::ALARM_MUTE, 1);
    view->displayUnitValue(View::FIELD_MVE);
    QVERIFY(mark->pixmap().isNull());
}

void TestCorvanaTransportSteuernView::measureFieldsShownAndHidden()
{
    Measured values;
    values.vte = 512;
    feed(values);
    AtomDisplayUnit *o2 = field(View::FIELD_O2);
    view->showMessfelder(true);
    for (unsigned id : {View::FIELD_VTE, View::FIELD_FREQUENCY, View::FIELD_MVE, View::FIELD_ETCO2,
                        View::FIELD_SPONTANEOUS})
        QVERIFY(field(id)->isVisible());
    // Nothing but showMessfelder() was called, so showing the fields also has to fill them with
    // the current values.
    QCOMPARE(valueText(View::FIELD_VTE), QStringLiteral("512"));
    for (AtomDisplayUnit *c : o2->getChildren())
        QVERIFY(c->isVisible());

    view->showMessfelder(false);
    for (unsigned id : {View::FIELD_VTE, View::FIELD_FREQUENCY, View::FIELD_MVE, View::FIELD_ETCO2,
                        View::FIELD_SPONTANEOUS})
        QVERIFY(field(id)->isHidden());
    // The oxygen field itself is not hidden, because the Bluetooth symbol, its child 2, has to
    // stay on the screen. Only the two children with the oxygen value disappear.
    QVERIFY(child(o2, 0)->isHidden());
    QVERIFY(child(o2, 1)->isHidden());
    QVERIFY(child(o2, 2)->isVisible());
}

void TestCorvanaTransportSteuernView::statusLine_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    const QString watch = QString(QChar(0x231A));
    QTest::newRow("none") << 0 << Modus::IPPV << QString();
    QTest::newRow("clock, Ti and MV when volume controlled")
        << 1 << Modus::IPPV << watch + " 04:05  Ti = 1.6 s  MV = 6.0 l/min";
    // The mode decides how much follows the clock: time and volume for IPPV, the time alone for
    // PCV, nothing for CPAP. The blanks are part of the expected text, two before the time in the
    // first case and three here.
    QTest::newRow("clock and Ti when Ti is set")
        << 1 << Modus::PCV << watch + " 04:05   Ti = 1.6 s";
    QTest::newRow("clock alone") << 1 << Modus::CPAPASB << watch + " 04:05";
    QTest::newRow("function check running") << 2 << Modus::IPPV << "Function check active";
    QTest::newRow("function check finished") << 3 << Modus::IPPV << "Function check finished";
}

void TestCorvanaTransportSteuernView::statusLine()
{
    QFETCH(int, line);
    QFETCH(int, mode);
    QFETCH(QString, text);
    // A fixed time of day makes the clock in the text predictable. It must be set before the
    // status line is built, as the text is made at that moment.
    device->io.setWallDateTime(QDateTime(QDate(2021, 2, 3), QTime(4, 5, 59)));
    set(Set::B_MODE, mode);
    set(Set::FREQ, 12);
    set(Set::VT, 500);
    set(Set::TI, 1550);
    view->updateStatusLine(View::STATUSLINE(line));
    QCOMPARE(view->getStatusLine(), View::STATUSLINE(line));
    QCOMPARE(view->getStatusText(), text);
    // Without an alarm the alarm line shows the status.
    QCOMPARE(child(field(View::FIELD_ALARM_LINE), 0)->text(), text);
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::statusLineInvalidCase()
{
    // Starts with a text that is not empty, so that the clearing by the unknown number can be
    // seen. That number is logged as an error and is not fatal.
    view->updateStatusLine(View::STATUSLINE_FUNKTIONSKONTROLLE_AKTIV);
    QVERIFY(!view->getStatusText().isEmpty());
    view->updateStatusLine(View::STATUSLINE(7));
    QCOMPARE(device->io.countLines("\"invalid case in switch, case=7\"", LOG_LEVEL_ERROR), 1);
    QCOMPARE(view->getStatusText(), QString());
    QCOMPARE(child(field(View::FIELD_ALARM_LINE), 0)->text(), QString());
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::alarmLineColours_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("period");
    QTest::addColumn<QColor>("textFill");
    QTest::addColumn<QColor>("textPen");
    // Low priority is the only one with a steady colour, so its period is 0. The others flash, and
    // the fill and pen listed for them are those of the rest phase; the flash colours are checked
    // in the test of the alternation.
    QTest::newRow("low: black on cyan") << 1 << 0 << QColor(0, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("medium") << 2 << 833 << QColor(80, 80, 80) << QColor(255, 255, 255);
    QTest::newRow("high") << 3 << 250 << QColor(80, 80, 80) << QColor(255, 255, 255);
    QTest::newRow("high+") << 4 << 250 << QColor(80, 80, 80) << QColor(255, 255, 255);
    QTest::newRow("high++ counts as high+")
        << 5 << 250 << QColor(80, 80, 80) << QColor(255, 255, 255);
}

void TestCorvanaTransportSteuernView::alarmLineColours()
{
    QFETCH(int, priority);
    QFETCH(int, period);
    QFETCH(QColor, textFill);
    QFETCH(QColor, textPen);
    // Sets a status text that the line must return to once the alarm has ended.
    view->updateStatusLine(View::STATUSLINE_FUNKTIONSKONTROLLE_AKTIV);
    AlarmList list;
    LimitAlarm alarm(list, -1, priority, QStringLiteral("Apnoea"));
    alarm.setActive(true);
    showAlarm(list, alarm);
    AtomDisplayUnit *line = field(View::FIELD_ALARM_LINE);
    AtomDisplayUnit *text = child(line, 0);
    QCOMPARE(text->text(), QStringLiteral("Apnoea"));
    QCOMPARE(flashPeriod(line), period);
    QCOMPARE(text->getFillColor(), textFill);
    QCOMPARE(text->getPenColor(), textPen);

    // The alarm ends: white on dark grey with the status again.
    alarm.setActive(false);
    AlarmList none;
    // An inactive alarm takes the place of the ended one, and the line falls back to the status.
    // Its priority of 0 does no harm while it is inactive; the same priority in an active alarm is
    // fatal.
    LimitAlarm quiet(none, -1, 0);
    showAlarm(none, quiet);
    QVERIFY(!line->isFlashing());
    QCOMPARE(text->getFillColor(), QColor(80, 80, 80));
    QCOMPARE(getBackgroundColor(text), QColor(80, 80, 80));
    QCOMPARE(text->getPenColor(), QColor(255, 255, 255));
    QCOMPARE(text->text(), view->getStatusText());
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::alarmLineAlternates_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("period");
    QTest::addColumn<QColor>("flashFill");
    QTest::addColumn<QColor>("flashPen");
    QTest::newRow("medium: black on yellow") << 2 << 833 << QColor(255, 255, 0) << QColor(0, 0, 0);
    QTest::newRow("high: white on red") << 3 << 250 << QColor(255, 0, 0) << QColor(255, 255, 255);
}

// The screen as the flash ticks go: the flash phase first, then the rest phase, and so on.
void TestCorvanaTransportSteuernView::alarmLineAlternates()
{
    QFETCH(int, priority);
    QFETCH(int, period);
    QFETCH(QColor, flashFill);
    QFETCH(QColor, flashPen);
    AlarmList list;
    LimitAlarm alarm(list, -1, priority, QStringLiteral("Apnoea"));
    alarm.setActive(true);
    showAlarm(list, alarm);
    AtomDisplayUnit *line = field(View::FIELD_ALARM_LINE);
    AtomDisplayUnit *text = child(line, 0);
    QCOMPARE(flashPeriod(line), period);
    // Five pixels into the line, beside the text. The colour of the line itself and that of the
    // text child change together, and each is checked on its own.
    const QPoint background(line->x() + 5, line->y() + 5);

    const QColor restFill(80, 80, 80);
    const QColor restPen(255, 255, 255);
    // Four ticks cover both phases twice, so a line that fails to come back to the flash phase is
    // noticed too. Even ticks are the flash phase, because the alarm begins with it.
    for (int tick = 0; tick < 4; ++tick) {
        const bool flash = tick % 2 == 0;
        const QImage screen = view->grab().toImage();
        QCOMPARE(screen.pixelColor(background), flash ? flashFill : restFill);
        QCOMPARE(getBackgroundColor(text), flash ? flashFill : restFill);
        QCOMPARE(getForegroundColor(text), flash ? flashPen : restPen);
        // The text is drawn in both phases.
        const QImage textArea = screen.copy(text->geometry().translated(line->pos()));
        // Finding the pen colour inside the text's area shows that letters are really drawn, which
        // the colours stored in the unit alone could not prove.
        QVERIFY(containsColour(textArea, flash ? flashPen : restPen));
        line->toggleDisplay();
    }
}

void TestCorvanaTransportSteuernView::alarmLineWithoutRecolourKeepsItsColours()
{
    AlarmList list;
    LimitAlarm low(list, -1, Alarm::PRIO_LOW, QStringLiteral("first"));
    low.setActive(true);
    showAlarm(list, low);
    LimitAlarm other(list, -1, Alarm::PRIO_HIGH, QStringLiteral("second"));
    other.setActive(true);
    // The second alarm has high priority and would flash red if the line were recoloured. Without
    // recolouring only the text changes, and the steady cyan of the low alarm stays.
    showAlarm(list, other, false);
    AtomDisplayUnit *line = field(View::FIELD_ALARM_LINE);
    QCOMPARE(child(line, 0)->text(), QStringLiteral("second"));
    QVERIFY(!line->isFlashing());
    QCOMPARE(child(line, 0)->getFillColor(), QColor(0, 255, 255));
}

void TestCorvanaTransportSteuernView::alarmLineInvalidPriorityIsFatal()
{
    AlarmList list;
    LimitAlarm alarm(list, -1, 0);
    alarm.setActive(true);
    // The alarm is active, so its priority has to be one the line has colours for. 0 is none of
    // them and gives one fatal line.
    showAlarm(list, alarm);
    QCOMPARE(device->io.countLines("\"invalid priority\"", LOG_LEVEL_FATAL), 1);
    QVERIFY(device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::batteryPicture_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("charge");
    QTest::addColumn<unsigned>("picture");
    QTest::addColumn<int>("logged");
    const int low = int(kavix_battery_info::STATUS_LOW);
    const int charging = int(kavix_battery_info::STATUS_CHARGING);
    // A missing battery comes before everything else: the charge of 73 is ignored and nothing is
    // logged.
    QTest::newRow("no battery") << 0 << 0 << 73 << unsigned(View::AKKU_DEFEKT) << 0;
    QTest::newRow("0 %") << 1 << 0 << 0 << unsigned(View::AKKU_20) << 0;
    // The pictures change between 37 and 38, 62 and 63, and 87 and 88 percent, and the rows test
    // both sides of each step.
    QTest::newRow("37 %") << 1 << 0 << 37 << unsigned(View::AKKU_20) << 0;
    QTest::newRow("38 %") << 1 << 0 << 38 << unsigned(View::AKKU_40) << 0;
    QTest::newRow("62 %") << 1 << 0 << 62 << unsigned(View::AKKU_40) << 0;
    QTest::newRow("63 %") << 1 << 0 << 63 << unsigned(View::AKKU_60) << 0;
    QTest::newRow("platform default 73 %") << 1 << 0 << 73 << unsigned(View::AKKU_60) << 0;
    QTest::newRow("87 %") << 1 << 0 << 87 << unsigned(View::AKKU_60) << 0;
    QTest::newRow("88 %") << 1 << 0 << 88 << unsigned(View::AKKU_80) << 0;
    QTest::newRow("100 %") << 1 << 0 << 100 << unsigned(View::AKKU_80) << 0;
    QTest::newRow("101 % is out of range") << 1 << 0 << 101 << unsigned(View::AKKU_DEFEKT) << 1;
    // The low flag wins over the charge, so even 95 percent gives the empty picture.
    QTest::newRow("low whatever the charge") << 1 << low << 95 << unsigned(View::AKKU_00) << 0;
    // While charging, a separate row of pictures is used, given here by number: 8 at 50 percent,
    // 10 at 88 percent and 6 when the low flag is set as well, again whatever the charge. A charge
    // above 100 still means a defect and an error line.
    QTest::newRow("charging 50 %") << 1 << charging << 50 << 8u << 0;
    QTest::newRow("charging 88 %") << 1 << charging << 88 << 10u << 0;
    QTest::newRow("charging and low") << 1 << (charging | low) << 50 << 6u << 0;
    QTest::newRow("charging 101 %") << 1 << charging << 101 << unsigned(View::AKKU_DEFEKT) << 1;
}

void TestCorvanaTransportSteuernView::batteryPicture()
{
    QFETCH(int, present);
    QFETCH(int, flags);
    QFETCH(int, charge);
    QFETCH(unsigned, picture);
    QFETCH(int, logged);
    kavix_battery_info info;
    info.present = present;
    // The flags are single bits and can be combined, as in the row with a battery that is both
    // charging and low.
    info.statusFlags = quint32(flags);
    info.relativeCharge = charge;
    view->updateAkkuAnzeige(info);
    QCOMPARE(view->getShownAkkuPicture(), picture);
    // The battery field shows that picture.
    const AkkuAnzeige pictures;
    // Field 12 is the battery field. Its picture is compared with one from a separate set, so the
    // number the view reports and the picture it shows are checked independently.
    const QPixmap shown = view->getFixedFields()->getDisplayUnitByID(12)->pixmap();
    QCOMPARE(shown.toImage(), pictures.getAkkuAnzeigeBitMapByID(picture)->toImage());
    QCOMPARE(device->io.countLines(
                 QStringLiteral("\"battery capacity out of range, cap=%1\"").arg(charge),
                 LOG_LEVEL_ERROR),
             logged);
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::batteryPictureSetOnlyOnAChange()
{
    // Before the first update no picture counts as shown. This value differs from those of real
    // pictures, so the first update is always treated as a change.
    QCOMPARE(view->getShownAkkuPicture(), unsigned(View::AKKU_NONE));
    view->updateAkkuAnzeige(device->io.getBatteryInfo());
    QCOMPARE(view->getShownAkkuPicture(), unsigned(View::AKKU_60));
    kavix_battery_info info = device->io.getBatteryInfo();
    info.relativeCharge = 20;
    view->updateAkkuAnzeige(info);
    QCOMPARE(view->getShownAkkuPicture(), unsigned(View::AKKU_20));
}

void TestCorvanaTransportSteuernView::warningField()
{
    AtomDisplayUnit *warning = field(View::FIELD_WARNING);
    view->showNotForPatientUse();
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), QStringLiteral("Not for patient use!"));
    QCOMPARE(flashPeriod(warning), 1000);
    // Dark magenta with white text, then dark magenta alone.
    const QRect area = warning->geometry();
    // The first picture is taken in the flash phase, which is a plain dark magenta area. The white
    // letters appear in the rest phase, after the tick.
    QImage flash = view->grab(area).toImage();
    warning->toggleDisplay();
    QImage rest = view->grab(area).toImage();
    QCOMPARE(flash.pixelColor(2, 2), QColor(128, 0, 128));
    QVERIFY(flash.allGray() == rest.allGray());
    QVERIFY(flash != rest);
    bool whiteInRest = false;
    bool onlyMagentaInFlash = true;
    // One pass over the area answers two questions: whether white occurs at least once in the rest
    // phase, and whether the flash phase has no other colour than magenta.
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            whiteInRest = whiteInRest || rest.pixelColor(x, y) == QColor(255, 255, 255);
            onlyMagentaInFlash
                = onlyMagentaInFlash && flash.pixelColor(x, y) == QColor(128, 0, 128);
        }
    }
    QVERIFY(whiteInRest);
    QVERIFY(onlyMagentaInFlash);

    // Around key presses the field goes and comes back with its text.
    view->hideSimWidget(true);
    QVERIFY(warning->isHidden());
    // Comes back only because the field still has a text. hideSimWidget() does not keep or restore
    // a text of its own.
    view->hideSimWidget(false);
    QVERIFY(warning->isVisible());

    // Uses the same field as the patient warning and replaces its text. Switching the mode off
    // empties the field, and from then on hideSimWidget(false) has nothing to show, which the last
    // check confirms.
    view->showSimulationMode(true);
    QCOMPARE(warning->text(), QStringLiteral("Simulation mode!"));
    view->showSimulationMode(false);
    QVERIFY(warning->isHidden());
    QVERIFY(warning->text().isEmpty());
    view->hideSimWidget(false);
    QVERIFY(warning->isHidden());
}

void TestCorvanaTransportSteuernView::hintField()
{
    AtomDisplayUnit *hint = field(View::FIELD_HINT);
    AtomDisplayUnit *text = child(hint, 0);
    // Sized only when shown.
    QVERIFY(hint->size().isEmpty());
    view->showHintDisplay(true, QStringLiteral("Compressed air"));
    QVERIFY(hint->isVisible());
    QCOMPARE(text->text(), QStringLiteral("Compressed air"));
    const QFontMetrics metrics(text->font());
    // The hint follows the same rule as the large mode display: 30 wider and 5 higher than its
    // text, with the right edge at 715. The size is worked out from the font the text is really
    // drawn with.
    const QSize size(metrics.horizontalAdvance(QStringLiteral("Compressed air")) + 30,
                     metrics.height() + 5);
    QCOMPARE(hint->size(), size);
    QCOMPARE(text->size(), size);
    QCOMPARE(hint->geometry().right() + 1, 715);
    QCOMPARE(hint->y(), 55);

    view->showSauerstoff100(true);
    QCOMPARE(text->text(), QStringLiteral("100% O₂i"));
    // The second text has another width, so the field has to be resized and moved as well; a new
    // text alone would leave the right edge in the wrong place.
    QCOMPARE(hint->geometry().right() + 1, 715);
    view->showSauerstoff100(false);
    QVERIFY(hint->isHidden());
}

void TestCorvanaTransportSteuernView::alarmTextsTooLongAreReported()
{
    QList<TransErData> reports;
    // Connecting to the signal is what switches the length check on; the next test runs without a
    // receiver. A check that fails inside the lambda leaves it before the report is added, so the
    // count below would then be wrong too.
    connect(device->repository.get(), &RepositoryUtilities::translationError, this,
            [&reports](TransErData data) {
                QVERIFY(data.pixmap && !data.pixmap->isNull());
                reports.append(data);
            });
    AlarmList list;
    // This alarm keeps its normal text, which fits. Together with the expected count of one, it
    // shows that only texts that are too long are reported.
    TextAlarm fits(QStringLiteral("Alarm_Flow_MVe_Hoch"), list);
    TextAlarm tooLong(QStringLiteral("Alarm_Flow_MVe_Tief"), list);
    const QString text = QString(40, QLatin1Char('W'));
    tooLong.setText(text);
    view->getAlarmViewManager()->setAlarmList(&list);

    view->updateLanguageFromRepository();
    QCOMPARE(reports.size(), 1);
    AtomDisplayUnit *label = child(field(View::FIELD_ALARM_LINE), 0);
    // Repeats the calculation behind the report: the width of the text in the label's own font
    // minus the width of the label. A text 500 wide in a label of 400 would be reported with the
    // detail 100.
    const int excess = QFontMetrics(label->font()).boundingRect(text).width() - label->width();
    // Makes sure that the forty letters really are too wide in the font in use. Otherwise the test
    // would have nothing to report.
    QVERIFY(excess > 0);
    QCOMPARE(reports[0].language, device->datenpool->getActiveLanguage());
    QCOMPARE(reports[0].key, tooLong.getRepositoryPath());
    QCOMPARE(reports[0].error, QStringLiteral("lengthError"));
    QCOMPARE(reports[0].detail, QString::number(excess));
}

void TestCorvanaTransportSteuernView::alarmTextsNotCheckedWithoutReceiver()
{
    AlarmList list;
    TextAlarm tooLong(QStringLiteral("Alarm_Flow_MVe_Tief"), list);
    tooLong.setText(QString(40, QLatin1Char('W')));
    view->getAlarmViewManager()->setAlarmList(&list);
    // Gives the line a known text before the language is read again, to show that no alarm text is
    // left behind in it.
    view->updateStatusLine(View::STATUSLINE_FUNKTIONSKONTROLLE_BEENDET);
    device->io.clearRecords();
    view->updateLanguageFromRepository();
    QCOMPARE(child(field(View::FIELD_ALARM_LINE), 0)->text(), view->getStatusText());
    QCOMPARE(device->io.lines.size(), 0);
}

void TestCorvanaTransportSteuernView::languageChangeRebuildsTheStatusLine()
{
    view->updateStatusLine(View::STATUSLINE_FUNKTIONSKONTROLLE_AKTIV);
    QCOMPARE(view->getStatusText(), QStringLiteral("Function check active"));
    QVERIFY(device->datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
    view->updateLanguageFromRepository();
    // The view remembers which status is shown and not only its text. That is what allows it to
    // build the line again in the new language without being told the status a second time.
    QCOMPARE(view->getStatusLine(), View::STATUSLINE_FUNKTIONSKONTROLLE_AKTIV);
    QCOMPARE(view->getStatusText(), QStringLiteral("Funktionskontrolle aktiv"));
    QCOMPARE(child(field(View::FIELD_ALARM_LINE), 0)->text(),
             QStringLiteral("Funktionskontrolle aktiv"));
}

int main(int argc, char **argv)
{
    // Environment and fonts are set up before the application object, because Qt chooses its
    // platform and prepares its fonts when that object is created. Both live until the end of
    // main() and so outlast the application.
    TestEnvironment environment;
    IsolatedFonts fonts;
    // Without the isolated fonts the texts would have other widths and the size checks would mean
    // nothing, so the program ends with an error before any test starts.
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestCorvanaTransportSteuernView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_corvanatransportsteuernview.moc"
