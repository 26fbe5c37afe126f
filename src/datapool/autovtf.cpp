/*
 * Proposes tidal volume and breath rate from body height. getAutoVtF computes the table row
 * directly from the height, adds weight for taller males and multiplies by the VtKg setting. On
 * each early return both results stay 0.
 */
#include "autovtf.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"

namespace {

constexpr int MIN_HEIGHT = 50;
constexpr int HEIGHT_STEP = 5;
// From this height on the male weight is the female weight + MALE_EXTRA_WEIGHT.
constexpr int MALE_EXTRA_FROM_HEIGHT = 155;
constexpr int MALE_EXTRA_WEIGHT = 5;

struct HeightRow
{
    int height; // cm
    int weight; // kg, female
    int rate; // /min
};

// Rows must stay in ascending 5-cm steps without gaps, because the row is found by its position
// and the height is not compared.
constexpr HeightRow heightTable[] = {
    {50, 5, 30},    {55, 6, 30},    {60, 6, 30},    {65, 7, 25},    {70, 8, 25},    {75, 9, 25},
    {80, 10, 25},   {85, 11, 25},   {90, 12, 20},   {95, 13, 20},   {100, 15, 20},  {105, 16, 20},
    {110, 18, 20},  {115, 20, 20},  {120, 22, 20},  {125, 24, 20},  {130, 27, 19},  {135, 30, 18},
    {140, 33, 17},  {145, 37, 16},  {150, 41, 16},  {155, 47, 15},  {160, 52, 14},  {165, 56, 13},
    {170, 61, 13},  {175, 65, 12},  {180, 70, 12},  {185, 75, 12},  {190, 79, 12},  {195, 84, 11},
    {200, 88, 11},  {205, 93, 11},  {210, 97, 11},  {215, 102, 11}, {220, 106, 10}, {225, 111, 10},
    {230, 115, 10}, {235, 120, 10}, {240, 124, 10}, {245, 129, 10}, {250, 133, 10},
};
constexpr int HEIGHT_ROWS = int(sizeof heightTable / sizeof heightTable[0]);
// Checks only the number of rows, not their order or heights.
static_assert(HEIGHT_ROWS == 41, "one row per 5 cm from 50 to 250 cm");

} // namespace

AutoVtF AutoVtF::getAutoVtF(int bodyHeight, bool male)
{
    AutoVtF result;
    // Checked before subtracting, so that no height overflows.
    const bool onGrid = bodyHeight >= MIN_HEIGHT
        && bodyHeight <= MIN_HEIGHT + (HEIGHT_ROWS - 1) * HEIGHT_STEP
        && (bodyHeight - MIN_HEIGHT) % HEIGHT_STEP == 0;
    // A height between two rows, such as 172, is rejected and not rounded.
    if (!onGrid) {
        VLOG(LOG_LEVEL_FATAL, "unknown patient size = %d", bodyHeight);
        fatalError();
        return result;
    }
    if (!VASSERT(global::datenpool))
        return result;
    const IntegerEinstellParameter *vtKg = global::datenpool->getEPByID(EinstellParameterSet::VtKg);
    if (!vtKg)
        return result;

    // 180 cm gives row (180 - 50) / 5 = 26, with 70 kg and rate 12. A male gets 75 kg; with VtKg
    // at 6 that makes 450 ml.
    const HeightRow &entry = heightTable[(bodyHeight - MIN_HEIGHT) / HEIGHT_STEP];
    int weight = entry.weight;
    if (male && entry.height >= MALE_EXTRA_FROM_HEIGHT)
        weight += MALE_EXTRA_WEIGHT;
    result.freq = entry.rate;
    result.vt = weight * vtKg->value();
    return result;
}
