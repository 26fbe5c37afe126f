// The texts of the device screen that change with the language fit their fields in all 20
// languages, measured with the compiled-in font as the only font: every mode text in the
// small and the large mode display, and the key test's description.
#include "app/globals.h"
#include "control/corvanatransportsteuernprocess.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/atomdisplayunit.h"
#include "display/buttontest.h"
#include "display/corvanatransportsteuernview.h"
#include "display/displayunitset.h"
#include "display/fontcollection.h"
#include "support/isolatedfonts.h"
#include "support/testdevice.h"
#include "support/testmain.h"
#include "support/textfit.h"

#include <memory>

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

const char *const LANGUAGES[]
    = {"PT-BR", "CS-CS", "ZH-ZH", "DA-DK", "DE-DE", "EL-GR", "EN-GB", "ES-ES", "FR-FR", "IT-IT",
       "JA-JA", "HU-HU", "NL-NL", "PL-PL", "PT-PT", "RO-RO", "RU-RU", "SV-SV", "TH-TH", "TR-TR"};

// The large mode display lies over the curve display, which starts here.
constexpr int CURVE_DISPLAY_LEFT = 180;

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

private:
    void set(int id, int v) { device->datenpool->getEPByID(unsigned(id))->setValue(v); }
    AtomDisplayUnit *field(unsigned id) const
    {
        return view->getFixedFields()->getDisplayUnitByID(id);
    }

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
    for (const char *code : LANGUAGES)
        QTest::newRow(code) << QString::fromLatin1(code);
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

CORVANA_TEST_MAIN_ISOLATED_FONTS(TestTextFit)
#include "tst_textfit.moc"
