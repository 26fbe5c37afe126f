// The main view over the product definition: soft-key sets, setting fields, mode displays,
// emergency fields and the language change, with the compiled-in font as the only font.
#include "alarms/alarmviewmanager.h"
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/ventilationtiming.h"
#include "display/atomdisplayunit.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QImage>
#include <memory>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

QColor colour(int id)
{
    return GraphicsUtilities::getColorByID(id);
}

QString assertion(const char *condition)
{
    return QStringLiteral("\"Assertion \"%1\" failed.\"").arg(QLatin1String(condition));
}

} // namespace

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

private:
    int value(int id) const { return device->datenpool->getEPByID(unsigned(id))->value(); }
    void set(int id, int v) { device->datenpool->getEPByID(unsigned(id))->setValue(v); }
    AtomDisplayUnit *field(unsigned id) const
    {
        return view->getFixedFields()->getDisplayUnitByID(id);
    }
    AtomDisplayUnit *softKey(unsigned set, unsigned id) const
    {
        return view->getSoftkeySets()->getDisplayUnitSet(set)->getDisplayUnitByID(id);
    }
    AtomDisplayUnit *child(AtomDisplayUnit *unit, int id) const
    {
        return unit->getAtomDisplayUnitByID(id);
    }
    void putIntoStartMenu();

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    std::unique_ptr<View> view;
};

void TestCorvanaTransportSteuernView::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
}

void TestCorvanaTransportSteuernView::init()
{
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    global::fonts = fonts.get();
    view = std::make_unique<View>();
    device->io.clearRecords();
}

void TestCorvanaTransportSteuernView::cleanup()
{
    view.reset();
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
}

// What the controller does on entering the start menu, as far as the screen goes.
void TestCorvanaTransportSteuernView::putIntoStartMenu()
{
    view->showModusAnzeige(false);
    view->setSkBelegung(View::SK_STARTMENU);
    view->hideEncoderFields();
    view->displayStartMenuTimeout(20);
}

void TestCorvanaTransportSteuernView::constructionShowsTheStartMenu()
{
    QCOMPARE(view->size(), QSize(800, 480));
    QCOMPARE(view->getSkBelegung(), View::SK_STARTMENU);
    QCOMPARE(device->datenpool->softkeySets, view->getSoftkeySets());
    QCOMPARE(view->getSoftkeySets()->size(), std::size_t(5));
    for (unsigned id = 0; id < 3; ++id) {
        QVERIFY(softKey(View::SK_STARTMENU, id)->isVisible());
        QVERIFY(softKey(View::SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE, id)->isHidden());
    }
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

    // Building the screen from the definition logs nothing.
    view.reset();
    view = std::make_unique<View>();
    QCOMPARE(device->io.lines.size(), 0);
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::invalidAssignmentIsFatal()
{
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
    softKey(View::SK_BEATMUNG, 1)->getDisplayValueItem()->setText(QString());

    view->setSkBelegung(View::SK_BEATMUNG);
    for (unsigned id = 0; id < 4; ++id)
        QVERIFY(softKey(View::SK_MENU, id)->isHidden());
    QCOMPARE(softKey(View::SK_BEATMUNG, 1)->getDisplayValueItem()->text(), QStringLiteral("12"));
    QCOMPARE(softKey(View::SK_BEATMUNG, 3)->getDisplayValueItem()->text(), QStringLiteral("30"));
    QVERIFY(!softKey(View::SK_BEATMUNG, 0)->getDisplayValueItem()->pixmap().isNull());
    QVERIFY(field(View::FIELD_EMERGENCY_ADULT)->isHidden());
}

void TestCorvanaTransportSteuernView::ventilationToMenuHidesNothing()
{
    view->setSkBelegung(View::SK_BEATMUNG);
    view->setSkBelegung(View::SK_MENU);
    for (unsigned id = 0; id < 4; ++id) {
        QVERIFY(!softKey(View::SK_BEATMUNG, id)->isHidden());
        QVERIFY(softKey(View::SK_MENU, id)->isVisible());
    }
    // The set shown covers the SK0 fields.
    QVERIFY(softKey(View::SK_MENU, 0)->geometry() == softKey(View::SK_BEATMUNG, 0)->geometry());
    QVERIFY(view->childAt(softKey(View::SK_MENU, 0)->geometry().center())
            == softKey(View::SK_MENU, 0));
}

void TestCorvanaTransportSteuernView::tiFieldByFrequency_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("ti");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ieLabel");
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
    view->displayEinstellParameterValue(Set::TI, ti, 0);
    AtomDisplayUnit *tiField = field(View::FIELD_TI);
    QCOMPARE(tiField->getDisplayValueItem()->text(), value);
    const QString label
        = ieLabel ? QStringLiteral("I:E") : device->datenpool->getEPByID(Set::TI)->label();
    QCOMPARE(child(tiField, 0)->text(), label);
    QVERIFY(!label.isEmpty());
}

void TestCorvanaTransportSteuernView::tiPopup_data()
{
    QTest::addColumn<int>("storedFrequency");
    QTest::addColumn<int>("ti");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("vt");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds at 12/min") << 12 << 1500 << 12 << -1 << "Ti = 1.5 s";
    QTest::newRow("stored rate when none given") << 12 << 1549 << -1 << -1 << "Ti = 1.5 s";
    QTest::newRow("tenth rounded half up") << 12 << 1550 << -1 << -1 << "Ti = 1.6 s";
    QTest::newRow("I:E below 6/min")
        << 5 << 2000 << -1 << -1 << QStringLiteral("I:E ") + getIeRatioText(2000, 5);
    QTest::newRow("with minute volume") << 20 << 1000 << 12 << 500 << "Ti = 1.0 s MV = 6.0 l/min";
    QTest::newRow("minute volume alone") << 20 << -1 << 15 << 450 << " MV = 6.8 l/min";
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
    set(Set::B_MODE, Modus::PREOXYGENATION);
    view->setDisplayUnitsToBeatmungsModus();
    // No rate, no time: the oxygen flow takes the time's place; PEEP keeps an empty field.
    AtomDisplayUnit *flow = field(View::FIELD_PRAEOXY);
    QVERIFY(flow->isVisible());
    QVERIFY(child(flow, 1)->isVisible());
    QVERIFY(field(View::FIELD_TI)->isHidden());
    AtomDisplayUnit *peep = field(View::FIELD_PEEP);
    QVERIFY(peep->isVisible());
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
    view->updateSmallModusAnzeige();
    AtomDisplayUnit *small = field(View::FIELD_SMALL_MODE);
    QCOMPARE(small->getDisplayValueItem()->text(), text);
    QVERIFY(small->getDisplayValueItem()->isVisible());
    QCOMPARE(small->getDisplayValueItem()->getFillColor(), colour(7));
}

void TestCorvanaTransportSteuernView::backupVentilationFillsTheModeDisplayRed()
{
    set(Set::BACKUPVENTILATION, 1);
    BackupModeHandler &backup = device->datenpool->getBackupModeHandler();
    // The controller connects the handler to the view.
    connect(&backup, &BackupModeHandler::updateModusDisplayUnit, view.get(),
            qOverload<>(&View::setDisplayUnitsToBeatmungsModus));
    backup.setActive(true);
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
    QCOMPARE(large->geometry(),
             QRect(685 - hint.width(), 55, hint.width() + 30, hint.height() + 5));
    QCOMPARE(text->size(), large->size());
    QCOMPARE(large->geometry().right() + 1, 715);

    view->showModusAnzeige(false);
    QVERIFY(large->isHidden());
}

void TestCorvanaTransportSteuernView::nivShowsMaskOrLaryngoscope()
{
    const QImage mask = QPixmap(":/Resources/maske.png").toImage();
    const QImage laryngoscope = QPixmap(":/Resources/laryngoskop.png").toImage();
    AtomDisplayUnit *niv = softKey(View::SK_BEATMUNG, 0)->getDisplayValueItem();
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
    QVERIFY(device->datenpool->isAdjustable(Set::TRIGGER_INSP));
    view->setSkBelegung(View::SK_BEATMUNG);
    view->setDisplayUnitsToBeatmungsModus();
    AtomDisplayUnit *trigger = softKey(View::SK_BEATMUNG, 2);

    set(Set::TRIGGER_ON_OFF, 0);
    view->displayEinstellParameterValue(Set::TRIGGER_INSP, 4, 0);
    QVERIFY(child(trigger, 1)->isHidden());
    QVERIFY(child(trigger, 2)->isHidden());
    QVERIFY(child(trigger, 3)->isVisible());
    QVERIFY(!child(trigger, 3)->text().isEmpty());

    set(Set::TRIGGER_ON_OFF, 1);
    view->displayEinstellParameterValue(Set::TRIGGER_INSP, 4, 0);
    QVERIFY(child(trigger, 1)->isVisible());
    QCOMPARE(child(trigger, 1)->text(), QStringLiteral("4"));
    QVERIFY(child(trigger, 2)->isVisible());
    QVERIFY(child(trigger, 3)->isHidden());
}

void TestCorvanaTransportSteuernView::unknownSettingIsFatal()
{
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

    view->setNotfallFlashing(2, true, false);
    QVERIFY(emergency->isVisible());
    QVERIFY(emergency->isFlashing());
    QCOMPARE(getBackgroundColor(emergency), colour(14));
    // The symbol lies above its field.
    QCOMPARE(view->childAt(symbol->geometry().center()), symbol);
    emergency->toggleDisplay();
    QCOMPARE(getBackgroundColor(emergency), colour(28));

    view->setNotfallFlashing(2, false, true);
    QVERIFY(!emergency->isFlashing());
    QVERIFY(emergency->isVisible());
    view->setNotfallFlashing(2, true, false);
    view->setNotfallFlashing(2, false, false);
    QVERIFY(emergency->isHidden());
    QVERIFY(!device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::invalidEmergencyGroupIsFatal()
{
    view->setNotfallFlashing(3, true, false);
    QCOMPARE(device->io.countLines("\"invalid range for 'notfall'=3\"", LOG_LEVEL_FATAL), 1);
    QVERIFY(device->io.hasFailure());
}

void TestCorvanaTransportSteuernView::startMenuCountDown()
{
    AtomDisplayUnit *first = softKey(View::SK_STARTMENU, 0);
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
    AtomDisplayUnit *symbol = child(field(View::FIELD_O2), 2);
    if (picture.isEmpty())
        QVERIFY(symbol->pixmap().isNull());
    else
        QCOMPARE(symbol->pixmap().toImage(), QPixmap(picture).toImage());
}

void TestCorvanaTransportSteuernView::languageChangeRereadsTheTexts()
{
    set(Set::B_MODE, Modus::IPPV);
    view->setSkBelegung(View::SK_BEATMUNG);
    view->setDisplayUnitsToBeatmungsModus();
    const QString englishNewPatient = child(softKey(View::SK_STARTMENU, 1), 0)->text();

    QVERIFY(device->datenpool->setActiveLanguage(QStringLiteral("DE-DE")));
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
    view->updateNachtModus();
    QCOMPARE(getBackgroundColor(view.get()), colour(1));
    set(Set::NIGHT_MODE, 0);
    view->updateNachtModus();
    QCOMPARE(getBackgroundColor(view.get()), colour(0));
}

void TestCorvanaTransportSteuernView::destructionForgetsTheSoftKeySets()
{
    view.reset();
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
    QTest::newRow("between the setting fields") << QPoint(158, 455) << QColor(255, 255, 255);
}

void TestCorvanaTransportSteuernView::startMenuScreenColours()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);
    putIntoStartMenu();
    const QImage screen = view->grab().toImage();
    QCOMPARE(screen.size(), QSize(800, 480));
    QCOMPARE(screen.pixelColor(point), expected);
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestCorvanaTransportSteuernView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_corvanatransportsteuernview.moc"
