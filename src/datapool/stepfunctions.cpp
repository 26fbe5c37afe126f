/*
 * Computes the next value of a setting for one encoder step. Most rules move along a grid through
 * stepToGrid, with a fixed width or one that stepByBand picks by the size of the value, while
 * stepCo2 counts in steps of the displayed unit. One table links parameter ids to rules and serves
 * both the single lookup and installStepFunctions. stepCo2 reads the global co2StepFactor on every
 * call, so a change of unit takes effect without installing the rules again.
 */
#include "stepfunctions.h"

#include "app/logging.h"
#include "datapool/einstellparameterset.h"
#include "platform/compat.h"

#include <iterator>

float co2StepFactor = 10.0f;

namespace {

constexpr float CO2_FACTOR_MMHG = 13.161143f;
constexpr float CO2_FACTOR_VOLPERCENT = 10.0f;
constexpr float CO2_FACTOR_KPA = 9.871668f;

// One band of a band rule: probes up to and including `last` use `step`.
struct Band
{
    // Bands must be listed in ascending order, since the first one that fits is used.
    int last;
    int step;
};

constexpr int NO_STEP = 0;

// The probe is v + 1 upwards so that a value on a band's upper edge steps with the next band.
template<std::size_t N> int stepByBand(const Band (&bands)[N], int finalStep, int value, bool up)
{
    // With vtBands, 50 going up probes 51 and steps by 5 to 55, while 50 going down probes 50 and
    // steps by 2 to 48. Above the last band finalStep applies: 300 goes up to 350.
    const int probe = up ? value + 1 : value;
    int step = finalStep;
    for (const Band &band : bands) {
        if (probe <= band.last) {
            step = band.step;
            break;
        }
    }
    // Must come before stepToGrid, which divides by the step.
    if (step == NO_STEP)
        return value;
    return stepToGrid(step, value, up);
}

// The leading NO_STEP band blocks both directions: 20 can go up to 22 because its probe is 21, but
// 19 stays at 19.
constexpr Band vtBands[] = {{20, NO_STEP}, {50, 2}, {150, 5}, {300, 25}};
constexpr Band vtHighBands[] = {{19, NO_STEP}, {50, 2}, {150, 5}, {300, 10}, {1000, 20}};
constexpr Band vtLowBands[] = {{3, NO_STEP}, {50, 2}, {150, 5}, {300, 10}, {1000, 20}};
constexpr Band mvHighBands[] = {{1000, NO_STEP}, {10000, 100}, {30000, 500}};
constexpr Band mvLowBands[] = {{100, NO_STEP}, {10000, 100}, {30000, 500}};

int bounded(int value, int lowest, int highest)
{
    if (value < lowest)
        return lowest;
    if (value > highest)
        return highest;
    return value;
}

struct StepFunctionAssignment
{
    int id;
    StepFunction function;
};

constexpr StepFunctionAssignment stepFunctionAssignments[] = {
    {EinstellParameterSet::VT, stepVt},
    {EinstellParameterSet::BACKUP_VT, stepVt},
    {EinstellParameterSet::VT_HIGH, stepVtHigh},
    {EinstellParameterSet::VT_LOW, stepVtLow},
    {EinstellParameterSet::MV_HIGH, stepMvHigh},
    {EinstellParameterSet::MV_LOW, stepMvLow},
    {EinstellParameterSet::ETCO2_HIGH, stepCo2},
    {EinstellParameterSet::ETCO2_LOW, stepCo2},
    {EinstellParameterSet::CO2I_HIGH, stepCo2},
    {EinstellParameterSet::TRIGGER_EXSP, step5},
    {EinstellParameterSet::PLATEAU_TIME_PERCENT, step5},
    {EinstellParameterSet::AUTO_ALARM_LIMITS, step5},
    {EinstellParameterSet::BodyHeight, step5},
    {EinstellParameterSet::TRIGGER_WINDOW, step5},
    {EinstellParameterSet::O2, step10},
    {EinstellParameterSet::BRIGHTNESS, step10},
    {EinstellParameterSet::BRIGHTNESS_NIGHT, step10},
    {EinstellParameterSet::AUDIO_VOLUME, step10},
    {EinstellParameterSet::ALARMLED_BRIGHTNESS, step100},
};

} // namespace

void setCo2StepFactorForUnit(int co2Unit)
{
    // Each case sets a factor other than 0, as stepCo2 divides by it; an unknown unit counts as
    // vol%.
    switch (co2Unit) {
    case 0:
        co2StepFactor = CO2_FACTOR_MMHG;
        break;
    case 1:
        co2StepFactor = CO2_FACTOR_VOLPERCENT;
        break;
    case 2:
        co2StepFactor = CO2_FACTOR_KPA;
        break;
    default:
        VLOG_ERROR("unknown co2unit");
        co2StepFactor = CO2_FACTOR_VOLPERCENT;
        break;
    }
}

int stepToGrid(int step, int value, bool up)
{
    // Off-grid values land on the grid: with step 5, 23 goes up to 25 or down to 20. Subtracting 1
    // makes a value already on the grid move too, so 25 goes down to 20. From 0 down the result is
    // 0, because the remainder of -1 is -1.
    const int base = up ? value + step : value - 1;
    return base - base % step;
}

int step5(int value, bool up)
{
    return stepToGrid(5, value, up);
}

int step10(int value, bool up)
{
    return stepToGrid(10, value, up);
}

int step100(int value, bool up)
{
    return stepToGrid(100, value, up);
}

int stepVt(int value, bool up)
{
    return stepByBand(vtBands, 50, value, up);
}

int stepVtHigh(int value, bool up)
{
    return stepByBand(vtHighBands, 50, value, up);
}

int stepVtLow(int value, bool up)
{
    return stepByBand(vtLowBands, 50, value, up);
}

int stepMvHigh(int value, bool up)
{
    return stepByBand(mvHighBands, 1000, value, up);
}

int stepMvLow(int value, bool up)
{
    return stepByBand(mvLowBands, 1000, value, up);
}

int stepCo2(int value, bool up)
{
    // Single precision on purpose: the stored steps follow the float arithmetic.
    int displaySteps = roundToInt(float(value) / co2StepFactor);
    // Stepping in display units moves the shown number by one: in mmHg a stored 514 is 39 steps,
    // and 40 steps are stored as 526.
    displaySteps += up ? 1 : -1;
    return roundToInt(float(displaySteps) * co2StepFactor);
}

int stepPraeoxyPreoxygenation(int value, bool up)
{
    // The bounds hold at both ends: 25 up would give 30 and stays 25, 5 down would give 0 and
    // stays 5.
    return bounded(stepToGrid(5, value, up), 5, 25);
}

int stepPraeoxyInhalation(int value, bool up)
{
    return bounded(up ? value + 1 : value - 1, 1, 10);
}

StepFunction stepFunctionForParameter(int id)
{
    for (const StepFunctionAssignment &assignment : stepFunctionAssignments) {
        if (assignment.id == id)
            return assignment.function;
    }
    return nullptr;
}

StepFunction praeoxyStepFunctionForMode(int mode)
{
    // The rule depends on the mode, so it has to be fetched again when the mode changes.
    if (mode == Modus::PREOXYGENATION)
        return stepPraeoxyPreoxygenation;
    if (mode == Modus::INHALATION)
        return stepPraeoxyInhalation;
    return nullptr;
}

void installStepFunctions(EinstellParameterSet *set)
{
    if (!VASSERT(set))
        return;
    for (const StepFunctionAssignment &assignment : stepFunctionAssignments) {
        IntegerEinstellParameter *parameter = set->getEPByID(assignment.id);
        // Ids that the set does not have are skipped.
        if (parameter)
            parameter->setStepFunction(assignment.function);
    }
}
