#pragma once

#include "control/link/sytavendata.h"
#include "control/link/xcmeasureddata.h"
#include "control/link/xcstatusdata.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <deque>

class SensorInterface;

// Stands in for the XC board behind the real sensor interface, answering as a test scripts
// it, where the program has the sensor simulation. It serves the interface the platform
// object holds at each cycle; start the link with the data pool's simulation flag clear, so
// that no simulation answers as well.
//
// Each cycle() is one 10-ms board cycle: the board takes the command due from the mailbox,
// answers a command it has not seen before as scripted (a command that is sent again is the
// same command), and puts one sensor record and one alarm record with its status.
class XcResponder
{
public:
    // The board starts with ventilation stopped (phase 11).
    XcResponder();

    XcResponder(const XcResponder &) = delete;
    XcResponder &operator=(const XcResponder &) = delete;

    // The next command taken over is acknowledged; `answer` fills the acknowledgement's
    // answer bytes from byte 2 on.
    void queueAcknowledgement(const QByteArray &answer = QByteArray());
    // The next command taken over gets no acknowledgement: the board stays silent about it.
    void queueMissingAnswer();
    // How a command without a queued answer is answered: acknowledged (the default, as a
    // healthy board does) or not at all.
    void setAcknowledgeUnscripted(bool acknowledge) { acknowledgeUnscripted = acknowledge; }

    // The status block of a coming cycle. Each cycle takes the next queued status; the last
    // one stays, as the board keeps reporting its state.
    void queueStatus(const XcStatusData &status);
    void queueStatus(quint8 phase, quint16 alarmFlags = 0, quint8 errorNumber = 0);
    // The flow-sensor and CO2 blocks of every following record.
    void setSyTaven(const SyTavenData &data) { syTaven = data; }
    void setCo2(const XcMeasuredData &data) { co2 = data; }

    // Runs board cycles; false, with nothing done, when there is no sensor interface.
    bool cycle(int count = 1);

    // The commands taken over, in order; neither the idle command nor resends.
    const QList<quint8> &commands() const { return taken; }
    const XcStatusData &currentStatus() const { return status; }

private:
    struct ScriptedAnswer
    {
        bool acknowledge = true;
        QByteArray answer;
    };

    void cycleOnce(SensorInterface &sensors);

    std::deque<ScriptedAnswer> answers;
    bool acknowledgeUnscripted = true;
    std::deque<XcStatusData> statuses;
    XcStatusData status;
    SyTavenData syTaven;
    XcMeasuredData co2;
    // The interface served last and the command it sent in the last cycle.
    const SensorInterface *served = nullptr;
    quint8 lastCommand = 0;
    QList<quint8> taken;
};
