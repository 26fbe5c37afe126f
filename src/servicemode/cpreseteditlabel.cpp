/*
 * Shows one preset of the data pool as text, number or ramp picture, and steps it. The label keeps
 * no value of its own: draw and upDown both read the preset table afresh for the label's mode and
 * patient group. upDown writes the step, reads back what the table then holds, carries a changed
 * FREQ over into TI and ends with draw. TI depends on the FREQ preset of the same mode and group
 * both for its display and for its steps.
 */
#include "cpreseteditlabel.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"

#include <QPixmap>

namespace {

using Set = EinstellParameterSet;

const QString TRIGGER_OFF_PATH
    = QStringLiteral("/MainApplication/DisplayUnitSection/SK0/Trigger/Text_3");
const QString NOT_ADJUSTABLE = QStringLiteral("---");
const QString IE_UNIT = QStringLiteral("I:E");
const QString SECONDS_UNIT = QStringLiteral("s");
constexpr int MS_PER_SECOND = 1000;

// The ramp pictures by value: flat, medium, steep.
const char *const RAMP_PICTURES[] = {"Full", "Medium", "Low"};

// Value 1 with the cursor gives ":/Resources/flowRampeSmallMediumCursor.png". A value outside 0 to
// 2 gives an empty name, and so an empty picture in draw.
QString rampPicture(int value, bool cursor)
{
    if (value < 0 || value >= int(std::size(RAMP_PICTURES)))
        return QString();
    return QStringLiteral(":/Resources/flowRampeSmall") + QLatin1String(RAMP_PICTURES[value])
        + (cursor ? QStringLiteral("Cursor.png") : QStringLiteral(".png"));
}

// The FREQ preset of a mode and patient group, which TI is shown and stepped by.
bool frequencyPreset(DatenPool *dp, int vMode, IntegerEinstellParameter::PATIENT_TYPE patient,
                     int &f)
{
    if (!VASSERT(dp->getEPByID(EinstellParameterSet::FREQ)))
        return false;
    // clang-format off
    return VASSERT(dp->getEPByID(EinstellParameterSet::FREQ)->getPresetTableValue(vMode, patient, &f));
    // clang-format on
}

} // namespace

CPresetEditLabel::CPresetEditLabel(QWidget *parent, int epId,
                                   IntegerEinstellParameter::PATIENT_TYPE patient, int vMode)
    : CDoubleLabel(parent, DEFAULT_FRACTION)
    , epId(epId)
    , patient(patient)
    , vMode(vMode)
{
}

void CPresetEditLabel::draw()
{
    DatenPool *dp = global::datenpool;
    if (!VASSERT(dp))
        return;
    IntegerEinstellParameter *ep = dp->getEPByID(epId);
    if (!VASSERT(ep))
        return;
    // -1 stands for a preset that could not be read; rampPicture answers it with no picture.
    int value = -1;
    if (!ep->getPresetTableValue(vMode, patient, &value))
        value = -1;
    const QString &unit = ep->unit();
    const bool adjustable = ep->isAdjustable(vMode);
    // An empty text alone would not replace a ramp picture.
    clear();

    switch (epId) {
    case Set::TRIGGER_INSP: {
        IntegerEinstellParameter *onOff = dp->getEPByID(Set::TRIGGER_ON_OFF);
        // Starts as on, so that a missing on/off setting leaves the threshold on show; a preset of
        // 0 replaces it with the text for off.
        int triggerOn = 1;
        if (onOff && onOff->getPresetTableValue(vMode, patient, &triggerOn) && triggerOn == 0) {
            QString text;
            if (VASSERT(global::repository))
                VASSERT(global::repository->getAttribute(TRIGGER_OFF_PATH, "LABEL", &text));
            setPlainText(text);
            return;
        }
        break;
    }
    case Set::PRESSURE_RAMP:
    case Set::FLOW_RAMP:
        if (!adjustable) {
            setTextValue(NOT_ADJUSTABLE, QString(), 0);
            return;
        }
        setPlainText(QString());
        // The white picture stands on the coloured background of a selected field.
        setPixmap(QPixmap(rampPicture(value, style() != STYLE_NORMAL)));
        return;
    case Set::FLOW_DECREASING:
        setPlainText(ep->getDisplayTextForValue(value));
        return;
    case Set::TI: {
        if (!adjustable) {
            setTextValue(NOT_ADJUSTABLE, IE_UNIT, 0);
            return;
        }
        // The TI preset is in milliseconds. From MIN_IE_FREQUENCY upwards it is shown as a ratio
        // worked out with f, below that in whole seconds: 3000 becomes 3 s.
        int f = 0;
        if (!frequencyPreset(dp, vMode, patient, f))
            return;
        if (f >= MIN_IE_FREQUENCY)
            setTextValue(getIeRatioText(value, f), IE_UNIT, 0);
        else
            setIntValue(value / MS_PER_SECOND, SECONDS_UNIT, 0);
        return;
    }
    default:
        break;
    }

    // Presets are stored as integers. With a scale of 10, a stored 25 is shown as 2.5; a scale
    // below 1 means the integer is shown as it is, which also keeps 0 out of the division.
    if (!adjustable)
        setTextValue(NOT_ADJUSTABLE, unit, 0);
    else if (ep->scale() >= 1)
        setFloatValue(float(value) / float(ep->scale()), unit, ep->displayPrec());
    else
        setIntValue(value, unit, 0);
}

bool CPresetEditLabel::upDown(bool increase)
{
    DatenPool *dp = global::datenpool;
    if (!VASSERT(dp))
        return false;
    IntegerEinstellParameter *ep = dp->getEPByID(epId);
    if (!VASSERT(ep))
        return false;
    int old = 0;
    if (!ep->getPresetTableValue(vMode, patient, &old))
        return false;

    if (epId == Set::TI) {
        int f = 0;
        if (!frequencyPreset(dp, vMode, patient, f))
            return false;
        // A FREQ of 0 gives no breath length to step within, so TI keeps its value and the result
        // is false.
        if (f != 0)
            ep->setPresetTableValue(vMode, patient, stepTi(old, f, increase));
    } else {
        // Cleared when the step is used up by switching the trigger on or off; the threshold then
        // keeps its value.
        bool stepped = true;
        IntegerEinstellParameter *onOff = dp->getEPByID(Set::TRIGGER_ON_OFF);
        if (epId == Set::TRIGGER_INSP && onOff && onOff->isAdjustable(vMode)) {
            // Beyond the highest threshold the trigger is off; below "off" it is on again at
            // the highest threshold.
            int triggerOn = 0;
            onOff->getPresetTableValue(vMode, patient, &triggerOn);
            if (triggerOn != 0 && old == ep->upperLimit() && increase) {
                onOff->setPresetTableValue(vMode, patient, 0);
                stepped = false;
            } else if (triggerOn == 0 && !increase) {
                onOff->setPresetTableValue(vMode, patient, 1);
                stepped = false;
            }
        }
        if (stepped) {
            int next = increase ? ep->getStepUpValue(old, false, nullptr)
                                : ep->getStepDownValue(old, false, nullptr);
            // PEEP stays at or below PINSP where the mode sets PINSP; a mode without PINSP
            // (CPAP) leaves PEEP free, as the coupling rules of the settings do.
            if (!dp->isVolumeControlled(vMode) && dp->isAdjustable(Set::PINSP, vMode)) {
                // A step that would cross the other pressure is dropped, not shortened. With both
                // presets at 15, PEEP up to 16 and PINSP down to 14 both fall back to 15; equal
                // values are allowed.
                IntegerEinstellParameter *peep = dp->getEPByID(Set::PEEP);
                IntegerEinstellParameter *pinsp = dp->getEPByID(Set::PINSP);
                int other = 0;
                if (epId == Set::PEEP && pinsp && pinsp->getPresetTableValue(vMode, patient, &other)
                    && next > other)
                    next = old;
                else if (epId == Set::PINSP && peep
                         && peep->getPresetTableValue(vMode, patient, &other) && next < other)
                    next = old;
            }
            ep->setPresetTableValue(vMode, patient, next);
        }
    }

    int current = old;
    ep->getPresetTableValue(vMode, patient, &current);
    // A new FREQ changes the breath length, so TI is converted from the old frequency to the new
    // one. The test uses the value read back from the table, so a FREQ step that had no effect
    // leaves TI alone. The draw below renews this label only.
    if (epId == Set::FREQ && current != old) {
        IntegerEinstellParameter *epTi = dp->getEPByID(Set::TI);
        int oldTi = 0;
        if (VASSERT(epTi) && VASSERT(epTi->getPresetTableValue(vMode, patient, &oldTi)))
            epTi->setPresetTableValue(vMode, patient, adaptTiToFrequency(oldTi, old, current));
    }
    draw();
    return current != old;
}
