/*
 * Compares each new record with the one before it and writes the changes to the error log. Phase
 * and status code are carried over in lastPhase and lastCode, so a change between two updates is
 * noticed as well. The end of the self test gets a longer entry, put together by
 * postSelfcheckDone().
 */
#include "alarm_geraet_logging.h"

#include "app/buildrevision.h"
#include "app/globals.h"
#include "control/datenreduzieren.h"
#include "datapool/datenpool.h"
#include "platform/iomanager.h"

Alarm_Geraet_Logging::Alarm_Geraet_Logging(AlarmManager *manager, AlarmSharedData **xcData,
                                           Alarm_Misc_Data **miscData, AlarmList &alarmList)
    : AlarmCondition(QStringLiteral("Alarm_Geraet_Logging"), manager, xcData, miscData, alarmList)
{
    debug_consistencyCheck();
}

void Alarm_Geraet_Logging::update()
{
    if (!hasNewRecords())
        return;
    for (const AlarmSharedData *r = records(); r; r = r->next) {
        const quint8 phase = r->phase;
        const int code = r->xcErrorNumber;
        if (lastPhase == PHASE_SELF_TEST && phase != PHASE_SELF_TEST)
            postSelfcheckDone();
        if (lastPhase == PHASE_FUNCTION_CHECK && phase != PHASE_FUNCTION_CHECK)
            postError(FUNCTION_CHECK_DONE);
        if (isVentilating(lastPhase) && !isVentilating(phase))
            postError(VENTILATION_DONE);
        // Set only after the three comparisons above, which need the phase of the previous record.
        lastPhase = phase;

        // Only a changed code is looked at. The sequence 5, 7, 5 logs 5 and 7 once each; after a 0
        // both can be logged again. Negative codes and codes from 256 up are remembered in
        // lastCode but not logged.
        if (code != lastCode) {
            lastCode = code;
            if (code == 0) {
                reported.fill(false);
            } else if (code > 0 && code < int(reported.size()) && !reported[size_t(code)]) {
                reported[size_t(code)] = true;
                ErrorMessages::ErrorPair pair = ErrorMessages::translateError(code);
                // The entry carries the negated code, so 17 is logged as -17 with the text
                // translated for 17.
                pair.number = -code;
                postError(pair);
            }
        }
    }
}

void Alarm_Geraet_Logging::reset()
{
    deactivate();
    // With the code and the table cleared, a status code that is still present is logged again
    // after a reset.
    lastCode = 0;
    lastPhase = PHASE_UNKNOWN;
    reported.fill(false);
}

void Alarm_Geraet_Logging::postSelfcheckDone() const
{
    const quint32 serial = global::datenpool
        ? quint32(global::datenpool->serialNumbers[DatenPool::SERIAL_DEVICE])
        : 0;
    // Whole hours, rounded down: an uptime of 7199 seconds gives 1. Without an I/O manager the
    // entry shows 0.
    const quint32 hours = global::ioManager ? global::ioManager->getUptime() / 3600 : 0;
    std::array<quint8, DatenReduzieren::VERSION_BYTE_COUNT> version {};
    const DatenReduzieren *const reduction
        = global::datenpool ? global::datenpool->getDatenReduzieren() : nullptr;
    // Without a reduction object the bytes stay zero and the entry reads r0-V0.0.
    if (reduction)
        version = reduction->getVersionBytes();
    // High byte first: 1 and 44 give revision 300.
    const int xcRevision = version[5] * 256 + version[6];

    ErrorMessages::ErrorPair pair = ErrorMessages::translateError(SELFCHECK_DONE);
    const QByteArray text = QByteArray(pair.text) + "S/N " + QByteArray::number(serial)
        + " OpHours " + QByteArray::number(hours) + " XC r" + QByteArray::number(xcRevision) + "-V"
        + QByteArray::number(version[3]) + "." + QByteArray::number(version[4]) + " VoDA r"
        + BUILD_REVISION;
    // pair.text points into the buffer of text, which therefore has to live until postError() has
    // returned.
    pair.text = text.constData();
    postError(pair);
}
