#pragma once

#include "alarms/alarmcondition.h"

#include <array>

// Writes the state changes of the XC controller into the error log: end of the self test, of the
// function check and of ventilation, and each status code once until the controller reports 0
// again. Never active.
class Alarm_Geraet_Logging : public AlarmCondition
{
public:
    // Phase code of the XC controller's self test.
    static constexpr quint8 PHASE_SELF_TEST = 20;
    static constexpr int SELFCHECK_DONE = -302;
    static constexpr int FUNCTION_CHECK_DONE = -303;
    static constexpr int VENTILATION_DONE = -304;

    Alarm_Geraet_Logging(AlarmManager *manager, AlarmSharedData **xcData,
                         Alarm_Misc_Data **miscData, AlarmList &alarmList);

    void update() override;
    void reset() override;

private:
    // The self-test entry with serial number, operating hours and both revisions.
    void postSelfcheckDone() const;

    quint8 lastPhase = PHASE_UNKNOWN;
    qint32 lastCode = 0;
    // XC status codes logged since the controller last reported 0.
    std::array<bool, 256> reported {};
};
