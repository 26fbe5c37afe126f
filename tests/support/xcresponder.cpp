#include "xcresponder.h"

#include "app/globals.h"
#include "control/link/alarmshareddata.h"
#include "control/link/sensordata.h"
#include "control/link/sensorinterface.h"
#include "control/link/xccmdmanager.h"
#include "control/link/xccommandack.h"
#include "platform/iomanager.h"

XcResponder::XcResponder()
{
    status.phase = PHASE_STOPPED;
}

void XcResponder::queueAcknowledgement(const QByteArray &answer)
{
    answers.push_back({true, answer});
}

void XcResponder::queueMissingAnswer()
{
    answers.push_back({false, QByteArray()});
}

void XcResponder::queueStatus(const XcStatusData &next)
{
    statuses.push_back(next);
}

void XcResponder::queueStatus(quint8 phase, quint16 alarmFlags, quint8 errorNumber)
{
    XcStatusData next = statuses.empty() ? status : statuses.back();
    next.phase = phase;
    next.alarmFlags = alarmFlags;
    next.xcErrorNumber = errorNumber;
    statuses.push_back(next);
}

bool XcResponder::cycle(int count)
{
    for (int i = 0; i < count; ++i) {
        SensorInterface *sensors = global::ioManager ? global::ioManager->getSensors() : nullptr;
        if (!sensors)
            return false;
        cycleOnce(*sensors);
    }
    return true;
}

void XcResponder::cycleOnce(SensorInterface &sensors)
{
    if (&sensors != served) {
        served = &sensors;
        lastCommand = XCCmdManager::CMD_IDLE;
    }

    quint8 command = XCCmdManager::CMD_IDLE;
    quint8 params[4] = {};
    sensors.getCmdManager().getCommandToSend(command, params);

    XcCommandAck *ack = nullptr;
    if (command != XCCmdManager::CMD_IDLE && command != lastCommand) {
        taken.append(command);
        ScriptedAnswer scripted {acknowledgeUnscripted, QByteArray()};
        if (!answers.empty()) {
            scripted = answers.front();
            answers.pop_front();
        }
        if (scripted.acknowledge) {
            sensors.getCmdManager().acknowledgeCommand(command);
            ack = new XcCommandAck(command);
            const int room = XcCommandAck::SIZE - XcCommandAck::ANSWER_OFFSET;
            for (int b = 0; b < scripted.answer.size() && b < room; ++b)
                ack->bytes[XcCommandAck::ANSWER_OFFSET + b] = quint8(scripted.answer[b]);
        }
    }
    lastCommand = command;

    if (!statuses.empty()) {
        status = statuses.front();
        statuses.pop_front();
    }
    sensors.getAlarmFifo().put(new AlarmSharedData(syTaven, co2, status));
    sensors.getSensorFifo().put(new SensorData(syTaven, co2, status, ack));
}
