#pragma once

// Power and battery flags of one alarm cycle, created by the alarm manager.
class Alarm_Misc_Data
{
public:
    // True until the alarm manager has evaluated the record.
    bool untouched = true;
    bool deviceError = false;
    bool energyFailure = false;
    bool akkuDischarging = false;
    bool noAkku = false;
    bool akkuLow = false;
    bool noAkkuCharging = false;
};
static_assert(sizeof(Alarm_Misc_Data) == 7, "power record is seven flag bytes");
