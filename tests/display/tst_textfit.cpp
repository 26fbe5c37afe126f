// The texts of the device screen that change with the language fit their fields in every
// language, measured with the compiled-in font as the only font: every mode text in the small
// and the large mode display, the key test's description and every text of the soft keys.
#include "app/globals.h"
#include "control/corvanatransportsteuernprocess.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/atomdisplayunit.h"
#include "display/buttontest.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/displayunitsetset.h"
#include "display/fontcollection.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testlanguages.h"
#include "support/testmain.h"
#include "support/textfit.h"

#include <memory>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

// The large mode display lies over the curve display, which starts here.
constexpr int CURVE_DISPLAY_LEFT = 180;
// Units from here on lie outside the screen.
constexpr int TEXT_SOURCE_X = 1000;

struct ModeCase
{
    int mode;
    int peep;
};
// Every mode text: IPPV with a PEEP is shown as CPPV.
const ModeCase MODES[]
    = {{Modus::IPPV, 0}, {Modus::IPPV, 5},           {Modus::BILEVEL, 5},   {Modus::CPAPASB, 5},
       {Modus::PCV, 5},  {Modus::SIMV, 5},           {Modus::SIPPV, 5},     {Modus::PRVC, 5},
       {Modus::APCV, 5}, {Modus::PREOXYGENATION, 0}, {Modus::INHALATION, 0}};

// The texts of a unit and its children; a setting's value is a number in every language and
// is left out.
void collectTextsThatDoNotFit(const AtomDisplayUnit &unit, QStringList &problems,
                              bool isSettingValue = false)
{
    // Units outside the screen only hold texts that the program shows elsewhere.
    if (unit.x() >= TEXT_SOURCE_X)
        return;
    if (!isSettingValue && !unit.text().isEmpty() && unit.pixmap().isNull()) {
        const QString problem = TextFit::overflow(unit);
        if (!problem.isEmpty())
            problems << unit.getInternalName() + QStringLiteral(": ") + problem;
    }
    // The first child marked as a value shows the setting's value, as the view finds it.
    bool valueFound = unit.getParameterId() < 0;
    for (const AtomDisplayUnit *child : unit.getChildren()) {
        const bool isValue = !valueFound && child->getActionType() != 0;
        valueFound = valueFound || isValue;
        collectTextsThatDoNotFit(*child, problems, isValue);
    }
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenTextsFit_data();
    void screenTextsFit();
    void softKeysFit_data();
    void softKeysFit();

private:
    void set(int id, int v) { device->datenpool->getEPByID(unsigned(id))->setValue(v); }
    AtomDisplayUnit *field(unsigned id) const
    {
        return view->getFixedFields()->getDisplayUnitByID(id);
    }
    QStringList softKeyTextsThatDoNotFit() const;

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FontCollection> fonts;
    std::unique_ptr<View> view;
};

void TestTextFit::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestTextFit::init()
{
    device = std::make_unique<TestDevice>();
    fonts = std::make_unique<FontCollection>();
    global::fonts = fonts.get();
    device->datenpool->showStartNotices = false;
    view = std::make_unique<View>(nullptr, StartOptions());
}

void TestTextFit::cleanup()
{
    view.reset();
    global::fonts = nullptr;
    fonts.reset();
    device.reset();
}

void TestTextFit::screenTextsFit_data()
{
    QTest::addColumn<QString>("code");
    for (const QString &code : TestLanguages::codes())
        QTest::newRow(qPrintable(code)) << code;
}

void TestTextFit::screenTextsFit()
{
    QFETCH(QString, code);
    QVERIFY(device->datenpool->setActiveLanguage(code));
    QStringList problems;

    AtomDisplayUnit *small = field(View::FIELD_SMALL_MODE)->getDisplayValueItem();
    AtomDisplayUnit *large = field(View::FIELD_LARGE_MODE);
    QVERIFY(small && large && large->getAtomDisplayUnitByID(0));
    for (const ModeCase &mode : MODES) {
        set(Set::B_MODE, mode.mode);
        set(Set::PEEP, mode.peep);
        view->updateSmallModusAnzeige();
        QVERIFY(!small->text().isEmpty());
        QString problem = TextFit::overflow(*small);
        if (!problem.isEmpty())
            problems << QStringLiteral("small mode display: ") + problem;

        view->showModusAnzeige(true);
        const AtomDisplayUnit &text = *large->getAtomDisplayUnitByID(0);
        QCOMPARE(text.text(), view->getModusText(mode.mode));
        problem = TextFit::overflow(text);
        if (!problem.isEmpty())
            problems << QStringLiteral("large mode display: ") + problem;
        if (large->x() < CURVE_DISPLAY_LEFT)
            problems << QStringLiteral("large mode display \"%1\" starts at %2")
                            .arg(text.text())
                            .arg(large->x());
        view->showModusAnzeige(false);
    }

    ButtonTest *keyTest = view->getController()->getButtonTest();
    QVERIFY(keyTest && keyTest->getDescription());
    const AtomDisplayUnit *description = keyTest->getDescription()->getAtomDisplayUnitByID(0);
    QVERIFY(description && !description->text().isEmpty());
    const QString problem = TextFit::overflow(*description);
    if (!problem.isEmpty())
        problems << QStringLiteral("key test: ") + problem;

    QVERIFY2(problems.isEmpty(), qPrintable(code + ":\n" + problems.join('\n')));
    QVERIFY(!device->io.hasFailure());
}

// Every text of every soft-key set as it stands now, shown or not.
QStringList TestTextFit::softKeyTextsThatDoNotFit() const
{
    QStringList problems;
    DisplayUnitSetSet *sets = view->getSoftkeySets();
    for (unsigned index = 0; index < unsigned(View::NUM_SK_BELEGUNG); ++index) {
        DisplayUnitSet *set = sets->getDisplayUnitSet(index);
        for (unsigned id = 0; set && id < set->size(); ++id) {
            if (const AtomDisplayUnit *unit = set->getDisplayUnitByID(id))
                collectTextsThatDoNotFit(*unit, problems);
        }
    }
    return problems;
}

void TestTextFit::softKeysFit_data()
{
    screenTextsFit_data();
}

// The soft keys in every state that puts a text on them: the start menu with the last
// patient's count-down at every second and run out, then ventilation in every mode with the
// trigger on and off (the mode lays out the labels of the trigger and pressure-support keys).
void TestTextFit::softKeysFit()
{
    QFETCH(QString, code);
    QVERIFY(device->datenpool->setActiveLanguage(code));
    CorvanaTransportSteuernProcess *controller = view->getController();
    QVERIFY(controller && controller->isStartMenuShown());
    QStringList problems;

    for (int seconds = -1;
         seconds * 1000 <= CorvanaTransportSteuernProcess::START_MENU_COUNTDOWN_MS; ++seconds) {
        view->displayStartMenuTimeout(seconds);
        problems << softKeyTextsThatDoNotFit();
    }

    device->io.advanceMs(CorvanaTransportSteuernProcess::START_MENU_COUNTDOWN_MS + 1);
    controller->timer(CorvanaTransportSteuernProcess::CURVE_TICKER);
    QVERIFY(!controller->isStartMenuShown());
    for (const ModeCase &mode : MODES) {
        for (const int trigger : {0, 1}) {
            set(Set::B_MODE, mode.mode);
            set(Set::PEEP, mode.peep);
            set(Set::TRIGGER_ON_OFF, trigger);
            view->setDisplayUnitsToBeatmungsModus();
            problems << softKeyTextsThatDoNotFit();
        }
    }

    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable(code + ":\n" + problems.join('\n')));
    QVERIFY(!device->io.hasFailure());
}

CORVANA_TEST_MAIN_ISOLATED_FONTS(TestTextFit)
#include "tst_textfit.moc"
