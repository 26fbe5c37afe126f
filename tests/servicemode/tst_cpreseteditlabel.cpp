#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "servicemode/cpreseteditlabel.h"
#include "support/testdevice.h"
#include "support/testmain.h"

#include <QImage>
#include <QPixmap>

#include <memory>

namespace {

using Set = EinstellParameterSet;
using Patient = IntegerEinstellParameter::PATIENT_TYPE;

const QString TRIGGER_OFF_PATH
    = QStringLiteral("/MainApplication/DisplayUnitSection/SK0/Trigger/Text_3");

// The product definition; a trigger-off text is put in should the trigger field lack one.
class TriggerTextRepository : public RepositoryUtilities
{
public:
    TriggerTextRepository()
    {
        QDomElement element = document.documentElement();
        for (const char *name : {"DisplayUnitSection", "SK0", "Trigger", "Text_3"}) {
            QDomElement child = element.firstChildElement(QLatin1String(name));
            if (child.isNull())
                child
                    = element.appendChild(document.createElement(QLatin1String(name))).toElement();
            element = child;
        }
        if (!element.hasAttribute(QStringLiteral("LABEL"))
            && element.firstChildElement(QStringLiteral("tr")).isNull())
            element.setAttribute(QStringLiteral("LABEL"), QStringLiteral("off"));
    }
};

IntegerEinstellParameter *parameter(int id)
{
    return global::datenpool->getEPByID(unsigned(id));
}

int preset(int id, int mode, int patient)
{
    int value = 0;
    parameter(id)->getPresetTableValue(mode, Patient(patient), &value);
    return value;
}

void setPreset(int id, int mode, int patient, int value)
{
    parameter(id)->setPresetTableValue(mode, Patient(patient), value);
}

using Presets = QList<QPair<int, int>>;

// What a field shows: a plain text of its own, or a value and a unit.
struct Shown
{
    QString plain;
    QString value;
    QString unit;
};

Shown shown(const CPresetEditLabel &label)
{
    if (label.valuePart()->isHidden())
        return {label.text(), QString(), QString()};
    return {QString(), label.valuePart()->text(), label.unitPart()->text()};
}

bool sameImage(const QPixmap &a, const QString &path)
{
    const QImage expected(path);
    return !expected.isNull()
        && a.toImage().convertToFormat(QImage::Format_ARGB32)
        == expected.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestPresetEditLabel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void draw_data();
    void draw();
    void triggerOffText();
    void rampPictures_data();
    void rampPictures();
    void smallRampPicturesFitAValueField();
    void upDown_data();
    void upDown();
    void triggerSwitchesOffAboveItsHighestThreshold();
    void tiStepsByTheTimingRule_data();
    void tiStepsByTheTimingRule();
    void frequencyCarriesTiAlong();

private:
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<QWidget> screen;
};

void TestPresetEditLabel::init()
{
    device = std::make_unique<TestDevice>();
    device->repository = std::make_unique<TriggerTextRepository>();
    global::repository = device->repository.get();
    QVERIFY(global::repository->setActiveLanguage(DatenPool::DEFAULTLANG));
    screen = std::make_unique<QWidget>();
    screen->resize(800, 480);
}

void TestPresetEditLabel::cleanup()
{
    screen.reset();
    device.reset();
}

void TestPresetEditLabel::draw_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("patient");
    QTest::addColumn<Presets>("presets");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");

    QTest::newRow("integer with unit") << Set::PEEP << 6 << 2 << Presets() << QString() << "5"
                                       << "mbar";
    QTest::newRow("scaled with two decimals")
        << Set::MV_HIGH << 2 << 2 << Presets() << QString() << "8.60"
        << "l/min";
    QTest::newRow("scaled with one decimal")
        << Set::ETCO2_LOW << 2 << 0 << Presets() << QString() << "4.0"
        << "vol%";
    QTest::newRow("not adjustable keeps the unit")
        << Set::PINSP << 2 << 2 << Presets() << QString() << "---"
        << "mbar";
    QTest::newRow("ramp not adjustable has no unit")
        << Set::PRESSURE_RAMP << 2 << 2 << Presets() << QString() << "---" << QString();
    QTest::newRow("ti as I:E from rate 6")
        << Set::TI << 7 << 2 << Presets {{Set::FREQ, 6}, {Set::TI, 2000}} << QString() << "1:4.0"
        << "I:E";
    QTest::newRow("ti as I:E, inverse ratio")
        << Set::TI << 6 << 1 << Presets {{Set::FREQ, 20}, {Set::TI, 2000}} << QString() << "2.0:1"
        << "I:E";
    QTest::newRow("ti in whole seconds below rate 6")
        << Set::TI << 7 << 2 << Presets {{Set::FREQ, 5}, {Set::TI, 2999}} << QString() << "2"
        << "s";
    QTest::newRow("ti not adjustable") << Set::TI << 5 << 0 << Presets() << QString() << "---"
                                       << "I:E";
    QTest::newRow("trigger on shows the threshold")
        << Set::TRIGGER_INSP << 11 << 1 << Presets {{Set::TRIGGER_ON_OFF, 1}} << QString() << "3"
        << "l/min";
}

void TestPresetEditLabel::draw()
{
    QFETCH(int, id);
    QFETCH(int, mode);
    QFETCH(int, patient);
    QFETCH(Presets, presets);
    QFETCH(QString, plain);
    QFETCH(QString, value);
    QFETCH(QString, unit);

    for (const auto &[setting, v] : presets)
        setPreset(setting, mode, patient, v);
    CPresetEditLabel label(screen.get(), id, Patient(patient), mode);
    label.draw();
    const Shown s = shown(label);
    QCOMPARE(s.plain, plain);
    QCOMPARE(s.value, value);
    QCOMPARE(s.unit, unit);
    QCOMPARE(device->io.countLines(QStringLiteral("Assertion")), 0);
}

void TestPresetEditLabel::triggerOffText()
{
    // PRVC starts with the trigger off.
    QCOMPARE(preset(Set::TRIGGER_ON_OFF, 9, 2), 0);
    CPresetEditLabel label(screen.get(), Set::TRIGGER_INSP, IntegerEinstellParameter::Erw, 9);
    label.draw();
    const QString off = global::repository->getLabel(TRIGGER_OFF_PATH);
    QVERIFY(!off.isEmpty());
    QCOMPARE(shown(label).plain, off);

    // The flow course shows its value-table text.
    CPresetEditLabel course(screen.get(), Set::FLOW_DECREASING, IntegerEinstellParameter::Kind, 2);
    setPreset(Set::FLOW_DECREASING, 2, 1, 1);
    course.draw();
    const QString decreasing = parameter(Set::FLOW_DECREASING)->getDisplayTextForValue(1);
    QVERIFY(!decreasing.isEmpty());
    QCOMPARE(shown(course).plain, decreasing);
}

void TestPresetEditLabel::rampPictures_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("picture");
    QTest::newRow("flat") << Set::PRESSURE_RAMP << 0 << 0 << ":/Resources/flowRampeSmallFull.png";
    QTest::newRow("medium under the cursor")
        << Set::PRESSURE_RAMP << 1 << 1 << ":/Resources/flowRampeSmallMediumCursor.png";
    QTest::newRow("steep while editing")
        << Set::PRESSURE_RAMP << 2 << 2 << ":/Resources/flowRampeSmallLowCursor.png";
    QTest::newRow("flow ramp") << Set::FLOW_RAMP << 2 << 0 << ":/Resources/flowRampeSmallLow.png";
}

void TestPresetEditLabel::rampPictures()
{
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(int, style);
    QFETCH(QString, picture);

    // Both ramps are adjustable in one mode each: the pressure ramp in PCV, the flow ramp in
    // IPPV.
    const int mode = id == Set::PRESSURE_RAMP ? 6 : 2;
    setPreset(id, mode, 0, value);
    CPresetEditLabel label(screen.get(), id, IntegerEinstellParameter::KlKind, mode);
    label.setStyle(style);
    label.draw();
    QVERIFY(label.valuePart()->isHidden());
    QVERIFY(label.text().isEmpty());
    QVERIFY(sameImage(label.pixmap(), picture));

    // A value drawn afterwards replaces the picture.
    CPresetEditLabel other(screen.get(), Set::PEEP, IntegerEinstellParameter::KlKind, mode);
    other.setPixmap(label.pixmap());
    other.draw();
    QVERIFY(other.pixmap().isNull());
}

void TestPresetEditLabel::smallRampPicturesFitAValueField()
{
    for (const char *name : {"Full", "Medium", "Low"}) {
        for (const char *suffix : {".png", "Cursor.png"}) {
            const QString path = QStringLiteral(":/Resources/flowRampeSmall") + QLatin1String(name)
                + QLatin1String(suffix);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // A value field of the editor is 155 x 22 pixels.
            QVERIFY(image.height() <= 22);
            QVERIFY(image.width() <= 155);
        }
    }
}

void TestPresetEditLabel::upDown_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("patient");
    QTest::addColumn<Presets>("presets");
    QTest::addColumn<bool>("increase");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");

    QTest::newRow("PEEP stops at PINSP in PCV")
        << Set::PEEP << 6 << 2 << Presets {{Set::PEEP, 5}, {Set::PINSP, 20}} << true << 30 << 20;
    QTest::newRow("PEEP passes PINSP in volume-controlled IPPV")
        << Set::PEEP << 2 << 2 << Presets {{Set::PEEP, 0}, {Set::PINSP, 20}} << true << 25 << 25;
    QTest::newRow("PINSP stops at PEEP in BiLevel")
        << Set::PINSP << 4 << 1 << Presets {{Set::PEEP, 10}, {Set::PINSP, 15}} << false << 10 << 10;
    QTest::newRow("PEEP free in CPAP, which sets no PINSP")
        << Set::PEEP << 5 << 2 << Presets {{Set::PEEP, 5}, {Set::PINSP, 5}} << true << 3 << 8;
    QTest::newRow("oxygen by its step rule")
        << Set::O2 << 2 << 2 << Presets {{Set::O2, 100}} << false << 2 << 80;
    QTest::newRow("within the upper limit")
        << Set::FREQ << 6 << 0 << Presets {{Set::FREQ, 59}} << true << 3 << 60;
    QTest::newRow("minute volume by its bands")
        << Set::MV_HIGH << 6 << 2 << Presets {{Set::MV_HIGH, 10000}} << true << 1 << 10500;
    QTest::newRow("trigger without on/off steps within its limits")
        << Set::TRIGGER_INSP << 7 << 2 << Presets {{Set::TRIGGER_INSP, 14}} << true << 3 << 15;
}

void TestPresetEditLabel::upDown()
{
    QFETCH(int, id);
    QFETCH(int, mode);
    QFETCH(int, patient);
    QFETCH(Presets, presets);
    QFETCH(bool, increase);
    QFETCH(int, steps);
    QFETCH(int, expected);

    for (const auto &[setting, v] : presets)
        setPreset(setting, mode, patient, v);
    // The other groups of the mode stay as they are.
    const int otherGroup = (patient + 1) % 3;
    const int otherBefore = preset(id, mode, otherGroup);
    const int settingBefore = parameter(id)->value();

    CPresetEditLabel label(screen.get(), id, Patient(patient), mode);
    label.draw();
    for (int i = 0; i < steps; ++i) {
        const int before = preset(id, mode, patient);
        const bool changed = label.upDown(increase);
        QCOMPARE(changed, preset(id, mode, patient) != before);
    }
    QCOMPARE(preset(id, mode, patient), expected);
    QCOMPARE(preset(id, mode, otherGroup), otherBefore);
    // The field shows the new preset.
    if (!label.valuePart()->isHidden() && parameter(id)->scale() == 0)
        QCOMPARE(label.valuePart()->text(), QString::number(expected));
    // Only the preset changes, never the setting itself.
    QCOMPARE(parameter(id)->value(), settingBefore);
    QCOMPARE(device->io.countLines(QStringLiteral("Assertion")), 0);
}

void TestPresetEditLabel::triggerSwitchesOffAboveItsHighestThreshold()
{
    // aPCV sets the trigger on and off.
    const int mode = 11;
    const int upper = parameter(Set::TRIGGER_INSP)->upperLimit();
    setPreset(Set::TRIGGER_INSP, mode, 2, upper - 1);
    setPreset(Set::TRIGGER_ON_OFF, mode, 2, 1);
    CPresetEditLabel label(screen.get(), Set::TRIGGER_INSP, IntegerEinstellParameter::Erw, mode);
    const QString off = global::repository->getLabel(TRIGGER_OFF_PATH);

    QVERIFY(label.upDown(true));
    QCOMPARE(shown(label).value, QString::number(upper));
    // Beyond the highest threshold: off, the threshold kept.
    QVERIFY(!label.upDown(true));
    QCOMPARE(preset(Set::TRIGGER_ON_OFF, mode, 2), 0);
    QCOMPARE(preset(Set::TRIGGER_INSP, mode, 2), upper);
    QCOMPARE(shown(label).plain, off);
    // Further up stays off.
    label.upDown(true);
    QCOMPARE(preset(Set::TRIGGER_ON_OFF, mode, 2), 0);
    QCOMPARE(shown(label).plain, off);
    // Down: on again at the highest threshold.
    QVERIFY(!label.upDown(false));
    QCOMPARE(preset(Set::TRIGGER_ON_OFF, mode, 2), 1);
    QCOMPARE(shown(label).value, QString::number(upper));
    QVERIFY(label.upDown(false));
    QCOMPARE(preset(Set::TRIGGER_INSP, mode, 2), upper - 1);
    // The other groups keep their trigger.
    QCOMPARE(preset(Set::TRIGGER_ON_OFF, mode, 1), 1);
}

void TestPresetEditLabel::tiStepsByTheTimingRule_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("ti");
    QTest::addColumn<bool>("increase");
    QTest::newRow("I:E, longer expiration") << 12 << 1852 << true;
    QTest::newRow("I:E, shorter expiration") << 12 << 1852 << false;
    QTest::newRow("seconds up") << 3 << 2000 << true;
    QTest::newRow("seconds down") << 3 << 3000 << false;
}

void TestPresetEditLabel::tiStepsByTheTimingRule()
{
    QFETCH(int, frequency);
    QFETCH(int, ti);
    QFETCH(bool, increase);

    const int mode = 6;
    setPreset(Set::FREQ, mode, 2, frequency);
    setPreset(Set::TI, mode, 2, ti);
    CPresetEditLabel label(screen.get(), Set::TI, IntegerEinstellParameter::Erw, mode);
    QVERIFY(label.upDown(increase));
    const int expected = stepTi(ti, frequency, increase);
    QVERIFY(expected != ti);
    QCOMPARE(preset(Set::TI, mode, 2), expected);
    QCOMPARE(preset(Set::FREQ, mode, 2), frequency);
    if (frequency >= 6)
        QCOMPARE(shown(label).value, getIeRatioText(expected, frequency));
    else
        QCOMPARE(shown(label).value, QString::number(expected / 1000));
}

void TestPresetEditLabel::frequencyCarriesTiAlong()
{
    const int mode = 6;
    setPreset(Set::FREQ, mode, 1, 20);
    setPreset(Set::TI, mode, 1, 1111);
    setPreset(Set::TI, mode, 2, 1852);
    CPresetEditLabel label(screen.get(), Set::FREQ, IntegerEinstellParameter::Kind, mode);
    QVERIFY(label.upDown(true));
    QCOMPARE(preset(Set::FREQ, mode, 1), 21);
    QCOMPARE(preset(Set::TI, mode, 1), adaptTiToFrequency(1111, 20, 21));
    QVERIFY(preset(Set::TI, mode, 1) != 1111);
    // Only the own column.
    QCOMPARE(preset(Set::TI, mode, 2), 1852);

    // Without a rate Ti cannot be stepped.
    setPreset(Set::FREQ, mode, 1, 0);
    const int ti = preset(Set::TI, mode, 1);
    CPresetEditLabel tiLabel(screen.get(), Set::TI, IntegerEinstellParameter::Kind, mode);
    QVERIFY(!tiLabel.upDown(true));
    QCOMPARE(preset(Set::TI, mode, 1), ti);
}

CORVANA_TEST_MAIN(TestPresetEditLabel)
#include "tst_cpreseteditlabel.moc"
