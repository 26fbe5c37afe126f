// The encoder preview over the product definition and the main view: stepping a copy of a
// setting, its colours and popup, the yielding between settings, the time-out and the
// confirmation.
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/ventilationtiming.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/encoderpreview.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTimer>
#include <memory>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

// Names for the direction argument of previewValue and stepTi, where a bare true or false would be
// hard to read.
constexpr bool UP = true;
constexpr bool DOWN = false;

// Builds the text as it is logged, quotes included: "iep != 0" becomes "Assertion "iep != 0"
// failed." inside an outer pair of quotes.
QString assertion(const char *condition)
{
    return QStringLiteral("\"Assertion \"%1\" failed.\"").arg(QLatin1String(condition));
}

} // namespace

// Each test steps a setting with previewValue, redraws with update, and ends with confirmValue,
// timeout or stop. Three places are compared along the way: the preview's own copy, the text and
// colours of the field, and the stored parameter. They differ on purpose until a confirmation.
// Most tests call update and timeout directly instead of waiting for the timers, which keeps them
// fast and independent of timing.
class TestEncoderPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionMakesBothTickers();
    void peepWarningColourAndBackUntilConfirmed();
    void warningColour_data();
    void warningColour();
    void redrawFollowsTheTickerOncePerWindow();
    void timeOutDropsThePreview();
    void frequencyConfirmAdaptsTiFirst();
    void frequencyPopupShowsTheVolumeOnlyWhenVolumeControlled_data();
    void frequencyPopupShowsTheVolumeOnlyWhenVolumeControlled();
    void volumePopup();
    void tiStepsByTheTimingRule();
    void yielding_data();
    void yielding();
    void tiWithoutRateDoesNothing();
    void coupledLimitHoldsTheValueAndHighlights();
    void switchingSettingsRestoresTheFirstField();
    void peepConfirmInIppvShowsCppv();
    void confirmNowStoresAtOnce();
    void confirmWithoutPreviewKeepsThePendingRedraw();
    void redrawWithoutTickerIsLoggedAndSkipped();
    void unknownSettingIsFatal();

private:
    IntegerEinstellParameter *parameter(int id) const
    {
        return device->datenpool->getEPByID(unsigned(id));
    }
    int value(int id) const { return parameter(id)->value(); }
    // Writes the stored value directly, past the encoder preview, so it sets up a starting point
    // without starting any timer.
    void set(int id, int v) { parameter(id)->setValue(v); }
    AtomDisplayUnit *field(unsigned id) const
    {
        return view->getFixedFields()->getDisplayUnitByID(id);
    }
    // The text on the field, which lags behind getPreviewedValue until the next update.
    QString shownValue(unsigned fieldId) const
    {
        return field(fieldId)->getDisplayValueItem()->text();
    }
    // The popup's text sits in its child unit with ID 0, not in the popup field itself.
    QString popupText() const
    {
        return field(View::FIELD_TI_POPUP)->getAtomDisplayUnitByID(0)->text();
    }
    // isHidden reports whether the field itself was hidden. isVisible would also need its parents
    // on screen, and the tests never show the view.
    bool popupShown() const { return !field(View::FIELD_TI_POPUP)->isHidden(); }
    bool confirmShown() const { return !field(View::FIELD_CONFIRM)->isHidden(); }
    // Lays out the fields of a mode, as the controller does after a mode change.
    void enterMode(int mode)
    {
        set(Set::B_MODE, mode);
        // Takes no mode, so the new one must already be stored when this is called.
        view->setDisplayUnitsToBeatmungsModus();
    }

    // Declared in the order in which they depend on each other; init fills them from top to bottom
    // and cleanup empties them from bottom to top.
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    std::unique_ptr<View> view;
    std::unique_ptr<EncoderPreview> preview;
};

void TestEncoderPreview::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

// Runs before each test function and each data row, so a row never sees values left by the one
// before.
void TestEncoderPreview::init()
{
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    // The global is a plain pointer that owns nothing. It is set before the view is built and
    // cleared again in cleanup.
    global::fonts = fonts.get();
    view = std::make_unique<View>(nullptr, StartOptions());
    preview = std::make_unique<EncoderPreview>(view.get());
    // The mode comes first, then a common starting point in which Ti 1667 at rate 12 gives a cycle
    // of 60000 / 12 = 5000 ms, so 1667 ms in and 3333 ms out, or 1:2.0.
    enterMode(Modus::IPPV);
    set(Set::PEEP, 15);
    set(Set::PMAX, 40);
    set(Set::VT, 500);
    set(Set::FREQ, 12);
    set(Set::TI, 1667);
    // Brings the fields in line with the values just stored, so that shownValue has a known start.
    view->displayAllEinstellParameterValues();
    // Drops whatever the setup logged, so a test can demand that no line at all is recorded.
    device->io.clearRecords();
}

void TestEncoderPreview::cleanup()
{
    // The preview holds a pointer to the view and goes first; the fonts are released after the
    // view, once the global no longer refers to them.
    preview.reset();
    view.reset();
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
}

void TestEncoderPreview::constructionMakesBothTickers()
{
    // Searching the direct children finds the two timers without accessors for them; an additional
    // timer would make the list too long and fail the comparison.
    QList<int> intervals;
    for (const QTimer *timer :
         preview->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        intervals.append(timer->interval());
    // The order in which the timers were created does not matter, so the intervals are sorted,
    // shortest first.
    std::sort(intervals.begin(), intervals.end());
    QCOMPARE(intervals,
             QList<int>({EncoderPreview::UPDATE_INTERVAL_MS, EncoderPreview::TIMEOUT_MS}));
    QVERIFY(!preview->isActive());
    QVERIFY(!preview->isUpdatePending());
    QVERIFY(!preview->isTimeOutRunning());
    QCOMPARE(device->io.lines.size(), 0);
}

// PEEP 15 to 16 flashes in the warning colour, back to 15 in the normal colour; the setting
// keeps its value and its pending value until the press confirms.
void TestEncoderPreview::peepWarningColourAndBackUntilConfirmed()
{
    // Counts the changes to the stored setting: none may arrive while previewing and exactly one
    // on confirmation.
    QSignalSpy changed(parameter(Set::PEEP), &IntegerEinstellParameter::parameterChanged);
    AtomDisplayUnit *peepField = field(View::FIELD_PEEP);

    // The last argument false leaves the step unconfirmed. The previewed value and colour change
    // at once, but the field waits for update.
    preview->previewValue(Set::PEEP, UP, false);
    QCOMPARE(preview->getPreviewedValue(), 16);
    QCOMPARE(preview->getFlashColourId(), EncoderPreview::WARNING_COLOUR);
    QVERIFY(preview->isUpdatePending());
    QVERIFY(preview->isTimeOutRunning());
    preview->update();
    QVERIFY(!preview->isUpdatePending());
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("16"));
    QVERIFY(peepField->isFlashing());
    QCOMPARE(peepField->getFillFlashColor(), GraphicsUtilities::getColorByID(2));
    QVERIFY(confirmShown());
    QCOMPARE(value(Set::PEEP), 15);
    // The pending value of the parameter stays too, because the preview steps a copy of its own.
    QCOMPARE(parameter(Set::PEEP)->previewValue(), 15);

    // Stepping back to the stored 15 does not end the preview: the field goes on flashing, now in
    // the normal colour.
    preview->previewValue(Set::PEEP, DOWN, false);
    preview->update();
    QCOMPARE(preview->getFlashColourId(), EncoderPreview::NORMAL_COLOUR);
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("15"));
    QVERIFY(peepField->isFlashing());
    QCOMPARE(peepField->getFillFlashColor(), GraphicsUtilities::getColorByID(15));
    QCOMPARE(changed.size(), 0);

    preview->previewValue(Set::PEEP, UP, false);
    // No update came after the last step, so the confirmation itself has to bring the field to 16
    // and cancel the waiting redraw.
    QVERIFY(preview->confirmValue());
    QCOMPARE(value(Set::PEEP), 16);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("16"));
    QVERIFY(!peepField->isFlashing());
    QVERIFY(!confirmShown());
    QVERIFY(!preview->isActive());
    QVERIFY(!preview->isTimeOutRunning());
    QVERIFY(!preview->isUpdatePending());
    QCOMPARE(preview->getLastShownId(), EncoderPreview::NONE);
    QCOMPARE(view->getStatusLine(), View::STATUSLINE_TIME);
    QCOMPARE(device->io.lines.size(), 0);
}

// The rows sit on both sides of each limit: PEEP is normal at 15, pInsp warns from 31 but not at
// 30, and the rate warns downwards, at 5 but not at 6. pMax is the setting without a warning.
void TestEncoderPreview::warningColour_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("colour");
    const int warn = EncoderPreview::WARNING_COLOUR;
    const int normal = EncoderPreview::NORMAL_COLOUR;
    QTest::newRow("PEEP 14 to 15 normal") << Modus::IPPV << Set::PEEP << 14 << UP << 15 << normal;
    QTest::newRow("pInsp 30 to 31 warns") << Modus::PCV << Set::PINSP << 30 << UP << 31 << warn;
    QTest::newRow("pInsp 31 to 30 normal")
        << Modus::PCV << Set::PINSP << 31 << DOWN << 30 << normal;
    QTest::newRow("rate 6 to 5 warns") << Modus::IPPV << Set::FREQ << 6 << DOWN << 5 << warn;
    QTest::newRow("rate 5 to 6 normal") << Modus::IPPV << Set::FREQ << 5 << UP << 6 << normal;
    QTest::newRow("pMax has no warning") << Modus::IPPV << Set::PMAX << 60 << UP << 61 << normal;
}

void TestEncoderPreview::warningColour()
{
    QFETCH(int, mode);
    QFETCH(int, id);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QFETCH(int, colour);

    // PEEP 5 and pMax 65 keep the coupled limits away from the steps under test. The row's own
    // start value is written last and wins, so the PEEP row starts at 14, not 5.
    enterMode(mode);
    set(Set::PEEP, 5);
    set(Set::PMAX, 65);
    set(id, start);
    preview->previewValue(id, up, false);
    QCOMPARE(preview->getPreviewedValue(), expected);
    QCOMPARE(preview->getFlashColourId(), colour);
    preview->update();
    // Looked up by parameter, so one test body serves all settings.
    const AtomDisplayUnit *du = view->getDisplayUnitByEinstellParameterID(unsigned(id));
    QCOMPARE(du->getFillFlashColor(), GraphicsUtilities::getColorByID(colour));
    QCOMPARE(value(id), start);
}

// The ticker redraws by itself, once per 50-ms window however many steps fall into it.
void TestEncoderPreview::redrawFollowsTheTickerOncePerWindow()
{
    // Each step builds on the previewed value and not on the stored one, so 15 becomes 14, 13 and
    // then 12.
    preview->previewValue(Set::PEEP, DOWN, false);
    preview->previewValue(Set::PEEP, DOWN, false);
    preview->previewValue(Set::PEEP, DOWN, false);
    QCOMPARE(preview->getPreviewedValue(), 12);
    // No event loop has run since the steps, so the ticker could not fire and the field still
    // shows the old value.
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("15"));
    // This wait runs the event loop, which lets the ticker redraw without a direct call to update.
    QTRY_COMPARE_WITH_TIMEOUT(shownValue(View::FIELD_PEEP), QStringLiteral("12"), 1000);
    QVERIFY(!preview->isUpdatePending());
    QVERIFY(field(View::FIELD_PEEP)->isFlashing());
}

// Five seconds after the last step the field shows the stored value again, the highlight
// and the popup disappear and nothing was stored.
void TestEncoderPreview::timeOutDropsThePreview()
{
    // With pInsp and PEEP both at 20 a step up meets the coupled limit, which gives the time-out a
    // highlight to remove.
    enterMode(Modus::PCV);
    set(Set::PINSP, 20);
    set(Set::PEEP, 20);
    view->displayAllEinstellParameterValues();
    AtomDisplayUnit *pinspField = field(View::FIELD_PINSP);
    // Taken before the step, since the highlight replaces this colour.
    const QColor pinspFill = pinspField->getFillColor();

    preview->previewValue(Set::PEEP, UP, false);
    preview->update();
    QCOMPARE(pinspField->getFillColor(), GraphicsUtilities::getColorByID(7));

    preview->timeout();
    QVERIFY(!preview->isActive());
    QVERIFY(!preview->isTimeOutRunning());
    QCOMPARE(pinspField->getFillColor(), pinspFill);
    // The highlight goes at once, but the previewed field is restored by a redraw that the
    // time-out leaves pending.
    QVERIFY(preview->isUpdatePending());
    preview->update();
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("20"));
    QVERIFY(!field(View::FIELD_PEEP)->isFlashing());
    QVERIFY(!confirmShown());
    QCOMPARE(preview->getLastShownId(), EncoderPreview::NONE);
    // Once the preview has been dropped, a late press finds nothing to store and returns false.
    QVERIFY(!preview->confirmValue());
    QCOMPARE(value(Set::PEEP), 20);
}

// FREQ 12 with TI 1667 (1:2.0) stepped to 14: the popup shows the adapted Ti, and confirming
// stores TI 1429 so that the ratio stays.
void TestEncoderPreview::frequencyConfirmAdaptsTiFirst()
{
    // Records the IDs in the order in which the change signals arrive.
    QList<int> order;
    connect(device->datenpool->getEPSet(), &EinstellParameterSet::einstellParameterChanged, this,
            [&order](int id, int) { order.append(id); });

    preview->previewValue(Set::FREQ, UP, false);
    preview->previewValue(Set::FREQ, UP, false);
    QCOMPARE(preview->getPreviewedValue(), 14);
    // The popup follows the step directly; no update was needed to show it.
    QVERIFY(popupShown());
    // Keeping the ratio means scaling Ti with the cycle: 1667 x 12 / 14 is about 1429 ms, shown as
    // 1.4 s. The stored Ti stays 1667 until the confirmation.
    QVERIFY2(popupText().contains(QStringLiteral("= 1.4 s")), qPrintable(popupText()));
    // The minute volume uses the previewed rate and the stored volume: 14 x 500 ml = 7.0 l/min.
    QVERIFY2(popupText().contains(QStringLiteral("= 7.0 l/min")), qPrintable(popupText()));
    QCOMPARE(value(Set::TI), 1667);
    QVERIFY(order.isEmpty());

    QVERIFY(preview->confirmValue());
    QCOMPARE(value(Set::FREQ), 14);
    QCOMPARE(value(Set::TI), 1429);
    // One confirmation changes two settings. The signals must come once each, the rate before Ti.
    QCOMPARE(order, QList<int>({Set::FREQ, Set::TI}));
    QCOMPARE(shownValue(View::FIELD_FREQ), QStringLiteral("14"));
    // At rate 14 the cycle is about 4286 ms, which leaves about 2857 ms after a Ti of 1429 and so
    // 1:2.0 as before.
    QCOMPARE(shownValue(View::FIELD_TI), getIeRatioText(1429, 14));
    QVERIFY(!popupShown());
}

void TestEncoderPreview::frequencyPopupShowsTheVolumeOnlyWhenVolumeControlled_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("volume");
    QTest::newRow("IPPV") << Modus::IPPV << true;
    QTest::newRow("PCV") << Modus::PCV << false;
}

void TestEncoderPreview::frequencyPopupShowsTheVolumeOnlyWhenVolumeControlled()
{
    QFETCH(int, mode);
    QFETCH(bool, volume);
    // The pending mode decides: a current IPPV with a pending PCV counts as PCV.
    enterMode(Modus::IPPV);
    device->datenpool->beginPreview();
    // Sets just the pending mode; the stored one stays IPPV in both rows, so a popup that read the
    // stored mode would fail the PCV row.
    parameter(Set::B_MODE)->setPreviewValue(mode);

    preview->previewValue(Set::FREQ, DOWN, false);
    QVERIFY(popupShown());
    QCOMPARE(popupText().contains(QStringLiteral("l/min")), volume);
    // Ends the pool's preview that this test began, before cleanup takes the objects apart.
    device->datenpool->endPreview(false);
}

void TestEncoderPreview::volumePopup()
{
    preview->previewValue(Set::VT, UP, false);
    // One step of the volume is 50 ml here, from 500 to 550.
    QCOMPARE(preview->getPreviewedValue(), 550);
    QVERIFY(popupShown());
    // No time, the stored rate and the new volume: 12 x 550 ml.
    QCOMPARE(popupText(), QStringLiteral(" MV = 6.6 l/min"));
    QCOMPARE(preview->getFlashColourId(), EncoderPreview::NORMAL_COLOUR);
}

void TestEncoderPreview::tiStepsByTheTimingRule()
{
    // Down shortens the expiration: from 1:2.0 towards 1:1 and beyond.
    int ti = value(Set::TI);
    // The expected Ti is carried along from step to step, as the preview does with its copy;
    // starting from the stored value each time would stay at the first step.
    for (int step = 0; step < 12; ++step) {
        preview->previewValue(Set::TI, DOWN, false);
        ti = stepTi(ti, 12, DOWN);
        QCOMPARE(preview->getPreviewedValue(), ti);
        // The ratio passes 1 when Ti exceeds half the cycle, which at rate 12 is 2500 ms. From
        // there on the warning colour is due.
        const bool inverse = calculateIeRatio(ti, 12, true) > 1.0f;
        QCOMPARE(preview->getFlashColourId(),
                 inverse ? EncoderPreview::WARNING_COLOUR : EncoderPreview::NORMAL_COLOUR);
    }
    // Makes sure that twelve steps did cross 1:1; otherwise the loop would have checked the normal
    // colour alone.
    QCOMPARE(preview->getFlashColourId(), EncoderPreview::WARNING_COLOUR);
    QVERIFY(popupShown());
    QVERIFY(!popupText().contains(QStringLiteral("l/min")));
    preview->update();
    // The confirm field would cover the TI field.
    QVERIFY(!confirmShown());
    QCOMPARE(shownValue(View::FIELD_TI), getIeRatioText(ti, 12));
    QCOMPARE(value(Set::TI), 1667);
    // The confirmation works although the confirm field was never shown for Ti.
    QVERIFY(preview->confirmValue());
    QCOMPARE(value(Set::TI), ti);
}

// An expectedId equal to first means that the later step is ignored; equal to second means that it
// takes over. Ti and the flow give way to a running preview, but are themselves replaced.
void TestEncoderPreview::yielding_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("expectedId");
    QTest::newRow("rate replaces Ti") << Modus::IPPV << Set::TI << Set::FREQ << Set::FREQ;
    QTest::newRow("Ti yields to rate") << Modus::IPPV << Set::FREQ << Set::TI << Set::FREQ;
    QTest::newRow("Ti yields to PEEP") << Modus::IPPV << Set::PEEP << Set::TI << Set::PEEP;
    QTest::newRow("flow yields to PEEP")
        << Modus::PREOXYGENATION << Set::PEEP << Set::PRAEOXY << Set::PEEP;
    QTest::newRow("PEEP replaces flow")
        << Modus::PREOXYGENATION << Set::PRAEOXY << Set::PEEP << Set::PEEP;
    QTest::newRow("volume replaces PEEP") << Modus::IPPV << Set::PEEP << Set::VT << Set::VT;
}

void TestEncoderPreview::yielding()
{
    QFETCH(int, mode);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, expectedId);

    enterMode(mode);
    preview->previewValue(first, UP, false);
    // Draws the first preview, so that its field is flashing and the later check has something to
    // see undone.
    preview->update();
    const int firstPreviewed = preview->getPreviewedValue();
    preview->previewValue(second, UP, false);
    QCOMPARE(preview->getCurrentId(), expectedId);
    // Yielding must be complete: the step meant for the second setting may not move the value of
    // the first.
    if (expectedId == first) {
        QCOMPARE(preview->getPreviewedValue(), firstPreviewed);
    } else {
        // The new preview starts one step above the stored value of its own setting. Ti never gets
        // here, as it yields in both rows where it is second, so the general step rule is enough.
        QCOMPARE(preview->getPreviewedValue(),
                 parameter(second)->getStepUpValue(value(second), true, nullptr));
        // The field of the dropped preview shows its stored value again.
        preview->update();
        QCOMPARE(view->getDisplayUnitByEinstellParameterID(unsigned(first))->isFlashing(), false);
    }
    // Holds for both outcomes: a dropped or continued preview leaves no trace in the pending value
    // of its parameter.
    QCOMPARE(value(first), parameter(first)->previewValue());
}

void TestEncoderPreview::tiWithoutRateDoesNothing()
{
    set(Set::FREQ, 0);
    // A rate of 0 gives no cycle length to divide into inspiration and expiration, so the step is
    // ignored before a preview, a timer or a popup is started.
    preview->previewValue(Set::TI, UP, false);
    QVERIFY(!preview->isActive());
    QVERIFY(!preview->isTimeOutRunning());
    QVERIFY(!popupShown());
    QVERIFY(!preview->confirmValue());
    QCOMPARE(value(Set::TI), 1667);
}

// In PCV PEEP may not pass pInsp: the step leaves the value and marks pInsp.
void TestEncoderPreview::coupledLimitHoldsTheValueAndHighlights()
{
    // Equal values are the edge of what PCV allows, so the next step up is the first one to be
    // refused.
    enterMode(Modus::PCV);
    set(Set::PINSP, 20);
    set(Set::PEEP, 20);
    preview->previewValue(Set::PEEP, UP, false);
    // The refused step still counts as a preview that holds 20; what tells the user is the colour
    // of the other field.
    QCOMPARE(preview->getPreviewedValue(), 20);
    // Seen without an update, so the highlight does not wait for the ticker.
    QCOMPARE(field(View::FIELD_PINSP)->getFillColor(), GraphicsUtilities::getColorByID(7));
    QCOMPARE(field(View::FIELD_PEEP)->getFillColor(), GraphicsUtilities::getColorByID(15));
    // A step away from the limit takes the highlight away again.
    preview->previewValue(Set::PEEP, DOWN, false);
    QCOMPARE(preview->getPreviewedValue(), 19);
    QCOMPARE(field(View::FIELD_PINSP)->getFillColor(), GraphicsUtilities::getColorByID(15));
}

void TestEncoderPreview::switchingSettingsRestoresTheFirstField()
{
    preview->previewValue(Set::PEEP, UP, false);
    preview->update();
    QVERIFY(field(View::FIELD_PEEP)->isFlashing());
    // Stepping another setting drops the PEEP preview without storing it.
    preview->previewValue(Set::PMAX, UP, false);
    // A single redraw does both jobs: it restores the field shown last and draws the new one.
    preview->update();
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("15"));
    QVERIFY(!field(View::FIELD_PEEP)->isFlashing());
    QCOMPARE(shownValue(View::FIELD_PMAX), QStringLiteral("41"));
    QVERIFY(field(View::FIELD_PMAX)->isFlashing());
    QVERIFY(confirmShown());
    // The last shown ID has to move on to pMax, since it tells a later redraw which field to
    // restore.
    QCOMPARE(preview->getLastShownId(), int(Set::PMAX));
}

void TestEncoderPreview::peepConfirmInIppvShowsCppv()
{
    set(Set::PEEP, 0);
    // The label is refreshed after PEEP was set to 0, because in IPPV its text depends on the
    // stored PEEP.
    view->updateSmallModusAnzeige();
    AtomDisplayUnit *mode = field(View::FIELD_SMALL_MODE)->getAtomDisplayUnitByID(0);
    QCOMPARE(mode->text(), view->getModusText(Modus::IPPV));
    preview->previewValue(Set::PEEP, UP, false);
    // A previewed PEEP of 1 must not change the label; it follows the stored value, after the
    // confirmation.
    QCOMPARE(mode->text(), view->getModusText(Modus::IPPV));
    QVERIFY(preview->confirmValue());
    QCOMPARE(value(Set::PEEP), 1);
    QCOMPARE(mode->text(), view->getModusText(Modus::CPPV));
}

// An immediate confirmation stores the step without tripping over the time-out's assertion.
void TestEncoderPreview::confirmNowStoresAtOnce()
{
    // The last argument true stores the step within the same call, so 40 becomes 39 and no
    // preview, time-out or redraw is left behind.
    preview->previewValue(Set::PMAX, DOWN, true);
    QCOMPARE(value(Set::PMAX), 39);
    QVERIFY(!preview->isActive());
    QVERIFY(!preview->isTimeOutRunning());
    QVERIFY(!preview->isUpdatePending());
    QCOMPARE(device->io.lines.size(), 0);
    QVERIFY(!device->io.hasFailure());
}

// A press just after a drop must not cancel the redraw that restores the dropped field.
void TestEncoderPreview::confirmWithoutPreviewKeepsThePendingRedraw()
{
    preview->previewValue(Set::PEEP, UP, false);
    preview->update();
    // Drops the preview but leaves the redraw pending, while the field still shows 16 and flashes.
    preview->stop();
    // Returns false because nothing is active, and has to leave the ticker alone: the redraw below
    // is what restores the field.
    QVERIFY(!preview->confirmValue());
    QVERIFY(preview->isUpdatePending());
    preview->update();
    QCOMPARE(shownValue(View::FIELD_PEEP), QStringLiteral("15"));
    QVERIFY(!field(View::FIELD_PEEP)->isFlashing());
    QVERIFY(!confirmShown());
}

void TestEncoderPreview::redrawWithoutTickerIsLoggedAndSkipped()
{
    // No step came before, so the ticker is idle. The call is logged as an error but is not fatal,
    // which hasFailure confirms.
    preview->update();
    QCOMPARE(device->io.countLines(QStringLiteral("\"updateTicker is not running -> skip update\""),
                                   LOG_LEVEL_ERROR),
             1);
    QVERIFY(!device->io.hasFailure());
}

void TestEncoderPreview::unknownSettingIsFatal()
{
    // No setting has this ID. The assertion is recorded here and the call returns, so the test can
    // check that no preview was started for it.
    preview->previewValue(999, UP, false);
    QCOMPARE(device->io.countLines(assertion("iep != 0"), LOG_LEVEL_FATAL), 1);
    QVERIFY(device->io.hasFailure());
    QVERIFY(!preview->isActive());
}

CORVANA_TEST_MAIN(TestEncoderPreview)
#include "tst_encoderpreview.moc"
