#pragma once

// Encoder step rules of the setting parameters: each takes the current value and the
// direction and returns the next value; the parameter limits the result afterwards.

class EinstellParameterSet;

using StepFunction = int (*)(int value, bool up);

// One display step of the shown CO2 unit in stored units (hundredths of vol%).
extern float co2StepFactor;

// Sets co2StepFactor for the value of CO2_UNIT (0 mmHg, 1 vol%, 2 kPa).
void setCo2StepFactorForUnit(int co2Unit);

// Next multiple of step above value (up) or at or below value - 1 (down).
int stepToGrid(int step, int value, bool up);

int step5(int value, bool up);
int step10(int value, bool up);
int step100(int value, bool up);

int stepVt(int value, bool up);
int stepVtHigh(int value, bool up);
int stepVtLow(int value, bool up);
int stepMvHigh(int value, bool up);
int stepMvLow(int value, bool up);

int stepCo2(int value, bool up);

int stepPraeoxyPreoxygenation(int value, bool up);
int stepPraeoxyInhalation(int value, bool up);

// The fixed rule of a parameter id, or null when it steps by 1.
StepFunction stepFunctionForParameter(int id);

// The PRAEOXY rule for a ventilation mode, or null (step 1) outside the two oxygen modes.
StepFunction praeoxyStepFunctionForMode(int mode);

// Gives every parameter of the set its fixed rule (run once the stored data are loaded).
void installStepFunctions(EinstellParameterSet *set);
