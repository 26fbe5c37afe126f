/*
 * Turns encoder steps into a flashing preview of one setting and writes to the data pool only on
 * confirmation. previewValue() works out the next value and restarts the pause timer, and the
 * shorter update ticker lets update() draw the result. confirmValue() stores the value and redraws
 * the field itself, while stop() forgets it and leaves the field to update(). For that,
 * lastShownId remembers the field drawn last, separately from currentId.
 */
#include "encoderpreview.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/ventilationtiming.h"
#include "display/corvanatransportsteuernview.h"
#include "display/ticker.h"

namespace {

using Set = EinstellParameterSet;
using View = CorvanaTransportSteuernView;

IntegerEinstellParameter *parameterOf(int id)
{
    return global::datenpool ? global::datenpool->getEPByID(unsigned(id)) : nullptr;
}

// A missing parameter reads as 0. For FREQ this acts like having no rate, so a TI preview ends at
// once.
int valueOf(int id)
{
    const IntegerEinstellParameter *parameter = parameterOf(id);
    return parameter ? parameter->value() : 0;
}

int pendingValueOf(int id)
{
    const IntegerEinstellParameter *parameter = parameterOf(id);
    return parameter ? parameter->previewValue() : 0;
}

// These two yield to a running preview of another setting instead of replacing it, and the
// confirm field, which covers their field, stays hidden for them.
bool yieldsToOthers(int id)
{
    return id == Set::TI || id == Set::PRAEOXY;
}

} // namespace

EncoderPreview::EncoderPreview(CorvanaTransportSteuernView *view)
    : view(view)
{
    updateTicker = new Ticker(this, UPDATE_INTERVAL_MS, 0);
    timeOutTicker = new Ticker(this, TIMEOUT_MS, 0);
    if (!VASSERT(timeOutTicker != 0))
        return;
    VASSERT(connect(timeOutTicker, &QTimer::timeout, this, &EncoderPreview::timeout));
    VASSERT(connect(updateTicker, &QTimer::timeout, this, &EncoderPreview::update));
}

EncoderPreview::~EncoderPreview() = default;

bool EncoderPreview::isUpdatePending() const
{
    return updateTicker->isActive();
}

bool EncoderPreview::isTimeOutRunning() const
{
    return timeOutTicker->isActive();
}

void EncoderPreview::previewValue(int id, bool up, bool confirmNow)
{
    IntegerEinstellParameter *iep = parameterOf(id);
    if (!VASSERT(iep != 0) || !VASSERT(view != 0))
        return;

    if (currentId != NONE && currentId != id) {
        if (yieldsToOthers(id))
            return;
        stop();
    }
    // Only the first step starts from the stored value; later steps continue from previewedValue,
    // because the parameter itself does not move until the confirmation.
    if (id != currentId) {
        currentId = id;
        previewedValue = iep->value();
    }

    flashColourId = NORMAL_COLOUR;
    EntangledList entangled;
    int next = up ? iep->getStepUpValue(previewedValue, true, &entangled)
                  : iep->getStepDownValue(previewedValue, true, &entangled);

    // The limits themselves still count as normal: a PEEP of 15 flashes in the normal colour and
    // 16 in the warning colour, while a FREQ of 6 is normal and 5 warns.
    switch (id) {
    case Set::PEEP:
        if (next > PEEP_WARNING_ABOVE)
            flashColourId = WARNING_COLOUR;
        break;
    case Set::PINSP:
        if (next > PINSP_WARNING_ABOVE)
            flashColourId = WARNING_COLOUR;
        break;
    case Set::VT:
        view->showTiPopup(true, -1, valueOf(Set::FREQ), next);
        break;
    case Set::FREQ: {
        // Works from the stored TI and FREQ at each step, not from the last previewed pair, so
        // rounding cannot add up over a long turn. The result is only shown here; confirmValue()
        // calculates it again for storing.
        const int ti = adaptTiToFrequency(valueOf(Set::TI), valueOf(Set::FREQ), next);
        if (next < FREQ_WARNING_BELOW)
            flashColourId = WARNING_COLOUR;
        // The pending mode decides, not the stored one. The data pool needs no check of its own,
        // because parameterOf() has already found iep in it.
        const bool volumeControlled
            = global::datenpool->isVolumeControlled(pendingValueOf(Set::B_MODE));
        view->showTiPopup(true, ti, next, volumeControlled ? valueOf(Set::VT) : -1);
        break;
    }
    case Set::TI: {
        const int frequency = valueOf(Set::FREQ);
        // Without a rate (CPAP) there is no inspiration time to set.
        if (frequency == 0) {
            stop();
            return;
        }
        // Replaces the step taken above: TI moves by stepTi(), which also depends on the stored
        // rate.
        next = stepTi(previewedValue, frequency, up);
        if (calculateIeRatio(next, frequency, true) > IE_WARNING_ABOVE)
            flashColourId = WARNING_COLOUR;
        view->showTiPopup(true, next, -1, -1);
        break;
    }
    default:
        break;
    }

    previewedValue = next;

    view->highlightDuForEpId(entangled);
    // Started before an immediate confirmation, which expects a running preview to end.
    timeOutTicker->start();

    // A ticker already running is left alone, so a fast turn cannot postpone the redraw. Three
    // steps within 40 ms cause one redraw, showing the third value.
    if (confirmNow)
        confirmValue();
    else if (!updateTicker->isActive())
        updateTicker->start();
}

bool EncoderPreview::confirmValue()
{
    // Without a preview a pending redraw still has to restore a dropped preview's field.
    if (currentId == NONE)
        return false;
    updateTicker->stop();
    if (!VASSERT(view != 0))
        return false;

    // previewValue() starts this ticker with every step that leaves a preview active, so it has to
    // be running here.
    VASSERT(timeOutTicker->isActive());
    timeOutTicker->stop();
    view->showTiPopup(false, -1, -1, -1);
    view->highlightDuForEpId(EntangledList());

    IntegerEinstellParameter *iep = parameterOf(currentId);
    if (VASSERT(iep != 0)) {
        switch (currentId) {
        case Set::PEEP:
            iep->setValue(previewedValue);
            view->displayEinstellParameter(Set::PEEP);
            // IPPV with a PEEP is shown as CPPV.
            if (valueOf(Set::B_MODE) == Modus::IPPV)
                view->updateSmallModusAnzeige();
            break;
        case Set::FREQ: {
            // The inspiration time follows first, so the I:E ratio stays as it was.
            const int ti = adaptTiToFrequency(valueOf(Set::TI), valueOf(Set::FREQ), previewedValue);
            // Must come after the calculation of ti, which takes the stored rate as the old one.
            // Once this line has run, old and new rate would be equal.
            iep->setValue(previewedValue);
            if (IntegerEinstellParameter *tiParameter = parameterOf(Set::TI))
                tiParameter->setValue(ti);
            view->displayEinstellParameter(Set::FREQ);
            view->displayEinstellParameter(Set::TI);
            break;
        }
        default:
            iep->setValue(previewedValue);
            view->displayEinstellParameter(unsigned(currentId));
            break;
        }
    }

    view->updateStatusLine(View::STATUSLINE_TIME);
    view->showEncoderBestaetigung(false, false);
    // Reset only now, because the storing above still reads currentId and previewedValue.
    currentId = NONE;
    previewedValue = NONE;
    lastShownId = NONE;
    return true;
}

void EncoderPreview::timeout()
{
    stop();
}

void EncoderPreview::update()
{
    // The stop() at the end makes each start of the ticker good for one redraw, so a call without
    // a running ticker has nothing to draw.
    if (!updateTicker->isActive()) {
        VLOG_ERROR("updateTicker is not running -> skip update");
        return;
    }
    if (!VASSERT(view != 0))
        return;

    // Gives a field left behind its stored value back, whether the preview moved to another
    // setting or was dropped. After a dropped PEEP preview, lastShownId is still PEEP and
    // currentId is NONE.
    if (lastShownId != NONE && lastShownId != currentId)
        view->displayEinstellParameter(unsigned(lastShownId));
    if (currentId != NONE)
        view->displayEinstellParameterValue(unsigned(currentId), previewedValue, flashColourId);

    // The second argument is true only at the first redraw of a setting, which is why lastShownId
    // may be updated only after this call.
    if (currentId != NONE && !yieldsToOthers(currentId))
        view->showEncoderBestaetigung(true, currentId != lastShownId);
    else
        view->showEncoderBestaetigung(false, false);

    lastShownId = currentId;
    updateTicker->stop();
}

void EncoderPreview::stop()
{
    timeOutTicker->stop();
    if (view) {
        view->showTiPopup(false, -1, -1, -1);
        view->highlightDuForEpId(EntangledList());
    }
    // lastShownId stays as it is, since update() needs it to know which field to restore.
    currentId = NONE;
    previewedValue = NONE;
    // The redraw restores the field and hides the confirm field.
    if (!updateTicker->isActive())
        updateTicker->start();
}
